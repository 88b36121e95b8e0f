#pragma once
// html::caret_metrics: where a caret stands at a text position, as the
// layout that holds the text reports it, in that element's coordinates.
#include <cstdint>
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html {

struct caret_metrics {
    float glyph_x1 = 0; // the glyph box at the caret
    float glyph_x2 = 0;
    int32_t glyph_top = 0;
    int32_t glyph_bottom = 0;
    int32_t line_top = 0; // the line box
    int32_t line_bottom = 0;
    bool trailing = false; // the caret stands after the glyph
    gool::geom::rect_t<int> element_box; // the box of the character's element part
    html::element* element = nullptr;
    uint8_t use_line_extent = 0; // the caret bar spans the line box, not the glyph box
};

} // namespace html
