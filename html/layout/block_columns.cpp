/*
 * Pours an element's shown children into columns in one greedy pass, closing a column as soon as
 * the next child does not fit or a break is asked for. Either size call stores its dimension and
 * runs the whole pass again, then reads its answer from the content sizes that pass left in the
 * block layout data. Each closed column goes through a second stage, which shares the client
 * height among its children with a spring list and sets their positions. The set-up has to come
 * first, since without block layout data the pass does nothing.
 */
#include "html/layout/block_columns.h"
#include <algorithm>
#include "html/css/keyword_tables.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/spring_list.h"
#include "html/layout/used_size.h"
#include "html/layout/vertical_springs.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;
using namespace vsprings;

enum : int { CLEAR_BEFORE = 1, CLEAR_AFTER = 2, CLEAR_BOTH = 3 };

// These children are passed over before any measuring, while collapsed ones are premeasured first
// and then take no part in a column.
bool not_shown(const element& c) {
    return c.style->display.val(0) <= display_code::NONE ||
           c.style->visibility.val(0) == style::VISIBILITY_NONE;
}

bool collapsed(const element& c) { return c.style->visibility.val(0) == style::VISIBILITY_COLLAPSE; }

// A null child never clears, which matters at the top of a column, where there is no previous
// child.
bool clears(const element* c, int side) {
    if (!c) return false;
    int k = c->style->clear.val(0);
    return k == side || k == CLEAR_BOTH;
}

// Sums are kept in 64 bits and saturate here instead of wrapping round: 3000000000 becomes
// 2147483647.
int clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN + 2 ? INT32_MIN + 2 : int(v); }

sizei layout_size(const html::layout_data& d) { return {pos_value(d.width), pos_value(d.height)}; }

} // namespace

const block_columns& block_columns::instance() {
    static const block_columns k;
    return k;
}

element* block_columns::setup_on(view& v, element& el) const {
    // The element answers the vertical-wrap id, so the set-up can never
    // tell it is already in place: it starts afresh every time.
    el.flags |= element::LAYOUT_SET;
    el.kind = this;
    el.layout = create_data();
    return &el;
}

int block_columns::layout_width(view& v, element& el, int width) const {
    el.layout->width = width;
    do_layout(v, el);
    return pos_value(el.layout->min_content_height);
}

int block_columns::layout_height(view& v, element& el, int height) const {
    el.layout->height = height;
    do_layout(v, el);
    return pos_value(el.layout->min_content_width);
}

void block_columns::do_layout(view& v, element& el) const {
    block::layout_data* bd = data_of(el);
    if (!bd) return;
    block::layout_data& d = *bd;
    const auto& kids = d.children;
    int n = kids.size();
    if (n == 0) return;
    int gap = int(pixels(v, &el, el.style->border_spacing_x, {0, 0}).width_f());
    recti cr = el.client_rect(v);
    int64_t ch = cr.height();
    sizei content = layout_size(d);

    // Column bookkeeping: the column is as wide as its widest child so far;
    // the space after a column is the gap or the largest right margin seen,
    // the space before one the larger of the previous space after and the
    // largest left margin seen (the first column starts at the left edge).
    int64_t x = cr.s.x;
    int first = 0, held = 0, column_width = 0;
    int64_t running = 0, tallest = 0;
    int max_left = 0, max_right = 0, after = gap, before = 0;
    element* prev = nullptr;
    for (int i = 0; i < n;) {
        element& c = *kids[i];
        if (not_shown(c)) {
            ++i;
            continue;
        }
        premeasure(v, &c, c.style.get(), content, UNDEFINED_INT);
        if (collapsed(c)) {
            ++i;
            continue;
        }
        const html::layout_data& cd = *c.layout;
        int borpad_x = c.borpad_int_x_extra(v);
        // The width never shrinks down a column: children needing 50, 80 and 60 are given 50, 80
        // and 80.
        int outer = std::max(column_width, clamp32(int64_t(pos_value(c.min_width(v, 0))) + borpad_x));
        c.set_width(v, outer - borpad_x);
        int above = pos_value(overlapping_y(v, &el, prev, &c).gap);
        int64_t height = int64_t(pos_value(c.min_height(v, {0, 0}))) + c.borpad_int_y_extra(v);
        int64_t candidate = running + above + height;
        // The bottom margin is tested apart because the running height leaves it out. With a
        // client height of 100, 60 used, a gap of 10 and a child of 25, the 95 would fit, but a
        // bottom margin of 8 makes 103 and wraps. A column must hold a child before it can end, so
        // one that is too tall stands alone instead of wrapping forever.
        bool wrap = held > 0 && (candidate + cd.margin[SIDE_BOTTOM] > ch || clears(&c, CLEAR_BEFORE) ||
                                 clears(prev, CLEAR_AFTER));
        if (wrap) {
            // This must run before the space before the column is replaced below, as the closing
            // column still uses the old one.
            layout_column(v, el, first, i, clamp32(x + before));
            x += before + std::max(column_width, outer);
            // With a gap of 10, a largest right margin of 4 and a largest left margin of 15, the
            // next column stands off by 15.
            before = std::max(after, max_left);
            first = i;
            held = 0;
            column_width = 0;
            running = 0;
            prev = nullptr;
            continue; // the child again, as the new column's first
        }
        max_left = std::max(max_left, int(cd.margin[SIDE_LEFT]));
        max_right = std::max(max_right, int(cd.margin[SIDE_RIGHT]));
        after = std::max(gap, max_right);
        // This is the tallest single child with its margins, not the tallest column, and becomes
        // the content height.
        tallest = std::max(tallest, int64_t(pos_value(c.min_height(v, {0, 0}))) + c.outer_int_y_extra(v));
        running = candidate;
        column_width = outer;
        prev = &c;
        ++held;
        ++i;
    }
    // No further child comes to close the last column, so it is laid out here.
    if (held > 0) layout_column(v, el, first, n, clamp32(x + before));
    int width = clamp32(x + before + column_width + after);
    d.min_content_width = d.max_content_width = width;
    d.min_content_height = d.max_content_height = clamp32(tallest);
}

void block_columns::layout_column(view& v, element& el, int first, int end, int x) const {
    block::layout_data* bd = data_of(el);
    if (!bd) return;
    block::layout_data& d = *bd;
    end = std::min(end, d.children.size());
    if (first >= end) return;
    int ch = el.client_rect(v).height();
    sizei content = layout_size(d);
    spring_list sl(6 * (end - first) + 1);
    element* prev = nullptr;
    // Both loops below must pass over the same children, because the springs exist only for those
    // pushed.
    auto in_column = [&](element& c) { return !not_shown(c) && !collapsed(c); };
    for (int i = first; i < end; ++i) {
        element& c = *d.children[i];
        if (!in_column(c) || c.is_out_of_flow(&v)) continue;
        c.measure_borders_y(v, content);
        const size_v& h = c.style->height;
        // A flexible height enters with its minimum and its weight; a fixed one, or a flex of
        // zero, enters with its computed height and weight 0.
        bool flexible = h.is_flex() && h.number() > 0;
        push_child(sl, v, c, overlapping_y(v, &el, prev, &c), content.y,
                   flexible ? pos_value(c.min_height(v, {0, 0})) : computed_height(v, c, {0, 0}),
                   max_height_of(v, c, {0, 0}), flexible ? h.number() : 0);
        prev = &c;
    }
    if (!prev) return;
    push_gap(sl, overlapping_y(v, &el, prev, nullptr));
    int used = sl.distribute(ch, true);
    int free = std::min(sl.free, ch - std::max(used, pos_value(d.min_content_height)));
    // An overfull column has negative free space, which counts as none: 130 used of 100 gives -30,
    // taken as 0.
    int y = free_offset(*el.style, std::max(free, 0));
    int s = 0;
    for (int i = first; i < end; ++i) {
        element& c = *d.children[i];
        if (!in_column(c)) continue;
        const html::layout_data& cd = *c.layout;
        int left = outer_extra(cd, SIDE_LEFT);
        if (c.is_out_of_flow(&v)) {
            // Its static place: the column's left edge at the running y.
            c.set_pos({length_sum(x, left), length_sum(y, outer_extra(cd, SIDE_TOP))});
            // The running y stays as it is, so the next child in flow is placed as if this one
            // were absent.
            continue;
        }
        c.set_x_pos(length_sum(x, left));
        y = place_child(sl, v, c, s, y);
    }
}

} // namespace html
