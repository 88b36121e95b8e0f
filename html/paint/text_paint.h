#pragma once
// Painting the laid-out text of one text flow: every glyph run of every line
// in its colour, with inline-element backgrounds, the selection and input
// composition highlights, inline blocks, decorations, the highlighter overlay
// and, when the element's text overflows, an ellipsis.
//
// Files: text_paint.cpp (set-up and the run painter), text_decorations.cpp
// (underlines, overlines, line-throughs), text_ellipsis.cpp (cut runs and dots).
#include <cstdint>
#include "gool/color.h"
#include "gool/geom.h"
#include "html/dom/types.h"

namespace gool {
class graphics;
}

namespace html {
class style;
}

namespace html::tflow {

class text_flow;

// What the text block hands the painter while a selection touches it: the
// three colours and the glyph ranges [start, end) of the selection and of
// the input composition.
struct sel_context {
    gool::argb selection_back = 0xFF000000;
    gool::argb selection_fore = 0xFF000000;
    gool::argb selection_text = 0xFF000000;
    uint32_t start = 0, end = 0;
    uint32_t ime_start = 0, ime_end = 0;
};

} // namespace html::tflow

namespace html {

// Paints the flow of `el` with its origin at `origin` (drawing coordinates);
// `sel` may be null. Nothing outlives the call.
void draw_glyph_runs(view& v, element* el, const tflow::text_flow& flow, gool::graphics* g,
                     gool::geom::point_t<int> origin, tflow::sel_context* sel);

// Paints one decoration line filling `r` in the style's "text-decoration-style"
// and colour (the text colour when unset); `el` may be null.
void draw_decoration(view& v, element* el, const style* st, gool::graphics* g, const gool::geom::rect_t<int>& r,
                     float thickness, gool::argb text_color);

} // namespace html
