#pragma once
// The GTK native window: a GtkWindow holding one drawing area and an input
// method context. Decorations, level and role follow the window's settings; what
// GDK reports (drawing, input, focus, state, configuration, scale, closing)
// goes to the sink.
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"

namespace desktop {

tool::handle<window> make_gtk_window(const window_spec& spec, window_sink* sink);

// Starts the accessibility bridge and loads the desktop's theme, which
// open_gtk holds back, once the loop is idle; called when a frame is
// presented and before a dialog shows without a window (gtk_backend.cpp).
// Later calls do nothing.
void gtk_start_accessibility();
// Loads the desktop's theme now if it still waits: before a widget that GTK
// draws itself (dialog, menu, host view, status icon) is made or shown, and
// before a theme colour is read. Later calls do nothing.
void gtk_use_theme();

// Menus as GtkMenu and GtkMenuBar widgets (gtk_menu.cpp): the back end's
// create_menu; the widget of a menu made so (a GtkWidget*, null for any
// other menu); the accelerator groups (GtkAccelGroup*) of the menu and of
// every submenu below it, which the window carrying the bar attaches.
tool::handle<menu> make_gtk_menu(bool bar, const menu_owner& owner);
void* gtk_menu_widget(menu* m);
void gtk_menu_accel_groups(menu* m, tool::array<void*>& out);

// System-wide keys as X11 key grabs on the root window and the status icon
// (gtk_system.cpp): the back end's grab_key, ungrab_key and create_tray_icon.
bool gtk_grab_key(unsigned keycode, unsigned modifiers, backend::key_handler pressed, void* data);
void gtk_ungrab_key(unsigned keycode, unsigned modifiers);
tool::handle<tray_icon> gtk_make_tray_icon(backend::tray_handler clicked, void* data);

} // namespace desktop
