#pragma once
// A window manager for the tests' X server, as small as one that frames can
// be: each window that asks to be mapped goes into a frame of its own (a
// title band above it, a border round the rest), told by _NET_FRAME_EXTENTS;
// its moves and resizes place the frame as ICCCM's north-west gravity asks,
// and it gets the keyboard when it shows. What the window's hints said when
// it asked to be mapped is kept for the test to read. It runs on a
// connection of its own, pumped from the program's loop.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <vector>

namespace gtk_test {

class framing_window_manager {
public:
    static constexpr int left = 3, right = 3, top = 22, bottom = 3; // the frame's extents

    // Takes over the display's root; false (operator bool) when another
    // window manager has it. The loop pumps it every few milliseconds.
    explicit framing_window_manager(Display* app_display);
    // Frees the windows it framed, where they are, and leaves the root to
    // no window manager.
    ~framing_window_manager();
    framing_window_manager(const framing_window_manager&) = delete;
    framing_window_manager& operator=(const framing_window_manager&) = delete;
    explicit operator bool() const { return d && redirected; }

    // A window's hints as they stood when it asked to be mapped.
    struct hints {
        Window window = 0;
        Atom type = 0;           // the first of _NET_WM_WINDOW_TYPE; 0 without
        long motif[5] = {};      // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status
        bool has_motif = false;
        XSizeHints size{};       // WM_NORMAL_HINTS
        Window transient_for = 0;
    };
    // The hints of the window's last request to be mapped; null when it made none.
    const hints* asked(Window w) const;
    // The frame around the window; 0 when it has none.
    Window frame_of(Window w) const;
    Atom atom(const char* name) { return XInternAtom(d, name, False); }
    // Handles what has come.
    void pump();

private:
    struct framed {
        Window client, frame;
    };
    void manage(Window w);
    void configure(const XConfigureRequestEvent& e);
    void release(Window w, bool destroyed);
    void tell_place(Window w); // the synthetic ConfigureNotify ICCCM asks for
    static gboolean on_tick(gpointer self);

    Display* d = nullptr;
    Window root = 0, check = 0;
    bool redirected = false;
    guint tick = 0;
    std::vector<hints> requests;
    std::vector<framed> frames;
};

// Whether GDK believes in a window manager that tells the frame's extents:
// it learns of one coming or going from the root's properties, turns later.
bool gdk_sees_a_framing_window_manager();

} // namespace gtk_test
