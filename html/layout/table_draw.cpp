// Table row groups: drawing row by row from the first visible row, hit
// testing through the same first-row search, text positions and the
// matrix queries.
#include <algorithm>
#include "gool/graphics.h"
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/layout/block_table.h"
#include "html/layout/layout_geometry.h"
#include "html/paint/element_painter.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using range = gool::geom::range_t<int>;
using body = block_table_body;

// Entries can be empty or hold the shared span marker instead of a cell; neither may be drawn,
// measured or asked for hits.
bool real_cell(const body::cell_entry& e) { return e.cell && e.cell.get() != table_span_marker(); }

// Displayed, visible, static, not in a layer of its own.
bool drawable(view& v, const element& e, bool cell) {
    const style& s = *e.style;
    if (!s.is_displayed() || s.visibility.val(0) != 0) return false;
    // Tested for cells only: a positioned row is still drawn here unless it has a layer of its
    // own.
    if (cell && e.is_positioned(&v)) return false;
    return !e.is_positioned_layer(v);
}

bool clips(const style& s) {
    return s.overflow_x.val(0) > OVERFLOW_VISIBLE || s.overflow_y.val(0) > OVERFLOW_VISIBLE;
}

int spacing_px(view& v, element& el, const size_v& len, bool vertical) {
    if (len.is_undefined()) return 0;
    gool::geom::size_t<int> box = el.dim();
    int px = len.pixels(0);
    (void)box;
    return std::max(0, px);
}

} // namespace

// Binary search for the first row whose bottom edge lies below p.y, which needs the bottoms to be
// in rising order. Rows 20 high at 0, 20 and 40 give row 1 for y 25. A point below all rows
// answers the last row, and an empty body answers 0, so callers check for rows themselves.
int block_table_body::find_first_row_to_draw(view& v, const element& el, pointi p) {
    body::layout_data* d = body::body_data_of(el);
    if (!d || d->rows.size() == 0) return 0;
    int lo = 0, hi = d->rows.size() - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        const body::row_def& r = d->rows[mid];
        // Added in 64 bits, so a row far down cannot overflow the sum.
        if (int64_t(r.y) + r.box_height <= p.y)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void block_table_body::draw_content(view& v, gool::graphics& g, element& el, pointi p,
                                    bool clip) const {
    layout_data* d = body_data_of(el);
    if (!d) return;
    bool z = painter().has_z_items(el);
    // A body without rows or columns may still have z items to draw, so it is left early only when
    // it has none.
    if (!z && (d->rows.size() == 0 || d->n_cols() == 0)) return;
    recti area = clip_rect(v, el).offset(p);
    if (area.is_empty()) return;
    // The handles keep the element and its layout data alive while the painter runs.
    tool::handle<element> hold(&el);
    tool::handle<html::layout_data> hold_data(d);
    gool::graphics_state_restorer scope(&g, area, clip && el.style->overflow_y.val(0) > OVERFLOW_VISIBLE,
                                        style::has_opaque_background(*el.style) ? 0 : 255);
    // Origin of the body's content on the surface, scrolling included; row and cell positions are
    // added to it.
    pointi o = el.client_rect(v).s + el.scroll_translate(v, p);
    painter().draw_z(v, g, el, o, false);
    recti visible = area & g.clip_bounds;
    // Empty clip bounds are taken as no limit, so the whole area counts as visible.
    if (g.clip_bounds.is_empty()) visible = area;
    // The search works in the body's own coordinates, hence the origin is subtracted.
    int first = find_first_row_to_draw(v, el, visible.s - o);
    int bottom = visible.e.y;
    bool outlines = false;
    for (int r = first; r < d->rows.size(); ++r) {
        const row_def& row = d->rows[r];
        element* re = row.row.get();
        // Skipped before the position test below, so that a row out of flow cannot end the loop
        // early.
        if (out_of_flow(v, re)) continue;
        if (o.y + row.y >= bottom) break;
        if (!drawable(v, *re, false)) continue;
        // A row without a usable box of its own gets one from the row table. get_row_y answers an
        // inclusive range, so the height needs the + 1: y 20 and height 30 give 20 to 49, and 49 -
        // 20 + 1 is 30.
        if (re->layout->width < 1 || re->layout->height < 1) {
            range ry;
            get_row_y(el, r, ry);
            re->set_pos({0, ry.s});
            re->layout->width = d->width;
            re->layout->height = ry.e - ry.s + 1;
        }
        pointi ro = o + re->pos(v);
        // The row's own box, not the row with its content: drawn whole, the
        // row would draw its cells a second time, sized as if separated.
        painter().draw_background_layer(v, g, *re, ro);
        // Cells go between the row's background and foreground layers, so the background cannot
        // cover them.
        for (const cell_entry& e : row.cells)
            if (real_cell(e) && drawable(v, *e.cell, true))
                painter().draw(v, g, *e.cell, o + e.cell->pos(v), true);
        painter().draw_foreground_layer(v, g, *re, ro);
        if (!re->style->outline_style.is_undefined() && re->style->outline_style.val(0) != 0)
            outlines = true;
    }
    // Outlines wait until the rows are done; drawn with its row, an outline could be covered by
    // the background of the next one.
    if (outlines) painter().draw_outlines(v, g, el, o, true, false, false);
    painter().draw_z(v, g, el, o, true);
}

void block_table_row::draw_content(view& v, gool::graphics& g, element& el, pointi p,
                                   bool clip) const {
    element* b = el.layout_parent();
    if (!b || !b->is_table_body() || !drawable(v, el, false)) return;
    body::layout_data* d = body::body_data_of(*b);
    // The child index doubles as the index into the row list, so it is checked against the list
    // before use.
    int i = el.child_index;
    if (!d || i < 0 || i >= d->rows.size()) return;
    const body::row_def& row = d->rows[i];
    for (const body::cell_entry& e : row.cells) {
        if (!real_cell(e) || !drawable(v, *e.cell, true)) continue;
        element& c = *e.cell;
        // The cell is stretched to the row's height before it is painted, so its borders and
        // background fill the row.
        c.set_border_height(v, row.height);
        painter().draw(v, g, c, {p.x + c.layout->x, p.y + c.border_distance(v).s.y}, true);
    }
}

// ---- hit testing

element* block_table_body::find_child_element(view& v, element& el, pointi p, FIND_MODE m,
                                              bool exact) const {
    layout_data* d = body_data_of(el);
    if (!d || d->rows.size() == 0 || d->n_cols() == 0) return nullptr;
    tool::handle<element> hold(&el);
    int R = d->rows.size();
    int first = find_first_row_to_draw(v, el, p);
    // Rows that start further below the point than the body's height or the window's, whichever is
    // less, are not asked.
    int64_t limit = int64_t(p.y) + std::min(pos_value(d->height), v.client_dim().y);
    if (exact) {
        // A position without a cell may be covered by a span from above the
        // first row: then every row from the top is asked.
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass starts at the row found by the search, the second at the top.
            for (int r = pass ? 0 : first; r < R && d->rows[r].y <= limit; ++r) {
                const row_def& row = d->rows[r];
                for (const cell_entry& e : row.cells) {
                    if (!real_cell(e)) {
                        // Leaves both inner loops and begins the second pass, where gaps are
                        // simply skipped.
                        if (pass == 0) goto again;
                        continue;
                    }
                    if (element* hit = e.cell->find_element(v, p - e.cell->pos(v), m, true)) return hit;
                }
                // Reached once no cell of the row was hit: a point within the row's height then
                // belongs to the row itself.
                if (row.row && p.y >= row.y && p.y < row.y + row.height) return row.row.get();
            }
            // A pass that ran through without meeting a gap is final; no span from above can have
            // been missed.
            return nullptr;
        again:;
        }
        return nullptr;
    }
    int sx = std::max(0, spacing_px(v, el, el.style->border_spacing_x, false));
    int sy = std::max(0, spacing_px(v, el, el.style->border_spacing_y, true));
    int C = d->n_cols();
    auto ask = [&](element& c) -> element* {
        recti b = c.border_box(v, element::TO_PARENT);
        // Pulls the point into the cell's border box, so that a near miss still finds something
        // inside. The end is exclusive, hence - 1: x 70 against a box from 10 to 50 becomes 49.
        // The inner max keeps the clamp valid for an empty box.
        pointi q(std::clamp(p.x, b.s.x, std::max(b.s.x, b.e.x - 1)),
                 std::clamp(p.y, b.s.y, std::max(b.s.y, b.e.y - 1)));
        return c.find_element(v, q - c.pos(v), m, true);
    };
    for (int r = first; r < R; ++r) {
        const row_def& row = d->rows[r];
        for (int ci = 0; ci < row.cells.size(); ++ci) {
            const cell_entry& e = row.cells[ci];
            if (!real_cell(e)) goto widened;
            recti b = e.cell->border_box(v, element::TO_PARENT);
            // A cell is passed over when the point lies beyond its right or bottom edge by more
            // than the spacing plus 10. With a spacing of 2, a cell ending at 50 is asked for x
            // 60, one ending at 40 is not. Cells that reach the last column or row get 10000 more,
            // so points far outside still find them.
            int64_t right = int64_t(sx) + 10 + (e.col1 >= C - 1 ? 10000 : 0);
            int64_t below = int64_t(sy) + 10 + (e.row1 >= R - 1 ? 10000 : 0);
            if (p.x - int64_t(b.e.x) > right || p.y - int64_t(b.e.y) > below) continue;
            if (element* hit = ask(*e.cell)) return hit;
        }
    }
    return nullptr;
widened:
    // A gap was met, so a span from an earlier row may cover the point. The search begins again at
    // the top and takes cells whose box, widened by the spacing on each side, holds the point.
    for (int r = 0; r < R && d->rows[r].y <= limit; ++r)
        for (const cell_entry& e : d->rows[r].cells) {
            if (!real_cell(e)) continue;
            recti b = e.cell->border_box(v, element::TO_PARENT);
            if (p.x < b.s.x - sx || p.x >= b.e.x + sx || p.y < b.s.y - sy || p.y >= b.e.y + sy)
                continue;
            if (element* hit = ask(*e.cell)) return hit;
        }
    return nullptr;
}

bookmark block_table_body::find_text_pos(view& v, element& el, pointi p, FIND_MODE m) const {
    if (element* hit = find_child_element(v, el, p, m, false))
        if (hit != &el) return hit->kind->find_text_pos(v, *hit, p - hit->rel_pos(v, &el), m);
    return block::find_text_pos(v, el, p, m);
}

bookmark block_table::find_text_pos(view& v, element& el, pointi p, FIND_MODE m) const {
    recti cb = el.content_box(v);
    // A point at or beyond a side is moved one pixel inside the content box, so the block search
    // sees it within the table's width.
    if (p.x <= cb.s.x) p.x = cb.s.x + 1;
    if (p.x >= cb.e.x) p.x = cb.e.x - 1;
    return block::find_text_pos(v, el, p, m);
}

// ---- matrix queries

int block_table_body::n_rows(const element& el) const {
    layout_data* d = body_data_of(el);
    return d ? d->rows.size() : 0;
}

int block_table_body::n_cols(const element& el) const {
    layout_data* d = body_data_of(el);
    return d ? d->n_cols() : 0;
}

element* block_table_body::get_cell_at(const element& el, int row, int col) {
    layout_data* d = body_data_of(el);
    if (!d || row < 0 || row >= d->rows.size() || col < 0 || col >= d->n_cols()) return nullptr;
    const cell_entry& e = d->entry(row, col);
    // Null stands for both an empty position and one covered by a span; get_actual_cell_at tells
    // them apart.
    return real_cell(e) ? e.cell.get() : nullptr;
}

element* block_table_body::at(const element& el, int row, int col) const {
    return get_cell_at(el, row, col);
}

element* block_table_body::of(const element& cell) {
    if (!cell.is_table_cell()) return nullptr;
    element* row = cell.layout_parent();
    return row ? row->layout_parent() : nullptr;
}

namespace {

// The cell of the row group holding the node: the last cell on the way up,
// so that cells of nested tables are passed over.
element* get_cell_of(const element& b, const node* n) {
    element* e = n ? n->element_of() : nullptr;
    if (!e || e == &b) return nullptr;
    element* cell = nullptr;
    for (; e && e != &b; e = e->parent.ptr())
        if (e->is_table_cell()) cell = e;
    return cell;
}

} // namespace

bool block_table_body::get_cell_rows_cols(const element& el, const node* n, int& first_row,
                                          int& last_row, int& first_col, int& last_col) {
    layout_data* d = body_data_of(el);
    element* cell = get_cell_of(el, n);
    if (!d || !cell || !cell->is_table_cell()) return false;
    element* row = cell->layout_parent();
    // Also turns away a node outside this body, for which get_cell_of climbs past it and may
    // answer a cell of another table.
    if (!row || row->parent.ptr() != &el) return false;
    int r = row->child_index, c = cell->child_index;
    if (c < 0 || c >= d->n_cols() || r < 0 || r >= d->rows.size() || d->rows[r].row.get() != row)
        return false;
    // The indexes come from the tree, so the grid must hold this very cell there; otherwise the
    // place is not trusted.
    if (d->entry(r, c).cell.get() != cell) return false;
    first_row = r;
    // Counted from the declared span and not cut at the last row here: a rowspan of 3 in row 2
    // gives 2 to 4.
    last_row = r + table_rowspan(*cell) - 1;
    first_col = c;
    last_col = c + table_colspan(*cell) - 1;
    return true;
}

element* block_table_body::get_actual_cell_at(const element& el, int row, int col, range& rows,
                                              range& cols) {
    layout_data* d = body_data_of(el);
    if (!d) return nullptr;
    auto ranges = [&](const cell_entry& e) {
        rows = {e.row0, e.row1};
        cols = {e.col0, e.col1};
    };
    // A cell that starts at the position answers directly; its stored ranges serve only when the
    // tree and the grid disagree.
    if (element* c = get_cell_at(el, row, col)) {
        int r0, r1, c0, c1;
        if (get_cell_rows_cols(el, c, r0, r1, c0, c1)) {
            rows = {r0, r1};
            cols = {c0, c1};
        } else {
            ranges(d->entry(row, col));
        }
        return c;
    }
    // A covering span starts at or before the position in both directions, so the search walks up
    // and left from it. Asked for (2, 1), it finds a cell at (1, 0) that covers rows 1 to 2 and
    // columns 0 to 1. When nothing covers the position, rows and cols stay as they were.
    for (int r = std::min(row, d->rows.size() - 1); r >= 0; --r)
        for (int c = std::min(col, d->n_cols() - 1); c >= 0; --c) {
            const cell_entry& e = d->entry(r, c);
            if (!real_cell(e)) continue;
            if (e.row0 <= row && row <= e.row1 && e.col0 <= col && col <= e.col1) {
                ranges(e);
                return e.cell.get();
            }
        }
    return nullptr;
}

void block_table_body::get_row(const element& el, int row, element_list& out) const {
    layout_data* d = body_data_of(el);
    if (!d || row < 0 || row >= d->rows.size()) return;
    // Only span markers are left out; an entry without a cell passes this test.
    for (const cell_entry& e : d->rows[row].cells)
        if (e.cell.get() != table_span_marker()) out.push(e.cell);
}

void block_table_body::get_col(const element& el, int col, element_list& out) const {
    layout_data* d = body_data_of(el);
    if (!d || col < 0 || col >= d->n_cols()) return;
    // Rows can be shorter than the column count, so each one is checked before it is indexed.
    for (const row_def& r : d->rows)
        if (col < r.cells.size() && r.cells[col].cell.get() != table_span_marker())
            out.push(r.cells[col].cell);
}

bool block_table_body::get_col_x(const element& el, int col, range& out) const {
    layout_data* d = body_data_of(el);
    if (!d || col < 0 || col >= d->n_cols()) return false;
    const table_column& c = d->columns->items[col];
    // The end is inclusive: x 10 and width 30 give 10 to 39, and a column 0 wide ends before it
    // starts.
    out = {c.x, c.x + c.width - 1};
    return true;
}

bool block_table_body::get_row_y(const element& el, int row, range& out) const {
    layout_data* d = body_data_of(el);
    if (!d || row < 0 || row >= d->rows.size()) return false;
    const row_def& r = d->rows[row];
    out = {r.y, r.y + r.height - 1};
    return true;
}

bool block_table_body::get_col_at(view& v, const element& el, int x, int& col) const {
    layout_data* d = body_data_of(el);
    if (!d) return false;
    for (int i = 0; i < d->n_cols(); ++i) {
        const table_column& c = d->columns->items[i];
        // Takes the first column in index order whose right edge lies beyond x, so a point in a
        // gap goes to the column after it: with columns 100 wide at 0 and 110, x 105 gives column
        // 1.
        if (int64_t(c.x) + c.width > x) {
            col = i;
            return true;
        }
    }
    return false;
}

bool block_table_body::get_row_at(view& v, const element& el, int y, int& row) const {
    layout_data* d = body_data_of(el);
    if (!d || d->rows.size() == 0) return false;
    // Points above the body count as its first row; at the end, points that hit nothing count as
    // the last.
    if (y < 0) {
        row = 0;
        return true;
    }
    element& self = const_cast<element&>(el);
    // Probes at half the body's width with the tolerant search, which can answer an element deep
    // inside a cell.
    element* hit = find_child_element(v, self, {pos_value(d->width) / 2, y}, FIND_PLAIN, false);
    // Climbs from the hit to the child of this body that holds it, because only that element's
    // child index is a row number.
    while (hit && hit->layout_parent() != &el && hit->parent.ptr() != &el) {
        element* up = hit->layout_parent();
        if (up && up->is_table_row() && up->layout_parent() == &el) {
            hit = up;
            break;
        }
        hit = up;
    }
    row = hit ? hit->child_index : d->rows.size() - 1;
    return true;
}

} // namespace html
