#pragma once
// osx::native_view: the native view that carries one engine window, and the
// window creators. A native view holds a counted reference to its engine
// window object (an osx::view), owns the desktop window that shows it (none
// for a bare view inside a host's window), turns what the desktop reports into
// calls of the view with engine codes, positions and modifier bits, and keeps
// the window state the view was told about. Its address is the window handle
// of the host API; `osxview` looks it up in a registry, so an unknown pointer
// answers null.
//
// Files: window.cpp (life, registry, window notifications, creators),
// window_input.cpp (input translation), view_window.cpp (the view's window
// half: geometry, state, title, closing, drawing, platform media variables).
//
// Everything runs on the main thread.
#include "html/view/iwindow.h"
#include "platform/desktop/window.h"
#include "tool/string.h"

namespace html {
struct window_params;
}

namespace osx {

class view;

// Modifier bits of the engine: 1 Control, 2 Shift, 4 Alt, 0x10 Command (Super).
unsigned alts_of(unsigned gdk_state);
// Pressed buttons of the engine: 1 main, 2 right, 4 middle.
unsigned buttons_of(unsigned gdk_state);
// Characters of these general categories reach the document: letters, marks,
// numbers, punctuation, symbols, and U+0020 and U+0009.
bool is_deliverable_char(char32_t cp);

// Click counting with the desktop's double-click time and distance.
struct click_counter {
    unsigned button = 0;
    uint32_t time = 0;
    html::pointi pos;
    int count = 0;
    // 1 for a single press, 2 for a double, 3 for a triple and so on.
    int next(const desktop::input& in);
};

// Pointer input of another native window that shows part of the view (a
// popup): presses, releases, moves and wheel notches go to the view with the
// position shifted by `shift` into the view's client coordinates. False when
// the view did not handle it or it is no pointer input.
bool forward_pointer_input(view& v, const desktop::input& in, html::pointi shift, click_counter& clicks);

class native_view : public tool::resource, public desktop::window_sink {
public:
    // Makes the engine window object through the application (the first
    // window makes the application) and binds it; `bounds` is the view's
    // frame in its host (client coordinates).
    native_view(const html::recti& bounds, const html::window_params& params);
    ~native_view() override;

    // The engine window object; null once the window closed.
    view* engine() const { return hview.get(); }
    // The desktop window; null for a bare view and after closing.
    desktop::window* window() const { return win.get(); }
    void attach_window(tool::handle<desktop::window> w);
    // Closing the main window ends the application.
    void set_is_main(bool on) { is_main = on; }
    bool main() const { return is_main; }

    // --- The bare view inside its host.
    // Places the view in its host's client area; hidden unless visible.
    void replace_child(const html::recti& r, bool visible);
    html::recti bounds;
    bool hidden = false;

    // --- Window notifications.
    void on_draw(void* ctx, const desktop::recti& dirty) override;
    // Asks the document (reason 0); a refusal keeps the window.
    bool on_close_request() override;
    // Stops the view, unbinds it and drops it; the main window ends the application.
    void on_closed() override;
    // In: on_activate(1), then the focus handler; out the reverse.
    void on_focus(bool in) override;
    // Keeps the view's window state and notifies it of changes.
    void on_state(unsigned old_state, unsigned new_state) override;
    void on_configure(bool moved, bool resized) override;
    // Resolution, size and media variables anew.
    void on_scale_changed() override;
    void on_space_changed() override;

    // --- Input (window_input.cpp).
    bool on_input(const desktop::input& in) override;
    void on_preedit(tool::wchars text) override;
    void on_commit(tool::wchars text) override;
    // Asked of the focus element's behaviors.
    bool on_retrieve_surrounding(tool::ustring& before, tool::ustring& after) override;
    bool on_delete_surrounding(int before, int after) override;
    // There is uncommitted input-method text.
    bool has_marked_text() const { return marked_text.length() > 0; }
    // A drag over the window: its data, converted once on entering, goes
    // with every call; the drop target's mode is the answer (0 without one).
    bool on_drag(desktop::drag_phase phase, const desktop::transfer_list* offer, desktop::pointi pos,
                 unsigned& actions) override;
    // The view's pointer watch looks where the pointer went.
    void on_pointer_left() override;

    // The window state the view was told: 1 shown, 2 minimised, 3 maximised, 5 full screen.
    int state = 1;
    int saved_state = 1;

private:
    tool::handle<view> hview;
    tool::handle<desktop::window> win;
    bool is_main = false;
    tool::ustring marked_text;
    bool key_consumed = false; // the input method took the key being handled
    click_counter clicks;
    // The frame code (9, the maximise button) pressed with the main button:
    // the release over it acts, as a button's click.
    int frame_press = 0;
    // A touchpad scroll sequence is under way: X11 reports its deltas and
    // its stop, but no start.
    bool touch_scrolling = false;
    tool::handle<tool::resource> drag_data; // the clipboard::data of the drag over the window

    bool translate(const desktop::input& in);
    bool mouse(const desktop::input& in);
    bool wheel(const desktop::input& in);
    bool key_down(const desktop::input& in);
    bool deliver_chars(tool::wchars text, unsigned alts);
};

// Makes the engine window object of a new native view (a plain osx::view);
// tests install a recording view's maker.
extern view* (*create_window_processor)(const html::window_params& params);

// The engine window object of a native view; null for null or an unknown pointer.
view* osxview(void* native);
// The same, counted while the registry is locked: for threads other than the
// main thread, where the window may close meanwhile.
tool::handle<view> osxview_held(void* native);
// The native view registered at that address, or null.
native_view* find_native_view(void* native);
// The desktop window that shows a view or a popup; null when none does.
desktop::window* desktop_window_of(html::iwindow* w);

// A window for the host (flags of the host API: 0x1 bare view, 0x2 titled,
// 0x4 resizable, 0x8 floating, 0x20 no opacity set-up, 0x40 transparent,
// 0x80 main window, 0x100 panel, 0x200 debug mode, 0x400 option); `r` the
// client rectangle on the screen, null for the primary screen inset by 100.
// Starts hidden with its view started (a bare view is not started).
native_view* create_window(unsigned flags, const html::recti* r);
// A started bare view of window type 4, `r`'s size or 400 × 300.
native_view* create_bare_view(const html::recti* r);
// A script window of the parameters' type; null when it cannot be made.
tool::handle<view> create_frame(const html::window_params& params);

} // namespace osx

namespace html {
// The source of the input event being translated: 0 none, 4 mouse, 5 touch
// or touchpad, 6 keyboard.
int get_current_event_source();
} // namespace html
