/*
 * Plays the X server's window manager from a second connection inside the test process. The
 * constructor claims the root's substructure redirection, publishes the properties GDK looks for
 * and starts a timer, whose ticks drain the waiting events in pump(). A map request records the
 * window's hints and puts it into a frame, a configure request becomes a place for the frame and a
 * size for the client, and an unmapped or destroyed client gives up its frame. The list of client
 * and frame pairs decides which path a window takes.
 */
#include "tests/platform/gtk/framing_window_manager.h"
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <algorithm>

namespace gtk_test {

namespace {

// Xlib's error handler is the process's: while the manager talks to the
// server its errors (a window gone before its frame came) are counted here
// and go no further, and the program's handler is back before the loop goes on.
int errors = 0;
int count_error(Display*, XErrorEvent*) {
    ++errors;
    return 0;
}

// Xlib reports errors late, when replies or events are read. The sync in the destructor draws out
// those of the requests made so far, so that they meet count_error and not the program's handler,
// which by default ends the process.
struct own_errors {
    Display* d;
    XErrorHandler was;
    explicit own_errors(Display* dpy) : d(dpy), was(XSetErrorHandler(count_error)) {}
    ~own_errors() {
        XSync(d, False);
        XSetErrorHandler(was);
    }
};

} // namespace

framing_window_manager::framing_window_manager(Display* app_display) : d(XOpenDisplay(DisplayString(app_display))) {
    if (!d) return;
    root = DefaultRootWindow(d);
    {
        own_errors trap(d);
        errors = 0;
        // Only one client at a time may select redirection on a window; a second gets BadAccess.
        // The sync brings that error in before the count is read.
        XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(d, False);
        redirected = errors == 0;
    }
    if (!redirected) return;
    // What GDK looks for before it believes in a window manager, and reads
    // the frame from its extents.
    check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    // The root and the check window both name the check window, so a client can tell a living
    // manager from a property left on the root by one that has gone.
    const Atom check_atom = atom("_NET_SUPPORTING_WM_CHECK");
    auto* id = reinterpret_cast<unsigned char*>(&check);
    XChangeProperty(d, check, check_atom, XA_WINDOW, 32, PropModeReplace, id, 1);
    Atom supported[] = {atom("_NET_FRAME_EXTENTS"), atom("_NET_WM_WINDOW_TYPE")};
    // Xlib takes format 32 data as an array of C longs, even where a long has 64 bits; Atom and
    // Window are unsigned long and fit.
    XChangeProperty(d, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 2);
    XChangeProperty(d, root, check_atom, XA_WINDOW, 32, PropModeReplace, id, 1);
    XSync(d, False);
    tick = g_timeout_add(5, on_tick, this);
}

framing_window_manager::~framing_window_manager() {
    if (tick) g_source_remove(tick);
    if (!d) return;
    if (redirected) {
        // The trap ends with this block, before XCloseDisplay, because its destructor still syncs
        // the connection.
        own_errors trap(d);
        while (!frames.empty()) release(frames.back().client, false);
        XDeleteProperty(d, root, atom("_NET_SUPPORTING_WM_CHECK"));
        XDeleteProperty(d, root, atom("_NET_SUPPORTED"));
        XDestroyWindow(d, check);
    }
    XCloseDisplay(d);
}

gboolean framing_window_manager::on_tick(gpointer self) {
    static_cast<framing_window_manager*>(self)->pump();
    return G_SOURCE_CONTINUE;
}

// The newest request wins. The pointer leads into the vector, so it holds only until the next map
// request is recorded.
const framing_window_manager::hints* framing_window_manager::asked(Window w) const {
    for (auto i = requests.rbegin(); i != requests.rend(); ++i)
        if (i->window == w) return &*i;
    return nullptr;
}

Window framing_window_manager::frame_of(Window w) const {
    for (const framed& f : frames)
        if (f.client == w) return f.frame;
    return 0;
}

void framing_window_manager::pump() {
    if (!*this) return;
    own_errors trap(d);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case MapRequest: manage(e.xmaprequest.window); break;
        case ConfigureRequest: configure(e.xconfigurerequest); break;
        // A framed window withdrawn or gone takes its frame with it.
        case UnmapNotify:
            // A client's withdrawal is reported through its frame. Reports through the root are
            // passed over, among them the synthetic one ICCCM has a client send there.
            if (e.xunmap.event != root && frame_of(e.xunmap.window)) release(e.xunmap.window, false);
            break;
        case DestroyNotify:
            if (frame_of(e.xdestroywindow.window)) release(e.xdestroywindow.window, true);
            break;
        default: break;
        }
    }
}

void framing_window_manager::manage(Window w) {
    hints h;
    h.window = w;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom("_NET_WM_WINDOW_TYPE"), 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success && data) {
        if (count == 1) h.type = reinterpret_cast<Atom*>(data)[0];
        XFree(data);
    }
    data = nullptr;
    const Atom motif = atom("_MOTIF_WM_HINTS");
    if (XGetWindowProperty(d, w, motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success && data) {
        h.has_motif = format == 32 && count == 5;
        if (h.has_motif) std::copy_n(reinterpret_cast<long*>(data), 5, h.motif);
        XFree(data);
    }
    long supplied = 0;
    XGetWMNormalHints(d, w, &h.size, &supplied);
    XGetTransientForHint(d, w, &h.transient_for);
    requests.push_back(h);

    if (frame_of(w)) {
        XMapWindow(d, w);
        return;
    }
    XWindowAttributes at{};
    if (!XGetWindowAttributes(d, w, &at)) return;
    // The frame's outer corner where the window asked to be.
    const Window f = XCreateSimpleWindow(d, root, at.x, at.y, unsigned(at.width + left + right),
                                         unsigned(at.height + top + bottom), 0, 0, 0x808080);
    // The frame becomes the client's parent, so without redirection here too the client's later
    // requests would be carried out by the server unseen, and its unmapping would go unreported.
    XSelectInput(d, f, SubstructureRedirectMask | SubstructureNotifyMask);
    // Should this connection end first, the window goes back to the root.
    XAddToSaveSet(d, w);
    XReparentWindow(d, w, f, left, top);
    const long extents[] = {left, right, top, bottom};
    XChangeProperty(d, w, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extents), 4);
    frames.push_back({w, f});
    XMapWindow(d, w);
    XMapWindow(d, f);
    // X refuses the focus to a window that is not viewable, so both maps come first.
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    tell_place(w);
}

void framing_window_manager::configure(const XConfigureRequestEvent& e) {
    const Window f = frame_of(e.window);
    if (!f) { // not mapped yet: as asked
        XWindowChanges c{};
        c.x = e.x, c.y = e.y, c.width = e.width, c.height = e.height;
        c.border_width = e.border_width, c.sibling = e.above, c.stack_mode = e.detail;
        XConfigureWindow(d, e.window, unsigned(e.value_mask), &c);
        return;
    }
    Window r = 0;
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0, b = 0, depth = 0;
    XGetGeometry(d, f, &r, &fx, &fy, &fw, &fh, &b, &depth);
    // What the request leaves out keeps its present value: a frame of 306 x 225 holds a client of
    // 306 - 3 - 3 = 300 by 225 - 22 - 3 = 200.
    int w = int(fw) - left - right, h = int(fh) - top - bottom;
    if (e.value_mask & CWX) fx = e.x;
    if (e.value_mask & CWY) fy = e.y;
    if (e.value_mask & CWWidth) w = e.width;
    if (e.value_mask & CWHeight) h = e.height;
    XMoveResizeWindow(d, f, fx, fy, unsigned(w + left + right), unsigned(h + top + bottom));
    XResizeWindow(d, e.window, unsigned(w), unsigned(h));
    tell_place(e.window);
}

void framing_window_manager::tell_place(Window w) {
    Window r = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, b = 0, depth = 0;
    if (!XGetGeometry(d, w, &r, &x, &y, &width, &height, &b, &depth)) return;
    // XGetGeometry gave the place inside the frame, (3, 22); this turns it into the root's. With
    // the frame's corner at 150, 120 the client is told 153, 142.
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = w;
    e.xconfigure.window = w;
    e.xconfigure.x = x, e.xconfigure.y = y;
    e.xconfigure.width = int(width), e.xconfigure.height = int(height);
    XSendEvent(d, w, False, StructureNotifyMask, &e);
}

void framing_window_manager::release(Window w, bool destroyed) {
    auto i = std::find_if(frames.begin(), frames.end(), [&](const framed& f) { return f.client == w; });
    if (i == frames.end()) return;
    const Window f = i->frame;
    frames.erase(i);
    if (!destroyed) {
        Window r = 0;
        int fx = 0, fy = 0;
        unsigned fw = 0, fh = 0, b = 0, depth = 0;
        XGetGeometry(d, f, &r, &fx, &fy, &fw, &fh, &b, &depth);
        // The client leaves before the frame is destroyed, since destroying a window destroys its
        // children; it lands at the frame's outer corner.
        XReparentWindow(d, w, root, fx, fy);
        XDeleteProperty(d, w, atom("_NET_FRAME_EXTENTS"));
        XRemoveFromSaveSet(d, w);
    }
    XDestroyWindow(d, f);
}

bool gdk_sees_a_framing_window_manager() {
    GdkAtom extents = gdk_atom_intern_static_string("_NET_FRAME_EXTENTS");
    return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(), extents);
}

} // namespace gtk_test
