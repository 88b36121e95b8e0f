#pragma once
// html::style_bag: what one style-sheet context defines: its rules (a selector
// with its declarations), named style sets (@set), constants (@const), mixins,
// key frames, the attributes its selectors test and a pool of the computed
// styles resolved against it. A document has an html::doc_style_bag; a named
// set is a bag whose parent is the bag it was defined in.
//
// Rules live in one flat array sorted by html::cmp_style_defs (specificity,
// level, origin key, sequence): collecting them for an element is a single
// pass in which a later push has higher precedence. An index by what each
// rule's rightmost compound requires lets the pass skip rules that cannot
// match.
#include "html/css/states.h"
#include "html/css/style_records.h"
#include "sdk/eom_asset.h"
#include "tool/eval/parser.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/value.h"
#include "tool/weak.h"

namespace tool {
template <typename T> class handle_pool;
}

namespace html {

class context;
class document;
class element;
class style;
class style_def;
class style_prop_list;
class style_set_holder;
struct style_list;

// Weakly referenced by the styles whose animation names it declared. Scripts
// and hosts hold it as an asset of class "StyleSet" (no members of its own)
// whose references are those of the resource.
class style_bag : public eom_asset_t,
                  public tool::resource,
                  public tool::eval::const_resolver,
                  public tool::weakable {
public:
    // One @const.
    class const_def : public tool::resource {
    public:
        tool::string name;
        tool::value value;
        tool::string origin_key; // remove_styles drops a sheet's constants by it
    };

    explicit style_bag(style_bag* parent = nullptr);
    ~style_bag() override;
    style_bag(const style_bag&) = delete;
    style_bag& operator=(const style_bag&) = delete;

    // The bag behind an asset; null for any other asset.
    static style_bag* of(eom_asset_t* asset);
    eom_asset_t* as_asset() { return this; }

    // Drops the rules, the named sets and the pooled styles and restarts the
    // rule counter; constants, mixins, key frames and the attribute set stay.
    void clear();
    // clear, and constants, mixins and key frames go as well.
    void reset();

    // The constant `name` (without "@") of this bag or its parents; undefined
    // when there is none.
    tool::value get_const(tool::chars name) const;
    // Defines a constant unless the bag has one of that name (the first
    // definition stays); true when it was added.
    bool add_const(const tool::string& name, const tool::value& v, const tool::string& origin_key);
    // calc() and media expressions read constants through this.
    bool resolve(tool::wchars name, tool::value& out) override;
    // The named set of this bag (parents are not searched), or null.
    virtual style_bag* get_named_set(tool::chars name) const;

    // Pushes the rules that match e under the scope root; answers how many
    // matched. Each match counts in the rule's use counter.
    unsigned rules_for(element* e, element* scope, style_list& list);
    // Pushes the rules of the named set and of every enclosing set, innermost
    // first; a run of ancestors sharing a set name scopes the set at the
    // outermost of them. True when a set contributed.
    bool style_set_rules_for(element* e, style_list& list, const tool::string& set_name);
    // The same for forced style sets, starting with `holder`; answers how
    // many sets contributed.
    unsigned forced_style_set_rules_for(element* e, document* d, const style_set_holder* holder,
                                        style_list& list);
    // A computed style from the rules whose first class condition is `name`
    // and whose state bits are all in `state`: their normal declarations
    // only, interned in this bag's pool. Null when no rule names the class.
    tool::handle<style> style_for(tool::wchars name, ui_state state, element* e);

    // Registers a parsed rule: the next sequence number, the origin key, the
    // declarations and this bag's level; enters the attributes it tests.
    void add_rule(const tool::string& origin_key, style_def* rule, style_prop_list* declarations);
    // Sorts the rules by cmp_style_defs.
    void reorder();
    // Removes the rules and constants whose origin key starts with the
    // element's sequential id (which must not be empty).
    void remove_styles(element* e);
    // True when a media condition of a rule here or in a named set now
    // answers otherwise than at its last evaluation; stops at the first.
    bool check_media_expressions_change(context& c);
    // Attributes that some selector of the bag tests.
    bool is_sensitive_attr(unsigned attr) const { return attributes.exists(attr); }
    // Whether a selector of the bag's own rules (not its named sets') can
    // tell an element with this id from one without.
    bool tests_id(tool::wchars id);

    // Drops the rule index; rules_for builds it again. Whoever changes
    // `rules` other than through the operations above calls this.
    void rules_changed();

    // The interned computed styles (128 buckets), made on first use: most
    // named sets of the stock sheets never intern a style.
    tool::handle_pool<style>& style_pool();
    uint32_t rule_counter = 0;      // the sequence number of the last rule added
    tool::array<tool::handle<style_def>> rules;
    uint32_t level = 0; // derivation depth of a named set
    tool::hash_table<tool::string, tool::handle<style_bag>> named_sets;
    style_bag* parent; // the enclosing bag of a named set
    tool::hash_table<tool::ustring, tool::handle<const_def>> constants;
    tool::hash_table<tool::ustring, tool::handle<mixin>> mixins;
    tool::hash_table<tool::ustring, tool::handle<html::keyframes>> key_frames;
    tool::hash_table<unsigned, bool> attributes{32};
    // Attributes tested left of a '~': a change on one element can change
    // the match of any sibling after it, not only the next. Classes tested
    // there are kept by name: a change of another class reaches no later
    // sibling.
    tool::hash_table<unsigned, bool> later_sibling_attributes{4};
    tool::array<tool::ustring> later_sibling_classes;

private:
    struct rule_index;
    // The rules by what their rightmost compound requires (an id, a class,
    // an attribute, a tag), so that an element tries only the rules it can
    // match.
    const rule_index& indexed_rules();
    rule_index* index = nullptr;
    tool::handle_pool<style>* pool = nullptr;
};

// A document's bag: no parent.
class doc_style_bag : public style_bag {
public:
    doc_style_bag() : style_bag(nullptr) {}
    uint8_t flags = 0;
    // Where the loaded sheets came from (a URL; an inline sheet's document
    // URL, line and key), so that a sheet is parsed once.
    tool::hash_table<tool::string, bool> sources{16};
};

// True when rule a sorts before rule b: fewer ids, then fewer conditions,
// then fewer types; then the lower level; then the origin key byte by byte
// as unsigned bytes, a prefix first; then the lower sequence number.
bool cmp_style_defs(const style_def* a, const style_def* b);

// The mixin of that name in the bag or its parents, or null.
tool::handle<mixin> find_mixin(style_bag* bag, tool::wchars name);

} // namespace html
