/*
 * Fits a box into a slot along one axis and aligns it there. Both entry points gather the flex
 * weights and the measured borders with their limits, let share distribute the slot over the
 * pieces and write these into the layout data, then set the start position and the content size.
 * Alignment comes last, because it needs the free length that the distribution left and the start
 * already stored. The horizontal and vertical versions differ mainly in when the content stretches
 * and in the baseline case. At the end, a style helper picks the vertical alignment that applies
 * to an element's content.
 */
#include "html/layout/replace.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/spring_list.h"
#include "html/view/view.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

int weight_of(const size_v& len) { return len.is_flex() && len.number() > 0 ? len.number() : 0; }

// Percentages of the box resolve against its parent's size, or the view's
// client size for a root.
sizei percent_base(view& v, element& el) {
    element* p = el.parent.ptr();
    return p ? p->dim() : v.client_dim();
}

// The spring list is given UNDEFINED_INT for a piece without a limit, so the INT32_MAX form of "no
// maximum" is translated first.
int no_max(int m) { return m == INT32_MAX ? UNDEFINED_INT : m; }

// One axis of a placement: the sides a (start) and b (end).
struct axis {
    int a, b;
    bool vertical;
};

// The weights of the start and end pieces of one axis: margin, outer
// border, outer padding.
struct side_weights {
    int margin[2], border[2], padding[2];
};

side_weights weights_of(const style& s, axis ax) {
    // With code 2 the border is part of the inner side, so its outer piece must not take a share
    // of the slot.
    bool border_in = s.box_sizing_code(ax.vertical) == 2;
    side_weights w;
    for (int i = 0; i < 2; ++i) {
        int side = i ? ax.b : ax.a;
        w.margin[i] = weight_of(s.margin[side]);
        w.border[i] = border_in ? 0 : weight_of(s.border_width_value(side));
        w.padding[i] = weight_of(s.padding_value(side));
    }
    return w;
}

// Shares `slot` among the pieces and writes them back; answers the
// content's share and fills the extras on both sides and the free length.
struct placed {
    int content, before, after, free, weight;
};

// Values are read back in the order of the pushes, with a running index because the two margin
// springs may be missing. Any change to the pushes has to be repeated in the reads. Without
// margins, the stored margins stay untouched and are left out of before and after.
placed share(layout_data& d, const border_maxima& mx, const side_weights& w, axis ax,
             bool with_margins, int cmin, int cmax, int cweight, int slot) {
    spring_list sl(7);
    if (with_margins) sl.push(d.margin[ax.a], mx.margin[0], w.margin[0]);
    sl.push(d.border_outer[ax.a], mx.border_outer[0], w.border[0]);
    sl.push(d.padding_outer[ax.a], mx.padding_outer[0], w.padding[0]);
    sl.push(cmin, cmax, cweight);
    sl.push(d.padding_outer[ax.b], mx.padding_outer[1], w.padding[1]);
    sl.push(d.border_outer[ax.b], mx.border_outer[1], w.border[1]);
    if (with_margins) sl.push(d.margin[ax.b], mx.margin[1], w.margin[1]);
    placed r;
    r.weight = sl.total_weight;
    sl.distribute(slot, true);
    int i = 0;
    if (with_margins) d.margin[ax.a] = sl.value(i++);
    d.border_outer[ax.a] = int16_t(sl.value(i++));
    d.padding_outer[ax.a] = sl.value(i++);
    r.content = sl.value(i++);
    d.padding_outer[ax.b] = sl.value(i++);
    d.border_outer[ax.b] = int16_t(sl.value(i++));
    if (with_margins) d.margin[ax.b] = sl.value(i++);
    r.before = length_sum(d.border_outer[ax.a], d.padding_outer[ax.a], with_margins ? d.margin[ax.a] : 0);
    r.after = length_sum(d.border_outer[ax.b], d.padding_outer[ax.b], with_margins ? d.margin[ax.b] : 0);
    r.free = sl.free;
    return r;
}

// The new start of a box of the placement for an end (3) or centre (2)
// alignment; `at` is its current start.
int aligned(const placed& p, int align, int slot, int at) {
    // Without weights the start is worked out from the slot: before 10, after 30 and content 100
    // in a slot of 300 give 10 + 160 / 2 = 90 centred, and 300 - 30 - 100 = 170 at the end. With
    // weights the current start moves by the free length or half of it.
    if (align == 2) return p.weight <= 0 ? p.before + (slot - p.content - p.before - p.after) / 2
                                         : at + p.free / 2;
    if (align == 3) return p.weight <= 0 ? slot - p.after - p.content : at + p.free;
    return at;
}

} // namespace

int replace_h(view& v, element* el, int width, bool with_margins, int h_align) {
    if (!el) return 0;
    tool::handle<element> hold(el);
    // The style is used through a plain reference below, so this handle keeps it alive even if the
    // element gets another one during layout.
    tool::handle<style> hs(el->style);
    const style& s = *hs;
    const axis ax{SIDE_LEFT, SIDE_RIGHT, false};
    side_weights w = weights_of(s, ax);
    // If nothing flexes, the content gets a weight of 1000 and grows up to its maximum. As soon as
    // one piece flexes, the content takes part with its own weight alone, which is 0 for a rigid
    // width.
    bool flexible = s.width.is_flex() || w.padding[0] || w.padding[1] || w.margin[0] ||
                    w.margin[1] || w.border[0] || w.border[1];
    int cweight = flexible ? weight_of(s.width) : 1000;
    sizei base = percent_base(v, *el);
    int cmin = el->min_width(v, base.x);
    border_maxima mx = el->measure_borders_x(v, base);
    int cmax = no_max(el->max_width(v, base.x));
    tool::handle<layout_data> hd(el->layout);
    placed p = share(*hd, mx, w, ax, with_margins, cmin, cmax, cweight, width);
    el->set_x_pos(p.before);
    int r = el->set_width(v, p.content);
    if (h_align != UNDEFINED_INT) {
        int a = h_align == INHERIT_INT ? 0 : h_align;
        if (a == 2 || a == 3) el->set_x_pos(aligned(p, a, width, hd->x));
    }
    return r;
}

int replace_v(view& v, element* el, int height, bool with_margins, int v_align, int baseline) {
    if (!el) return 0;
    tool::handle<element> hold(el);
    tool::handle<style> hs(el->style);
    const style& s = *hs;
    const axis ax{SIDE_TOP, SIDE_BOTTOM, true};
    side_weights w = weights_of(s, ax);
    int a = v_align == INHERIT_INT ? 0 : v_align;
    bool stretch = (s.height.is_undefined() || s.height.is_auto()) &&
                   (v_align == UNDEFINED_INT || a == VALIGN_AUTO);
    int cweight = stretch ? 1000 : weight_of(s.height);
    sizei base = percent_base(v, *el);
    int cmin = el->min_height(v, base);
    border_maxima mx = el->measure_borders_y(v, base);
    int cmax = no_max(el->max_height(v, base));
    tool::handle<layout_data> hd(el->layout);
    placed p = share(*hd, mx, w, ax, with_margins, cmin, cmax, cweight, height);
    el->set_y_pos(p.before);
    int r = el->set_height(v, p.content);
    if (v_align == UNDEFINED_INT) return r;
    // The alignment is passed on to aligned, which compares it with 2 and 3, so these two
    // constants must keep those values.
    if (a == VALIGN_MIDDLE || a == VALIGN_BOTTOM) {
        el->set_y_pos(aligned(p, a, height, hd->y));
    } else if (a == VALIGN_BASELINE && baseline != UNDEFINED_INT &&
               (p.free > 0 || cweight <= 99)) {
        // The metrics are asked for after set_height, so they describe the box at its final
        // height. With y 0, baseline 30 and ascent 12 the box moves to 18.
        int ascent = 0, descent = 0, h = 0;
        el->get_inline_block_metrics(v, ascent, descent, h);
        el->set_y_pos(hd->y + pos_value(baseline) - ascent);
    }
    return r;
}

// A defined content alignment decides alone: if it is not top, middle or bottom, the default is
// answered and vertical_align is not looked at.
int style::get_v_align(const style& s, int def) {
    if (s.content_vertical_align.is_defined()) {
        int c = s.content_vertical_align.raw();
        if (c == VALIGN_TOP || c == VALIGN_MIDDLE || c == VALIGN_BOTTOM) return c;
        return def;
    }
    int d = s.display.val(0);
    if (d == 1 || d == 2) return def; // inline, inline-block
    if (s.vertical_align.is_defined() && s.vertical_align.raw() != VALIGN_AUTO)
        return s.vertical_align.raw();
    return def;
}

} // namespace html
