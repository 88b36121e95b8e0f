// The GTK 3 back end on GDK's X11 back end: screens are GDK monitors, the
// settings come from GtkSettings, and every key event GDK delivers updates the
// key state before GTK handles it.
#include <X11/Xlib.h>
#include <atk-bridge.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include "platform/desktop/backend.h"
#include "platform/desktop/menu.h"
#include "platform/desktop/window.h"
#include "platform/fonts/matcher.h"
#include "platform/gtk/gtk_cursors.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_window.h"
#include "tool/encodings.h"

namespace desktop {

namespace {

// The screens as last read. GDK asks the X server for every monitor's work
// area on each call (and, without a window manager, whether one has come
// since: a few round trips a monitor), and the view asks often while it
// starts. Kept until the monitors or the root window's work area change.
struct screen_cache {
    tool::array<screen> list;
    bool valid = false;
    Atom workarea = None;

    void drop() { valid = false; }
    static void on_change(GdkScreen*, screen_cache* self) { self->drop(); }
    static void on_monitor(GdkDisplay*, GdkMonitor*, screen_cache* self) { self->drop(); }
    static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<screen_cache*>(data);
        const XEvent* e = static_cast<const XEvent*>(native);
        if (e->type == PropertyNotify && e->xproperty.atom == self->workarea) self->drop();
        return GDK_FILTER_CONTINUE;
    }

    // Watches for changes from the first read on; the first read is made
    // with the watch in place, so no change between the two is missed.
    void watch(GdkDisplay* d) {
        if (workarea != None) return;
        workarea = gdk_x11_get_xatom_by_name_for_display(d, "_NET_WORKAREA");
        GdkScreen* s = gdk_display_get_default_screen(d);
        g_signal_connect(s, "monitors-changed", G_CALLBACK(on_change), this);
        g_signal_connect(s, "size-changed", G_CALLBACK(on_change), this);
        g_signal_connect(d, "monitor-added", G_CALLBACK(on_monitor), this);
        g_signal_connect(d, "monitor-removed", G_CALLBACK(on_monitor), this);
        GdkWindow* root = gdk_screen_get_root_window(s);
        gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root, on_root_event, this);
    }
};

screen_cache& screen_list() {
    static screen_cache* c = new screen_cache(); // signals hold it: never freed
    return *c;
}

class gtk_backend : public backend {
public:
    const char* name() const override { return "gtk"; }

    tool::array<screen> screens() override {
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return {};
        // Only X11's work area is watched.
        screen_cache* cache = GDK_IS_X11_DISPLAY(d) ? &screen_list() : nullptr;
        if (cache) {
            cache->watch(d);
            if (cache->valid) return cache->list;
        }
        tool::array<screen> out;
        GdkMonitor* primary = gdk_display_get_primary_monitor(d);
        int n = gdk_display_get_n_monitors(d);
        for (int i = 0; i < n; ++i) {
            GdkMonitor* m = gdk_display_get_monitor(d, i);
            if (!m) continue;
            GdkRectangle g, w;
            gdk_monitor_get_geometry(m, &g);
            gdk_monitor_get_workarea(m, &w);
            screen s;
            s.monitor = recti(g.x, g.y, g.x + g.width, g.y + g.height);
            s.workarea = recti(w.x, w.y, w.x + w.width, w.y + w.height);
            s.scale = float(gdk_monitor_get_scale_factor(m));
            s.width_mm = gdk_monitor_get_width_mm(m);
            s.height_mm = gdk_monitor_get_height_mm(m);
            GdkVisual* v = gdk_screen_get_system_visual(gdk_display_get_default_screen(d));
            s.depth = v ? gdk_visual_get_depth(v) : 24;
            const char* model = gdk_monitor_get_model(m);
            if (model) s.name = tool::ustring(tool::chars(model));
            if (m == primary && out.size() > 0) out.insert(0, s);
            else out.push(s);
        }
        if (cache) {
            cache->list = out;
            cache->valid = true;
        }
        return out;
    }

    settings desktop_settings() override {
        settings out;
        GtkSettings* gs = gtk_settings_get_default();
        if (!gs) return out;
        gchar* font = nullptr;
        gchar* theme = nullptr;
        gint dbl_time = 400, dbl_distance = 5;
        gboolean dark = FALSE;
        g_object_get(gs, "gtk-font-name", &font, "gtk-theme-name", &theme, "gtk-double-click-time", &dbl_time,
                     "gtk-double-click-distance", &dbl_distance, "gtk-application-prefer-dark-theme", &dark,
                     nullptr);
        if (font) {
            PangoFontDescription* fd = pango_font_description_from_string(font);
            if (const char* family = pango_font_description_get_family(fd)) out.ui_font = tool::ustring(tool::chars(family));
            int size = pango_font_description_get_size(fd);
            if (size > 0) {
                // Points at 96 dots per inch, unless the size is absolute already.
                double px = pango_font_description_get_size_is_absolute(fd) ? double(size) / PANGO_SCALE
                                                                            : double(size) / PANGO_SCALE * 96.0 / 72.0;
                out.ui_font_size = int(px + 0.5);
            }
            pango_font_description_free(fd);
        }
        out.double_click_ms = unsigned(dbl_time > 0 ? dbl_time : 400);
        out.double_click_distance = dbl_distance;
        out.dark_theme = dark || (theme && g_str_has_suffix(theme, "-dark"));
        g_free(font);
        g_free(theme);
        return out;
    }

    bool theme_color(const char* name, uint32_t& argb) override {
        gtk_use_theme();
        // The style of a plain window, where the theme defines its colours.
        static GtkStyleContext* style = [] {
            GtkStyleContext* c = gtk_style_context_new();
            GtkWidgetPath* path = gtk_widget_path_new();
            gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
            gtk_style_context_set_path(c, path);
            gtk_widget_path_free(path);
            if (GdkScreen* s = gdk_screen_get_default()) gtk_style_context_set_screen(c, s);
            return c;
        }();
        GdkRGBA c;
        if (!gtk_style_context_lookup_color(style, name, &c)) return false;
        auto byte = [](double x) { return uint32_t(std::clamp(x, 0.0, 1.0) * 255); };
        argb = byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
        return true;
    }

    bool composited() override {
        GdkScreen* s = gdk_screen_get_default();
        return s && gdk_screen_is_composited(s);
    }
    void show_cursor(void* window, const cursor_shape* c) override;
    tool::array<tool::ustring> ask(const file_question& q) override { return gtk_ask(q); }
    bool grab_input(window* w, const cursor_shape* c) override { return gtk_grab_input(w, c); }
    void release_input() override { gtk_release_input(); }
    bool grab_key(unsigned keycode, unsigned modifiers, key_handler pressed, void* data) override {
        return gtk_grab_key(keycode, modifiers, pressed, data);
    }
    void ungrab_key(unsigned keycode, unsigned modifiers) override { gtk_ungrab_key(keycode, modifiers); }
    tool::handle<tray_icon> create_tray_icon(tray_handler clicked, void* data) override {
        return gtk_make_tray_icon(clicked, data);
    }
    tool::handle<window> create_window(const window_spec& spec, window_sink* sink) override {
        return make_gtk_window(spec, sink);
    }
    tool::handle<menu> create_menu(bool bar, const menu_owner& owner) override { return make_gtk_menu(bar, owner); }
    bool close_requested(window* w) override;
    tool::array<tool::string> clipboard_targets() override;
    bool clipboard_read(tool::chars target, tool::array<unsigned char>& out) override;
    bool clipboard_write(const transfer_list& offer) override;
    bool screen_shot(int index, pixel_store& out) override;
    bool file_icon(const tool::ustring& path_or_type, bool by_file, sizei size, pixel_store& out) override;
};

void gtk_backend::show_cursor(void* window, const cursor_shape* c) {
    if (!window || !c) return;
    GdkWindow* w = static_cast<GdkWindow*>(window);
    gdk_window_set_cursor(w, gdk_cursor_of(gdk_window_get_display(w), *c));
}

// The pixbuf's pixels, scaled to the size, premultiplied into pixels of `into`.
bool copy_pixbuf(GdkPixbuf* pb, sizei size, pixel_store& into) {
    GdkPixbuf* scaled = nullptr;
    if (gdk_pixbuf_get_width(pb) != size.x || gdk_pixbuf_get_height(pb) != size.y)
        pb = scaled = gdk_pixbuf_scale_simple(pb, size.x, size.y, GDK_INTERP_BILINEAR);
    if (!pb) return false;
    const pixel_buffer out = into.make(size, true);
    if (out.is_empty()) {
        if (scaled) g_object_unref(scaled);
        return false;
    }
    int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    bool alpha = gdk_pixbuf_get_has_alpha(pb) && channels == 4;
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    for (int y = 0; y < size.y; ++y) {
        uint32_t* to = out.row(y);
        const guchar* from = px + size_t(y) * size_t(stride);
        for (int x = 0; x < size.x; ++x, from += channels) {
            uint32_t a = alpha ? from[3] : 255;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            to[x] = a << 24 | pre(from[0]) << 16 | pre(from[1]) << 8 | pre(from[2]);
        }
    }
    if (scaled) g_object_unref(scaled);
    return true;
}

bool gtk_backend::file_icon(const tool::ustring& path_or_type, bool by_file, sizei size, pixel_store& into) {
    if (size.x <= 0 || size.y <= 0) return false;
    tool::string what = tool::u16::cvt(0, path_or_type.chars());
    GIcon* icon = nullptr;
    if (by_file) {
        GFile* f = g_file_new_for_path(what.c_str());
        if (GFileInfo* info = g_file_query_info(f, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr, nullptr)) {
            if ((icon = g_file_info_get_icon(info))) g_object_ref(icon);
            g_object_unref(info);
        }
        g_object_unref(f);
    } else {
        // The content type a file of that type would have.
        tool::string name = what.is_empty() ? tool::string("file") : tool::string("file.") + what;
        gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
        if (type) icon = g_content_type_get_icon(type);
        g_free(type);
    }
    if (!icon) return false;
    bool out = false;
    if (GtkIconTheme* theme = gtk_icon_theme_get_default()) {
        GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, std::max(size.x, size.y), GTK_ICON_LOOKUP_FORCE_SIZE);
        if (info) {
            if (GdkPixbuf* pb = gtk_icon_info_load_icon(info, nullptr)) {
                out = copy_pixbuf(pb, size, into);
                g_object_unref(pb);
            }
            g_object_unref(info);
        }
    }
    g_object_unref(icon);
    return out;
}

bool gtk_backend::screen_shot(int index, pixel_store& into) {
    tool::array<screen> all = screens();
    if (index < 0 || index >= all.size()) return false;
    recti m = all[index].monitor;
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* pb = root ? gdk_pixbuf_get_from_window(root, m.s.x, m.s.y, m.width(), m.height()) : nullptr;
    if (!pb) return false;
    const bool out = copy_pixbuf(pb, m.size(), into);
    g_object_unref(pb);
    return out;
}

// --- The clipboard.

GtkClipboard* system_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// One request to the clipboard's owner. The answer may come after the wait
// gave up, so the request is shared between the waiter and the callback.
struct clip_request {
    bool done = false;
    bool ok = false;
    tool::array<tool::string> targets;
    tool::array<unsigned char> bytes;
};
using shared_request = std::shared_ptr<clip_request>;

// Turns the main context until the request is answered or the wait ran out.
void wait_for(const shared_request& r) {
    bool late = false;
    guint timer = g_timeout_add(backend::clipboard_wait_ms, [](gpointer p) -> gboolean {
        *static_cast<bool*>(p) = true;
        return G_SOURCE_REMOVE;
    }, &late);
    while (!r->done && !late) g_main_context_iteration(nullptr, true);
    if (!late) g_source_remove(timer);
}

namespace {

// The window manager's close message (WM_PROTOCOLS carrying WM_DELETE_WINDOW)
// to one window.
struct close_message {
    Atom protocols, delete_window;
    Window to;
};

Bool is_close_message(Display*, XEvent* e, XPointer arg) {
    auto* m = reinterpret_cast<close_message*>(arg);
    return e->type == ClientMessage && e->xclient.window == m->to && e->xclient.message_type == m->protocols &&
           e->xclient.format == 32 && Atom(e->xclient.data.l[0]) == m->delete_window;
}

} // namespace

bool gtk_backend::close_requested(window* w) {
    GdkDisplay* d = gdk_display_get_default();
    auto* g = static_cast<GdkWindow*>(w->native());
    if (!d || !GDK_IS_X11_DISPLAY(d) || !g || !GDK_IS_X11_WINDOW(g)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(d);
    close_message m{gdk_x11_get_xatom_by_name_for_display(d, "WM_PROTOCOLS"),
                    gdk_x11_get_xatom_by_name_for_display(d, "WM_DELETE_WINDOW"), GDK_WINDOW_XID(g)};
    // Reads what the server sent without waiting; the message found goes back
    // to the queue, where GDK will find it once the loop turns.
    XEvent e;
    if (!XCheckIfEvent(x, &e, is_close_message, reinterpret_cast<XPointer>(&m))) return false;
    XPutBackEvent(x, &e);
    return true;
}

tool::array<tool::string> gtk_backend::clipboard_targets() {
    shared_request r = std::make_shared<clip_request>();
    gtk_clipboard_request_targets(
        system_clipboard(),
        [](GtkClipboard*, GdkAtom* atoms, gint n, gpointer p) {
            std::unique_ptr<shared_request> req(static_cast<shared_request*>(p));
            for (gint i = 0; atoms && i < n; ++i) {
                gchar* name = gdk_atom_name(atoms[i]);
                if (name) (*req)->targets.push(tool::string(tool::chars(name)));
                g_free(name);
            }
            (*req)->done = true;
        },
        new shared_request(r));
    wait_for(r);
    return r->done ? r->targets : tool::array<tool::string>();
}

bool gtk_backend::clipboard_read(tool::chars target, tool::array<unsigned char>& out) {
    shared_request r = std::make_shared<clip_request>();
    tool::string name(target);
    gtk_clipboard_request_contents(
        system_clipboard(), gdk_atom_intern(name.c_str(), false),
        [](GtkClipboard*, GtkSelectionData* sd, gpointer p) {
            std::unique_ptr<shared_request> req(static_cast<shared_request*>(p));
            gint n = sd ? gtk_selection_data_get_length(sd) : -1;
            if (n >= 0) {
                (*req)->bytes.push(gtk_selection_data_get_data(sd), size_t(n));
                (*req)->ok = true;
            }
            (*req)->done = true;
        },
        new shared_request(r));
    wait_for(r);
    if (!r->done || !r->ok) return false;
    out = std::move(r->bytes);
    return true;
}

// What the clipboard serves while it is ours: a counted copy of the offer.
struct served_offer : tool::resource {
    transfer_list offer;
};

bool gtk_backend::clipboard_write(const transfer_list& offer) {
    GtkClipboard* cb = system_clipboard();
    if (offer.is_empty()) {
        gtk_clipboard_clear(cb);
        return true;
    }
    tool::array<GtkTargetEntry> entries;
    for (int i = 0; i < offer.size(); ++i)
        entries.push(GtkTargetEntry{const_cast<gchar*>(offer[i].target.c_str()), 0, guint(i)});
    served_offer* held = new served_offer();
    held->offer = offer;
    held->add_ref();
    bool ok = gtk_clipboard_set_with_data(
        cb, entries.head(), guint(entries.size()),
        [](GtkClipboard*, GtkSelectionData* sd, guint info, gpointer p) {
            auto* s = static_cast<served_offer*>(p);
            if (info >= guint(s->offer.size())) return;
            const transfer& t = s->offer[int(info)];
            gtk_selection_data_set(sd, gtk_selection_data_get_target(sd), 8, t.bytes.head(), t.bytes.size());
        },
        [](GtkClipboard*, gpointer p) { static_cast<served_offer*>(p)->release(); }, held);
    if (!ok) held->release();
    return ok;
}

void track_keys(GdkEvent* e, gpointer) {
    if (e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE)
        set_key_down(e->key.hardware_keycode, e->type == GDK_KEY_PRESS);
    gtk_main_do_event(e);
}

} // namespace

GdkCursor* gdk_cursor_named(GdkDisplay* d, const char* name) {
    GdkCursor* c = gdk_cursor_new_from_name(d, name);
    if (!c) c = gdk_cursor_new_from_name(d, "default");
    if (!c) c = gdk_cursor_new_for_display(d, GDK_LEFT_PTR);
    return c;
}

cairo_surface_t* surface_of(const pixel_buffer& px) {
    if (px.is_empty()) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.width, px.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    const size_t stride = size_t(cairo_image_surface_get_stride(s));
    for (int y = 0; y < px.height; ++y) {
        const uint32_t* row = px.row(y);
        std::copy(row, row + px.width, reinterpret_cast<uint32_t*>(data + size_t(y) * stride));
    }
    cairo_surface_mark_dirty(s);
    return s;
}

GdkCursor* gdk_cursor_of(GdkDisplay* d, const cursor_shape& c) {
    if (c.native && *c.native) return static_cast<GdkCursor*>(*c.native);
    GdkCursor* k = nullptr;
    if (c.name) {
        k = gdk_cursor_named(d, c.name);
    } else if (cairo_surface_t* s = surface_of(c.image)) {
        k = gdk_cursor_new_from_surface(d, s, c.hot_spot.x, c.hot_spot.y);
        cairo_surface_destroy(s);
    }
    if (!k) k = gdk_cursor_named(d, "default");
    if (c.native) *c.native = k;
    return k;
}

void release_cursor(void* native) {
    if (native) g_object_unref(native);
}

// The blank theme's resource (blank_theme.gresource.xml), compiled in by
// glib-compile-resources.
extern "C" void ostrel_blank_theme_register_resource(void);

namespace {

// Set while the accessibility bridge and the desktop's theme wait for the
// first frame.
bool bridge_deferred = false;
bool theme_deferred = false;
bool theme_posted = false; // its load waits for an idle turn

// The theme was loaded, by us or because its name or variant changed.
void on_theme_name(GObject*, GParamSpec*, gpointer) { theme_deferred = false; }

} // namespace

void gtk_use_theme() {
    if (!theme_deferred) return;
    // GtkSettings loads its theme again when told that the name changed;
    // GTK_THEME is gone by now, so the name is the desktop's.
    if (GtkSettings* s = gtk_settings_get_default()) g_object_notify(G_OBJECT(s), "gtk-theme-name");
    theme_deferred = false;
}

namespace {

bool names_something(const char* variable) {
    const char* v = g_getenv(variable);
    return v && *v;
}

// Whether an assistive technology could hear the bridge. It finds the
// accessibility bus in the environment, on the root window (where the bus's
// launcher publishes it under X) or through the session bus; with none of
// these the bridge asks D-Bus to autolaunch a session bus, which forks the
// whole process. After a large document has loaded that fork makes every
// page of the heap copy-on-write, and the first key typed then paid a fault
// for each page it touched (a quarter of a second in a 5 MB text). A bus
// autolaunched so late has no listener anyway.
bool accessibility_bus_known() {
    if (names_something("AT_SPI_BUS_ADDRESS") || names_something("DBUS_SESSION_BUS_ADDRESS")) return true;
    // D-Bus also finds the user's bus at its standard place without asking.
    if (const char* run = g_getenv("XDG_RUNTIME_DIR"); run && *run) {
        std::string bus = std::string(run) + "/bus";
        struct stat st;
        if (stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    }
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return true;
    Display* x = gdk_x11_display_get_xdisplay(display);
    Atom name = XInternAtom(x, "AT_SPI_BUS", True);
    if (name == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), name, 0, 1024, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data) == Success &&
                       type != None && items > 0;
    if (data) XFree(data);
    return found;
}

} // namespace

void gtk_start_accessibility() {
    if (!bridge_deferred && !(theme_deferred && !theme_posted)) return;
    // After what is pending (the frame going to the display), when idle;
    // each in a turn of its own, so that input waits for one at most.
    if (theme_deferred && !theme_posted) {
        theme_posted = true;
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer) -> gboolean {
                gtk_use_theme();
                return G_SOURCE_REMOVE;
            },
            nullptr, nullptr);
    }
    if (!bridge_deferred) return;
    bridge_deferred = false;
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            if (accessibility_bus_known()) atk_bridge_adaptor_init(nullptr, nullptr);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

namespace {

// GTK's start-up variables as set by prepare_gtk_environment: each is ours
// when the user had not set it, and is withdrawn once GTK has read it.
struct staged_environment {
    bool gl = false, bridge = false, theme = false;
};
staged_environment staged;

void withdraw_environment() {
    if (staged.gl) g_unsetenv("GDK_GL");
    if (staged.bridge) g_unsetenv("NO_AT_BRIDGE");
    if (staged.theme) g_unsetenv("GTK_THEME");
}

} // namespace

void prepare_gtk_environment() {
    static std::once_flag once;
    std::call_once(once, [] {
        gdk_set_allowed_backends("x11");
        // The windows draw with cairo into image surfaces and never with GL,
        // but GDK's X11 back end probes GLX for its visuals when the display
        // opens, which loads the GL driver (a software one under Xvfb): most
        // of the start's time and some 55 MiB. A GDK_GL of the user's own
        // holds; ours is withdrawn again so that child processes do not see it.
        staged.gl = !g_getenv("GDK_GL");
        if (staged.gl) g_setenv("GDK_GL", "disable", true);
        // GTK starts the accessibility bridge in its set-up, and the bridge
        // asks the session bus for the accessibility bus at once: round
        // trips, and without a session bus an X session's bus autolaunch
        // forks a helper. No frame needs it, so it starts after the first
        // one (gtk_start_accessibility). A NO_AT_BRIDGE of the user's own
        // holds; ours is withdrawn again as GDK_GL is.
        staged.bridge = !g_getenv("NO_AT_BRIDGE");
        if (staged.bridge) g_setenv("NO_AT_BRIDGE", "1", true);
        // GtkSettings loads the desktop's theme as it is made: Adwaita's
        // 170 KB of CSS parsed into rules, most of the work of a window's
        // set-up, while a first frame draws no widget of GTK's (the drawing
        // area shows the view's own frames). Made under a blank theme, it
        // loads the desktop's after the first frame, or at once when a
        // widget GTK draws itself or a theme colour is wanted first
        // (gtk_use_theme). A GTK_THEME of the user's own holds, and so does
        // a GTK_CSD that has GTK draw the title bars; a host that opened GTK
        // itself has its theme loaded already.
        staged.theme = !g_getenv("GTK_THEME") && g_strcmp0(g_getenv("GTK_CSD"), "1") != 0 &&
                       !gdk_display_get_default();
        if (staged.theme) {
            ostrel_blank_theme_register_resource();
            g_setenv("GTK_THEME", "ostrel-blank", true);
        }
    });
}

tool::handle<backend> open_gtk() {
    // GTK can be initialised once per process: the first answer holds.
    static std::once_flag once;
    static bool opened = false;
    std::call_once(once, [] {
        prepare_gtk_environment();
        // Threads beside the loop's may speak to the display: Xlib must lock
        // its connections. Its recent releases do so from the start; older
        // ones need this first.
        XInitThreads();
        opened = gtk_init_check(nullptr, nullptr);
        GtkSettings* settings = opened ? gtk_settings_get_default() : nullptr;
        // The font helper reads the environment as it loads: nothing is
        // taken out of it under the helper.
        fonts::wait_for_background_load();
        withdraw_environment();
        if (!opened) return;
        bridge_deferred = staged.bridge;
        if (staged.theme && settings) {
            theme_deferred = true;
            g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_name), nullptr);
            g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_name), nullptr);
        }
        gdk_event_handler_set(track_keys, nullptr, nullptr);
    });
    if (!opened) return {};
    return new gtk_backend();
}

} // namespace desktop
