// The rich text editor's deletions: a range of the document removed as
// undoable steps with what is left on both sides joined at the seam, Delete
// and Backspace with their merged runs, and the selection deleted before
// other input replaces it.
#include <cstdio>
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/behaviors/textarea.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/layout/layout_validation.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

// The nearest block element at or above the node.
element* block_of(view& v, node* n) {
    for (element* e = element_of(n); e; e = e->parent_element())
        if (e->is_block_element(v)) return e;
    return nullptr;
}

// The nearest block element above the node.
element* block_above(view& v, node* n) {
    for (element* e = n ? n->parent_element() : nullptr; e; e = e->parent_element())
        if (e->is_block_element(v)) return e;
    return nullptr;
}

// Has a node and a defined position, on a connected node inside an element.
bool usable(const bookmark& b) {
    return b.node && b.pos != UNDEFINED_INT && b.node->is_connected() && element_of(b.node.get());
}

// Two siblings that meet at a seam become one when both are texts, or both
// elements of the same tag and the same attributes in the same order.
bool joinable(node* left, node* right) {
    if (left->is_text() && right->is_text()) return true;
    if (!left->is_element() || !right->is_element() || left->is_atomic_box()) return false;
    auto* l = static_cast<element*>(left);
    auto* r = static_cast<element*>(right);
    if (l->tag_id() != r->tag_id() || l->atts.size() != r->atts.size()) return false;
    for (int i = 0; i < l->atts.size(); ++i)
        if (l->atts.at(i) != r->atts.at(i)) return false;
    return true;
}

// Removes a node a range covers exactly. A block keeps its only text (emptied)
// for the caret; inline elements the removal empties go too, and the element
// where that stops gets an empty text when it is left with nothing.
bookmark remove_whole(view& v, editing_ctx* ctx, action* a, node* n) {
    tool::handle<element> up(n->parent_element());
    if (n->is_text() && up && up->children.size() == 1 && up->is_block_element(v))
        return delete_text_range::exec(v, ctx, a, n, 0, static_cast<text*>(n)->length());
    bookmark p = delete_node::exec(v, ctx, a, n);
    element* root = ctx->root();
    while (up && up != root && up != ctx->root_at(v, p) && up->is_empty() && up->is_inline_element(v)) {
        tool::handle<element> next(up->parent_element());
        if (!next) break;
        p = delete_node::exec(v, ctx, a, up);
        up = next;
    }
    if (up && up->is_empty() && up != root) {
        tool::handle<text> t(new text());
        insert_node::exec(v, ctx, a, up, 0, t);
        p = t->start_caret_pos(v);
    }
    return p;
}

// The gap a bookmark designates among the children of its element.
int gap(const bookmark& b) { return b.caret_index(); }

// Text to text in two blocks: the rest of the second block moves into the
// first, the emptied blocks go.
bookmark join_blocks(view& v, editing_ctx* ctx, action* a, node* base, bookmark s, bookmark e, element* bs,
                     element* be, bool forward) {
    tool::handle<element> hold_s(bs), hold_e(be);
    bool done = false;
    bookmark none;
    split_at(v, ctx, a, e, be, true, done, none);
    split_at(v, ctx, a, s, bs, false, done, e);
    if (s.node.get() != bs || e.node.get() != be) throw tool::error("split");

    node_handles tail;
    if (const int from = gap(e), n = be->children.size(); from < n) {
        tail = be->children.sub(from, n);
        delete_nodes_range::exec(v, ctx, a, be, from, n);
    }
    // Whatever lies wholly between the two ends goes, outermost first, in document order.
    node_handles inside;
    auto collect = [&](auto& self, node* n) -> void {
        if (n != bs && n != be && n->start_pos() > s && n->end_pos() < e) {
            inside.push(tool::handle<node>(n));
            return;
        }
        if (n->is_element())
            for (const tool::handle<node>& c : static_cast<element*>(n)->children) self(self, c.get());
    };
    if (base->is_element())
        for (const tool::handle<node>& c : static_cast<element*>(base)->children) collect(collect, c.get());
    // Neighbouring siblings go as one run: a long range is thousands of them.
    for (int i = 0; i < inside.size();) {
        node* first = inside[i];
        element* parent = first->parent_element();
        if (parent) parent->check_indexes();
        int j = i + 1;
        while (parent && j < inside.size() && inside[j]->parent_element() == parent &&
               inside[j]->node_index() == first->node_index() + (j - i))
            ++j;
        if (!parent || !first->is_connected()) {
        } else if (j - i == 1) {
            delete_node::exec(v, ctx, a, first);
        } else {
            delete_nodes_range::exec(v, ctx, a, parent, first->node_index(), first->node_index() + (j - i));
        }
        i = j;
    }

    const int seam = gap(s);
    if (!tail.is_empty()) insert_nodes::exec(v, ctx, a, bs, seam, tail.items());
    for (tool::handle<element> x(be); x && x.get() != base && x->parent_element();) {
        tool::handle<element> parent(x->parent_element());
        delete_node::exec(v, ctx, a, x);
        if (parent.get() == ctx->root() || !is_empty_element(parent)) break;
        x = parent;
    }
    bs->drop_layout(&v);
    return zip_at(v, ctx, a, bs, seam, forward);
}

// Places the caret where a deletion left it, on a character position.
bool place_after_deletion(richtext_ctl& ed, view& v, bookmark at, bool forward) {
    v.commit_update(false);
    if (!usable(at)) return false;
    if (!at.node->is_char_pos(v, at))
        if (element* root = ed.editing_root())
            root->advance(v, at, forward ? ADVANCE_NEXT_CHAR : ADVANCE_PREV_CHAR, pointi());
    if (!usable(at)) return false;
    ed.select(v, at, bookmark());
    return true;
}

} // namespace

bookmark zip_at(view& v, editing_ctx* ctx, action* a, tool::handle<element> parent, int index, bool forward) {
    const int n = parent ? parent->children.size() : 0;
    if (!parent || index < 0 || n == 0) {
        if (!parent) return bookmark();
        parent->check_layout(v);
        return parent->start_caret_pos(v);
    }
    tool::handle<node> left(index >= 1 && index - 1 < n ? parent->children[index - 1].get() : nullptr);
    tool::handle<node> right(index < n ? parent->children[index].get() : nullptr);
    if (!left && !right) {
        parent->check_layout(v);
        return parent->start_caret_pos(v);
    }
    if (!right) return left->end_caret_pos(v);
    if (!left) return right->start_caret_pos(v);
    if (!joinable(left, right)) return forward ? right->start_caret_pos(v) : left->end_caret_pos(v);
    if (left->is_text()) {
        const bookmark p = left->end_pos();
        const tool::ustring rest(right->chars());
        if (rest.length()) {
            bookmark at = p;
            insert_text::exec(v, ctx, a, at, rest.chars());
        }
        delete_node::exec(v, ctx, a, right);
        return p;
    }
    auto* l = static_cast<element*>(left.get());
    auto* r = static_cast<element*>(right.get());
    const int h = l->children.size();
    if (const int m = r->children.size()) {
        const node_handles moved = r->children.sub(0, m);
        delete_nodes_range::exec(v, ctx, a, r, 0, m);
        insert_nodes::exec(v, ctx, a, l, h, moved.items());
    }
    delete_node::exec(v, ctx, a, r);
    return zip_at(v, ctx, a, l, h, forward);
}

bookmark remove_range(view& v, editing_ctx* ctx, action* a, bookmark s, bookmark e, bool forward) {
    if (s == e) return s;
    if (s > e) bookmark::swap(s, e);
    element* root = ctx ? ctx->root() : nullptr;
    if (!root) throw tool::error("root");
    auto denormal = [&](bookmark b) {
        if (usable(b)) b.node->denormalize(b);
        return b;
    };
    bookmark p;
    // The whole content: compared in one form, since a caret at a text's end
    // is often written {last, after}. The content's first and last caret
    // positions are those a select-all takes (the root's end_caret_pos can
    // stop in its first block, and the whole document would go for a range
    // that covers that block only).
    if (denormal(s) == denormal(root->first_content_caret_pos(v)) &&
        denormal(e) == denormal(root->last_content_caret_pos(v))) {
        if (const int n = root->children.size()) delete_nodes_range::exec(v, ctx, a, root, 0, n);
        p = s;
    } else if (s.node == e.node) {
        node* n = s.node;
        if (n->is_text()) {
            if (s == n->start_pos() && e == n->end_pos()) p = remove_whole(v, ctx, a, n);
            else p = delete_text_range::exec(v, ctx, a, n, gap(s), gap(e));
        } else if (n->is_element()) {
            auto* el = static_cast<element*>(n);
            if (gap(s) <= 0 && gap(e) >= el->children.size()) p = remove_whole(v, ctx, a, n);
            else {
                if (gap(s) < gap(e)) delete_nodes_range::exec(v, ctx, a, el, gap(s), gap(e));
                p = s;
            }
        } else {
            p = s;
        }
    } else {
        node* b = node::find_base(s.node, e.node);
        if (!b || !b->belongs_to(root, true)) return bookmark();
        if (!s.node->is_text() || !e.node->is_text()) {
            if (!b->is_element()) {
                p = s;
            } else {
                auto* be = static_cast<element*>(b);
                tool::handle<element> hold(be);
                bool done = false;
                bookmark none;
                split_at(v, ctx, a, e, be, e.after, done, none);
                split_at(v, ctx, a, s, be, s.after, done, e);
                if (gap(s) < gap(e)) delete_nodes_range::exec(v, ctx, a, be, gap(s), gap(e));
                be->drop_layout(&v);
                p = zip_at(v, ctx, a, be, gap(s), forward);
            }
        } else {
            element* bs = block_of(v, s.node);
            element* bend = block_of(v, e.node);
            if (bs && bs == bend) {
                element* c = split_range(v, ctx, a, s, e, true);
                if (!c || !c->belongs_to(root, true)) return bookmark();
                tool::handle<element> hold(c);
                if (gap(s) != gap(e)) delete_nodes_range::exec(v, ctx, a, c, gap(s), gap(e));
                p = zip_at(v, ctx, a, c, gap(s), forward);
            } else if (bs && bend) {
                p = join_blocks(v, ctx, a, b, s, e, bs, bend, forward);
            } else {
                return bookmark();
            }
        }
    }
    return check_caret_position(v, ctx, a, p, !forward);
}

// --- the editor's deletions

void fix_glue_positions(view& v, bookmark& first, bookmark& second) {
    element* a = first.node ? block_above(v, first.node) : nullptr;
    element* b = second.node ? block_above(v, second.node) : nullptr;
    if (first.node && first.node->is_element() && static_cast<element*>(first.node.get())->is_text_block())
        a = static_cast<element*>(first.node.get());
    if (second.node && second.node->is_element() && static_cast<element*>(second.node.get())->is_text_block())
        b = static_cast<element*>(second.node.get());
    if (a == b) return;
    if (!a || !b || !a->is_text_block() || !b->is_text_block()) return;
    if (a->children.is_empty() || b->children.is_empty() || a->is_atomic_box() || b->is_atomic_box()) return;
    first = a->last_node()->end_pos();
    second = b->first_node()->start_pos();
}

bookmark richtext_ctl::delete_range_in(view& v, action* a, const bookmark& start_at, const bookmark& end_at,
                                       bool forward) {
    // Copies: the ends may be the selection's own, which is reset below.
    const bookmark start = start_at, end = end_at;
    clear_comp_chars(v);
    refresh_selection(v);
    if (root_at(v, start) != root_at(v, end)) {
        // Refused: a deletion never reaches from one editing root into another.
        textarea_ctl::beep();
        return bookmark();
    }
    anchor = caret = bookmark();
    cached_type = UNDEFINED_TYPE;
    return remove_range(v, this, a, start, end, forward);
}

bookmark richtext_ctl::delete_range(view& v, const bookmark& start, const bookmark& end, bool forward) {
    bookmark out;
    exec_action(v, tool::wchars(u"delete range"), [&](action* a) {
        out = delete_range_in(v, a, start, end, forward);
        return true;
    });
    return out;
}

bool richtext_ctl::remove_selection(view& v) {
    bookmark s, e;
    normalized(s, e);
    if (s == e) return false;
    const bookmark r = delete_range(v, caret, anchor, true);
    if (!usable(r)) return false;
    return select(v, r, bookmark());
}

bookmark richtext_ctl::delete_char(view& v, const bookmark& at, bool forward) {
    clear_comp_chars(v);
    element* root = editing_root();
    // Nothing to delete from: no caret, or one outside the editor.
    if (!root || !usable(at) || !at.node->belongs_to(root, true)) return bookmark();
    // The previous edit may have left the block to lay out: laid out in
    // place here, or the caret step below measures the whole document.
    if (element* block = at.node->text_block_of(); block && !block->is_layout_valid()) try_update_inplace(v, *block);
    bookmark start = at, end = at;
    const bool moved = forward ? advance(v, end, ADVANCE_RIGHT, pointi()) : advance(v, start, ADVANCE_LEFT, pointi());
    if (!moved || !usable(start) || !usable(end)) {
        bookmark probe = at;
        if (advance(v, probe, forward ? ADVANCE_PREV_CHAR : ADVANCE_NEXT_CHAR, pointi())) return bookmark();
        // The root holds no caret position at all: clear it.
        return delete_range(v, root->first_content_caret_pos(v), root->last_content_caret_pos(v), forward);
    }
    if (start.node == end.node && start.node->is_text()) {
        auto* t = static_cast<text*>(start.node.get());
        const int s = bookmark::denormalized_copy(start).caret_index();
        const int e = bookmark::denormalized_copy(end).caret_index();
        bookmark out;
        if (forward) {
            if (remove_char_forward* top = top_remove_char_forward();
                top && top->can_append(t, s, e) && top->append(v, this, t, s, e, out)) {
                post_input(v, INPUT_DELETE_MERGED);
                return out;
            }
        } else if (remove_char_backward* top = top_remove_char_backward();
                   top && top->can_append(t, s, e) && top->append(v, this, t, s, e, out)) {
            post_input(v, INPUT_DELETE_MERGED);
            return out;
        }
        tool::handle<action> a = begin_action(tool::wchars(u"delete character"), false);
        try {
            out = forward ? remove_char_forward::exec(v, this, a, t, s, e)
                          : remove_char_backward::exec(v, this, a, t, s, e);
            if (!out.valid() && t->parent_element()) out = t->position_in_parent(forward);
            out = check_caret_position(v, this, a, out, false);
        } catch (const tool::error&) {
            if (a != open_action && a->chain) a->undo(v, this);
            return bookmark();
        }
        if (out.valid()) select(v, out, bookmark());
        finish_action(v, a);
        return out;
    }
    fix_glue_positions(v, start, end);
    return delete_range(v, start, end, forward);
}

bool richtext_ctl::delete_forward(view& v) {
    if (get_selection_type(v) == SEL_CELLS) return false;
    bookmark at = is_collapsed() ? delete_char(v, caret, true) : delete_range(v, anchor, caret, true);
    return place_after_deletion(*this, v, at, true);
}

bool richtext_ctl::delete_backward(view& v) {
    bookmark at = is_collapsed() ? delete_char(v, caret, false) : delete_range(v, anchor, caret, false);
    return place_after_deletion(*this, v, at, false);
}

} // namespace html::behavior
