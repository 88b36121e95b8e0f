/*
 * Lets a selector record act as a property bag by passing the calls on to its declarations.
 * Without declarations the answers are false or 0, and targets stay untouched. The other routines
 * work on the selector: specificity follows prev from the rightmost compound leftwards, and the
 * last two serve matching with a string test and an element flag.
 */
#include "html/css/style_def.h"
#include <bit>
#include "html/css/style_prop_list.h"
#include "html/dom/element.h"
#include "tool/eval/conduit.h"
#include "tool/value.h"

namespace html {

style_def::style_def() = default;

// Releases in the order: declarations, media condition, theme and lang,
// negations, the previous compound, then the rest.
style_def::~style_def() {
    // Members would otherwise be destroyed in reverse order of declaration; assigning here keeps
    // the order even if the fields are rearranged.
    declarations = nullptr;
    media = nullptr;
    theme = tool::ustring();
    lang = tool::ustring();
    negations = nullptr;
    prev = nullptr;
}

// A rule applies, names and reports what its declaration block holds.
bool style_def::apply_to(const element_context& ctx, style& target, unsigned parts, bool important) {
    return declarations ? declarations->apply_to(ctx, target, parts, important) : false;
}
void style_def::apply_variables(const element_context& ctx, style& target) {
    if (declarations) declarations->apply_variables(ctx, target);
}
int style_def::variable_count() const { return declarations ? declarations->variable_count() : 0; }

// The mark packs one class id per byte, lowest first, and ends at a zero byte: 0x0503 requires ids
// 3 and 5, and 0 requires none.
bool style_def::apply_char_mark_styles_to(const element_context& ctx, style& target, unsigned parts, char_mark_t m) {
    // Every class of the rule's mark must be among the text's classes.
    for (char_mark_t r = mark; r & 0xFF; r >>= 8)
        if (!mark_has_class_id(m, (unsigned char)(r & 0xFF))) return false;
    return apply_to(ctx, target, parts, false);
}

void style_def::get_style_set(tool::string& out) {
    if (declarations) declarations->get_style_set(out);
}
void style_def::get_style_set_base(tool::string& out) {
    if (declarations) declarations->get_style_set_base(out);
}
void style_def::get_appearance(unsigned& out) {
    if (declarations) declarations->get_appearance(out);
}
bool style_def::has_important() const { return declarations && declarations->has_important(); }

tool::value style_def::definition() const {
    tool::wchars sel = selector_text.chars();
    while (!sel.is_empty() && (sel[0] == ' ' || (sel[0] >= '\t' && sel[0] <= '\r'))) sel.prune(1);
    while (!sel.is_empty() && (sel.last() == ' ' || (sel.last() >= '\t' && sel.last() <= '\r'))) --sel.length;
    return tool::value::from_pairs({{"type", tool::value(tool::ustring(u"style-rule"))},
                                    {"selector", tool::value(sel)},
                                    {"file", tool::value(url, 0)},
                                    {"lineNo", tool::value(int(line_no))},
                                    {"properties", declarations ? declarations->to_value() : tool::value::make_map()}});
}

// The counts are added to, so the caller must zero them first. A record with an id, two attribute
// conditions and one state bit, whose prev has only a tag, adds 1, 3 and 1.
void style_def::specificity(const style_def* rule, unsigned& ids, unsigned& conditions, unsigned& types) {
    for (const style_def* c = rule; c; c = c->prev.get()) {
        if (!c->id.chars().is_empty()) ++ids;
        // A mark of eight classes counts eight conditions.
        conditions += unsigned(c->attr_conditions.size()) + unsigned(std::popcount(c->state_mask)) +
                      unsigned(span_class_count(c->mark)) + (c->nth_child_set ? 1 : 0) +
                      (c->nth_last_child_set ? 1 : 0);
        if (c->tag != 0 && c->tag != UNIVERSAL) ++types;
    }
}

// For value "en-US", token "en" and separator '-', index_of gives 2, the view is cut to "en" and
// the answer is true.
bool match_first_token(const tool::ustring& token, const tool::ustring& value, char16_t separator) {
    tool::wchars v = value.chars();
    if (v.is_empty()) return false;
    int at = v.index_of(separator);
    if (at >= 0) v.length = size_t(at);
    return v == token.chars();
}

// Clearing leaves the parent's POSITIONED_CHILDREN set, since that flag is shared by its other
// children.
void disable_fast_css_match(element* el, bool off) {
    if (off) {
        el->flags |= element::FAST_MATCH_DISABLED;
        if (element* p = el->parent.ptr()) p->flags |= element::POSITIONED_CHILDREN;
    } else
        el->flags &= ~uint64_t(element::FAST_MATCH_DISABLED);
}

} // namespace html
