// Nested event loops and modal windows of the platform view. Every loop turns
// the application's one main context, so the timers, idle work and posted
// work of all views go on while a call waits inside it.
#include "gool/cursor.h"
#include "html/dom/element.h"
#include "osx/application.h"
#include "osx/clipboard.h"
#include "osx/desktop_pixels.h"
#include "osx/window.h"
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include "tool/async/dispatch.h"
#include "tool/value.h"

namespace osx {

namespace {

// The idle pass of every registered view, the newest first.
void idle_all_views() {
    tool::array<tool::handle<html::view>> views;
    {
        tool::critical_section cs(html::view::all_guard);
        views = html::view::all.elements();
    }
    for (size_t i = views.size(); i-- > 0;)
        if (!html::is_set(views[i]->stopped)) views[i]->on_idle();
}

} // namespace

bool view::do_event(html::DO_EVENT_MANNER manner, bool& result) {
    result = true;
    if (html::is_set(stopped)) return false;
    tool::handle<view> hold(this); // a handler may close the window meanwhile
    if (manner == html::DO_EVENT_POSTED) return dispatch ? dispatch->run_posted() : false;
    osx::application* app = osx::application::instance;
    if (!app || !native_view()) return false;
    if (manner == html::DO_EVENT_DRAG) return drag_loop(result);
    for (;;) {
        bool dispatched = app->turn(turn_ms);
        if (html::is_set(stopped) || !native_view() || app->quitting()) return false;
        idle_all_views();
        switch (manner) {
        case html::DO_EVENT_WAIT:
            if (dispatched) return true;
            break;
        case html::DO_EVENT_ONE_TURN: return true;
        case html::DO_EVENT_DRAIN:
            if (!dispatched) return true;
            break;
        default: return false;
        }
    }
}

bool view::drag_loop(bool& result) {
    desktop::window* w = native_window();
    if (!w) return false;
    osx::application* app = osx::application::instance;
    tool::handle<gool::cursor> was(gool::cursor::current());
    gool::cursor* hand = gool::cursor::system(15); // "grabbing"
    set_cursor(hand);
    activate(true);
    desktop::backend* b = desktop::current();
    const desktop::cursor_shape shape = shape_of(hand);
    bool grabbed = b && b->grab_input(w, &shape);
    drag_state state;
    dragging = &state;
    bool alive = true;
    while (!state.done) {
        app->turn(osx::application::no_bound);
        if (html::is_set(stopped) || !native_view() || app->quitting()) {
            alive = false;
            break;
        }
    }
    dragging = nullptr;
    if (grabbed && desktop::current()) desktop::current()->release_input();
    if (!alive) return false;
    if (was) set_cursor(was);
    if (state.cancelled) result = false;
    return true;
}

bool view::show_modal() {
    tool::handle<view> hold(this);
    tool::handle<html::view> own(owner());
    if (own) {
        int st = own->get_window_state();
        if (st == 2 || st == 4) own->set_window_state(1);
    }
    desktop::window* w = native_window();
    // Popups, tooltips and views inside a host's window take no focus of their own.
    if (!w || html::is_set(stopped) || is_popup_window() || window_type == html::TOOLTIP_WINDOW ||
        window_type == html::HOSTED_VIEW)
        return false;
    view* pown = dynamic_cast<view*>(own.get());
    w->set_modal(pown ? pown->native_window() : nullptr, true);
    if (own) {
        // The owner takes no input meanwhile: a tooltip it showed would
        // stand over the modal window.
        own->drop_tooltip();
        own->set_enabled(false);
    }
    in_modal = true;
    modal_retval = false;
    activate(true);
    bool unused;
    while (do_event(html::DO_EVENT_WAIT, unused)) {
    }
    in_modal = false;
    if (own) own->set_enabled(true);
    if (desktop::window* still = native_window()) still->set_modal(nullptr, false);
    // A window still open (its loop ended otherwise) answers what it holds now.
    return html::is_set(stopped) ? modal_retval : !get_retval().is_undefined();
}

bool view::do_drag(html::clipboard::data* data, unsigned& mode, html::element* source, gool::bitmap* image,
                   html::pointi hot_spot) {
    tool::handle<view> hold(this);
    desktop::window* w = desktop_window_of(this);
    desktop::transfer_list offer;
    if (!w || !set_clipboard_data(data, offer)) return false;
    drag_source = source;
    const desktop::pixel_buffer icon = pixels_of(image);
    int done = w->drag(offer, mode, image ? &icon : nullptr, hot_spot);
    drag_source = nullptr;
    if (done < 0) return false;
    mode = unsigned(done);
    return done > 0;
}

} // namespace osx
