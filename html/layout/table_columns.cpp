// Table column widths: the columns' measures from the cells, the table's
// intrinsic widths, the collapsing model's box and the width distribution.
#include <algorithm>
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry.h"
#include "html/dom/tag.h"
#include "html/layout/block_table.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/spring_list.h"
#include "html/layout/table_support.h"
#include "tool/value.h"

namespace html {

int vflex(const size_v& len) {
    // The division comes first and drops the fraction: a number of 50999 gives 50, then 500.
    if (len.is_percent()) return int(std::max<int64_t>(len.number(), 0) / 1000 * 10);
    if (len.is_flex()) return std::max(len.number(), 0);
    return 0;
}

namespace {

int spacing(view& v, element* el, const size_v& len, bool vertical) {
    // Collapsed borders leave no gaps between cells, whatever border-spacing says.
    if (!el || el->style->border_collapse.val(0) == 1 || len.is_undefined()) return 0;
    pixels p(v, el, len, el->dim());
    float f = vertical ? p.height_f() : p.width_f();
    // f == f is false for NaN, and the upper bound keeps the conversion to int in range; a
    // fraction is cut off.
    return f == f && f > 0 && f < 1e9f ? int(f) : 0;
}

} // namespace

int cell_spacing_x(view& v, element* el, int) {
    return el ? spacing(v, el, el->style->border_spacing_x, false) : 0;
}
int cell_spacing_y(view& v, element* el, int) {
    return el ? spacing(v, el, el->style->border_spacing_y, true) : 0;
}

// Keeps the addresses, so the widen methods write straight into the caller's fields. These must
// stay in place as long as the spread is used.
void table::spread::add(int32_t& min, int32_t& max, int32_t& flex) {
    tracks.push({&min, &max, &flex});
}

// Adds the excess to one field of the tracks in proportion to their maximums, or to minimum plus
// maximum with min_weights. Each part is taken from what remains of excess and total, so rounding
// passes on to later tracks: 90 over maximums 100 and 200 adds 30, then 60 * 200 / 200 = 60.
void table::spread::share(int64_t excess, int32_t* track::*field, bool min_weights) {
    int64_t sum_min = 0, sum_max = 0;
    for (const track& t : tracks) {
        sum_min += pos_value(*t.min);
        sum_max += pos_value(*t.max);
    }
    // At least one unit per track, so tracks that are all 0 wide still share evenly: 10 over two
    // of them gives 5 and 5.
    int64_t total = std::max<int64_t>(n, min_weights ? sum_min + sum_max : sum_max);
    for (const track& t : tracks) {
        if (excess <= 0 || total <= 0) break;
        int64_t w = min_weights ? int64_t(pos_value(*t.min)) + pos_value(*t.max) : pos_value(*t.max);
        w = std::max<int64_t>(w, 1);
        int64_t q = excess * w / total;
        int32_t& f = *(t.*field);
        f = int32_t(std::clamp<int64_t>(int64_t(pos_value(f)) + q, 0, INT32_MAX));
        excess -= q;
        total -= w;
    }
}

void table::spread::widen_min(int64_t need) {
    int64_t sum = 0;
    for (const track& t : tracks) sum += pos_value(*t.min);
    // Only the shortfall is shared, so a need the tracks already meet changes nothing and no track
    // shrinks.
    if (need > sum) share(need - sum, &track::min, true);
}

void table::spread::widen_max(int64_t need) {
    int64_t sum = 0;
    for (const track& t : tracks) sum += pos_value(*t.max);
    if (need > sum) share(need - sum, &track::max, false);
}

void table::spread::widen_flex(int64_t need) {
    int64_t sum = 0;
    for (const track& t : tracks) sum += pos_value(*t.flex);
    // The missing flex is shared by the maximum widths, not by the flex the tracks already have.
    if (need > sum) share(need - sum, &track::flex, false);
}

void block_table::adjust_borders(view& v, element& el, bool vertical) const {
    // Only collapsed tables get the negative outer padding, half of the border on each of the two
    // sides; separated ones keep what they have.
    if (!table::collapsed(el)) return;
    html::layout_data& d = *el.layout;
    int a = vertical ? SIDE_TOP : SIDE_LEFT, b = vertical ? SIDE_BOTTOM : SIDE_RIGHT;
    d.padding_outer[a] = -div2d(d.border_outer[a]);
    d.padding_outer[b] = -div2u(d.border_outer[b]);
}

// ---- row group

namespace {

struct cell_measure {
    int extra, min, max, flex;
};

cell_measure measure_cell(view& v, element& body, element& c, bool collapsed) {
    html::layout_data& bd = *body.layout;
    premeasure(v, &c, nullptr, {pos_value(bd.width), pos_value(bd.height)}, {});
    cell_measure m;
    m.extra = c.cell_int_x_extra(v, collapsed);
    m.min = c.min_width(v, 0);
    int mx = c.max_width(v, 0);
    // A maximum that is undefined or INT32_MAX sets no limit, so the max-content width takes its
    // place.
    m.max = mx == UNDEFINED_INT || mx == INT32_MAX ? c.max_content_width(v) : mx;
    m.flex = vflex(c.style->width);
    return m;
}

bool shown(const element& c) {
    return c.style->is_displayed() && c.style->visibility.val(0) != style::VISIBILITY_NONE;
}

// Raises a field and never lowers one that is set. An undefined or inherited field takes the value
// even when it is 0, which turns it into a real number.
void raise(int32_t& field, int64_t value) {
    int32_t v = int32_t(std::clamp<int64_t>(value, 0, INT32_MAX));
    if (field == UNDEFINED_INT || field == INHERIT_INT || pos_value(field) < v) field = v;
}

} // namespace

// Measures the columns in two rounds: first the cells that stand in one column, then the spanning
// ones. The order matters, because a span adds only what its columns still lack, and that is known
// once their own cells have been counted.
void block_table_body::calc_intrinsic_widths(view& v, element& el) const {
    layout_data* d = body_data_of(el);
    if (!d) return;
    int R = d->rows.size(), C = d->n_cols();
    int E = inner_extras(*d, SIDE_LEFT, SIDE_RIGHT);
    // Without rows or columns only the body's own extras take up width.
    if (R == 0 || C == 0) {
        d->min_content_width = d->max_content_width = E;
        return;
    }
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(d);
    el.resolve_styles(v);
    // A row keeps its style when only its cells' went (a cell removed from
    // the row drops the styles its siblings matched by place), and the walk
    // above stops at it: each row resolves its own cells, or a cell without
    // a style reads as not displayed and widens no column.
    for (const row_def& row : d->rows)
        if (row.row) row.row->resolve_styles(v);
    bool collapsed = table::collapsed(el);
    int S = cell_spacing_x(v, &el);
    int first = 0;
    while (first < R && out_of_flow(v, d->rows[first].row.get())) ++first;
    // In a fixed TBODY the first row in flow alone sets the widths from its single-column cells.
    int last = is_fixed(el) && el.tag_id() == tag::TBODY ? std::min(first + 1, R) : R;
    table_columns& cols = *d->columns;
    int spanning = 0;
    for (int r = first; r < last; ++r) {
        row_def& row = d->rows[r];
        // Short rows are filled up to the column count, so that row.cells[c] exists for each
        // column below.
        if (row.cells.size() < C) row.cells.size(C);
        for (int c = 0; c < C; ++c) {
            const cell_entry& e = row.cells[c];
            element* cell = e.cell.get();
            if (!cell || cell == table_span_marker() || !shown(*cell)) continue;
            if (e.col1 > e.col0) {
                ++spanning;
                continue;
            }
            cell_measure m = measure_cell(v, el, *cell, collapsed);
            table_column& col = cols.items[c];
            raise(col.min, int64_t(m.min) + m.extra);
            raise(col.flex, m.flex);
            raise(col.max, int64_t(pos_value(m.max)) + m.extra);
        }
    }
    for (int r = 0; r < R && spanning > 0; ++r) {
        row_def& row = d->rows[r];
        for (int c = 0; c < row.cells.size() && spanning > 0; ++c) {
            const cell_entry& e = row.cells[c];
            element* cell = e.cell.get();
            if (!cell || cell == table_span_marker() || e.col1 <= e.col0) continue;
            --spanning;
            if (!shown(*cell)) continue;
            cell_measure m = measure_cell(v, el, *cell, collapsed);
            int a = e.col0, b = std::min(e.col1, C - 1);
            // The gaps between the spanned columns already belong to the cell, so the columns need
            // not supply them. Columns of 40 and 60 with a gap of 10 under a cell of 130 need 120
            // in all; with maximums equal to the minimums, the missing 20 is split into 8 and 12.
            int64_t X = int64_t(m.extra) - int64_t(b - a) * S;
            table::spread sp(b - a + 1);
            // note: the spread holds pointers into the column list, which
            // nothing resizes meanwhile.
            for (int i = a; i <= b; ++i) {
                table_column& col = cols.items[i];
                sp.add(col.min, col.max, col.flex);
            }
            sp.widen_min(int64_t(m.min) + X);
            sp.widen_max(int64_t(pos_value(m.max)) + X);
            sp.widen_flex(m.flex);
        }
    }
    // Both sums start from the C - 1 gaps and the extras, which are needed however wide the
    // columns are.
    int64_t mn = int64_t(C - 1) * S + E, mx = mn;
    for (const table_column& c : cols.items) {
        mn += pos_value(c.min);
        mx += pos_value(c.max);
    }
    d->min_content_width = int(std::clamp<int64_t>(mn, 0, INT32_MAX));
    d->max_content_width = int(std::clamp<int64_t>(std::max(mn, mx), 0, INT32_MAX));
    el.flags |= element::LAYOUT_SET;
    d->state = 1;
}

// ---- the table

void block_table::calc_intrinsic_widths(view& v, element& el) const {
    // The block's own result comes first and serves as a lower bound; the children can only raise
    // it.
    block::calc_intrinsic_widths(v, el);
    html::layout_data& d = *el.layout;
    layout_data* td = table_data_of(el);
    element_list kids;
    el.collect_ui_children(kids);
    int left = 0, right = 0, mn = pos_value(d.min_content_width), mx = pos_value(d.max_content_width);
    for (const tool::handle<element>& k : kids) {
        recti md = k->margin_distance(v);
        left = std::max(left, md.s.x);
        right = std::max(right, md.e.x);
        mn = std::max(mn, k->min_content_width(v));
        mx = std::max(mx, k->max_content_width(v));
    }
    if (td) {
        // The widest margins of the children on either side are kept for layout_width_start, which
        // takes them off the space for columns.
        td->left_distance = left;
        td->right_distance = right;
    }
    d.min_content_width = mn;
    d.max_content_width = std::max(mn, mx);
}

void block_table::layout_width_start(view& v, element& el, int width) const {
    html::layout_data& d = *el.layout;
    // An undefined minimum means the widths have not been measured yet, and the columns have
    // nothing to share by until then.
    if (d.min_content_width == UNDEFINED_INT) calc_intrinsic_widths(v, el);
    layout_data* td = table_data_of(el);
    if (!td) return;
    table_columns& cols = *td->columns;
    int N = cols.size();
    if (N == 0) return;
    const style& s = *el.style;
    // An auto-width table with room for its maximum starts its columns from their maximums;
    // otherwise they start from their minimums.
    bool use_max = s.width.is_keyword(tool::value::AUTO) && width >= pos_value(d.max_content_width);
    int S = cell_spacing_x(v, &el);
    int W = std::abs(el.client_rect(v).width());
    auto total_max = [&] {
        int64_t t = 0;
        for (const table_column& c : cols.items)
            t += pos_value(c.max);
        return t;
    };
    int64_t TM = total_max();
    // No column has a maximum: the widths are forgotten and measured once more. If the total is
    // still 0, it becomes 1 below so that the weights can be divided by it.
    if (TM == 0) {
        d.min_content_width = d.max_content_width = UNDEFINED_INT;
        calc_intrinsic_widths(v, el);
        TM = total_max();
    }
    if (TM == 0) TM = 1;
    spring_list sl(N);
    for (table_column& c : cols.items) {
        c.width = c.x = 0;
        int w;
        // In fixed layout only declared flex takes up spare room; a column without it keeps its
        // minimum.
        if (is_fixed()) {
            sl.push(pos_value(c.min), UNDEFINED_INT, pos_value(c.flex));
            continue;
        }
        // A declared flex counts a hundredfold, other columns weigh their percentage of the total
        // maximum. Maximums of 100 and 300 weigh 25 and 75, while a flex of 500 weighs 50000 and
        // so far outweighs them.
        int f = pos_value(c.flex);
        w = f != 0 ? int(std::min<int64_t>(int64_t(f) * 100, INT32_MAX))
                   : int(int64_t(100) * pos_value(c.max) / TM);
        sl.push(pos_value(use_max ? c.max : c.min), UNDEFINED_INT, w);
    }
    int64_t available = std::max(0, std::max(pos_value(d.laid_out_width), pos_value(d.min_content_width)));
    // Gaps and child margins are taken off first, since the springs stand for the columns alone.
    available -= int64_t(N - 1) * S + td->left_distance + td->right_distance;
    sl.distribute(int(std::clamp<int64_t>(available, INT32_MIN + 2, INT32_MAX)), false);
    int dir = s.direction.val(0);
    if (dir == 2) return; // top to bottom: the columns stay 0 wide
    // Direction 1 places the columns from the right edge leftwards. With W 300, a gap of 10 and
    // widths 100 and 190, the first column stands at 200 and the second at 0.
    int o = dir == 1 ? W : 0;
    for (int i = 0; i < N; ++i) {
        table_column& c = cols.items[i];
        c.width = sl.value(i);
        if (dir == 1) {
            c.x = o - c.width;
            o -= c.width + S;
        } else {
            c.x = o;
            o += c.width + S;
        }
    }
}

} // namespace html
