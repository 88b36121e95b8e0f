/*
 * Implements the matrix arithmetic, converts between straight and premultiplied colour words, and
 * translates the canvas's enumerations and paths into Cairo's. append_path is the bridge for
 * geometry: it walks a path's verbs and points in step and replays them into a context.
 * scratch_context supplies a context for geometry questions that need no real drawing surface.
 */
#include "platform/cairo/raster.h"
#include <cmath>
#include "platform/cairo/cairo_bridge.h"

namespace raster {

matrix matrix::rotate(double degrees) {
    double a = degrees * 3.14159265358979323846 / 180;
    double c = std::cos(a), s = std::sin(a);
    // Quarter turns land exactly, so axis-aligned drawing stays on the pixel grid.
    if (std::fabs(c) < 1e-12) c = 0;
    // The sine of 180 degrees comes out near 1.2e-16, not 0, and would leave a tiny skew in the
    // matrix.
    if (std::fabs(s) < 1e-12) s = 0;
    return {c, s, -s, c, 0, 0};
}

// A scale by 2 with pre(translate(10, 0)) takes x = 1 to 22: the shift gives 11, then the scale
// doubles it.
matrix matrix::pre(const matrix& m) const {
    return {xx * m.xx + xy * m.yx, yx * m.xx + yy * m.yx, xx * m.xy + xy * m.yy, yx * m.xy + yy * m.yy,
            xx * m.x0 + xy * m.y0 + x0, yx * m.x0 + yy * m.y0 + y0};
}

// Inverts the linear part, then sends the offset back through it: scale 2 with x0 = 10 gives scale
// 0.5 with x0 = -5. The result is built in r, so `out` may be this very matrix.
bool matrix::invert(matrix& out) const {
    double det = xx * yy - xy * yx;
    if (det == 0 || !std::isfinite(det)) return false;
    double i = 1 / det;
    matrix r{yy * i, -yx * i, -xy * i, xx * i, 0, 0};
    r.x0 = -(r.xx * x0 + r.xy * y0);
    r.y0 = -(r.yx * x0 + r.yy * y0);
    out = r;
    return true;
}

point matrix::map(point p) const {
    return {float(xx * p.x + xy * p.y + x0), float(yx * p.x + yy * p.y + y0)};
}

point matrix::map_vector(point v) const { return {float(xx * v.x + xy * v.y), float(yx * v.x + yy * v.y)}; }

// Adding 127 rounds to nearest: 0x80FF0000 has alpha 128, its red becomes (255 * 128 + 127) / 255
// = 128, and the word is 0x80800000. A channel never ends up above its alpha.
uint32_t premultiply(color c) {
    unsigned a = c >> 24;
    if (a == 255) return c;
    auto ch = [a](unsigned v) { return (v * a + 127) / 255; };
    return a << 24 | ch((c >> 16) & 0xFF) << 16 | ch((c >> 8) & 0xFF) << 8 | ch(c & 0xFF);
}

color unpremultiply(uint32_t px) {
    unsigned a = px >> 24;
    if (a == 255) return px;
    // Nothing of the colour is left at alpha 0, and the division below needs a nonzero alpha.
    if (a == 0) return 0;
    auto ch = [a](unsigned v) {
        unsigned x = (v * 255 + a / 2) / a;
        // A channel larger than its alpha would exceed 255 and spill into the neighbouring byte:
        // 200 at alpha 128 gives 398.
        return x > 255 ? 255u : x;
    };
    return a << 24 | ch((px >> 16) & 0xFF) << 16 | ch((px >> 8) & 0xFF) << 8 | ch(px & 0xFF);
}

cairo_operator_t to_cairo(blend_mode b) {
    static const cairo_operator_t ops[] = {
        CAIRO_OPERATOR_CLEAR,      CAIRO_OPERATOR_SOURCE,      CAIRO_OPERATOR_DEST,
        CAIRO_OPERATOR_OVER,       CAIRO_OPERATOR_DEST_OVER,   CAIRO_OPERATOR_IN,
        CAIRO_OPERATOR_DEST_IN,    CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_DEST_OUT,
        CAIRO_OPERATOR_ATOP,       CAIRO_OPERATOR_DEST_ATOP,   CAIRO_OPERATOR_XOR,
        CAIRO_OPERATOR_ADD,        CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,
        CAIRO_OPERATOR_OVERLAY,    CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
        CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN, CAIRO_OPERATOR_HARD_LIGHT,
        CAIRO_OPERATOR_SOFT_LIGHT, CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
        CAIRO_OPERATOR_HSL_HUE,    CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
        CAIRO_OPERATOR_HSL_LUMINOSITY,
    };
    // This checks only the length; the table's order must follow blend_mode by hand, since the
    // value is the index.
    static_assert(sizeof(ops) / sizeof(ops[0]) == size_t(blend_mode::luminosity) + 1);
    return ops[size_t(b)];
}

cairo_line_cap_t to_cairo(cap c) {
    return c == cap::round ? CAIRO_LINE_CAP_ROUND : c == cap::square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t to_cairo(join j) {
    return j == join::round ? CAIRO_LINE_JOIN_ROUND : j == join::bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

cairo_filter_t to_cairo(sampling s) {
    return s == sampling::nearest ? CAIRO_FILTER_NEAREST : s == sampling::cubic ? CAIRO_FILTER_BEST : CAIRO_FILTER_BILINEAR;
}

// Despite the name, any path already in the context is replaced, and its fill rule is set too.
void append_path(cairo_t* cr, const path& p) {
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, p.is_even_odd() ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    const point* q = p.points().head();
    point last{};
    for (uint8_t v : p.verb_list()) {
        switch (v) {
        case path::MOVE: cairo_move_to(cr, q->x, q->y); last = *q++; break;
        case path::LINE: cairo_line_to(cr, q->x, q->y); last = *q++; break;
        case path::QUAD: { // the cubic of the same curve
            // Both cubic controls lie 2/3 of the way from an end to the quad's control: for x from
            // 0 to 60 with control 30 they are 20 and 40.
            point c = q[0], e = q[1];
            cairo_curve_to(cr, last.x + 2.0 / 3 * (c.x - last.x), last.y + 2.0 / 3 * (c.y - last.y),
                           e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
            last = e;
            q += 2;
            break;
        }
        case path::CUBIC:
            cairo_curve_to(cr, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y);
            last = q[2];
            q += 3;
            break;
        // `last` can stay stale here, because path stores a MOVE before any segment that follows a
        // close.
        case path::CLOSE: cairo_close_path(cr); break;
        }
    }
}

// One context per thread, owned by the holder, so callers must not destroy it. Each call clears
// the path the previous caller built; line width, cap, join and fill rule carry over.
cairo_t* scratch_context() {
    struct holder {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(s);
        ~holder() {
            cairo_destroy(cr);
            cairo_surface_destroy(s);
        }
    };
    thread_local holder h;
    cairo_identity_matrix(h.cr);
    cairo_new_path(h.cr);
    cairo_set_tolerance(h.cr, 0.1);
    return h.cr;
}

} // namespace raster
