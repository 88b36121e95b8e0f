/*
 * Changes the shape and the attributes of a node tree so that each change can be undone. Most
 * operations check their arguments, fill a step with the nodes and indexes involved, link it into
 * the action and change the tree. The step holds its nodes by handle, so undo and redo work on the
 * same objects even while these are out of the tree. Stored indexes fit only if steps are undone
 * newest first and redone oldest first, since only then does a parent have the children it had
 * when the step was made. Larger operations such as split_at and morph_element link several
 * smaller steps.
 */
#include "html/behaviors/editing/structural.h"
#include <algorithm>
#include "gool/name.h"
#include "html/dom/element.h"
#include "html/dom/insert_html.h"
#include "html/dom/markup_istream.h"
#include "html/dom/query_index.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

int clamp(int i, int lo, int hi) { return i < lo ? lo : i > hi ? hi : i; }

// The node's index in its parent, fresh.
int index_of(const node* n) {
    // A stored index can be out of date after siblings came or went, so the parent checks its
    // indexes before one is read.
    if (element* p = n->parent.ptr()) p->check_indexes();
    return n->node_index();
}

// Moves the content from `pos` on out of `n` into `second` (emptied), and puts
// `second` right after `n`: the split that made `second`, made again.
void resplit(view& v, node* n, int pos, node* second) {
    element* p = n->parent.ptr();
    // Without a parent the second part has nowhere to go, so the content stays whole.
    if (!p || !second) return;
    if (n->is_text()) {
        auto* t = static_cast<text*>(n);
        auto* s = static_cast<text*>(second);
        int len = t->length();
        pos = clamp(pos, 0, len);
        // The tail is copied before the text is cut: "abcdef" at 2 leaves "ab" here and puts
        // "cdef" into the second text.
        s->characters = t->characters.sub(pos, len);
        s->marks.clear();
        t->characters.size(pos);
        // The marks may be shorter than the text; they are cut only when they reach past the
        // position, so this never lengthens them.
        if (t->marks.size() > pos) t->marks.size(pos);
    } else if (n->is_element() && second->is_element()) {
        auto* e = static_cast<element*>(n);
        auto* s = static_cast<element*>(second);
        int cnt = e->children.size();
        pos = clamp(pos, 0, cnt);
        // These handles keep the children alive between leaving one element and entering the
        // other.
        node_handles moved(e->children.sub(pos, cnt));
        e->remove_nodes(pos, cnt, nullptr);
        s->append_nodes(moved.items(), nullptr);
    }
    p->insert(index_of(n) + 1, second, &v);
}

} // namespace

void queue_update(view& v, element* el) {
    if (el) v.add_to_update(el, CHANGE_CHILDREN);
}

void expand(editing_ctx* ctx, node* n, int index, int count) {
    if (ctx) ctx->node_expand(n, index, count);
}

void shrink(editing_ctx* ctx, node* n, int index, int count) {
    if (ctx) ctx->node_shrink(n, index, count);
}

// split_node

tool::handle<node> split_node::exec(view& v, editing_ctx* ctx, action* a, node* n, int pos,
                                    bool force) {
    if (!n) return {};
    tool::handle<node> s = n->split(&v, pos, force);
    if (!s) return {};
    auto* st = new split_node();
    // Where the split fell, after the node clamped it.
    st->position =
        n->is_text() ? static_cast<text*>(n)->length() : static_cast<element*>(n)->children.size();
    st->target = n;
    st->second = s;
    a->link(st);
    return s;
}

void split_node::undo(view& v, editing_ctx* ctx) {
    // unsplit() joins the node with the one that follows it, so it runs only while that is still
    // the second part; otherwise it would take in a stranger.
    if (target->next_node() == second.get()) target->unsplit(&v);
}

void split_node::redo(view& v, editing_ctx* ctx) { resplit(v, target, position, second); }

// split_at, split_element_at

tool::handle<node> split_at(view& v, editing_ctx* ctx, action* a, bookmark& pos, element* limit,
                            bool keep_left, bool& split_done, bookmark& tracked, bool force) {
    // Each round cuts one level and moves the position up between the two parts. For a text "abcd"
    // cut at 2 inside a B inside a P, with the P's parent as limit, the rounds cut the text, the B
    // and the P, and the P's second part is returned.
    for (;;) {
        node* n = pos.node;
        if (!n || n == limit) return {};
        const int p = pos.caret_index();
        tool::handle<node> s = split_node::exec(v, ctx, a, n, p, force);
        // Force counts for the first node only. Further up, a position at a node's edge makes no
        // cut and just steps out beside the node.
        force = false;
        element* parent = n->parent.ptr();
        if (!parent) return {};
        const int i = index_of(n);
        if (!s) {
            // Nothing to cut at this level: step up beside the node.
            bool after = n->is_start_pos(pos) ? false : n->is_end_pos(pos) ? true : keep_left;
            pos = bookmark(parent, i, after);
            // If the parent is the limit, the next round returns null even though lower levels may
            // have been cut; split_done tells the caller whether anything was.
            continue;
        }
        // The tracked position follows the content it stands before.
        if (tracked.node.get() == n && tracked.caret_index() >= p) {
            // The second part counts from zero again: a tracked index of 5 with a cut at 3 becomes
            // 2 in it.
            tracked = bookmark(s, tracked.caret_index() - p, false);
        } else if (tracked.node.get() == parent) {
            // Here the tracked position is a child index in the parent, where the second part has
            // just taken i + 1. With i = 2, a tracked 4 becomes 5; a tracked 3, the gap right
            // after the node, stays with keep_left and becomes 4 without it.
            const int t = tracked.caret_index();
            if (t > i + 1 || (t == i + 1 && !keep_left)) tracked.pos = pos_value(tracked.pos) + 1;
        }
        // Both forms name the gap between the two parts: after child i, or before child i + 1. The
        // choice decides which part the position leans on, and so which side the next step up
        // favours.
        pos = keep_left ? bookmark(parent, i, true) : bookmark(parent, i + 1, false);
        split_done = true;
        if (parent == limit) return s;
    }
}

tool::handle<element> split_element_at(view& v, editing_ctx* ctx, action* a, bookmark& pos,
                                       element* el, bool keep_left, bool& split_done,
                                       bookmark& tracked) {
    // With the element's parent as limit, the element is the topmost node cut, so the part that
    // comes back is its own second half.
    tool::handle<node> pn =
        el ? split_at(v, ctx, a, pos, el->parent.ptr(), keep_left, split_done, tracked)
           : tool::handle<node>();
    // Levels below the element may already be cut and linked when this throws; the caller has to
    // undo the action to get the old tree back.
    if (!(pn && pn->is_element())) throw tool::error("pn && pn->is_element()");
    return tool::handle<element>(static_cast<element*>(pn.get()));
}

// wrap_nodes

element* wrap_nodes::exec(view& v, editing_ctx* ctx, action* a, element* parent, int start, int end,
                          element* wrapper) {
    // A wrapper that is the parent, or stands above it, would end up inside itself.
    if (!parent || !wrapper || wrapper == parent || wrapper->is_ancestor_of(parent))
        throw tool::error("parent && wrapper");
    const int n = parent->children.size();
    // The step is linked only after the wrapping worked, so until then this handle owns it and
    // releases it if the throw below comes first.
    tool::handle<wrap_nodes> st(new wrap_nodes());
    // With 4 children, a range of 3 to 9 becomes [3, 4), and 3 to 1 becomes the empty [3, 3),
    // which puts the wrapper in at 3 without children.
    st->start = clamp(start, 0, n);
    st->end = clamp(end, st->start, n);
    st->parent = parent;
    st->wrapper = wrapper;
    // A wrapper too deep for the parent would leave the children nowhere.
    if (!st->wrap(v)) throw tool::error("too deep");
    a->link(st);
    return wrapper;
}

element* wrap_nodes::exec(view& v, editing_ctx* ctx, action* a, element* parent, int start, int end,
                          unsigned tag, const attribute_bag& atts) {
    if (tag >= 0xFFFFFFFEu) tag = 0;
    tool::handle<element> w(new element(tag));
    w->atts = atts;
    return exec(v, ctx, a, parent, start, end, w);
}

bool wrap_nodes::wrap(view& v) {
    parent->drop_layout_tree(&v, false);
    node_handles taken(parent->children.sub(start, end));
    // The children change hands without the view being passed; it is passed only when the filled
    // wrapper goes into the parent.
    parent->remove_nodes(start, end, nullptr);
    wrapper->append_nodes(taken.items(), nullptr);
    if (!parent->insert(start, wrapper.get(), &v)) {
        // The parent refused the wrapper: the children go back to their old place, so the tree has
        // its former shape when exec throws.
        wrapper->remove_nodes(0, wrapper->children.size(), nullptr);
        parent->insert_nodes(start, taken.items(), &v);
        return false;
    }
    queue_update(v, wrapper);
    queue_update(v, parent);
    return true;
}

void wrap_nodes::undo(view& v, editing_ctx* ctx) {
    wrapper->remove(true, nullptr);
    // The children are read from the wrapper instead of being stored. This is right because later
    // steps that changed them have been undone by now.
    node_handles kids(wrapper->children.items());
    wrapper->remove_nodes(0, kids.size(), nullptr);
    parent->insert_nodes(start, kids.items(), &v);
}

void wrap_nodes::redo(view& v, editing_ctx* ctx) { wrap(v); }

// unwrap_element

std::pair<bookmark, bookmark> unwrap_element::exec(view& v, editing_ctx* ctx, action* a,
                                                   element* el) {
    element* p = el ? el->parent.ptr() : nullptr;
    if (!p || !el->is_connected()) throw tool::error("pn->parent");
    auto* st = new unwrap_element();
    st->parent = p;
    st->el = el;
    st->index = std::max(0, index_of(el));
    // The step needs a list of its own, because redo empties the element and undo has to fill it
    // again.
    st->children = el->children.items();
    a->link(st);
    // The first run goes through redo, so that a replay does exactly the same.
    st->redo(v, ctx);
    if (st->children.is_empty()) {
        bookmark at(p, st->index, false);
        return {at, at};
    }
    return {st->children[0]->start_caret_pos(v), st->children.last()->end_caret_pos(v)};
}

void unwrap_element::undo(view& v, editing_ctx* ctx) {
    // The children must leave the parent before they can return to the element. Three children
    // unwrapped at index 2 stand at 2, 3 and 4: undo removes [2, 5), puts the element in at 2 and
    // fills it.
    parent->remove_nodes(index, index + children.size(), nullptr);
    parent->insert(index, el.get(), nullptr);
    el->insert_nodes(0, children.items(), nullptr);
    queue_update(v, parent);
}

void unwrap_element::redo(view& v, editing_ctx* ctx) {
    // Clearing comes first, so that the children are free of the element before they go into the
    // parent in its place.
    el->clear(nullptr);
    el->remove(true, nullptr);
    parent->insert_nodes(index, children.items(), nullptr);
    queue_update(v, parent);
}

// morph_element

bool morph_element::exec(view& v, editing_ctx* ctx, action* a, element* el, unsigned tag) {
    if (!el) throw tool::error("el");
    element* p = el->parent.ptr();
    // Picks the child elements that cannot stay in a P: those whose tag type is neither inline,
    // inline-block nor info. Texts and comments stay.
    auto moves_out = [](const node* c) {
        if (!c->is_element()) return false;
        const unsigned t = tag::type(static_cast<const element*>(c)->tag_id());
        return t != tag::TAG_INLINE_BLOCK && t != tag::TAG_INLINE && t != tag::TAG_INFO;
    };
    const bool to_p = symbol_id(tag) == tag::P;
    // Checked before anything changes: the blocks move to the element's parent, so without one a P
    // that holds blocks cannot be made.
    if (to_p && !p && std::any_of(el->children.begin(), el->children.end(), moves_out))
        throw tool::error("pn->parent");
    auto* st = new morph_element();
    st->el = el;
    st->tag_before = el->tag;
    st->tag_after = tag;
    a->link(st);
    el->tag = tag;
    // The tag is written straight into the field, so the DOM note, the refresh and the dropping of
    // the styles have to follow by hand.
    note_dom_change();
    v.refresh(el, recti());
    el->drop_styles(&v);
    if (to_p) {
        // Last to first, each right after the paragraph: the blocks keep their order.
        for (int i = el->children.size(); i-- > 0;) {
            if (i >= el->children.size()) continue; // a join took the tail
            tool::handle<node> c = el->children[i];
            if (!moves_out(c)) continue;
            // The block has to leave first, because insert_node refuses a node that is still
            // connected.
            delete_node::exec(v, ctx, a, c);
            // The index is read anew each time. With the paragraph at 3 and blocks A and B, B goes
            // to 4, then A goes to 4 and pushes B to 5.
            insert_node::exec(v, ctx, a, p, index_of(el) + 1, c);
        }
    }
    v.post_behavior_event(event_behavior(el, el, CONTENT_CHANGED, 4), false);
    queue_update(v, el);
    return true;
}

// Does what exec does for the tag alone. The moved blocks have delete and insert steps of their
// own, newer than this one, so they are back inside before the old tag returns and move out again
// after the new one is set.
void morph_element::set_tag(view& v, unsigned t) {
    el->tag = t;
    note_dom_change();
    v.refresh(el, recti());
    el->drop_styles(&v);
    v.post_behavior_event(event_behavior(el, el, CONTENT_CHANGED, 4), false);
    queue_update(v, el);
}

void morph_element::undo(view& v, editing_ctx* ctx) { set_tag(v, tag_before); }
void morph_element::redo(view& v, editing_ctx* ctx) { set_tag(v, tag_after); }

// delete_node

bookmark delete_node::exec(view& v, editing_ctx* ctx, action* a, node* n) {
    element* p = n ? n->parent.ptr() : nullptr;
    if (!p || !n->is_connected()) throw tool::error("pn->parent");
    // Read before the removal, after which the node has no place in the parent any more.
    const int i = index_of(n);
    auto* st = new delete_node();
    st->target = n;
    st->parent = p;
    st->index = i;
    a->link(st);
    n->remove(true, &v);
    shrink(ctx, n, i, 1);
    const int cnt = p->children.size();
    // At either end of the parent there is a neighbour on one side at most, so nothing can be
    // joined. The caret goes into that neighbour if it is a text, otherwise to the gap in the
    // parent.
    if (i == 0) {
        node* f = p->first_node();
        return f && f->is_text() ? f->start_caret_pos(v) : bookmark(p, 0, false);
    }
    if (i >= cnt) {
        node* l = p->last_node();
        return l && l->is_text() ? l->end_caret_pos(v) : bookmark(p, i, false);
    }
    // Texts that meet are joined, so that the caret has one text to stand in.
    node* left = p->children[i - 1];
    node* right = p->children[i];
    if (!(left->is_text() && right->is_text())) return bookmark(p, i, false);
    // Kept before the join takes this text out of the tree, because undo puts the same object
    // back.
    st->joined = right;
    // The join answers where the seam lies: "ab" and "cd" become "abcd" with a join_pos of 2,
    // which is also where the caret goes.
    st->join_pos = left->unsplit(&v);
    return bookmark(left, st->join_pos, false);
}

void delete_node::undo(view& v, editing_ctx* ctx) {
    // INT32_MIN stands for "no join", as 0 is a real seam after an empty left text. For "ab", the
    // node and "cd" with the node at index 1, undo cuts "abcd" at 2, puts "cd" in at 1, then the
    // node at 1, which pushes "cd" to 2.
    if (join_pos != INT32_MIN && index > 0) {
        node* left = parent->children[index - 1];
        if (left && left->is_text()) {
            // The same right text goes back: later steps may hold it.
            auto* l = static_cast<text*>(left);
            auto* r = static_cast<text*>(joined.get());
            const int len = l->length();
            const int at = clamp(join_pos, 0, len);
            r->characters = l->characters.sub(at, len);
            r->marks.clear();
            l->characters.size(at);
            if (l->marks.size() > at) l->marks.size(at);
            parent->insert(index, joined.get(), &v);
        }
    }
    parent->insert(index, target.get(), &v);
    expand(ctx, target, index, 1);
}

void delete_node::redo(view& v, editing_ctx* ctx) {
    target->remove(true, &v);
    shrink(ctx, target, index, 1);
    if (join_pos != INT32_MIN && index > 0) {
        node* left = parent->children[index - 1];
        // Joins only with the very text that the first run joined, since that is the one undo will
        // fill and put back.
        if (left && left->is_text() && left->next_node() == joined.get()) left->unsplit(&v);
    }
}

// insert_node, insert_nodes, delete_nodes_range

bool insert_node::exec(view& v, editing_ctx* ctx, action* a, element* parent, int index, node* n) {
    // A node that still stands elsewhere would not go back there on undo.
    if (!parent || !n || n->is_connected()) throw tool::error("parent && n && !n->parent");
    if (!parent->insert(index, n, &v)) throw tool::error("parent->insert");
    auto* st = new insert_node();
    st->parent = parent;
    // Recorded after the insertion: a refused one leaves no step, and the index is the place the
    // node really got, not the one asked for.
    st->index = index_of(n);
    st->target = n;
    a->link(st);
    expand(ctx, parent, st->index, 1);
    return true;
}

void insert_node::undo(view& v, editing_ctx* ctx) {
    shrink(ctx, parent, index, 1);
    target->remove(true, &v);
}

void insert_node::redo(view& v, editing_ctx* ctx) {
    parent->insert(index, target.get(), &v);
    expand(ctx, parent, index, 1);
}

insert_nodes* insert_nodes::exec(view& v, editing_ctx* ctx, action* a, element* parent, int index,
                                 tool::slice<tool::handle<node>> nodes) {
    if (!parent) throw tool::error("parent");
    // Every node is checked before the first goes in, so a bad one leaves the tree as it was.
    for (const tool::handle<node>& n : nodes)
        if (!n || n->is_connected()) throw tool::error("parent && n && !n->parent");
    node_handles held(nodes);
    index = clamp(index, 0, parent->children.size());
    if (!parent->insert_nodes(index, held.items(), &v)) throw tool::error("parent->insert");
    return exec_postfactum(v, ctx, a, parent, index, held.items());
}

insert_nodes* insert_nodes::exec_postfactum(view& v, editing_ctx* ctx, action* a, element* parent,
                                            int index, tool::slice<tool::handle<node>> nodes) {
    if (!parent) throw tool::error("parent");
    auto* st = new insert_nodes();
    st->parent = parent;
    st->index = index;
    st->nodes = nodes;
    a->link(st);
    expand(ctx, parent, index, int(nodes.length));
    return st;
}

void insert_nodes::undo(view& v, editing_ctx* ctx) {
    shrink(ctx, parent, index, nodes.size());
    // Nodes are taken out by themselves, not by index, so the shifting of their siblings does not
    // matter.
    for (int i = nodes.size(); i-- > 0;)
        nodes[i]->remove(true, &v);
}

void insert_nodes::redo(view& v, editing_ctx* ctx) {
    parent->insert_nodes(index, nodes.items(), &v);
    expand(ctx, parent, index, nodes.size());
}

bookmark delete_nodes_range::exec(view& v, editing_ctx* ctx, action* a, element* parent, int start,
                                  int end) {
    if (!parent) throw tool::error("parent");
    const int n = parent->children.size();
    start = clamp(start, 0, n);
    end = clamp(end, start, n);
    // Tested after clamping, so a run wholly past the end throws as well: 5 to 9 among 4 children
    // becomes 4 to 4.
    if (start == end) throw tool::error("r");
    auto* st = new delete_nodes_range();
    st->parent = parent;
    // The handles are taken before redo removes the nodes, which undo needs alive.
    st->nodes = parent->children.sub(start, end);
    st->start = start;
    st->end = end;
    a->link(st);
    st->redo(v, ctx);
    return bookmark(parent, start, false);
}

void delete_nodes_range::undo(view& v, editing_ctx* ctx) {
    parent->insert_nodes(start, nodes.items(), &v);
    expand(ctx, parent, start, end - start);
}

void delete_nodes_range::redo(view& v, editing_ctx* ctx) {
    // The index stays at start because each removal moves the next child there: deleting [1, 3)
    // from A, B, C, D takes B at 1, then C at 1.
    for (int i = start; i < end; ++i)
        if (node* c = parent->children[start].get()) c->remove(true, &v);
    shrink(ctx, parent, start, end - start);
}

// change_attr, attributes_changed

bool change_attr::change(view& v, action* a, element* el, tool::chars name,
                         const tool::wchars* value) {
    if (!el) throw tool::error("el");
    auto* st = new change_attr();
    st->el = el;
    st->name = name;
    const unsigned sym = gool::name::symbol(name);
    // Whether the attribute was there is kept apart from its value, so that undo can tell an empty
    // attribute, which it sets again, from a missing one, which it removes.
    st->had_old_value = el->atts.get(sym, st->old_value);
    // A null value means removal; a pointer to an empty string sets the attribute to empty.
    st->has_new_value = value != nullptr;
    if (value) st->new_value = *value;
    a->link(st);
    st->apply(v, st->has_new_value, st->new_value);
    return true;
}

bool change_attr::set(view& v, editing_ctx* ctx, action* a, element* el, tool::chars name,
                      tool::wchars value) {
    return change(v, a, el, name, &value);
}

bool change_attr::del(view& v, editing_ctx* ctx, action* a, element* el, tool::chars name) {
    return change(v, a, el, name, nullptr);
}

void change_attr::apply(view& v, bool has, const tool::ustring& value) {
    const unsigned sym = gool::name::symbol(name);
    if (has)
        el->atts.set(sym, value.chars());
    else
        el->atts.remove(sym);
    // Writing to the bag goes past the element, so its id is noted by hand, whichever attribute
    // changed.
    el->note_id();
    queue_update(v, el);
}

void change_attr::undo(view& v, editing_ctx* ctx) { apply(v, had_old_value, old_value); }
void change_attr::redo(view& v, editing_ctx* ctx) { apply(v, has_new_value, new_value); }

void attributes_changed::record(view& v, editing_ctx* ctx, action* a, element* el,
                                const attribute_bag& before, const attribute_bag& after) {
    if (!el) throw tool::error("el");
    auto* st = new attributes_changed();
    st->el = el;
    st->before = before;
    st->after = after;
    a->link(st);
    // Redo assigns the new bag, so the result is the same whether or not the caller has changed
    // the element already. The old bag is taken from the caller as given, not read from the
    // element.
    st->redo(v, ctx);
}

void attributes_changed::undo(view& v, editing_ctx* ctx) {
    el->atts = before;
    el->note_id();
    queue_update(v, el);
}

void attributes_changed::redo(view& v, editing_ctx* ctx) {
    el->atts = after;
    el->note_id();
    queue_update(v, el);
}

// Records of the caller's own changes

void node_record::record(view& v, action* a, node_record* st, node* n, int index) {
    // Owns the new step from the start, so that the throw below releases it; once linked, the
    // action holds it too.
    tool::handle<node_record> held(st);
    element* p = n ? n->parent.ptr() : nullptr;
    if (!p) throw tool::error("pn && pn->parent");
    st->target = n;
    st->parent = p;
    st->index = index;
    a->link(st);
    queue_update(v, p);
}

// put_in and take_out serve both records in mirrored roles: a deletion puts the node in on undo,
// an addition does so on redo.
void node_record::put_in(view& v) {
    parent->insert(index, target.get(), &v);
    queue_update(v, parent);
}

void node_record::take_out(view& v) {
    target->remove(true, &v);
    queue_update(v, parent);
}

// The parent is read from the node, so this has to be called while the node still has one; the
// index is the caller's word for where it stands.
void node_deleted::record(view& v, editing_ctx* ctx, action* a, node* n, int index) {
    node_record::record(v, a, new node_deleted(), n, index);
}

void node_added::record(view& v, editing_ctx* ctx, action* a, node* n, int index) {
    node_record::record(v, a, new node_added(), n, index);
}

void node_replaced::record(view& v, editing_ctx* ctx, action* a, node* old_node, node* new_node,
                           int index) {
    // The new node must be in the tree already, as it supplies the parent. The old node may be
    // null, and the step then acts as a plain addition.
    element* p = new_node ? new_node->parent.ptr() : nullptr;
    if (!p) throw tool::error("nn && nn->parent");
    auto* st = new node_replaced();
    st->new_node = new_node;
    st->old_node = old_node;
    st->parent = p;
    st->index = index;
    a->link(st);
    queue_update(v, p);
}

void node_replaced::undo(view& v, editing_ctx* ctx) {
    if (!(new_node && parent)) throw tool::error("nn && parent");
    // One node leaves before the other enters, here and in redo, so that the index means the same
    // place for both.
    new_node->remove(true, nullptr);
    if (old_node) parent->insert(index, old_node.get(), nullptr);
    queue_update(v, parent);
}

void node_replaced::redo(view& v, editing_ctx* ctx) {
    if (old_node) old_node->remove(true, nullptr);
    parent->insert(index, new_node.get(), nullptr);
    queue_update(v, parent);
}

// insert_html_at

tool::slice<tool::handle<node>> insert_html_at(view& v, editing_ctx* ctx, action* a, bookmark& pos,
                                               const tool::string& base_url, tool::bytes html) {
    if (!(pos.node && pos.node->is_element())) throw tool::error("at.node->is_element()");
    tool::handle<element> el(static_cast<element*>(pos.node.get()));
    const int c0 = el->children.size();
    const int p = clamp(pos.caret_index(), 0, c0);
    istream in(base_url, html);
    in.code_page = istream::CP_UTF8;
    in.decoder = get_char_utf8;
    // The parser gets a handle of its own, so el keeps naming the element whose children are
    // counted before and after.
    tool::handle<element> at = el;
    insert_html(&v, in, el->doc(), at, SE_INSERT_AT, p);
    const int c1 = el->children.size();
    // No new child: the position stays where it was and no step is linked.
    if (c1 <= c0) return {};
    // The new nodes are found by counting. With 3 children before, 5 after and an insertion at 1,
    // they are [1, 3).
    node_handles made(el->children.sub(p, std::min(p + c1 - c0, c1)));
    insert_nodes* st = insert_nodes::exec_postfactum(v, ctx, a, el, p, made.items());
    pos = st->nodes.last()->end_caret_pos(v);
    // Points into the step's list, not into the local array, which ends with this function.
    return st->nodes.items();
}

// Steps over elements name them

node* wrap_nodes::subject() const { return wrapper.get(); }
node* unwrap_element::subject() const { return el.get(); }
node* morph_element::subject() const { return el.get(); }
node* change_attr::subject() const { return el.get(); }
node* attributes_changed::subject() const { return el.get(); }

// Emptiness

bool is_empty_node(const node* n) {
    if (!n) return true;
    if (n->is_comment()) return true;
    if (n->is_text()) return n->is_space();
    // Of the elements only BR counts as empty; any other, even one without children, does not.
    return n->is_element() && static_cast<const element*>(n)->tag_id() == tag::BR;
}

bool is_empty_sequence(tool::slice<tool::handle<node>> nodes) {
    for (const tool::handle<node>& n : nodes)
        if (!is_empty_node(n)) return false;
    return true;
}

// Looks one level deep: an element that holds just an empty SPAN is not empty, while a null
// element is.
bool is_empty_element(const element* el) { return !el || is_empty_sequence(el->children.items()); }

} // namespace html::behavior
