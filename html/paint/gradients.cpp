// Gradient brushes for a rectangle, and the fill and stroke of path images.
#include "html/paint/gradients.h"
#include <algorithm>
#include <cmath>
#include "gool/brush.h"
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"

namespace html {

namespace {

using pointf = gool::geom::point_t<float>;
using recti = gool::geom::rect_t<int>;

enum { BACKGROUND_MAPPING_SHIFT = 12, LEFT_TO_RIGHT = 3 };

// The mapping is a three-bit field starting at bit 12 of the word: 0x3000 >> 12 & 7 is 3, which
// mirrors. No element or no style means not mirrored.
bool mirrored(const element* el) {
    const html::style* st = el ? el->style.get() : nullptr;
    return st && ((st->mapping.word >> BACKGROUND_MAPPING_SHIFT) & 7) == LEFT_TO_RIGHT;
}

// Resolves lengths against one box, horizontal ones through w and vertical ones through h. It
// keeps a reference to the view and a bare element pointer, so it must not outlive the call that
// made it.
struct lengths {
    view& v;
    element* el;
    gool::geom::size_t<int> box;
    float w(const size_v& s) const { return pixels(v, el, s, box).width_f(); }
    float h(const size_v& s) const { return pixels(v, el, s, box).height_f(); }
};

bool given(const size_v& s) { return s.is_defined(); }
// The stored percentage as a whole number, negatives as 0.
int percent_of(const size_v& s) { return std::max(0, s.number() / 1000); }

// One axis of a linear gradient with an extent.
void extent_axis(float lo, float size, const size_v& from, float extent, float& start, float& end) {
    // A percentage places the extent within the free space, as a background position does. With lo
    // 0, size 200, 25% and extent 40, s is 50 - 10 + 0.5 = 40.5 and the line runs from 40.5 to
    // 80.5. Extent -40 covers the same stretch from 80.5 back to 40.5.
    if (from.is_percent()) {
        const int p = percent_of(from);
        const float s = lo + size * p / 100 - std::fabs(extent) * p / 100 + 0.5f;
        if (extent > 0) {
            start = s;
            end = s + extent;
        } else {
            start = s - extent;
            end = s;
        }
        return;
    }
    start = extent; // overwritten by the caller's pixel value
    end = start;
}

tool::handle<gool::gradient_brush> linear(view& v, const recti& r, element* el, const linear_gradient& g) {
    const lengths px{v, el, r.size()};
    pointf s(0, 0), e(0, 0);
    // With both end values given they are the line's signed width and height, not an end point:
    // start 10px in a box at 100 with width 50 runs from 109.5 to 159.5.
    const bool extent = given(g.end.x) && given(g.end.y);
    if (extent) {
        const float w = px.w(g.end.x), h = px.h(g.end.y);
        if (g.start.x.is_percent()) extent_axis(float(r.s.x), float(r.width()), g.start.x, w, s.x, e.x);
        else {
            s.x = px.w(g.start.x) + r.s.x - 0.5f;
            e.x = s.x + w;
        }
        if (g.start.y.is_percent()) extent_axis(float(r.s.y), float(r.height()), g.start.y, h, s.y, e.y);
        else {
            s.y = px.h(g.start.y) + r.s.y - 0.5f;
            e.y = s.y + h;
        }
    } else if (given(g.start.x) && given(g.start.y)) {
        // The end is the start mirrored through the box's own centre: a
        // centre half a pixel off would tilt "to right" by a pixel over the
        // box, and hard stops would step along it.
        s = pointf(px.w(g.start.x) + r.s.x, px.h(g.start.y) + r.s.y);
        // In a box of 200 by 100 at 0,0 a start at 0,50 has its end at 200,50.
        const pointf c((r.s.x + r.e.x) * 0.5f, (r.s.y + r.e.y) * 0.5f);
        e = pointf(2 * c.x - s.x, 2 * c.y - s.y);
    }
    const float a = g.angle;
    // An angle that is not finite leaves the line as computed above. A finite one replaces it:
    // across the whole box without a start, turned about the middle of the extent, or cast from
    // the start alone.
    if (std::isfinite(a)) {
        if (!given(g.start.x) && !given(g.start.y)) {
            gradient_line l = compute_cover(a, r);
            s = l.start;
            e = l.end;
        } else if (extent) {
            const float lx = std::min(s.x, e.x), hx = std::max(s.x, e.x);
            const float ly = std::min(s.y, e.y), hy = std::max(s.y, e.y);
            const pointf c((lx + hx) * 0.5f + 0.5f, (ly + hy) * 0.5f + 0.5f);
            e = pointf(std::fabs(hx - lx) * std::cos(a) * 0.5f + c.x, std::fabs(hy - ly) * std::sin(a) * 0.5f + c.y);
            s = pointf(2 * c.x - e.x, 2 * c.y - e.y);
        } else {
            gradient_line l = compute_beam(a, gool::geom::rect_t<float>(r), s);
            s = l.start;
            e = l.end;
        }
    }
    // Only the x ends change places, so a line going down to the right goes down to the left.
    if (mirrored(el)) std::swap(s.x, e.x);
    // The brush takes the start and the vector to the end, not the end point.
    tool::handle<gool::gradient_brush> b(new gool::linear_brush(s, pointf(e.x - s.x, e.y - s.y)));
    populate_stops(b.get(), g, el);
    return b;
}

tool::handle<gool::gradient_brush> radial(view& v, const recti& r, element* el, const radial_gradient& g) {
    const lengths px{v, el, r.size()};
    float cx = px.w(g.center.x) + r.s.x - 0.5f, cy = px.h(g.center.y) + r.s.y - 0.5f;
    // Distances from the centre to the four sides. For a box of 200 by 100 at 0,0 and a centre
    // given as 50,50 they are 49.5, 150.5, 49.5 and 50.5, so a closest-side circle has radius 49.5
    // and a farthest-side one 150.5.
    const float dl = cx - r.s.x, dr = r.e.x - cx, dt = cy - r.s.y, db = r.e.y - cy;
    float rx = 0, ry = 0;
    const unsigned size = unsigned(g.size);
    if (g.shape == radial_gradient::CIRCLE) {
        float q = 0;
        if (size == radial_gradient::CLOSEST_SIDE) q = std::min({dl, dr, dt, db});
        else if (size == radial_gradient::FARTHEST_SIDE) q = std::max(std::max(dl, dr), std::max(dt, db));
        else if (size == radial_gradient::CLOSEST_CORNER || size == radial_gradient::FARTHEST_CORNER) {
            float d[4] = {std::hypot(dl, dt), std::hypot(dr, dt), std::hypot(dr, db), std::hypot(dl, db)};
            q = size == radial_gradient::CLOSEST_CORNER ? *std::min_element(d, d + 4) : *std::max_element(d, d + 4);
        }
        rx = ry = q;
    } else if (g.shape == radial_gradient::ELLIPSE) {
        if (size == radial_gradient::CLOSEST_SIDE || size == radial_gradient::CLOSEST_CORNER) {
            rx = std::min(dl, dr);
            ry = std::min(dt, db);
        } else if (size == radial_gradient::FARTHEST_SIDE || size == radial_gradient::FARTHEST_CORNER) {
            rx = std::max(dl, dr);
            ry = std::max(dt, db);
        }
        // Scaling both side radii by the square root of 2 makes the ellipse pass through the
        // corner, where each axis then adds one half to the ellipse equation.
        if (size == radial_gradient::CLOSEST_CORNER || size == radial_gradient::FARTHEST_CORNER) {
            rx *= 1.4142135f;
            ry *= 1.4142135f;
        }
    } else {
        rx = px.w(g.radius.x) - 0.5f;
        ry = px.h(g.radius.y) - 0.5f;
    }
    // Reflected about the middle of the box: 49.5 in 0..200 becomes 150.5. The radii need no
    // change, as reflection merely exchanges left and right distances.
    if (mirrored(el)) cx = r.s.x + r.e.x - cx;
    tool::handle<gool::gradient_brush> b(new gool::radial_brush(pointf(cx, cy), gool::sizef(rx, ry), pointf(0, 0)));
    populate_stops(b.get(), g, el);
    return b;
}

} // namespace

void populate_stops(gool::gradient_brush* b, const gradient& g, element*) {
    // Brushes start with the identity transform.
    b->set_transform(gool::geom::trans_affine<float>());
    // Positions go in as stored; nothing is sorted, clamped or filled in here.
    for (const gradient_stop& s : g.stops) b->add_stop(s.color.to_argb(), s.position);
}

// The casts rely on kind() matching the actual class. Callers must allow for a null brush.
tool::handle<gool::gradient_brush> create_brush(view& v, const recti& r, element* el, const gradient& g) {
    switch (g.kind()) {
    case gradient::LINEAR:
        return linear(v, r, el, static_cast<const linear_gradient&>(g));
    case gradient::RADIAL:
        return radial(v, r, el, static_cast<const radial_gradient&>(g));
    default:
        return nullptr;
    }
}

// Projects a corner of the box onto the direction. For 200 by 100 at 0,0 and angle 0 the half
// diagonal is 111.8, t is 0.894 and p is 100,0, so the line runs from 0,50 to 200,50. At slanted
// angles the ends can lie outside the box.
gradient_line compute_cover(float a, const recti& r) {
    const pointf c(float((r.s.x + r.e.x) / 2), float((r.s.y + r.e.y) / 2));
    const float hx = r.e.x - c.x, hy = r.e.y - c.y;
    const float len = std::sqrt(hx * hx + hy * hy);
    const pointf v(len * std::cos(a), len * std::sin(a));
    // The line reaches the corner its direction points to: right-bottom (or
    // left-top) when both components have one sign, left-bottom (or
    // right-top) when they differ; the other pair would give a narrow band.
    const pointf k = v.x * v.y >= 0 ? pointf(hx, hy) : pointf(-hx, hy);
    const float vv = v.x * v.x + v.y * v.y;
    // An empty box has no line: both ends at its centre.
    const float t = vv > 0 ? (v.x * k.x + v.y * k.y) / vv : 0;
    const pointf p(t * v.x, t * v.y);
    // A negative t means the chosen corner lies behind the direction, so the ends are exchanged
    // and the line still runs the way the angle points.
    if (t > 0) return {pointf(c.x - p.x, c.y - p.y), pointf(c.x + p.x, c.y + p.y)};
    return {pointf(c.x + p.x, c.y + p.y), pointf(c.x - p.x, c.y - p.y)};
}

gradient_line compute_beam(float a, const gool::geom::rect_t<float>& r, pointf o) {
    const float two_pi = 6.28318531f;
    a = std::fmod(a, two_pi);
    pointf corner;
    if (a < 1.57079633f) corner = pointf(r.e.x, r.e.y);
    else if (a < 3.14159265f) corner = pointf(r.s.x, r.e.y);
    else if (a < 4.71238898f) corner = pointf(r.s.x, r.s.y);
    else corner = pointf(r.e.x, r.s.y);
    // The length f only gives d a scale, which the division by dd cancels. From 50,50 in a box of
    // 200 by 100 at angle 0, the corner 200,100 projects to 200,50. An origin on the corner itself
    // makes dd 0 and the line a single point.
    const float f = std::hypot(corner.x - o.x, corner.y - o.y);
    const pointf d(f * std::cos(a), f * std::sin(a));
    const float dd = d.x * d.x + d.y * d.y;
    const float t = dd > 0 ? ((corner.x - o.x) * d.x + (corner.y - o.y) * d.y) / dd : 0;
    return {o, pointf(o.x + t * d.x, o.y + t * d.y)};
}

namespace {

// Only alpha changes, rounded down: alpha 128 at opacity 128 becomes 64.
gool::argb scaled_alpha(gool::argb c, uint8_t opacity) {
    return (c & 0xFFFFFFu) | (((c >> 24) * opacity / 255) << 24);
}

} // namespace

// Appends to out without clearing it; items that are neither numbers nor lengths are dropped.
void floats_from_value(const tool::value& v, tool::array<float>& out) {
    if (v.is_array()) {
        for (const tool::value& item : v.get_array()->items) floats_from_value(item, out);
        return;
    }
    if (v.type() == tool::value::T_INT || v.type() == tool::value::T_FLOAT) out.push(float(v.get_double(0)));
    else if (v.is_length()) {
        size_v len;
        if (size_v::from_value(v, len)) out.push(float(len.pixels(0)));
    }
}

// With fill set, a style that says nothing yields a shape filled in the stroke colour and no
// outline; without it, an outline of width 1 and no fill. The stroke colour itself falls back to
// the text colour.
float setup_fill_and_stroke(gool::graphics* g, const element* el, html::style* st, gool::geom::size_t<float> size,
                            bool fill, uint8_t opacity, float stroke_scale) {
    if (!g || !st) return 0;
    gool::argb stroke = !st->stroke.is_undefined() ? st->stroke.to_argb() : st->color.to_argb();
    gool::argb fill_colour = fill ? stroke : 0;
    tool::handle<gool::gradient_brush> fill_brush;
    if (!st->fill.is_undefined()) fill_colour = st->fill.to_argb();
    else if (st->fill_gradient.is_defined() && el && el->pview())
        fill_brush = create_brush(*el->pview(), recti(0, 0, int(size.x), int(size.y)), const_cast<element*>(el),
                                  *st->fill_gradient);
    if (opacity != 255) {
        stroke = scaled_alpha(stroke, opacity);
        fill_colour = scaled_alpha(fill_colour, opacity);
    }
    float width = fill ? 0.0f : 1.0f;
    // Only a width from the style is scaled: 2 pixels at scale 1.5 give 3, while the default stays
    // as it is.
    if (st->stroke_width.is_defined())
        width = float(st->stroke_width.pixels(st->font_size, gool::geom::size_t<int>(int(size.x), int(size.y)), false,
                                              g->get_resolution_provider())) *
                stroke_scale;
    // At width 0 neither stroke nor dashes are set, and the graphics keep the ones they had.
    if (width > 0) {
        tool::handle<gool::brush> b(new gool::solid_brush(stroke));
        const int cap = st->stroke_linecap.is_defined() ? st->stroke_linecap.val() : 0;
        const int join = st->stroke_linejoin.is_defined() ? st->stroke_linejoin.val() : 0;
        const float miter = st->stroke_miterlimit.is_defined() ? float(st->stroke_miterlimit) : 4.0f;
        g->set_stroke(b.get(), width, gool::CAP_STYLE(cap), gool::LINE_JOIN(join), miter);
        if (!st->stroke_dasharray.is_undefined() && !st->stroke_dasharray.is_null()) {
            tool::array<float> dashes;
            floats_from_value(st->stroke_dasharray, dashes);
            // An odd list is evened out by repeating its last entry: 5, 3, 2 becomes 5, 3, 2, 2.
            // An empty list has an even size, so last() is not reached.
            if (dashes.size() % 2) dashes.push(dashes.last());
            // Numbers are stored in thousandths, so 2500 is an offset of 2.5; an offset in another
            // unit counts as 0.
            const float offset =
                st->stroke_dashoffset.units() == size_v::NUMBER ? st->stroke_dashoffset.number() / 1000.0f : 0;
            if (!dashes.is_empty()) g->custom_dash_style(dashes.items(), offset);
        }
    }
    // The gradient brush is used only when the plain colour is fully transparent; with neither,
    // the fill of the graphics is left alone.
    if (gool::alpha_of(fill_colour)) {
        tool::handle<gool::brush> b(new gool::solid_brush(fill_colour));
        g->set_fill(b.get());
    } else if (fill_brush)
        g->set_fill(fill_brush.get());
    return width;
}

// Must run before path images are drawn for them to take their colours from the style through this
// hook.
void install_fill_and_stroke() {
    gool::set_fill_and_stroke_setup([](gool::graphics* g, const element* el, html::style* st, gool::sizef size,
                                       bool solid, uint8_t opacity, float scale) {
        return setup_fill_and_stroke(g, el, st, size, solid, opacity, scale);
    });
}

} // namespace html
