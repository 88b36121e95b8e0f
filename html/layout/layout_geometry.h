#pragma once
#include <algorithm>
#include <cstdlib>
// Box arithmetic on layout data that layout needs before element geometry
// answers it. todo: element geometry's pos, set_pos, rel_pos, min_width,
// max_width and outer extras take these over once they land.
#include "gool/font.h"
#include "gool/geom.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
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
// A width the style fixes in pixels; UNDEFINED_INT for none, percentages,
// flex units and keywords.
inline int fixed_width_of(view& v, element& el, const size_v& w) {
    if (w.is_undefined() || w.is_flex() || w.units() == size_v::KEYWORD || w.units() == size_v::PR ||
        w.units() == size_v::PR_WIDTH || w.units() == size_v::PR_HEIGHT)
        return UNDEFINED_INT;
    return pos_value(w.pixels_n_spring_w(v, &el, 0).pixels);
}
// The minimum width: a fixed width, else the min-content width (measured
// when unknown), at least a fixed min-width.
inline int min_width_of(view& v, element& el) {
    int w = fixed_width_of(v, el, el.style->width);
    if (w == UNDEFINED_INT) {
        if (el.layout->min_content_width == UNDEFINED_INT) el.kind->calc_intrinsic_widths(v, el);
        w = pos_value(el.layout->min_content_width);
    }
    int mn = fixed_width_of(v, el, el.style->min_width);
    return mn == UNDEFINED_INT ? w : std::max(w, mn);
}
// The maximum width a fixed width gives; UNDEFINED_INT otherwise.
inline int max_width_of(view& v, element& el) {
    int w = fixed_width_of(v, el, el.style->width);
    int mn = fixed_width_of(v, el, el.style->min_width);
    return w == UNDEFINED_INT || mn == UNDEFINED_INT ? w : std::max(w, mn);
}
// The max-height in pixels; UNDEFINED_INT without one.
inline int max_height_of(view& v, element& el) {
    const size_v& m = el.style->max_height;
    if (m.is_undefined() || m.units() == size_v::KEYWORD || m.is_flex()) return UNDEFINED_INT;
    return pos_value(m.pixels_n_spring_h(v, &el, 0).pixels);
}
// The space the content box leaves the children: the size less the borders
// and paddings that box-sizing puts inside it.
inline int client_width(const layout_data& d) {
    return std::abs(pos_value(d.width) - d.border_inner[SIDE_LEFT] - d.padding_inner[SIDE_LEFT] -
                    d.border_inner[SIDE_RIGHT] - d.padding_inner[SIDE_RIGHT]);
}
inline int client_height(const layout_data& d) {
    return std::abs(pos_value(d.height) - d.border_inner[SIDE_TOP] - d.padding_inner[SIDE_TOP] -
                    d.border_inner[SIDE_BOTTOM] - d.padding_inner[SIDE_BOTTOM]);
}
// The border box and the margin box in the element's content coordinates.
inline gool::geom::rect_t<int> border_box_of(const layout_data& d) {
    return {-(d.border_outer[SIDE_LEFT] + d.padding_outer[SIDE_LEFT]),
            -(d.border_outer[SIDE_TOP] + d.padding_outer[SIDE_TOP]),
            pos_value(d.width) + d.border_outer[SIDE_RIGHT] + d.padding_outer[SIDE_RIGHT],
            pos_value(d.height) + d.border_outer[SIDE_BOTTOM] + d.padding_outer[SIDE_BOTTOM]};
}
inline gool::geom::rect_t<int> margin_box_of(const layout_data& d) {
    return {-outer_extra(d, SIDE_LEFT), -outer_extra(d, SIDE_TOP),
            pos_value(d.width) + outer_extra(d, SIDE_RIGHT),
            pos_value(d.height) + outer_extra(d, SIDE_BOTTOM)};
}
// What a point search hits and painting reaches of the element (the border
// box until outlines, shadows and hit margins are measured).
inline gool::geom::rect_t<int> hit_box_of(const element& el) { return border_box_of(*el.layout); }
inline gool::geom::rect_t<int> rendering_box_of(const element& el) {
    return border_box_of(*el.layout);
}
// Displayed and visible (the visibility chain comes with element geometry).
inline bool visible_of(const element& el) {
    return !el.takes_no_space() && el.style->visibility.val(0) == 0;
}
// The padding box: the client area in content coordinates.
inline gool::geom::rect_t<int> client_rect_of(const layout_data& d) {
    return {-d.padding_outer[SIDE_LEFT], -d.padding_outer[SIDE_TOP],
            pos_value(d.width) + d.padding_outer[SIDE_RIGHT],
            pos_value(d.height) + d.padding_outer[SIDE_BOTTOM]};
}
// The shift scrolling gives the content (no scroll position yet).
inline gool::geom::point_t<int> scroll_translate_of(const element& el, gool::geom::point_t<int> p) {
    return p;
}
// Content alignment within the client area.
inline void do_h_align(view& v, element& el) {}
inline void do_v_align(view& v, element& el) {}
// A line of the font: its ascent plus its descent.
inline int font_height(const gool::font& f) { return f.ascent + f.descent; }

} // namespace html
