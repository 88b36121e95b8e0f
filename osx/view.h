#pragma once
// osx::view: the platform layer of the per-window document host, over the
// script view. It gives the engine what it needs of the system for one
// window: timers, the idle timer and the animation-frame source (all GLib
// timeouts on the main context, so nested loops keep them firing), window
// metrics, resolution, closing and hot keys. The native window itself (GTK or
// headless) comes with the window layer; until then the geometry is the
// view's own record.
//
// Timer and idle callbacks carry the native handle and find the live view in
// the registry of views, so a callback for a closed window does nothing.
// Everything runs on the main thread except do_request_idle, which any thread
// that posts work may reach (it runs under the view's mutex).
#include <utility>
#include "engine/xdomjs/window/xview.h"
#include "tool/hash_table.h"

namespace gool {
class cursor;
class graphics;
class image;
}
namespace desktop {
class window;
class tray_icon;
struct input;
struct pointi;
}
namespace html::behavior {
class windowed;
}

namespace osx {

class popup;

// One running timer of a view: the GLib source, the timer's id and the next
// timer of the same view (the newest first). Each running timer also holds a
// reference to its view.
class timer_def : public tool::resource {
public:
    ~timer_def() override;
    // Destroys the source; the timer never fires again.
    void cancel();

    void* source = nullptr; // GSource*, owned
    uint64_t id = 0;
    tool::handle<timer_def> next;
};

class view : public qjs::xview {
public:
    // The animation-frame source's timer id.
    static constexpr uint64_t frame_timer_id = ~uint64_t(0);
    // The idle timer's and the frame source's period.
    static constexpr unsigned frame_ms = 16;

    view();
    explicit view(const html::window_params& params);
    ~view() override;

    // The live platform view registered under the native handle, counted;
    // null when the window has gone.
    static tool::handle<view> live(void* native);

    // --- Timers.
    // With ms above 0 starts a repeating timer calling on_timer(id) (the frame
    // source for frame_timer_id); with 0 stops the timer of that id. A timer
    // that cannot be made is reported to the debug output and left out.
    void set_timer(uint64_t id, uint32_t ms, uint64_t& unused) override;
    // One firing of the timer whose source is `source`, with every other
    // timer of the view due by then (fire_due_timers).
    void handle_timer(void* source);
    // Timers that came due together fire by due time, ties in start order:
    // their sources would run in the order they were made, so after a busy
    // stretch a long timer started first would run before a short one.
    void fire_due_timers(uint64_t fired);
    void stop_timers();
    // The ids of the running timers, the newest first.
    tool::array<uint64_t> timer_ids() const;
    // The view's pointer watch (its own timer 11, started when the pointer
    // enters) polls whether the pointer is still over the window. A window
    // that reports the pointer leaving gets no polling timer for it: the
    // watch's check runs when the window says the pointer left (pointer_left).
    html::timer_def* start_timer(html::element* el, uint32_t ms, uint64_t id, html::TIMER_KIND kind) override;
    // Runs the pointer watch's check once. When the pointer is then still
    // counted over the view, it is over a popup or an owned window, whose
    // leave this window does not hear: the watch polls until the pointer
    // is back over the window or gone.
    void pointer_left();
    static constexpr uint64_t pointer_watch_id = 11;
    // True when it was not pending; the frame source starts when it is not running.
    bool request_animation_frame() override;

    // --- Idle.
    // Arms the repeating 16 ms idle timer unless armed.
    void do_request_idle() override;
    // Disarms it, unless idle work remains and the view is not stopped.
    void stop_request_idle();
    // The idle timer's source, or null when not armed.
    void* idle_timer() const;

    // --- Metrics, resolution, drawing back end.
    int get_window_metrics(int length_special_value) const override;
    // trunc(96 × backing_scale) on both axes.
    gool::sizei physical_pixels_per_inch() const override;
    // The native window's scale factor when there is one.
    float backing_scale = 1;
    float backing_scale_factor() override { return backing_scale; }
    // The graphics layer the window draws with and its name; the back end's
    // window answers its device's.
    virtual int graphics_caps() { return 1; }
    tool::ustring graphics_backend() override { return u"cairo-raster"; }
    // 2 for a dialog window, else 1.
    int window_kind() const override { return window_type == html::DIALOG_WINDOW ? 2 : 1; }

    // --- Closing.
    // Posts a close request unless one is asking the document; true when posted.
    bool ask_close_window() override;
    // Nothing during an animation step; else asks the document and closes
    // the window when it agrees.
    void rq_close_window();
    // Closes the window without asking: the view stops and leaves the registry.
    bool close_window() override;
    bool close_in_progress() const { return closing != 0; }

    // --- Hot keys.
    // Grabs the key system-wide under the id: `key` is an engine key code
    // (below 512) that the key table maps to an X11 key code, `modifiers`
    // engine bits (1 Control, 2 Shift, 4 Alt, 0x10 Super). False for a key
    // without an X11 code or one another client holds. A new key under a
    // known id replaces the old one.
    bool register_hot_key(uint64_t id, unsigned key, unsigned modifiers, tool::resource* action) override;
    // Lets the key go; false for an unknown id.
    bool unregister_hot_key(uint64_t id) override;
    // A registered hot key was pressed: the script view's handler runs with
    // it; a false answer drops it. Unknown ids are ignored.
    void on_hot_key(uint64_t id);
    bool has_hot_key(uint64_t id) const;

    // --- Cursor.
    // Makes the cursor current (gool::cursor::set) and shows it on the native
    // window; null is ignored.
    void set_cursor(gool::cursor* c) override;
    // The native window's GdkWindow, set by the window layer; null headless.
    void* gdk_window = nullptr;

    // --- Nested loops and modal windows (view_loops.cpp).
    // Turns the application's main context from inside a call: timers, idle
    // work and posted work of every view go on. Each turn of manners 0-2 (at
    // most turn_ms) is followed by every view's idle pass, the newest view
    // first. 0 ends after a turn that dispatched something, 1 after one turn,
    // 2 after a turn that dispatched nothing (all true); 3 the drag loop
    // (below); 4 runs the task queue's posted work once and answers whether
    // its loop lives; any other manner runs one turn and answers false.
    // False at once for a stopped view or one without a native view, and
    // false when the window closes meanwhile.
    bool do_event(html::DO_EVENT_MANNER manner, bool& result) override;
    static constexpr int turn_ms = 20;
    // The drag loop: pointer and keyboard grabbed, the closed-hand cursor
    // shown, until the button is released (true) or Escape is pressed (true,
    // `result` false); other keys and moves reach the window as usual.
    struct drag_state {
        bool done = false, cancelled = false;
    };
    drag_state* dragging = nullptr; // while a drag loop runs
    // Drags the data out from the press being handled through the native
    // window, the image held at the hot spot: true when it was dropped, the
    // action done in `mode`. False when the data offers nothing or no drag
    // can start (no native window).
    bool do_drag(html::clipboard::data* data, unsigned& mode, html::element* source, gool::bitmap* image,
                 html::pointi hot_spot) override;
    // The element whose drag runs now: a drop of it onto this window is the
    // element's own (an editor moves its selection).
    tool::weak_handle<html::element> drag_source;
    // Shows the window modal and transient for its owner (a minimised or
    // hidden owner is shown first, and is disabled meanwhile) and turns the
    // loop until the window closes; true when it left a return value. False
    // at once for a window that cannot take the focus.
    bool show_modal() override;

    // --- File and folder questions (view_dialogs.cpp), modal for the window.
    tool::array<tool::ustring> ask_file_name(html::AFN_MODE mode, tool::wchars caption, tool::wchars initial_path,
                                             tool::wchars default_ext, tool::wchars filter) override;
    bool ask_folder_name(tool::wchars caption, tool::ustring& path) override;

    // --- System menus (sys_menu.cpp).
    // The element the window's menu bar was built from ("sys-menu-bar").
    tool::weak_handle<html::element> menu_bar_element;
    // An item of the menu bar was chosen (`tag` is its element's unique id):
    // posts "click" (11) to the item's element. False when the view has no
    // menu-bar element, it has no sys-menu behavior or the item is gone.
    bool on_menu_item_click(int64_t tag);
    // The same search: true when the item's element is there and enabled.
    bool is_menu_item_enabled(int64_t tag);

    // --- Tray icon: the desktop's status icon of the window; a click posts
    // "trayiconclick", a double click "trayicondoubleclick".
    bool trayicon_setup(const tray_icon_params& p) override;
    bool trayicon_remove() override;
    bool trayicon_place(html::recti& out) override;

    // --- Life.
    // The view's own stop, then the idle timer and every timer; the hot
    // keys and the tray icon go.
    void stop() override;
    // The script view's answer; an activated window keeps the windows it
    // owns above it.
    bool on_activate(int mode) override;

    // --- Geometry (view_window.cpp): the native window's, else the view's
    // own record (a view that no native view carries).
    html::pointi screen_pos() override;
    html::pointi client_screen_pos() override;
    // The pointer relative to the client area.
    html::pointi cursor_pos() override;
    html::sizei client_dim() override;
    html::sizei window_dim() override;
    // Marks the native window; while painting, the view also redraws
    // frame_ms later, so that a change made during painting is drawn.
    void invalidate(const html::recti& r) override;
    void update() override;
    // The work area of the screen under the window.
    html::recti screen_workarea() override;
    bool is_window_visible() override;
    bool is_at_position(html::pointi screen_point) override;
    html::recti frame{0, 0, 800, 600};
    // The native window's frame and client area on the screen as last
    // known: after the window has gone (a close, a signal), the view's
    // place stays readable to the handlers that run until it stops.
    void remember_place();
    html::recti last_frame;

    // The native view carrying this view, or null.
    class native_view* native_view() const;
    desktop::window* native_window() const;

    // --- Popups (view_popups.cpp).
    // A new platform popup, not yet shown; the raster window makes its own kind.
    virtual tool::handle<popup> make_popup();
    // Makes the popup window of the element: its root, anchor and saved focus
    // set, in the view's popup list, placed by `placement` and shown there;
    // null when the placement closed it or no native window could be made.
    tool::handle<html::iwindow> create_window(html::element* el, html::element* anchor, int window_type, int mode,
                                              std::function<html::recti()> placement) override;
    // The view's close, then the native window goes and the pointer is
    // looked at again.
    bool close_popup(html::element* el, bool restore_focus) override;
    // Moves every popup window to its root's outline box on screen and
    // every host view over its element's content box (hidden while the
    // element is not visible); windows whose root is gone leave the list.
    void replace_windowed() override;
    void place_host_view(html::behavior::windowed& w, html::element* root);

    // --- Window (view_window.cpp).
    html::recti window_decoration() override;
    // Sets the placement mark to 1; grows a client rectangle by the decoration.
    bool move_window(const html::recti& r, bool client) override;
    tool::ustring get_window_title() override;
    bool set_window_title(tool::wchars text) override;
    // 0 without a window, 2 minimised, 4 hidden, 5 full screen, 3 maximised, else 1.
    int get_window_state() override;
    // True when the state differed and a change was started.
    bool set_window_state(int state) override;
    html::recti restore_rect; // the frame before maximising, screen coordinates
    // Renders the image into a 256 × 256 bitmap and makes it the application's icon;
    // null removes the window's icon.
    bool set_icon(gool::image* img) override;
    gool::image* get_icon() override { return icon.get(); }
    void set_resizeable(bool on) override;
    // Shows the window; with bring_to_front also raises and focuses it.
    bool activate(bool bring_to_front) override;
    // The platform's media variables over the view's own.
    void init_media_vars() override;
    // A screen, the backing scale or the desktop's theme changed: the media
    // variables anew, and the view's media-change handling.
    void media_changed();
    // Turns text input through the input method on (1) or off (0); 255 unset.
    void enable_ime(bool on) override;
    // A visible window that is not the active one is presented first, so
    // that the focus lands where the user sees it (unless forced).
    bool set_focus(html::element* el, int cause, bool force) override;
    int32_t ime_state = 255;
    // The focus state: 1 active.
    int32_t focus_state = 255;
    bool is_active() const override { return focus_state == 1; }
    // The mouse event being dispatched, null outside its handler.
    const desktop::input* current_event = nullptr;

    // --- Window behaviours (view_window.cpp): kept here and handed to the
    // native window as window-manager hints and functions.
    // The view's own setting, then the window manager's frame only for 0;
    // false for windows that have no frame of their own (types 0, 1, 4, 7).
    bool set_frame_type(int type) override;
    // The window manager moves the window from the press or motion being
    // handled (X11 without one: GDK moves it); false without such an event
    // or a native window.
    bool perform_window_move() override;
    // The desktop's double-click time.
    int dblclick_timeout() override;
    // +infinity, NaN or a ratio not above 0 removes it.
    void aspect_ratio(float ratio) override;
    // +infinity when there is none.
    float aspect_ratio() override { return ratio; }
    // A component of 0 is no limit on that axis; the getters answer false
    // unless both axes are limited.
    void set_min_size(html::sizei sz) override;
    void set_max_size(html::sizei sz) override;
    bool get_min_size(html::sizei& out) override;
    bool get_max_size(html::sizei& out) override;
    bool set_topmost(bool on) override;
    bool get_topmost() override { return topmost; }
    bool set_minimizable(bool on) override;
    bool get_minimizable() override { return minimizable; }
    bool set_maximizable(bool on) override;
    bool get_maximizable() override { return maximizable; }
    // 1 informational, 2 critical: the urgency hint, after cancelling a
    // pending request; any other mode only cancels. True.
    bool request_attention(int mode) override;
    int32_t attention = html::int_undefined; // the pending request's mode
    // Kept and seen by the media variables; X11 draws no blur behind a window.
    bool set_blurbehind(uint32_t code) override;
    html::recti screen_workarea_at(int index) override;

    // --- Drawing. The back end's window renders frames through its device.
    // The graphics being painted into while a frame is drawn.
    gool::graphics* surface() override { return current_surface; }
    // Makes `g` the current graphics; answers the previous one.
    gool::graphics* swap_surface(gool::graphics* g) { return std::exchange(current_surface, g); }
    // The window state the native view keeps; 0 without one.
    int cached_window_state() const override;
    void* refresh_pending = nullptr; // GSource*: the redraw after painting
    html::recti refresh_area;        // what that redraw covers
    // Redraws the area frame_ms from now, once with whatever else came meanwhile.
    void refresh_later(const html::recti& area);

protected:
    // A new repeating GLib timeout of `ms` on the main context, calling
    // `callback` with the native handle; null when it cannot be made.
    virtual void* create_platform_timer(uint32_t ms, int (*callback)(void*));

private:
    struct hot_key : tool::resource {
        unsigned keycode = 0, modifiers = 0; // X11's
        uint64_t id = 0;
        void* native = nullptr; // the view's native handle
        tool::handle<tool::resource> action;
    };
    static void hot_key_pressed(void* record);
    void release_hot_keys();
    tool::handle<desktop::tray_icon> tray;
    static void tray_clicked(void* native, desktop::pointi at, unsigned buttons, int clicks);
    tool::handle<timer_def> timers_head;
    uint64_t pointer_watch = 0;     // the uid of the last pointer watch started
    uint32_t pointer_watch_ms = 0;  // its polling period
    bool quiet_watch = false;       // the watch being started gets no platform timer
    bool pointer_watch_running() const;
    void* idle_source = nullptr; // GSource*, under `guard`
    uint8_t closing = 0;
    tool::hash_table<unsigned long long, tool::handle<hot_key>> hot_keys{8};
    gool::graphics* current_surface = nullptr;
    tool::handle<gool::image> icon;
    float ratio = __builtin_inff();
    // Set while show_modal runs; the window's return value is looked at when
    // it stops, before the document goes.
    bool in_modal = false, modal_retval = false;
    bool drag_loop(bool& result);
    html::sizei min_size, max_size;
    bool topmost = false, minimizable = true, maximizable = true;
    bool transparent_frame = false; // frame type 1 made the window layered
    void push_size_hints();
    void animation_step();
};

} // namespace osx
