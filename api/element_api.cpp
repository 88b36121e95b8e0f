// Element handles and walking the element tree: pinning, the root, focus and
// highlighted element of a window, the hit test, elements by UID, parent,
// element children, index and tag name.
//
// note: the readers that run on the caller's thread take no lock; a host
// calls them on the view's thread or while it knows the tree stands still.
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "sh/handle_table.h"

namespace ostrel::api {

html::node* node_of_handle(HNODE hn) {
    if (!hn || sh::get_handle_type(hn) != sh::TYPE_NODE) return nullptr;
    return dynamic_cast<html::node*>(sh::get_resource_from_handle(hn));
}

html::element* element_of_handle(HELEMENT he) {
    return html::as_element(node_of_handle(he));
}

INT resolve_element(HELEMENT he, tool::handle<html::element>& el, tool::handle<html::view>& v) {
    el = element_of_handle(he);
    if (!el) return 2;
    v = el->pview();
    return v ? 0 : 3;
}

HNODE node_handle(html::node* n) { return html::host_handle_of(n); }

HELEMENT element_handle(html::element* el) { return html::host_handle_of(el); }

HNODE pinned_handle(html::node* n) {
    tool::handle<html::node> hold(n);
    HNODE h = node_handle(n);
    if (h) (void)sh::lock_handle(h);
    return h;
}

} // namespace ostrel::api

using namespace ostrel::api;

namespace {

// The answer of a view-thread call that hands out an element.
struct handed {
    INT code;
    HELEMENT he;
};

// A window-level call whose work finds an element (or none) on the view's
// thread; the caller writes out. A call whose wait ran out answers 5 and
// leaves out alone.
template <typename Find> INT element_of_window(HWINDOW hwnd, HELEMENT* out, Find find) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    if (!out) return 4;
    handed a = marshal<handed>(v.get(), {0, nullptr}, {5, nullptr}, [find](html::view* view) -> handed {
        html::element* el = find(view);
        return {0, el ? element_handle(el) : nullptr};
    });
    if (a.code == 0) *out = a.he;
    return a.code;
}

} // namespace

// The pin count lives in the handle table: each use locks the entry, so two
// uses need two unuses before the table lets the element go.
INT Ostrel_UseElement_api(HELEMENT he) {
    if (!element_of_handle(he)) return 2;
    (void)sh::lock_handle(he);
    return 0;
}

INT Ostrel_UnuseElement_api(HELEMENT he) {
    if (!element_of_handle(he)) return 2;
    (void)sh::unlock_handle(he);
    return 0;
}

INT OstrelGetRootElement_api(HWINDOW hwnd, HELEMENT* out) {
    return element_of_window(hwnd, out, [](html::view* view) -> html::element* { return view->doc(); });
}

INT OstrelGetFocusElement_api(HWINDOW hwnd, HELEMENT* out) {
    return element_of_window(hwnd, out, [](html::view* view) { return view->focus_element.ptr(); });
}

INT OstrelGetHighlightedElement_api(HWINDOW hwnd, HELEMENT* out) {
    return element_of_window(hwnd, out, [](html::view* view) { return view->get_highlighted(); });
}

INT OstrelFindElement_api(HWINDOW hwnd, tagPOINT pt, HELEMENT* out) {
    return element_of_window(hwnd, out, [pt](html::view* view) {
        return view->find_element(html::pointi(pt.x, pt.y), html::FIND_INPUT);
    });
}

// The handle is resolved on the view's thread, so that it names the element
// as it is there; anything but a live element clears the highlight.
INT OstrelSetHighlightedElement_api(HWINDOW hwnd, HELEMENT he) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    return marshal<INT>(v.get(), 0, 5, [he](html::view* view) -> INT {
        tool::handle<html::element> el = element_of_handle(he);
        (void)view->set_highlighted(el.get());
        return 0;
    });
}

INT OstrelGetElementUID_api(HELEMENT he, UINT* out) {
    if (!out) return 4;
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    *out = UINT(uint64_t(el->uid()));
    return 0;
}

INT OstrelGetElementByUID_api(HWINDOW hwnd, UINT uid, HELEMENT* out) {
    if (!out) return 4;
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    // UIDs are negative: sign extension gives the element's 64-bit uid back.
    const int64_t id = int32_t(uid);
    handed a = marshal<handed>(v.get(), {5, nullptr}, {5, nullptr}, [id](html::view* view) -> handed {
        html::document* d = view->doc();
        html::element* el = d ? d->get_element_by_uid(id) : nullptr;
        return el ? handed{0, element_handle(el)} : handed{5, nullptr};
    });
    if (a.code == 0) *out = a.he;
    return a.code;
}

INT OstrelGetParentElement_api(HELEMENT he, HELEMENT* out) {
    if (!out) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    html::element* p = el->is_connected() ? el->parent.ptr() : nullptr;
    *out = p ? element_handle(p) : nullptr;
    return 0;
}

INT OstrelGetChildrenCount_api(HELEMENT he, UINT* out) {
    if (!out) return 4;
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    *out = UINT(el->n_children());
    return 0;
}

INT OstrelGetNthChild_api(HELEMENT he, UINT n, HELEMENT* out) {
    if (!out) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (n >= UINT(el->n_children())) return 4;
    html::element* c = el->child(int(n));
    *out = c ? element_handle(c) : nullptr;
    return 0;
}

INT OstrelGetElementIndex_api(HELEMENT he, UINT* out) {
    if (!out) return 4;
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    // An element taken out of its tree may still link to its old document.
    *out = el->is_connected() ? UINT(el->element_index_in_parent()) : 0;
    return 0;
}

// The name's characters belong to the tag table, which keeps every name for
// the life of the process: the pointer outlives the copy that carried it.
INT OstrelGetElementType_api(HELEMENT he, const char** out) {
    if (!out) return 4;
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    *out = html::tag::symbol_name(el->tag_id()).c_str();
    return 0;
}

INT OstrelGetElementTypeCB_api(HELEMENT he, UTF8_RECEIVER* cb, void* param) {
    if (!cb) return 4;
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    tool::string name = html::tag::symbol_name(el->tag_id());
    cb(name.c_str(), UINT(name.length()), param);
    return 0;
}
