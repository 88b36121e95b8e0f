#pragma once
// File and folder choosers and the input grab of the GTK back end.
#include "platform/desktop/backend.h"

typedef struct _GtkFileChooser GtkFileChooser;

namespace desktop {

// Adds the question's type list to the chooser, in order.
void gtk_add_filters(GtkFileChooser* chooser, const file_question& q);

// A GtkFileChooserDialog for the question, modal for its parent's window and
// run until answered; the main context keeps turning meanwhile.
tool::array<tool::ustring> gtk_ask(const file_question& q);
// Grabs the seat (pointer and keyboard) for the window with the cursor;
// events still reach our own windows.
bool gtk_grab_input(window* w, const cursor_shape* c);
void gtk_release_input();

} // namespace desktop
