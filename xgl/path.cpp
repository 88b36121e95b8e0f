/*
 * Forwards path building, hit tests and area combination to one raster path, turning radians into
 * the degrees that layer takes. Endpoint arcs are worked out here instead: arc_to makes the end
 * absolute, then arcTo finds the centre in a space where the ellipse is a unit circle and appends
 * conics mapped back from it.
 */
#include "xgl/path.h"
#include <climits>
#include <cmath>

namespace xgl {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr float degrees_per_radian = 57.295776f;

raster::point pt(gool::pointf p) { return {p.x, p.y}; }

// The map of a rotation by `degrees`, then (when given) a scale applied first.
raster::matrix rotation(float degrees) { return raster::matrix::rotate(degrees); }
} // namespace

float SkScalarSinCos(float angle, float* cos_out) {
    const float nearly_zero = 1.0f / 4096;
    float s = std::sin(angle);
    // The cosine of a float quarter turn is about -4e-8, not 0; without the snap, points meant to
    // lie on an axis would miss it slightly.
    if (std::fabs(s) <= nearly_zero) s = 0;
    if (cos_out) {
        float c = std::cos(angle);
        if (std::fabs(c) <= nearly_zero) c = 0;
        *cos_out = c;
    }
    return s;
}

void arcTo(raster::path& p, float rx, float ry, float angle, bool large_arc, bool ccw, float x, float y) {
    raster::point p0 = p.last_pt(), p1{x, y};
    if (rx == 0 || ry == 0 || p0 == p1) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);

    // The half chord in the ellipse's own axes; radii too small for it grow until it fits.
    raster::point d = rotation(-angle).map({(p0.x - p1.x) / 2, (p0.y - p1.y) / 2});
    // s is the squared length of the half chord measured in radii, so the ends fit when it is at
    // most 1. Radii of 10 with ends 40 apart give 4, and both radii double to 20, which puts the
    // centre midway between the ends.
    double s = double(d.x) * d.x / (double(rx) * rx) + double(d.y) * d.y / (double(ry) * ry);
    if (s > 1) {
        rx = float(rx * std::sqrt(s));
        ry = float(ry * std::sqrt(s));
    }

    // The unit circle's space: the centre there, then the angles.
    raster::matrix to_unit = raster::matrix::scale(1 / rx, 1 / ry).pre(rotation(-angle));
    raster::point u0 = to_unit.map(p0), u1 = to_unit.map(p1);
    double dx = double(u1.x) - u0.x, dy = double(u1.y) - u0.y;
    // The centre lies on the chord's perpendicular bisector, f chord lengths from its middle. From
    // (1, 0) to (0, 1) f is 0.5, giving the centre (0, 0), or (1, 1) once negated. The max absorbs
    // rounding when the chord is a diameter.
    double f = std::sqrt(std::max(1 / (dx * dx + dy * dy) - 0.25, 0.0));
    if (ccw != large_arc) f = -f;
    double cx = (double(u0.x) + u1.x) / 2 - dy * f, cy = (double(u0.y) + u1.y) / 2 + dx * f;
    double theta1 = std::atan2(u0.y - cy, u0.x - cx), theta2 = std::atan2(u1.y - cy, u1.x - cx);
    double arc = theta2 - theta1;
    // The sign of arc must match the direction asked for. From 170 to -170 degrees the difference
    // is -340, which becomes 20 unless ccw is set.
    if (arc < 0 && !ccw) arc += 2 * pi;
    else if (arc > 0 && ccw) arc -= 2 * pi;

    raster::matrix back = rotation(angle).pre(raster::matrix::scale(rx, ry));
    double n = std::ceil(std::fabs(arc) / (pi / 2));
    // The negated test also returns on NaN, which comes out when both ends coincide in unit space.
    if (!(n >= 1)) return;
    if (n > INT_MAX) n = INT_MAX;
    int segments = int(n);
    double step = arc / segments;
    double t = std::tan(step / 2);
    if (!std::isfinite(t)) return;
    // By the half-angle formula this is cos(step / 2), the weight at which a conic traces a
    // circular arc exactly; a quarter turn gives about 0.7071.
    float w = float(std::sqrt(0.5 + std::cos(step) * 0.5));
    double start = theta1;
    for (int i = 0; i < segments; ++i) {
        double end = start + step;
        float c;
        float sn = SkScalarSinCos(float(end), &c);
        raster::point e{float(c + cx), float(sn + cy)};
        // The control point is where the tangents at both ends of the piece meet. For the quarter
        // from 0 to 90 degrees t is 1 and e is (0, 1), so k is (1, 1).
        raster::point k{float(e.x + t * sn), float(e.y - t * c)};
        p.conic_to(back.map(k), back.map(e), w);
        start = end;
    }
}

bool path::is_inside(gool::pointf p) { return sk_path.contains(pt(p)); }

tool::t_value<unsigned, 0, 255, 4294967295u> path::is_on_stroke(gool::pointf p, float width) {
    gool::rectf b = bounds();
    if (p.x < b.s.x - width || p.x > b.e.x + width || p.y < b.s.y - width || p.y > b.e.y + width) return 0u;
    return sk_path.stroke_contains(pt(p), width) ? 1u : 0u;
}

void path::start(gool::pointf p, bool) {
    set_even_odd(sk_path.is_even_odd());
    sk_path.move_to(pt(p));
}

void path::move_to(gool::pointf p, bool relative) {
    if (relative) sk_path.r_move_to(pt(p));
    else sk_path.move_to(pt(p));
}

void path::line_to(gool::pointf p, bool relative) {
    if (relative) sk_path.r_line_to(pt(p));
    else sk_path.line_to(pt(p));
}

void path::add_arc(gool::pointf c, gool::sizef r, float start_angle, float sweep_angle) {
    raster::rect oval{c.x - r.x, c.y - r.y, c.x + r.x, c.y + r.y};
    sk_path.arc_to(oval, start_angle * degrees_per_radian, sweep_angle * degrees_per_radian);
}

void path::quadratic_to(gool::pointf end, gool::pointf control, bool relative) {
    if (relative) sk_path.r_quad_to(pt(control), pt(end));
    else sk_path.quad_to(pt(control), pt(end));
}

void path::cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool relative) {
    if (relative) sk_path.r_cubic_to(pt(c1), pt(c2), pt(end));
    else sk_path.cubic_to(pt(c1), pt(c2), pt(end));
}

void path::arc_to(gool::pointf end, gool::sizef radii, float rotation, bool large_arc, bool sweep, bool relative) {
    if (relative) end += lastp();
    // The sweep flag turns the arc clockwise on screen.
    arcTo(sk_path, radii.x, radii.y, rotation * degrees_per_radian, large_arc, !sweep, end.x, end.y);
}

gool::rectf path::bounds() const {
    raster::rect r = sk_path.bounds();
    return gool::rectf(r.l, r.t, r.r, r.b);
}

gool::pointf path::lastp() {
    raster::point p = sk_path.last_pt();
    return gool::pointf(p.x, p.y);
}

void path::set_lastp(gool::pointf p) { sk_path.set_last_pt(pt(p)); }

tool::handle<gool::path> path::combine(COMBINE_MODE mode, const gool::path* other) {
    static const raster::path none;
    // A null path, or one of another class, counts as an empty area: a union then gives this
    // path's area and an intersection gives nothing.
    auto* o = dynamic_cast<const path*>(other);
    raster::path::op op = mode == INTERSECTION ? raster::path::op::intersect
                          : mode == XOR        ? raster::path::op::xor_
                          : mode == DIFFERENCE ? raster::path::op::difference
                                               : raster::path::op::unite;
    tool::handle<path> result = new path();
    result->sk_path = raster::path::combine(sk_path, o ? o->sk_path : none, op);
    return result.get();
}

} // namespace xgl
