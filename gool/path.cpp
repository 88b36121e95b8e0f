#include "gool/path.h"
#include <cmath>

namespace gool {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double quarter = pi / 2;

pointf at(double x, double y) { return pointf(float(x), float(y)); }
} // namespace

void path::set(const geom::polygon_t<float>& polygon, bool even_odd) {
    if (polygon.is_empty()) return;
    set_even_odd(even_odd);
    start(polygon[0], true);
    for (int i = 1; i < polygon.size(); ++i) line_to(polygon[i], false);
    close();
}

void path::set(const geom::polygon_t<float>& outer, const geom::polygon_t<float>& inner) {
    if (outer.is_empty()) return;
    set_even_odd(true);
    start(outer[0], true);
    for (int i = 1; i < outer.size(); ++i) line_to(outer[i], false);
    close();
    if (inner.is_empty()) return;
    move_to(inner[0], false);
    for (int i = 1; i < inner.size(); ++i) line_to(inner[i], false);
    close();
}

void path::set(const rectf& r) {
    start(r.s, true);
    line_to(pointf(r.e.x, r.s.y), false);
    line_to(r.e, false);
    line_to(pointf(r.s.x, r.e.y), false);
    close();
}

void path::set(pointf origin, sizef size) { set(rectf(origin, size)); }

void path::set(pointf origin, sizef size, sizef tl, sizef tr, sizef br, sizef bl) {
    const float k = 0.44771522f; // 1 − 0.55228478: where a cubic's controls sit on a quarter ellipse
    float x1 = origin.x, y1 = origin.y, x2 = x1 + size.x, y2 = y1 + size.y;
    move_to(pointf(x1, y1 + tl.y), false);
    line_to(pointf(x1, y2 - bl.y), false);
    cubic_to(pointf(x1 + bl.x, y2), pointf(x1, y2 - bl.y * k), pointf(x1 + bl.x * k, y2), false);
    line_to(pointf(x2 - br.x, y2), false);
    cubic_to(pointf(x2, y2 - br.y), pointf(x2 - br.x * k, y2), pointf(x2, y2 - br.y * k), false);
    line_to(pointf(x2, y1 + tr.y), false);
    cubic_to(pointf(x2 - tr.x, y1), pointf(x2, y1 + tr.y * k), pointf(x2 - tr.x * k, y1), false);
    line_to(pointf(x1 + tl.x, y1), false);
    cubic_to(pointf(x1, y1 + tl.y), pointf(x1 + tl.x * k, y1), pointf(x1, y1 + tl.y * k), false);
    close();
}

tool::t_value<unsigned, 0, 255, 4294967295u> path::is_on_stroke(pointf, float) { return {}; }

void path::hline_to(float x, bool relative) {
    if (relative) line_to(pointf(x, 0), true);
    else line_to(pointf(x, lastp().y), false);
}

void path::vline_to(float y, bool relative) {
    if (relative) line_to(pointf(0, y), true);
    else line_to(pointf(lastp().x, y), false);
}

void path::arc(pointf centre, sizef radii, float start_angle, float sweep_angle, bool relative) {
    if (relative) centre += lastp();
    if (radii.x < 1e-5f || radii.y < 1e-5f) {
        if (is_started()) line_to(centre, false);
        else move_to(centre, false);
        return;
    }
    pointf first = at(centre.x + radii.x * std::cos(start_angle), centre.y + radii.y * std::sin(start_angle));
    if (is_started()) line_to(first, false);
    else move_to(first, false);

    // Quarter turns first (at most four), then the rest.
    float sign = sweep_angle < 0 ? -1.0f : 1.0f;
    float q = std::trunc(std::fabs(sweep_angle) / float(quarter));
    int pieces = q >= 4 ? 4 : q >= 1 ? int(q) : 0;
    float a = start_angle;
    for (int i = 0; i < pieces; ++i) {
        add_arc(centre, radii, a, sign * float(quarter));
        a += sign * float(quarter);
    }
    add_arc(centre, radii, a, sweep_angle - q * float(quarter) * sign);
}

void path::arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative) {
    pointf from = lastp();
    if (relative) end += from;
    double rx = std::fabs(double(radii.x)), ry = std::fabs(double(radii.y));
    double dx = double(end.x) - from.x, dy = double(end.y) - from.y;
    if (std::hypot(dx, dy) < 1e-6 || rx < 1e-6 || ry < 1e-6) {
        line_to(end, false);
        return;
    }

    // The half chord in the ellipse's own axes; radii too small for it grow until it fits.
    double c = std::cos(double(rotation)), s = std::sin(double(rotation));
    double hx = -dx / 2, hy = -dy / 2;
    double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }

    // The centre: the root that puts the arc the requested way round.
    double rx2 = rx * rx, ry2 = ry * ry;
    double num = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    double coef = (large_arc == sweep ? -1 : 1) * std::sqrt(num > 0 ? num / den : 0);
    double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    double cx = c * cx1 - s * cy1 + (double(from.x) + end.x) / 2;
    double cy = s * cx1 + c * cy1 + (double(from.y) + end.y) / 2;

    // The angles on the unit circle. The sweep flag decides the direction:
    // with the radii just spanning the chord both halves are the same size,
    // and the sign of a vanishing cross product cannot choose between them.
    double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    double theta = std::atan2(uy, ux);
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && delta > 0) delta -= 2 * pi;
    else if (sweep && delta < 0) delta += 2 * pi;

    // Equal cubic pieces of at most a quarter turn.
    int n = int(std::fabs(delta) / quarter + 1);
    double phi = delta / n;
    double k = 4.0 / 3.0 * (1 - std::cos(phi / 2)) / std::sin(phi / 2);
    auto map = [&](double ex, double ey) { // unit circle to the path's space
        double px = ex * rx, py = ey * ry;
        return at(c * px - s * py + cx, s * px + c * py + cy);
    };
    // Radii near the float range put control points beyond it: such an arc
    // is drawn as its chord, so no infinite point reaches the rasteriser.
    pointf pieces[5][3];
    n = n < 5 ? n : 5;
    for (int i = 0; i < n; ++i) {
        double a0 = theta + i * phi, a1 = a0 + phi;
        double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        pieces[i][0] = i == n - 1 ? end : map(c1, s1);
        pieces[i][1] = map(c0 - k * s0, s0 + k * c0);
        pieces[i][2] = map(c1 + k * s1, s1 - k * c1);
        for (pointf q : pieces[i])
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
                line_to(end, false);
                return;
            }
    }
    for (int i = 0; i < n; ++i) cubic_to(pieces[i][0], pieces[i][1], pieces[i][2], false);
}

void path::circ_arc_to(pointf p1f, pointf p2f, float radius, bool relative) {
    if (is_empty()) move_to(pointf(0, 0), false);
    pointf p0f = lastp();
    if (relative) {
        p1f += p0f;
        p2f += p0f;
    }
    if (p0f == p1f || p1f == p2f || radius == 0) {
        line_to(p1f, false);
        return;
    }
    double ax = double(p0f.x) - p1f.x, ay = double(p0f.y) - p1f.y; // p1 → p0
    double bx = double(p2f.x) - p1f.x, by = double(p2f.y) - p1f.y; // p1 → p2
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    double cos_phi = (ax * bx + ay * by) / (la * lb);
    if (cos_phi < -1) cos_phi = -1;
    if (cos_phi > 1) cos_phi = 1;
    if (cos_phi == -1) { // p1 lies between p0 and p2
        line_to(p1f, false);
        return;
    }
    if (cos_phi == 1) { // p2 lies back along the line: no arc fits, run far beyond p0
        line_to(at(p0f.x + 65535 / la * ax, p0f.y + 65535 / la * ay), false);
        return;
    }
    double r = radius;
    double t = r / std::tan(std::acos(cos_phi) / 2);
    double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
    double t1x = p1f.x + t * ux, t1y = p1f.y + t * uy;
    double t2x = p1f.x + t * vx, t2y = p1f.y + t * vy;
    // The centre sits a radius away from the first tangent point, on p2's side.
    double nx = -uy, ny = ux;
    if (ux * vy - uy * vx < 0) nx = uy, ny = -ux;
    double cx = t1x + nx * r, cy = t1y + ny * r;

    line_to(at(t1x, t1y), false);
    auto angle = [](double y, double x) {
        double a = std::atan2(y, x);
        return a < 0 ? a + 2 * pi : a;
    };
    double a1 = angle(t1y - cy, t1x - cx), a2 = angle(t2y - cy, t2x - cx);
    bool ccw = (a1 > a2 && a1 - a2 < pi) || (a2 > a1 && a2 - a1 > pi);
    double sweep = ccw ? -std::fmod(a1 - a2 + 2 * pi, 2 * pi) : std::fmod(a2 - a1 + 2 * pi, 2 * pi);
    add_arc(at(cx, cy), sizef(float(r), float(r)), float(a1), float(sweep));
}

} // namespace gool
