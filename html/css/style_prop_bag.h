#pragma once
// html::style_prop_bag: the counted base of every declaration container (a
// declaration block, an element's run-time map, a computed style, a selector
// rule). The cascade pushes bags into a style list and applies them in order.
// Virtual operations, in this order after those of tool::resource.
#include <cstdint>
#include "html/dom/types.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {
class value;
}

namespace html {

struct element_context;

class style_prop_bag : public tool::resource {
public:
    // Applies the normal (important false) or the important declarations
    // onto the style; true when important ones were applied.
    virtual bool apply_to(const element_context& ctx, style& target, unsigned parts, bool important) = 0;
    virtual void apply_variables(const element_context& ctx, style& target) = 0;
    // How many variables apply_variables may add at most, so that the
    // cascade can size the target's set once.
    virtual int variable_count() const { return 0; }
    // Applies only when the bag's mark is contained in the text's mark.
    virtual bool apply_char_mark_styles_to(const element_context& ctx, style& target, unsigned parts, char_mark_t mark) {
        return false;
    }
    // Each writes the bag's own name or code only when it has one.
    virtual void get_style_set(tool::string& out) = 0;
    virtual void get_style_set_base(tool::string& out) = 0;
    virtual void get_appearance(unsigned& out) = 0;
    virtual bool has_important() const { return false; }
    virtual bool is_other_kind() const { return false; }
    virtual bool is_style_prop_list() const { return false; }
    virtual bool is_style_prop_map() const { return false; }
    virtual bool is_style() const { return false; }
    virtual bool is_style_def() const { return false; }
    // A map value describing the bag.
    virtual tool::value definition() const = 0;
};

} // namespace html
