// The nearest node two nodes share, over parents, owners or the parents the
// user sees (a popup's anchor in place of its parent).
#include "html/dom/document.h"
#include "html/dom/element.h"

namespace html {

namespace {

// The node and every node above it by `up`, innermost first.
template <typename T, typename Up>
void chain(tool::array<T>& out, const node* n, Up up) {
    for (; n; n = up(n)) out.push(T(const_cast<node*>(n)));
}

node* raw(node* n) { return n; }
node* raw(const tool::handle<node>& n) { return n.get(); }

// The deepest node both chains hold: they are compared from their outer ends.
template <typename T>
node* deepest_common(const tool::array<T>& a, const tool::array<T>& b) {
    node* found = nullptr;
    for (int i = a.size() - 1, j = b.size() - 1; i >= 0 && j >= 0 && a[i] == b[j]; --i, --j)
        found = raw(a[i]);
    return found;
}

template <typename Up>
node* common(const node* a, const node* b, Up up) {
    tool::array<node*> ca, cb;
    chain(ca, a, up);
    chain(cb, b, up);
    return deepest_common(ca, cb);
}

node* by_parent(const node* n) { return n->parent.ptr(); }
node* by_owner(const node* n) { return n->owner_or_parent(); }

element* element_or_document(node* n) {
    if (!n) return nullptr;
    if (n->is_element()) return static_cast<element*>(n);
    return n->doc();
}

} // namespace

element* node::find_common_parent(const node* a, const node* b) {
    if (a == b) return a ? a->parent.ptr() : nullptr;
    return element_or_document(common(a, b, by_parent));
}

element* node::find_common_owner(const node* a, const node* b) {
    if (a == b) return a ? a->owner_or_parent() : nullptr;
    return element_or_document(common(a, b, by_owner));
}

node* node::find_base(const node* a, const node* b) {
    if (a == b) return const_cast<node*>(a);
    return common(a, b, by_parent);
}

element* element::find_common_parent(const element* a, const element* b) {
    if (a == b) return a ? a->parent.ptr() : nullptr;
    return static_cast<element*>(common(a, b, by_parent));
}

element* element::find_common_parent(const element* a, const element* b, int kind) {
    for (element* e = find_common_parent(a, b); e; e = e->parent.ptr())
        if (e->layout_kind() == kind) return e;
    return nullptr;
}

element* element::find_common_ui_parent(view& v, const element* a, const element* b) {
    if (a == b) return a ? a->owner_or_parent() : nullptr;
    if (!a || !b || a->pview() != &v || b->pview() != &v) return nullptr;
    // The walk may cross from a popup to its anchor elsewhere in the tree:
    // each element on the chains is held while the query runs.
    auto up = [&v](const node* n) -> node* { return static_cast<const element*>(n)->ui_parent(v); };
    tool::array<tool::handle<node>> ca, cb;
    chain(ca, a, up);
    chain(cb, b, up);
    return static_cast<element*>(deepest_common(ca, cb));
}

element* element::find_base(const element* a, const element* b) {
    if (a == b) return const_cast<element*>(a);
    return static_cast<element*>(common(a, b, by_parent));
}

element* element::find_ui_base(const element* a, const element* b) {
    if (a == b) return const_cast<element*>(a);
    return static_cast<element*>(common(a, b, by_owner));
}

} // namespace html
