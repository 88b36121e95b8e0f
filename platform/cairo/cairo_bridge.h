#pragma once
// What the adapter's own .cpp files share about Cairo: conversions of its
// value types, path emission and a scratch context for geometry questions.
// note: never include this outside platform/cairo/.
#include <cairo.h>
#include "platform/cairo/path.h"
#include "platform/cairo/raster.h"

namespace raster {

inline cairo_matrix_t to_cairo(const matrix& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }
inline matrix from_cairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

cairo_operator_t to_cairo(blend_mode b);
cairo_line_cap_t to_cairo(cap c);
cairo_line_join_t to_cairo(join j);
cairo_filter_t to_cairo(sampling s);

// Replaces the context's current path with this one (fill rule included).
void append_path(cairo_t* cr, const path& p);

// A context on a 1×1 surface of this thread, reset to defaults, for hit tests
// and outlines; valid until the thread's next call.
cairo_t* scratch_context();

} // namespace raster
