#include "html/dom/iterators.h"
#include "html/dom/tag.h"

namespace html {

namespace {
// The position's entry in a node path is not negative: such entries sort
// the same way against every entry of another path.
bool plain_position(int32_t p) { return p == UNDEFINED_INT || p == INHERIT_INT || (p >= 0 && p < (1 << 30)); }
} // namespace

bool bookmark_range_iterator::stays_inside(const bookmark& before, const bookmark& after) {
    html::node* n = after.node.get();
    if (n != before.node.get() || !plain_position(before.pos) || !plain_position(after.pos)) return false;
    if (plain_node.get() != n) {
        plain_node = n;
        auto holds = [n](const bookmark& end) { return end.node && end.node->belongs_to(n, true); };
        plain = !holds(range.start) && !holds(range.end);
    }
    return plain;
}

// Comparing node paths costs the depth of the tree; a walk over a long range
// compares only where it enters a node or stands on a node that holds an
// end, so that the walk stays linear in the positions it passes.
bool bookmark_range_iterator::next(bookmark& out) {
    if (state == 2) return false;
    if (state == 0) {
        state = 1;
        current = backward ? range.end : range.start;
        if (current.valid() && inside(current)) {
            current_inside = true;
            last = out = current;
            ch = 0;
            return true;
        }
    }
    const bookmark& limit = backward ? range.start : range.end;
    char16_t crossed = 0;
    for (;;) {
        if (current == limit || !current.node) break;
        // A position inside the range is not past its limit.
        if (!current_inside && (backward ? current < limit : limit < current)) break;
        bookmark before = current;
        char16_t c = 0;
        html::node* n = current.node;
        bool stepped = backward ? n->advance_backward(current, c) : n->advance_forward(current, c);
        if (!stepped || !current.valid() || current == before) break;
        if (!(current_inside && stays_inside(before, current)) && !inside(current)) break;
        current_inside = true;
        if (c) crossed = c;
        if (current == last) continue;
        last = out = current;
        ch = crossed;
        return true;
    }
    state = 2;
    return false;
}

block_range_iterator::block_range_iterator(view& v, const bookmark& s, const bookmark& e, int mode)
    : pv(&v), start(s), end(e), mode(mode) {
    if (start.valid() && end.valid() && end < start) bookmark::swap(start, end);
    if (start.valid()) start.node->normalize(start);
    if (end.valid()) end.node->normalize(end);
}

html::node* block_range_iterator::step_out(html::node* n) const {
    while (n) {
        if (html::node* s = n->next_node()) return s;
        n = mode == LOGICAL ? static_cast<html::node*>(n->logical_parent()) : n->parent.ptr();
    }
    return nullptr;
}

// Walks nodes rather than caret positions: a range over long texts costs
// one step per node, and a node that starts after the end ends the walk.
bool block_range_iterator::next(bookmark& out) {
    if (state == 2) return false;
    html::node* n = nullptr;
    if (state == 0) {
        state = 1;
        if (!start.valid() || !end.valid()) {
            state = 2;
            return false;
        }
        // The first node that starts after the range's start.
        html::node* s = start.node.get();
        if (s->is_element()) {
            const auto& kids = static_cast<element*>(s)->children;
            const int first = start.caret_index();
            n = first < kids.size() ? kids[first].get() : step_out(s);
        } else {
            n = step_out(s);
        }
    } else {
        html::node* c = current.get();
        n = !skip && c && c->first_node() ? c->first_node() : step_out(c);
        skip = false;
    }
    for (; n; n = n->first_node() ? n->first_node() : step_out(n)) {
        const bookmark at = n->start_pos();
        if (end < at) break;
        if (n->is_element() && static_cast<element*>(n)->is_block_element(*pv)) {
            current = n;
            out = at;
            return true;
        }
    }
    state = 2;
    current = nullptr;
    return false;
}

node* node_iterator::step_forward(node* n, node* root) {
    if (!n) return nullptr;
    if (node* c = n->first_node()) return c;
    return step_out(n, root, true);
}

node* node_iterator::step_backward(node* n, node* root) {
    if (!n) return nullptr;
    if (node* c = n->last_node()) return c;
    return step_out(n, root, false);
}

node* node_iterator::step_out(node* n, node* root, bool forward) {
    for (node* p = n; p && p != root; p = p->parent.ptr())
        if (node* s = forward ? p->next_node() : p->prev_node()) return s;
    return nullptr;
}

bool node_iterator::next(tool::handle<node>& out) {
    if (finished) return false;
    if (!current) {
        current = start;
    } else {
        if (current == stop) {
            finished = true;
            return false;
        }
        node* nx = skip ? nullptr : current->first_node();
        if (!nx) nx = step_out(current, nullptr, true);
        skip = false;
        current = nx;
    }
    if (!current) {
        finished = true;
        return false;
    }
    out = current;
    return true;
}

element* step_element(element* el, element* root, bool forward, bool enter) {
    if (!el) return nullptr;
    element* nx = enter ? (forward ? el->first_element() : el->last_element()) : nullptr;
    for (element* p = el; !nx && p && p != root; p = p->parent.ptr())
        nx = forward ? p->next_sibling_element() : p->prev_sibling_element();
    return nx;
}

element* next_element_in_tree(element* el, element* root) { return step_element(el, root, true, true); }
element* next_element_in_tree_backward(element* el, element* root) { return step_element(el, root, false, true); }

bool element_iterator::next(tool::handle<element>& out) {
    while (!finished) {
        // The prune filter is asked only where there are children to pass
        // over: a focus search over thousands of paragraphs need not ask
        // each whether it is focusable.
        const bool enter = !prune || !(forward ? current->first_element() : current->last_element()) || !prune(current);
        element* nx = step_element(current, root, forward, enter);
        if (!nx) break;
        current = nx;
        if (!accept || accept(nx)) {
            out = nx;
            return true;
        }
    }
    finished = true;
    return false;
}

bool child_element_iterator::next(tool::handle<element>& out) {
    if (!parent) return false;
    element* nx = current ? current->next_sibling_element() : parent->first_element();
    if (!nx) return false;
    current = nx;
    ++counter;
    out = nx;
    return true;
}

subtree_walker::subtree_walker(view* v, element* root, element_filter accept, element_filter descend)
    : walk(v, root, std::move(accept),
           descend ? element_filter([d = std::move(descend)](element* e) { return !d(e); }) : element_filter(), true) {}

tool::ustring get_identity_key(const element* el) {
    tool::ustring k = el->atts.get(ATTR_ID);
    if (k.is_empty()) k = el->atts.get(ATTR_KEY);
    if (k.is_empty() && (el->tag_id() == tag::BUTTON || el->tag_id() == tag::OPTION)) k = el->atts.get(ATTR_VALUE);
    if (k.is_empty()) k = el->atts.get(ATTR_NAME);
    return k;
}

bool nodes_equal(const node* a, const node* b) {
    // Pairs still to compare, so that deep trees do not deepen the stack.
    struct pair {
        const node* a;
        const node* b;
    };
    tool::array<pair> pending;
    pending.push(pair{a, b});
    while (!pending.is_empty()) {
        pair p = pending.remove(pending.size() - 1);
        if (!p.a || !p.b) {
            if (p.a != p.b) return false;
            continue;
        }
        if (p.a->is_element() != p.b->is_element()) return false;
        if (!p.a->is_element()) {
            if (!(p.a->chars() == p.b->chars())) return false;
            continue;
        }
        auto* ea = static_cast<const element*>(p.a);
        auto* eb = static_cast<const element*>(p.b);
        if (ea->tag_id() != eb->tag_id() || !(get_identity_key(ea) == get_identity_key(eb)) ||
            ea->children.size() != eb->children.size())
            return false;
        for (int i = 0; i < ea->children.size(); ++i) pending.push(pair{ea->children[i].get(), eb->children[i].get()});
    }
    return true;
}

} // namespace html
