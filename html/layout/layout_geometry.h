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

// A length in fractional pixels as a whole one, saturated like a sum: a
// span padded by 1e30em measures as the largest length, where converting
// it as it is would step past the int range. NaN gives 0.
constexpr int32_t saturated_length(double px) {
    if (!(px == px)) return 0;
    return px >= double(INT32_MAX) ? INT32_MAX : px <= double(INT32_MIN + 2) ? INT32_MIN + 2 : int32_t(px);
}

// The border and padding inside the declared size on a side, saturated
// (layout_data::inner_extra wraps round for a padding of 1e30%).
inline int inner_side(const layout_data& d, int side) { return length_sum(d.border_inner[side], d.padding_inner[side]); }

// The borders and paddings inside the declared size on sides a and b.
inline int inner_extras(const layout_data& d, int a, int b) {
    return length_sum(inner_side(d, a), inner_side(d, b));
}

// From the content box's edge to the margin box's edge on a side.
inline int outer_extra(const layout_data& d, int side) {
    return length_sum(d.margin[side], d.border_outer[side], d.padding_outer[side]);
}

// The room a box takes along a line: its margin box's width with the sign
// kept, so negative margins shrink it, and never below none. (A float of
// 110px with margin-left:-100% takes no room beside a full-width float.)
inline int room_along_line(const recti& margin_box) {
    return std::max(0, length_sum(margin_box.e.x, -(long long)margin_box.s.x));
}

// The client rectangle less the borders and paddings that box-sizing puts
// inside the declared size, as absolute values.
inline int client_width(view& v, const element& el) {
    const layout_data& d = *el.layout;
    recti cr = el.client_rect(v);
    return std::abs(length_sum(cr.e.x, -(long long)cr.s.x, -(long long)inner_extras(d, SIDE_LEFT, SIDE_RIGHT)));
}
inline int client_height(view& v, const element& el) {
    const layout_data& d = *el.layout;
    recti cr = el.client_rect(v);
    return std::abs(length_sum(cr.e.y, -(long long)cr.s.y, -(long long)inner_extras(d, SIDE_TOP, SIDE_BOTTOM)));
}

} // namespace html
