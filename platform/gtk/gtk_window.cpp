#include "platform/gtk/gtk_window.h"
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <gtk/gtk.h>
#include <algorithm>
#include <chrono>
#include <utility>
#include <optional>
#include <vector>
#include "platform/cairo/image.h"
#include "platform/desktop/menu.h"
#include "platform/gtk/gtk_cursors.h"
#include "tool/encodings.h"
#include "tool/utf8.h"

namespace desktop {

namespace {

static_assert(input::shift == GDK_SHIFT_MASK && input::control == GDK_CONTROL_MASK && input::alt == GDK_MOD1_MASK &&
              input::button1 == GDK_BUTTON1_MASK && input::button2 == GDK_BUTTON2_MASK &&
              input::button3 == GDK_BUTTON3_MASK && input::super == GDK_SUPER_MASK && input::mod4 == GDK_MOD4_MASK);

tool::ustring wide(const char* utf8) { return utf8 ? tool::ustring(tool::chars(utf8)) : tool::ustring(); }

unsigned states_of(GdkWindowState s) {
    unsigned out = 0;
    if (s & GDK_WINDOW_STATE_ICONIFIED) out |= window_state::minimized;
    if (s & GDK_WINDOW_STATE_MAXIMIZED) out |= window_state::maximized;
    if (s & GDK_WINDOW_STATE_FULLSCREEN) out |= window_state::fullscreen;
    return out;
}

class gtk_window : public window {
public:
    gtk_window(const window_spec& spec, window_sink* s);
    ~gtk_window() override;

    recti frame() override;
    recti client_rect() override;
    recti decoration() override;
    // The window manager's frame around the toplevel (none while unmapped),
    // and that with the menu bar above the drawing area: the decoration.
    recti frame_insets();
    // frame_insets, or before the window manager has framed the window the
    // extents its frame will have (expected_insets).
    recti insets();
    recti with_menu_bar(recti insets);
    // Whether the X server shows the window. GTK counts it mapped from the
    // moment it asks; under a window manager the window stands where it was
    // made, unframed, until the manager has framed and mapped it.
    bool placed() const { return server_mapped; }
    // The window manager's frame round a window it has not framed yet: the
    // extents it told for this window (it may on request, before framing),
    // else those of the last window it framed; none for an undecorated one.
    recti expected_insets();
    void set_frame(const recti& r) override;
    void set_client(const recti& r) override;
    void apply_asked_frame();
    // Moves and sizes the toplevel for the frame r, given the window
    // manager's insets as read once by the caller.
    void place_frame(const recti& r, const recti& wm);
    void show() override { if (top) gtk_widget_show_all(top); }
    void hide() override { if (top) gtk_widget_hide(top); }
    bool is_visible() override { return top && gtk_widget_get_visible(top); }
    unsigned state() override;
    void minimize(bool on) override { if (top) on ? gtk_window_iconify(gw()) : gtk_window_deiconify(gw()); }
    void maximize(bool on) override { unmapped.reset(); frame_to_apply.reset(); if (top) on ? gtk_window_maximize(gw()) : gtk_window_unmaximize(gw()); }
    void set_fullscreen(bool on) override { unmapped.reset(); frame_to_apply.reset(); if (top) on ? gtk_window_fullscreen(gw()) : gtk_window_unfullscreen(gw()); }
    void activate() override { if (top) gtk_window_present(gw()); }
    void raise() override {
        if (GdkWindow* w = top ? gtk_widget_get_window(top) : nullptr) gdk_window_raise(w);
    }
    void set_title(tool::wchars text) override;
    tool::ustring title() override { return top ? wide(gtk_window_get_title(gw())) : tool::ustring(); }
    void set_resizable(bool on) override {
        unmapped.reset();
        if (!top) return;
        // A resizable window takes its size from the user, not a request.
        if (on) gtk_widget_set_size_request(box, -1, -1);
        gtk_window_set_resizable(gw(), on);
    }
    bool resizable() override { return top && gtk_window_get_resizable(gw()); }
    void set_keep_above(bool on) override { if (top) gtk_window_set_keep_above(gw(), on); }
    void set_decorated(bool on) override { unmapped.reset(); frame_to_apply.reset(); if (top) gtk_window_set_decorated(gw(), on); }
    void set_size_hints(sizei min, sizei max, float aspect) override;
    void set_functions(bool minimizable, bool maximizable) override;
    void set_urgent(bool on) override { if (top) gtk_window_set_urgency_hint(gw(), on); }
    bool begin_move() override;
    bool begin_resize(int edge) override;
    bool show_window_menu() override;
    void set_transient_for(window* owner) override {
        if (!top) return;
        auto* o = dynamic_cast<gtk_window*>(owner);
        gtk_window_set_transient_for(gw(), o && o->top ? o->gw() : nullptr);
    }
    bool set_transparent(bool on) override;
    void set_modal(window* owner, bool on) override {
        if (!top) return;
        auto* o = dynamic_cast<gtk_window*>(owner);
        if (on && o && o->top) gtk_window_set_transient_for(gw(), o->gw());
        gtk_window_set_modal(gw(), on);
    }
    bool set_icon(const pixel_buffer* image) override;
    void close(bool force) override;
    void invalidate(const recti& r) override;
    void update() override;
    void present(void* ctx, raster::image* img, const recti& r) override;
    int scale() override { return top ? gtk_widget_get_scale_factor(top) : 1; }
    pointi pointer() override;
    // X reports every crossing: the pointer leaving the toplevel or the
    // drawing area (for a window or a popup of another client) comes as a
    // leave event.
    bool reports_pointer_leave() override { return true; }
    // GDK's window under the pointer is this one; at a point the pointer is
    // not at (a synthesised event) the frame answers.
    bool is_at(pointi p) override;
    void enable_ime(bool on) override;
    bool filter_key(const input& in) override;
    // The toplevel's GdkWindow: the drawing area shows its cursor.
    void* native() override { return top ? gtk_widget_get_window(top) : nullptr; }
    // Host views go into a fixed layer over the drawing area, made on first use.
    void place_child(void* view, const recti& r, bool shown) override;
    // The bar goes at the top of the window's box, above the drawing area.
    void set_menu_bar(menu* bar) override;

    GtkWindow* gw() const { return GTK_WINDOW(top); }

    GtkWidget* top = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* overlay = nullptr;
    GtkWidget* children = nullptr; // the fixed layer of host views
    GtkWidget* box = nullptr;      // the menu bar, then the overlay
    tool::handle<menu> bar;
    tool::array<GtkAccelGroup*> accels; // attached for the bar, counted
    GtkIMContext* im = nullptr;
    GdkEventKey* current_key = nullptr; // the key event being handled
    // The last button press, on the screen: a move begun from a drag holds
    // the window where the press grabbed it, not where the drag was noticed.
    struct {
        guint button = 0;
        int x = 0, y = 0;
    } last_press;
    unsigned last_state = 0;
    recti last_frame;
    // Where the window's frame stands: a move is a change of it. Framing the
    // window shifts its client area by the decoration, and that is no move.
    pointi last_place;
    recti initial; // the client rectangle before the window is realized
    // The drawing area's screen position while mapped: asking X for it is a
    // round trip, and the view asks for its client rectangle many times a
    // frame. A configure event or a new allocation drops it.
    std::optional<pointi> origin;
    // Before mapping, GTK answers position and size from the window manager's
    // hints and the monitor's work area: several round trips each time. They
    // change only by our own calls, which drop this.
    std::optional<recti> unmapped;
    // A frame asked for before the window manager framed the window: its
    // size then went to the toplevel, and is made the frame's once the
    // frame's extents are known.
    std::optional<recti> frame_to_apply;
    bool server_mapped = false; // see placed()
    // The frame and the client area of a window closed while it showed: the
    // handlers its view runs as it stops still read its place, and GTK has
    // taken the window off the screen before it says it is destroyed.
    std::optional<std::pair<recti, recti>> closed_place;
    // The extents the window manager told for this window, read once a
    // change of them: empty inside while it has told none.
    std::optional<std::optional<recti>> told_insets;
    std::chrono::steady_clock::time_point insets_asked;
    bool rgba = false; // the window has an alpha channel
    bool presented = false; // a frame went to the screen
    // What was invalidated since the last frame, in the toplevel's
    // coordinates (exposures by the X server included): a window without
    // GDK's double buffer is handed the whole of it to draw, every time.
    recti invalid;
    static void on_invalidate(GdkWindow* w, cairo_region_t* region);
    // The buffer of the frames after the first, in memory the X server reads
    // where it lies (a shared segment, where the display has one): made when
    // the loop is idle after the first frame, which went without it.
    struct {
        guint idle = 0;
        sizei size;
        cairo_surface_t* surface = nullptr;
    } later;
    static gboolean make_later_buffer(gpointer self);
    tool::handle<raster::image> replace_buffer(raster::image* current) override;
    tool::handle<raster::image> make_buffer(void* ctx, int w, int h) override;
    bool focus_lent = false; // the focus went to one of our popups: its return is no activation
    // A menu holds the pointer while mapped, as the toolkit's own menus do:
    // a press on the desktop or on another program's window comes to it.
    bool holds_pointer = false;
    static gboolean on_map_event(GtkWidget*, GdkEvent*, gtk_window* self);
    static gboolean on_shown(GtkWidget*, GdkEvent* e, gtk_window* self);
    static gboolean on_unmap_event(GtkWidget*, GdkEvent*, gtk_window* self);
    static GdkFilterReturn press_outside_filter(GdkXEvent* raw, GdkEvent*, gpointer);

    // Signal handlers.
    static gboolean on_draw(GtkWidget*, cairo_t* cr, gtk_window* self);
    static gboolean on_top_draw(GtkWidget*, cairo_t* cr, gtk_window* self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gtk_window* self);
    static void on_destroy(GtkWidget*, gtk_window* self);
    static gboolean on_focus_change(GtkWidget*, GdkEventFocus* e, gtk_window* self);
    static gboolean on_state_event(GtkWidget*, GdkEventWindowState* e, gtk_window* self);
    static gboolean on_configure_event(GtkWidget*, GdkEventConfigure* e, gtk_window* self);
    static gboolean on_property_event(GtkWidget*, GdkEventProperty* e, gtk_window* self);
    static void on_allocate(GtkWidget*, GdkRectangle*, gtk_window* self);
    static void on_scale(GObject*, GParamSpec*, gtk_window* self);
    static void on_realize(GtkWidget* w, gtk_window* self);
    static gboolean on_event(GtkWidget*, GdkEvent* e, gtk_window* self);
    static gboolean on_leave(GtkWidget*, GdkEventCrossing* e, gtk_window* self);
    static void on_commit(GtkIMContext*, const char* text, gtk_window* self);

    // --- Drops into the window: the offer is fetched at the first motion of
    // a drag, and the sink hears of it once all of it arrived.
    int drag(const transfer_list& offer, unsigned actions, const pixel_buffer* icon, pointi hot) override;
    struct drop_state {
        GdkDragContext* ctx = nullptr; // the drag being looked at (not counted)
        transfer_list offer;
        int pending = 0;     // targets asked for and not yet arrived
        bool entered = false; // the sink heard of the drag
        pointi pos;
        guint leave_idle = 0; // the posted leave (GTK says leave before a drop)
    } drop;
    void drop_reset();
    static gboolean on_drag_motion(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gtk_window* self);
    static void on_drag_leave(GtkWidget*, GdkDragContext* ctx, guint time, gtk_window* self);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gtk_window* self);
    static void on_drag_data_received(GtkWidget*, GdkDragContext* ctx, gint x, gint y, GtkSelectionData* sd,
                                      guint info, guint time, gtk_window* self);
    static gboolean leave_later(gpointer self);
    // --- Drags out of the window.
    GdkEvent* current_event = nullptr; // the input event being handled
    struct source_state {
        const transfer_list* offer = nullptr;
        bool done = false;
        int result = 0;
    }* dragging = nullptr;
    static void on_preedit(GtkIMContext*, gtk_window* self);
    static gboolean on_retrieve_surrounding(GtkIMContext*, gtk_window* self);
    static gboolean on_delete_surrounding(GtkIMContext*, int offset, int count, gtk_window* self);
};

void gtk_window::place_child(void* view, const recti& r, bool shown) {
    if (!view || !overlay) return;
    gtk_use_theme();
    GtkWidget* child = GTK_WIDGET(view);
    if (!children) {
        children = gtk_fixed_new();
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), children);
        // Input outside the host views goes on to the drawing area below.
        gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), children, true);
        gtk_widget_show(children);
    }
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (!parent) gtk_fixed_put(GTK_FIXED(children), child, r.s.x, r.s.y);
    else if (parent == children) gtk_fixed_move(GTK_FIXED(children), child, r.s.x, r.s.y);
    else return;
    gtk_widget_set_size_request(child, std::max(0, r.width()), std::max(0, r.height()));
    gtk_widget_set_visible(child, shown);
}

void gtk_window::set_menu_bar(menu* m) {
    if (!top) return;
    unmapped.reset(); // the bar takes room from the window
    GtkWidget* now = m ? static_cast<GtkWidget*>(gtk_menu_widget(m)) : nullptr;
    GtkWidget* was = bar ? static_cast<GtkWidget*>(gtk_menu_widget(bar.get())) : nullptr;
    if (was && was != now && gtk_widget_get_parent(was) == box) gtk_container_remove(GTK_CONTAINER(box), was);
    for (GtkAccelGroup* a : accels) {
        gtk_window_remove_accel_group(gw(), a);
        g_object_unref(a);
    }
    accels.clear();
    bar = m;
    if (!now) return;
    if (!gtk_widget_get_parent(now)) {
        gtk_box_pack_start(GTK_BOX(box), now, false, false, 0);
        gtk_widget_show_all(now);
    }
    // The bar's groups and its submenus': set again after a rebuild, so
    // that submenus added since bring their keys.
    tool::array<void*> groups;
    gtk_menu_accel_groups(m, groups);
    for (void* g : groups) {
        auto* a = static_cast<GtkAccelGroup*>(g);
        gtk_window_add_accel_group(gw(), a);
        accels.push(GTK_ACCEL_GROUP(g_object_ref(a)));
    }
}

void gtk_window::set_size_hints(sizei min, sizei max, float aspect) {
    if (!top) return;
    unmapped.reset();
    GdkGeometry g{};
    unsigned mask = 0;
    if (min.x > 0 || min.y > 0) {
        g.min_width = std::max(min.x, 1);
        g.min_height = std::max(min.y, 1);
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (max.x > 0 || max.y > 0) {
        g.max_width = max.x > 0 ? max.x : G_MAXSHORT;
        g.max_height = max.y > 0 ? max.y : G_MAXSHORT;
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (aspect > 0) {
        g.min_aspect = g.max_aspect = aspect;
        mask |= GDK_HINT_ASPECT;
    }
    gtk_window_set_geometry_hints(gw(), nullptr, &g, GdkWindowHints(mask));
}

namespace {

// The button, root position and time of the press or motion being handled.
bool pointer_of(GdkEvent* e, int& button, int& x, int& y, guint32& time) {
    if (!e) return false;
    gdouble rx = 0, ry = 0;
    if (!gdk_event_get_root_coords(e, &rx, &ry)) return false;
    if (e->type == GDK_BUTTON_PRESS) button = int(e->button.button);
    else if (e->type == GDK_MOTION_NOTIFY) {
        const unsigned st = e->motion.state;
        button = st & GDK_BUTTON1_MASK ? 1 : st & GDK_BUTTON2_MASK ? 2 : st & GDK_BUTTON3_MASK ? 3 : 0;
        if (!button) return false;
    } else
        return false;
    x = int(rx);
    y = int(ry);
    time = gdk_event_get_time(e);
    return true;
}

} // namespace

bool gtk_window::begin_move() {
    int button = 0, x = 0, y = 0;
    guint32 time = 0;
    if (!top || !pointer_of(current_event, button, x, y, time)) return false;
    // A fast drag's release may have happened already, its events still
    // queued: a move begun now would find the button up and end at once.
    // The engine's own move then follows the queued events.
    GdkWindow* w = gtk_widget_get_window(top);
    GdkSeat* seat = w ? gdk_display_get_default_seat(gdk_window_get_display(w)) : nullptr;
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
        GdkModifierType held = GdkModifierType(0);
        gdk_window_get_device_position(w, pointer, nullptr, nullptr, &held);
        if (!(held & (GDK_BUTTON1_MASK << (button - 1)))) return false;
        gdk_device_get_position(pointer, nullptr, &x, &y);
    }
    // The pointer has gone some way since the press (a drag is noticed only
    // after a few pixels, a fast one perhaps at its end): the window moves by
    // all of that at once, and the move goes on from where the pointer is.
    // A window manager moves a window only at motions that come after it took
    // the drag: from the press point, a drag of one motion would leave the
    // window where it was.
    if (last_press.button == guint(button) && (x != last_press.x || y != last_press.y)) {
        const recti f = frame();
        origin.reset();
        gtk_window_move(gw(), f.s.x + x - last_press.x, f.s.y + y - last_press.y);
    }
    // Without a window manager that moves windows, GDK moves it itself.
    gtk_window_begin_move_drag(gw(), button, x, y, time);
    return true;
}

bool gtk_window::begin_resize(int edge) {
    static const GdkWindowEdge edges[] = {GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH,
                                          GDK_WINDOW_EDGE_SOUTH_EAST, GDK_WINDOW_EDGE_WEST,
                                          GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_EAST,
                                          GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH,
                                          GDK_WINDOW_EDGE_NORTH_EAST};
    int button = 0, x = 0, y = 0;
    guint32 time = 0;
    if (!top || edge < 1 || edge > 9 || edge == 5 || !pointer_of(current_event, button, x, y, time)) return false;
    gtk_window_begin_resize_drag(gw(), edges[edge - 1], button, x, y, time);
    return true;
}

bool gtk_window::show_window_menu() {
    GdkWindow* w = top ? gtk_widget_get_window(top) : nullptr;
    if (!w || !current_event || current_event->type != GDK_BUTTON_PRESS) return false;
    // Only a window manager that offers the menu shows it.
    return gdk_window_show_window_menu(w, current_event);
}

bool gtk_window::set_transparent(bool on) {
    if (!top) return false;
    if (on == rgba || gtk_widget_get_realized(top)) return rgba;
    GdkScreen* screen = gtk_widget_get_screen(top);
    GdkVisual* v = on ? gdk_screen_get_rgba_visual(screen) : gdk_screen_get_system_visual(screen);
    if (!v) return rgba;
    gtk_widget_set_visual(top, v);
    rgba = on;
    return rgba;
}

void gtk_window::set_functions(bool minimizable, bool maximizable) {
    if (!top) return;
    gtk_widget_realize(top);
    GdkWindow* w = gtk_widget_get_window(top);
    if (!w) return;
    unsigned f = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    if (gtk_window_get_resizable(gw())) f |= GDK_FUNC_RESIZE;
    if (minimizable) f |= GDK_FUNC_MINIMIZE;
    if (maximizable) f |= GDK_FUNC_MAXIMIZE;
    gdk_window_set_functions(w, GdkWMFunction(f));
    // Some window managers draw the buttons whatever the functions say, and
    // leave out only those the decorations omit.
    if (!gtk_window_get_decorated(gw())) return;
    unsigned d = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
    if (gtk_window_get_resizable(gw())) d |= GDK_DECOR_RESIZEH;
    if (minimizable) d |= GDK_DECOR_MINIMIZE;
    if (maximizable) d |= GDK_DECOR_MAXIMIZE;
    gdk_window_set_decorations(w, GdkWMDecoration(d));
}

// --- Menus watching for presses elsewhere.

// The mapped windows that hold the pointer (menus), oldest first (not
// counted: each leaves the list when it is unmapped or goes).
std::vector<gtk_window*> pointer_holders;

void let_go_of_pointer(gtk_window* w) {
    auto it = std::find(pointer_holders.begin(), pointer_holders.end(), w);
    if (it != pointer_holders.end()) pointer_holders.erase(it);
}

// Every press of the screen is heard as a raw event of X input 2, chosen on
// the root window once: it leaves the press to go where it goes (a window
// manager's frame, another program's window, the desktop) and takes no grab,
// which GDK and GTK would track and then route the page's own input astray.
void watch_presses(GdkDisplay* d) {
    static bool watching = false;
    if (watching || !d || !GDK_IS_X11_DISPLAY(d)) return;
    watching = true;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    Display* x = GDK_DISPLAY_XDISPLAY(d);
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    gdk_window_add_filter(nullptr, gtk_window::press_outside_filter, nullptr);
}

gboolean gtk_window::on_map_event(GtkWidget*, GdkEvent*, gtk_window* self) {
    if (std::find(pointer_holders.begin(), pointer_holders.end(), self) == pointer_holders.end())
        pointer_holders.push_back(self);
    watch_presses(self->top ? gtk_widget_get_display(self->top) : nullptr);
    return false;
}

gboolean gtk_window::on_shown(GtkWidget*, GdkEvent* e, gtk_window* self) {
    self->server_mapped = e->type == GDK_MAP;
    self->origin.reset();
    self->unmapped.reset();
    if (self->server_mapped) self->frame_insets(); // learns the frame's extents
    return false;
}

gboolean gtk_window::on_unmap_event(GtkWidget*, GdkEvent*, gtk_window* self) {
    let_go_of_pointer(self);
    return false;
}

// A press while a menu shows, anywhere: one where no window of the
// application is under the pointer tells the newest menu, which closes the
// menus on a later turn, outside the event's delivery.
GdkFilterReturn gtk_window::press_outside_filter(GdkXEvent* raw, GdkEvent*, gpointer) {
    auto* xe = static_cast<XEvent*>(raw);
    if (xe->type != GenericEvent || pointer_holders.empty()) return GDK_FILTER_CONTINUE;
    static int opcode = -1;
    if (opcode < 0) {
        int event = 0, error = 0;
        if (!XQueryExtension(xe->xcookie.display, "XInputExtension", &opcode, &event, &error)) opcode = 0;
    }
    if (xe->xcookie.extension != opcode || xe->xcookie.evtype != XI_RawButtonPress) return GDK_FILTER_CONTINUE;
    gtk_window* holder = pointer_holders.back();
    GdkDisplay* d = holder->top ? gtk_widget_get_display(holder->top) : nullptr;
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer || gdk_device_get_window_at_position(pointer, nullptr, nullptr)) return GDK_FILTER_CONTINUE;
    holder->add_ref();
    g_idle_add(
        [](gpointer p) -> gboolean {
            tool::handle<gtk_window> self(static_cast<gtk_window*>(p));
            self->release();
            if (self->sink) self->sink->on_press_outside();
            return G_SOURCE_REMOVE;
        },
        holder);
    return GDK_FILTER_CONTINUE;
}

gtk_window::gtk_window(const window_spec& spec, window_sink* s) : initial(spec.client) {
    sink = s;
    top = gtk_window_new(spec.popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(top);
    GtkWindow* w = gw();
    // A modal window's grab sends it the clicks of every window of its
    // group: a drop-down it opens would get none. A popup keeps a group of
    // its own, which no grab holds; the modal window's owner stays held.
    if (spec.popup) {
        GtkWindowGroup* own = gtk_window_group_new();
        gtk_window_group_add_window(own, w);
        g_object_unref(own);
    }
    if (spec.holds_pointer) {
        holds_pointer = true;
        g_signal_connect(top, "map-event", G_CALLBACK(on_map_event), this);
        g_signal_connect(top, "unmap-event", G_CALLBACK(on_unmap_event), this);
    }
    gtk_window_set_decorated(w, spec.decorated);
    gtk_window_set_resizable(w, spec.resizable);
    if (spec.keep_above) gtk_window_set_keep_above(w, true);
    if (spec.utility) gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
    // Window managers give a dialog only a close box (many leave minimise
    // and maximise on a normal window whatever its functions say). Openbox,
    // as it comes, draws every button of its title layout on a dialog too:
    // only a toolbar or menu window goes without, and such a window does not
    // get the keyboard when it shows. There maximise does nothing on a
    // window of one size, and minimise takes the owner along.
    else if (spec.dialog) gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (spec.transient_for)
        if (auto* owner = dynamic_cast<gtk_window*>(spec.transient_for); owner && owner->top)
            gtk_window_set_transient_for(w, owner->gw());
    if (spec.rgba)
        if (GdkVisual* v = gdk_screen_get_rgba_visual(gtk_widget_get_screen(top))) {
            gtk_widget_set_visual(top, v);
            rgba = true;
        }
    gtk_window_move(w, spec.client.s.x, spec.client.s.y);
    gtk_window_set_default_size(w, std::max(1, spec.client.width()), std::max(1, spec.client.height()));
    // Until something else is asked of it, GTK would answer with just these.
    if (!spec.client.is_empty()) unmapped = spec.client;

    area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area, true);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK | GDK_TOUCHPAD_GESTURE_MASK | GDK_TOUCH_MASK |
                                    GDK_LEAVE_NOTIFY_MASK);
    // Property changes say when the window manager moved it to another
    // desktop (_NET_WM_DESKTOP).
    gtk_widget_add_events(top, GDK_LEAVE_NOTIFY_MASK | GDK_PROPERTY_CHANGE_MASK);
    // An overlay under the toplevel, so that host views can lie in a layer
    // over the drawing area.
    overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), area);
    // A vertical box, so that a menu bar can go above the client area.
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(box), overlay, true, true, 0);
    gtk_container_add(GTK_CONTAINER(top), box);
    gtk_widget_show(overlay);
    gtk_widget_show(box);

    g_signal_connect(area, "draw", G_CALLBACK(on_draw), this);
    // Without a double buffer the toplevel's background would reach the
    // screen at once, under the drawing area too, and stay there until the
    // view's frame is painted and presented: a slow frame showed a blank
    // window. The background goes only where the area does not draw.
    gtk_widget_set_app_paintable(top, true);
    g_signal_connect(top, "draw", G_CALLBACK(on_top_draw), this);
    static const GtkTargetEntry drop_targets[] = {
        {const_cast<gchar*>("text/uri-list"), 0, 0},     {const_cast<gchar*>("x-special/gnome-copied-files"), 0, 0},
        {const_cast<gchar*>("UTF8_STRING"), 0, 0},       {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
        {const_cast<gchar*>("STRING"), 0, 0},            {const_cast<gchar*>("text/plain"), 0, 0},
        {const_cast<gchar*>("text/html"), 0, 0},         {const_cast<gchar*>("image/png"), 0, 0},
        {const_cast<gchar*>("image/jpeg"), 0, 0},        {const_cast<gchar*>("image/gif"), 0, 0},
        {const_cast<gchar*>("image/webp"), 0, 0},        {const_cast<gchar*>("image/svg+xml"), 0, 0},
    };
    gtk_drag_dest_set(area, GtkDestDefaults(0), drop_targets, G_N_ELEMENTS(drop_targets),
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    g_signal_connect(area, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(area, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(area, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(area, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
    g_signal_connect(area, "event", G_CALLBACK(on_event), this);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(on_leave), this);
    g_signal_connect(top, "leave-notify-event", G_CALLBACK(on_leave), this);
    g_signal_connect(top, "key-press-event", G_CALLBACK(on_event), this);
    g_signal_connect(top, "key-release-event", G_CALLBACK(on_event), this);
    g_signal_connect(top, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(top, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(top, "focus-in-event", G_CALLBACK(on_focus_change), this);
    g_signal_connect(top, "focus-out-event", G_CALLBACK(on_focus_change), this);
    g_signal_connect(top, "window-state-event", G_CALLBACK(on_state_event), this);
    g_signal_connect(top, "property-notify-event", G_CALLBACK(on_property_event), this);
    g_signal_connect(top, "configure-event", G_CALLBACK(on_configure_event), this);
    g_signal_connect(top, "map-event", G_CALLBACK(on_shown), this);
    g_signal_connect(top, "unmap-event", G_CALLBACK(on_shown), this);
    // The drawing area takes its new size after the top-level's configure:
    // the last size of an interactive resize is only known then.
    g_signal_connect(area, "size-allocate", G_CALLBACK(on_allocate), this);
    g_signal_connect(top, "notify::scale-factor", G_CALLBACK(on_scale), this);

    gtk_widget_show(area);
    // Frames come whole from the view's own buffer: GDK's double buffer
    // would only add a window-sized pixmap in the X server for every frame,
    // filled, painted from the buffer and copied to the window again.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(top, false);
    G_GNUC_END_IGNORE_DEPRECATIONS

    gtk_widget_realize(top); // a GdkWindow for cursors, not yet shown
    // A window manager that offers it tells the frame's extents before it
    // frames the window, so that its place reads right from the start.
    if (GdkWindow* g = gtk_widget_get_window(top); g && GDK_IS_X11_WINDOW(g) && spec.decorated) {
        GdkDisplay* gd = gdk_window_get_display(g);
        if (gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(g),
                                                gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = GDK_WINDOW_XID(g);
            e.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(gd, "_NET_REQUEST_FRAME_EXTENTS");
            e.xclient.format = 32;
            Display* d = GDK_DISPLAY_XDISPLAY(gd);
            XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            XFlush(d); // the document's first script may ask before the loop turns
        }
    }
    g_object_set_data(G_OBJECT(top), "ostrel-window", this);
    gdk_window_set_invalidate_handler(gtk_widget_get_window(top), on_invalidate);
    im = gtk_im_multicontext_new();
    g_signal_connect(area, "realize", G_CALLBACK(on_realize), this);
    g_signal_connect(im, "commit", G_CALLBACK(on_commit), this);
    g_signal_connect(im, "preedit-changed", G_CALLBACK(on_preedit), this);
    g_signal_connect(im, "retrieve-surrounding", G_CALLBACK(on_retrieve_surrounding), this);
    g_signal_connect(im, "delete-surrounding", G_CALLBACK(on_delete_surrounding), this);
    last_frame = spec.client;
    last_place = spec.client.s;
}

gtk_window::~gtk_window() {
    let_go_of_pointer(this);
    if (later.idle) g_source_remove(later.idle);
    if (later.surface) cairo_surface_destroy(later.surface);
    if (drop.leave_idle) g_source_remove(drop.leave_idle);
    set_menu_bar(nullptr);
    if (im) {
        g_signal_handlers_disconnect_by_data(im, this);
        gtk_im_context_set_client_window(im, nullptr);
        g_object_unref(im);
    }
    if (top) {
        g_signal_handlers_disconnect_by_data(top, this);
        g_signal_handlers_disconnect_by_data(area, this);
        gtk_widget_destroy(top);
        g_object_unref(top);
    }
}

recti gtk_window::frame() {
    if (!top) return closed_place ? closed_place->first : recti();
    GdkWindow* g = gtk_widget_get_window(top);
    if (!g || !placed()) {
        const recti c = client_rect(), e = expected_insets();
        return recti(c.s.x - e.s.x, c.s.y - e.s.y, c.e.x + e.e.x, c.e.y + e.e.y);
    }
    GdkRectangle r;
    gdk_window_get_frame_extents(g, &r);
    return recti(r.x, r.y, r.x + r.width, r.y + r.height);
}

recti gtk_window::client_rect() {
    if (!top) return closed_place ? closed_place->second : recti();
    int x = 0, y = 0, w = 0, h = 0;
    if (!placed()) {
        // Where it was asked to be: north-west gravity puts the frame's
        // corner there and the client inside it by the frame's extents.
        recti r = initial;
        if (!gtk_widget_get_mapped(top)) {
            if (!unmapped) {
                gtk_window_get_position(gw(), &x, &y);
                gtk_window_get_size(gw(), &w, &h);
                unmapped = recti(x, y, x + w, y + h);
            }
            r = *unmapped;
        } else {
            r.e = r.s + pointi(gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
        }
        const recti e = expected_insets();
        // A frame asked for meanwhile is made the frame's once framed.
        if (frame_to_apply && (e.s.x || e.s.y || e.e.x || e.e.y))
            return recti(frame_to_apply->s.x + e.s.x, frame_to_apply->s.y + e.s.y, frame_to_apply->e.x - e.e.x,
                         frame_to_apply->e.y - e.e.y);
        return recti(r.s.x + e.s.x, r.s.y + e.s.y, r.e.x + e.s.x, r.e.y + e.s.y);
    }
    if (!origin) {
        gdk_window_get_origin(gtk_widget_get_window(area), &x, &y);
        origin = pointi(x, y);
    }
    w = gtk_widget_get_allocated_width(area);
    h = gtk_widget_get_allocated_height(area);
    return recti(origin->x, origin->y, origin->x + w, origin->y + h);
}

namespace {
recti last_framed; // the extents of the last window a manager framed
}

recti gtk_window::expected_insets() {
    if (!top || !gtk_window_get_decorated(gw())) return recti();
    GdkWindow* g = gtk_widget_get_window(top);
    GdkDisplay* gd = g ? gdk_window_get_display(g) : nullptr;
    if (!gd || !GDK_IS_X11_DISPLAY(gd) || !GDK_IS_X11_WINDOW(g) ||
        !gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(g), gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")))
        return recti(); // no window manager that frames
    // Not told yet: asked again now and then, as the answer may be on its
    // way while the loop has not turned.
    const auto now = std::chrono::steady_clock::now();
    if (told_insets && !*told_insets && now - insets_asked > std::chrono::milliseconds(5)) told_insets.reset();
    if (!told_insets) {
        told_insets = std::optional<recti>();
        insets_asked = now;
        Display* d = GDK_DISPLAY_XDISPLAY(gd);
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        gdk_x11_display_error_trap_push(gd);
        const int got = XGetWindowProperty(d, GDK_WINDOW_XID(g), gdk_x11_get_xatom_by_name_for_display(gd, "_NET_FRAME_EXTENTS"),
                                           0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data);
        gdk_x11_display_error_trap_pop_ignored(gd);
        if (got == Success && data && type == XA_CARDINAL && format == 32 && n == 4) {
            const long* v = reinterpret_cast<const long*>(data); // left, right, top, bottom
            *told_insets = recti(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        if (data) XFree(data);
    }
    return *told_insets ? **told_insets : last_framed;
}

recti gtk_window::frame_insets() {
    GdkWindow* g = top ? gtk_widget_get_window(top) : nullptr;
    if (!g || !gtk_widget_get_mapped(top)) return recti();
    // The toplevel as the server has it now, as its frame's extents come:
    // GDK's record of its size waits for the configure event.
    int x = 0, y = 0, w = 0, h = 0;
    gdk_window_get_geometry(g, nullptr, nullptr, &w, &h);
    gdk_window_get_origin(g, &x, &y);
    GdkRectangle f;
    gdk_window_get_frame_extents(g, &f);
    const recti wm(x - f.x, y - f.y, f.x + f.width - x - w, f.y + f.height - y - h);
    if (placed() && (wm.s.x || wm.s.y || wm.e.x || wm.e.y)) last_framed = wm;
    return wm;
}

recti gtk_window::with_menu_bar(recti d) {
    int ax = 0, ay = 0;
    if (gtk_widget_get_mapped(top) && gtk_widget_translate_coordinates(area, top, 0, 0, &ax, &ay)) {
        d.s.x += ax;
        d.s.y += ay;
    }
    return d;
}

// Not the frame less the client rectangle: the drawing area keeps its old
// allocation until the toplevel's new size comes back from the server, and
// a dialog moved just after it was shown at the size of its content took the
// difference for its frame (asked for 200 x 100, it came out 350 x 228).
recti gtk_window::decoration() { return top ? with_menu_bar(insets()) : recti(); }

// A window placed before it is framed is placed by the frame it will get:
// the window manager puts the frame's corner where the toplevel was asked
// to go, so a client area placed with no frame counted landed the frame's
// extents off (a message box centred on its parent showed 1 px right and
// 20 px lower when it fitted its text before the manager had framed it).
// Nor is the toplevel measured then: mapped by GTK and not yet by the
// manager, it read insets of hundreds of pixels, and the box went as far.
recti gtk_window::insets() { return placed() ? frame_insets() : expected_insets(); }

void gtk_window::set_frame(const recti& r) {
    if (!top) return;
    const recti wm = frame_insets();
    // Before the window manager frames it (unmapped, or mapped a moment
    // ago) the frame's extents are not known yet.
    if (!wm.s.x && !wm.s.y && !wm.e.x && !wm.e.y && gtk_window_get_decorated(gw())) frame_to_apply = r;
    else frame_to_apply.reset();
    place_frame(r, wm);
}

void gtk_window::set_client(const recti& r) {
    if (!top) return;
    // The insets read once: the window manager may set its extents between
    // two reads, and the client would then miss the size asked for.
    const recti wm = insets(), d = with_menu_bar(wm);
    // The client area is what was asked for, framed or not.
    frame_to_apply.reset();
    place_frame(recti(r.s.x - d.s.x, r.s.y - d.s.y, r.e.x + d.e.x, r.e.y + d.e.y), wm);
}

void gtk_window::place_frame(const recti& r, const recti& wm) {
    // The toplevel takes the frame less the window manager's part; the
    // client rectangle is that less the menu bar too.
    const recti d = with_menu_bar(wm);
    origin.reset(); // X may place it before telling
    unmapped.reset();
    gtk_window_move(gw(), r.s.x, r.s.y);
    const int cw = std::max(1, r.width() - wm.s.x - wm.e.x), ch = std::max(1, r.height() - wm.s.y - wm.e.y);
    // GTK keeps a window that cannot be resized at the larger of its
    // default size and its content's request: both say the new size, so
    // that it can shrink too (a message box fitted to its text stayed at
    // its first size, 50 px and more below its buttons).
    if (!gtk_window_get_resizable(gw())) {
        gtk_window_set_default_size(gw(), cw, ch);
        gtk_widget_set_size_request(box, cw, ch);
    }
    gtk_window_resize(gw(), cw, ch);
    initial = recti(r.s.x + d.s.x, r.s.y + d.s.y, r.e.x - d.e.x, r.e.y - d.e.y);
    // Placed before it shows: where it shows is no move.
    if (!gtk_widget_get_mapped(top)) last_place = r.s;
}

unsigned gtk_window::state() {
    GdkWindow* g = top ? gtk_widget_get_window(top) : nullptr;
    return g ? states_of(gdk_window_get_state(g)) : 0;
}

void gtk_window::set_title(tool::wchars text) {
    if (!top) return;
    tool::string utf8 = tool::utf8(text);
    gtk_window_set_title(gw(), utf8.c_str());
}

bool gtk_window::set_icon(const pixel_buffer* image) {
    if (!image) {
        if (top) gtk_window_set_icon(gw(), nullptr);
        return true;
    }
    if (image->is_empty()) return false;
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, true, 8, image->width, image->height);
    if (!pb) return false;
    guchar* px = gdk_pixbuf_get_pixels(pb);
    int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < image->height; ++y) {
        const uint32_t* row = image->row(y);
        guchar* to = px + size_t(y) * size_t(stride);
        for (int x = 0; x < image->width; ++x, to += 4) {
            uint32_t c = row[x], a = c >> 24;
            auto un = [a](uint32_t v) { return a ? guchar(std::min<uint32_t>(255, (v * 255 + a / 2) / a)) : guchar(0); };
            to[0] = un((c >> 16) & 0xFF);
            to[1] = un((c >> 8) & 0xFF);
            to[2] = un(c & 0xFF);
            to[3] = guchar(a);
        }
    }
    gtk_window_set_default_icon(pb); // the application's icon
    if (top) gtk_window_set_icon(gw(), pb);
    g_object_unref(pb);
    return true;
}

void gtk_window::close(bool force) {
    if (!top) return;
    if (!force && sink && !sink->on_close_request()) return;
    if (gtk_widget_get_visible(top)) closed_place.emplace(frame(), client_rect());
    gtk_widget_destroy(top); // "destroy" tells the sink
}

void gtk_window::invalidate(const recti& r) {
    if (!area) return;
    if (r.is_empty()) gtk_widget_queue_draw(area);
    else gtk_widget_queue_draw_area(area, r.s.x, r.s.y, r.width(), r.height());
}

void gtk_window::update() {
    GdkWindow* g = area ? gtk_widget_get_window(area) : nullptr;
    if (!g) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(g, true);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

namespace {

// The frame's pixels over white, put straight into an opaque window of the
// screen's usual format (24 bits in 32, red highest) in strips: the X server
// copies each from the request it arrived in. From a shared segment instead,
// the server's first read of each page of it is a fault of its own (some 600
// for a window of 1080x600, on the first frame's path), and cairo would make
// the segment a copy of the frame or the frame a segment of 4 KiB pages.
// Answers false where it cannot, and the caller draws with cairo.
bool put_over_white(cairo_t* cr, raster::image* img, const recti& r) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return false;
    Display* dpy = cairo_xlib_surface_get_display(target);
    Visual* visual = cairo_xlib_surface_get_visual(target);
    cairo_surface_t* src = img->surface();
    if (!dpy || !visual || cairo_xlib_surface_get_depth(target) != 24 || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF || cairo_image_surface_get_format(src) != CAIRO_FORMAT_ARGB32)
        return false;
    int zbpp = 0;
    int n = 0;
    if (XPixmapFormatValues* f = XListPixmapFormats(dpy, &n)) {
        for (int i = 0; i < n; ++i)
            if (f[i].depth == 24) zbpp = f[i].bits_per_pixel;
        XFree(f);
    }
    if (zbpp != 32) return false;
    // The area's place in the target, which may be the toplevel's window.
    double ox = 0, oy = 0, sx = 0, sy = 0;
    cairo_user_to_device(cr, &ox, &oy);
    cairo_surface_get_device_offset(target, &sx, &sy);
    const int x0 = std::max(r.s.x, 0), y0 = std::max(r.s.y, 0);
    const int x1 = std::min(r.e.x, cairo_image_surface_get_width(src)), y1 = std::min(r.e.y, cairo_image_surface_get_height(src));
    if (x0 >= x1 || y0 >= y1) return true;
    const int w = x1 - x0;
    const int dx = int(ox + sx) + x0, dy = int(oy + sy);
    cairo_surface_flush(target); // what cairo queued goes first
    // Strips under the server's usual request buffer (64 KiB), which it keeps
    // between requests, so that its own memory is not fresh either.
    const int rows = std::max(1, int(60 * 1024 / (size_t(w) * 4)));
    std::vector<uint32_t> strip(size_t(w) * size_t(std::min(rows, y1 - y0)));
    GC gc = XCreateGC(dpy, cairo_xlib_surface_get_drawable(target), 0, nullptr);
    for (int y = y0; y < y1; y += rows) {
        const int h = std::min(rows, y1 - y);
        // White, then the frame over it, by pixman's own loops.
        cairo_surface_t* part = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(strip.data()),
                                                                    CAIRO_FORMAT_ARGB32, w, h, w * 4);
        cairo_t* c = cairo_create(part);
        cairo_set_source_rgb(c, 1, 1, 1);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(c, src, -x0, -y);
        cairo_paint(c);
        cairo_destroy(c);
        cairo_surface_finish(part);
        cairo_surface_destroy(part);
        XImage* xi = XCreateImage(dpy, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(strip.data()), unsigned(w),
                                  unsigned(h), 32, w * 4);
        if (!xi) break;
        XPutImage(dpy, cairo_xlib_surface_get_drawable(target), gc, xi, 0, 0, dx, dy + y, unsigned(w), unsigned(h));
        xi->data = nullptr; // ours
        XDestroyImage(xi);
    }
    XFreeGC(dpy, gc);
    cairo_surface_mark_dirty(target);
    // The frame is drawn before the loop goes on, as one from a shared
    // segment waits for the server to have read it: input sent at once
    // after a change on the screen (a drop-down just opened) must reach the
    // server after the window's own requests, or it is lost.
    XSync(dpy, False);
    return true;
}

// Every request of the target sent, and done by the X server.
void wait_for_server(cairo_surface_t* target) {
    cairo_surface_flush(target);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_XLIB)
        if (Display* dpy = cairo_xlib_surface_get_display(target)) XSync(dpy, False);
}

} // namespace

void gtk_window::present(void* ctx, raster::image* img, const recti& r) {
    if (!ctx || !img) return;
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    img->flush();
    int s = scale();
    const bool first = !presented;
    presented = true;
    if (first) {
        later.size = sizei(img->width(), img->height());
        if (!later.idle) later.idle = g_idle_add_full(G_PRIORITY_LOW, make_later_buffer, this, nullptr);
    }
    if (first && !rgba && s == 1 && put_over_white(cr, img, r)) {
        gtk_start_accessibility();
        return;
    }
    cairo_surface_set_device_scale(img->surface(), s, s);
    cairo_save(cr);
    // GTK draws a window without its double buffer whole, the toplevel's
    // background first: all the clip shows comes from the buffer, which
    // keeps what the frame did not paint again.
    double x0 = r.s.x, y0 = r.s.y, x1 = r.e.x, y1 = r.e.y;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    // The frame replaces what was there: an RGBA window keeps its
    // transparency, an opaque one shows white where the frame is transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (!rgba) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_set_source_surface(cr, img->surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_set_device_scale(img->surface(), 1, 1); // the view draws into it in device pixels
    // The first frame lies in the process's own memory, which cairo hands
    // to the server through a shared segment of its pool; the segment may be
    // taken again once the paint returns, and an alpha window's frame was
    // then lost whole (a tooltip showed what lay beneath it). The server
    // reads the frame before the window goes on.
    if (first) wait_for_server(cairo_get_target(cr));
    gtk_start_accessibility();
}

gboolean gtk_window::make_later_buffer(gpointer p) {
    auto* self = static_cast<gtk_window*>(p);
    self->later.idle = 0;
    GdkWindow* g = self->top ? gtk_widget_get_window(self->top) : nullptr;
    if (g && !self->later.surface)
        self->later.surface =
            gdk_window_create_similar_image_surface(g, CAIRO_FORMAT_ARGB32, self->later.size.x, self->later.size.y, 1);
    return G_SOURCE_REMOVE;
}

tool::handle<raster::image> gtk_window::replace_buffer(raster::image* current) {
    cairo_surface_t* next = std::exchange(later.surface, nullptr);
    if (!next) return {};
    tool::handle<raster::image> img = raster::image::adopt(next); // which frees what it cannot use
    if (!img || !current || img->width() != current->width() || img->height() != current->height()) return {};
    current->flush();
    cairo_surface_flush(img->surface());
    std::copy(current->pixels(), current->pixels() + size_t(current->width()) * size_t(current->height()), img->pixels());
    cairo_surface_mark_dirty(img->surface());
    return img;
}

tool::handle<raster::image> gtk_window::make_buffer(void* ctx, int w, int h) {
    // After the first frame (a new size): an image the X server reads where
    // it lies, as the later buffer is. The first frame's comes from the
    // process's own memory, which faults least.
    if (presented && ctx)
        if (auto img = raster::image::adopt(cairo_surface_create_similar_image(cairo_get_target(static_cast<cairo_t*>(ctx)),
                                                                               CAIRO_FORMAT_ARGB32, w, h)))
            return img;
    return window::make_buffer(ctx, w, h);
}

pointi gtk_window::pointer() {
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* dev = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0, y = 0;
    if (dev) gdk_device_get_position(dev, nullptr, &x, &y);
    return pointi(x, y);
}

bool gtk_window::is_at(pointi p) {
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* dev = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* mine = top ? gtk_widget_get_window(top) : nullptr;
    if (!dev || !mine) return window::is_at(p);
    if (GdkWindow* under = gdk_device_get_window_at_position(dev, nullptr, nullptr))
        if (gdk_window_get_toplevel(under) == mine) return true;
    return pointer() != p ? window::is_at(p) : false;
}

void gtk_window::enable_ime(bool on) {
    if (!im) return;
    if (on) gtk_im_context_focus_in(im);
    else {
        gtk_im_context_reset(im);
        gtk_im_context_focus_out(im);
    }
}

bool gtk_window::filter_key(const input&) { return im && current_key && gtk_im_context_filter_keypress(im, current_key); }

// ---- signals

void gtk_window::on_invalidate(GdkWindow* w, cairo_region_t* region) {
    GtkWidget* widget = nullptr;
    gdk_window_get_user_data(w, reinterpret_cast<gpointer*>(&widget));
    auto* self = widget ? static_cast<gtk_window*>(g_object_get_data(G_OBJECT(widget), "ostrel-window")) : nullptr;
    if (!self) return;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(region, &e);
    if (e.width <= 0 || e.height <= 0) return;
    recti& r = self->invalid;
    r = r.is_empty() ? recti(e.x, e.y, e.x + e.width, e.y + e.height)
                     : recti(std::min(r.s.x, e.x), std::min(r.s.y, e.y), std::max(r.e.x, e.x + e.width),
                             std::max(r.e.y, e.y + e.height));
}

gboolean gtk_window::on_draw(GtkWidget*, cairo_t* cr, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    recti dirty(int(x0), int(y0), int(x1 + 0.999), int(y1 + 0.999));
    // Only what was invalidated is drawn again: a scrolled list, not the
    // chart beside it. A draw nothing asked for (none recorded) takes the clip.
    const recti invalid = std::exchange(self->invalid, recti());
    int ox = 0, oy = 0;
    if (!invalid.is_empty() && self->top && gtk_widget_translate_coordinates(self->area, self->top, 0, 0, &ox, &oy))
        dirty = recti(std::max(dirty.s.x, invalid.s.x - ox), std::max(dirty.s.y, invalid.s.y - oy),
                      std::min(dirty.e.x, invalid.e.x - ox), std::min(dirty.e.y, invalid.e.y - oy));
    if (self->sink && !dirty.is_empty()) self->sink->on_draw(cr, dirty);
    return true;
}

gboolean gtk_window::on_top_draw(GtkWidget* w, cairo_t* cr, gtk_window* self) {
    if (self->rgba || !self->area) return false;
    GtkAllocation all, a;
    gtk_widget_get_allocation(w, &all);
    gtk_widget_get_allocation(self->area, &a);
    int ax = 0, ay = 0;
    if (!gtk_widget_translate_coordinates(self->area, w, 0, 0, &ax, &ay)) ax = ay = 0;
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, all.width, all.height);
    if (gtk_widget_get_mapped(self->area)) cairo_rectangle(cr, ax, ay, a.width, a.height);
    cairo_clip(cr);
    gtk_render_background(gtk_widget_get_style_context(w), cr, 0, 0, all.width, all.height);
    cairo_restore(cr);
    return false; // the children draw as ever
}

gboolean gtk_window::on_delete(GtkWidget*, GdkEvent*, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    self->close(false);
    return true; // closing, when agreed, destroyed the window already
}

void gtk_window::on_destroy(GtkWidget*, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    let_go_of_pointer(self);
    self->set_menu_bar(nullptr); // the bar is its behavior's: out before the children go
    g_signal_handlers_disconnect_by_data(self->top, self);
    g_signal_handlers_disconnect_by_data(self->area, self);
    g_object_unref(self->top);
    self->top = self->area = self->overlay = self->children = self->box = nullptr;
    if (window_sink* s = self->sink) {
        self->sink = nullptr;
        s->on_closed();
    }
}

namespace {

// Without a window manager the X focus follows the pointer, so moving into
// one of our own popups (override-redirect, GDK's temporary windows) takes
// the focus from the window that opened it. That is no deactivation: the
// popup would close as soon as the pointer reached it.
bool pointer_in_own_popup() {
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
    return under && gdk_window_get_window_type(gdk_window_get_toplevel(under)) == GDK_WINDOW_TEMP;
}

} // namespace

gboolean gtk_window::on_focus_change(GtkWidget*, GdkEventFocus* e, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (!e->in && !self->focus_lent && pointer_in_own_popup()) {
        self->focus_lent = true;
        return false;
    }
    if (e->in && self->focus_lent) {
        self->focus_lent = false;
        return false;
    }
    if (self->im) e->in ? gtk_im_context_focus_in(self->im) : gtk_im_context_focus_out(self->im);
    if (self->sink) self->sink->on_focus(e->in != 0);
    return false;
}

gboolean gtk_window::on_state_event(GtkWidget*, GdkEventWindowState* e, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    unsigned now = states_of(e->new_window_state), old = self->last_state;
    self->last_state = now;
    self->unmapped.reset();
    if (now != old && self->sink) self->sink->on_state(old, now);
    return false;
}

// The frame asked for while unmapped, once the window manager's frame is
// known (its extents come with a configuration or on their own): the same
// box whether it was asked for before or after showing. A window without a
// frame keeps the size it was given.
void gtk_window::apply_asked_frame() {
    if (!frame_to_apply || !top || !gtk_widget_get_mapped(top)) return;
    const recti wm = frame_insets();
    if (wm.s.x || wm.s.y || wm.e.x || wm.e.y) set_frame(*std::exchange(frame_to_apply, std::nullopt));
}

gboolean gtk_window::on_property_event(GtkWidget*, GdkEventProperty* e, gtk_window* self) {
    static const GdkAtom desktop = gdk_atom_intern_static_string("_NET_WM_DESKTOP");
    static const GdkAtom extents = gdk_atom_intern_static_string("_NET_FRAME_EXTENTS");
    if (e->atom == extents) self->told_insets.reset();
    if (e->atom == extents && e->state == GDK_PROPERTY_NEW_VALUE) {
        tool::handle<gtk_window> hold(self);
        self->apply_asked_frame();
        return false;
    }
    if (e->atom != desktop || e->state != GDK_PROPERTY_NEW_VALUE) return false;
    tool::handle<gtk_window> hold(self);
    if (self->sink) self->sink->on_space_changed();
    return false;
}

gboolean gtk_window::on_configure_event(GtkWidget*, GdkEventConfigure*, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    self->origin.reset();
    self->unmapped.reset();
    self->apply_asked_frame();
    recti now = self->client_rect();
    recti was = std::exchange(self->last_frame, now);
    const pointi place = self->frame().s;
    bool moved = std::exchange(self->last_place, place) != place, resized = now.size() != was.size();
    if ((moved || resized) && self->sink) self->sink->on_configure(moved, resized);
    return false;
}

void gtk_window::on_allocate(GtkWidget*, GdkRectangle*, gtk_window* self) {
    self->origin.reset();
    self->unmapped.reset();
    // Before mapping the configure events tell all.
    if (self->top && gtk_widget_get_mapped(self->top)) on_configure_event(nullptr, nullptr, self);
}

void gtk_window::on_realize(GtkWidget* w, gtk_window* self) {
    if (self->im) gtk_im_context_set_client_window(self->im, gtk_widget_get_window(w));
}

void gtk_window::on_scale(GObject*, GParamSpec*, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (self->sink) self->sink->on_scale_changed();
}

gboolean gtk_window::on_event(GtkWidget* w, GdkEvent* e, gtk_window* self) {
    // Keys are taken where the top-level window sees them first: an unhandled
    // one goes on from there to the focused drawing area and would come again.
    if ((e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE) && w != self->top) return false;
    tool::handle<gtk_window> hold(self);
    if (!self->sink) return false;
    input in;
    gdouble x = 0, y = 0;
    gdk_event_get_coords(e, &x, &y);
    in.x = x;
    in.y = y;
    in.time = gdk_event_get_time(e);
    GdkModifierType state = GdkModifierType(0);
    gdk_event_get_state(e, &state);
    in.state = unsigned(state);
    switch (e->type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        // GDK's own double and triple presses are left out: clicks are counted here.
        in.kind = e->type == GDK_BUTTON_PRESS ? input::button_press : input::button_release;
        in.button = e->button.button;
        if (in.kind == input::button_press) {
            gtk_widget_grab_focus(self->area);
            self->last_press.button = e->button.button;
            self->last_press.x = int(e->button.x_root);
            self->last_press.y = int(e->button.y_root);
        }
        break;
    case GDK_MOTION_NOTIFY: in.kind = input::motion; break;
    case GDK_SCROLL: {
        in.kind = input::scroll;
        GdkScrollDirection dir;
        if (gdk_event_get_scroll_direction(e, &dir)) {
            static const input::scroll_t dirs[] = {input::up, input::down, input::left, input::right};
            in.direction = dir <= GDK_SCROLL_RIGHT ? dirs[dir] : input::smooth;
        } else {
            in.direction = input::smooth;
            gdk_event_get_scroll_deltas(e, &in.dx, &in.dy);
        }
        GdkDevice* src = gdk_event_get_source_device(e);
        in.touchpad = src && gdk_device_get_source(src) == GDK_SOURCE_TOUCHPAD;
        in.is_stop = gdk_event_is_scroll_stop_event(e);
        break;
    }
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: {
        in.kind = e->type == GDK_KEY_PRESS ? input::key_press : input::key_release;
        in.keycode = e->key.hardware_keycode;
        in.keyval = e->key.keyval;
        in.unicode = gdk_keyval_to_unicode(e->key.keyval);
        // The menu bar's keys come before the page's, as a menu's key
        // equivalents do: the page's own access keys name the same keys.
        if (e->type == GDK_KEY_PRESS && !self->accels.is_empty() &&
            gtk_accel_groups_activate(G_OBJECT(self->top), gdk_keyval_to_lower(e->key.keyval),
                                      GdkModifierType(state & gtk_accelerator_get_default_mod_mask())))
            return true;
        GdkEventKey* was = std::exchange(self->current_key, &e->key);
        bool handled = self->sink->on_input(in);
        self->current_key = was;
        return handled;
    }
    case GDK_TOUCHPAD_PINCH:
        in.kind = input::pinch;
        in.phase = e->touchpad_pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN ? input::begin
                   : e->touchpad_pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_UPDATE ? input::update
                                                                                   : input::end;
        in.scale = e->touchpad_pinch.scale;
        break;
    case GDK_TOUCH_BEGIN: in.kind = input::touch_begin; break;
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: in.kind = input::touch_end; break;
    default: return false;
    }
    GdkEvent* was = std::exchange(self->current_event, e);
    bool handled = self->sink->on_input(in);
    self->current_event = was;
    return handled;
}

gboolean gtk_window::on_leave(GtkWidget*, GdkEventCrossing* e, gtk_window* self) {
    // Into a child window the pointer is still ours.
    if (e->detail == GDK_NOTIFY_INFERIOR) return false;
    tool::handle<gtk_window> hold(self);
    if (self->sink) self->sink->on_pointer_left();
    return false;
}

void gtk_window::on_commit(GtkIMContext*, const char* text, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (self->sink) self->sink->on_commit(wide(text));
}

void gtk_window::on_preedit(GtkIMContext* im, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    gchar* text = nullptr;
    gtk_im_context_get_preedit_string(im, &text, nullptr, nullptr);
    tool::ustring w = wide(text);
    g_free(text);
    if (self->sink) self->sink->on_preedit(w);
}

gboolean gtk_window::on_retrieve_surrounding(GtkIMContext* im, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    tool::ustring before, after;
    if (!self->sink || !self->sink->on_retrieve_surrounding(before, after)) return FALSE;
    tool::array<char16_t> both(before.chars());
    both.push(after.chars());
    const tool::string all = tool::utf8(both.items()), cursor = tool::utf8(before.chars());
    gtk_im_context_set_surrounding(im, all.c_str(), int(all.length()), int(cursor.length()));
    return TRUE;
}

// The range is in characters from the caret: [offset, offset + count).
gboolean gtk_window::on_delete_surrounding(GtkIMContext*, int offset, int count, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (!self->sink || count <= 0) return FALSE;
    const int before = std::max(0, -offset), after = std::max(0, offset + count);
    return self->sink->on_delete_surrounding(std::min(before, count), std::min(after, count)) ? TRUE : FALSE;
}

// ---- drag and drop

unsigned actions_of(GdkDragAction a) {
    return (a & GDK_ACTION_COPY ? drag_copy : 0) | (a & GDK_ACTION_MOVE ? drag_move : 0) |
           (a & GDK_ACTION_LINK ? drag_link : 0);
}

GdkDragAction gdk_actions_of(unsigned a) {
    return GdkDragAction((a & drag_copy ? GDK_ACTION_COPY : 0) | (a & drag_move ? GDK_ACTION_MOVE : 0) |
                         (a & drag_link ? GDK_ACTION_LINK : 0));
}

// The one action to report of those the window would do: the one the
// source suggests when it is among them, else copy, move, link. A drag from
// the window's own area onto it moves where it may, as text moves within an
// editor: GTK suggests a copy for every drag begun without a modifier, and
// leaves only the copy among the actions when Ctrl asks for one.
GdkDragAction one_action(GdkDragContext* ctx, unsigned actions, GtkWidget* area) {
    GdkDragAction all = gdk_actions_of(actions), suggested = gdk_drag_context_get_suggested_action(ctx);
    if (area && gtk_drag_get_source_widget(ctx) == area && (all & GDK_ACTION_MOVE)) return GDK_ACTION_MOVE;
    if (all & suggested) return suggested;
    for (GdkDragAction a : {GDK_ACTION_COPY, GDK_ACTION_MOVE, GDK_ACTION_LINK})
        if (all & a) return a;
    return GdkDragAction(0);
}

void gtk_window::drop_reset() {
    if (drop.leave_idle) g_source_remove(drop.leave_idle);
    drop.leave_idle = 0;
    bool entered = drop.entered;
    drop.ctx = nullptr;
    drop.offer.clear();
    drop.pending = 0;
    drop.entered = false;
    unsigned none = 0;
    if (entered && sink) sink->on_drag(drag_phase::leave, nullptr, drop.pos, none);
}

gboolean gtk_window::on_drag_motion(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (self->drop.ctx != ctx) {
        self->drop_reset();
        self->drop.ctx = ctx;
        // Every offered target the window reads is fetched before the sink hears of the drag.
        for (GList* t = gdk_drag_context_list_targets(ctx); t; t = t->next) {
            GdkAtom a = GDK_POINTER_TO_ATOM(t->data);
            GtkTargetList* ours = gtk_drag_dest_get_target_list(w);
            guint info;
            if (!ours || !gtk_target_list_find(ours, a, &info)) continue;
            ++self->drop.pending;
            gtk_drag_get_data(w, ctx, a, time);
        }
    }
    self->drop.pos = pointi(x, y);
    if (!self->drop.entered) {
        gdk_drag_status(ctx, GdkDragAction(0), time);
        return true;
    }
    unsigned actions = actions_of(gdk_drag_context_get_actions(ctx));
    bool ok = self->sink && self->sink->on_drag(drag_phase::over, &self->drop.offer, self->drop.pos, actions);
    gdk_drag_status(ctx, ok ? one_action(ctx, actions, self->area) : GdkDragAction(0), time);
    return true;
}

void gtk_window::on_drag_data_received(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* sd, guint,
                                       guint time, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (ctx != self->drop.ctx || self->drop.pending <= 0) return;
    gint n = sd ? gtk_selection_data_get_length(sd) : -1;
    if (n >= 0) {
        gchar* name = gdk_atom_name(gtk_selection_data_get_target(sd));
        transfer t;
        t.target = tool::string(tool::chars(name ? name : ""));
        t.bytes.push(gtk_selection_data_get_data(sd), size_t(n));
        g_free(name);
        self->drop.offer.push(std::move(t));
    }
    if (--self->drop.pending > 0 || self->drop.entered) return;
    self->drop.entered = true;
    unsigned actions = actions_of(gdk_drag_context_get_actions(ctx));
    bool ok = self->sink && self->sink->on_drag(drag_phase::enter, &self->drop.offer, self->drop.pos, actions);
    gdk_drag_status(ctx, ok ? one_action(ctx, actions, self->area) : GdkDragAction(0), time);
}

gboolean gtk_window::leave_later(gpointer p) {
    auto* self = static_cast<gtk_window*>(p);
    tool::handle<gtk_window> hold(self);
    self->drop.leave_idle = 0;
    self->drop_reset();
    return G_SOURCE_REMOVE;
}

void gtk_window::on_drag_leave(GtkWidget*, GdkDragContext* ctx, guint, gtk_window* self) {
    // A drop follows its leave at once: the leave waits for that.
    if (ctx == self->drop.ctx && !self->drop.leave_idle) self->drop.leave_idle = g_idle_add(leave_later, self);
}

gboolean gtk_window::on_drag_drop(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gtk_window* self) {
    tool::handle<gtk_window> hold(self);
    if (self->drop.leave_idle) g_source_remove(self->drop.leave_idle);
    self->drop.leave_idle = 0;
    bool ok = false;
    bool move = false;
    if (ctx == self->drop.ctx && self->drop.entered && self->sink) {
        // The drop is told the one action it is to carry out.
        unsigned action = actions_of(one_action(ctx, actions_of(gdk_drag_context_get_actions(ctx)), self->area));
        ok = self->sink->on_drag(drag_phase::drop, &self->drop.offer, pointi(x, y), action);
        move = ok && action == drag_move;
    }
    gtk_drag_finish(ctx, ok, move, time);
    self->drop_reset();
    return true;
}

int gtk_window::drag(const transfer_list& offer, unsigned actions, const pixel_buffer* icon, pointi hot) {
    if (!area || dragging || offer.is_empty() || !gdk_actions_of(actions)) return -1;
    tool::handle<gtk_window> hold(this);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    for (int i = 0; i < offer.size(); ++i)
        gtk_target_list_add(targets, gdk_atom_intern(offer[i].target.c_str(), false), 0, guint(i));
    source_state state;
    state.offer = &offer;
    dragging = &state;
    auto on_get = +[](GtkWidget*, GdkDragContext*, GtkSelectionData* sd, guint info, guint, gtk_window* self) {
        if (!self->dragging || info >= guint(self->dragging->offer->size())) return;
        const transfer& t = (*self->dragging->offer)[int(info)];
        gtk_selection_data_set(sd, gtk_selection_data_get_target(sd), 8, t.bytes.head(), t.bytes.size());
    };
    auto on_end = +[](GtkWidget*, GdkDragContext* ctx, gtk_window* self) {
        if (!self->dragging || self->dragging->done) return;
        self->dragging->done = true;
        self->dragging->result = int(actions_of(gdk_drag_context_get_selected_action(ctx)));
    };
    auto on_failed = +[](GtkWidget*, GdkDragContext*, GtkDragResult, gtk_window* self) -> gboolean {
        if (self->dragging) {
            self->dragging->done = true;
            self->dragging->result = 0;
        }
        return false;
    };
    gulong h1 = g_signal_connect(area, "drag-data-get", G_CALLBACK(on_get), this);
    gulong h2 = g_signal_connect(area, "drag-end", G_CALLBACK(on_end), this);
    gulong h3 = g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), this);
    int button = current_event && current_event->type == GDK_BUTTON_PRESS ? int(current_event->button.button) : 1;
    GdkDragContext* ctx = gtk_drag_begin_with_coordinates(area, targets, gdk_actions_of(actions), button,
                                                          current_event, -1, -1);
    gtk_target_list_unref(targets);
    if (ctx && icon)
        if (cairo_surface_t* s = surface_of(*icon)) {
            cairo_surface_set_device_offset(s, -hot.x, -hot.y);
            gtk_drag_set_icon_surface(ctx, s);
            cairo_surface_destroy(s);
        }
    if (ctx)
        while (!state.done && area) g_main_context_iteration(nullptr, true);
    if (area) {
        g_signal_handler_disconnect(area, h1);
        g_signal_handler_disconnect(area, h2);
        g_signal_handler_disconnect(area, h3);
    }
    dragging = nullptr;
    return ctx ? state.result : -1;
}

} // namespace

tool::handle<window> make_gtk_window(const window_spec& spec, window_sink* sink) { return new gtk_window(spec, sink); }

} // namespace desktop
