#pragma once
// Walks over the document: the positions between two bookmarks, nodes in
// document order, and elements depth first. Every iterator is resumable:
// `next` writes the next item and answers true, or answers false and stays
// finished. Iterators hold the nodes they stand on but do not guard against
// the tree changing between two calls.
#include <functional>
#include "html/dom/element.h"

namespace html {

struct bookmark_range {
    bookmark start;
    bookmark end;
};

class bookmark_range_iterator {
public:
    explicit bookmark_range_iterator(const bookmark_range& r, bool backward = false) : range(r), backward(backward) {}
    bool next(bookmark& out);

    bookmark_range range;
    bookmark current;
    bookmark last; // the last position yielded
    char16_t ch = 0; // the character the steps to `last` passed over, or 0
    bool backward;

private:
    bool inside(const bookmark& b) const { return !(b < range.start) && !(range.end < b); }
    // Whether a step from `before` (known to lie inside the range) to `after`
    // stays inside without comparing node paths: within one node that holds
    // neither end, every position sorts alike against both ends.
    bool stays_inside(const bookmark& before, const bookmark& after);
    int state = 0; // 0 not started, 1 running, 2 finished
    bool current_inside = false; // `current` is known to lie inside the range
    tool::handle<html::node> plain_node; // the node `plain` was found for
    bool plain = false; // plain_node holds neither end's node
};

// The block elements that start inside a range, in document order: yields
// the start position of each element that is a block element and whose start
// lies after the range's start and not after its end. Mode 1 (logical) steps
// out of an element through its logical parent.
class block_range_iterator {
public:
    enum : int { DOM = 0, LOGICAL = 1 };
    block_range_iterator(view& v, const bookmark& start, const bookmark& end, int mode);
    bool next(bookmark& out);
    // The blocks inside the element yielded last are passed over.
    void skip_content() { skip = true; }

    view* pv;
    bookmark start, end;
    tool::handle<html::node> current; // the node yielded last
    int mode;
    bool skip = false;

private:
    // The node after n's subtree in document order; null at the end.
    html::node* step_out(html::node* n) const;
    int state = 0; // 0 not started, 1 running, 2 finished
};

class node_iterator {
public:
    // Yields `start`, then every following node in document order up to and
    // including `stop` (to the end of the tree without one).
    explicit node_iterator(node* start, node* stop = nullptr) : start(start), stop(stop) {}
    bool next(tool::handle<node>& out);
    // The children of the node yielded last are passed over.
    void skip_children() { skip = true; }

    // The next (previous) node in pre-order that lies under root; null at the end.
    static node* step_forward(node* n, node* root);
    static node* step_backward(node* n, node* root);

    tool::handle<node> start, current, stop;
    bool skip = false;

private:
    // The next (previous) sibling of the node or of its nearest ancestor below root.
    static node* step_out(node* n, node* root, bool forward);
    bool finished = false;
};

// The element after (before) el in a depth-first walk under root; null at
// the end. Without enter the walk passes over el's children.
element* step_element(element* el, element* root, bool forward, bool enter);
element* next_element_in_tree(element* el, element* root);
element* next_element_in_tree_backward(element* el, element* root);

using element_filter = std::function<bool(element*)>;

// Depth first over the elements under root (root excluded). Elements the
// accept filter refuses are not yielded; the children of elements the prune
// filter answers true for are not visited. Empty filters accept all, prune none.
class element_iterator {
public:
    element_iterator(view* v, element* root, element_filter accept = {}, element_filter prune = {}, bool forward = true)
        : pv(v), root(root), current(root), accept(std::move(accept)), prune(std::move(prune)), forward(forward) {}
    bool next(tool::handle<element>& out);

    view* pv;
    tool::handle<element> root, current;
    element_filter accept, prune;
    bool forward;

private:
    bool finished = false;
};

// The child elements of one element, in order.
class child_element_iterator {
public:
    explicit child_element_iterator(element* parent) : parent(parent) {}
    bool next(tool::handle<element>& out);

    tool::handle<element> parent, current;
    int counter = 0; // children yielded so far
};

// Forward depth-first walk: `descend` decides whether an element's children
// are visited, `accept` whether it is yielded.
class subtree_walker {
public:
    subtree_walker(view* v, element* root, element_filter accept = {}, element_filter descend = {});
    bool next(tool::handle<element>& out) { return walk.next(out); }

private:
    element_iterator walk;
};

// Deep equality: text by characters; elements by tag, identity key and
// children, pair by pair. An element never equals a non-element.
bool nodes_equal(const node* a, const node* b);
// The first non-empty of id, key, value (BUTTON and OPTION only) and name.
tool::ustring get_identity_key(const element* el);

// The first element below root, depth first in document order, for which
// f answers true; null when none. Allocation-free, for small control trees.
template <typename F> element* find_element_below(element* root, F f) {
    for (const tool::handle<node>& n : root->children) {
        if (!n->is_element()) continue;
        element* e = static_cast<element*>(n.get());
        if (f(e)) return e;
        if (element* found = find_element_below(e, f)) return found;
    }
    return nullptr;
}

} // namespace html
