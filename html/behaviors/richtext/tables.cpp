// Table editing in the rich text editor: rows and columns inserted and
// deleted, a rectangle of cells merged into one, spanning cells split. Every
// change goes through the undoable steps, so that a command is one step.
//
// The operations read a row group's cell grid from its layout. Row and
// column work reads it once and adjusts every cell once (the layout shows
// the changes only after it is built again); merging and splitting build the
// group's layout again after each split, so that later visits see the new
// cells.
#include <algorithm>
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block_table.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

using cell_range = richtext_ctl::cell_range;
using caret_pair = richtext_ctl::caret_pair;

constexpr int MAX_SPAN = 20000;

int span_count(cell_range r) { return r.e < r.s ? 0 : r.e - r.s + 1; }
bool overlap(cell_range a, cell_range b) { return a.s <= b.e && b.s <= a.e; }
int overlap_count(cell_range a, cell_range b) { return span_count({std::max(a.s, b.s), std::min(a.e, b.e)}); }
bool within(cell_range inner, cell_range outer) { return outer.s <= inner.s && inner.e <= outer.e; }

// The node's index among its parent's children, fresh.
int dom_index(const node* n) {
    if (element* p = n->parent.ptr()) p->check_indexes();
    return n->node_index();
}

// One cell of a grid with the positions it covers.
struct grid_cell {
    tool::handle<element> el;
    cell_range rows, cols;
};

// A row group's cell grid as its layout had it when read.
struct grid {
    int n_rows = 0, n_cols = 0;
    tool::array<grid_cell> cells;               // at their origins, rows then columns
    tool::array<int> cover;                     // per position: the covering cell's index, or -1
    tool::array<tool::handle<element>> row_els; // per grid row; empty where no element makes the row

    // False when the group has no grid.
    bool read(const element& body) {
        const block_table_body::layout_data* d = block_table_body::body_data_of(body);
        if (!d) return false;
        n_rows = d->rows.size();
        n_cols = d->n_cols();
        cells.clear();
        row_els.clear();
        cover.size(int64_t(n_rows) * n_cols);
        for (int& i : cover) i = -1;
        element* marker = table_span_marker();
        for (int r = 0; r < n_rows; ++r) {
            row_els.push(d->rows[r].row);
            for (int c = 0; c < n_cols; ++c) {
                const block_table_body::cell_entry& e = d->entry(r, c);
                if (!e.cell || e.cell.get() == marker) continue;
                const grid_cell k{e.cell, {r, std::clamp(e.row1, r, n_rows - 1)}, {c, std::clamp(e.col1, c, n_cols - 1)}};
                const int i = cells.size();
                cells.push(k);
                for (int rr = k.rows.s; rr <= k.rows.e; ++rr)
                    for (int cc = k.cols.s; cc <= k.cols.e; ++cc) cover[int64_t(rr) * n_cols + cc] = i;
            }
        }
        return true;
    }
    // The cell covering the position; null for none.
    const grid_cell* at(int r, int c) const {
        if (r < 0 || r >= n_rows || c < 0 || c >= n_cols) return nullptr;
        const int i = cover[int64_t(r) * n_cols + c];
        return i < 0 ? nullptr : &cells[i];
    }
    const grid_cell* origin_at(int r, int c) const {
        const grid_cell* k = at(r, c);
        return k && k->rows.s == r && k->cols.s == c ? k : nullptr;
    }
    element* row_el(int r) const { return r >= 0 && r < n_rows ? row_els[r].get() : nullptr; }
    int row_of(const element* row) const {
        for (int r = 0; r < n_rows; ++r)
            if (row_els[r].get() == row) return r;
        return -1;
    }
    // One past the child index of the row's last cell that begins left of
    // the column; 0 when none does.
    int insert_index(int row, int col) const {
        const element* row_e = row_el(row);
        int index = 0;
        for (int c = 0; c < std::min(col, n_cols); ++c)
            if (const grid_cell* k = origin_at(row, c))
                if (row_e && k->el->parent.ptr() == row_e) index = dom_index(k->el.get()) + 1;
        return index;
    }
};

tool::ustring decimal(int n) {
    char16_t buf[12];
    int i = 12;
    do buf[--i] = char16_t(u'0' + n % 10);
    while ((n /= 10) > 0);
    return tool::ustring(tool::wchars(buf + i, size_t(12 - i)));
}

const char* span_name(bool rows) { return rows ? "rowspan" : "colspan"; }
int span_of(const element& cell, bool rows) { return rows ? table_rowspan(cell) : table_colspan(cell); }

// Writes a span; 1 removes the attribute.
void set_span(view& v, editing_ctx* ctx, action* a, element* cell, bool rows, int n) {
    if (n <= 1) {
        if (cell->atts.find(rows ? ATTR_ROWSPAN : ATTR_COLSPAN) >= 0) change_attr::del(v, ctx, a, cell, span_name(rows));
        return;
    }
    change_attr::set(v, ctx, a, cell, span_name(rows), decimal(n).chars());
}

void grow_span(view& v, editing_ctx* ctx, action* a, element* cell, bool rows) {
    const int s = span_of(*cell, rows);
    if (s < MAX_SPAN) set_span(v, ctx, a, cell, rows, s + 1);
}

void shrink_span(view& v, editing_ctx* ctx, action* a, element* cell, bool rows, int n) {
    const int s = span_of(*cell, rows);
    if (n >= s) throw tool::error("n > 0");
    set_span(v, ctx, a, cell, rows, s - n);
}

// Lays the group out again so that its grid shows the changed cells.
void rebuild(view& v, element* body) {
    body->drop_layout(&v);
    body->check_layout(v);
}

// Gives every position of a spanning cell but its origin an empty cell of
// its own (the cell's tag in grid row or column 0, else `td`), then drops
// the cell's spans and lays the group out again.
void split_cell(view& v, editing_ctx* ctx, action* a, element* body, const grid& g, const grid_cell& k) {
    tool::handle<element> cell = k.el;
    for (int r = k.rows.s; r <= k.rows.e; ++r) {
        const int first = r == k.rows.s ? k.cols.s + 1 : k.cols.s;
        if (first > k.cols.e) continue;
        element* row = g.row_el(r);
        if (!row) throw tool::error("row");
        // New cells of one row go in one after the other: the grid read
        // before does not know the ones just added.
        int at = g.insert_index(r, first);
        for (int c = first; c <= k.cols.e; ++c) {
            const unsigned t = r == 0 || c == 0 ? cell->tag_id() : unsigned(tag::TD);
            insert_node::exec(v, ctx, a, row, at++, new element(t));
        }
    }
    set_span(v, ctx, a, cell, false, 1);
    set_span(v, ctx, a, cell, true, 1);
    rebuild(v, body);
}

// Where the table commands work.
struct cell_target {
    tool::handle<element> body;
    cell_range rows, cols;
};

// The cell selection's row group and rectangle, else the current cell's
// origin. False without either; throws "table_body" or "table_cell" when
// the current cell stands in no grid.
bool find_target(view& v, richtext_ctl& ed, cell_target& t) {
    if (ed.multi_cell_selected(v)) {
        t.body = ed.table.get();
        t.rows = {int(ed.first_row), int(ed.last_row)};
        t.cols = {int(ed.first_col), int(ed.last_col)};
        return true;
    }
    element* cell = ed.get_current_cell();
    if (!cell) return false;
    element* body = block_table_body::of(*cell);
    if (!body || !body->is_table_body()) throw tool::error("table_body");
    int r0, r1, c0, c1;
    if (!block_table_body::get_cell_rows_cols(*body, cell, r0, r1, c0, c1)) throw tool::error("table_cell");
    t.body = body;
    t.rows = {r0, r0};
    t.cols = {c0, c0};
    return true;
}

// The row groups of a table, in document order.
tool::array<tool::handle<element>> row_groups(element* table) {
    tool::array<tool::handle<element>> out;
    tool::array<tool::handle<element>> kids;
    table->collect_ui_children(kids);
    for (const tool::handle<element>& k : kids)
        if (k->is_table_body()) out.push(k);
    return out;
}

int table_cols(element* table) {
    const block_table::layout_data* d = block_table::table_data_of(*table);
    return d && d->columns ? d->columns->size() : 0;
}

bool usable(const bookmark& b) { return b.node && b.node->is_connected() && b.node->parent_element(); }

// An element's own start (end) position stands for its first (last) caret
// position, known once the element is laid out.
bookmark settled(view& v, const bookmark& b) {
    if (!b.node || !b.node->is_element()) return b;
    const element* el = static_cast<const element*>(b.node.get());
    if (b == el->start_pos()) return el->start_caret_pos(v);
    if (b == el->end_pos()) return el->end_caret_pos(v);
    return b;
}

} // namespace

// --- the commands

bool richtext_ctl::multi_cell_selected(view& v) {
    return get_selection_type(v) == SEL_CELLS && table.ptr() && is_multi_cell();
}

bool richtext_ctl::has_table_cells(view& v) { return multi_cell_selected(v) || get_current_cell(); }

bool richtext_ctl::is_on_selection(view& v, const bookmark& pos) {
    if (caret.valid() && anchor.valid() && multi_cell_selected(v)) return selection_ctx::is_on_selection(v, pos);
    return htmlarea_ctl::is_on_selection(v, pos);
}

bool richtext_ctl::can_split_cells(view& v) {
    const auto spans = [](element* c) {
        return c->is_table_cell() && (c->atts.get_int(ATTR_COLSPAN, 1) > 1 || c->atts.get_int(ATTR_ROWSPAN, 1) > 1);
    };
    if (multi_cell_selected(v)) {
        for (int i = selected_cells.size(); i-- > 0;)
            if (spans(selected_cells[i].get())) return true;
        return false;
    }
    element* c = get_current_cell();
    return c && spans(c);
}

bool richtext_ctl::insert_row(view& v, bool after) {
    return exec_action(v, tool::wchars(u"insert row"), [&](action* a) { return do_insert_row(v, a, after); });
}

bool richtext_ctl::insert_column(view& v, bool after) {
    return exec_action(v, tool::wchars(u"insert column"), [&](action* a) { return do_insert_column(v, a, after); });
}

bool richtext_ctl::delete_rows(view& v) {
    return exec_action(v, tool::wchars(u"delete rows"), [&](action* a) { return do_delete_rows(v, a); });
}

bool richtext_ctl::delete_cols(view& v) {
    return exec_action(v, tool::wchars(u"delete cols"), [&](action* a) { return do_delete_cols(v, a); });
}

bool richtext_ctl::split_cells(view& v) {
    return exec_action(v, tool::wchars(u"split cells"), [&](action* a) { return do_split_cells(v, a); });
}

bool richtext_ctl::merge_cells(view& v) {
    if (!multi_cell_selected(v)) return false;
    tool::handle<element> body = table.get();
    const cell_range rows{int(first_row), int(last_row)}, cols{int(first_col), int(last_col)};
    caret_pair p;
    const bool done = exec_action(v, tool::wchars(u"merge cells"), [&](action* a) {
        p = do_delete_cells(v, a, body, rows, cols, true);
        return true;
    });
    if (done) {
        v.commit_update(false);
        if (usable(p.second)) return select(v, settled(v, p.second), settled(v, p.first));
    }
    const bookmark at = caret;
    select(v, at, bookmark());
    return false;
}

// --- the steps

namespace {

// Lays out, then selects from the first position to the second; false
// (nothing selected) when the second went.
bool select_pair(view& v, richtext_ctl& ed, const caret_pair& p) {
    v.commit_update(false);
    if (!usable(p.second)) return false;
    ed.select(v, settled(v, p.second), settled(v, p.first));
    return true;
}

} // namespace

bool richtext_ctl::do_insert_row(view& v, action* a, bool after) {
    cell_target t;
    if (!find_target(v, *this, t)) return false;
    return select_pair(v, *this, insert_row_cells(v, a, t.body, after ? t.rows.e + 1 : t.rows.s));
}

bool richtext_ctl::do_insert_column(view& v, action* a, bool after) {
    cell_target t;
    if (!find_target(v, *this, t)) return false;
    caret_pair p(anchor, caret);
    if (tool::handle<element> tbl = block_table_body::get_table(*t.body)) {
        const int at = after ? t.cols.e + 1 : t.cols.s;
        const unsigned n = unsigned(table_cols(tbl));
        for (const tool::handle<element>& body : row_groups(tbl)) p = insert_col_cells(v, a, body, at, n);
    }
    return select_pair(v, *this, p);
}

namespace {

// After rows or columns went: the first caret position of the cell now at
// the corner, else the nearest one after the table; where the table stood
// when it went.
bookmark caret_after_deletion(view& v, richtext_ctl& ed, element* body, element* tbl, int row, int col,
                              const caret_pair& p) {
    bookmark b;
    if (usable(p.second)) {
        b = p.second;
    } else if (tbl && tbl->is_connected()) {
        cell_range rr, cc;
        if (body->is_connected())
            if (element* c = block_table_body::get_actual_cell_at(*body, row, col, rr, cc)) return c->start_caret_pos(v);
        b = tbl->end_pos();
        if (ed.advance_forward(v, b) && !b.is_inside(tbl)) return b;
        return tbl->end_caret_pos(v);
    }
    if (!b.valid()) return b;
    if (b.node->is_caret_pos(v, b)) return b;
    bookmark f = b;
    if (ed.advance_forward(v, f)) return f;
    f = b;
    if (ed.advance_backward(v, f)) return f;
    return bookmark();
}

} // namespace

bool richtext_ctl::do_delete_rows(view& v, action* a) {
    cell_target t;
    try {
        if (!find_target(v, *this, t)) return false;
    } catch (const tool::error&) {
        return false;
    }
    const block_table_body::layout_data* d = block_table_body::body_data_of(*t.body);
    if (!d) return false;
    tool::handle<element> tbl = block_table_body::get_table(*t.body);
    const int before = a->step_count();
    const caret_pair p = do_delete_cells(v, a, t.body, t.rows, {0, d->n_cols() - 1}, false);
    if (a->step_count() == before) return false;
    v.commit_update(false);
    // No place left at all clears the selection rather than keep one in what went.
    select(v, caret_after_deletion(v, *this, t.body, tbl, t.rows.s, 0, p), bookmark());
    return true;
}

bool richtext_ctl::do_delete_cols(view& v, action* a) {
    cell_target t;
    if (!find_target(v, *this, t)) return false;
    tool::handle<element> tbl = block_table_body::get_table(*t.body);
    if (!tbl) return false;
    const int before = a->step_count();
    caret_pair p;
    for (const tool::handle<element>& body : row_groups(tbl)) {
        const block_table_body::layout_data* d = block_table_body::body_data_of(*body);
        if (!d) continue;
        p = do_delete_cells(v, a, body, {0, d->rows.size() - 1}, t.cols, false);
        // The whole table went.
        if (!tbl->is_connected()) break;
    }
    if (tbl->is_connected()) rebuild(v, tbl);
    if (a->step_count() == before) return false;
    v.commit_update(false);
    // No place left at all clears the selection rather than keep one in what went.
    select(v, caret_after_deletion(v, *this, t.body, tbl, 0, t.cols.s, p), bookmark());
    return true;
}

bool richtext_ctl::do_split_cells(view& v, action* a) {
    cell_target t;
    if (!find_target(v, *this, t)) return false;
    const int before = a->step_count();
    do_split_cells(v, a, t.body, t.rows, t.cols);
    return a->step_count() != before;
}

// --- the grid work

richtext_ctl::caret_pair richtext_ctl::insert_row_cells(view& v, action* a, element* body, int at) {
    grid g;
    if (!g.read(*body)) return {};
    const bool inside = at >= 0 && at < g.n_rows;
    const int ref_row = inside ? at : g.n_rows - 1;
    tool::handle<element> tr(new element(tag::TR));
    tool::array<tool::handle<element>> added; // last column first
    const grid_cell* grown = nullptr;
    for (int c = g.n_cols - 1; c >= 0; --c) {
        const grid_cell* ref = g.at(ref_row, c);
        // A row that some column cannot fill would break the table.
        if (!ref) throw tool::error("cell");
        if (inside && ref->rows.s < at) {
            if (ref != grown) grow_span(v, this, a, ref->el, true);
            grown = ref;
            continue;
        }
        added.push(new element(ref->el->tag_id()));
    }
    for (int i = added.size(); i-- > 0;) tr->insert(tr->children.size(), added[i].get(), nullptr);
    // Before the row element of the grid row at the index, else after the last row.
    element* parent = body;
    int index = body->children.size();
    element* next = nullptr;
    for (int r = std::max(at, 0); r < g.n_rows && !next; ++r) next = g.row_el(r);
    if (next) {
        parent = next->parent.ptr();
        index = dom_index(next);
    } else {
        for (int r = g.n_rows; r-- > 0;)
            if (element* last = g.row_el(r)) {
                parent = last->parent.ptr();
                index = dom_index(last) + 1;
                break;
            }
    }
    if (!parent) throw tool::error("row");
    insert_node::exec(v, this, a, parent, index, tr.get());
    if (added.is_empty()) return {};
    return {added[0]->end_pos(), added.last()->start_pos()};
}

richtext_ctl::caret_pair richtext_ctl::insert_col_cells(view& v, action* a, element* body, int at, unsigned n_cols) {
    grid g;
    if (!g.read(*body)) return {};
    const int cols = int(n_cols);
    tool::handle<element> top, bottom;
    auto add = [&](const grid_cell& ref, int r, int index) {
        element* row = g.row_el(r);
        if (!row) throw tool::error("row");
        tool::handle<element> cell(new element(ref.el->tag_id()));
        // A cell made beside one that spans rows spans them too, or the rows
        // below would shift into the new column.
        if (span_count(ref.rows) > 1) cell->atts.set(ATTR_ROWSPAN, decimal(span_count(ref.rows)).chars());
        insert_node::exec(v, this, a, row, index, cell.get());
        if (!bottom) bottom = cell;
        top = cell;
    };
    for (int r = g.n_rows - 1; r >= 0; --r) {
        if (at < cols) {
            const grid_cell* k = g.at(r, at);
            if (!k) {
                if (r == 0) throw tool::error("cell");
                continue;
            }
            if (k->rows.s < r) continue; // done at its first row
            if (k->cols.s == at)
                add(*k, r, g.insert_index(r, std::min(at, cols)));
            else
                grow_span(v, this, a, k->el, false);
        } else {
            const grid_cell* k = g.at(r, cols - 1);
            if (!k) throw tool::error("cell");
            if (k->rows.s < r) continue;
            add(*k, r, g.insert_index(r, g.n_cols));
        }
    }
    if (!top) return {};
    return {top->end_pos(), bottom->start_pos()};
}

richtext_ctl::caret_pair richtext_ctl::do_delete_cells(view& v, action* a, element* body, cell_range rows,
                                                       cell_range cols, bool merge) {
    grid g;
    if (!g.read(*body)) return {};
    tool::handle<element> hold(body);
    rows = {std::max(rows.s, 0), std::min(rows.e, g.n_rows - 1)};
    cols = {std::max(cols.s, 0), std::min(cols.e, g.n_cols - 1)};
    if (!span_count(rows) || !span_count(cols)) {
        if (merge) throw tool::error("cell");
        return {};
    }
    const bool all_rows = span_count(rows) == g.n_rows, all_cols = span_count(cols) == g.n_cols;
    if (!merge && all_rows && all_cols)
        if (element* tbl = block_table_body::get_table(*body)) {
            const bookmark b = delete_node::exec(v, this, a, tbl);
            return {b, b};
        }

    if (!merge && all_cols) {
        tool::array<const grid_cell*> moving;
        for (const grid_cell& k : g.cells) {
            if (!overlap(k.rows, rows)) continue;
            if (k.rows.s < rows.s)
                shrink_span(v, this, a, k.el, true, overlap_count(k.rows, rows));
            else if (k.rows.e > rows.e)
                moving.push(&k);
        }
        if (!moving.is_empty()) {
            element* next = g.row_el(rows.e + 1);
            if (!next) throw tool::error("nextrow");
            // Right to left: each index counts only the cells that were
            // there before, so a cell moved later lands in front.
            std::sort(moving.begin(), moving.end(),
                      [](const grid_cell* x, const grid_cell* y) { return x->cols.s > y->cols.s; });
            for (const grid_cell* k : moving) {
                const int at = g.insert_index(rows.e + 1, k->cols.s);
                shrink_span(v, this, a, k->el, true, overlap_count(k->rows, rows));
                delete_node::exec(v, this, a, k->el);
                insert_node::exec(v, this, a, next, at, k->el);
            }
        }
        for (int r = rows.e; r >= rows.s; --r)
            if (element* row = g.row_el(r))
                if (row->is_connected()) delete_node::exec(v, this, a, row);
        return {};
    }

    if (!merge && all_rows) {
        tool::array<tool::handle<element>> gone;
        for (const grid_cell& k : g.cells) {
            if (!overlap(k.cols, cols)) continue;
            if (within(k.cols, cols))
                gone.push(k.el);
            else
                shrink_span(v, this, a, k.el, false, overlap_count(k.cols, cols));
        }
        for (int i = gone.size(); i-- > 0;) delete_node::exec(v, this, a, gone[i]);
        return {};
    }

    // Merge: cells reaching out of the rectangle are split first.
    tool::array<tool::handle<element>> merged; // document order, top-left first
    for (int r = g.n_rows - 1; r >= 0; --r)
        for (int c = g.n_cols - 1; c >= 0; --c) {
            const grid_cell* k = g.at(r, c);
            if (!k) continue;
            if (overlap(k->rows, rows) && overlap(k->cols, cols) && !(within(k->rows, rows) && within(k->cols, cols))) {
                split_cell(v, this, a, body, g, *k);
                if (!g.read(*body)) throw tool::error("cell");
                k = g.at(r, c);
                if (!k) continue;
            }
            if (r >= rows.s && r <= rows.e && c >= cols.s && c <= cols.e && k->rows.s == r && k->cols.s == c)
                merged.insert(0, k->el);
        }
    // A rectangle without a cell has nothing to merge into.
    if (merged.is_empty()) throw tool::error("cell");
    element* target = merged[0].get();
    for (int i = 1; i < merged.size(); ++i) {
        element* cell = merged[i].get();
        if (const int n = cell->children.size()) {
            node_handles kids;
            for (const tool::handle<node>& k : cell->children) kids.push(k);
            delete_nodes_range::exec(v, this, a, cell, 0, n);
            insert_nodes::exec(v, this, a, target, target->children.size(), kids.items());
        }
        delete_node::exec(v, this, a, cell);
    }
    change_attr::set(v, this, a, target, "colspan", decimal(span_count(cols)).chars());
    change_attr::set(v, this, a, target, "rowspan", decimal(span_count(rows)).chars());
    return {target->start_pos(), target->end_pos()};
}

richtext_ctl::caret_pair richtext_ctl::do_split_cells(view& v, action* a, element* body, cell_range rows,
                                                      cell_range cols) {
    grid g;
    if (!g.read(*body)) return {};
    tool::handle<element> hold(body);
    // A span written past the group's last row reaches no further than it.
    rows = {std::max(rows.s, 0), std::min(rows.e, g.n_rows - 1)};
    cols = {std::max(cols.s, 0), std::min(cols.e, g.n_cols - 1)};
    for (int r = rows.e; r >= rows.s; --r)
        for (int c = cols.e; c >= cols.s; --c) {
            const grid_cell* k = g.at(r, c);
            if (!k) throw tool::error("cell");
            if (k->rows.s != r || k->cols.s != c || (span_count(k->rows) == 1 && span_count(k->cols) == 1)) continue;
            split_cell(v, this, a, body, g, *k);
            if (!g.read(*body)) throw tool::error("cell");
        }
    return {};
}

int richtext_ctl::cell_insert_index(const element& body, int row, int col) {
    grid g;
    return g.read(body) ? g.insert_index(row, col) : 0;
}

// --- Enter or typing at a row's edge

bool richtext_ctl::insert_row(view& v, bookmark pos) {
    clear_comp_chars(v);
    if (!pos.valid() || !pos.node->is_element()) return false;
    tool::handle<element> row(static_cast<element*>(pos.node.get()));
    if (!row->is_table_row()) return false;
    element* body = row->layout_parent();
    if (!body || !body->is_table_body() || !row->parent.ptr()) return false;
    grid g;
    if (!g.read(*body)) return false;
    const int r = g.row_of(row.get());
    if (r < 0) return false;
    const bool at_end = row->is_end_pos(pos);
    const int w = at_end ? r + 1 : r;
    tool::handle<action> a = begin_action(tool::wchars(u"insert row"), true);
    try {
        tool::handle<element> tr(new element(tag::TR));
        element* first = nullptr;
        for (const grid_cell& k : g.cells) {
            if (k.rows.s < w && k.rows.e >= w) {
                grow_span(v, this, a, k.el, true);
            } else if (k.rows.s == r) {
                tool::handle<element> copy = k.el->clone_element(false, true);
                copy->atts.remove(ATTR_ROWSPAN);
                tr->insert(tr->children.size(), copy.get(), nullptr);
                if (!first) first = copy.get();
            }
        }
        insert_node::exec(v, this, a, row->parent.ptr(), dom_index(row.get()) + (at_end ? 1 : 0), tr.get());
        v.commit_update(false);
        if (first) pos = first->start_caret_pos(v);
        select(v, pos, bookmark());
    } catch (const tool::error&) {
        if (a.get() == open_action.get()) throw;
        if (a->chain) a->undo(v, this);
        return false;
    }
    finish_action(v, a);
    return true;
}

// --- pasted rows

tool::array<tool::handle<element>> get_rows_of(element* fragment) {
    tool::array<tool::handle<element>> out;
    element* tr = fragment ? fragment->find_by_tag(tag::TR, true, false) : nullptr;
    for (element* e = tr; e; e = e->next_sibling_element()) out.push(e);
    return out;
}

} // namespace html::behavior
