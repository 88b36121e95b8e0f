/*
 * Stores a path as two parallel arrays, verbs and the points they use, and hit-tests it through
 * Cairo. A move or line owns one point, a quad two, a cubic three and a close none, so a verb
 * pushed without its points would shift everything read after it. Conics, arcs and the closed
 * shapes are built from the basic segment calls, while need_move and contour_start carry the pen
 * across a close.
 */
#include "platform/cairo/path.h"
#include <cmath>
#include "platform/cairo/cairo_bridge.h"

namespace raster {

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

// Runs before a segment is stored. A rectangle starting at (5, 5), once closed and followed by
// line_to (20, 20), stores MOVE (5, 5) and then the LINE; a path without verbs starts at (0, 0).
void path::ensure_move() {
    if (need_move || verbs.is_empty()) {
        point start = need_move ? contour_start : point{};
        need_move = false;
        verbs.push(MOVE);
        pts.push(start);
        contour_start = start;
    }
}

void path::move_to(point p) {
    need_move = false;
    // Consecutive moves collapse into the last one.
    if (!verbs.is_empty() && verbs.last() == MOVE) pts.last() = p;
    else {
        verbs.push(MOVE);
        pts.push(p);
    }
    contour_start = p;
}

void path::line_to(point p) {
    ensure_move();
    verbs.push(LINE);
    pts.push(p);
}

void path::quad_to(point c, point p) {
    ensure_move();
    verbs.push(QUAD);
    pts.push(c);
    pts.push(p);
}

void path::cubic_to(point c1, point c2, point p) {
    ensure_move();
    verbs.push(CUBIC);
    pts.push(c1);
    pts.push(c2);
    pts.push(p);
}

// For a quarter circle w is about 0.7071, so k = 2.8284 / 5.1213, about 0.5523. At w = 1, k would
// be 2/3, which is the plain quadratic, hence the shortcut.
void path::conic_to(point c, point p, float w) {
    if (!(w > 0) || !std::isfinite(w)) { // degenerate weights: the control polygon
        line_to(c);
        line_to(p);
        return;
    }
    if (w == 1) {
        quad_to(c, p);
        return;
    }
    // After a close the last stored point need not be where the next segment starts, so s follows
    // the choice ensure_move will make inside cubic_to.
    point s = last_pt();
    if (need_move || verbs.is_empty()) s = need_move ? contour_start : point{};
    // The cubic whose controls sit 4w / (3(1 + w)) of the way to the conic's control.
    float k = 4 * w / (3 * (1 + w));
    cubic_to({s.x + (c.x - s.x) * k, s.y + (c.y - s.y) * k}, {p.x + (c.x - p.x) * k, p.y + (c.y - p.y) * k}, p);
}

// Angle 0 is the right end of the oval. The sweep is cut to one turn and split into pieces of at
// most 90 degrees, one cubic each: 100 gives two pieces of 50. Non-finite angles leave the path
// untouched.
void path::arc_to(const rect& oval, float start, float sweep) {
    double cx = (double(oval.l) + oval.r) / 2, cy = (double(oval.t) + oval.b) / 2;
    double rx = (double(oval.r) - oval.l) / 2, ry = (double(oval.b) - oval.t) / 2;
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    if (sweep > 360) sweep = 360;
    if (sweep < -360) sweep = -360;
    double a = start * pi / 180;
    point first{float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))};
    if (verbs.is_empty() || need_move) move_to(first);
    else if (!(last_pt() == first)) line_to(first);
    if (sweep == 0) return;
    int n = int(std::ceil(std::fabs(sweep) / 90.0));
    double step = sweep * pi / 180 / n;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        double a0 = a + i * step, a1 = a0 + step;
        double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        auto at = [&](double x, double y) { return point{float(cx + rx * x), float(cy + ry * y)}; };
        cubic_to(at(c0 - k * s0, s0 + k * c0), at(c1 + k * s1, s1 - k * c1), at(c1, s1));
    }
}

void path::add_rect(const rect& r) {
    move_to({r.l, r.t});
    line_to({r.r, r.t});
    line_to({r.r, r.b});
    line_to({r.l, r.b});
    close();
}

void path::add_rrect(const rect& r, float rx, float ry) {
    float w = std::fabs(r.width()), h = std::fabs(r.height());
    rx = std::fmin(std::fabs(rx), w / 2);
    ry = std::fmin(std::fabs(ry), h / 2);
    if (!(rx > 0) || !(ry > 0)) {
        add_rect(r);
        return;
    }
    float l = std::fmin(r.l, r.r), t = std::fmin(r.t, r.b), rr = l + w, b = t + h;
    move_to({l + rx, t});
    // Each arc_to also draws the straight side leading to its corner, as the line from the last
    // point to the arc's start.
    arc_to({rr - 2 * rx, t, rr, t + 2 * ry}, 270, 90);
    arc_to({rr - 2 * rx, b - 2 * ry, rr, b}, 0, 90);
    arc_to({l, b - 2 * ry, l + 2 * rx, b}, 90, 90);
    arc_to({l, t, l + 2 * rx, t + 2 * ry}, 180, 90);
    close();
}

void path::add_oval(const rect& r) {
    move_to({r.r, (r.t + r.b) / 2});
    arc_to(r, 0, 360);
    close();
}

void path::close() {
    if (verbs.is_empty() || verbs.last() == CLOSE) return;
    verbs.push(CLOSE);
    need_move = true;
}

// The fill rule survives a reset.
void path::reset() {
    verbs.clear();
    pts.clear();
    need_move = false;
    contour_start = {};
}

rect path::bounds() const {
    if (pts.is_empty()) return {};
    rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const point& p : pts) {
        r.l = std::fmin(r.l, p.x), r.t = std::fmin(r.t, p.y);
        r.r = std::fmax(r.r, p.x), r.b = std::fmax(r.b, p.y);
    }
    return r;
}

point path::last_pt() const { return pts.is_empty() ? point{} : pts.last(); }

void path::set_last_pt(point p) {
    if (pts.is_empty()) move_to(p);
    else pts.last() = p;
}

void path::transform(const matrix& m) {
    for (point& p : pts) p = m.map(p);
    // The remembered start moves with the points, or a segment after a close would begin at the
    // unmapped place.
    contour_start = m.map(contour_start);
}

bool path::contains(point p) const {
    rect b = bounds();
    // Curves stay within the box of their control points, so this cheap test rejects no hit;
    // written negated, it also turns away NaN.
    if (!(p.x >= b.l && p.x <= b.r && p.y >= b.t && p.y <= b.b)) return false;
    cairo_t* cr = scratch_context();
    append_path(cr, *this);
    return cairo_in_fill(cr, p.x, p.y);
}

bool path::stroke_contains(point p, float width, cap c, join j) const {
    if (is_empty() || !(width > 0)) return false;
    cairo_t* cr = scratch_context();
    append_path(cr, *this);
    // The scratch context keeps its stroke settings between calls, so all three are set each time.
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, to_cairo(c));
    cairo_set_line_join(cr, to_cairo(j));
    return cairo_in_stroke(cr, p.x, p.y);
}

} // namespace raster
