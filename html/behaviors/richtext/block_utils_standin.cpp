// Stand-ins for the block utilities that the paragraph-break work defines
// (blocks.cpp). Weak, so that its definitions replace them; delete this file
// once that work has landed.
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

// Elements are sorted by the type of their tag alone, so a style that changes an element's display
// has no effect here.
bool is_inline_node(const node* n) {
    if (n->is_text() || n->is_comment()) return true;
    if (!n->is_element()) return false;
    const auto t = tag::type(static_cast<const element*>(n)->tag_id());
    return t == tag::TAG_INLINE_BLOCK || t == tag::TAG_INLINE;
}

// White-space text satisfies this test and is_inline_node alike, so whichever kind of run is asked
// for first takes it. Each node passes at least one of the two tests, so a caller that alternates
// between them gets through the whole slice.
bool is_block_run_node(const node* n) {
    if (n->is_text() || n->is_comment()) return n->is_space();
    return !is_inline_node(n);
}

// The caller's slice is shortened by the run handed back. When the first node does not fit, the
// run is empty and the slice stays as it was.
tool::slice<tool::handle<node>> take_run(tool::slice<tool::handle<node>>& nodes, bool (*fits)(const node*)) {
    size_t n = 0;
    while (n < nodes.length && fits(nodes[n].get())) ++n;
    const tool::slice<tool::handle<node>> run = nodes.sub(0, n);
    nodes.prune(n);
    return run;
}

} // namespace

// The limit is tested before the tag, so it is returned whatever its content model. An item of a
// list yields the list around it, and throws when that list is missing or is the limit itself.
[[gnu::weak]] element* get_block_container(element* el, element* until) {
    for (; el; el = el->parent_element()) {
        if (el == until) return until;
        const unsigned t = el->tag_id();
        if (tag::content_model(t) != tag::CMODEL_BLOCKS) continue;
        if (t == tag::LI || t == tag::DD || t == tag::DT) {
            element* p = el->parent_element();
            if (!p || p == until) throw tool::error("pel->parent && pel->parent != until");
            return p;
        }
        return el;
    }
    return nullptr;
}

// Starts at the node itself, which may be a text. Null means the top was reached without meeting a
// block, a table cell or the limit.
[[gnu::weak]] element* get_block(node* n, element* until) {
    for (; n; n = n->parent_element()) {
        if (n == until) return until;
        if (!n->is_element()) continue;
        const auto t = tag::type(static_cast<element*>(n)->tag_id());
        if (t == tag::TAG_BLOCK || t == tag::TAG_TABLE_CELL) return static_cast<element*>(n);
    }
    return nullptr;
}

[[gnu::weak]] tool::slice<tool::handle<node>> get_inline_nodes(tool::slice<tool::handle<node>>& nodes) {
    return take_run(nodes, is_inline_node);
}

[[gnu::weak]] tool::slice<tool::handle<node>> get_block_nodes(tool::slice<tool::handle<node>>& nodes) {
    return take_run(nodes, is_block_run_node);
}

} // namespace html::behavior
