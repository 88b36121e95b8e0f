#pragma once
// desktop::window: a top-level native window of a desktop back end (a
// GtkWindow with one drawing widget and an input-method context, or a
// headless off-screen window whose state and pixels tests read), and
// desktop::window_sink, through which the window reports what happens to it.
// desktop::input is the record of one input event as GDK reports it; GTK
// fills it, headless tests feed it, the platform layer translates it.
//
// Coordinates are integer pixels, origin at the top left of the primary
// screen; positions in input records are relative to the client area.
#include "platform/desktop/records.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace raster {
class image;
}

namespace desktop {

class menu;

// One input event. Modifier and button bits carry GDK's own values.
struct input {
    enum kind_t : uint8_t {
        button_press,
        button_release,
        motion,
        scroll,
        key_press,
        key_release,
        pinch, // a touchpad pinch; `phase` and `scale`
        touch_begin,
        touch_end,
    };
    enum modifier : unsigned {
        shift = 1u << 0,
        control = 1u << 2,
        alt = 1u << 3, // Mod1
        button1 = 1u << 8,
        button2 = 1u << 9, // the middle button
        button3 = 1u << 10,
        super = 1u << 26,
        mod4 = 1u << 6, // Super on most keymaps
    };
    enum scroll_t : uint8_t { up, down, left, right, smooth };
    enum phase_t : uint8_t { begin, update, end };

    kind_t kind = motion;
    uint32_t time = 0;  // ms
    double x = 0, y = 0; // in the client area
    unsigned state = 0;  // modifier and button bits
    unsigned button = 0; // 1 left, 2 middle, 3 right
    // Scrolling: the direction, smooth deltas (a wheel notch is 1, y down
    // positive), whether a touchpad sent them, and a touchpad's stop event.
    scroll_t direction = smooth;
    double dx = 0, dy = 0;
    bool touchpad = false;
    bool is_stop = false;
    // Keys: the X11 hardware key code, the key symbol and its character
    // (0 when it has none).
    unsigned keycode = 0;
    unsigned keyval = 0;
    char32_t unicode = 0;
    // Pinch.
    phase_t phase = begin;
    double scale = 1;
};

// Data offered on the clipboard or in a drag: one target ("UTF8_STRING",
// "text/html", "text/uri-list" ...) with its bytes.
struct transfer {
    tool::string target;
    tool::array<unsigned char> bytes;
};
using transfer_list = tool::array<transfer>;

// Drag actions, the engine's bits: 1 copy, 2 move, 4 link.
enum drag_action : unsigned {
    drag_copy = 1,
    drag_move = 2,
    drag_link = 4,
};

enum class drag_phase : uint8_t { enter, over, leave, drop };

// Window states as the desktop reports them.
enum window_state : unsigned {
    minimized = 1,
    maximized = 2,
    fullscreen = 4,
};

class window_sink {
public:
    virtual ~window_sink() = default;
    // Paint the dirty rectangle (client coordinates); `ctx` is the back end's
    // drawing context (a cairo_t for GTK), null headless.
    virtual void on_draw(void* ctx, const recti& dirty) = 0;
    // The user asks to close: true lets the window close.
    virtual bool on_close_request() = 0;
    // The window goes away; nothing is reported after this.
    virtual void on_closed() = 0;
    virtual void on_focus(bool in) = 0;
    // The state bits changed from `old_state`.
    virtual void on_state(unsigned old_state, unsigned new_state) = 0;
    // The window moved or its client area changed size.
    virtual void on_configure(bool moved, bool resized) = 0;
    virtual void on_scale_changed() = 0;
    // True when handled.
    virtual bool on_input(const input& in) = 0;
    // The input method's composition changed / committed text.
    virtual void on_preedit(tool::wchars text) = 0;
    virtual void on_commit(tool::wchars text) = 0;
    // The text on both sides of the caret the input method asks about;
    // false when the focus holds no text.
    virtual bool on_retrieve_surrounding(tool::ustring& before, tool::ustring& after) { return false; }
    // Removes up to `before` units in front of the caret and `after` behind it.
    virtual bool on_delete_surrounding(int before, int after) { return false; }
    // A drag from anywhere over the client area: `offer` is what it carries,
    // fetched before enter and null for leave; `actions` comes in as what the
    // source allows and goes out as what the window would do (0 refuses).
    // Enter and over answer whether the window accepts, drop whether it took
    // the data.
    virtual bool on_drag(drag_phase phase, const transfer_list* offer, pointi pos, unsigned& actions) { return false; }
    // The pointer may have left the window (windows whose reports_pointer_leave
    // answers true say so; the sink looks where the pointer is).
    virtual void on_pointer_left() {}
    // The window was moved to another desktop (workspace).
    virtual void on_space_changed() {}
    // A window made with holds_pointer: the user pressed a button outside
    // every window of the application (the desktop, another program).
    virtual void on_press_outside() {}
};

// How a window is made.
struct window_spec {
    recti client;           // the client area on the screen
    bool decorated = true;  // title bar and borders
    bool resizable = true;
    bool keep_above = false;
    bool utility = false;   // a utility (panel) window
    bool rgba = false;      // a visual with alpha
    bool popup = false;     // undecorated, outside the window manager's list
    bool dialog = false;    // a dialog: a title and a close box, nothing to minimise or maximise
    // A menu: while it is shown, a press outside the application's windows
    // is told to it (the sink's on_press_outside), and still goes where it went.
    bool holds_pointer = false;
    class window* transient_for = nullptr; // owned windows and dialogs stay above their owner
};

class window : public tool::resource {
public:
    // The sink stops hearing of the window after on_closed or detach.
    void detach() { sink = nullptr; }

    // The window frame and the client area on the screen.
    virtual recti frame() = 0;
    virtual recti client_rect() = 0;
    // The frame's thickness around the client area {left, top, right, bottom}.
    virtual recti decoration() = 0;
    // Moves and sizes the window frame.
    virtual void set_frame(const recti& r) = 0;
    // Moves and sizes the client area: the frame around it is the
    // decoration's.
    virtual void set_client(const recti& r) {
        const recti d = decoration();
        set_frame(recti(r.s.x - d.s.x, r.s.y - d.s.y, r.e.x + d.e.x, r.e.y + d.e.y));
    }

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool is_visible() = 0;
    // window_state bits.
    virtual unsigned state() = 0;
    virtual void minimize(bool on) = 0;
    virtual void maximize(bool on) = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual void activate() = 0;
    // Puts the window above the others without giving it the focus.
    virtual void raise() {}

    virtual void set_title(tool::wchars text) = 0;
    virtual tool::ustring title() = 0;
    virtual void set_resizable(bool on) = 0;
    virtual bool resizable() = 0;
    virtual void set_keep_above(bool on) = 0;
    virtual void set_decorated(bool on) = 0;
    // The window's icon (null: none); false when it cannot.
    virtual bool set_icon(const pixel_buffer* icon) { return false; }

    // The client area's size limits (0: no limit on that axis) and the
    // width over height it keeps (0: none), as window-manager hints.
    virtual void set_size_hints(sizei min, sizei max, float aspect) {}
    // Whether the window manager offers to minimise and to maximise it.
    virtual void set_functions(bool minimizable, bool maximizable) {}
    // Makes the window modal and transient for `owner` (null: free again).
    virtual void set_modal(window* owner, bool on) {}
    // Asks the user to look at the window (the urgency hint) or stops asking.
    virtual void set_urgent(bool on) {}
    // The window manager's interactive move or resize of the window, started
    // from the button press or pointer motion being handled. `edge` is the
    // keypad point of the side or corner dragged (7 8 9 top, 4 6 sides, 1 2 3
    // bottom). False when none can start (no event being handled).
    virtual bool begin_move() { return false; }
    virtual bool begin_resize(int edge) { return false; }
    // The window manager's window menu (move, size, close…) at the press
    // being handled; false when none shows.
    virtual bool show_window_menu() { return false; }
    // Keeps the window above `owner` and with it (null: on its own again).
    virtual void set_transient_for(window* owner) {}
    // An undecorated window's visual gets an alpha channel (only before the
    // window is first shown); answers whether the window has one.
    virtual bool set_transparent(bool on) { return false; }
    // With force the window goes at once; else the sink is asked first.
    virtual void close(bool force) = 0;
    // Marks the client rectangle for repaint / draws what is marked now.
    virtual void invalidate(const recti& r) = 0;
    virtual void update() = 0;
    // Copies the part `r` (layout pixels) of the client image, which has
    // scale() device pixels per layout pixel, into the drawing context of on_draw.
    virtual void present(void* ctx, raster::image* img, const recti& r) = 0;
    // A client image of w × h device pixels, its content undefined, for
    // present() to show from the drawing context `ctx` of on_draw (may be
    // null). The default is an image of the process's own memory, in huge
    // pages where it is large.
    virtual tool::handle<raster::image> make_buffer(void* ctx, int w, int h);
    // An image to take the place of `current` from the next frame on, its
    // size and content the same, or null to keep `current` (the default).
    virtual tool::handle<raster::image> replace_buffer(raster::image* current);
    // Device pixels per layout pixel.
    virtual int scale() = 0;
    // The pointer on the screen.
    virtual pointi pointer() = 0;
    // The window tells its sink when the pointer leaves it, so that nothing
    // has to poll the pointer while it is inside.
    virtual bool reports_pointer_leave() { return false; }
    // Whether the window is the topmost at the screen point.
    virtual bool is_at(pointi p) {
        recti f = frame();
        return p.x >= f.s.x && p.x < f.e.x && p.y >= f.s.y && p.y < f.e.y;
    }
    // Text input through the input method; false turns it off.
    virtual void enable_ime(bool on) {}
    // Offers the key event being handled to the input method; true when it took it.
    virtual bool filter_key(const input& in) { return false; }
    // Drags the offer out of the window from the press being handled, the
    // icon (premultiplied; may be null) under the pointer at `hot`, and turns
    // the main context until the drag ends. Answers the drag_action done, 0
    // when nothing took the data, -1 when no drag could start.
    virtual int drag(const transfer_list& offer, unsigned actions, const pixel_buffer* icon, pointi hot) { return -1; }
    // The native handle (a GdkWindow), null headless.
    virtual void* native() { return nullptr; }
    // A host's native view (a GtkWidget*) kept over the client area: placed
    // at the client rectangle `r` and shown or hidden. The window never owns
    // it; a view that has a parent elsewhere is left alone.
    virtual void place_child(void* view, const recti& r, bool shown) {}
    // The window's menu bar (a menu made with `bar`), shown above the client
    // area and holding its items' key accelerators; null removes it. The
    // window keeps a reference.
    virtual void set_menu_bar(menu* bar) {}

protected:
    window_sink* sink = nullptr;
};

} // namespace desktop
