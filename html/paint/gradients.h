#pragma once
// Gradients as brushes for one rectangle at paint time, and the fill and
// stroke vector images take from a style.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace gool {
class gradient_brush;
class graphics;
} // namespace gool

namespace html {

class gradient;
class style;

// The brush of a linear or radial gradient over the rectangle; null for
// other kinds. The element's style mirrors it when its background image is
// mapped left to right.
tool::handle<gool::gradient_brush> create_brush(view& v, const gool::geom::rect_t<int>& r, element* el,
                                                const gradient& g);
// Appends the gradient's stops to the brush, in order.
void populate_stops(gool::gradient_brush* b, const gradient& g, element* el);

struct gradient_line {
    gool::geom::point_t<float> start, end;
};
// The line at the angle through the rectangle's centre, long enough to reach
// its corners (angles grow clockwise; 0 points right).
gradient_line compute_cover(float angle, const gool::geom::rect_t<int>& r);
// From the origin at the angle to the corner of that quadrant projected on it.
gradient_line compute_beam(float angle, const gool::geom::rect_t<float>& r, gool::geom::point_t<float> origin);

// A list value (a dash pattern) as floats: numbers as they are, lengths in
// pixels, nested lists flattened.
void floats_from_value(const tool::value& v, tool::array<float>& out);

// Sets the fill and stroke of the graphics from the style for drawing a path
// image of that size; answers the stroke width. Installed behind the vector
// images' hook at start-up (install_fill_and_stroke).
float setup_fill_and_stroke(gool::graphics* g, const element* el, style* st, gool::geom::size_t<float> size,
                            bool fill, uint8_t opacity, float stroke_scale);
void install_fill_and_stroke();

} // namespace html
