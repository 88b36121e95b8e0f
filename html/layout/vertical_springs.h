#pragma once
// The pieces a column of children is made of when its height is shared as
// springs: each child's top gap, border, padding, height, padding and
// border, the borders and paddings counted where box-sizing puts them.
// Shared by the flex height pass and the vertical-wrap columns.
#include <algorithm>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/spring_list.h"

namespace html::vsprings {

inline size_v zero() { return size_v(0, size_v::PPX); }

// A child's border counts beside its height unless border-box puts it inside.
inline size_v child_border(const style& s, int side) {
    return s.box_sizing_code(side == SIDE_TOP || side == SIDE_BOTTOM) == 2 ? zero()
                                                                           : s.border_width_value(side);
}
// A child's padding counts beside its height when it lies outside it.
inline size_v child_padding(const style& s, int side) { return s.padding_value(side); }

inline void push_length(spring_list& sl, view& v, element& el, const size_v& len, int base) {
    sl.push_spring(len.pixels_n_spring_h(v, &el, base));
}

inline void push_gap(spring_list& sl, const collapsed_gap& g) {
    sl.push(pos_value(g.gap), UNDEFINED_INT, pos_value(g.weight));
}

// The child's max-height in pixels; UNDEFINED_INT without one (content
// keywords leave it unbounded here: the child's own pass applies them).
inline int max_height_of(view& v, element& el, gool::geom::size_t<int> base) {
    const size_v& m = el.style->max_height;
    if (m.is_undefined() || m.units() == size_v::KEYWORD) return UNDEFINED_INT;
    return m.pixels_n_spring_h(v, &el, base.y).pixels;
}

// Where a column's free height goes: VALIGN_TOP, VALIGN_MIDDLE or VALIGN_BOTTOM.
inline int content_alignment(const style& s) {
    int cva = s.content_vertical_align.val(0);
    if (cva == VALIGN_TOP || cva == VALIGN_MIDDLE || cva == VALIGN_BOTTOM) return cva;
    int d = s.display.val(0);
    if (s.content_vertical_align.is_undefined() && d != display_code::INLINE &&
        d != display_code::INLINE_BLOCK) {
        int va = s.vertical_align.val(0);
        if (va == VALIGN_MIDDLE || va == VALIGN_BOTTOM) return va;
    }
    return VALIGN_TOP;
}

// The offset of a column's content for its free height; inline containers
// keep their content at the top.
inline int free_offset(const style& s, int free) {
    int disp = s.display.val(0);
    if (disp == display_code::INLINE || disp == display_code::INLINE_BLOCK) return 0;
    int a = content_alignment(s);
    return a == VALIGN_MIDDLE ? free / 2 : a == VALIGN_BOTTOM ? free : 0;
}

// Pushes a child's six pieces: the gap above it, its top border and
// padding, its height {min, max, weight}, its bottom padding and border.
inline void push_child(spring_list& sl, view& v, element& c, const collapsed_gap& gap, int base,
                       int32_t min, int32_t max, int32_t weight) {
    const style& cs = *c.style;
    push_gap(sl, gap);
    push_length(sl, v, c, child_border(cs, SIDE_TOP), base);
    push_length(sl, v, c, child_padding(cs, SIDE_TOP), base);
    sl.push(min, max, weight);
    push_length(sl, v, c, child_padding(cs, SIDE_BOTTOM), base);
    push_length(sl, v, c, child_border(cs, SIDE_BOTTOM), base);
}

// Places the child whose pieces start at `i` below y with its distributed
// height (its x stays); its bottom margin is the next gap. Moves `i` past
// its pieces and answers the y below its bottom border.
inline int place_child(spring_list& sl, view& v, element& c, int& i, int y) {
    html::layout_data& cd = *c.layout;
    int gap = sl.value(i), tb = sl.value(i + 1), tp = sl.value(i + 2);
    int ch = sl.value(i + 3), bp = sl.value(i + 4), bb = sl.value(i + 5);
    cd.margin[SIDE_TOP] = gap;
    cd.border_outer[SIDE_TOP] = int16_t(tb);
    cd.padding_outer[SIDE_TOP] = tp;
    int top = length_sum(y, gap, tb, tp);
    cd.y = top;
    cd.height = ch;
    c.layout_height(v, ch);
    // Its content may have changed while its box did not: the scroll range
    // follows, or a position past a shorter content's end stays (a blank view).
    c.refresh_scrollbars(v);
    cd.padding_outer[SIDE_BOTTOM] = bp;
    cd.border_outer[SIDE_BOTTOM] = int16_t(bb);
    i += 6;
    cd.margin[SIDE_BOTTOM] = sl.value(i); // the next gap, or the closing one
    return length_sum(top, pos_value(cd.height), bp, bb);
}

} // namespace html::vsprings
