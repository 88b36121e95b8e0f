// Element handles: pinning and the root element of a window.
#include "api/api_functions.h"
#include "api/marshal.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "sh/handle_table.h"

namespace ostrel::api {

html::element* element_of_handle(HELEMENT he) {
    if (!he || sh::get_handle_type(he) != sh::TYPE_NODE) return nullptr;
    auto* n = dynamic_cast<html::node*>(sh::get_resource_from_handle(he));
    return n && n->is_element() ? static_cast<html::element*>(n) : nullptr;
}

INT resolve_element(HELEMENT he, tool::handle<html::element>& el, tool::handle<html::view>& v) {
    el = element_of_handle(he);
    if (!el) return 2;
    v = el->pview();
    return v ? 0 : 3;
}

HELEMENT element_handle(html::element* el) { return html::host_handle_of(el); }

} // namespace ostrel::api

using namespace ostrel::api;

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
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    if (!out) return 4;
    // The handle is made on the view's thread; the caller writes it out. A
    // call that timed out answers 5 and leaves out alone.
    struct answer {
        INT code;
        HELEMENT root;
    };
    answer a = marshal<answer>(v.get(), {0, nullptr}, {5, nullptr}, [](html::view* view) -> answer {
        html::document* d = view->doc();
        return {0, d ? element_handle(d) : nullptr};
    });
    if (a.code == 0) *out = a.root;
    return a.code;
}
