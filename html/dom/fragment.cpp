/*
 * Builds and rearranges node trees that live outside a document. Appending takes a node from its
 * former parent and links it at the end; appending a fragment to an ordinary detached element
 * moves the fragment's children instead. Child positions are marked stale after each change made
 * here.
 */
#include "html/dom/fragment.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

namespace html {

detached_element::detached_element(unsigned t) : element(t) { kind = &detached_layout::instance(); }

bool detached_element::append(tool::handle<node> n, view* v) {
    if (!n || would_contain_itself(n) || too_deep_for(n)) return false;
    // Only a fragment put into a non-fragment is unpacked; its nodes then come back through
    // append_nodes.
    if (!is_fragment() && n->is_fragment()) {
        tool::array<tool::handle<node>> nodes;
        n->take_nodes(nodes);
        return append_nodes(nodes.items(), v);
    }
    // The former parent lets go of the node (and is told, when it has a view).
    take_out(n, v);
    // The size before the push is the index the node is about to get.
    n->got_parent(this, children.size());
    children.push(n);
    flags &= ~INDEXES_VALID;
    return true;
}

void detached_element::detach_child(node* n, bool for_good, view* v) {
    if (!n || n->parent.ptr() != this) return;
    remove_child(n);
    n->drop_owner();
    if (for_good)
        n->parent.reset();
    else
        n->parent = doc();
}

document_fragment::document_fragment() : detached_element(tag::FRAGMENT) { flags |= ANONYMOUS; }

const void* document_fragment::type_id() const {
    static const char marker = 0;
    return &marker;
}

bool document_fragment::is_of_type(const void* marker) const {
    return marker == document_fragment::type_id() || element::is_of_type(marker);
}

bool document_fragment::take_nodes(tool::array<tool::handle<node>>& out) {
    tool::array<tool::handle<node>> mine;
    children.take_into(mine);
    // The old children are already set aside in mine, so the two lists can trade places. Unlinking
    // must come before the new children are given their parent and index.
    for (tool::handle<node>& n : out) children.push(std::move(n));
    out.take(mine);
    for (const tool::handle<node>& n : out) n->unlink();
    // What the array held now belongs here.
    for (int i = 0; i < children.size(); ++i) children[i]->got_parent(this, i);
    flags &= ~INDEXES_VALID;
    return true;
}

} // namespace html
