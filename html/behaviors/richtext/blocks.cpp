// Small helpers of the editor's structural edits: emptied blocks purged
// after a move, the block or block container that holds a node, and a run
// of nodes cut into its leading inline and block parts.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

bool is_inline_node(const node* n) {
    if (n->is_text() || n->is_comment()) return true;
    if (!n->is_element()) return false;
    const auto t = tag::type(static_cast<const element*>(n)->tag_id());
    return t == tag::TAG_INLINE_BLOCK || t == tag::TAG_INLINE;
}

bool is_block_run_node(const node* n) {
    if (n->is_text() || n->is_comment()) return n->is_space();
    return !is_inline_node(n);
}

template <typename F> tool::slice<tool::handle<node>> take_run(tool::slice<tool::handle<node>>& nodes, F in_run) {
    size_t n = 0;
    while (n < nodes.length && nodes[n] && in_run(nodes[n].get())) ++n;
    const tool::slice<tool::handle<node>> run(nodes.start, n);
    nodes.prune(n);
    return run;
}

} // namespace

void purge_empty_blocks(view& v, editing_ctx* ctx, action* a, tool::handle<element>& el) {
    element* root = ctx ? ctx->root() : nullptr;
    // Never the root, nor anything outside it.
    while (el && el.get() != root && (!root || el->belongs_to(root, false)) && is_empty_element(el)) {
        tool::handle<element> parent(el->parent_element());
        if (!parent) break;
        delete_node::exec(v, ctx, a, el);
        el = parent;
    }
}

element* get_block_container(element* el, element* until) {
    for (element* e = el; e; e = e->parent_element()) {
        if (e == until) return until;
        const unsigned t = e->tag_id();
        if (tag::content_model(t) != tag::CMODEL_BLOCKS) continue;
        if (t == tag::LI || t == tag::DD || t == tag::DT) {
            element* list = e->parent_element();
            if (!list || list == until) throw tool::error("pel->parent && pel->parent != until");
            return list;
        }
        return e;
    }
    return nullptr;
}

element* get_block(node* n, element* until) {
    for (node* x = n; x; x = x->parent_element()) {
        if (x == until) return until;
        if (!x->is_element()) continue;
        const auto t = tag::type(static_cast<element*>(x)->tag_id());
        if (t == tag::TAG_BLOCK || t == tag::TAG_TABLE_CELL) return static_cast<element*>(x);
    }
    return nullptr;
}

bool is_list(element* el) { return el && is_list_tag(el->tag_id()); }

tool::slice<tool::handle<node>> get_inline_nodes(tool::slice<tool::handle<node>>& nodes) {
    return take_run(nodes, is_inline_node);
}

tool::slice<tool::handle<node>> get_block_nodes(tool::slice<tool::handle<node>>& nodes) {
    return take_run(nodes, is_block_run_node);
}

// 0 when el is the ancestor (or null); the count stops at a BODY; one more
// than the steps taken when the top is reached without meeting the ancestor.
int get_element_level(element* ancestor, element* el) {
    if (!el || el == ancestor) return 0;
    int n = 0;
    for (element* e = el;; ++n) {
        element* p = e->parent_element();
        if (!p) return n + 1;
        if (p == ancestor || p->tag_id() == tag::BODY) return n + 1;
        e = p;
    }
}

} // namespace html::behavior
