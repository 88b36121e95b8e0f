/*
 * Asks the user for files or folders through GTK's own chooser, and takes or drops the seat's
 * input for a window. A question passes through gtk_ask, which blocks in the dialog's nested loop
 * and then copies the picked paths out; an empty result means that nothing was accepted. Both the
 * dialog's parent and the grab's target come from a window's native GdkWindow, and a window
 * without one gives a dialog with no parent and a failed grab.
 */
#include "platform/gtk/gtk_dialogs.h"
#include <gtk/gtk.h>
#include "platform/desktop/window.h"
#include "platform/gtk/gtk_cursors.h"
#include "platform/gtk/gtk_window.h"

namespace desktop {

namespace {

// GDK keeps the widget that owns a GdkWindow as its user data, which leads from the toplevel back
// to its GtkWindow. The result is borrowed, and null when that widget is no GtkWindow.
GtkWindow* toplevel_of(window* w) {
    GdkWindow* gw = w ? static_cast<GdkWindow*>(w->native()) : nullptr;
    if (!gw) return nullptr;
    gpointer widget = nullptr;
    gdk_window_get_user_data(gdk_window_get_toplevel(gw), &widget);
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// Callers use c_str() of the returned temporary within one call; a pointer kept beyond that
// statement would dangle.
tool::string utf8(const tool::ustring& s) { return tool::string(s); }

} // namespace

void gtk_add_filters(GtkFileChooser* chooser, const file_question& q) {
    // The type list as the filter string gives it: each caption with its
    // patterns, the first one chosen.
    for (const file_filter& f : q.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        for (const tool::ustring& pattern : f.patterns) gtk_file_filter_add_pattern(filter, utf8(pattern).c_str());
        gtk_file_filter_set_name(filter, utf8(f.caption).c_str());
        gtk_file_chooser_add_filter(chooser, filter); // the chooser takes it
    }
}

tool::array<tool::ustring> gtk_ask(const file_question& q) {
    tool::array<tool::ustring> out;
    // A dialog may come before any window's frame.
    gtk_use_theme();
    // Only queues the bridge's start, which the dialog's loop can then run when idle; the theme is
    // loaded at once, before a widget is made.
    gtk_start_accessibility();
    GtkFileChooserAction action = q.kind == file_question::save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : q.kind == file_question::choose_folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = q.kind == file_question::save ? "_Save" : q.kind == file_question::choose_folder ? "_Select" : "_Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(utf8(q.title).c_str(), toplevel_of(q.parent), action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, q.kind == file_question::open_several);
    if (q.kind == file_question::save) {
        // GTK asks about an existing file before it reports acceptance, so callers get a name
        // already confirmed.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_create_folders(chooser, TRUE);
        if (q.name.length()) gtk_file_chooser_set_current_name(chooser, utf8(q.name).c_str());
    }
    if (q.folder.length()) gtk_file_chooser_set_current_folder(chooser, utf8(q.folder).c_str());
    if (q.kind != file_question::choose_folder) gtk_add_filters(chooser, q);
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // The list and its strings are ours: each string is freed once copied, then the cells.
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* n = names; n; n = n->next) {
            out.push(tool::ustring(tool::chars(static_cast<const char*>(n->data))));
            g_free(n->data);
        }
        g_slist_free(names);
    }
    gtk_widget_destroy(dialog);
    return out;
}

bool gtk_grab_input(window* w, const cursor_shape* c) {
    GdkWindow* gw = w ? static_cast<GdkWindow*>(w->native()) : nullptr;
    if (!gw) return false;
    GdkDisplay* d = gdk_window_get_display(gw);
    GdkSeat* seat = gdk_display_get_default_seat(d);
    if (!seat) return false;
    GdkCursor* cursor = c ? gdk_cursor_of(d, *c) : nullptr;
    // TRUE keeps events for our own windows going to them as usual. With a null cursor, each
    // window's normal cursor stays.
    return gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL, TRUE, cursor, nullptr, nullptr, nullptr) ==
           GDK_GRAB_SUCCESS;
}

void gtk_release_input() {
    GdkDisplay* d = gdk_display_get_default();
    if (GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr) gdk_seat_ungrab(seat);
}

} // namespace desktop
