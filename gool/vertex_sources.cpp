/*
 * Turns arcs and rectangles into path commands, one per vertex() call, with the position kept in
 * small state members between calls. The segmented arc fixes its direction and step first and then
 * walks them; the rounded rectangle drives one such arc through its four corners. Cubic arcs
 * instead compute all coordinates up front into a fixed array that vertex() reads out. The SVG
 * form finds centre and angles from the end points, builds the curve round the origin and then
 * turns and moves it into place.
 */
#include "gool/vertex_sources.h"
#include <cmath>

namespace gool {

namespace {
constexpr float pi = 3.14159265358979323846f;
constexpr float two_pi = 2 * pi;

// The smallest a + k·2π that is not below `floor`; a huge angle whose steps of
// 2π vanish in float precision is taken as `floor` itself.
float wrap_up_to(float a, float floor) {
    if (!(a < floor)) return a;
    // With a = 0 and floor = 3π/2 the gap is 0.75 of a turn, rounded up to one, which gives 2π.
    a += std::ceil((floor - a) / two_pi) * two_pi;
    return a < floor ? floor : a;
}

// Stores two coordinates smaller first.
void ordered(float a, float b, float& lo, float& hi) {
    lo = a < b ? a : b;
    hi = a < b ? b : a;
}
} // namespace

// ---- arc

arc::arc(float x, float y, float rx, float ry, float a1, float a2, bool ccw)
    : x(x), y(y), rx(rx), ry(ry), scale(2.0f) {
    normalize(a1, a2, ccw);
}

void arc::init(float x_, float y_, float rx_, float ry_, float a1, float a2, bool ccw_) {
    x = x_;
    y = y_;
    rx = rx_;
    ry = ry_;
    normalize(a1, a2, ccw_);
}

void arc::normalize(float a1, float a2, bool ccw_) {
    if (!std::isfinite(a1) || !std::isfinite(a2)) a1 = a2 = 0;
    float ra = (std::fabs(rx) + std::fabs(ry)) / 2;
    // The step whose chord strays from a circle of the mean radius by less than 0.125 / scale.
    // Radius 10 at scale 1 gives about 0.315, five segments for a quarter turn; radius 0 gives π.
    da = std::acos(ra / (ra + 0.125f / scale)) * 2;
    // note: a step too small to move the angle (huge radii, NaN) would never end.
    if (!(da >= 1e-4f)) da = 1e-4f;
    if (ccw_) {
        a2 = wrap_up_to(a2, a1);
    } else {
        // A falling arc lifts its start above the end and steps by a negative da, so both
        // directions walk from start to end.
        a1 = wrap_up_to(a1, a2);
        da = -da;
    }
    ccw = ccw_;
    start = a1;
    end = a2;
    initialised = true;
}

void arc::approximation_scale(float s) {
    scale = s;
    if (initialised) normalize(start, end, ccw);
}

void arc::rewind(unsigned) {
    // init() touches neither angle nor path_cmd, so a newly set arc must be rewound before
    // vertex() walks it.
    path_cmd = path_cmd_move_to;
    angle = start;
}

unsigned arc::vertex(float* px, float* py) {
    if (path_cmd == path_cmd_stop) return path_cmd_stop;
    float next = angle + da;
    // The quarter-step margin drops a point that would all but coincide with the end. On a falling
    // arc da is negative and the comparison stays false until the end is near, so == ccw makes one
    // test serve both directions. If next equals angle, the step is lost in float precision and
    // the arc goes straight to its end.
    if ((angle < end - da / 4) == ccw && next != angle) {
        *px = x + std::cos(angle) * rx;
        *py = y + std::sin(angle) * ry;
        angle = next;
        unsigned cmd = path_cmd;
        path_cmd = path_cmd_line_to;
        return cmd;
    }
    *px = x + std::cos(end) * rx;
    *py = y + std::sin(end) * ry;
    path_cmd = path_cmd_stop;
    return path_cmd_line_to;
}

// ---- plain_rect

void plain_rect::rect(float ax1, float ay1, float ax2, float ay2) {
    ordered(ax1, ax2, x1, x2);
    ordered(ay1, ay2, y1, y2);
}

unsigned plain_rect::vertex(float* x, float* y) {
    switch (state) {
    case 0: *x = x1; *y = y1; state = 1; return path_cmd_move_to;
    case 1: *x = x2; *y = y1; state = 2; return path_cmd_line_to;
    case 2: *x = x2; *y = y2; state = 3; return path_cmd_line_to;
    case 3: *x = x1; *y = y2; state = 4; return path_cmd_line_to;
    case 4: *x = x1; *y = y1; state = 5; return path_cmd_line_to;
    case 5: state = 6; return path_cmd_end_poly | path_flags_close;
    default: return path_cmd_stop;
    }
}

// ---- rounded_rect

rounded_rect::rounded_rect(float ax1, float ay1, float ax2, float ay2, float r) {
    radius(r);
    corner.approximation_scale(1.0f);
    rect(ax1, ay1, ax2, ay2);
}

void rounded_rect::rect(float ax1, float ay1, float ax2, float ay2) {
    ordered(ax1, ax2, x1, x2);
    ordered(ay1, ay2, y1, y2);
}

void rounded_rect::radius(float r) { radius(r, r); }

void rounded_rect::radius(float rx, float ry) { radius(rx, ry, rx, ry); }

void rounded_rect::radius(float rx_top, float ry_top, float rx_bottom, float ry_bottom) {
    rx1 = rx2 = rx_top;
    ry1 = ry2 = ry_top;
    rx3 = rx4 = rx_bottom;
    ry3 = ry4 = ry_bottom;
}

void rounded_rect::radius(float a1, float b1, float a2, float b2, float a3, float b3, float a4, float b4) {
    auto pos = [](float v) { return v < 0 ? 0.0f : v; };
    rx1 = pos(a1), ry1 = pos(b1), rx2 = pos(a2), ry2 = pos(b2);
    rx3 = pos(a3), ry3 = pos(b3), rx4 = pos(a4), ry4 = pos(b4);
}

// Takes the smallest ratio of edge length to the radii on it and applies it to every radius, so
// corners keep their proportions. A top edge of 100 with radii 80 and 40 gives k = 100 / 120,
// hence about 66.7 and 33.3. vertex() does not do this itself: call it once the rectangle and
// radii are set.
void rounded_rect::normalize_radius() {
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1), k = 1;
    auto fit = [&k](float extent, float sum) {
        if (sum != 0 && extent / sum < k) k = extent / sum;
    };
    fit(w, rx1 + rx2);
    fit(w, rx3 + rx4);
    fit(h, ry1 + ry4);
    fit(h, ry2 + ry3);
    if (k < 1) {
        rx1 *= k, ry1 *= k, rx2 *= k, ry2 *= k;
        rx3 *= k, ry3 *= k, rx4 *= k, ry4 *= k;
    }
}

unsigned rounded_rect::vertex(float* x, float* y) {
    // States 0, 2, 4, 6 set up a corner, 1, 3, 5, 7 walk it.
    for (;;) {
        switch (state) {
        case 0: corner.init(x1 + rx1, y1 + ry1, rx1, ry1, pi, pi + pi / 2); break;
        case 2: corner.init(x2 - rx2, y1 + ry2, rx2, ry2, pi + pi / 2, 0); break;
        case 4: corner.init(x2 - rx3, y2 - ry3, rx3, ry3, 0, pi / 2); break;
        case 6: corner.init(x1 + rx4, y2 - ry4, rx4, ry4, pi / 2, pi); break;
        case 1: case 3: case 5: case 7: {
            unsigned cmd = corner.vertex(x, y);
            // Only the first corner may open the outline. The opening move of the others becomes a
            // line, and that line is the straight edge from the previous corner.
            if (cmd != path_cmd_stop) return state == 1 ? cmd : unsigned(path_cmd_line_to);
            ++state;
            continue;
        }
        case 8:
            state = 9;
            return path_cmd_end_poly | path_flags_close | path_flags_ccw;
        default:
            return path_cmd_stop;
        }
        // init() leaves the arc's position alone; without this the second corner would find the
        // arc still stopped and give no points.
        corner.rewind();
        ++state;
    }
}

// ---- cubic arcs

void arc_to_bezier(float cx, float cy, float rx, float ry, float start_angle, float sweep_angle, float* curve) {
    // Builds the piece symmetric about angle 0 on the unit circle, then turns it to the middle of
    // the sweep and stretches it by the radii. tx puts the curve's midpoint on the circle: a
    // quarter turn has x0 = y0 = 0.707, tx = 0.391, ty = 0.317. y0 is a divisor, so the sweep must
    // not be 0.
    float x0 = std::cos(sweep_angle / 2);
    float y0 = std::sin(sweep_angle / 2);
    float tx = (1 - x0) * 4 / 3;
    float ty = y0 - tx * x0 / y0;
    const float px[4] = {x0, x0 + tx, x0 + tx, x0};
    const float py[4] = {-y0, -ty, ty, y0};
    float sn = std::sin(start_angle + sweep_angle / 2);
    float cs = std::cos(start_angle + sweep_angle / 2);
    for (int i = 0; i < 4; ++i) {
        curve[i * 2] = cx + rx * (px[i] * cs - py[i] * sn);
        curve[i * 2 + 1] = cy + ry * (px[i] * sn + py[i] * cs);
    }
}

void bezier_arc::init(float x, float y, float rx, float ry, float start_angle, float sweep_angle) {
    vertex_at = 0;
    start_angle = std::fmod(start_angle, two_pi);
    if (sweep_angle >= two_pi) sweep_angle = two_pi;
    if (sweep_angle <= -two_pi) sweep_angle = -two_pi;

    // A sweep this small becomes a line of two points, which also keeps a zero sweep away from
    // arc_to_bezier().
    if (std::fabs(sweep_angle) < 1e-8f) {
        n_coords = 4;
        cmd = path_cmd_line_to;
        coords[0] = x + rx * std::cos(start_angle);
        coords[1] = y + ry * std::sin(start_angle);
        coords[2] = x + rx * std::cos(start_angle + sweep_angle);
        coords[3] = y + ry * std::sin(start_angle + sweep_angle);
        return;
    }

    constexpr float epsilon = 0.01f; // a last piece closer than this joins the one before
    float total = 0, local = 0, prev = 0;
    n_coords = 2;
    cmd = path_cmd_curve4;
    // A NaN sweep never sets this; the limit on n_coords then ends the loop after four pieces,
    // which exactly fill coords.
    bool done = false;
    do {
        prev = total;
        if (sweep_angle < 0) {
            local = -pi / 2;
            total -= pi / 2;
            if (total <= sweep_angle + epsilon) {
                local = sweep_angle - prev;
                done = true;
            }
        } else {
            local = pi / 2;
            total += pi / 2;
            if (total >= sweep_angle - epsilon) {
                local = sweep_angle - prev;
                done = true;
            }
        }
        // Each piece begins on the last point written and overwrites it with its own start. A
        // sweep of 2.0 takes pieces of 1.571 and 0.429 and ends with n_coords = 14, seven points.
        arc_to_bezier(x, y, rx, ry, start_angle, local, coords + n_coords - 2);
        n_coords += 6;
        start_angle += local;
    } while (!done && n_coords < max_coords);
}

unsigned bezier_arc::vertex(float* x, float* y) {
    if (vertex_at >= n_coords) return path_cmd_stop;
    *x = coords[vertex_at];
    *y = coords[vertex_at + 1];
    vertex_at += 2;
    return vertex_at == 2 ? unsigned(path_cmd_move_to) : cmd;
}

bool bezier_arc_svg::calc(float x0, float y0, float rx, float ry, float angle, bool large_arc, bool sweep,
                          float x2, float y2) {
    radii_are_ok = true;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0 || (x0 == x2 && y0 == y2)) {
        // note: the conversion divides by the radii and by the chord; a straight
        // line is what an arc without either draws.
        curve.init(0, 0, 0, 0, 0, 0);
        float* v = curve.vertices();
        v[0] = x0, v[1] = y0, v[2] = x2, v[3] = y2;
        return true;
    }

    // The half chord in the ellipse's own axes.
    float dx2 = (x0 - x2) / 2, dy2 = (y0 - y2) / 2;
    float cos_a = std::cos(angle), sin_a = std::sin(angle);
    float x1 = cos_a * dx2 + sin_a * dy2;
    float y1 = -sin_a * dx2 + cos_a * dy2;

    // Radii too small for the chord grow until it fits.
    float prx = rx * rx, pry = ry * ry, px1 = x1 * x1, py1 = y1 * y1;
    // Above 1 the half chord reaches outside the ellipse. A chord of 40 along x with radii of 10
    // gives 400 / 100 = 4, so both radii double to 20 and just span it.
    float lambda = px1 / prx + py1 / pry;
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
        prx = rx * rx;
        pry = ry * ry;
        if (lambda > 10) radii_are_ok = false;
    }

    // The centre.
    float sign = large_arc == sweep ? -1.0f : 1.0f;
    float sq = (prx * pry - prx * py1 - pry * px1) / (prx * py1 + pry * px1);
    // Two centres fit the same end points and radii; the sign picks one. Grown radii make sq 0 in
    // theory, and rounding may leave it just below, hence the clamp.
    float coef = sign * std::sqrt(sq < 0 ? 0 : sq);
    float cx1 = coef * ((rx * y1) / ry);
    float cy1 = coef * -((ry * x1) / rx);
    float cx = (x0 + x2) / 2 + (cos_a * cx1 - sin_a * cy1);
    float cy = (y0 + y2) / 2 + (sin_a * cx1 + cos_a * cy1);

    // Start angle and sweep.
    float ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    float vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    auto clamp1 = [](float v) { return v < -1 ? -1.0f : v > 1 ? 1.0f : v; };
    float n = std::sqrt(ux * ux + uy * uy);
    float start_angle = (uy < 0 ? -1.0f : 1.0f) * std::acos(clamp1(ux / n));
    n = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    float sweep_angle = (ux * vy - uy * vx < 0 ? -1.0f : 1.0f) * std::acos(clamp1((ux * vx + uy * vy) / n));
    // acos gives the short way round, but the sweep flag demands a direction: -π/2 with sweep set
    // becomes 3π/2.
    if (!sweep && sweep_angle > 0) sweep_angle -= two_pi;
    else if (sweep && sweep_angle < 0) sweep_angle += two_pi;

    curve.init(0, 0, rx, ry, start_angle, sweep_angle);
    float* v = curve.vertices();
    unsigned count = curve.num_vertices();
    // Skips the first and last points; they are set to the caller's own values below, so the arc
    // meets its neighbours without a rounding gap.
    for (unsigned i = 2; i + 2 < count; i += 2) {
        float px = v[i], py = v[i + 1];
        v[i] = px * cos_a - py * sin_a + cx;
        v[i + 1] = px * sin_a + py * cos_a + cy;
    }
    v[0] = x0;
    v[1] = y0;
    if (count > 2) {
        v[count - 2] = x2;
        v[count - 1] = y2;
    }
    return radii_are_ok;
}

} // namespace gool
