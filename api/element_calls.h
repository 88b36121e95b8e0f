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

} // namespace ostrel::api
