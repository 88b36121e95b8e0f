#pragma once
// raster::path: the geometry of a vector path (moves, lines, quadratic and
// cubic curves, closes) with its fill rule. Conic sections are stored as the
// cubic that matches them, so every consumer sees only these four verbs.
// Hit tests and stroke outlines run through the rasterizer's own geometry,
// so a hit matches what a fill or stroke paints.
#include "platform/cairo/raster.h"
#include "tool/array.h"

namespace raster {

class path {
public:
    enum verb : uint8_t { MOVE, LINE, QUAD, CUBIC, CLOSE };
    enum class op : uint8_t { unite, intersect, xor_, difference };

    void move_to(point p);
    void r_move_to(point d) { move_to(offset(d)); }
    void line_to(point p);
    void r_line_to(point d) { line_to(offset(d)); }
    void quad_to(point c, point p);
    void r_quad_to(point c, point p) { point o = last_pt(); quad_to(add(o, c), add(o, p)); }
    void cubic_to(point c1, point c2, point p);
    void r_cubic_to(point c1, point c2, point p) {
        point o = last_pt();
        cubic_to(add(o, c1), add(o, c2), add(o, p));
    }
    // A rational quadratic with weight w, stored as its matching cubic:
    // exact for circles up to a quarter turn, which is what arcs produce.
    void conic_to(point c, point p, float w);
    // The arc of the ellipse inscribed in `oval` from `start` through `sweep`
    // degrees (clockwise on screen for positive sweeps), joined to the
    // current point by a line or, on an empty path, starting it.
    void arc_to(const rect& oval, float start, float sweep);
    void add_rect(const rect& r);
    // Radii are cut down to half the rectangle's sides.
    void add_rrect(const rect& r, float rx, float ry);
    void add_oval(const rect& r);
    void close();
    void reset();

    void set_even_odd(bool on) { even_odd = on; }
    bool is_even_odd() const { return even_odd; }
    // A path without any verb; a lone move makes it non-empty.
    bool is_empty() const { return verbs.is_empty(); }
    // Of every point, control points included; empty for an empty path.
    rect bounds() const;
    // The last point, (0, 0) for an empty path.
    point last_pt() const;
    // Replaces the last point, or starts the path there when it is empty.
    void set_last_pt(point p);
    void transform(const matrix& m);

    // Inside under the fill rule.
    bool contains(point p) const;
    // Inside the outline of the path stroked with `width`.
    bool stroke_contains(point p, float width, cap c = cap::butt, join j = join::miter) const;
    // The pixel cells whose centres lie in each path's filled area, combined
    // by `o`, as a path of their outline (even-odd, pixel-aligned).
    static path combine(const path& a, const path& b, op o);

    const tool::array<uint8_t>& verb_list() const { return verbs; }
    const tool::array<point>& points() const { return pts; }

private:
    static point add(point a, point b) { return {a.x + b.x, a.y + b.y}; }
    point offset(point d) const { return add(last_pt(), d); }
    // A segment after a close starts again at the closed contour's start.
    void ensure_move();

    tool::array<uint8_t> verbs;
    tool::array<point> pts;
    point contour_start;
    bool need_move = false;
    bool even_odd = false;
};

} // namespace raster
