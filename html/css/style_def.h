#pragma once
// html::style_def: one compound selector of a chain. A selector such as
// "A B > C + D" is held as four records D, C, B, A: the rightmost (D) is the
// rule that style bags keep, with the declarations attached, and each
// record's `prev` points at the compound to its left. A combinator is stored
// on the record to its left: C's sibling combinator is 1 for '+', B's child
// levels count the '>' after it; white space (descendant) stores nothing.
//
// Parsing is in style_def_parse.cpp, matching in style_def_match.cpp, the
// record itself and its support routines in style_def.cpp.
#include "html/css/char_mark.h"
#include "html/css/states.h"
#include "html/css/style_prop_bag.h"
#include "tool/array.h"
#include "tool/string.h"

namespace tool::eval {
class conduit;
}

namespace html {

class css_istream;
class style_bag;
class style_prop_list;

class style_prop_map;
class style_def;

// What element::get_applied_styles reports: each source of an element's
// style in cascade order.
class style_def_callback {
public:
    virtual ~style_def_callback() = default;
    virtual void on_rule(style_def* rule) = 0;          // a selector rule
    virtual void on_list(style_prop_list* list) = 0;    // tag defaults, attributes
    virtual void on_map(style_prop_map* map) = 0;       // the element's own map
};

class style_def : public style_prop_bag {
public:
    struct attr_condition {
        unsigned attr = 0; // global name symbol of the attribute
        tool::ustring value;
        unsigned op = 0; // 0 present, '=', '#' (== ignoring case), '~', '%', '|', '^', '$', '*'
    };
    enum : int32_t {
        PSEUDO_NONE = int32_t(0x80000000),
        PSEUDO_BEFORE = 0x1000000,
        PSEUDO_AFTER = 0x2000000,
        PSEUDO_MARKER = 0x4000000,
        PSEUDO_SHADE = 0x8000000,
    };
    using callback = style_def_callback;
    static constexpr unsigned UNIVERSAL = 0xFFFFFFFFu; // the tag of '*'
    static constexpr uint64_t ROOT_FLAG = 1ull << 63;
    // State bits whose changes restyle (the settable part of ui_state).
    static constexpr uint64_t DEPENDENCY_MASK = 0x7C0000FFFFFFFFFull;

    style_def();
    ~style_def() override;

    // The declaration bag: forwards to the declarations.
    bool apply_to(const element_context& ctx, style& target, unsigned parts, bool important) override;
    void apply_variables(const element_context& ctx, style& target) override;
    int variable_count() const override;
    bool apply_char_mark_styles_to(const element_context& ctx, style& target, unsigned parts, char_mark_t m) override;
    void get_style_set(tool::string& out) override;
    void get_style_set_base(tool::string& out) override;
    void get_appearance(unsigned& out) override;
    bool has_important() const override;
    bool is_style_def() const override { return true; }
    // {"type": "style-rule", "selector", "file", "lineNo", "properties"}.
    tool::value definition() const override;

    // Parsing (style_def_parse.cpp). Selector parsing prints nothing; a
    // false answer is the caller's to report. Without a bag every
    // pseudo-element is refused.
    //
    // A comma-separated list, ending at '{' (left in the stream; true) or at
    // the end of the input (false, `out` keeping what was parsed). One bad
    // selector empties the list.
    static bool parse_list(style_bag* bag, css_istream& in, tool::array<tool::handle<style_def>>& out);
    // One complex selector: its rightmost compound, or null.
    static tool::handle<style_def> parse(style_bag* bag, css_istream& in);
    bool parse_single(style_bag* bag, css_istream& in, bool allow_pseudo_elements);
    // The inside of [...], called after '['.
    bool parse_attr(css_istream& in);
    bool parse_pseudo_class(style_bag* bag, css_istream& in);
    bool parse_pseudo_element(style_bag* bag, css_istream& in);
    // Arguments in parentheses of the pseudo-classes and pseudo-elements.
    static bool parse_child_type(css_istream& in, unsigned& tag_out);
    static bool parse_named(css_istream& in, tool::ustring& out);
    bool parse_not(style_bag* bag, css_istream& in);
    // an+b, odd, even; see nth_matches for how the pair is read.
    static bool parse_nth(css_istream& in, int32_t& a, int32_t& b);
    static bool parse_span_pseudo_element(style_bag* bag, css_istream& in, char_mark_t& out);

    // Matching (style_def_match.cpp). The scope is the root of an element
    // search, or null; the walk never looks above it. Matching records on the
    // elements what their style depends on (state bits, sibling positions).
    bool match(element* e, element* scope, bool unused = false);
    bool match_single(element* e, element* scope);
    bool match_single(element* e, ui_state state, element* scope);
    bool _match_single(element* e, ui_state state, element* scope, bool dependency_mode);
    bool _match_single_negation(element* e, ui_state state, element* scope, bool unused = false);
    // Whether the compound's match of e can change when the bits change.
    bool depends_single(element* e, ui_state changed, element* scope);
    // The compound tests e's place among its siblings or its children
    // (:nth-child, :last-child, :only-of-type, :has-child-of-type...), and
    // whether e passes those tests (marking e as matching does).
    bool tests_place() const;
    bool place_matches(element* e);

    // Adds the rule's counts over its chain (negations and pseudo-elements
    // do not count).
    static void specificity(const style_def* rule, unsigned& ids, unsigned& conditions, unsigned& types);

    tool::string url;             // rightmost compound only
    int32_t line_no = 0;          // rightmost compound only
    tool::ustring selector_text;  // rightmost compound only, untrimmed
    unsigned tag = 0;             // 0 none, UNIVERSAL for '*'
    tool::string tag_name;
    tool::ustring id;
    tool::array<attr_condition> attr_conditions;
    tool::string origin_key;      // set by the style bag
    uint32_t sequence_no = 0;     // set by the style bag
    int32_t child_levels = 0;
    uint32_t level = 0;           // set by the style bag
    tool::handle<style_def> prev;
    tool::handle<style_def> negations; // the last :not(); earlier ones through their prev
    uint32_t sibling_combinator = 0;   // 1 '+', 2 '~'
    int32_t nth_child_b = 0, nth_child_a = 0;
    int32_t nth_last_child_b = 0, nth_last_child_a = 0;
    // An nth condition was written. :nth-child(0) stores a = b = 0 like "no
    // test", yet it selects nothing.
    bool nth_child_set = false, nth_last_child_set = false;
    unsigned has_child_of_type = 0;    // 0: no test
    unsigned has_children_of_type = 0; // 0: no test
    bool only_child = false, first_of_type = false, last_of_type = false, only_of_type = false;
    uint64_t state_mask = 0;
    int32_t pseudo_element = PSEUDO_NONE;
    char_mark_t mark = 0;
    bool has_bound_attributes = false;
    tool::ustring lang;
    tool::ustring theme;
    tool::handle<tool::eval::conduit> media; // set for rules inside conditional blocks
    int32_t use_counter = 0;
    tool::handle<style_prop_list> declarations;

private:
    // One step of `match`: k matches m, then the compounds joined to it by
    // sibling and child combinators. On success k is the next compound to
    // match (null when none) and m the element that matched the last one.
    bool step(style_def*& k, element*& m, element* scope);
};

// What matching asked of one element's place while its rules were matched:
// each compound that tested the place, with the answer, in order. The
// record is current from its making to its end (records nest). A sibling
// alike in all else (tag, attributes, states, parent) that gives the same
// answers would match the same rules: the answers decide the only tests
// that could tell the two apart.
class place_record {
public:
    struct answer {
        tool::handle<style_def> test;
        bool yes = false;
    };
    explicit place_record(element* subject);
    ~place_record();
    place_record(const place_record&) = delete;
    place_record& operator=(const place_record&) = delete;
    // Whether e gives every answer recorded (marked as matching marks it).
    static bool holds_for(element* e, tool::slice<answer> answers);

    element* subject;
    tool::array<answer> answers;
    // A sibling combinator looked from the subject at its siblings: what
    // matched depends on more than the answers.
    bool replayable = true;

private:
    place_record* outer;
};

// The part of `value` before its first `separator` (all of it without one)
// equals `token`; an empty value answers false.
bool match_first_token(const tool::ustring& token, const tool::ustring& value, char16_t separator);
// Sets or clears the element's flag that turns off fast selector matching.
void disable_fast_css_match(element* el, bool off);

} // namespace html
