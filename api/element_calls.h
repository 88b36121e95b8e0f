#pragma once
// What the element and node functions share: node handles, the pin a host
// gets with a node it made, and element work carried to the view's thread.
#include <utility>
#include "api/marshal.h"
#include "html/dom/element.h"

namespace ostrel::api {

// The node behind a live handle of kind 1, or null.
html::node* node_of_handle(HNODE hn);
// The node's host handle, made on first demand; null when the table is full.
HNODE node_handle(html::node* n);
// Hands a node the host made to the host: its handle with one pin, which
// holds the node until Ostrel_UnuseElement_api or OstrelNodeRelease_api.
// Null when the table is full (the node then dies with its last reference).
HNODE pinned_handle(html::node* n);

// Runs work(view, element) on the view's thread and answers what it answered,
// or 5 when the wait ran out first. The work holds the element meanwhile.
template <typename Work>
INT on_view_thread(html::view* v, tool::handle<html::element> el, Work work) {
    return marshal<INT>(v, 0, 5, [el = std::move(el), work = std::move(work)](html::view* view) mutable -> INT {
        return work(view, el.get());
    });
}

// A checked element call: 2 or 3 from the handle check, else the work's
// answer on the view's thread.
template <typename Work> INT element_call(HELEMENT he, Work work) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = resolve_element(he, el, v)) return code;
    return on_view_thread(v.get(), std::move(el), std::move(work));
}

// The answer of a view-thread call and the value it read for the host.
template <typename T> struct read_answer {
    INT code;
    T value;
};

// Runs work(view, element, value) on the view's thread; the caller writes
// *out from what it read when the work answered 0. A call whose wait ran out
// answers 5 and leaves *out alone.
template <typename T, typename Work>
INT read_on_view_thread(html::view* v, tool::handle<html::element> el, T* out, Work work) {
    read_answer<T> a = marshal<read_answer<T>>(
        v, {0, T{}}, {5, T{}}, [el = std::move(el), work = std::move(work)](html::view* view) mutable {
            read_answer<T> r{0, T{}};
            r.code = work(view, el.get(), r.value);
            return r;
        });
    if (a.code == 0) *out = a.value;
    return a.code;
}

} // namespace ostrel::api
