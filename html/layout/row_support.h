#pragma once
// What the row kinds (horizontal flow, horizontal wrap, stack) share: which
// children take part, the children walked in row order, the springs of a
// child's horizontal box pieces and the row's baseline.
#include <algorithm>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_setup.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/spring_list.h"

namespace html::row {

using element_list = tool::array<tool::handle<element>>;

inline int weight_of(const size_v& len) { return len.is_flex() && len.number() > 0 ? len.number() : 0; }

// Not laid out at all: display unset or none, visibility collapse or none.
inline bool skipped(const element& c) {
    const style& s = *c.style;
    return !s.is_displayed() || s.visibility.val(0) >= style::VISIBILITY_COLLAPSE;
}
inline bool collapsed(const element& c) { return c.style->visibility.val(0) == style::VISIBILITY_COLLAPSE; }
// Takes no room in the row: positioned out of the flow, or shown as a popup.
inline bool out_of_row(view& v, const element& c) { return c.is_out_of_flow(&v) || c.is_detached(); }
// Scroll, auto, hidden-scroll and scroll-indicator: the content may overflow
// the box and is scrolled to.
inline bool scrolls(const code_v& overflow) { return overflow.val(0) >= OVERFLOW_SCROLL; }

inline int inner(const layout_data& d, int side) { return inner_side(d, side); }
inline int outer_bp(const layout_data& d, int side) { return length_sum(d.border_outer[side], d.padding_outer[side]); }
inline int outer(const layout_data& d, int side) { return outer_extra(d, side); }

// The laid-out children [first, end) as counted handles (they survive the
// pass), in row order: from the last for a right-to-left container.
inline void snapshot(const element_list& kids, int first, int end, bool rtl, element_list& out) {
    out.clear();
    first = std::max(first, 0);
    end = std::min(end, int(kids.size()));
    for (int i = first; i < end; ++i)
        out.push(kids[rtl ? end - 1 - (i - first) : i]);
}

inline int no_max(int m) { return m == INT32_MAX ? UNDEFINED_INT : m; }

// The flexible weight of a child's start (end) outer border and padding.
inline int border_weight(const style& s, int side, bool vertical) {
    return s.box_sizing_code(vertical) == 2 ? 0 : weight_of(s.border_width_value(side));
}
inline int padding_weight(const style& s, int side) { return weight_of(s.padding_value(side)); }

// Pushes a child's outer border and padding of one side (border first on the
// left, padding first on the right) as measured, with their flex weights.
inline void push_left_parts(spring_list& sl, const element& c, const border_maxima& mx) {
    const layout_data& d = *c.layout;
    const style& s = *c.style;
    sl.push(d.border_outer[SIDE_LEFT], mx.border_outer[0], border_weight(s, SIDE_LEFT, false));
    sl.push(d.padding_outer[SIDE_LEFT], mx.padding_outer[0], padding_weight(s, SIDE_LEFT));
}
inline void push_right_parts(spring_list& sl, const element& c, const border_maxima& mx) {
    const layout_data& d = *c.layout;
    const style& s = *c.style;
    sl.push(d.padding_outer[SIDE_RIGHT], mx.padding_outer[1], padding_weight(s, SIDE_RIGHT));
    sl.push(d.border_outer[SIDE_RIGHT], mx.border_outer[1], border_weight(s, SIDE_RIGHT, false));
}
// The container's own inner border and padding of a side as springs:
// rigid at their measured size unless given in flex units.
inline void push_inner(spring_list& sl, const element& el, int side, bool border_first) {
    const layout_data& d = *el.layout;
    const style& s = *el.style;
    bool border_in = s.box_sizing_code(false) == 2, padding_in = s.box_sizing_code(false) != 0;
    int bw = border_in ? weight_of(s.border_width_value(side)) : 0;
    int pw = padding_in ? weight_of(s.padding[side]) : 0;
    if (border_first) {
        sl.push(d.border_inner[side], UNDEFINED_INT, bw);
        sl.push(d.padding_inner[side], UNDEFINED_INT, pw);
    } else {
        sl.push(d.padding_inner[side], UNDEFINED_INT, pw);
        sl.push(d.border_inner[side], UNDEFINED_INT, bw);
    }
}

// How a width layout starts. Stale intrinsic widths (fresh: the caller
// measures them) or another content width (again) forget the heights;
// the same content width with known heights keeps the layout (cached).
enum class width_pass { fresh, again, cached };
inline width_pass start_width_pass(layout_data& d, int content_width) {
    width_pass p = d.min_content_width == UNDEFINED_INT ? width_pass::fresh
                   : d.min_content_height != UNDEFINED_INT && d.laid_out_width == content_width
                       ? width_pass::cached
                       : width_pass::again;
    if (p == width_pass::cached) return p;
    d.laid_out_width = content_width;
    d.laid_out_height = 0;
    d.height = 0;
    d.min_content_height = d.max_content_height = UNDEFINED_INT;
    return p;
}

// How a height layout starts: stores the height; false (nothing to move)
// without children, or when the heights are known and the client height
// is the one laid out; else records the client height and answers true.
inline bool start_height_pass(view& v, element& el, int height, bool has_children) {
    layout_data& d = *el.layout;
    d.height = height;
    int ch = std::abs(el.client_rect(v).height());
    bool known = d.min_content_height != UNDEFINED_INT && d.max_content_height != UNDEFINED_INT &&
                 d.laid_out_height == ch;
    if (has_children && known) return false;
    d.laid_out_height = ch;
    return has_children;
}

// Gives an in-flow child of a row its left margin, outer left border and
// padding, content width, outer right padding and border and right margin
// from the springs k .. k + 6 (the last is the next gap), moves x past its
// border box and k to the next gap; answers true. A child out of the flow
// gets its static place at x, a popup nothing; both answer false.
bool place_in_row(view& v, element& c, const spring_list& sl, int& k, int& x);

// The largest ascent and descent of the baseline-aligned children of a row,
// and the row's baseline from them.
struct baseline_acc {
    int ascent = 0, descent = 0;
    // Counts the child when `align` is baseline, sub or super; the shift of
    // sub and super is taken relative to `flow`.
    void add(view& v, element& c, element& flow, int align);
    // With A the ascent and D the descent: A × h / (A + D) when A + D < h,
    // else A (h grows to A + D); UNDEFINED_INT without baseline children.
    int baseline(int& h) const;
};

} // namespace html::row
