#pragma once
// Placing positioned elements. A relatively positioned element keeps its
// place in the flow, shifted by its offsets; an absolutely positioned or
// fixed one is sized and placed inside the padding box of its positioning
// container by its offsets, its size and flex ("*") units. Stacking contexts
// ask for the positions (html::z_ctx::replace); the answer is the element's
// content-box origin relative to the container's content-box origin.
//
// In a 200 px containing block: left 10px and right 10px give x 10 and
// width 180; right 10px with width 50px gives x 141 (the box ends on the
// column of its right offset itself).
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html {

// The element's position in container; also sets its used width and height
// unless it is relatively positioned. (0, 0) for an element without a parent.
gool::geom::point_t<int> reposition(view& v, element* container, element* el);

// The element itself or its nearest ancestor that lays out as a block or
// an inline block (a popup is sized against its anchor's); null when none.
element* block_parent(view& v, element* el);

} // namespace html
