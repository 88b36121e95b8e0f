// The boxes of inline spans: on each line a span's piece gets its
// background and border around its text, from its content area (the
// span's font box on the line) out by its vertical paddings and borders.
// A piece cut by a line end has no side, corners or border there: it paints
// as the part of one longer box.
#include <cmath>
#include "gool/graphics.h"
#include "html/dom/element.h"
#include "html/layout/layout_geometry.h"
#include "html/paint/style_painting.h"
#include "html/paint/text_painter.h"
#include "html/view/view.h"

namespace html {

namespace {

using recti = gool::geom::rect_t<int>;

enum : int { BOX_LEFT = 0, BOX_TOP = 1, BOX_RIGHT = 2, BOX_BOTTOM = 3 };

} // namespace

void text_painter::paint_inline_boxes() {
    if (!flow.inline_set) return;
    for (const tflow::inline_fragment& fr : flow.inline_set->fragments) {
        const tflow::inline_box& b = flow.inline_set->boxes[int(fr.box)];
        element* e = b.element.get();
        if (!e || !e->style || !e->is_drawable(v, el)) continue;
        const style& st = *e->style;
        recti piece = flow.fragment_box(v, *el, fr);
        if (piece.width() <= 0 || piece.height() <= 0) continue;
        piece.offset(pointi(x_shift + origin.x, origin.y));
        int border[4];
        for (int side = 0; side < 4; ++side) border[side] = saturated_length(std::round(b.border[side]));
        // A side cut off by a line end lies outside the piece: the box is
        // drawn on past it and clipped there.
        recti box = piece;
        int reach = piece.height();
        if (!fr.left_side) box.s.x -= reach + border[BOX_LEFT];
        if (!fr.right_side) box.e.x += reach + border[BOX_RIGHT];
        recti widths(fr.left_side ? border[BOX_LEFT] : 0, border[BOX_TOP], fr.right_side ? border[BOX_RIGHT] : 0,
                     border[BOX_BOTTOM]);
        bool cut = !fr.left_side || !fr.right_side;
        if (cut) g->push_clip(piece);
        html::paint_background(v, g, st, box, e, origin, generated_parts::skip);
        if (widths.s.x || widths.s.y || widths.e.x || widths.e.y) st.draw_border(v, g, box, widths, e, origin);
        if (cut) g->pop_clip(true);
    }
}

} // namespace html
