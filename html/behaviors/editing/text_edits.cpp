/*
 * Edits the characters of text nodes and records each edit as a step that can be undone. A step
 * class changes the text at once, links itself to the given action and keeps what undo and redo
 * need: a start with the characters, or the other content for an exchange. In collapsing text
 * spaces are also swapped with U+00A0, either by a replace_text that follows in the same action or
 * by one U+00A0 that a character removal puts in itself. Start positions fit only the text as the
 * step left it, so steps have to be undone in reverse order.
 */
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/editing/structural.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_validation.h"
#include "html/layout/text/flatten.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

constexpr char16_t NBSP = 0x00A0;

// The C library's space class.
bool is_white(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Null gives null, so the result of a sibling lookup can be passed in unchecked.
text* as_text(node* n) { return n && n->is_text() ? static_cast<text*>(n) : nullptr; }

// White-space normal, nowrap or unset.
bool collapses(view& v, const node* t) {
    // A text without a parent or without a style counts as collapsing.
    element* e = t->parent.ptr();
    const style* s = e ? e->get_style(v) : nullptr;
    return !s || !s->white_space.is_defined() || s->white_space.raw() < 2;
}

// Opens a gap of k characters and copies s into it. The position is clamped to the array, so 9 in
// an array of 5 appends. s must not view the array itself: growing it may move the buffer that s
// points to.
void insert_run(tool::array<char16_t>& a, int at, tool::wchars s) {
    const int n = a.size(), k = int(s.length);
    if (!k) return;
    at = at < 0 ? 0 : at > n ? n : at;
    a.size(n + k);
    char16_t* p = a.head();
    // The tail and its new place overlap when the tail is longer than k, hence memmove.
    memmove(p + at + k, p + at, size_t(n - at) * sizeof(char16_t));
    memcpy(p + at, s.start, size_t(k) * sizeof(char16_t));
}

// Closes the gap first and shortens the array last. A start outside the array or a count below 1
// changes nothing; a count past the end is cut, so start 3 and count 9 take 2 of 5 characters.
void remove_run(tool::array<char16_t>& a, int at, int count) {
    const int n = a.size();
    if (at < 0 || at >= n || count <= 0) return;
    if (at + count > n) count = n - at;
    char16_t* p = a.head();
    memmove(p + at, p + at + count, size_t(n - at - count) * sizeof(char16_t));
    a.size(n - count);
}

// Marks are per character: an insertion keeps them aligned with empty ones;
// a removal drops them all.
void insert_chars(text* t, int at, tool::wchars s) {
    insert_run(t->characters, at, s);
    // The marks may be fewer than the characters. If they end at or before the insertion, none has
    // to shift.
    if (t->marks.size() > at)
        for (size_t i = 0; i < s.length; ++i)
            t->marks.insert(at, nullptr);
}

void remove_chars(text* t, int at, int count) {
    remove_run(t->characters, at, count);
    t->marks.clear();
}

// The text's parent (and the flow that holds the text) forget their layout
// and are queued for update.
void text_changed(view& v, text* t) {
    element* p = t->parent.ptr();
    if (!p) return;
    p->drop_layout(&v);
    queue_update(v, p);
    // The container can be the parent itself, which is queued already.
    element* c = t->text_container(true);
    if (c && c != p) {
        c->drop_layout(&v);
        queue_update(v, c);
    }
}

void select(view& v, editing_ctx* ctx, const bookmark& caret) {
    if (ctx) ctx->select(v, caret, bookmark());
}

// The block whose first and last nodes tell nbspify_text whether a text touches an edge.
element* enclosing_text_block(view& v, const node* t) {
    element* b = t->text_block_of();
    return b ? b : t->nearest_block(v);
}

// When the removal took the tail, no character is left at start and the caret goes to the text's
// end: "abc" cut to "ab" at 2 fails 2 < 2.
bookmark caret_after_removal(view& v, text* t, int start, bool after) {
    return start < t->length() ? bookmark(t, start, after) : t->end_caret_pos(v);
}

} // namespace

// Typing and the character removals end here, so the block is updated where it stands. Their undo
// and redo call text_changed alone.
void update_text_block(view& v, node* t) {
    if (auto* tt = as_text(t)) text_changed(v, tt);
    if (element* b = t->nearest_block(v)) try_update_inplace(v, *b);
}

bool is_natural_text_pos(const bookmark& pos) {
    node* n = pos.node;
    if (!n || !n->is_text()) return false;
    element* p = n->parent.ptr();
    if (!p || n->node_index() < 0) return false;
    // The stored index is compared with the child array only after this call has brought the
    // indexes up to date.
    p->check_indexes();
    return p->children[n->node_index()].get() == n;
}

// insert_text

node* insert_text::subject() const { return target.get(); }

// A position outside a natural text is first moved into a neighbouring text. If there is none, the
// characters go into a new text through insert_node, with no insert_text step. Otherwise an empty
// step is linked at the caret and append does the insertion, so first and later characters take
// the same path.
bool insert_text::exec(view& v, editing_ctx* ctx, action* a, bookmark& pos, tool::wchars chars) {
    if (!is_natural_text_pos(pos)) {
        node* n = pos.node;
        if (!n) throw tool::error("pos.valid()");
        auto make = [&](element* parent, int index) {
            tool::handle<text> t(new text(chars));
            insert_node::exec(v, ctx, a, parent, index, t);
            pos = t->end_caret_pos(v);
            return true;
        };
        // A position inside an element that holds content: continue the text
        // beside it, else put a new text there.
        if (n->is_element() &&
            tag::parsing_model(static_cast<element*>(n)->tag_id()) != tag::PMODEL_EMPTY) {
            auto* e = static_cast<element*>(n);
            // c is the number of children before the caret. With 3 children and c = 3, right is
            // null and left is children[2].
            const int c = pos.caret_index();
            node* right = c >= 0 && c < e->children.size() ? e->children[c].get() : nullptr;
            node* left = c > 0 && c <= e->children.size() ? e->children[c - 1].get() : nullptr;
            // The text on the right wins and is continued at its start. On the left the caret goes
            // behind the last character, or to 0 in an empty text, which has no last character to
            // refer to.
            if (as_text(right))
                pos = bookmark(right, 0, false);
            else if (text* l = as_text(left))
                pos = l->length() ? bookmark(l, l->length() - 1, true) : bookmark(l, 0, false);
            else
                return make(e, c < 0 ? 0 : c > e->children.size() ? e->children.size() : c);
        } else if (pos.after) {
            // The node cannot take the characters itself, so only its next sibling, or a new text
            // right behind it, can.
            element* p = n->parent.ptr();
            if (!p) throw tool::error("p");
            p->check_indexes();
            if (text* nt = as_text(n->next_node()))
                pos = bookmark(nt, 0, false);
            else
                return make(p, n->node_index() + 1);
        } else {
            element* p = n->parent.ptr();
            if (!p) throw tool::error("p");
            p->check_indexes();
            if (text* pt = as_text(n->prev_node())) {
                pos = pt->length() ? bookmark(pt, pt->length() - 1, true) : bookmark(pt, 0, false);
            } else {
                int at = n->node_index();
                // A lone BR only keeps an empty paragraph open: the text takes its place.
                if (p->children.size() == 1 && n->is_element() &&
                    static_cast<element*>(n)->tag_id() == tag::BR) {
                    delete_node::exec(v, ctx, a, n);
                    at = 0;
                }
                return make(p, at);
            }
        }
    }
    if (!pos.valid()) throw tool::error("pos.valid()");
    if (!pos.node->is_text()) throw tool::error("pos.node->is_text()");
    auto* st = new insert_text();
    st->target = static_cast<text*>(pos.node.get());
    st->start = pos.caret_index();
    // Linked before append, because nbspify_text may link a replace_text, which has to come after
    // the insertion in the action.
    a->link(st);
    // The conditions in append hold here: the target is the position's text, and start plus zero
    // characters is its caret index.
    if (!st->append(v, ctx, a, pos, chars)) throw tool::error("r");
    return true;
}

// Typing continues a step only right behind its characters: with start 5 and "ab" recorded, only
// caret index 7 fits. This is tested before anything changes, so the caller can start a new step
// on false. A position that is not on a text throws instead.
bool insert_text::append(view& v, editing_ctx* ctx, action* a, bookmark& bm, tool::wchars s) {
    if (!bm.valid()) throw tool::error("bm.valid()");
    if (!bm.node->is_text()) throw tool::error("bm.node->is_text()");
    auto* t = static_cast<text*>(bm.node.get());
    const int g = bm.caret_index();
    if (t != target.get() || g != start + chars.size()) return false;
    if (!t->parent.ptr()) throw tool::error("n->parent");
    insert_chars(t, g, s);
    // The characters are recorded as given. Swaps to U+00A0 belong to the replace_text step and
    // keep the text's length, so start and size still mark the right run.
    chars.push(s);
    if (collapses(v, t)) nbspify_text::exec(v, ctx, a, t);
    expand(ctx, t, g, int(s.length));
    update_text_block(v, t);
    // A bookmark on the last inserted character with the after flag: for g = 5 and two characters
    // it is 6 and after, caret index 7, which the next append expects.
    bm = bookmark(t, g + int(s.length) - 1, true);
    return true;
}

void insert_text::undo(view& v, editing_ctx* ctx) {
    text* t = target;
    remove_chars(t, start, chars.size());
    bookmark caret = t->length() ? bookmark(t, start - 1, true) : bookmark(t, 0, false);
    // At start 0 there is no character before the insertion for the caret to stand behind.
    if (start == 0 && t->length()) caret = bookmark(t, 0, false);
    shrink(ctx, t, start, chars.size());
    // The characters are restored even in a detached text; only layout and caret need a parent.
    if (!t->parent.ptr()) return;
    text_changed(v, t);
    v.commit_update(false);
    select(v, ctx, caret);
}

// Puts back the plain characters. Any U+00A0 returns when the replace_text that follows in the
// action is redone.
void insert_text::redo(view& v, editing_ctx* ctx) {
    text* t = target;
    insert_chars(t, start, chars.items());
    expand(ctx, t, start, chars.size());
    if (!t->parent.ptr()) return;
    text_changed(v, t);
    v.commit_update(false);
    select(v, ctx, bookmark(t, start + chars.size() - 1, true));
}

// nbspify_text

bool nbspify_text::exec(view& v, editing_ctx* ctx, action* a, text* t) {
    // Nothing to do for a null or empty text. Below, characters are swapped one for one, so the
    // length and the offsets held by other steps stay right.
    const int n = t ? t->length() : 0;
    if (!n) return true;
    element* b = enclosing_text_block(v, t);
    const bool at_end = b && b->last_node() == t;
    const bool at_start = b && b->first_node() == t;
    // Read in place; copied on the first change only (typing into a long text
    // mostly changes nothing).
    tool::array<char16_t> c;
    const char16_t* p = t->characters.head();
    bool changed = false;
    // After the first change p points to the copy, so later tests see what earlier ones wrote. The
    // alternation depends on this: in "a   b" the third space stays plain because the second has
    // just become U+00A0.
    auto put = [&](int j, char16_t ch) {
        if (p[j] == ch) return;
        if (!changed) {
            c = t->characters.items();
            p = c.head();
            changed = true;
        }
        c.head()[j] = ch;
    };
    // A run of spaces alternates space, U+00A0, space, ...
    for (int j = 1; j <= n - 2; ++j)
        if (is_collapsible_space(p[j]) && is_collapsible_space(p[j - 1])) put(j, NBSP);
    if (is_collapsible_space(p[n - 1]) && at_end) put(n - 1, NBSP);
    // Take "  b" at the block's start: the loop made the second space U+00A0, this line does the
    // same to the first, and the next loop turns the second back into a plain space.
    if (is_collapsible_space(p[0]) && at_start) put(0, NBSP);
    // A U+00A0 after a visible character need not be one any more.
    for (int j = 1; j <= n - 2; ++j)
        if (p[j] == NBSP && !is_collapsible_space(p[j - 1])) put(j, u' ');
    // A text that no longer touches the block's edge gives up the U+00A0 at its end or start, but
    // only if the passes above changed nothing.
    if (!changed) {
        if (p[n - 1] == NBSP && !at_end) put(n - 1, u' ');
        if (p[0] == NBSP && !at_start) put(0, u' ');
    }
    // One step holds the whole new content, however many characters were swapped.
    if (changed) replace_text::exec(v, ctx, a, t, c.items());
    return true;
}

// replace_text

node* replace_text::subject() const { return target.get(); }

bool replace_text::exec(view& v, editing_ctx* ctx, action* a, node* t, tool::wchars chars) {
    if (!t) throw tool::error("pt");
    if (!t->is_text()) throw tool::error("pt->is_text()");
    auto* st = new replace_text();
    st->target = static_cast<text*>(t);
    // The old content is saved before it is overwritten below.
    st->other = st->target->characters.items();
    a->link(st);
    st->target->characters = chars;
    text_changed(v, st->target);
    return true;
}

// The same exchange serves undo and redo, so the two must alternate: each call leaves in other
// what the next one puts back.
void replace_text::swap(view& v) {
    tool::array<char16_t> now;
    now.take(target->characters);
    target->characters.take(other);
    other.take(now);
    if (!target->parent.ptr()) return;
    text_changed(v, target);
    v.commit_update(false);
}

void replace_text::undo(view& v, editing_ctx* ctx) { swap(v); }
void replace_text::redo(view& v, editing_ctx* ctx) { swap(v); }

// delete_text_range

node* delete_text_range::subject() const { return target.get(); }

bookmark delete_text_range::exec(view& v, editing_ctx* ctx, action* a, node* n, int start,
                                 int end) {
    if (!n) throw tool::error("pt");
    if (!n->is_text()) throw tool::error("pt->is_text()");
    auto* t = static_cast<text*>(n);
    const int len = t->length();
    // For a text of 5, start 3 and end -1 become 3 to 5. An end before the start gives an empty
    // range, which records no step.
    if (end < 0 || end > len) end = len;
    start = start < 0 ? 0 : start > len ? len : start;
    if (end < start) end = start;
    if (start == end) return t->end_caret_pos(v);
    auto* st = new delete_text_range();
    st->target = t;
    st->removed = t->characters.sub(start, end);
    st->start = start;
    st->end = end;
    a->link(st);
    remove_chars(t, start, end - start);
    shrink(ctx, t, start, end - start);
    // Run after the removal, since spaces from both sides may now meet or stand at the block's
    // edge.
    if (collapses(v, t)) nbspify_text::exec(v, ctx, a, t);
    text_changed(v, t);
    return caret_after_removal(v, t, start, false);
}

// A replace_text linked by exec must be undone before this. It holds whole content and would
// otherwise overwrite the characters put back here.
void delete_text_range::undo(view& v, editing_ctx* ctx) {
    insert_chars(target, start, removed.items());
    expand(ctx, target, start, removed.size());
    text_changed(v, target);
}

void delete_text_range::redo(view& v, editing_ctx* ctx) {
    remove_chars(target, start, end - start);
    shrink(ctx, target, start, end - start);
    text_changed(v, target);
}

// The character removals

namespace {

bool in_range(text* t, int start, int end) {
    return t && 0 <= start && start < end && end <= t->length();
}

} // namespace

node* char_removal::subject() const { return target.get(); }

// Reads nbsp_injection, so callers widen the range and set the flag first.
void char_removal::take(view& v, editing_ctx* ctx, text* t, int s, int e) {
    remove_chars(t, s, e - s);
    if (nbsp_injection) insert_chars(t, s, tool::wchars(&NBSP, 1));
    shrink(ctx, t, s, e - s);
    update_text_block(v, t);
}

void char_removal::undo(view& v, editing_ctx* ctx) {
    // The U+00A0 goes first, so that the characters return to exactly the place they were taken
    // from.
    if (nbsp_injection) remove_chars(target, start, 1);
    insert_chars(target, start, removed.items());
    expand(ctx, target, start, removed.size());
    text_changed(v, target);
}

void char_removal::redo(view& v, editing_ctx* ctx) {
    // The count comes from removed, as the step keeps no end.
    remove_chars(target, start, removed.size());
    if (nbsp_injection) insert_chars(target, start, tool::wchars(&NBSP, 1));
    shrink(ctx, target, start, removed.size());
    text_changed(v, target);
}

bookmark remove_char_forward::exec(view& v, editing_ctx* ctx, action* a, text* t, int start,
                                   int end) {
    if (!in_range(t, start, end)) return {};
    const int n = t->length();
    // Tested with the range as asked, before white space is added. In collapsing text "a  " with
    // range 0 to 1 is therefore kept and becomes a single U+00A0.
    if (start == 0 && end >= n) return last_char_removed(v, ctx, a, t, false);
    auto* st = new remove_char_forward();
    st->target = t;
    st->start = start;
    a->link(st);
    // For "ab  c" and range 1 to 2, end moves to 4, removed is "b  " and the text becomes a,
    // U+00A0, c. An existing U+00A0 is not in the space class and ends the run.
    if (collapses(v, t))
        while (end < n && is_white(t->characters[end]))
            ++end, st->nbsp_injection = true;
    st->removed = t->characters.sub(start, end);
    st->take(v, ctx, t, start, end);
    return caret_after_removal(v, t, start, false);
}

// After a forward removal the next character slides to start, so a repeated Delete comes with the
// same position.
bool remove_char_forward::can_append(text* t, int s, int e) const {
    return t == target.get() && e - s == 1 && s == start && !nbsp_injection;
}

bool remove_char_forward::append(view& v, editing_ctx* ctx, text* t, int s, int e,
                                 bookmark& caret) {
    if (!in_range(t, s, e) || t != target.get() || s != start) return false;
    const int n = t->length();
    // Refused, because exec hands a removal that empties the text to last_char_removed.
    if (s == 0 && e >= n) return false;
    if (nbsp_injection) throw tool::error("!nbsp_injection");
    if (collapses(v, t))
        while (e < n && is_white(t->characters[e]))
            ++e, nbsp_injection = true;
    // Later characters stood behind earlier ones, so they go at the end: "b", then "bc".
    removed.push(t->characters.sub(s, e));
    take(v, ctx, t, s, e);
    caret = caret_after_removal(v, t, s, false);
    return true;
}

bookmark remove_char_backward::exec(view& v, editing_ctx* ctx, action* a, text* t, int start,
                                    int end) {
    if (!in_range(t, start, end)) return {};
    if (start == 0 && end >= t->length()) return last_char_removed(v, ctx, a, t, true);
    auto* st = new remove_char_backward();
    st->target = t;
    a->link(st);
    // For "a  bc" and range 3 to 4, start moves back to 1, removed is "  b" and the text becomes
    // a, U+00A0, c.
    if (collapses(v, t))
        while (start >= 1 && is_white(t->characters[start - 1]))
            --start, st->nbsp_injection = true;
    st->start = start;
    st->removed = t->characters.sub(start, end);
    st->take(v, ctx, t, start, end);
    // With an injection the caret stands behind the U+00A0, on the side the removal came from.
    return caret_after_removal(v, t, start, st->nbsp_injection);
}

bool remove_char_backward::can_append(text* t, int s, int e) const {
    return t == target.get() && e - s == 1 && e == start && !nbsp_injection;
}

bool remove_char_backward::append(view& v, editing_ctx* ctx, text* t, int s, int e,
                                  bookmark& caret) {
    if (!in_range(t, s, e) || t != target.get() || e != start) return false;
    if (s == 0 && e >= t->length()) return false;
    // A second U+00A0 would not come out again on undo.
    if (nbsp_injection) return false;
    if (collapses(v, t))
        while (s >= 1 && is_white(t->characters[s - 1]))
            --s, nbsp_injection = true;
    // The new characters stood before the recorded ones, so they go in front and start moves back:
    // "c" at 2 becomes "bc" at 1.
    tool::array<char16_t> all(t->characters.sub(s, e));
    all.push(removed.items());
    removed.take(all);
    start = s;
    take(v, ctx, t, s, e);
    caret = caret_after_removal(v, t, s, nbsp_injection);
    return true;
}

// last_char_removed

bookmark last_char_removed(view& v, editing_ctx* ctx, action* a, text* t, bool backward) {
    // The handle keeps each node alive after it has left the tree.
    tool::handle<node> n(t);
    bookmark caret;
    element* root = ctx ? ctx->root() : nullptr;
    // Climbs through emptied inline parents and stops at the editing root, which is not deleted.
    while (n && n.get() != root) {
        tool::handle<element> g = n->parent.ptr();
        if (!g) throw tool::error("p");
        g->check_indexes();
        // The caret is worked out while the node still has its siblings. If the parent goes too,
        // the next round replaces it.
        if (backward) {
            node* prev = n->prev_node();
            caret = prev ? prev->end_pos() : g->start_pos();
        } else {
            node* next = n->next_node();
            caret = next ? next->start_pos() : g->start_pos();
        }
        bookmark joined = delete_node::exec(v, ctx, a, n);
        // The text after the node may have joined the one before it.
        if (caret.node && !caret.node->is_connected()) caret = joined;
        if (!is_empty_element(g)) break;
        if (g->is_block_element(v)) {
            insert_node::exec(v, ctx, a, g, g->children.size(), new text());
            g->check_layout(v);
            return g->start_caret_pos(v);
        }
        if (g->is_floats_container(v)) return g->start_caret_pos(v);
        n = g.get(); // the inline element left empty goes too
    }
    // The neighbour may now touch the block's edge, or meet other content, so its spaces are
    // judged again.
    if (text* ct = as_text(caret.node)) nbspify_text::exec(v, ctx, a, ct);
    return caret;
}

} // namespace html::behavior
