#pragma once
// Carrying a host call to a view's thread. The work runs on the view's thread
// (at once when the caller is that thread) while the caller waits; the wait is
// the view's cross-thread wait.
//
// note: the work never sees the caller's stack. It owns copies of its
// arguments and writes its answer into a counted cell that the caller and the
// work share, so a call that timed out (whose work then never runs, or has
// finished running when the wait gives up) can return without leaving anything
// behind that the work could still reach. Out-parameters of the host are
// written by the caller, after the work ran, from what the cell holds.
#include <functional>
#include <new>
#include <utility>
#include "sdk/ostrel.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace html {
class view;
class element;
}

namespace ostrel::api {

// The engine view behind a window handle, counted; null for a null handle.
// By default the platform's registry of native views (osx::osxview); tests replace it.
extern tool::handle<html::view> (*view_of_window)(HWINDOW hwnd);
// Runs f on the view's thread and answers whether it ran
// (html::view::exec_in_view_thread); tests replace it.
extern bool (*exec_in_view)(html::view* v, std::function<bool()> f);

template <typename T> struct result_cell : tool::resource {
    explicit result_cell(T initial) : value(std::move(initial)) {}
    T value;
};

// Runs work(view) on the view's thread and answers what it returned, or
// `failure` when the wait ran out first.
template <typename T, typename Work>
T marshal(html::view* v, T initial, T failure, Work work) {
    tool::handle<result_cell<T>> cell(new result_cell<T>(std::move(initial)));
    tool::handle<html::view> held(v);
    bool ran = exec_in_view(v, [cell, held, work = std::move(work)]() mutable {
        cell->value = work(held.get());
        return true;
    });
    return ran ? cell->value : failure;
}

// The engine's value inside the host's 16-byte record.
inline tool::value& engine_value(VALUE* v) { return *std::launder(reinterpret_cast<tool::value*>(v)); }
inline const tool::value& engine_value(const VALUE* v) {
    return *std::launder(reinterpret_cast<const tool::value*>(v));
}

// Resolves an element handle: answers 0 and the element with its view, or 2
// (no live element handle) or 3 (the element is in no view).
INT resolve_element(HELEMENT he, tool::handle<html::element>& el, tool::handle<html::view>& v);
// The element behind a live node handle, or null (a text or comment node, a
// stale handle, another kind).
html::element* element_of_handle(HELEMENT he);
// The element's host handle, made on first demand; null when the table is full.
HELEMENT element_handle(html::element* el);

} // namespace ostrel::api
