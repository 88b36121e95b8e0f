// The rich text editor's typing: characters and lines put at the caret as
// one undoable step (continuing the previous typing step when the caret
// stands where it ended), the input method's composition shown in place but
// kept out of the undo history, the caret position that an edit leaves, and
// the empty paragraph that gives the caret a line beside a block.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/environment.h"
#include "tool/error.h"
#include "tool/utf16.h"

namespace html::behavior {

namespace {

// Typing enters at do_insert_chars, which either extends the typing step on top of the undo stack
// or records new steps in the action it is given: texts inserted, blocks added, blocks split
// between lines. Composition text takes another path: insert_chars_at and remove_chars_at write
// into the text node with no action, and ime_start and ime_end mark what has to come out again.
// clear_comp_chars therefore runs before an edit is recorded, so that recorded edits start from
// the text without the composition.
constexpr int32_t NO_CARET_OFFSET = int32_t(0x80000000);
constexpr char16_t NBSP = 0xA0;

// The view is passed by value, so getc consumes a copy. The count only decides between INPUT_CHAR
// and INPUT_TEXT; an empty string counts 0 and is reported as INPUT_TEXT.
int code_points(tool::wchars s) {
    int n = 0;
    while (s.length) {
        tool::u16::getc(s);
        ++n;
    }
    return n;
}

bool has_tag(const bookmark& b, unsigned t) {
    return b.node && b.node->is_element() && static_cast<element*>(b.node.get())->tag_id() == t;
}

// An empty text put into the parent at the index.
tool::handle<text> new_text_at(view& v, editing_ctx* ctx, action* a, element* parent, int index) {
    tool::handle<text> t(new text());
    // The insertion is a recorded step, so undoing the action also takes the new text out again.
    insert_node::exec(v, ctx, a, parent, index, t);
    return t;
}

} // namespace

// --- where typed text goes

element* get_inlines_container(view& v, bookmark& at, element* root) {
    // Each step leaves an element for its parent: the walk ends.
    for (;;) {
        // Tested on every pass because each climb replaces the position. Callers must be ready for
        // null.
        if (!at.valid()) return nullptr;
        element* q = element_of(at.node);
        if (q == root) {
            // The caller's position is changed here: one on the root element itself moves to the
            // root's last caret position, while one in a text directly under the root stays.
            if (!at.node->is_text()) at = root->end_caret_pos(v);
            return root;
        }
        const unsigned t = q->tag_id();
        const auto type = tag::type(t);
        const auto model = tag::content_model(t);
        const bool flow_or_phrasing = model == tag::CMODEL_BLOCKS || model == tag::CMODEL_INLINES;
        switch (type) {
        // These table parts take no text themselves. A position in a row moves behind the row,
        // then behind the body, then behind the table, and the search goes on from there; cells
        // are handled below and can be containers.
        case tag::TAG_TABLE:
        case tag::TAG_TABLE_BODY:
        case tag::TAG_TABLE_ROW: at = q->position_in_parent(true); continue;
        default: break;
        }
        if (type == tag::TAG_INLINE_BLOCK || type == tag::TAG_BLOCK || type == tag::TAG_TABLE_CELL) {
            // A list takes no text between its items. At its start the position moves before the
            // list, at its end behind it, and anywhere else there is no container.
            if (is_list_tag(t)) {
                if (at.node->is_start_pos(at)) at = q->position_in_parent(false);
                else if (at.node->is_end_pos(at)) at = q->position_in_parent(true);
                else return nullptr;
                continue;
            }
            if (flow_or_phrasing) return q;
        }
        if (type == tag::TAG_INLINE_BLOCK || type == tag::TAG_INLINE) return at.node->text_block_of();
        at = q->position_in_parent(true);
    }
}

// Unlike the overload above, this one moves no position: it only climbs from the element, and a
// list met on the way ends the search with null instead of being stepped out of.
element* get_inlines_container(element* from, element* root) {
    for (element* e = from; e; e = e->parent_element()) {
        if (e == root) return e;
        const unsigned t = e->tag_id();
        const auto type = tag::type(t);
        if (type == tag::TAG_INLINE_BLOCK || type == tag::TAG_BLOCK || type == tag::TAG_TABLE_CELL) {
            if (is_list_tag(t)) return nullptr;
            const auto model = tag::content_model(t);
            if (model == tag::CMODEL_BLOCKS || model == tag::CMODEL_INLINES) return e;
        }
    }
    return nullptr;
}

namespace {

// No element sibling on that side, and the node next to it absent or blank text.
bool is_edge_child(element* el, int step) {
    element* p = el ? el->parent_element() : nullptr;
    // Null and an element without a parent count as being at the edge.
    if (!p) return true;
    const int n = p->children.size();
    const int i = el->node_index();
    if (i + step >= 0 && i + step < n) {
        node* next = p->children[i + step].get();
        if (!(next->is_text() && next->is_space())) return false;
    }
    // Only the nearest node is tested for blankness; farther out just elements matter. With
    // children [text "a", P], P is not the first child, because the text next to it is not blank.
    for (int j = i + step; j >= 0 && j < n; j += step)
        if (p->children[j]->is_element()) return false;
    return true;
}

} // namespace

bool is_first_child(element* el) { return is_edge_child(el, -1); }
bool is_last_child(element* el) { return is_edge_child(el, 1); }

bool is_in_pre_block(view& v, const bookmark& b) {
    if (!b.valid() || !b.node->is_char_pos(v, b)) return false;
    element* block = b.node->text_block_of();
    return block && block->tag_id() == tag::PRE;
}

bool is_after_br(const bookmark& b) { return b.valid() && has_tag(b, tag::BR) && b.node->is_end_pos(b); }

bool needs_new_block(view& v, const bookmark& b) {
    // True is meant for a position on a block element where no caret can stand; do_insert_chars
    // then makes a place for the text beside that block.
    if (!b.node || b.node->is_caret_pos(v, b) || !b.node->is_element()) return false;
    auto* el = static_cast<element*>(b.node.get());
    if (el->is_inline_element(v)) return false;
    if (!is_first_child(el)) return true;
    element* p = el->parent_element();
    return !(p && is_text_container_tag(p->tag_id()));
}

// Only the tag is chosen here, and no attributes are carried over. DD and DT alternate, LI
// repeats, and everything else, null included, gives a P.
tool::handle<element> clone_for_break(element* el) {
    unsigned t = tag::P;
    switch (el ? el->tag_id() : 0) {
    case tag::DD: t = tag::DT; break;
    case tag::DT: t = tag::DD; break;
    case tag::LI: t = tag::LI; break;
    default: break;
    }
    return tool::handle<element>(new element(t));
}

// --- typing

bool richtext_ctl::insert_text(view& v, tool::wchars chars, const bookmark& at) {
    // Without a valid position the current selection is what gets replaced, since caret and anchor
    // are handed on as the range.
    if (at.valid()) select(v, at, bookmark());
    return insert_chars(v, caret, anchor, chars);
}

// An error thrown by do_insert_chars is caught in exec_action, which undoes what was recorded and
// answers false. Within an open action it passes through to the caller instead.
bool richtext_ctl::insert_chars(view& v, const bookmark& start, const bookmark& end, tool::wchars chars) {
    return exec_action(v, tool::wchars(u"insert text"),
                       [&](action* a) { return do_insert_chars(v, a, start, end, chars); });
}

// The stages are: extend the last typing step; otherwise delete the range, find or make a text for
// the first line, then insert line by line, splitting the block between lines. The two positions
// are copies because they may come from caret and anchor, which the select calls below change.
bool richtext_ctl::do_insert_chars(view& v, tool::handle<action> a, bookmark start, bookmark end,
                                   tool::wchars chars) {
    clear_comp_chars(v);
    if (!self || !start.is_inside(self) || !end.is_inside(self)) return false;

    // Typing on where the previous typing step ended continues that step
    // (not inside a script transaction, whose edits are an action of their own).
    if (start == end && a != open_action && start.node->is_text() && start.node->is_char_pos(v, start) &&
        shelved_spans.is_empty() && shelved_removals.is_empty()) {
        // This is null while a redo is possible or when the top step is the save point, so merging
        // never alters a step that stands for the saved content.
        if (insert_text_step* typed = top_insert_text()) {
            bookmark moved = start;
            if (typed->append(v, this, top(), moved, chars)) {
                // The new action stays empty on this path and push ignores an action without a
                // chain, so no second step appears; the input event that push would have sent is
                // posted here instead.
                post_input(v, INPUT_TYPING_MERGED);
                select(v, bookmark(), bookmark());
                v.commit_update(true);
                select(v, moved, bookmark());
                return true;
            }
        }
    }
    // At either edge of a table row the call becomes a row insertion; the characters are not
    // passed on.
    if (start == end && (start.at_table_row_start() || start.at_table_row_end())) return insert_row(v, start);

    // Copied before the selection changes; apply_pending_formatting needs them at the very end,
    // once the typed range is known.
    const tool::array<unsigned> spans = shelved_spans;
    const tool::array<tool::array<unsigned>> removals = shelved_removals;
    select(v, bookmark(), bookmark());
    a->kind = code_points(chars) == 1 ? INPUT_CHAR : INPUT_TEXT;
    if (!(start == end)) {
        // The caret may stand before the anchor, so the ends are put in order before the range is
        // removed. Afterwards both are the one position that the removal left.
        if (start > end) bookmark::swap(start, end);
        start = end = remove_range(v, this, a, start, end, false);
    }

    bookmark pos = start;
    tool::wchars rest = chars, line;
    if (is_in_pre_block(v, pos)) {
        // One text: each line break is one LF; pending formatting does not apply.
        while (tool::chopline(rest, line)) {
            // The line is only a view into the input, so a copy is needed to add the line feed.
            // "a", line feed, "b" goes in as two pieces: "a" with its line feed, then "b".
            tool::ustring piece(line);
            if (rest.length) piece += u'\n';
            insert_text_step::exec(v, this, a, pos, piece.chars());
        }
        v.commit_update(true);
        select(v, pos, bookmark());
        return true;
    }
    // From here on, a non-empty rest is what marks input of several lines.
    tool::chopline(rest, line);

    // Beside a BR the text goes into a text of its own; the BR stays.
    if (pos.valid() && has_tag(pos, tag::BR) && pos.node->is_start_pos(pos)) {
        // The BR's own index puts the text before it, the index plus one behind it. With the BR at
        // index 2, the new text gets index 2 and pushes the BR to 3, or gets index 3 itself.
        node* br = pos.node;
        pos = new_text_at(v, this, a, br->parent_element(), br->node_index())->start_pos();
    } else if (is_after_br(pos)) {
        node* br = pos.node;
        pos = new_text_at(v, this, a, br->parent_element(), br->node_index() + 1)->start_pos();
    }

    element* root = root_at(v, pos);
    // This call can move pos out of a table part or a list, so the checks below have to come after
    // it.
    element* container = get_inlines_container(v, pos, root);
    bool between_children = false;
    if (pos.valid() && pos.node->parent_element()) {
        // A node whose start is also its end counts as being at the start.
        const bool at_start = pos.node->is_start_pos(pos), at_end = !at_start && pos.node->is_end_pos(pos);
        element* parent = pos.node->parent_element();
        // At the edge of a text container's child, the position is turned into a gap between
        // children, so that a neighbouring text can be reused instead of adding another.
        if ((at_start || at_end) && is_text_container_tag(parent->tag_id())) {
            pos = pos.node->position_in_parent(at_end);
            between_children = true;
        }
    }
    if (between_children) {
        if (!pos.node->is_element()) throw tool::error("bm.node->is_element()");
        auto* e = static_cast<element*>(pos.node.get());
        const int g = pos.caret_index();
        // The text before the gap is preferred, then the one behind it. With children [text, IMG],
        // gap 1 continues the text at index 0, while gap 2 has no text on either side and gets a
        // new one at index 2.
        if (g > 0 && g - 1 < e->children.size() && e->children[g - 1]->is_text())
            pos = e->children[g - 1]->end_pos();
        else if (g < e->children.size() && e->children[g]->is_text())
            pos = e->children[g]->start_pos();
        else
            pos = new_text_at(v, this, a, e, g)->start_pos();
    } else if (needs_new_block(v, pos)) {
        auto* e = static_cast<element*>(pos.node.get());
        element* parent = e->parent_element();
        if (!parent) throw tool::error("parent");
        // At a block's edge the text gets a block of its own, before or behind it. The text is put
        // into the new block first, so that one recorded insertion brings both.
        if (e->is_start_pos(pos) || e->is_end_pos(pos)) {
            tool::handle<element> block = clone_for_break(e);
            tool::handle<text> t(new text());
            block->append_new(t.get());
            insert_node::exec(v, this, a, parent, e->node_index() + (e->is_start_pos(pos) ? 0 : 1), block);
            pos = t->start_pos();
        } else {
            pos = new_text_at(v, this, a, parent, e->node_index())->start_pos();
        }
    } else if (rest.length && container && container == root) {
        // Lines are spread over blocks: the root's content becomes the first one.
        if (!pos.node || !pos.node->is_text()) throw tool::error("bm.node->is_text()");
        tool::handle<element> block = clone_for_break(pos.node->parent_element());
        // Without this wrapping the loop below would find the root as container, which it never
        // splits, and all lines would run together in one text.
        wrap_nodes::exec(v, this, a, root, 0, root->children.size(), block);
    }

    // Keeps where the typed text begins, for the formatting at the end; pos moves on with each
    // line.
    bookmark first = pos;
    // Three lines typed into one paragraph give: insert, split, insert, split, insert, and so
    // three paragraphs.
    for (;;) {
        insert_text_step::exec(v, this, a, pos, line);
        if (!rest.length) break;
        // Looked up anew for each line, because the previous split left pos in another block.
        element* ic = get_inlines_container(element_of(pos.node), root);
        if (ic && ic != root && ic->parent_element()) {
            bool split = false;
            // tracked is carried through the split, and held remembers the text it started in;
            // comparing the two tells whether the position went over to the new part.
            bookmark tracked = pos;
            node* held = pos.node;
            tool::handle<node> second = split_at(v, this, a, pos, ic->parent_element(), true, split, tracked);
            if (split) {
                // A line that ended at its text's end still begins the next one in the new part.
                pos = tracked.node.get() != held || !second ? tracked : bookmark(second, 0, false);
            } else {
                // Nothing was split off, so a clone of the container with an empty text is placed
                // behind it for the next line.
                tool::handle<element> part = ic->clone_element(false, true);
                tool::handle<text> t(new text());
                part->append_new(t.get());
                insert_node::exec(v, this, a, ic->parent_element(), ic->node_index() + 1, part);
                pos = t->start_pos();
            }
        }
        if (!tool::chopline(rest, line)) break;
    }

    // Recorded in the same action, so one undo takes back both the text and its formatting.
    apply_pending_formatting(v, a.get(), first, pos, spans, removals);

    v.commit_update(true);
    select(v, pos, bookmark());
    return true;
}

// --- caret positions

bookmark check_caret_position(view& v, editing_ctx* ctx, action* a, bookmark pos, bool left_first) {
    element* r = ctx ? ctx->root() : nullptr;
    if (!r) throw tool::error("root");
    auto* editor = dynamic_cast<richtext_ctl*>(ctx);
    bool empty = false;
    // An editor judges emptiness by its own rule, so children may still be there and are deleted
    // below; for any other context only a root without children is empty.
    if (editor) editor->is_empty(v, r, empty);
    else empty = r->children.is_empty();
    if (empty) {
        if (const int n = r->children.size()) delete_nodes_range::exec(v, ctx, a, r, 0, n);
        tool::handle<element> para = v.get_anonymous_para(tag::TEXT);
        para->append_new(tool::handle<node>(new text()));
        // Implied, like the paragraph an empty editor starts with: it is not written out.
        para->state |= element::STATE_IMPLIED;
        if (editor && editor->is_plain_text()) {
            para->state &= ~element::STATE_IMPLIED;
            para->flags &= ~element::ANONYMOUS;
        }
        insert_node::exec(v, ctx, a, r, 0, para);
        r->check_layout(v);
        return para->start_caret_pos(v);
    }
    r->commit_measure(v);
    const pointi origin;
    auto is_caret = [&] { return pos.valid() && pos.node->is_caret_pos(v, pos); };
    // The preferred side is tried first, followed by one step the other way if that reached a
    // text. The tests below fall back to the left and then to the home position, and the result
    // may still not be a caret position if these fail.
    if (pos.valid() && !is_caret()) {
        ctx->advance(v, pos, left_first ? ADVANCE_LEFT : ADVANCE_RIGHT, origin);
        if (pos.node && pos.node->is_text()) ctx->advance(v, pos, left_first ? ADVANCE_RIGHT : ADVANCE_LEFT, origin);
    }
    if (!is_caret() && ctx->advance(v, pos, ADVANCE_LEFT, origin)) pos.after = true;
    if (!is_caret()) ctx->advance(v, pos, ADVANCE_HOME, origin);
    return pos;
}

bookmark richtext_ctl::insert_text_block_placholder(view& v, element* block, bool after) {
    element* parent = block ? block->parent_element() : nullptr;
    if (!parent) return bookmark();
    // Within an open action the paragraph becomes part of it and finish_action does nothing;
    // otherwise it is an undo step of its own.
    tool::handle<action> a = open_action ? open_action : tool::handle<action>(new placeholder_action(this));
    tool::handle<element> p(new element(tag::P));
    tool::handle<text> t(new text());
    p->append_new(t.get());
    try {
        insert_node::exec(v, this, a, parent, block->node_index() + (after ? 1 : 0), p);
    } catch (const tool::error&) {
        // An invalid position tells the caller that no paragraph could be inserted here.
        return bookmark();
    }
    finish_action(v, a);
    if (element* r = editing_root()) r->commit_measure(v);
    return t->start_pos();
}

// --- input-method composition

bool richtext_ctl::on_ime_comp_string(view& v, element* el, event_key& e) {
    if (!self) return false;
    if (!is_editable(self) || !ime_allowed(self)) return true;
    const tool::wchars chars = e.ime_text;
    // An empty string only takes the shown composition away; the selection is deleted just when
    // there is text to replace it.
    if (chars.length) remove_selection(v);
    clear_comp_chars(v);
    if (chars.length) insert_ime_range(v, chars, e.ime_caret);
    v.refresh(self, recti());
    return true;
}

bool richtext_ctl::on_ime_result_string(view& v, element* el, event_key& e) {
    if (!self) return false;
    if (!is_editable(self) || !ime_allowed(self)) return true;
    // The event's text is not owned: keep it while the selection goes.
    const tool::ustring chars(e.ime_text);
    remove_selection(v);
    clear_comp_chars(v);
    // Only now does the text enter the undo history. The invalid position makes insert_text use
    // the caret that clear_comp_chars left, and the text may join the previous typing step.
    if (chars.length()) insert_text(v, chars.chars(), bookmark());
    v.refresh(self, recti());
    return true;
}

// Returns 0 only without an element or when read-only; 1 does not mean that something was removed.
// Calling it with no composition shown changes nothing.
int richtext_ctl::clear_comp_chars(view& v) {
    if (!self || is_readonly(self)) return 0;
    if (ime_start.valid() && ime_end.valid()) {
        const bookmark at = remove_chars_at(v, ime_start, ime_end);
        // Both ends of the selection go to where the composition stood, since their old positions
        // may lie in removed characters.
        anchor = caret = at;
        ime_start = ime_end = bookmark();
        cached_type = UNDEFINED_TYPE;
        v.refresh(self, recti());
        v.commit_update(false);
    }
    return 1;
}

bool richtext_ctl::insert_ime_range(view& v, tool::wchars chars, int32_t offset) {
    if (!chars.length || !caret.valid()) return false;
    // Only one composition range is remembered, so the old one has to go before its marks are
    // overwritten. This also moves the caret, which is why its node is tested afterwards.
    clear_comp_chars(v);
    if (!caret.node->is_text()) return false;
    ime_start = ime_end = caret;
    ime_end = insert_chars_at(v, ime_end, chars);
    bookmark at = ime_end;
    // Without an offset the caret stands behind the composition. With offset 2 in "abc" it starts
    // at ime_start and advances twice, to between b and c.
    if (offset != NO_CARET_OFFSET) {
        at = ime_start;
        // Negative offsets (the second reserved value among them) count as none.
        for (int i = 0; i < offset && self; ++i)
            if (!self->advance(v, at, ADVANCE_NEXT, pointi())) break;
    }
    select(v, at, bookmark());
    return true;
}

bookmark richtext_ctl::insert_chars_at(view& v, bookmark at, tool::wchars chars) {
    if (at.valid()) at.node->denormalize(at);
    if (!at.node || !at.node->is_text()) return at;
    auto* t = static_cast<text*>(at.node.get());
    const int len = t->length();
    const int p = std::clamp(pos_value(at.pos), 0, len);
    tool::array<char16_t> next = t->characters;
    // A copy, so that the caller's characters stay as they are. Spaces are replaced one for one,
    // which keeps chars.length right for the end position.
    tool::array<char16_t> in = chars;
    // Spaces of a composition would collapse in rich text: they show as U+00A0.
    if (!is_plain_text())
        for (char16_t& c : in)
            if (c == u' ') c = NBSP;
    tool::array<char16_t> out(next.sub(0, p));
    out.push(in.items());
    out.push(next.sub(p, len));
    t->set_text(out.items(), &v);
    update_text_block(v, t);
    v.commit_update(false);
    // The position names the last inserted character and stands behind it: two characters put in
    // at 3 give index 4 with after set. This needs at least one character, which insert_ime_range
    // checks.
    at = bookmark(t, p + int(chars.length) - 1, true);
    return at;
}

bookmark richtext_ctl::remove_chars_at(view& v, bookmark start, bookmark end) {
    if (start.valid()) start.node->denormalize(start);
    if (end.valid()) end.node->denormalize(end);
    if (!start.node || !start.node->is_text()) return start;
    if (start > end) bookmark::swap(start, end);
    // Characters are removed only when both ends lie in one text, which holds for a composition
    // because insert_chars_at writes into a single text.
    if (start.node == end.node) {
        auto* t = static_cast<text*>(start.node.get());
        const int len = t->length();
        // The end is clamped from s upwards, so the range cannot be negative. With "abcd", 1 and
        // 3, "a" and "d" are kept and the position returned is at 1.
        const int s = std::clamp(pos_value(start.pos), 0, len), e = std::clamp(pos_value(end.pos), s, len);
        tool::array<char16_t> out(t->characters.sub(0, s));
        out.push(t->characters.sub(e, len));
        t->set_text(out.items(), &v);
        start = bookmark(t, s, false);
        if (element* block = t->text_block_of()) block->drop_layout(&v);
        v.commit_update(false);
        t->normalize(start);
    }
    return start;
}

} // namespace html::behavior
