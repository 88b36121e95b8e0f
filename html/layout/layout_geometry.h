#pragma once
// Box arithmetic on layout data that layout needs before element geometry
// answers it. todo: element geometry's pos, set_pos, rel_pos, min_width,
// max_width and outer extras take these over once they land.
#include "gool/geom.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"

namespace html {

// From the content box's edge to the margin box's edge on a side: the
// margin, the outer border and the outer padding.
inline int outer_extra(const layout_data& d, int side) {
    return d.margin[side] + d.border_outer[side] + d.padding_outer[side];
}
inline int outer_int_x_extra_of(const layout_data& d) {
    return outer_extra(d, SIDE_LEFT) + outer_extra(d, SIDE_RIGHT);
}
inline int outer_int_y_extra_of(const layout_data& d) {
    return outer_extra(d, SIDE_TOP) + outer_extra(d, SIDE_BOTTOM);
}
inline int margin_box_width(const layout_data& d) {
    return pos_value(d.width) + outer_int_x_extra_of(d);
}
inline int margin_box_height(const layout_data& d) {
    return pos_value(d.height) + outer_int_y_extra_of(d);
}
// The content box's position in the layout parent's content box.
inline gool::geom::point_t<int> content_pos(const element& el) {
    return {pos_value(el.layout->x), pos_value(el.layout->y)};
}
inline void set_content_pos(element& el, gool::geom::point_t<int> p) {
    el.layout->x = p.x;
    el.layout->y = p.y;
}
// The element's content-box origin in the content box of `ancestor` (a
// layout ancestor; none: the top).
inline gool::geom::point_t<int> offset_in(const element* el, const element* ancestor) {
    gool::geom::point_t<int> p{0, 0};
    for (const element* e = el; e && e != ancestor; e = e->layout_parent())
        p += content_pos(*e);
    return p;
}
// The used minimum and maximum widths (intrinsic sizes for now).
inline int min_width_of(view& v, const element& el) { return pos_value(el.layout->min_content_width); }
inline int max_width_of(view& v, const element& el) { return el.layout->max_content_width; }

} // namespace html
