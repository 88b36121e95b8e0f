#pragma once
// The painters shared by element painting and styled shapes, below the
// html::style members that front them.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace gool {
class graphics;
class path;
} // namespace gool

namespace html {

class style;

// Whether a background also paints the element's generated parts of the
// behind group after its fill. A styled shape paints for an element it is
// not (a scrollbar part for its owner) and leaves them alone.
enum class generated_parts { paint, skip };

// Some corner has both its radii set and not zero.
bool has_rounded_corner(const style& st);
// The rounded outline of the box r, or none when no corner is rounded.
tool::handle<gool::path> background_outline(view& v, gool::graphics* g, const style& st, const gool::geom::rect_t<int>& r,
                                            element* el);
// The background of the box r (its colour, inside the border shape or the
// rounded outline); `origin` is the element's content origin.
void paint_background(view& v, gool::graphics* g, const style& st, const gool::geom::rect_t<int>& r, element* el,
                      gool::geom::point_t<int> origin, generated_parts parts);

} // namespace html
