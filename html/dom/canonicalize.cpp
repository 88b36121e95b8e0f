/*
 * Two functions call each other down the tree: canonicalize() admits elements whose tag holds
 * blocks, and canonicalize_blocks() goes through the children, wrapping inline runs and handing
 * other elements back to canonicalize(). only_inlines() and is_space_sequence() decide what forms
 * a run and whether it needs a box.
 */
#include "html/dom/canonicalize.h"
#include "html/dom/tag.h"

namespace html {

bool canonicalize(element* el) {
    if (!el || tag::content_model(el->tag) != tag::CMODEL_BLOCKS) return false;
    return canonicalize_blocks(el);
}

bool canonicalize_inlines(element* el) { return false; }

// Only the caller's slice shrinks, not the child list: for text, comment, div, text it returns the
// first two and leaves div, text.
tool::slice<tool::handle<node>> only_inlines(tool::slice<tool::handle<node>>& nodes) {
    size_t k = 0;
    for (; k < nodes.length; ++k) {
        node* n = nodes[k];
        if (n->is_text() || n->is_comment()) continue;
        if (!n->is_element()) break;
        tag::TAG_TYPE t = tag::type(static_cast<element*>(n)->tag);
        if (t != tag::TAG_INLINE_BLOCK && t != tag::TAG_INLINE) break;
    }
    tool::slice<tool::handle<node>> run = nodes.sub(0, k);
    nodes.prune(k);
    return run;
}

bool is_space_sequence(tool::slice<tool::handle<node>> nodes) {
    for (const tool::handle<node>& n : nodes)
        if (!n->is_space()) return false;
    return true;
}

bool canonicalize_blocks(element* el) {
    int n = el->children.size();
    if (n == 0) return false;
    // A lone child has no block beside it, so it is not wrapped even when inline.
    if (n == 1) {
        node* c = el->children[0];
        return c->is_element() ? canonicalize(static_cast<element*>(c)) : false;
    }
    bool wrapped = false;
    // The size is read again on each pass because wrapping replaces a whole run by one box.
    for (int i = 0; i < el->children.size();) {
        tool::slice<tool::handle<node>> rest = el->children.sub(i, el->children.size());
        tool::slice<tool::handle<node>> run = only_inlines(rest);
        if (run.length && is_space_sequence(run)) {
            i += int(run.length);
        } else if (run.length) {
            // The run is a slice of the child list itself, so its handles are copied before
            // remove_nodes changes that list and could release the nodes.
            tool::array<tool::handle<node>> nodes(run);
            tool::handle<element> box(new element(tag::TEXT));
            box->flags |= element::ANONYMOUS;
            el->remove_nodes(i, i + nodes.size(), nullptr);
            box->append_nodes(nodes.items(), nullptr);
            el->insert(i, box.get(), nullptr);
            wrapped = true;
            ++i;
        } else {
            // An empty run means that child i is not inline. The result of the nested call is
            // dropped, since the answer covers this level only.
            node* c = el->children[i];
            if (c->is_element()) canonicalize(static_cast<element*>(c));
            ++i;
        }
    }
    if (wrapped) el->drop_layout_tree(nullptr, false);
    return wrapped;
}

} // namespace html
