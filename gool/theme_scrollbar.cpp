// The stock look of scrollbar parts that no style draws: a light track, a
// rounded thumb and arrow buttons, darker while hovered and pressed.
#include <algorithm>
#include "gool/graphics.h"
#include "gool/path.h"
#include "gool/theme.h"

namespace gool {

namespace {

enum : unsigned { TRACK = 0, NEXT = 1, PREV = 2, SLIDER = 3, PREV_PAGE = 4, NEXT_PAGE = 5, CORNER = 6 };
enum : unsigned { HOVER = 2, PRESSED = 3, DISABLED = 4 };

constexpr argb track_color = make_argb(0xFF, 0xF0, 0xF0, 0xF0);

// A triangle in the middle of the button pointing to the bar's end it sits at.
void draw_arrow(graphics* g, const recti& r, bool vertical, bool forward, argb c) {
    // A side of 16 gives a = 4 and a tip of 2 either way: a triangle 8 across and 4 deep. Below a
    // side of 8 the floor of 2 keeps the arrow from shrinking away.
    const float side = float(std::min(r.width(), r.height()));
    const float a = std::max(2.0f, side / 4), cx = (r.s.x + r.e.x) / 2.0f, cy = (r.s.y + r.e.y) / 2.0f;
    // The sign alone turns the arrow round: a negative tip swaps the sides of point and base.
    const float tip = forward ? a / 2 : -a / 2;
    geom::polygon_t<float> p;
    if (vertical) {
        p.push(pointf(cx - a, cy - tip));
        p.push(pointf(cx + a, cy - tip));
        p.push(pointf(cx, cy + tip));
    } else {
        p.push(pointf(cx - tip, cy - a));
        p.push(pointf(cx - tip, cy + a));
        p.push(pointf(cx + tip, cy));
    }
    tool::handle<path> shape = g->create_path();
    if (!shape) return;
    shape->set(p, false);
    g->fill(c, shape.get());
}

void draw_part(graphics* g, bool vertical, unsigned part, unsigned state, const recti& r) {
    if (!g || r.is_empty()) return;
    switch (part) {
    case TRACK:
    case CORNER: g->fill(track_color, r); return;
    case PREV_PAGE:
    case NEXT_PAGE:
        // A page area paints only while pressed; in other states what is already drawn there
        // stays.
        if (state == PRESSED) g->fill(make_argb(0xFF, 0xD8, 0xD8, 0xD8), r);
        return;
    case SLIDER: {
        if (state == DISABLED) return;
        // Inset across the bar, so the track frames it.
        const int inset = std::max(1, (vertical ? r.width() : r.height()) / 5);
        // On a 16-pixel bar the inset is 16 / 5 = 3, leaving a thumb 10 across; along the bar one
        // pixel goes at each end.
        recti t = r;
        if (vertical) t.s.x += inset, t.e.x -= inset, t.s.y += 1, t.e.y -= 1;
        else t.s.y += inset, t.e.y -= inset, t.s.x += 1, t.e.x -= 1;
        // A slider too small to survive the insets is drawn over its whole area instead.
        if (t.is_empty()) t = r;
        const unsigned v = state == PRESSED ? 0x80 : state == HOVER ? 0xA0 : 0xC0;
        // Half the shorter side makes the thumb's ends half circles: 10 across gives a radius of
        // 5.
        const int radius = std::min(t.width(), t.height()) / 2;
        g->fill(make_argb(0xFF, v, v, v), t, sizei(radius, radius));
        return;
    }
    case PREV:
    case NEXT: {
        // Normal and disabled buttons paint no background, just the arrow, paler when disabled; a
        // pressed one has a white arrow on a dark fill.
        unsigned arrow = 0x80;
        if (state == HOVER) g->fill(make_argb(0xFF, 0xDC, 0xDC, 0xDC), r), arrow = 0x40;
        else if (state == PRESSED) g->fill(make_argb(0xFF, 0xA0, 0xA0, 0xA0), r), arrow = 0xFF;
        else if (state == DISABLED) arrow = 0xC8;
        draw_arrow(g, r, vertical, part == NEXT, make_argb(0xFF, arrow, arrow, arrow));
        return;
    }
    }
}

} // namespace

void theme::draw_h_scrollbar(graphics* g, unsigned part, unsigned state, const recti& area) {
    draw_part(g, false, part, state, area);
}

void theme::draw_v_scrollbar(graphics* g, unsigned part, unsigned state, const recti& area) {
    draw_part(g, true, part, state, area);
}

} // namespace gool
