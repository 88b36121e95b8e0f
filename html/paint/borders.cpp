// The border of one box: a stroked border shape, a ring of four coloured
// sectors when a corner is rounded, four strips otherwise.
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "html/css/style.h"
#include "html/paint/style_painting.h"

namespace html {

using gool::argb;
using gool::pointf;
using gool::recti;
using gool::sizef;
using gool::sizei;

namespace {

enum { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
// Border-style codes that change the stroke; every other set style paints solid.
enum { BORDER_DOTTED = 2, BORDER_DASHED = 3 };

// A side's code other than none and the two markers: stroke styles and the
// corner rule look only at these.
bool is_real_style(const code_v& s) { return s.raw() >= INT32_MIN + 2 && s.raw() != 0; }

// An unset side colour means the text colour.
argb side_color(const style& st, int side) {
    const gool::color_v& c = st.border_color[side];
    return (c.is_undefined() ? st.color : c).to_argb();
}

bool has_alpha(argb c) { return c >= 0x1000000u; }

// A dash and period of the dotted and dashed styles for a side w wide; false
// paints the strip solid.
bool dash_of(const code_v& s, int w, int& dash, int& period) {
    switch (s.val()) {
    case BORDER_DOTTED:
        dash = w, period = 2 * w;
        return true;
    case BORDER_DASHED:
        dash = 3 * w, period = 5 * w;
        return true;
    default:
        return false;
    }
}

} // namespace

void style::draw_border(view& v, gool::graphics* g, const recti& outer, const recti& widths, element* el,
                        gool::pointi) const {
    if (border_shape) {
        tool::handle<gool::path> p = border_shape->get_path(g->app(), outer.size(), outer.s);
        if (p) g->draw(p.get(), side_color(*this, LEFT), float(widths.s.x));
        return;
    }
    if (has_rounded_corner(*this)) draw_rounded_border(v, g, outer, widths, el);
    else _draw_border(v, g, outer, widths, el);
}

void style::draw_rounded_border(view& v, gool::graphics* g, const recti& outer, const recti& w, element* el) const {
    const int wl = w.s.x, wt = w.s.y, wr = w.e.x, wb = w.e.y;
    const recti inner(outer.s.x + wl, outer.s.y + wt, outer.e.x - wr, outer.e.y - wb);
    sizei tl, tr, br, bl;
    get_rounded_corners(v, el, tl, tr, br, bl, outer.size());
    auto shrink = [](sizei r, int dx, int dy) { return sizei(std::max(0, r.x - dx), std::max(0, r.y - dy)); };
    const sizei itl = shrink(tl, wl, wt), itr = shrink(tr, wr, wt), ibr = shrink(br, wr, wb), ibl = shrink(bl, wl, wb);

    tool::handle<gool::path> ring = g->create_path();
    if (!ring) return;
    // Both figures in one even-odd path (a new path's rule): the inner one cuts the hole.
    ring->set(pointf(outer.s), sizef(outer.size()), sizef(tl), sizef(tr), sizef(br), sizef(bl));
    ring->set(pointf(inner.s), sizef(inner.size()), sizef(itl), sizef(itr), sizef(ibr), sizef(ibl));

    if (border_color[0] == border_color[1] && border_color[1] == border_color[2] &&
        border_color[2] == border_color[3]) {
        g->fill(side_color(*this, LEFT), ring.get());
        return;
    }
    // Each side is the ring clipped to a quadrilateral from its outer corners
    // to the centres of the inner corner arcs.
    const pointf o_tl(outer.s), o_tr(float(outer.e.x), float(outer.s.y)), o_br(outer.e),
        o_bl(float(outer.s.x), float(outer.e.y));
    const pointf c_tl(gool::pointi(inner.s.x + itl.x, inner.s.y + itl.y));
    const pointf c_tr(gool::pointi(inner.e.x - itr.x, inner.s.y + itr.y));
    const pointf c_br(gool::pointi(inner.e.x - ibr.x, inner.e.y - ibr.y));
    const pointf c_bl(gool::pointi(inner.s.x + ibl.x, inner.e.y - ibl.y));
    struct sector {
        int side;
        pointf a, b, c, d;
    };
    const sector sectors[4] = {
        {TOP, o_tl, o_tr, c_tr, c_tl},
        {RIGHT, o_tr, o_br, c_br, c_tr},
        {BOTTOM, o_br, o_bl, c_bl, c_br},
        {LEFT, o_bl, o_tl, c_tl, c_bl},
    };
    for (const sector& s : sectors) {
        argb c = side_color(*this, s.side);
        if (!has_alpha(c)) continue;
        tool::handle<gool::path> clip = g->create_path();
        if (!clip) continue;
        clip->move_to(s.a, false);
        clip->line_to(s.b, false);
        clip->line_to(s.c, false);
        clip->line_to(s.d, false);
        clip->close();
        if (!g->push_clip(clip.get())) continue;
        g->fill(c, ring.get());
        g->pop_clip(true);
    }
}

void style::_draw_border(view& v, gool::graphics* g, const recti& outer, const recti& w, element* el) const {
    const int used[4] = {w.s.x, w.s.y, w.e.x, w.e.y};
    auto painted = [&](int side) {
        const size_v& declared = border_width[side];
        return (border_style[side].raw() & 0x7FFFFFFF) != 0 && (declared.is_undefined() || declared.number() != 0) &&
               used[side] != 0;
    };
    // The top and bottom strips own the corners unless they are off.
    auto owns_corner = [&](int side) { return used[side] != 0 && is_real_style(border_style[side]); };
    recti strips[4] = {
        recti(outer.s.x, outer.s.y, outer.s.x + used[0], outer.e.y),
        recti(outer.s.x, outer.s.y, outer.e.x, outer.s.y + used[1]),
        recti(outer.e.x - used[2], outer.s.y, outer.e.x, outer.e.y),
        recti(outer.s.x, outer.e.y - used[3], outer.e.x, outer.e.y),
    };
    for (int side : {LEFT, RIGHT}) {
        if (owns_corner(TOP)) strips[side].s.y += used[1];
        if (owns_corner(BOTTOM)) strips[side].e.y -= used[3];
    }
    for (int side : {LEFT, RIGHT, TOP, BOTTOM}) {
        if (!painted(side)) continue;
        argb c = side_color(*this, side);
        int dash = 0, period = 0;
        if (!dash_of(border_style[side], used[side], dash, period)) g->fill(c, strips[side]);
        else if (side == LEFT || side == RIGHT)
            g->draw_line_v(strips[side], c, dash, period, {});
        else
            g->draw_line_h(strips[side], c, dash, period, {});
    }
}

} // namespace html
