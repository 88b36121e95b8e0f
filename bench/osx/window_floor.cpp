// What a GTK program pays before any engine work: the same libraries' GTK
// part loaded, GTK opened as the shell opens it (a blank theme, the
// accessibility bridge not yet), a window of the about page's size with a
// drawing area that paints a white page and a line of text, shown, and the
// loop turned until the X server has drawn the first frame. start_bench
// less this is what the engine's own start costs on the machine.
//   window_floor [--phases]
// prints the time from the process's start to the first frame (with
// --phases also to main and after GTK's set-up) on stderr.
#include <gtk/gtk.h>
#include <cstdio>
#include <cstring>
#include "bench/process_status.h"

// The shell's blank theme, compiled in here too.
extern "C" void ostrel_blank_theme_register_resource(void);

namespace {

bool drawn = false;

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 20, 40);
    cairo_show_text(cr, "Hello");
    drawn = true;
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    const double start = bench::process_start_ms(), at_main = bench::now_ms();
    const bool phases = argc > 1 && std::strcmp(argv[1], "--phases") == 0;
    ostrel_blank_theme_register_resource();
    g_setenv("GTK_THEME", "ostrel-blank", true);
    g_setenv("NO_AT_BRIDGE", "1", true);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    const double opened = bench::now_ms();
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(top), 800, 600);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(top), area);
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), nullptr);
    gtk_widget_show_all(top);
    while (!drawn) gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    const double end = bench::now_ms();
    if (phases)
        std::fprintf(stderr, "main at %.1f ms, GTK opened +%.1f ms, ", at_main - start, opened - at_main);
    std::fprintf(stderr, "first frame at %.1f ms\n", end - start);
    return 0;
}
