// Nodes for hosts: walking and changing the tree with its text and comment
// nodes, making detached text and comment nodes, and casting between node and
// element handles. Answers: 0 done, 2 the handle names no node, 3 a neighbour
// place asked of a node without parent, 4 a missing argument or an index out
// of range, 0xFFFFFFFF no such node or a node of the wrong kind.
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "sh/handle_table.h"

using namespace ostrel::api;

namespace {

constexpr UINT no_node = 0xFFFFFFFFu;

// Hands out the node (or answers no_node for none).
UINT hand_out(html::node* n, HNODE* out) {
    if (!n) return no_node;
    *out = node_handle(n);
    return 0;
}

// Runs the change on the view's thread when there is a view, else at once.
template <typename Change> UINT change(html::view* v, Change c) {
    if (!v) return c(nullptr);
    return marshal<UINT>(v, 0, 5, [c](html::view* view) mutable -> UINT { return c(view); });
}

// The element a node's neighbour positions are taken in; null without one.
html::element* parent_of(const html::node* n) { return n->is_connected() ? n->parent.ptr() : nullptr; }

// A host's new text or comment node, pinned for the host.
template <typename Node> UINT make_node(const OSTREL_CHAR* text, UINT length, HNODE* out) {
    if (!text || !out || !length) return 4;
    *out = pinned_handle(new Node(tool::wchars(text, length)));
    return 0;
}

} // namespace

UINT OstrelNodeAddRef_api(HNODE hn) {
    if (!node_of_handle(hn)) return 2;
    (void)sh::lock_handle(hn);
    return 0;
}

UINT OstrelNodeRelease_api(HNODE hn) {
    if (!node_of_handle(hn)) return 2;
    (void)sh::unlock_handle(hn);
    return 0;
}

UINT OstrelNodeCastFromElement_api(HELEMENT he, HNODE* out) {
    if (!out) return 4;
    html::element* el = element_of_handle(he);
    *out = el ? node_handle(el) : nullptr;
    return 0;
}

UINT OstrelNodeCastToElement_api(HNODE hn, HELEMENT* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    if (!n->is_element()) return no_node;
    *out = element_handle(static_cast<html::element*>(n));
    return 0;
}

UINT OstrelNodeFirstChild_api(HNODE hn, HNODE* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    return hand_out(n->first_node(), out);
}

UINT OstrelNodeLastChild_api(HNODE hn, HNODE* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    return hand_out(n->last_node(), out);
}

UINT OstrelNodeNextSibling_api(HNODE hn, HNODE* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    return hand_out(parent_of(n) ? n->next_node() : nullptr, out);
}

UINT OstrelNodePrevSibling_api(HNODE hn, HNODE* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    return hand_out(parent_of(n) ? n->prev_node() : nullptr, out);
}

UINT OstrelNodeParent_api(HNODE hn, HELEMENT* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    return hand_out(parent_of(n), out);
}

UINT OstrelNodeNthChild_api(HNODE hn, UINT index, HNODE* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    if (!n->is_element()) return no_node;
    const auto& children = static_cast<html::element*>(n)->children;
    if (index >= UINT(children.size())) return 4;
    return hand_out(children[int(index)].get(), out);
}

UINT OstrelNodeChildrenCount_api(HNODE hn, UINT* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    *out = n->is_element() ? UINT(static_cast<html::element*>(n)->children.size()) : 0;
    return 0;
}

UINT OstrelNodeType_api(HNODE hn, UINT* out) {
    if (!hn || !out) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    if (n->is_element()) *out = 0;
    else if (n->is_text()) *out = 1;
    else if (n->is_comment()) *out = 2;
    else return no_node;
    return 0;
}

UINT OstrelNodeGetText_api(HNODE hn, UTF16_RECEIVER* receiver, void* param) {
    if (!hn || !receiver) return 4;
    html::node* n = node_of_handle(hn);
    if (!n) return 2;
    if (!n->is_text() && !n->is_comment()) return no_node;
    tool::wchars text = n->chars();
    receiver(text.length ? text.start : nullptr, UINT(text.length), param);
    return 0;
}

// The parent hears of the change through its view's update queue.
UINT OstrelNodeSetText_api(HNODE hn, const OSTREL_CHAR* text, UINT length) {
    if (!hn || !text) return 4;
    tool::handle<html::node> n = node_of_handle(hn);
    if (!n) return 2;
    if (!n->is_text() && !n->is_comment()) return no_node;
    tool::handle<html::element> p = parent_of(n.get());
    tool::ustring copy(tool::wchars(text, length));
    return change(p ? p->pview() : nullptr, [n, p, copy](html::view* view) -> UINT {
        n->set_chars(copy.chars(), nullptr);
        if (view && p) view->add_to_update(p.get(), html::CHANGE_MODEL);
        return 0;
    });
}

// note: a node never goes into itself or its own subtree (answer 2, nothing
// changed): the tree stays a tree.
UINT OstrelNodeInsert_api(HNODE hn, UINT where, HNODE hwhat) {
    if (!hn || !hwhat) return 4;
    tool::handle<html::node> n = node_of_handle(hn);
    tool::handle<html::node> what = node_of_handle(hwhat);
    if (!n || !what) return 2;
    if (parent_of(what.get()) || what->is_document()) return 2;
    if (where > 3) return 0;
    tool::handle<html::element> into;
    if (where <= 1) {
        into = parent_of(n.get());
        if (!into) return 3;
    } else {
        if (!n->is_element()) return 4;
        into = static_cast<html::element*>(n.get());
    }
    if (into->belongs_to(what.get(), true)) return 2;
    return change(into->pview(), [n, what, into, where](html::view* view) -> UINT {
        // The tree may have changed while the call waited for the view's thread.
        if (parent_of(what.get()) || into->belongs_to(what.get(), true)) return 2;
        if (where <= 1 && parent_of(n.get()) != into.get()) return 3;
        into->check_indexes();
        bool done = false;
        switch (where) {
        case 0: done = into->insert(n->node_index(), what.get(), view); break;
        case 1: done = into->insert(n->node_index() + 1, what.get(), view); break;
        case 2: done = into->append(what.get(), view); break;
        default: done = into->insert(0, what.get(), view); break;
        }
        return done ? 0 : 2;
    });
}

// note: a node removed from a view's tree queues its former parent for an
// update, as a detached element does, so that the view shows the change.
UINT OstrelNodeRemove_api(HNODE hn, BOOL finalize) {
    tool::handle<html::node> n = node_of_handle(hn);
    if (!n) return 2;
    return change(n->pview(), [n, finalize](html::view* view) -> UINT {
        tool::handle<html::element> p = parent_of(n.get());
        if (n->remove(finalize != 0, nullptr) && view && p) view->add_to_update(p.get(), html::CHANGE_MODEL);
        return 0;
    });
}

UINT OstrelCreateTextNode_api(const OSTREL_CHAR* text, UINT length, HNODE* out) {
    return make_node<html::text>(text, length, out);
}

UINT OstrelCreateCommentNode_api(const OSTREL_CHAR* text, UINT length, HNODE* out) {
    return make_node<html::comment>(text, length, out);
}
