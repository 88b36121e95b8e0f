#pragma once
// Placing a box in a slot of known size along one axis: the slot is shared
// among the box's margins, borders, paddings and content by springs, the
// shares are written into the box's layout data, and a box that does not
// fill the slot is aligned in it. Rows fit their children vertically this
// way, stacks their layers, grids their items and the cell setters cells.
//
//   a 100px wide box (max-width 100) in a 300px slot, centred: x = 100
//   half a flex unit wide in a slot 200px wider than its extras, right:
//   content 100, moved right by the 100 left free
#include "html/dom/types.h"

namespace html {

// Places the element in a slot `width` wide starting at x = 0 of the
// slot's space; `with_margins` lets the margins take part. `h_align` is 2
// centre, 3 right, UNDEFINED_INT no alignment; anything else keeps the
// start. The caller adds the slot's offset afterwards. Answers the height
// that set_width answered.
int replace_h(view& v, element* el, int width, bool with_margins, int h_align);
// The vertical twin: `v_align` 2 middle, 3 bottom, 6 baseline (the box's
// ascent meets `baseline`, measured from the slot's top; UNDEFINED_INT for
// none); undefined or 0 with an unset or auto height stretches the content
// over the slot. Answers the width that set_height answered.
int replace_v(view& v, element* el, int height, bool with_margins, int v_align, int baseline);

} // namespace html
