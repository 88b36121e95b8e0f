#pragma once
// SVG paint servers: the fill and stroke brushes and stroke parameters an SVG
// element takes from its computed style, and the gradient elements
// (`linearGradient`, `radialGradient` with their `stop` children) that a
// url(#id) paint names.
#include "gool/color.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {
class brush;
}
namespace tool {
class value;
}

namespace html {

struct svg_color_stop {
    float offset;     // 0..1; +infinity when the stop gives none
    gool::argb color;
};

// Appends one item per `stop` child of the gradient element, in order;
// true when an offset was written with "%".
bool gather_gradient_stops(view& v, tool::array<svg_color_stop>& stops, element& gradient);
// The alpha multiplied by an opacity 0..255: (alpha × opacity) >> 8.
inline unsigned inherit_opacity(unsigned alpha, unsigned opacity) { return ((alpha * opacity) >> 8) & 0xFF; }
// An array value becomes its items as numbers; anything else leaves `out`.
bool parse_comma_separated_lengths(const tool::value& val, tool::array<float>& out);
// The brush of the gradient element with that id under the element's SVG
// root, over the element's bounds or the view box; null when the id names
// no gradient.
tool::handle<gool::brush> svg_gradient_brush(view& v, element& el, tool::wchars id);
// Sets the element's fill, stroke and stroke parameters from its computed
// style (the layout data's bounds must be current).
void svg_apply_paint(view& v, element& el);

} // namespace html
