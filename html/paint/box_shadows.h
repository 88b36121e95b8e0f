#pragma once
// Rendering box shadows into bitmaps: the shape filled white, blurred,
// knocked out where the box itself lies (outer shadows) or kept outside
// the padding edge (inset shadows), then coloured. A nine-slice bitmap is
// rendered for a reduced box and expanded over the real one.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace gool {
class shadow_bitmap;
}

namespace html {

struct box_shadow_params;

// The shadow of the parameters' box; inset shadows need the border widths
// (left, top, right, bottom in the rectangle's members). Null when no
// graphics can be made for the bitmap.
tool::handle<gool::shadow_bitmap> generate_shadow(view& v, const gool::geom::rect_t<int>& widths,
                                                  const box_shadow_params& p, bool rounded, bool nine_slice);
tool::handle<gool::shadow_bitmap> generate_shadow_outer(view& v, const box_shadow_params& p, bool rounded,
                                                        bool nine_slice);
tool::handle<gool::shadow_bitmap> generate_shadow_inner(view& v, const gool::geom::rect_t<int>& widths,
                                                        const box_shadow_params& p, bool rounded, bool nine_slice);
// Draws a rendered shadow for the border box: whole at the box moved by
// the outsets, or expanded over it.
void draw_shadow_bitmap(gool::graphics* g, gool::shadow_bitmap* b, const gool::geom::rect_t<int>& border_box,
                        bool nine_slice);

} // namespace html
