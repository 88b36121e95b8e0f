#pragma once
// GDK cursors of the GTK back end, open for the tests that read them back.
typedef struct _GdkCursor GdkCursor;
typedef struct _GdkDisplay GdkDisplay;

namespace gool {
class cursor;
}

namespace desktop {

// The cursor theme's cursor of the name, else the arrow; a new reference.
GdkCursor* gdk_cursor_named(GdkDisplay* d, const char* name);
// The GDK cursor of a gool cursor on the display, made on first use and kept
// in the cursor (its `native`); not a new reference.
GdkCursor* gdk_cursor_of(GdkDisplay* d, gool::cursor* c);

} // namespace desktop
