#pragma once
// Box arithmetic of layout on top of element geometry: the outer extras
// the layout formulas add (the margin, the outer border and the outer
// padding of a side) and the client size the children share.
#include <algorithm>
#include <cstdlib>
#include "gool/geom.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"

namespace html {

// A sum of lengths taken in 64 bits and saturated to the int range without
// the two reserved codes: a margin of 1e30% beside a 1px border stays the
// largest length instead of wrapping round to a negative one.
template <typename... T> constexpr int32_t length_sum(T... v) {
    long long s = (0LL + ... + (long long)v);
    return s > INT32_MAX ? INT32_MAX : s < INT32_MIN + 2 ? INT32_MIN + 2 : int32_t(s);
}

// From the content box's edge to the margin box's edge on a side.
inline int outer_extra(const layout_data& d, int side) {
    return length_sum(d.margin[side], d.border_outer[side], d.padding_outer[side]);
}

// The room a box takes along a line: its margin box's width with the sign
// kept, so negative margins shrink it, and never below none. (A float of
// 110px with margin-left:-100% takes no room beside a full-width float.)
inline int room_along_line(const recti& margin_box) { return std::max(0, margin_box.e.x - margin_box.s.x); }

// The client rectangle less the borders and paddings that box-sizing puts
// inside the declared size, as absolute values.
inline int client_width(view& v, const element& el) {
    const layout_data& d = *el.layout;
    recti cr = el.client_rect(v);
    return std::abs(cr.e.x - cr.s.x - d.border_inner[SIDE_LEFT] - d.padding_inner[SIDE_LEFT] -
                    d.border_inner[SIDE_RIGHT] - d.padding_inner[SIDE_RIGHT]);
}
inline int client_height(view& v, const element& el) {
    const layout_data& d = *el.layout;
    recti cr = el.client_rect(v);
    return std::abs(cr.e.y - cr.s.y - d.border_inner[SIDE_TOP] - d.padding_inner[SIDE_TOP] -
                    d.border_inner[SIDE_BOTTOM] - d.padding_inner[SIDE_BOTTOM]);
}

} // namespace html
