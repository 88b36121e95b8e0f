// The element's side of caret positions: its structural steps between and
// around its children, the position tests, the first and last caret places
// of an element, and the moves of a caret inside an editing root. Text nodes
// step through their characters and lines with their text flow.
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/caret.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "tool/unicode.h"

namespace html {

namespace {

// Made by the model or layout and written without tags of their own (the
// pseudo-elements among them): a step out continues at the node after them.
bool is_generated(const element& el) { return el.flags & element::ANONYMOUS; }

bool is_set(const bookmark& b) { return b.pos != UNDEFINED_INT && b.pos != UNDEFINED_INT + 1; }

// Inside an atomic box but not at one of its own two edges. A document is a
// world of its own: the frame that holds it, atomic to the page around,
// does not bury the positions inside it.
bool strictly_inside_atomic(const bookmark& b) {
    const html::node* n = b.node;
    if (n->is_element() && n->is_atomic_box()) return !(b == n->start_pos() || b == n->end_pos());
    for (const element* e = n->parent.ptr(); e && !n->is_document(); n = e, e = e->parent.ptr())
        if (e->is_atomic_box()) return true;
    return false;
}

// A place a caret may be put: set, connected, in an element, and not buried
// inside an atomic box.
bool usable(const bookmark& b) {
    return b.node && is_set(b) && b.node->is_connected() && b.node->element_of() && !strictly_inside_atomic(b);
}

bool inside(const bookmark& b, const element* root) { return b.node && b.node->belongs_to(root, true); }

// The node after (before) n in document order, never leaving the document.
html::node* following(const html::node* n, bool forward) {
    for (const html::node* p = n; p && !p->is_document(); p = p->parent.ptr())
        if (html::node* s = forward ? p->next_node() : p->prev_node()) return s;
    return nullptr;
}

// Word classes: 1 letters and digits, 0 white space, 2 anything else; -1
// where the node has no character.
int char_class(view& v, const bookmark& b) {
    if (!b.valid() || !b.node->is_char_pos(v, b)) return -1;
    char16_t c = b.node->char_code(b);
    constexpr unsigned WORD = (1u << tool::UC_LU) | (1u << tool::UC_LL) | (1u << tool::UC_LT) |
                              (1u << tool::UC_LM) | (1u << tool::UC_LO) | (1u << tool::UC_ND);
    constexpr unsigned SPACE = (1u << tool::UC_ZS) | (1u << tool::UC_ZL) | (1u << tool::UC_ZP);
    if (tool::ucisprop(c, WORD, 0)) return 1;
    if (c == ' ' || (c >= '\t' && c <= '\r') || tool::ucisprop(c, SPACE, 0)) return 0;
    return 2;
}

bool paragraph_like(const element* e) {
    switch (e->tag_id()) {
    case tag::P:
    case tag::TEXT:
    case tag::BLOCKQUOTE:
    case tag::DD:
    case tag::DT:
    case tag::LI:
        return true;
    default:
        return false;
    }
}

bool is_text_block_or_holds_one(element* e, bool first) {
    if (e->is_text_block()) return true;
    element* ui = first ? e->first_ui_element() : e->last_ui_element();
    return ui && ui->is_text_block();
}

// A text node beside the element that shows something.
bool text_beside(const element* el, bool after) {
    const html::node* n = after ? el->next_node() : el->prev_node();
    return n && n->is_text() && !n->is_space();
}

} // namespace

// ---- structural steps and position tests

bool element::advance_forward(bookmark& b, char16_t& ch) const {
    ch = 0;
    if (is_disabled() || (is_atomic_box() && (state & STATE_CONTENT_EDITABLE))) {
        b = b == end_pos() ? position_in_parent(true) : end_pos();
        return true;
    }
    const int n = children.size();
    int p = pos_value(b.pos);
    if (b.after) {
        b.after = false;
        b.pos = p + 1;
        if (b.pos < n) return true;
        if (is_generated(*this) && last_node()) {
            html::node* next = following(last_node(), true);
            b = next ? next->position_in_parent(false) : bookmark();
        } else {
            b = position_in_parent(true);
        }
        return true;
    }
    b = p >= 0 && p < n ? children[p]->start_pos() : end_pos();
    return true;
}

bool element::advance_backward(bookmark& b, char16_t& ch) const {
    ch = 0;
    if (is_disabled() || (is_atomic_box() && (state & STATE_CONTENT_EDITABLE))) {
        b = b == start_pos() ? position_in_parent(false) : start_pos();
        return true;
    }
    const int n = children.size();
    int p = pos_value(b.pos);
    if (b.after) {
        b = p >= 0 && p < n ? children[p]->end_pos() : start_pos();
        return true;
    }
    b.after = true;
    b.pos = p - 1;
    if (b.pos >= 0) return true;
    if (is_generated(*this) && first_node()) {
        html::node* prev = following(first_node(), false);
        b = prev ? prev->position_in_parent(true) : bookmark();
    } else {
        b = position_in_parent(false);
    }
    return true;
}

bool element::is_start_pos(const bookmark& b) const { return pos_value(b.pos) == 0 && !b.after; }

bool element::is_end_pos(const bookmark& b) const {
    return b.after && pos_value(b.pos) == std::max(children.size() - 1, 0);
}

bool element::is_char_pos(view& v, const bookmark& b) const {
    return (b == start_pos() || b == end_pos()) && is_atomic_box();
}

bool element::is_caret_pos(view& v, const bookmark& b) const {
    unsigned pseudo = pseudo_element_tag();
    if ((pseudo == tag::BEFORE || pseudo == tag::AFTER) && parent.ptr() && parent.ptr()->is_br()) return false;
    const bool at_end = b == end_pos();
    if (!at_end && !(b == start_pos())) return false;
    if (is_br()) return !text_beside(this, at_end);
    if (is_atomic_box()) return true;
    if (element* sibling = at_end ? next_sibling_element() : prev_sibling_element()) {
        if (is_text_block_or_holds_one(sibling, at_end)) return false;
    } else if (text_beside(this, at_end)) {
        return false;
    }
    if (!is_box_element(v)) return false;
    return good_for_block_caret_position(v, this, at_end);
}

bool good_for_block_caret_position(view& v, const element* el, bool at_end) {
    if (el->is_inline_block_element(v)) return true;
    if (paragraph_like(el)) return false;
    const element* sibling = at_end ? el->next_sibling_element() : el->prev_sibling_element();
    if (sibling && paragraph_like(sibling)) return false;
    switch (el->tag_id()) {
    case tag::UL:
    case tag::OL:
    case tag::DL:
    case tag::FIGURE:
    case tag::TABLE:
        break;
    default:
        return false;
    }
    return !at_end || !sibling;
}

bool same_caret_position(const bookmark& a, const bookmark& b) {
    if (a == b) return true;
    auto end_then_start = [](const bookmark& x, const bookmark& y) {
        return x.valid() && x.node->is_end_pos(x) && y.valid() && y.node->is_start_pos(y) &&
               y.node.get() == x.node->next_node();
    };
    return end_then_start(a, b) || end_then_start(b, a);
}

bool element::is_of_class(const char* name) const {
    tool::ustring cls;
    if (!atts.get(ATTR_CLASS, cls) || cls.chars().is_empty()) return false;
    tool::string words(cls.chars());
    tool::chars rest = words.chars(), want(name);
    while (true) {
        int sp = rest.index_of(' ');
        tool::chars word = sp < 0 ? rest : rest.sub(0, size_t(sp));
        if (word == want) return true;
        if (sp < 0) return false;
        rest = rest.sub(size_t(sp) + 1);
    }
}

bool bookmark::is_inside(const element* el) const { return valid() && node->belongs_to(el, true); }

// ---- caret places at the edges

bool element::advance_caret_pos(view& v, bookmark& b, int dir, tool::array<char16_t>*) const {
    const bool ltr = !style->is_right_to_left();
    bool forward;
    switch (dir) {
    case ADVANCE_LEFT:
        forward = !ltr;
        break;
    case ADVANCE_RIGHT:
        forward = ltr;
        break;
    case ADVANCE_NEXT:
        forward = true;
        break;
    case ADVANCE_PREV:
        forward = false;
        break;
    default:
        return true;
    }
    char16_t ch;
    return forward ? advance_forward(b, ch) : advance_backward(b, ch);
}

namespace {

// The first caret position that steps of `advance` reach from the edge.
bookmark edge_caret_pos(view& v, const element& el, bool first) {
    bookmark edge = first ? el.start_pos() : el.end_pos();
    if (el.is_atomic_box()) return edge;
    bookmark b = edge;
    step_cycle seen(b);
    while (el.advance(v, b, first ? ADVANCE_NEXT : ADVANCE_PREV, {}) && !seen.repeats(b))
        if (b.node && is_set(b) && b.node->is_connected() && b.node->element_of() && b.node->is_caret_pos(v, b)) {
            // A step forward lands after a character: from a collapsed leading
            // space it passes the letter after it too. The position before
            // that letter is the first one.
            if (first && b.node->is_text())
                for (int i = 0; i < b.caret_index(); ++i)
                    if (bookmark t(b.node, i, false); b.node->is_caret_pos(v, t)) return t;
            return b;
        }
    return edge;
}

// The first position of the element's range, walked from one end, that
// its node takes as a caret position.
bookmark content_caret_pos(view& v, const element& el, bool first) {
    bookmark_range_iterator it({el.start_pos(), el.end_pos()}, !first);
    bookmark b;
    while (it.next(b))
        if (b.valid() && b.node->belongs_to(&el, true) && b.node->is_caret_pos(v, b)) return b;
    return first ? el.start_pos() : el.end_pos();
}

} // namespace

bookmark element::start_caret_pos(view& v) const { return edge_caret_pos(v, *this, true); }
bookmark element::end_caret_pos(view& v) const { return edge_caret_pos(v, *this, false); }
bookmark element::first_content_caret_pos(view& v) const { return content_caret_pos(v, *this, true); }
bookmark element::last_content_caret_pos(view& v) const { return content_caret_pos(v, *this, false); }

// ---- moves inside an editing root

namespace {

struct mover {
    view& v;
    const element& root;

    bool ok(const bookmark& b) const { return usable(b) && inside(b, &root); }

    // Steps a copy of b until `accept` takes a position; false when a step
    // does not move, comes back to where it was or leaves the usable
    // positions inside the root.
    template <class Accept>
    bool search(bookmark& b, ADVANCE_DIR dir, Accept accept) const {
        bookmark c = b;
        step_cycle seen(c);
        for (;;) {
            bookmark before = c;
            if (!c.advance_caret_pos(v, dir) || c == before || !ok(c) || seen.repeats(c)) return false;
            if (!same_caret_position(c, b) && accept(c)) {
                b = c;
                return true;
            }
        }
    }

    // The first character position from the element's first (last) caret
    // place on; that place itself when none.
    bool to_edge(bookmark& b, bool first) const {
        bookmark start = first ? root.start_caret_pos(v) : root.end_caret_pos(v);
        bookmark c = start;
        step_cycle seen(c);
        while (c.node && is_set(c) && c.node->is_connected() && c.node->element_of() && inside(c, &root)) {
            if (usable(c) && c.node->is_char_pos(v, c)) {
                b = c;
                return true;
            }
            bookmark before = c;
            if (!c.advance_caret_pos(v, first ? ADVANCE_NEXT : ADVANCE_PREV) || c == before || seen.repeats(c)) break;
        }
        if (!start.node || !is_set(start) || !start.node->is_connected() || !start.node->element_of()) return false;
        b = start;
        return true;
    }

    bool to_block_edge(bookmark& b, bool start) const {
        if (!b.valid() || strictly_inside_atomic(b) || !inside(b, &root)) return false;
        element* block = b.node->text_block_of();
        if (!block) return false;
        b = start ? block->start_caret_pos(v) : block->end_caret_pos(v);
        return ok(b);
    }

    bool line_edge(bookmark& b, ADVANCE_DIR dir) const {
        bookmark c = b;
        if (!ok(c) || !c.advance_caret_pos(v, dir) || !ok(c)) return false;
        b = c;
        return true;
    }

    // To the far end of the word (or run of spaces) on the left or right.
    bool word(bookmark& b, bool right) const {
        if (!b.valid() || strictly_inside_atomic(b) || !inside(b, &root)) return false;
        element* block = b.node->text_block_of();
        if (!block) return false;
        const ADVANCE_DIR dir = right ? ADVANCE_RIGHT : ADVANCE_LEFT;
        if (!b.advance_caret_pos(v, dir)) return false;
        step_cycle seen(b);
        for (;;) {
            bookmark c = b;
            if (!c.advance_caret_pos(v, dir) || c == b || !ok(c) || c.node->text_block_of() != block ||
                seen.repeats(c))
                break;
            if (c.node->is_element() && c.node->is_start_pos(c) &&
                static_cast<element*>(c.node.get())->is_inline_block_element(v)) {
                if (right || c.node->belongs_to(&root, false)) b = c;
                break;
            }
            int cc = char_class(v, c), bc = char_class(v, b);
            if (cc != bc || (!right && cc == 2)) break;
            b = c;
            if (cc == 2) break;
        }
        // Left moves end before the character reached. Right moves keep the
        // position their steps give: after the last character passed.
        if (!right) b.after = false;
        return true;
    }

    // The nearest caret position on a line above (below) the caret, probed at
    // the point's x. Both directions hand find_text_pos the point less the
    // element's view position: it adds the scroll offset itself, so the
    // probes run over the content from minus the scroll offset on.
    bool vertical(bookmark& b, pointi p, bool down) const {
        if (!b.valid()) return false;
        element& el = const_cast<element&>(root);
        const pointi q = p - el.view_pos(v);
        const int scroll_y = el.offset_scroll_pos().y;
        const int top = b.get_caret_rect(v).s.y;
        const bookmark from = bookmark::denormalized_copy(b);
        const int step = down ? std::max(1, v.pixels_per_inch().y / 96) : 1;
        const int bottom = el.content_dim().y - scroll_y;
        for (int y = q.y; down ? y < bottom : y >= -scroll_y; y += down ? step : -1) {
            bookmark r = el.kind->find_text_pos(v, el, pointi(q.x, y), FIND_INPUT);
            if (!ok(r) || bookmark::denormalized_copy(r) == from || !r.node->is_caret_pos(v, r)) continue;
            int t = r.get_caret_rect(v).s.y;
            if (down ? t > top : t < top) {
                b = r;
                return true;
            }
        }
        return false;
    }
};

} // namespace

bool element::advance(view& v, bookmark& b, ADVANCE_DIR dir, pointi p) const {
    mover m{v, *this};
    switch (dir) {
    case ADVANCE_UP:
    case ADVANCE_DOWN:
        return m.vertical(b, p, dir == ADVANCE_DOWN);
    case ADVANCE_WORD_LEFT:
    case ADVANCE_WORD_RIGHT:
        return m.word(b, dir == ADVANCE_WORD_RIGHT);
    case ADVANCE_HOME:
    case ADVANCE_END:
        return m.line_edge(b, dir);
    case ADVANCE_FIRST:
    case ADVANCE_LAST:
        return m.to_edge(b, dir == ADVANCE_FIRST);
    case ADVANCE_BLOCK_START:
    case ADVANCE_BLOCK_END:
        return m.to_block_edge(b, dir == ADVANCE_BLOCK_START);
    case ADVANCE_NEXT_CHAR:
    case ADVANCE_PREV_CHAR:
        return m.search(b, dir == ADVANCE_NEXT_CHAR ? ADVANCE_NEXT : ADVANCE_PREV,
                        [&](const bookmark& c) { return c.node->is_char_pos(v, c); });
    case ADVANCE_NEXT_CARET:
    case ADVANCE_PREV_CARET:
        return m.search(b, dir == ADVANCE_NEXT_CARET ? ADVANCE_NEXT : ADVANCE_PREV, [&](const bookmark& c) {
            if (c.node->is_caret_pos(v, c)) return true;
            if (!c.node->is_element() || !(c.node->is_start_pos(c) || c.node->is_end_pos(c))) return false;
            return static_cast<element*>(c.node.get())->is_block_element(v);
        });
    default:
        return m.search(b, dir, [&](const bookmark& c) { return c.node->is_caret_pos(v, c); });
    }
}

bool advance(view& v, element* root, bookmark& b, ADVANCE_DIR dir, pointi p) {
    tool::handle<element> hold(root);
    if (!root->is_layout_valid()) v.commit_update(false);
    bookmark saved = b;
    if (root->advance(v, b, dir, p) && b.node && b.node->belongs_to(root, false)) return true;
    b = saved;
    return false;
}

} // namespace html
