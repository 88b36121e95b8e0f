#pragma once
// Painting and hit testing inside SVG roots. The root maps its view box onto
// its content box and walks its subtree: SVG elements draw their own shape and
// then their children; other elements met inside (text, HTML content) stand
// at their "x" and "y" attributes and go through the element painter. Hit
// testing walks the same tree backwards, the last child first.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace gool {
class graphics;
}

namespace html {

// The children of an SVG root or SVG element: a `switch` draws its first `g`
// only; `defs` subtrees are skipped.
void render_children(view& v, gool::graphics& g, element& parent);
// The distance from the element's top to the line its "y" addresses.
int vertical_offset(view& v, element& el);
// The topmost element under a point of the parent's user units, from the
// last child to the first; null when none.
element* find_svg_child_element(view& v, element& parent, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact);

} // namespace html
