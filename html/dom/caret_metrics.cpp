/*
 * Caret shapes other than the vertical bar are computed here as pixel rectangles, from the glyph
 * edges or the box, with thickness scaled by the element's pixels per dip.
 */
#include "html/dom/caret_metrics.h"
#include <algorithm>
#include "html/dom/element.h"

namespace html {

using recti = gool::geom::rect_t<int>;

gool::geom::point_t<int> caret_metrics::dip_pixels() const {
    view* v = el ? el->pview() : nullptr;
    if (!v) return {1, 1};
    gool::geom::point_t<float> ppd = el->pixels_per_dip(*v);
    // Fractions are cut off, so 1.5 gives 1, and 0.75 would give 0 and draw nothing without the
    // lower bound.
    return {std::max(1, int(ppd.x)), std::max(1, int(ppd.y))};
}

recti caret_metrics::caret_h_bar() const {
    const int py = dip_pixels().y;
    // Right-to-left text has x1 above x2, hence the min and max. The far edge is inclusive: 10 and
    // 17 give the span 10 to 18.
    const int lo = int(std::min(x1, x2)), hi = int(std::max(x1, x2)) + 1;
    if (after) return {lo, glyph_bottom + 1 - py, hi, glyph_bottom + 1};
    return {lo, glyph_top, hi, glyph_top + py};
}

std::pair<recti, recti> caret_metrics::caret_bars(int type) const {
    const gool::geom::point_t<int> d = dip_pixels();
    switch (type) {
    case CARET_HORIZONTAL: return {caret_h_bar(), recti()};
    case CARET_HORIZONTAL_TICK: {
        recti bar = caret_h_bar();
        bar.s.x -= 3 * d.x;
        bar.e.x -= 3 * d.x;
        // The tick moves down after the glyph and up before it.
        const int lo = int(std::min(x1, x2)), shift = after ? 3 * d.y : -3 * d.y;
        return {bar, recti(lo, glyph_top + shift, lo + 1, glyph_bottom + 1 + shift)};
    }
    case CARET_ELEMENT_CORNER: {
        const int a = box.s.x, b = box.s.y, c = box.e.x, e = box.e.y;
        if (after) return {recti(c - d.x, b, c, e - 1), recti(a, e - d.y, c, e)};
        return {recti(a, b + 1, a + d.x, e), recti(a, b, c, b + d.y)};
    }
    default: return {recti(), recti()};
    }
}

} // namespace html
