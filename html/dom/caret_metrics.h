#pragma once
// html::caret_metrics: where a caret position is drawn. x1 is the caret edge
// of the glyph at the position in logical order, x2 its opposite edge less 1
// (x1 > x2 in right-to-left text); the caret bar stands at x1, or at x2 when
// the caret is after the glyph.
#include <cstdint>
#include <utility>
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

// The shapes of the caret other than the vertical bar.
enum CARET_TYPE : int {
    CARET_HORIZONTAL = 0,      // a bar along the top of the glyph, its bottom when after it
    CARET_HORIZONTAL_TICK = 1, // that bar moved left, with a vertical tick
    CARET_ELEMENT_CORNER = 2,  // two lines at the leading (trailing) corner of the box
};

struct caret_metrics {
    float x1 = 0;
    float x2 = 0;
    int32_t glyph_top = 0;    // line top + baseline - font ascent, not above the line
    int32_t glyph_bottom = 0; // line top + baseline + font descent, not below the line
    int32_t line_top = 0;
    int32_t line_bottom = 0;  // inclusive
    uint32_t line = 0;
    bool after = false;
    // The span of x1..x2 over the glyph box (the line box for an element
    // position); its second corner is exclusive like every rectangle's.
    gool::geom::rect_t<int> box;
    tool::handle<element> el;    // the element the metrics belong to
    bool element_position = false; // the position is an element's, not a character's
    int32_t reserved = 0;

    // The caret bar: one pixel wide at x1, or x2 after the glyph, over the
    // glyph box (the line box for an element position).
    gool::geom::rect_t<int> caret_v_bar() const {
        int x = int(after ? x2 : x1);
        if (element_position) return {x, line_top, x + 1, line_bottom + 1};
        return {x, glyph_top, x + 1, glyph_bottom + 1};
    }
    // The overwrite caret: one dip high over the glyph's width, at the glyph
    // top, or its bottom after the glyph.
    gool::geom::rect_t<int> caret_h_bar() const;
    // The bars of the caret type; empty ones are not drawn (both empty for
    // an unknown type). The corner shape uses `box`.
    std::pair<gool::geom::rect_t<int>, gool::geom::rect_t<int>> caret_bars(int type) const;

private:
    // The element's pixels per dip in whole pixels, at least 1 (1 without
    // an element in a view).
    gool::geom::point_t<int> dip_pixels() const;
};

} // namespace html
