/*
 * Keeps a run of UTF-16 characters in the document tree and answers where a caret may stand in it.
 * A place is a bookmark: a character index plus a flag for the far side, so the end of "abc" is
 * index 2 with the flag set. Reading by character goes through advance_forward and
 * advance_backward; caret movement goes through advance_caret_pos, which asks the layout of the
 * enclosing text block. When the characters run out, these walks hand over to a position in the
 * parent. set_text and unsplit change the characters first and then, given a view, queue a layout.
 */
#include "html/dom/text.h"
#include "html/css/char_mark.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html {

namespace {
bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
} // namespace

const void* text::type_id() const {
    // The address of this static is the identity of the class; its value is not used, so each
    // class needs a static of its own.
    static const char marker = 0;
    return &marker;
}

// The qualified call skips virtual dispatch. On a comment a plain type_id() would answer the
// comment's marker, and the comment would no longer pass as a text.
bool text::is_of_type(const void* marker) const { return marker == text::type_id() || node::is_of_type(marker); }

const void* comment::type_id() const {
    static const char marker = 0;
    return &marker;
}

bool comment::is_of_type(const void* marker) const { return marker == comment::type_id() || text::is_of_type(marker); }

bool text::is_space() const {
    // The C space class; U+00A0 is a visible space.
    for (char16_t c : characters)
        if (!(c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r')) return false;
    // Empty text gets here too and counts as space.
    return true;
}

bool text::is_caret_place() const {
    if (node_index() != 0 || is_comment() || characters.size() != 1 || characters[0] != u' ') return false;
    const element* p = parent.ptr();
    // At least two children are required because the next step reads children[1].
    if (!p || !(p->state & element::STATE_CONTENT_EDITABLE) || p->children.size() < 2) return false;
    const node* next = p->children[1].get();
    return next->is_element() && tag::type(static_cast<const element*>(next)->tag_id()) != tag::TAG_INLINE;
}

tool::handle<node> text::clone() const { return tool::handle<node>(new text(characters.items())); }
tool::handle<node> comment::clone() const { return tool::handle<node>(new comment(characters.items())); }

bool text::set_text(tool::wchars s, view* v) {
    if (characters.items() == s) return false;
    characters = s;
    element* c = text_container(true);
    if (v && c) {
        c->drop_layout(v);
        v->add_to_update(c, CHANGE_LAYOUT);
    }
    return true;
}

tool::handle<node> text::split(view* v, int pos, bool force) {
    tool::handle<element> p = parent.get();
    // A removed node keeps a link to the document but has no place in it:
    // its second half would land at the document's start.
    if (!p || index < 0) return {};
    int len = length();
    // For "hello" the positions 0 and 5 are refused unless forced; a forced cut there leaves one
    // side empty.
    if (!force && !(pos > 0 && pos < len)) return {};
    pos = pos < 0 ? 0 : pos > len ? len : pos;
    // The tail is copied before this node is cut: "hello" at 2 puts "llo" in the new node, then
    // shrinks this one to "he".
    tool::handle<node> tail(new text(characters.sub(pos, len)));
    characters.size(pos);
    if (marks.size() > pos) marks.size(pos);
    p->check_indexes();
    p->insert(index + 1, tail, v);
    return tail;
}

int text::unsplit(view* v) {
    node* nn = next_node();
    if (!(nn && nn->is_text())) throw tool::error("nn && nn->is_text()");
    // The handle keeps the neighbour alive while it is taken out of the parent.
    tool::handle<node> next(nn);
    int len = length();
    characters.push(nn->chars());
    nn->remove(true, nullptr);
    if (element* e = element_of(); e && v) v->add_to_update(e, CHANGE_LAYOUT);
    // The former length is where the appended part begins: "ab" joined with "cd" answers 2.
    return len;
}

char_mark_t* text::mark_at(int i) const { return marks[i]; }

bool text::marks_at(view* v, int i, char_mark_t* mark) {
    int len = length();
    // Sized before the checks, so the list matches the text even when the index is refused or the
    // mark is unchanged.
    marks.size(len);
    if (i < 0 || i >= len || marks[i] == mark) return false;
    marks[i] = mark;
    return true;
}

bool text::marks_at_contains(int i, tool::chars cls) const {
    const char_mark_t* m = marks[i];
    return m && mark_id_contains_class(*m, cls);
}

bookmark text::end_pos() const {
    int len = length();
    return len ? bookmark(const_cast<text*>(this), len - 1, true) : bookmark(const_cast<text*>(this), 0, false);
}

char16_t text::char_code(const bookmark& b) const {
    // The reserved position codes read as 0 here, so an unset position answers the first
    // character; one past the end answers 0.
    int p = pos_value(b.pos);
    return p >= 0 && p < length() ? characters[p] : 0;
}

void text::normalize(bookmark& b) const {
    int len = length();
    if (len == 0 || pos_value(b.pos) < 0) {
        b.pos = 0;
        b.after = false;
    } else if (b.caret_index() >= len) {
        // A caret at or beyond the end moves to the far side of the last character: index 3 in
        // "abc" becomes 2 with the flag set.
        b.pos = len - 1;
        b.after = true;
    }
}

// Rewrites a far-side bookmark as the near side of what follows: in "abc", 2 with the flag becomes
// plain 3. A surrogate pair counts as one step, so 0 with the flag becomes 2 and does not fall
// between the halves.
void text::denormalize(bookmark& b) const {
    if (!b.after) return;
    int len = length(), p = pos_value(b.pos);
    if (p < 0) p = 0;
    if (p >= len)
        p = len;
    else
        p += p + 1 < len && is_high(characters[p]) && is_low(characters[p + 1]) ? 2 : 1;
    b.pos = p;
    b.after = false;
}

// Each character takes two calls, one to cross it and one to reach the next. In "ab" from index 0:
// 'a' with the flag set, then 0 at index 1, then 'b', then 0 and a position in the parent. A zero
// ch therefore means a move without a character, not the end of the walk.
bool text::advance_forward(bookmark& b, char16_t& ch) const {
    ch = 0;
    int len = length(), p = pos_value(b.pos);
    if (b.after) {
        b.after = false;
        if (p + 1 >= len) {
            b = position_in_parent(true);
            return true;
        }
        b.pos = p + 1;
        return true;
    }
    if (p >= 0 && p < len) {
        ch = characters[p];
        b.after = true;
        return true;
    }
    b = position_in_parent(true);
    return true;
}

// The mirror of advance_forward: a far-side bookmark yields its character and drops to the near
// side, and the next call goes to the far side of the character before.
bool text::advance_backward(bookmark& b, char16_t& ch) const {
    ch = 0;
    int len = length(), p = pos_value(b.pos);
    if (b.after && p >= 0 && p < len) {
        ch = characters[p];
        b.after = false;
        return true;
    }
    if (p > len) p = len;
    if (p - 1 < 0) {
        b = position_in_parent(false);
        return true;
    }
    b.pos = p - 1;
    b.after = true;
    return true;
}

bool text::is_caret_pos(view& v, const bookmark& b) const {
    int len = length(), ci = b.caret_index();
    // Accepted without asking the layout, since there is no character to test.
    if (len == 0 && ci == 0) return true;
    if (ci < 0 || ci > len) return false;
    element* c = text_container(true);
    return c && c->is_text_block() && c->kind->is_caret_pos_at(v, *c, b);
}

bool text::advance_caret_pos(view& v, bookmark& b, int dir, tool::array<char16_t>* out) const {
    element* c = text_container(true);
    if (!c) return false;
    // Without a text block there are no caret places to ask about, so a step in a known direction
    // leaves the whole text. ADVANCE_LEFT goes forward when the style is right-to-left.
    if (!c->is_text_block()) {
        if (dir < ADVANCE_LEFT || dir > ADVANCE_PREV) return false;
        bool rtl = c->style && c->style->is_right_to_left();
        bool forward = dir == ADVANCE_NEXT || (dir == ADVANCE_RIGHT && !rtl) || (dir == ADVANCE_LEFT && rtl);
        b = position_in_parent(forward);
        return true;
    }
    if (dir == ADVANCE_NEXT) return step_caret_forward(v, *c, b, out);
    if (dir == ADVANCE_PREV) return step_caret_backward(v, *c, b, out);
    return c->kind->advance_caret_pos(v, *c, b, dir, out);
}

bool text::step_caret_forward(view& v, element& block, bookmark& b, tool::array<char16_t>* out) const {
    int len = length(), from = b.caret_index();
    if (from >= len) {
        b = position_in_parent(true);
        return true;
    }
    if (from < 0) from = 0;
    // Tries the far side of each following character until the layout accepts one. A surrogate
    // pair at 0 moves i to 2 and tests index 1, so the caret is not offered a place inside the
    // pair.
    for (int i = from; i < len;) {
        i += i + 1 < len && is_high(characters[i]) && is_low(characters[i + 1]) ? 2 : 1;
        bookmark t(const_cast<text*>(this), i - 1, true);
        if (block.kind->is_caret_pos_at(v, block, t)) {
            if (out) out->push(characters.sub(from, i));
            b = t;
            return true;
        }
    }
    // No place was accepted: the rest of the text is still reported as passed over before the
    // caret moves to the parent.
    if (out) out->push(characters.sub(from, len));
    b = position_in_parent(true);
    return true;
}

bool text::step_caret_backward(view& v, element& block, bookmark& b, tool::array<char16_t>* out) const {
    int len = length(), from = b.caret_index();
    if (from <= 0) {
        b = position_in_parent(false);
        return true;
    }
    if (from > len) from = len;
    // Works as in step_caret_forward but tests near sides: with a pair at 1 and 2, going back from
    // 3 tests index 1 next.
    for (int i = from; i > 0;) {
        i -= i >= 2 && is_low(characters[i - 1]) && is_high(characters[i - 2]) ? 2 : 1;
        bookmark t(const_cast<text*>(this), i, false);
        if (block.kind->is_caret_pos_at(v, block, t)) {
            if (out) out->push(characters.sub(i, from));
            b = t;
            return true;
        }
    }
    if (out) out->push(characters.sub(0, from));
    b = position_in_parent(false);
    return true;
}

} // namespace html
