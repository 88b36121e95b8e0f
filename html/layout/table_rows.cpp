// Table rows and heights: cells sized to their columns, rows measured from
// their cells, the height shared over the rows, rows and cells placed. The
// TBODY of a fixed table measures its first row only and gives every row
// that height.
#include <algorithm>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block_table.h"
#include "html/layout/box_measure.h"
#include "html/layout/row_support.h"
#include "html/layout/spring_list.h"
#include "html/layout/table_support.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

int collapse(int a, int b) { return std::max({0, a, b}) - std::max({0, -a, -b}); }

// The space between two rows (either may be missing at the edges): their
// collapsed margins, or the spacing when that is larger.
int rows_gap(view& v, element* upper, element* lower, int spacing) {
    int b = 0, t = 0, w = 0, f = 0;
    if (upper) calc_margin_bottom(v, upper, b, w, f);
    if (lower) calc_margin_top(v, lower, t, w, f);
    int m = collapse(b, t);
    return upper && lower ? std::max(spacing, m) : m;
}

// The width of columns a..b with the spacings between them.
int span_width(const table_columns& cols, int a, int b, int sx) {
    int64_t w = 0;
    for (int i = a; i <= b; ++i)
        w += int64_t(sx) + cols.at(i).width;
    return int(std::clamp<int64_t>(w - sx, 0, INT32_MAX));
}

bool real_cell(const block_table_body::cell_entry& e) {
    return e.cell && e.cell.get() != table_span_marker();
}

// A cell's flexible height: flex units, and percentages for a cell over
// several rows.
int height_flex(const element& c, bool spanning) {
    const size_v& h = c.style->height;
    return h.is_flex() || spanning ? vflex(h) : 0;
}

// A cell's minimum height. An element that clips or scrolls may be squeezed
// below its content where its container hands out more room by weights, but
// a row takes no more than its minimum: a clipping cell whose height is not
// set keeps its content's height (up to its max-height), as a block does.
int cell_min_height(view& v, element& cell) {
    const sizei zero{0, 0};
    const int h = cell.min_height(v, zero);
    const html::style& s = *cell.style;
    if (s.height.is_defined() || s.overflow_y.val(0) <= OVERFLOW_VISIBLE) return h;
    int content = cell.min_content_height(v);
    const int mx = cell.max_height(v, zero); // none is below 0
    if (mx > 0) content = std::min(content, mx);
    return std::max(h, content);
}

void raise(int32_t& field, int64_t value) {
    int32_t v = int32_t(std::clamp<int64_t>(value, 0, INT32_MAX));
    if (field == UNDEFINED_INT || field == INHERIT_INT || pos_value(field) < v) field = v;
}

using row::inner;

using row::no_max;

// How a width or height layout of a row group starts. The element and its
// data are held for the pass: laying out cells may drop them.
struct rows_pass {
    explicit rows_pass(element& el) : el(el), d(block_table_body::body_data_of(el)) {
        if (d) hold = &el, hold_data = d;
    }

    // Stores the width; measures the columns when they are unknown or marked.
    // False, with `answer` set, when there is no data or the last pass stands
    // for this client width: then the answer is the known minimum height.
    bool start_width(view& v, const block_table_body& kind, int width) {
        if (!d) return false;
        d->width = width;
        CW = std::abs(el.client_rect(v).width());
        row::width_pass pass = row::start_width_pass(*d, CW);
        if (pass == row::width_pass::cached) {
            answer = std::max(0, d->min_content_height);
            return false;
        }
        if (pass == row::width_pass::fresh) kind.calc_intrinsic_widths(v, el);
        return true;
    }
    // Stores the height. False, with `answer` set, when there is no data, no
    // rows or columns, or the heights stand for this client height: then the
    // answer is the row group's width. Else records the client width.
    bool start_height(view& v, int height) {
        if (!d) return false;
        if (!row::start_height_pass(v, el, height, d->rows.size() && d->n_cols())) {
            answer = d->width;
            return false;
        }
        recti cr = el.client_rect(v);
        CW = std::abs(cr.width());
        CH = std::abs(cr.height());
        d->laid_out_width = CW;
        return true;
    }

    element& el;
    block_table_body::layout_data* d;
    tool::handle<element> hold;
    tool::handle<html::layout_data> hold_data;
    int CW = 0, CH = 0;
    int answer = 0;
};

// The cell gets the width of its columns (after its positioning is registered).
void size_cell_width(view& v, element& cell, const block_table_body::cell_entry& e,
                     const table_columns& cols, int sx, bool collapsed) {
    if (cell.is_positioned(&v)) cell.check_positioned_containment(v);
    cell.set_cell_width(v, span_width(cols, e.col0, e.col1, sx), collapsed);
}

} // namespace

int block_table_body::layout_width(view& v, element& el, int width) const {
    if (is_fixed(el) && el.tag_id() == tag::TBODY) return layout_width_fixed(v, el, width);
    rows_pass p(el);
    if (!p.start_width(v, *this, width)) return p.answer;
    layout_data* d = p.d;
    int CW = p.CW;
    int R = d->rows.size(), C = d->n_cols();
    if (R == 0 || C == 0) {
        d->min_content_height = d->max_content_height = 0;
        return 0;
    }
    bool collapsed = table::collapsed(el);
    int SX = cell_spacing_x(v, &el), SY = cell_spacing_y(v, &el);
    const table_columns& cols = *d->columns;
    sizei zero{0, 0};
    int spanning = 0;
    for (int r = 0; r < R; ++r) {
        row_def& row = d->rows[r];
        row.min = row.max = row.flex = UNDEFINED_INT;
        if (out_of_flow(v, row.row.get())) continue;
        for (int c = 0; c < row.cells.size(); ++c) {
            const cell_entry& e = row.cells[c];
            if (!real_cell(e)) continue;
            element& cell = *e.cell;
            size_cell_width(v, cell, e, cols, SX, collapsed);
            if (e.row1 > e.row0) {
                ++spanning;
                continue;
            }
            int Y = cell.borpad_int_y_extra(v);
            int maxh = no_max(cell.max_height(v, zero));
            raise(row.min, int64_t(cell_min_height(v, cell)) + Y);
            raise(row.flex, height_flex(cell, false));
            raise(row.max, maxh == UNDEFINED_INT ? Y : int64_t(maxh) + Y);
        }
    }
    for (int r = 0; r < R && spanning > 0; ++r) {
        row_def& row = d->rows[r];
        for (int c = 0; c < row.cells.size() && spanning > 0; ++c) {
            const cell_entry& e = row.cells[c];
            if (!real_cell(e) || e.row1 <= e.row0) continue;
            --spanning;
            element& cell = *e.cell;
            int a = e.row0, b = std::min(e.row1, R - 1);
            int64_t Y = int64_t(cell.cell_int_y_extra(v, collapsed)) - int64_t(b - a) * SY;
            table::spread sp(b - a + 1);
            for (int i = a; i <= b; ++i)
                sp.add(d->rows[i].min, d->rows[i].max, d->rows[i].flex);
            sp.widen_min(int64_t(cell_min_height(v, cell)) + Y);
            sp.widen_max(int64_t(pos_value(no_max(cell.max_height(v, zero)))) + Y);
            sp.widen_flex(height_flex(cell, true));
        }
    }
    int64_t V = inner(*d, SIDE_TOP) + inner(*d, SIDE_BOTTOM) + int64_t(R - 1) * SY;
    int64_t mn = V, mx = V;
    for (const row_def& row : d->rows) {
        if (out_of_flow(v, row.row.get())) {
            mn -= SY;
            mx -= SY;
            continue;
        }
        mn += pos_value(row.min);
        mx += pos_value(row.max);
    }
    d->min_content_height = int(std::clamp<int64_t>(mn, 0, INT32_MAX));
    d->max_content_height = int(std::clamp<int64_t>(std::max(mn, mx), 0, INT32_MAX));
    layout_height(v, el, d->min_content_height);
    return std::max(0, d->min_content_height);
}

namespace {

// Sizes and places every cell in its rows and columns, then the rows.
void place_cells(view& v, element& el, block_table_body::layout_data& d, bool measure_heights,
                 int row_width) {
    const table_columns& cols = *d.columns;
    bool collapsed = table::collapsed(el);
    int SY = cell_spacing_y(v, &el);
    bool rtl = el.style->is_right_to_left();
    int x0 = inner(d, SIDE_LEFT), left = el.client_rect(v).s.x;
    int R = d.rows.size();
    for (int r = 0; r < R; ++r) {
        auto& row = d.rows[r];
        for (int c = 0; c < row.cells.size(); ++c) {
            const block_table_body::cell_entry& e = row.cells[c];
            if (!real_cell(e)) continue;
            element& cell = *e.cell;
            int64_t H = 0;
            int b = std::min(e.row1, R - 1);
            for (int i = e.row0; i <= b; ++i) {
                const auto& ri = d.rows[i];
                if (ri.row && ri.row->style->visibility.val(0) == style::VISIBILITY_COLLAPSE) continue;
                H += int64_t(SY) + ri.height;
            }
            int h = int(std::clamp<int64_t>(H - SY, 0, INT32_MAX));
            auto& first = d.rows[e.row0];
            first.box_height = std::max(first.box_height, h);
            if (measure_heights)
                cell.set_cell_height(v, h, collapsed);
            else
                cell.set_cell_height_nm(v, h, collapsed);
            gool::geom::point_t<int> p(cols.at(rtl ? e.col1 : e.col0).x + x0 - left, first.y);
            cell.set_cell_pos(p, collapsed);
        }
    }
    for (auto& row : d.rows) {
        if (!row.row) continue;
        element& re = *row.row;
        if (collapsed) {
            // In the collapsing model a row's border is drawn on the edges of
            // its slot, half inside and half beyond, as a cell's is; its box
            // is the slot less the inner halves.
            const sizei box{row_width, 0};
            re.measure_borders_x(v, box);
            re.measure_borders_y(v, box);
            const html::layout_data& rd = *re.layout;
            const int l = rd.border_outer[SIDE_LEFT] / 2, t = rd.border_outer[SIDE_TOP] / 2;
            const int r = rd.border_outer[SIDE_RIGHT] / 2, b = rd.border_outer[SIDE_BOTTOM] / 2;
            re.set_pos({x0 + l, row.y + t});
            re.layout->width = std::max(row_width - l - r, 0);
            re.layout->height = std::max(row.box_height - t - b, 0);
        } else {
            re.set_pos({x0, row.y});
            re.layout->width = row_width;
            re.layout->height = row.box_height;
        }
        row.laid_out = true;
    }
}

} // namespace

int block_table_body::layout_height(view& v, element& el, int height) const {
    if (is_fixed(el) && el.tag_id() == tag::TBODY) return layout_height_fixed(v, el, height);
    rows_pass p(el);
    if (!p.start_height(v, height)) return p.answer;
    layout_data* d = p.d;
    int R = d->rows.size(), CW = p.CW, CH = p.CH;
    int SY = cell_spacing_y(v, &el);
    int64_t available = std::max(0, std::max(CH, pos_value(d->min_content_height)));
    available -= int64_t(R - 1) * SY;
    spring_list sl(R);
    for (const row_def& row : d->rows) {
        if (out_of_flow(v, row.row.get())) {
            sl.push(0, UNDEFINED_INT, 0);
            available -= SY;
        } else {
            sl.push(pos_value(row.min), UNDEFINED_INT, pos_value(row.flex));
        }
    }
    sl.distribute(int(std::clamp<int64_t>(available, INT32_MIN + 2, INT32_MAX)), true);
    int64_t y = inner(*d, SIDE_TOP);
    for (int r = 0; r < R; ++r) {
        row_def& row = d->rows[r];
        row.y = int(std::min<int64_t>(y, INT32_MAX));
        if (out_of_flow(v, row.row.get())) continue;
        row.height = row.box_height = sl.value(r);
        y += int64_t(SY) + row.height;
    }
    place_cells(v, el, *d, true, CW);
    return d->width;
}

int block_table_body::layout_width_fixed(view& v, element& el, int width) const {
    rows_pass p(el);
    if (!p.start_width(v, *this, width)) return p.answer;
    layout_data* d = p.d;
    int CW = p.CW;
    int R = d->rows.size(), C = d->n_cols();
    int first = 0;
    while (first < R && out_of_flow(v, d->rows[first].row.get())) ++first;
    if (R == 0 || C == 0 || first == R) {
        d->min_content_height = d->max_content_height = 0;
        return 0;
    }
    bool collapsed = table::collapsed(el);
    int SX = cell_spacing_x(v, &el), SY = cell_spacing_y(v, &el);
    const table_columns& cols = *d->columns;
    sizei zero{0, 0}, content{CW, 0};
    row_def& F = d->rows[first];
    F.min = F.max = F.flex = UNDEFINED_INT;
    for (const cell_entry& e : F.cells) {
        if (!real_cell(e)) continue;
        element& cell = *e.cell;
        size_cell_width(v, cell, e, cols, SX, collapsed);
        int Y = cell.cell_int_y_extra(v, collapsed);
        row_def& target = d->rows[e.row0];
        raise(target.min, int64_t(Y) + cell_min_height(v, cell));
        raise(target.max, int64_t(Y) + pos_value(no_max(cell.max_height(v, zero))));
        raise(target.flex, height_flex(cell, false));
    }
    if (F.row) F.row->measure_borders_y(v, content);
    int64_t base = inner(*d, SIDE_TOP) + inner(*d, SIDE_BOTTOM) + rows_gap(v, nullptr, F.row.get(), SY);
    int64_t mn = base + pos_value(F.min), mx = base + pos_value(F.max);
    element* prev = F.row.get();
    int last = first;
    for (int r = first + 1; r < R; ++r) {
        row_def& row = d->rows[r];
        if (out_of_flow(v, row.row.get())) continue;
        row.min = F.min;
        row.max = F.max;
        row.flex = F.flex;
        for (const cell_entry& e : row.cells) {
            if (!real_cell(e)) continue;
            element& cell = *e.cell;
            cell.check_layout(v);
            cell.measure_borders_x(v, content);
            cell.measure_borders_y(v, content);
            size_cell_width(v, cell, e, cols, SX, collapsed);
            row_def& target = d->rows[e.row0];
            raise(target.min, pos_value(F.min));
            raise(target.flex, pos_value(F.flex));
            raise(target.max, pos_value(F.max));
        }
        row.row->measure_borders_y(v, content);
        mn += rows_gap(v, prev, row.row.get(), SY) + int64_t(pos_value(row.min));
        mx += rows_gap(v, prev, row.row.get(), SY) + int64_t(pos_value(row.max));
        prev = row.row.get();
        last = r;
    }
    element* lr = d->rows[last].row.get();
    if (lr && lr->style->is_displayed() && lr->style->visibility.val(0) != style::VISIBILITY_NONE) {
        int g = rows_gap(v, lr, nullptr, SY);
        mn += g;
        mx += g;
    }
    d->min_content_height = int(std::clamp<int64_t>(mn, 0, INT32_MAX));
    d->max_content_height = int(std::clamp<int64_t>(std::max(mn, mx), 0, INT32_MAX));
    return d->min_content_height;
}

int block_table_body::layout_height_fixed(view& v, element& el, int height) const {
    rows_pass p(el);
    if (!p.start_height(v, height)) return p.answer;
    layout_data* d = p.d;
    int CW = p.CW, CH = p.CH;
    int64_t row_width = 0;
    for (const table_column& c : d->columns->items)
        row_width += c.width;
    int SY = cell_spacing_y(v, &el);
    sizei content{CW, CH};
    int64_t y = inner(*d, SIDE_TOP);
    element* prev = nullptr;
    for (row_def& row : d->rows) {
        if (row.row) row.row->measure_borders_y(v, content);
        row.y = int(std::min<int64_t>(y + rows_gap(v, prev, row.row.get(), SY), INT32_MAX));
        row.height = row.box_height = pos_value(row.min);
        y = int64_t(row.y) + row.height;
        if (row.row) prev = row.row.get();
    }
    place_cells(v, el, *d, false, int(std::min<int64_t>(row_width, INT32_MAX)));
    return d->width;
}

} // namespace html
