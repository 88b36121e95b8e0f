/*
 * Fills columns with the children in document order and sets the columns side by side, leftwards
 * in right-to-left text. The width, height and intrinsic passes all run do_layout, which decides
 * the breaks and hands each finished column to layout_column for placing. Normally the children
 * are shared out by count among the columns that fit the width; with horizontal scrolling, columns
 * are instead filled up to a height limit. Each run rebuilds the list of column ranges, and the
 * row and column queries read that list, so they answer for the last run.
 */
#include "html/layout/block_vertical_wrap.h"
#include <algorithm>
#include "html/css/keyword_tables.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/replace.h"
#include "html/layout/spring_list.h"
#include "html/layout/used_size.h"
#include "html/layout/vertical_springs.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using sizei = gool::geom::size_t<int>;
using namespace vsprings;

enum : int { CLEAR_LEFT = 1, CLEAR_RIGHT = 2, CLEAR_BOTH = 3 };

// Selects the height mode of do_layout: columns break at a height and may run on past the width.
bool scrolls_h(const style& s) {
    int o = s.overflow_x.val(0);
    return o >= OVERFLOW_SCROLL && o <= OVERFLOW_SCROLL_INDICATOR;
}

bool hidden(const element& c) {
    return c.style->display.val(0) <= display_code::NONE ||
           c.style->visibility.val(0) == style::VISIBILITY_NONE;
}

// Out of the columns: premeasured only.
bool takes_no_place(view& v, const element& c) {
    return c.is_out_of_flow(&v) || c.is_detached() ||
           c.style->position.val(0) == style::POSITION_POPUP ||
           c.style->visibility.val(0) == style::VISIBILITY_COLLAPSE;
}

bool clears(const element& c, int side) {
    int k = c.style->clear.val(0);
    return k == side || k == CLEAR_BOTH;
}

// Narrows a 64-bit sum to int by saturation, so huge sums do not wrap around. The two lowest int
// values are never returned.
int clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN + 2 ? INT32_MIN + 2 : int(v); }

} // namespace

const void* block_vertical_wrap::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

const block_vertical_wrap& block_vertical_wrap::instance() {
    static const block_vertical_wrap k;
    return k;
}

block_vertical_wrap::layout_data* block_vertical_wrap::wrap_data_of(const element& el) {
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

int block_vertical_wrap::declared_height(view& v, element& el) const {
    return el.style->height.is_undefined() ? 150 : UNDEFINED_INT;
}

// The result of do_layout serves as the height for now: the tallest column, or the height limit in
// height mode. layout_height replaces it later.
int block_vertical_wrap::layout_width(view& v, element& el, int width) const {
    el.layout->width = width;
    int h = do_layout(v, el, false);
    el.layout->height = h;
    el.scroll_pos_x(v, 0, false);
    return h;
}

// Runs the whole layout again, because the stored height sets the limit in height mode and is what
// flexible children share within a column.
int block_vertical_wrap::layout_height(view& v, element& el, int height) const {
    el.layout->height = height;
    do_layout(v, el, false);
    return pos_value(el.layout->min_content_width);
}

// The block's measures come first, as do_layout then overwrites some of them: both content
// heights, and in height mode the content widths too.
void block_vertical_wrap::calc_intrinsic_widths(view& v, element& el) const {
    block::calc_intrinsic_widths(v, el);
    do_layout(v, el, true);
}

// Goes through the children once, measuring each against the column being filled, and closes that
// column before a child that has to start a new one. Returns the content height, or 0 without data
// or children.
int block_vertical_wrap::do_layout(view& v, element& el, bool intrinsic) const {
    layout_data* d = wrap_data_of(el);
    if (!d) return 0;
    d->columns.clear();
    const element_list& kids = d->children;
    int n = kids.size();
    if (n == 0) return 0;
    const style& s = *el.style;
    int gap = int(pixels(v, &el, s.border_spacing_x, {0, 0}).width_f());
    recti cr = el.client_rect(v);
    int W = cr.width();
    bool height_mode = scrolls_h(s);
    int64_t per_column = 1;
    int columns = 1;
    int64_t limit = 2147483646;
    if (!height_mode) {
        // Starting from 1 keeps the division below defined. An intrinsic run leaves it at 1, so
        // there are as many columns as pixels of width and the children spread out as far as they
        // can.
        int widest = 1;
        if (!intrinsic)
            for (const tool::handle<element>& c : kids) {
                int w = c->max_width(v, W);
                widest = std::max(widest, w == UNDEFINED_INT ? 1 : w);
            }
        // With a width of 500 and a widest child of 120, 4 columns fit; 10 children then give (10
        // + 3) / 4 = 3 per column, so breaks fall at indexes 3, 6 and 9.
        columns = std::max(1, int(unsigned(std::max(W, 0)) / unsigned(widest)));
        per_column = (int64_t(n) + columns - 1) / columns;
    } else {
        // Without a height the maximum height is the limit, and without that 1, which puts
        // practically each child in a column of its own.
        limit = pos_value(d->height);
        if (limit == 0) {
            int mh = el.max_height(v, {0, known_height_of_parent(v, el)});
            limit = mh == UNDEFINED_INT ? 1 : mh;
        }
    }
    bool rtl = s.is_right_to_left();
    int y0 = inner_side(*d, SIDE_TOP);
    int x0 = rtl ? length_sum(cr.e.x, -(long long)inner_side(*d, SIDE_RIGHT))
                 : length_sum(cr.s.x, inner_side(*d, SIDE_LEFT));
    int x = x0;
    int64_t tallest_column = 0, tallest_child = 0, all_heights = 0;
    int first = 0, held = 0, column_width = 0;
    int64_t accumulated = 0;
    element* prev = nullptr;
    // Records the range and places its children, then moves x on to where the next column begins.
    // It has to run before first and column_width are reset, since it reads both.
    auto close_column = [&](int last) {
        d->columns.push({first, last});
        int ox;
        if (!rtl) {
            // Here x is the end of the previous column and the gap goes before every column but
            // the first. From x 0 with width 100 and gap 10, the columns start at 0 and 110.
            ox = length_sum(x, d->columns.size() > 1 ? gap : 0);
            x = length_sum(ox, column_width);
        } else {
            // The column's last pixel column is the right edge itself.
            ox = length_sum(x, -(long long)column_width, 1);
            // Here x already has the gap taken off for the next column. From x 299 with width 100
            // and gap 10, the column starts at 200 and x becomes 189.
            x = length_sum(x, -(long long)column_width, -(long long)gap);
        }
        tallest_column = std::max<int64_t>(tallest_column, layout_column(v, el, first, last, {ox, y0}, column_width));
    };
    sizei content{pos_value(d->width), pos_value(d->height)};
    for (int i = 0; i < n;) {
        element& c = *kids[i];
        if (hidden(c)) {
            ++i;
            continue;
        }
        if (c.style->position.val(0) > style::POSITION_STATIC) c.check_positioned_containment(v);
        if (takes_no_place(v, c)) {
            // Measured against the content box with no column width, and left out of the column's
            // width, height and count.
            premeasure(v, &c, c.style.get(), content, UNDEFINED_INT);
            ++i;
            continue;
        }
        c.check_layout(v);
        c.measure_borders_x(v, {W, 0});
        c.measure_borders_y(v, content);
        // The column only grows: a child counts as at least as wide as the ones above it, so its
        // height is measured at that width.
        int outer = std::max(clamp32(int64_t(c.declared_width(v)) + c.outer_int_x_extra(v)), column_width);
        replace_h(v, &c, outer, true, style::get_h_align(*c.style));
        int above = pos_value(overlapping_y(v, &el, prev, &c).gap);
        int64_t height = int64_t(pos_value(c.min_height(v, content))) + c.borpad_int_y_extra(v);
        int64_t candidate = above + accumulated + height;
        // A column that holds nothing is never closed, so a child taller than the limit still gets
        // placed. Otherwise a break comes from "clear" on this child or the previous one, from the
        // count, or from the height. With limit 100, 60 used, a gap of 5, a height of 30 and a
        // bottom margin of 10, the sum 105 breaks.
        bool wrap = held > 0 &&
                    (clears(c, CLEAR_LEFT) || (prev && clears(*prev, CLEAR_RIGHT)) ||
                     (!height_mode && columns >= 2 && i > 0 && i % per_column == 0) ||
                     candidate + c.layout->margin[SIDE_BOTTOM] > limit);
        if (wrap) {
            close_column(i - 1);
            first = i;
            held = 0;
            column_width = 0;
            accumulated = 0;
            prev = nullptr;
            // Its width and the gap above depended on the old column, so both are measured afresh.
            // With held at 0 it cannot break again, so the loop moves on.
            continue; // the child again, in the new column
        }
        accumulated = candidate;
        column_width = outer;
        tallest_child = std::max(tallest_child, height);
        all_heights += height;
        prev = &c;
        ++held;
        ++i;
    }
    // The range runs to the last child, so hidden or out-of-flow children at the end belong to it.
    if (held > 0) close_column(n - 1);

    int extras = inner_extras(*d, SIDE_TOP, SIDE_BOTTOM);
    if (!height_mode) {
        d->min_content_height = d->max_content_height = clamp32(extras + tallest_column);
        return clamp32(tallest_column);
    }
    // In right-to-left text x has gone one gap too far after the last column, so the gap is added
    // back before taking the distance.
    int64_t reach = rtl ? int64_t(x0) - (x + gap) + d->border_inner[SIDE_LEFT] + d->padding_inner[SIDE_LEFT]
                        : int64_t(x) - x0 + d->border_inner[SIDE_RIGHT] + d->padding_inner[SIDE_RIGHT];
    d->min_content_width = d->max_content_width = clamp32(reach);
    // At least the tallest child must fit; at most all children stand in one column, counted
    // without the gaps between them.
    d->min_content_height = clamp32(extras + tallest_child);
    d->max_content_height = clamp32(extras + all_heights);
    return clamp32(limit);
}

// Works in two passes: the first fixes each child's x and width and queues its heights and gaps as
// springs, the second sets y once the springs have shared out the height. Returns the height used
// from the origin, 0 if no child takes a place.
int block_vertical_wrap::layout_column(view& v, element& el, int first, int last, pointi origin,
                                       int column_width) const {
    layout_data* d = wrap_data_of(el);
    if (!d || last < first) return 0;
    const style& s = *el.style;
    sizei content{pos_value(d->width), pos_value(d->height)};
    int align = style::get_h_align(s);
    bool no_overflow = s.overflow_x.val(0) == OVERFLOW_NONE;
    spring_list sl(6 * (last - first + 1) + 1);
    tool::array<element*> placed;
    element* prev = nullptr;
    for (int i = first; i <= last && i < d->children.size(); ++i) {
        element& c = *d->children[i];
        if (hidden(c) || takes_no_place(v, c)) continue;
        int w = premeasure(v, &c, c.style.get(), content, column_width);
        const html::layout_data& cd = *c.layout;
        int left = outer_extra(cd, SIDE_LEFT), right = outer_extra(cd, SIDE_RIGHT);
        // Aligned within the column's own width, never beyond it.
        int free = length_sum(column_width, -(long long)left, -(long long)right, -(long long)w);
        // A child too wide for the column gives a negative rest, which would pull a centred or
        // right-aligned one out to the left; with this overflow value it stays at the left edge.
        if (free < 0 && no_overflow) free = 0;
        // With a rest of 30, alignment 2 moves the child by 15 and alignment 3 by 30.
        int x = length_sum(origin.x, left, align == 3 ? free : align == 2 ? free / 2 : 0);
        c.set_x_pos(x);
        c.set_width(v, w);
        c.measure_borders_y(v, content);
        const size_v& h = c.style->height;
        bool flexible = h.is_flex() && h.number() > 0;
        // A flexible child starts from its minimum height and grows by its weight; any other
        // enters with its computed height and weight 0.
        push_child(sl, v, c, overlapping_y(v, &el, prev, &c), content.y,
                   flexible ? pos_value(c.min_height(v, content)) : computed_height(v, c, {0, 0}),
                   max_height_of(v, c, content), flexible ? h.number() : 0);
        placed.push(&c);
        prev = &c;
    }
    if (!prev) return 0;
    // The gap below the last child must be queued before distributing, as it takes part in the
    // sharing.
    collapsed_gap closing = overlapping_y(v, &el, prev, nullptr);
    push_gap(sl, closing);
    int used = sl.distribute(content.y, true);
    // do_layout stores min_content_height only after its columns are closed, so the value read
    // here dates from before this run.
    int free = std::min(sl.free, length_sum(content.y, -(long long)std::max(used, pos_value(d->min_content_height))));
    if (free < 1) free = 0;
    int y = length_sum(origin.y, free_offset(s, free));
    int i = 0;
    // Children are placed in the order they were queued, because i walks the same spring list.
    for (element* c : placed) y = place_child(sl, v, *c, i, y);
    return y + sl.value(i) - origin.y;
}

// ---- rows and columns

int block_vertical_wrap::n_rows(const element& el) const {
    layout_data* d = wrap_data_of(el);
    int r = 0;
    if (d)
        for (const column& c : d->columns) r = std::max(r, c.last - c.first + 1);
    return r;
}

int block_vertical_wrap::n_cols(const element& el) const {
    layout_data* d = wrap_data_of(el);
    return d ? d->columns.size() : 0;
}

// Appends to the list without clearing it, unlike get_col. Columns too short for the row add
// nothing.
void block_vertical_wrap::get_row(const element& el, int row, element_list& out) const {
    layout_data* d = wrap_data_of(el);
    if (!d || row < 0) return;
    for (const column& c : d->columns)
        if (c.first + row <= c.last && c.first + row < d->children.size()) out.push(d->children[c.first + row]);
}

void block_vertical_wrap::get_col(const element& el, int col, element_list& out) const {
    out.clear();
    layout_data* d = wrap_data_of(el);
    if (!d || col < 0 || col >= d->columns.size()) return;
    const column& c = d->columns[col];
    for (int i = std::max(0, c.first); i <= c.last && i < d->children.size(); ++i) out.push(d->children[i]);
}

namespace {

// The union of the children's margin boxes (in the parent's frame) along one axis.
bool union_of(view& v, const block_vertical_wrap::element_list& kids, bool vertical,
              gool::geom::range_t<int>& out) {
    bool any = false;
    for (const tool::handle<element>& c : kids) {
        if (!c) continue;
        recti b = c->margin_box(v, element::TO_PARENT);
        int s = vertical ? b.s.y : b.s.x, e = vertical ? b.e.y : b.e.x;
        // The first box seeds the range, so a starting value of 0 cannot stretch it.
        if (!any) out = {s, e};
        out.s = std::min(out.s, s);
        out.e = std::max(out.e, e);
        any = true;
    }
    return any;
}

} // namespace

bool block_vertical_wrap::get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const {
    element_list kids;
    get_col(el, col, kids);
    view* v = el.pview();
    return v && union_of(*v, kids, false, out);
}

bool block_vertical_wrap::get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const {
    element_list kids;
    get_row(el, row, kids);
    view* v = el.pview();
    return v && union_of(*v, kids, true, out);
}

// The end of a range is exclusive. A point that no column's range holds, such as one in the gap
// between columns, gives false and leaves col unchanged.
bool block_vertical_wrap::get_col_at(view& v, const element& el, int x, int& col) const {
    for (int c = 0, n = n_cols(el); c < n; ++c) {
        gool::geom::range_t<int> r;
        if (get_col_x(el, c, r) && x >= r.s && x < r.e) {
            col = c;
            return true;
        }
    }
    return false;
}

element* block_vertical_wrap::at(const element& el, int row, int col) const {
    layout_data* d = wrap_data_of(el);
    if (!d || row < 0 || col < 0 || col >= d->columns.size()) return nullptr;
    int i = d->columns[col].first + row;
    return i < d->children.size() ? d->children[i].get() : nullptr;
}

} // namespace html
