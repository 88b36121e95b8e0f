#pragma once
// gool::path: the counted vector path of the graphics layer, built by move,
// line, curve and arc commands, then filled, stroked, clipped to or hit-tested
// by gool::graphics. The geometry lives in the back end; this base supplies
// the composite commands (polygons, rectangles, rounded rectangles,
// horizontal and vertical lines, arcs by centre and angles, SVG endpoint arcs
// and tangent arcs) in terms of the primitive ones.
//
// Coordinates are float; angles are radians. A command with a `relative` flag
// set takes its points relative to the last point.
#include "gool/geom.h"
#include "sh/shandle.h"
#include "tool/resource.h"
#include "tool/t_value.h"

namespace gool {

using pointf = geom::point_t<float>;
using sizef = geom::size_t<float>;
using rectf = geom::rect_t<float>;

class path : public tool::resource_x<path>, public sh::shandle<path> {
public:
    enum COMBINE_MODE { UNION = 0, INTERSECTION = 1, XOR = 2, DIFFERENCE = 3 };

    // A closed figure from a polygon; an empty polygon changes nothing.
    virtual void set(const geom::polygon_t<float>& polygon, bool even_odd);
    // Two closed figures, even-odd: a polygon with a hole.
    virtual void set(const geom::polygon_t<float>& outer, const geom::polygon_t<float>& inner);
    virtual void set(const rectf& r);
    virtual void set(pointf origin, sizef size);
    // A rounded rectangle, running down the left edge first. The radii are used
    // as given; callers fit them to the size first.
    virtual void set(pointf origin, sizef size, sizef top_left, sizef top_right, sizef bottom_right, sizef bottom_left);

    virtual bool is_inside(pointf p) = 0;
    // 1 when the point is on the path stroked with `width`, 0 when not; the
    // base cannot tell and answers "not set".
    virtual tool::t_value<unsigned, 0, 255, 4294967295u> is_on_stroke(pointf p, float width);

    virtual void reset() = 0;
    virtual void seal() = 0;
    virtual void start(pointf p, bool flag) = 0;
    virtual void move_to(pointf p, bool relative) = 0;
    virtual void line_to(pointf p, bool relative) = 0;
    virtual void hline_to(float x, bool relative);
    virtual void vline_to(float y, bool relative);

    // An arc of the ellipse with this centre and radii, joined to the current point by a line.
    virtual void add_arc(pointf centre, sizef radii, float start_angle, float sweep_angle) = 0;
    // The end point comes first.
    virtual void quadratic_to(pointf end, pointf control, bool relative) = 0;
    virtual void cubic_to(pointf end, pointf control1, pointf control2, bool relative) = 0;
    virtual void set_even_odd(bool even_odd) = 0;
    virtual void close() = 0;
    virtual bool is_empty() const = 0;
    virtual bool is_started() { return !is_empty(); }

    // An SVG elliptical arc from the last point to `end`, as cubic pieces. The
    // x-axis rotation is in radians.
    virtual void arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative);

    virtual rectf bounds() const = 0;
    virtual pointf lastp() = 0;
    virtual void set_lastp(pointf p) {}

    // A new path of this one combined with `other`; the base cannot combine.
    virtual tool::handle<path> combine(COMBINE_MODE mode, const path* other) { return {}; }

    // An arc by centre, radii and angles, joined to the current point (or
    // starting the path); whole turns beyond the first are dropped.
    void arc(pointf centre, sizef radii, float start_angle, float sweep_angle, bool relative);
    // The tangent arc of the canvas arcTo operation: a line from the last point
    // towards p1, then an arc of `radius` turning towards p2.
    void circ_arc_to(pointf p1, pointf p2, float radius, bool relative);
};

} // namespace gool
