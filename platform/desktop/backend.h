#pragma once
// desktop::backend: what the platform layer asks of the desktop it runs on:
// the screens, the desktop settings and the state of the keys. Two back ends
// stand behind it: GTK 3 on GDK's X11 back end when a display opens, else a
// headless desktop of fixed figures. The back end is chosen when the
// application object is made (tests choose one explicitly); both run on the
// one GLib main context that the application loop turns.
//
// Coordinates are integer pixels, origin at the top left of the primary
// screen, y pointing down: X11's own convention, so nothing is flipped.
#include "platform/desktop/records.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace desktop {

class menu;
struct menu_owner;
class window;
class window_sink;
struct window_spec;
struct transfer;

// One monitor.
struct screen {
    recti monitor;           // the whole monitor
    recti workarea;          // less panels and docks
    float scale = 1;         // device pixels per layout pixel
    int depth = 24;          // bits per pixel
    int width_mm = 0;        // physical size; 0 when unknown
    int height_mm = 0;
    tool::ustring name;      // the connector or model name; may be empty
};

// Settings of the desktop the documents follow.
struct settings {
    tool::ustring ui_font = u"sans-serif"; // family of the user-interface font
    int ui_font_size = 13;                  // in pixels
    unsigned double_click_ms = 400;
    int double_click_distance = 5;          // pixels the pointer may move between clicks
    bool dark_theme = false;
};

// One entry of a chooser's type list: its caption and its glob patterns.
struct file_filter {
    tool::ustring caption;
    tool::array<tool::ustring> patterns;
};

// A file or folder question to the user, modal for `parent`.
struct file_question {
    enum kind_t : uint8_t { open, open_several, save, choose_folder };
    kind_t kind = open;
    tool::ustring title;
    tool::ustring folder;                  // where the chooser opens; empty: its own choice
    tool::ustring name;                    // the proposed file name (save)
    tool::array<tool::ustring> extensions; // allowed extensions without the dot; empty: any file
    tool::array<file_filter> filters;      // the type list, in order; empty: any file
    class window* parent = nullptr;
};

// An icon in the status area.
class tray_icon : public tool::resource {
public:
    // The image (null keeps the last) and, when not empty, the tooltip;
    // false when the image cannot be shown.
    virtual bool set(const pixel_buffer* image, tool::wchars tooltip) = 0;
    // Where it shows on the screen; false when it does not show.
    virtual bool place(recti& out) = 0;
};

class backend : public tool::resource {
public:
    // "gtk" or "headless".
    virtual const char* name() const = 0;
    // The monitors, the primary one first; may be empty.
    virtual tool::array<screen> screens() = 0;
    virtual settings desktop_settings() = 0;
    // A compositing manager blends windows by their alpha; without one the
    // see-through pixels of a window show black.
    virtual bool composited() { return true; }

    // A named colour of the desktop's theme ("theme_bg_color",
    // "theme_selected_bg_color", "borders" ...) as 0xAARRGGBB; false when the
    // theme has no colour of that name.
    virtual bool theme_color(const char* name, uint32_t& argb) { return false; }
    // Shows the cursor on a native window (a GdkWindow); nothing without one.
    virtual void show_cursor(void* window, const cursor_shape* c) {}
    // The icon of an existing file (`by_file`) or of a file type (the text
    // after the last dot of a name, maybe empty) at the size, into pixels
    // of `out`; false when there is no icon or no icon theme.
    virtual bool file_icon(const tool::ustring& path_or_type, bool by_file, sizei size, pixel_store& out) {
        return false;
    }

    // Asks the question and waits for the answer while the main context
    // keeps turning: the chosen paths in the chooser's order, empty when
    // cancelled (and always without a chooser).
    virtual tool::array<tool::ustring> ask(const file_question& q) { return {}; }
    // Sends all pointer and keyboard input to the window's own handling,
    // showing the cursor, until release_input; false when it cannot.
    virtual bool grab_input(window* w, const cursor_shape* c) { return false; }
    virtual void release_input() {}
    // A system-wide key: the X11 key code with modifier bits (GDK's: shift,
    // control, Mod1, Mod4), taken also with Caps Lock and Num Lock on; each
    // press calls pressed(data). False when another client holds it or the
    // back end has no such keys. ungrab_key lets it go.
    using key_handler = void (*)(void* data);
    // The application's icon in the desktop's status area (the tray), shown
    // until the handle goes; its clicks call clicked(data, screen point,
    // button bits (1 main, 2 right, 4 middle), 1 or 2 clicks). Null when
    // the desktop has no status area.
    using tray_handler = void (*)(void* data, pointi at, unsigned buttons, int clicks);
    virtual tool::handle<class tray_icon> create_tray_icon(tray_handler clicked, void* data) { return nullptr; }
    virtual bool grab_key(unsigned keycode, unsigned modifiers, key_handler pressed, void* data) { return false; }
    virtual void ungrab_key(unsigned keycode, unsigned modifiers) {}

    // --- The system clipboard.
    // The targets its owner offers, in the owner's order; empty when nobody
    // owns it or the owner does not answer in time.
    virtual tool::array<tool::string> clipboard_targets() { return {}; }
    // One target's bytes, waiting at most clipboard_wait_ms for the owner;
    // false when none came.
    virtual bool clipboard_read(tool::chars target, tool::array<unsigned char>& out) { return false; }
    // Takes the clipboard and offers the list (kept as a counted copy that
    // serves requests until another owner takes over); an empty list leaves
    // the clipboard empty.
    virtual bool clipboard_write(const tool::array<transfer>& offer) { return false; }
    // A megabyte comes in pieces, each a round trip to the owner: a busy
    // owner needs more than a second for it, and a paste given up is lost.
    static constexpr unsigned clipboard_wait_ms = 3000;

    // A new empty menu (a menu bar with `bar`) whose items report to the
    // owner; the base makes the plain model (desktop/menu.h), which the
    // headless desktop keeps.
    virtual tool::handle<menu> create_menu(bool bar, const menu_owner& owner);

    // The window's close button was pressed and the request still waits for
    // the loop, which a busy script holds up. Leaves the request queued.
    virtual bool close_requested(window* w) { return false; }

    // A new hidden top-level window reporting to the sink; null when it cannot be made.
    virtual tool::handle<window> create_window(const window_spec& spec, window_sink* sink) = 0;
    // The whole screen with the visible windows on it, into pixels of `out`;
    // false for a bad index.
    virtual bool screen_shot(int index, pixel_store& out) = 0;
};

// The chosen back end; null until `choose` or `use` ran.
backend* current();
// Makes the back end current (null: none); tests choose explicitly.
void use(backend* b);
// The GTK back end when a display opens, else the headless one; kept current.
backend* choose();

// The GTK back end, or null when GTK finds no X11 display to open.
tool::handle<backend> open_gtk();
// Puts the variables GTK reads at its start into the environment, once
// (open_gtk withdraws them). A process calls it before it starts threads:
// setenv may move the environment under a thread that reads it.
void prepare_gtk_environment();

// Key state, fed by the back end's own key events: X11 hardware key codes
// (evdev code + 8), below 512.
void set_key_down(unsigned keycode, bool down);
bool is_key_down(unsigned keycode);

} // namespace desktop
