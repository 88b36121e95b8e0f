// The flex height pass: a container's content height shared among its
// laid-out children by their "*" weights, every child keeping at least its
// computed height, then the children placed top to bottom.
#include <algorithm>
#include <climits>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_setup.h"
#include "html/layout/spring_list.h"
#include "html/layout/used_size.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

size_v zero() { return size_v(0, size_v::PPX); }

// A container's border lies inside its distributed height only with border-box.
size_v container_border(const style& s, int side) { return s.border_box_width_value(side); }
// A container's padding lies inside with padding-box or border-box, or,
// unset, on a scrolling axis.
size_v container_padding(const style& s, int side) {
    return s.box_sizing_code(side == SIDE_TOP || side == SIDE_BOTTOM) >= 1 ? s.padding[side]
                                                                           : zero();
}
// A child's border counts beside its height unless border-box puts it inside.
size_v child_border(const style& s, int side) {
    return s.box_sizing_code(side == SIDE_TOP || side == SIDE_BOTTOM) == 2
               ? zero()
               : s.border_width_value(side);
}
// A child's padding counts beside its height when it lies outside it.
size_v child_padding(const style& s, int side) { return s.padding_value(side); }

void push_length(spring_list& sl, view& v, element& el, const size_v& len, int base) {
    sl.push_spring(len.pixels_n_spring_h(v, &el, base));
}

void push_gap(spring_list& sl, const collapsed_gap& g) {
    sl.push(pos_value(g.gap), UNDEFINED_INT, pos_value(g.weight));
}

// The child's max-height in pixels; UNDEFINED_INT without one (content
// keywords leave it unbounded here: the child's own pass applies them).
int max_height_of(view& v, element& el, sizei base) {
    const size_v& m = el.style->max_height;
    if (m.is_undefined() || m.units() == size_v::KEYWORD) return UNDEFINED_INT;
    return m.pixels_n_spring_h(v, &el, base.y).pixels;
}

// Takes part in the distribution: displayed, visible, in the flow.
bool counts(view& v, element& c) {
    return !c.takes_no_space() && !c.is_out_of_flow(&v) && !c.is_detached();
}

int alignment(const style& s) {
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

} // namespace

int block::layout_height_flex(view& v, element& el, int height) {
    html::layout_data& d = *el.layout;
    d.height = height;
    // todo: the client rectangle, less the scrollbars, once element geometry lands.
    sizei content{pos_value(d.width), pos_value(height)};
    int h = content.y;
    layout_data* bd = data_of(el);
    if (!bd || bd->children.size() == 0) {
        d.laid_out_height = h;
        return d.width;
    }
    if (d.min_content_height != UNDEFINED_INT && d.max_content_height != UNDEFINED_INT &&
        h == d.laid_out_height)
        return d.width;
    d.laid_out_width = content.x;
    d.laid_out_height = h;

    const style& s = *el.style;
    const element_list& kids = bd->children;
    spring_list sl(6 * kids.size() + 5);
    push_length(sl, v, el, container_border(s, SIDE_TOP), height);
    push_length(sl, v, el, container_padding(s, SIDE_TOP), height);
    tool::array<element*> placed;
    element* prev = nullptr;
    for (const auto& ch : kids) {
        element& c = *ch;
        if (!counts(v, c)) continue;
        c.measure_borders_y(v, content);
        push_gap(sl, overlapping_y(v, &el, prev, &c));
        const style& cs = *c.style;
        push_length(sl, v, c, child_border(cs, SIDE_TOP), content.y);
        push_length(sl, v, c, child_padding(cs, SIDE_TOP), content.y);
        const size_v& ch_h = cs.height;
        sl.push(computed_height(v, c, content), max_height_of(v, c, content),
                ch_h.is_flex() ? std::max(0, ch_h.number()) : 0);
        push_length(sl, v, c, child_padding(cs, SIDE_BOTTOM), content.y);
        push_length(sl, v, c, child_border(cs, SIDE_BOTTOM), content.y);
        placed.push(&c);
        prev = &c;
    }
    if (prev) {
        push_gap(sl, overlapping_y(v, &el, prev, nullptr));
        push_length(sl, v, el, container_padding(s, SIDE_BOTTOM), height);
        push_length(sl, v, el, container_border(s, SIDE_BOTTOM), height);
    }
    int used = sl.distribute(h, true);

    int free = std::min(sl.free, height - std::max(used, pos_value(d.min_content_height)));
    int ov = s.overflow_y.val(0);
    if (free < 0 && s.overflow_y.is_defined() && ov != OVERFLOW_VISIBLE && ov != OVERFLOW_HIDDEN)
        free = 0;
    int offset = 0;
    int disp = s.display.val(0);
    if (disp != display_code::INLINE && disp != display_code::INLINE_BLOCK) {
        int a = alignment(s);
        offset = a == VALIGN_MIDDLE ? free / 2 : a == VALIGN_BOTTOM ? free : 0;
    }

    d.border_inner[SIDE_TOP] = int16_t(sl.value(0));
    d.padding_inner[SIDE_TOP] = sl.value(1);
    int y = offset + sl.value(0) + sl.value(1);
    int i = 2;
    for (element* c : placed) {
        html::layout_data& cd = *c->layout;
        int gap = sl.value(i), tb = sl.value(i + 1), tp = sl.value(i + 2);
        int ch = sl.value(i + 3), bp = sl.value(i + 4), bb = sl.value(i + 5);
        cd.margin[SIDE_TOP] = gap;
        cd.border_outer[SIDE_TOP] = int16_t(tb);
        cd.padding_outer[SIDE_TOP] = tp;
        int top = y + gap + tb + tp;
        cd.y = top;
        cd.height = ch;
        c->layout_height(v, ch);
        cd.padding_outer[SIDE_BOTTOM] = bp;
        cd.border_outer[SIDE_BOTTOM] = int16_t(bb);
        i += 6;
        cd.margin[SIDE_BOTTOM] = sl.value(i); // the next gap, or the closing one
        y = top + pos_value(cd.height) + bp + bb;
    }
    d.padding_inner[SIDE_BOTTOM] = sl.value(i + 1);
    d.border_inner[SIDE_BOTTOM] = int16_t(sl.value(i + 2));
    return d.width;
}

} // namespace html
