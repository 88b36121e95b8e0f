// A grid's baselines and track geometry. Drawing and hit testing are the
// block's generic ones over the children that hold a cell.
#include <cmath>
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block_grid.h"
#include "html/layout/layout_geometry.h"

namespace html {

namespace {

// The first child in flow: the generated ::before, the children, ::after;
// neither positioned beyond relative nor floating.
element* first_in_flow_child(view& v, element& el) {
    tool::array<tool::handle<element>> kids;
    el.collect_ui_children(kids);
    for (const tool::handle<element>& k : kids)
        if (k->style->position.val(0) <= style::POSITION_RELATIVE && !k->is_floated(v)) return k.get();
    return nullptr;
}

// The distance from the top of the margin box down to the content box.
int top_outer(const layout_data& d) { return length_sum(d.border_outer[SIDE_TOP], d.margin[SIDE_TOP], d.padding_outer[SIDE_TOP]); }

// A child's baseline from its margin box's top; the block's default when
// its kind has none.
float child_baseline(view& v, element& c) {
    int b = c.kind->inline_baseline(v, c);
    // Without a baseline of its own, the child stands on the bottom edge of its content box.
    if (b == UNDEFINED_INT) b = top_outer(*c.layout) + pos_value(c.layout->height);
    return float(b);
}

bool track_range(const spring_board& b, int i, gool::geom::range_t<int>& out) {
    // The leading and closing records are not tracks, so an index that would reach them is refused
    // and out stays untouched.
    if (i < 0 || i >= grid_tracks(b)) return false;
    const spring_board::record& r = b[i + 1];
    out = {r.start(), r.end};
    return true;
}

} // namespace

int block_grid::inline_baseline(view& v, element& el) const {
    const html::layout_data& d = *el.layout;
    const style& s = *el.style;
    bool content_height = s.height.is_keyword(tool::value::AUTO) ||
                          s.height.is_keyword(tool::value::MIN_CONTENT) ||
                          s.height.is_keyword(tool::value::MAX_CONTENT);
    // A box that clips or scrolls at a set height uses its content's bottom edge. With a height
    // taken from the content, the first child still decides.
    if (s.overflow_y.val(0) > OVERFLOW_VISIBLE && !content_height)
        return top_outer(d) + pos_value(d.height);
    if (element* c = first_in_flow_child(v, el)) {
        // The child's baseline is first made relative to its content box, then moved by the
        // child's y and this box's own top edges. With y 12, baseline 20, child top 5 and own top
        // 8 that is 12 + 15 + 8 = 35.
        float b = float(pos_value(c->layout->y)) + (child_baseline(v, *c) - float(top_outer(*c->layout))) +
                  float(top_outer(d));
        return int(b);
    }
    return block::inline_baseline(v, el);
}

bool block_grid::get_inline_block_metrics(view& v, element& el, int& ascent, int& descent,
                                          int& height) const {
    html::layout_data& d = *el.layout;
    // Without a child in flow, the baseline stored earlier stays in use.
    if (element* c = first_in_flow_child(v, el))
        d.baseline = int(child_baseline(v, *c)) - top_outer(*c->layout);
    recti dist = el.outer_distance(v);
    height = pos_value(d.height) + dist.s.y + dist.e.y;
    ascent = pos_value(d.baseline) + dist.s.y;
    // The descent is what remains, so both parts add up to the height: content 40 with 5 on each
    // side and baseline 12 gives height 50, ascent 17 and descent 33.
    descent = height - ascent;
    return true;
}

bool block_grid::get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const {
    layout_data* d = grid_data_of(el);
    return d && track_range(d->cols, col, out);
}

bool block_grid::get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const {
    layout_data* d = grid_data_of(el);
    return d && track_range(d->rows, row, out);
}

bool block_grid::get_row_at(view& v, const element& el, int y, int& row) const {
    layout_data* d = grid_data_of(el);
    if (!d) return false;
    // Only the ends are compared, so a y above the first row also answers row 0, and one at or
    // below the last row's end answers false.
    for (int r = 0, n = grid_tracks(d->rows); r < n; ++r)
        if (y < d->rows[r + 1].end) {
            row = r;
            return true;
        }
    return false;
}

bool block_grid::get_col_at(view& v, const element& el, int x, int& col) const {
    layout_data* d = grid_data_of(el);
    if (!d) return false;
    int n = grid_tracks(d->cols);
    for (int c = 0; c < n; ++c) {
        // The next column's start, or where the space after the last begins.
        int next = c + 1 < n ? d->cols[c + 2].start() : d->cols[c + 1].end;
        // With columns at 0 to 50 and 60 to 100, x 55 is still below the second start of 60 and
        // belongs to column 0.
        if (x < next) {
            col = c;
            return true;
        }
    }
    return false;
}

int block_grid::find_first_row_to_draw(view& v, const element& grid, gool::geom::point_t<int> p) {
    // The rows are read through the grid's kind, so any kind that provides n_rows and get_row_y
    // can be searched.
    int y = -p.y, n = grid.kind->n_rows(grid);
    int lo = 0;
    gool::geom::range_t<int> r;
    if (n >= 2) {
        int hi = n - 1;
        while (hi > lo) {
            int mid = lo + (hi - lo) / 2;
            // Rows that end above y are ruled out, which relies on the row ends never decreasing
            // from top to bottom.
            if (grid.kind->get_row_y(grid, mid, r) && r.e < y)
                lo = mid + 1;
            else
                hi = mid;
        }
    }
    // The search only narrows down to a candidate. A y in the space between rows or past the last
    // one fails this test, as does a grid without rows.
    if (lo < n && grid.kind->get_row_y(grid, lo, r) && y >= r.s && y < r.e) return lo;
    return 0;
}

} // namespace html
