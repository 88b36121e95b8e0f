#pragma once
// Declaration containers:
//   html::style_prop_list  one block of declarations (a rule's block, a style
//                          attribute, a per-tag default style): normal and
//                          important declarations in source order, attribute
//                          declarations and variables by name
//   html::style_prop_map   an element's run-time style, set by scripts one
//                          property at a time
// A property declared twice is stored twice; the later item wins when the
// block is applied.
#include <cstdint>
#include "html/css/style_prop_bag.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/value.h"
#include "tool/weak.h"

namespace html {

class style_bag;

class style_prop_list : public style_prop_bag {
public:
    struct item {
        unsigned id = 0; // the CSS property symbol
        tool::value val; // an array value stands for several values
    };

    style_prop_list() = default;
    ~style_prop_list() override;

    // Appends to the important or the normal declarations; "style-set",
    // "style-set-base" and "appearance" also record their value. True.
    virtual bool set(unsigned id, tool::slice<tool::value> values, bool important);
    virtual bool set(unsigned id, const tool::value& v, bool important);
    // An attribute declaration, by name.
    void set_custom(const tool::string& name, const tool::value& v);
    // A variable declaration; false (no change) when an equal value is stored.
    bool set_var(const tool::string& name, const tool::value& v);

    // The normal pass stores the attribute declarations into the style's
    // declared attributes, then applies every declaration in order with the
    // owner bag resolving constants; it answers false. The important pass
    // applies the important declarations and answers whether there are any.
    // The part mask is not read.
    bool apply_to(const element_context& ctx, style& target, unsigned parts, bool important) override;
    // Stores every variable, in order, into the target's variables.
    void apply_variables(const element_context& ctx, style& target) override;
    int variable_count() const override { return variables.size(); }
    void get_style_set(tool::string& out) override;
    void get_style_set_base(tool::string& out) override;
    void get_appearance(unsigned& out) override;
    bool has_important() const override { return !important_declarations.is_empty(); }
    bool is_style_prop_list() const override { return true; }
    // {"type": "default-style", "properties": to_value()}.
    tool::value definition() const override;

    // A map from property name to value; the last declaration of a property
    // wins and an important one is the call "!important"(value).
    tool::value to_value() const;

    tool::array<item> declarations;
    tool::array<item> important_declarations;
    tool::dictionary<tool::string, tool::value, 11> custom_attributes;
    tool::dictionary<tool::string, tool::value, 11> variables;
    // The name symbol of each variable, in the order of `variables`: applying
    // a list looks no name up.
    tool::array<unsigned> variable_symbols;
    tool::weak_handle<style_bag> owner; // the bag whose sheet declared the list
    tool::string style_set;
    tool::string style_set_base;
    unsigned appearance = 0x80000000u; // not declared
};

class style_prop_map : public style_prop_list {
public:
    // Replaces the property's declaration (script objects in the value become
    // plain values first) and moves it to the end; undefined removes it.
    // True when the map changed. `important` is ignored.
    bool set(unsigned id, const tool::value& v, bool important = false) override;
    using style_prop_list::set;
    bool is_style_prop_map() const override { return true; }
    // {"type": "runtime-style", "properties": to_value()}.
    tool::value definition() const override;
    // The declarations as CSS text, "name: value;" each, in order.
    tool::ustring to_string() const;

    STYLE_CHANGE_TYPE max_change = CHANGE_NONE; // the largest change of a property set here
    bool needs_layout_check = false; // a shown display or a visibility of 4 or more was set
};

// The ordered input of the cascade for one element, lowest precedence first;
// lives on the stack while the element's style is resolved.
struct style_list {
    struct item {
        unsigned parts = 127; // passed to the bag's apply_to
        tool::handle<style_prop_bag> bag;
    };

    // Appends the bag; its style-set names and appearance, when it has them,
    // replace what earlier bags left.
    void push(style_prop_bag* bag, unsigned parts);

    uint8_t private_ = 0; // the resolved style stays private
    tool::string style_set;
    tool::string style_set_base;
    unsigned appearance = 0x80000000u;
    unsigned reset_appearance = 0;
    unsigned important_count = 0; // bags with important declarations
    unsigned pseudo_elements = 0;
    tool::array<item> items;
    tool::array<item> char_mark_rules; // rules that style marked text
};

} // namespace html
