#pragma once
// GDK cursors of the GTK back end, open for the tests that read them back,
// and the Cairo image of premultiplied pixels that cursors and drag icons show.
#include "platform/desktop/records.h"

typedef struct _GdkCursor GdkCursor;
typedef struct _GdkDisplay GdkDisplay;
typedef struct _cairo_surface cairo_surface_t;

namespace desktop {

// The cursor theme's cursor of the name, else the arrow; a new reference.
GdkCursor* gdk_cursor_named(GdkDisplay* d, const char* name);
// The GDK cursor of the shape on the display, made on first use and kept in
// the shape's slot (when it has one); not a new reference then.
GdkCursor* gdk_cursor_of(GdkDisplay* d, const cursor_shape& c);
// A new image surface holding a copy of the pixels; null when none can be made.
cairo_surface_t* surface_of(const pixel_buffer& px);

} // namespace desktop
