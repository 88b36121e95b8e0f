// The GTK 3 back end on GDK's X11 back end: screens are GDK monitors, the
// settings come from GtkSettings, and every key event GDK delivers updates the
// key state before GTK handles it.
#include <gtk/gtk.h>
#include <mutex>
#include "platform/desktop/backend.h"

namespace desktop {

namespace {

class gtk_backend : public backend {
public:
    const char* name() const override { return "gtk"; }

    tool::array<screen> screens() override {
        tool::array<screen> out;
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return out;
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
};

void track_keys(GdkEvent* e, gpointer) {
    if (e->type == GDK_KEY_PRESS || e->type == GDK_KEY_RELEASE)
        set_key_down(e->key.hardware_keycode, e->type == GDK_KEY_PRESS);
    gtk_main_do_event(e);
}

} // namespace

tool::handle<backend> open_gtk() {
    // GTK can be initialised once per process: the first answer holds.
    static std::once_flag once;
    static bool opened = false;
    std::call_once(once, [] {
        gdk_set_allowed_backends("x11");
        opened = gtk_init_check(nullptr, nullptr);
        if (opened) gdk_event_handler_set(track_keys, nullptr, nullptr);
    });
    if (!opened) return {};
    return new gtk_backend();
}

} // namespace desktop
