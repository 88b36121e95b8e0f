// Morphing a target tree towards a source tree. The walk over two child
// lists always advances: every round either removes a target child or
// settles one target position against one source child, so it ends on any
// pair of trees, and afterwards the children correspond one to one.
#include "html/dom/morph.h"
#include "html/behaviors/ctl.h"
#include "html/dom/iterators.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include <optional>

namespace html {

namespace {

// The element whose children are morphed in place of el, or null.
element* morph_target(node* n) {
    if (!n || !n->is_element()) return nullptr;
    auto* el = static_cast<element*>(n);
    // Mode 1 shields the children from the walk, though node_in_place still updates the
    // attributes; mode 2 takes el itself without asking its behaviors.
    if (el->reconciliation_mode == 1) return nullptr;
    if (el->reconciliation_mode == 2 || !el->behavior_count()) return el;
    for (unsigned i = 0, c = el->behavior_count(); i < c; ++i)
        if (element* t = el->behavior_no(i)->get_reconciliation_target(el)) return t;
    return nullptr;
}

// Morphing in place keeps one node for the other: two texts, or two elements
// of one tag and one identity key.
bool same_kind(const node* a, const node* b) {
    if (a->is_text() != b->is_text() || a->is_element() != b->is_element()) return false;
    if (a->is_text()) return true;
    if (!a->is_element()) return false;
    auto* ea = static_cast<const element*>(a);
    auto* eb = static_cast<const element*>(b);
    return ea->tag_id() == eb->tag_id() && get_identity_key(ea) == get_identity_key(eb);
}

// Compares by position, so the same attributes in another order count as a change.
bool same_atts(const attribute_bag& a, const attribute_bag& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.items[i] != b.items[i]) return false;
    return true;
}

// Source children without a counterpart are moved, not copied, into the target, so a walk uses up
// part of the source tree.
class walker {
public:
    walker(view* v, morph_options& o) : v(v), o(o) {}

    // i is the next unsettled target position, j the next source child. j moves on only when the
    // source child stays in its list; insert and replace take it out, which brings the next one to
    // j. For source [A, B, C] and target [B, C], B lies later in the source, so A goes in at 0;
    // then i = 1 and j = 0, and B and C pair up in place.
    void children(element* s, element* t) {
        int i = 0, j = 0;
        for (;;) {
            tool::handle<node> tc = i < t->children.size() ? t->children[i] : tool::handle<node>();
            tool::handle<node> sc = j < s->children.size() ? s->children[j] : tool::handle<node>();
            if (!tc && !sc) break;
            if (!sc) {
                remove(t, tc);
                continue;
            }
            if (!tc) {
                insert(t, i++, sc);
                continue;
            }
            if (nodes_equal(sc, tc)) {
                node_in_place(sc, tc);
                ++i, ++j;
                continue;
            }
            // Comes before the source search so that a swap reuses nodes: for source [B, A] and
            // target [A, B], B moves to 0 and A then matches at 1.
            if (node* later = later_equal(t->children, i + 1, sc)) {
                node_in_place(sc, later);
                reposition(t, i++, later);
                ++j;
                continue;
            }
            if (later_equal(s->children, j + 1, tc)) {
                insert(t, i++, sc);
                continue;
            }
            // Tried only after both searches, because rewriting tc earlier would spoil a node that
            // equals a later source child.
            if (same_kind(sc, tc)) {
                node_in_place(sc, tc);
                ++i, ++j;
                continue;
            }
            replace(t, i++, tc, sc);
        }
    }

    void node_in_place(node* s, node* t) {
        if (t->is_element()) {
            auto* te = static_cast<element*>(t);
            std::optional<view::mutator_scope> batch;
            if (v) batch.emplace(*v, te);
            if (s->is_element()) {
                auto* se = static_cast<element*>(s);
                element* st = morph_target(se);
                element* tt = morph_target(te);
                if (st && tt) children(st, tt);
                atts(te, se->atts);
            } else {
                // morph_node does not compare kinds, so a source that is no element can arrive
                // here: the target is then offered an empty attribute bag and keeps its children.
                atts(te, attribute_bag());
            }
            return;
        }
        if (t->is_text()) {
            const tool::wchars now = s->is_text() ? s->chars() : tool::wchars();
            if (now == t->chars()) return;
            if (o.change_text(static_cast<text*>(t), now)) t->set_chars(now, v);
        }
    }

private:
    static node* later_equal(const child_list& list, int from, node* n) {
        for (int k = from; k < list.size(); ++k)
            if (nodes_equal(list[k], n)) return list[k];
        return nullptr;
    }

    void atts(element* t, const attribute_bag& a) {
        if (same_atts(t->atts, a)) return;
        if (o.update_atts(t, a)) {
            t->atts = a;
            t->note_id();
            if (v) v->add_to_update(t, CHANGE_STYLE_RESET);
        }
    }

    // Takes a source child out of the source tree.
    static void detach(node* n) {
        if (n->parent.ptr()) n->remove(true, nullptr);
    }

    void remove(element* t, node* n) {
        const int before = t->children.size();
        if (o.remove_node(n) && n->parent.ptr() == t) n->remove(true, v);
        // A callback that kept the node would stall the walk: it goes anyway.
        if (t->children.size() == before && n->parent.ptr() == t) n->remove(true, v);
    }

    // A false answer from the callback does not keep n out: the walk has already moved past this
    // position, so n goes in unless the callback itself put it under t.
    void insert(element* t, int index, node* n) {
        tool::handle<node> hold(n);
        detach(n);
        if (o.insert_node(t, index, n)) t->insert(index, n, v);
        if (n->parent.ptr() != t) t->insert(index, n, v);
    }

    // n is already a child of t, further along, so nothing is detached first.
    void reposition(element* t, int index, node* n) {
        if (o.reposition_node(t, index, n)) t->insert(index, n, v);
    }

    // The old node goes first so that n lands on its index. When the callback declines, the
    // exchange is still made below, skipping whichever half the callback did itself; held_old
    // keeps the old node valid for the last parent test.
    void replace(element* t, int index, node* old_node, node* n) {
        tool::handle<node> hold(n), held_old(old_node);
        detach(n);
        if (o.replace_node(old_node, n)) {
            if (old_node->parent.ptr() == t) old_node->remove(true, v);
            t->insert(index, n, v);
        }
        if (n->parent.ptr() != t) t->insert(index, n, v);
        if (old_node->parent.ptr() == t) old_node->remove(true, v);
    }

    view* v;
    morph_options& o;
};

} // namespace

// Without a target the source itself is the answer, inserted nowhere; without a source the answer
// is null and the target stays untouched.
node* morph_node(view* v, node* source, node* target, morph_options& o) {
    if (!target) return source;
    if (!source) return nullptr;
    walker(v, o).node_in_place(source, target);
    return target;
}

// Works on children alone: the attributes of source and target stay as they are, and nothing
// happens when either side yields no morph target.
void morph_children(view* v, node* source, node* target, morph_options& o) {
    element* s = morph_target(source);
    element* t = morph_target(target);
    if (!s || !t) return;
    tool::handle<element> hs(s), ht(t);
    std::optional<view::mutator_scope> batch;
    if (v) batch.emplace(*v, t);
    walker(v, o).children(s, t);
}

} // namespace html
