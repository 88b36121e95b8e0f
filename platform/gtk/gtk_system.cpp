// System-wide keys and the status icon of the GTK back end. A hot key is an
// X11 key grab on the root window (GDK has none of its own), taken with each
// combination of Caps Lock and Num Lock so that those never stop it; its
// presses come through a GDK event filter. The status icon is a
// GtkStatusIcon.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <algorithm>
#include "platform/gtk/gtk_window.h"
#include "tool/array.h"

namespace desktop {

namespace {

struct key_grab {
    unsigned keycode, modifiers;
    backend::key_handler pressed;
    void* data;
};

tool::array<key_grab>& key_grabs() {
    static auto* all = new tool::array<key_grab>();
    return *all;
}

constexpr unsigned lock_masks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned used_masks = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

Display* x_display() {
    GdkDisplay* d = gdk_display_get_default();
    return d && GDK_IS_X11_DISPLAY(d) ? GDK_DISPLAY_XDISPLAY(d) : nullptr;
}

GdkFilterReturn key_filter(GdkXEvent* xe, GdkEvent*, gpointer) {
    const XEvent* e = static_cast<const XEvent*>(xe);
    if (e->type != KeyPress) return GDK_FILTER_CONTINUE;
    const unsigned mods = e->xkey.state & used_masks;
    for (const key_grab& g : key_grabs())
        if (g.keycode == e->xkey.keycode && g.modifiers == mods) {
            const key_grab hit = g; // the handler may let the key go
            hit.pressed(hit.data);
            return GDK_FILTER_REMOVE;
        }
    return GDK_FILTER_CONTINUE;
}

void ungrab_all_locks(Display* x, unsigned keycode, unsigned modifiers) {
    GdkDisplay* d = gdk_display_get_default();
    gdk_x11_display_error_trap_push(d);
    for (unsigned l : lock_masks) XUngrabKey(x, int(keycode), modifiers | l, DefaultRootWindow(x));
    gdk_x11_display_error_trap_pop_ignored(d);
}

} // namespace

bool gtk_grab_key(unsigned keycode, unsigned modifiers, backend::key_handler pressed, void* data) {
    Display* x = x_display();
    // Key code 0 would be any key.
    if (!x || keycode < 8 || keycode > 255 || !pressed) return false;
    modifiers &= used_masks;
    for (const key_grab& g : key_grabs())
        if (g.keycode == keycode && g.modifiers == modifiers) return false;
    GdkDisplay* d = gdk_display_get_default();
    gdk_x11_display_error_trap_push(d);
    for (unsigned l : lock_masks)
        XGrabKey(x, int(keycode), modifiers | l, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync);
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(d)) {
        // Another client holds the key (or one of its lock variants).
        ungrab_all_locks(x, keycode, modifiers);
        return false;
    }
    static bool filtering = false;
    if (!filtering) {
        gdk_window_add_filter(nullptr, key_filter, nullptr);
        filtering = true;
    }
    key_grabs().push(key_grab{keycode, modifiers, pressed, data});
    return true;
}

void gtk_ungrab_key(unsigned keycode, unsigned modifiers) {
    modifiers &= used_masks;
    tool::array<key_grab>& all = key_grabs();
    for (int i = all.size(); i-- > 0;)
        if (all[i].keycode == keycode && all[i].modifiers == modifiers) {
            all.remove(i);
            if (Display* x = x_display()) ungrab_all_locks(x, keycode, modifiers);
        }
}

namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class gtk_tray : public tray_icon {
public:
    gtk_tray(backend::tray_handler clicked, void* data) : clicked(clicked), data(data) {
        gtk_use_theme(); // its tooltip is GTK's
        icon = gtk_status_icon_new();
        g_signal_connect(icon, "button-press-event", G_CALLBACK(on_press), this);
        gtk_status_icon_set_visible(icon, true);
    }
    ~gtk_tray() override {
        g_signal_handlers_disconnect_by_data(icon, this);
        gtk_status_icon_set_visible(icon, false);
        g_object_unref(icon);
    }
    bool set(const pixel_buffer* image, tool::wchars tooltip) override {
        if (image && !image->is_empty()) {
            GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, true, 8, image->width, image->height);
            if (!pb) return false;
            guchar* px = gdk_pixbuf_get_pixels(pb);
            const int stride = gdk_pixbuf_get_rowstride(pb);
            for (int y = 0; y < image->height; ++y) {
                const uint32_t* row = image->row(y);
                guchar* out = px + size_t(y) * size_t(stride);
                for (int x = 0; x < image->width; ++x, out += 4) {
                    // Premultiplied ARGB to straight RGBA.
                    const uint32_t c = row[x];
                    const unsigned a = c >> 24;
                    auto un = [a](unsigned v) { return guchar(a ? std::min(255u, (v & 0xFF) * 255 / a) : 0); };
                    out[0] = un(c >> 16), out[1] = un(c >> 8), out[2] = un(c), out[3] = guchar(a);
                }
            }
            gtk_status_icon_set_from_pixbuf(icon, pb);
            g_object_unref(pb);
        } else if (!has_image) {
            gtk_status_icon_set_from_icon_name(icon, "application-x-executable");
        }
        has_image = has_image || image;
        if (tooltip.length) gtk_status_icon_set_tooltip_text(icon, tool::string(tooltip).c_str());
        return true;
    }
    bool place(recti& out) override {
        // Without a tray to hold it the icon shows nowhere (GTK then answers
        // its unshown 1 × 1 window at 0, 0): there is no place.
        GdkRectangle area{};
        if (!gtk_status_icon_is_embedded(icon) || !gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr))
            return false;
        out = recti(area.x, area.y, area.x + area.width, area.y + area.height);
        return true;
    }

private:
    static gboolean on_press(GtkStatusIcon*, GdkEventButton* e, gtk_tray* self) {
        const unsigned buttons = e->button == 1 ? 1 : e->button == 3 ? 2 : e->button == 2 ? 4 : 0;
        const int clicks = e->type == GDK_2BUTTON_PRESS ? 2 : e->type == GDK_BUTTON_PRESS ? 1 : 0;
        if (buttons && clicks) self->clicked(self->data, pointi(int(e->x_root), int(e->y_root)), buttons, clicks);
        return true;
    }
    GtkStatusIcon* icon = nullptr;
    backend::tray_handler clicked;
    void* data;
    bool has_image = false;
};

G_GNUC_END_IGNORE_DEPRECATIONS

} // namespace

tool::handle<tray_icon> gtk_make_tray_icon(backend::tray_handler clicked, void* data) {
    if (!gdk_display_get_default()) return nullptr;
    return tool::handle<tray_icon>(new gtk_tray(clicked, data));
}

} // namespace desktop
