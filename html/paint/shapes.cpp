// Styled shapes: boxes painted from a style alone over a rectangle the caller
// gives (scrollbar parts, scroll indicators), without a layout of their own.
#include "gool/graphics.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/paint/style_painting.h"

namespace html {

namespace {

enum { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
enum { CLIP_PADDING_BOX = 1, CLIP_CONTENT_BOX = 3 };

// A length resolved against the rectangle: horizontal sides against its
// width, vertical ones against its height; truncated.
int resolve_length(view& v, element* el, const size_v& len, int side, gool::sizei box) {
    pixels px(v, el, len, box);
    return int(side == LEFT || side == RIGHT ? px.width_f() : px.height_f());
}

} // namespace

void style::draw_margin_shape(view& v, gool::graphics* g, const rect& r, element* el) const {
    const gool::sizei box = r.size();
    int m[4];
    for (int side = 0; side < 4; ++side) m[side] = resolve_length(v, el, margin[side], side, box);
    draw_shape(v, g, rect(r.s.x + m[LEFT], r.s.y + m[TOP], r.e.x - m[RIGHT], r.e.y - m[BOTTOM]), el);
}

void style::draw_shape(view& v, gool::graphics* g, const rect& r, element* el) const {
    const gool::sizei box = r.size();
    int b[4];
    for (int side = 0; side < 4; ++side) b[side] = resolve_length(v, el, border_width_value(side), side, box);
    const rect widths(b[LEFT], b[TOP], b[RIGHT], b[BOTTOM]);

    rect back = r;
    const int clip = background.clip.val();
    if (clip == CLIP_PADDING_BOX || clip == CLIP_CONTENT_BOX)
        back = rect(r.s.x + b[LEFT], r.s.y + b[TOP], r.e.x - b[RIGHT], r.e.y - b[BOTTOM]);
    if (clip == CLIP_CONTENT_BOX) {
        int p[4];
        for (int side = 0; side < 4; ++side) p[side] = resolve_length(v, el, padding[side], side, box);
        back = rect(back.s.x + p[LEFT], back.s.y + p[TOP], back.e.x - p[RIGHT], back.e.y - p[BOTTOM]);
    }
    paint_background(v, g, *this, back, el, r.s, generated_parts::skip);
    if (box_shadow.is_defined()) draw_box_shadow(v, g, r, widths, el);
    draw_border(v, g, r, widths, el, r.s);
    draw_foreground(v, g, r, el, r.s);
}

} // namespace html
