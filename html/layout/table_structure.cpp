// Tables: the table's children, row groups, rows, cells and spans.
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block_table.h"
#include "html/layout/layout_setup.h"
#include "html/view/view.h"

namespace html {

namespace {

// Builds the structure that table layout works on. A table sorts its children into row groups,
// bare rows and other content, and each row group keeps a matrix of rows and cells. Cells go in
// one at a time at the first free position, and a spanning cell covers its other positions with a
// shared marker element. The column list belongs to the table and is shared by its row groups, so
// widening it in one group leaves the rows of another shorter until they are resized. Rows must be
// pushed in order, and trailing rows that came only from row spans are trimmed afterwards.
constexpr int MAX_SPAN = 20000;
// About a million positions that spans may add to one row group.
constexpr int64_t MAX_SPAN_POSITIONS = 1 << 20;

// Reads a leading integer and ignores what follows it, so "12px" gives 12. A missing attribute,
// text without digits, "0" and "-3" all give 1, and the upper end is MAX_SPAN.
int span_attr(const element& cell, unsigned id) {
    tool::ustring s;
    if (!cell.atts.get(id, s)) return 1;
    int64_t n = 0;
    bool neg = false, any = false;
    for (char16_t c : s.chars()) {
        if (!any && (c == u' ' || c == u'\t')) continue;
        if (!any && (c == u'-' || c == u'+')) {
            neg = c == u'-';
            any = true;
            continue;
        }
        if (c < u'0' || c > u'9') break;
        any = true;
        // Capping at every digit keeps n * 10 far from overflow however long the digit string is.
        n = std::min<int64_t>(n * 10 + (c - u'0'), 1000000);
    }
    if (neg) n = -n;
    return int(std::clamp<int64_t>(n, 1, MAX_SPAN));
}

// Makes the element's layout of the kind current and keeps it so.
void settle_kind(view& v, element& el, const layout_class& k) {
    k.setup_on(v, el);
    el.flags |= element::LAYOUT_SET | element::LAYOUT_SET_KIND;
    el.layout->content_ready = true;
}

} // namespace

int table_rowspan(const element& cell) { return span_attr(cell, ATTR_ROWSPAN); }
int table_colspan(const element& cell) { return span_attr(cell, ATTR_COLSPAN); }

// One element serves every table and is recognised by its address. Being non-null, it makes a
// covered position count as taken when append_cell looks for a free one.
element* table_span_marker() {
    static tool::handle<element> marker(new element(0));
    return marker.get();
}

// An index outside the list yields a shared default column, so callers can read a width or
// position without a bounds check.
const table_column& table_columns::at(int i) const {
    static const table_column none;
    return i >= 0 && i < items.size() ? items[i] : none;
}

bool is_row(view& v, const element& el) {
    const style& s = *el.style;
    return s.display.val(-1) == display_code::TABLE_ROW ||
           (s.flow.code.is_defined() && s.flow.code.raw() == LAYOUT_TABLE_ROW);
}

bool is_tbody(view& v, const element& el) {
    const style& s = *el.style;
    return s.display.val(-1) == display_code::TABLE_BODY ||
           (s.flow.code.is_defined() && s.flow.code.raw() == LAYOUT_TABLE_BODY);
}

// A null element counts as out of flow: rows that exist only because a cell spans into them have
// no element of their own.
bool out_of_flow(view& v, const element* el) {
    if (!el) return true;
    const style& s = *el->style;
    return !s.is_displayed() || s.visibility.val(0) >= style::VISIBILITY_COLLAPSE ||
           el->is_out_of_flow(&v);
}

tool::handle<table_columns> get_col_def(view& v, element* body) {
    for (element* p = body ? body->layout_parent() : nullptr; p; p = p->layout_parent()) {
        if (!(p->flags & element::LAYOUT_SET) || p->layout->state == 0) {
            // An ancestor already being set up is left alone, since setting it up again from here
            // would recurse.
            if (!(p->flags & element::LAYOUT_SETTING_UP)) setup_layout(v, *p);
        }
        if (p->is_table())
            if (block_table::layout_data* td = block_table::table_data_of(*p)) return td->columns;
    }
    // note: a row group outside a table keeps columns of its own, so that
    // its spans never widen a list others read.
    return new table_columns();
}

// ---- the table

block_table::layout_data::layout_data() : columns(new table_columns()) {}

// The address of the static is the type's identity. table_data_of compares it before its
// static_cast, so data of another kind gives null instead of a bad cast.
const void* block_table::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

const block_table& block_table::instance() {
    static const block_table k;
    return k;
}

const block_table_fixed& block_table_fixed::instance() {
    static const block_table_fixed k;
    return k;
}

block_table::layout_data* block_table::table_data_of(const element& el) {
    return el.layout && el.layout->type_id() == layout_data::class_marker()
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

// Searches from the end for the last child that is not a TFOOT and returns the place after it.
// With THEAD, TBODY, TFOOT the answer is 2, so a new TBODY lands before the footer; with nothing
// but footers it is 0.
int block_table::layout_data::get_tbody_index_for_insertion() const {
    for (int i = children.size(); i-- > 0;)
        if (children[i]->tag_id() != tag::TFOOT) return i + 1;
    return 0;
}

void block_table::layout_data::insert_element(view& v, element* table, element* child, int index) {
    tool::handle<element> hold(child);
    if (index >= children.size()) {
        index = children.size();
        children.push(hold);
    } else {
        children.insert(index, hold);
    }
    if (!child->parent.ptr()) child->parent = table;
    child->set_layout_parent(table);
    // Everything from the insertion point on has shifted, so those indexes are written again;
    // earlier ones still hold.
    for (int i = index; i < children.size(); ++i)
        children[i]->child_index = i;
    child->get_style(v);
    child->check_layout(v);
    drop_minmax_dim(v);
}

void block_table::layout_data::push(view& v, element* table, element* child) {
    if (!child) return;
    tool::handle<element> hold(child);
    child->get_style(v);
    if (is_tbody(v, *child) || child->layout_kind() == LAYOUT_TABLE_BODY) {
        unsigned t = child->tag_id();
        if (t == tag::TBODY)
            insert_element(v, table, child, get_tbody_index_for_insertion());
        else if (t == tag::THEAD || t == tag::TFOOT)
            insert_element(v, table, child, children.size());
        return; // other row groups take no part
    }
    if (is_row(v, *child)) {
        // Consecutive bare rows gather in the last child when that is a row group; otherwise an
        // anonymous TBODY is made for them.
        element* body = children.size() ? children.last().get() : nullptr;
        if (!body || !body->is_table_body()) {
            tool::handle<element> tb(new element(tag::TBODY));
            tb->flags |= element::ANONYMOUS;
            block::layout_data::push(v, table, tb.get());
            // The new group needs its row group data before the row is pushed, because the push
            // below goes through body->layout.
            settle_kind(v, *tb, block_table_body::instance());
            body = tb.get();
        }
        body->layout->push(v, body, child);
        drop_minmax_dim(v);
        return;
    }
    static const unsigned caption = tag::symbol(tool::chars("caption"), true);
    if (child->tag_id() != caption)
        v.debug_printf(0, 1, "<%s> element is not expected in <table>\n",
                       tag::symbol_name(child->tag_id()).c_str());
    block::layout_data::push(v, table, child);
}

void block_table::layout_data::drop_minmax_dim(view& v) {
    html::layout_data::drop_minmax_dim();
    // Column measures are shared by the row groups, so a change in one group clears them for the
    // whole table.
    for (table_column& c : columns->items)
        c.clear_measures();
    for (const tool::handle<element>& c : children)
        c->layout->drop_minmax_dim();
}

void block_table::layout_data::drop() {
    // The row groups' matrices index the column list cleared below: they
    // are built again with it.
    for (const tool::handle<element>& c : children)
        if (c->is_table_body()) c->drop_layout(nullptr);
    block::layout_data::drop();
    columns->items.clear();
    left_distance = right_distance = 0;
}

// ---- row groups

const void* block_table_body::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

const block_table_body& block_table_body::instance() {
    static const block_table_body k;
    return k;
}

block_table_body::layout_data* block_table_body::body_data_of(const element& el) {
    return el.layout && el.layout->type_id() == layout_data::class_marker()
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

element* block_table_body::setup_on(view& v, element& el) const {
    // Comparing kinds by pointer works because instance() hands out a single object. Data that is
    // already in place is kept, with the rows it holds.
    if (el.kind == this && owns_data(*el.layout)) return &el;
    block::setup_on(v, el);
    // Finding the columns may set up the ancestors, which lay this element
    // out afresh and release the data just made: take whatever it has then.
    tool::handle<html::layout_data> hold(el.layout);
    tool::handle<table_columns> columns = get_col_def(v, &el);
    if (layout_data* d = body_data_of(el)) {
        d->self = &el;
        d->columns = columns;
    }
    return &el;
}

element* block_table_body::get_table(const element& body) {
    element* p = body.layout_parent();
    return p && p->is_table() ? p : nullptr;
}

// A row group whose layout parent is not a table is never fixed, and so takes the general layout
// path.
bool block_table_body::is_fixed(const element& el) const {
    element* t = get_table(el);
    return t && static_cast<const block_table&>(*t->kind).is_fixed();
}

void block_table_body::on_vscrollbar_show(view& v, element& el) const {
    if (element* t = get_table(el)) t->enqueue_style_change(&v, CHANGE_DIMENSION);
}

bool block_table_body::ui_content_children(const element& el, element_list& out) const {
    if (layout_data* d = body_data_of(el))
        for (const row_def& r : d->rows)
            if (r.row) out.push(r.row);
    return true;
}

const block_table_body::cell_entry& block_table_body::layout_data::entry(int row, int col) const {
    static const cell_entry none;
    if (row < 0 || row >= rows.size()) return none;
    const row_def& r = rows[row];
    return col >= 0 && col < r.cells.size() ? r.cells[col] : none;
}

// Rows without an element at the end were created by earlier row spans, and the new row takes the
// first of them. If row 0 has a cell with rowspan 3, rows 1 and 2 already exist; the next row
// becomes row 1, with the covered column already marked.
void block_table_body::layout_data::push(view& v, element* body, element* row) {
    if (!row) return;
    tool::handle<element> hold(row);
    int i = rows.size();
    while (i > 0 && !rows[i - 1].row) --i;
    if (i == rows.size()) rows.push(row_def());
    row_def& r = rows[i];
    r.cells.size(std::max(r.cells.size(), n_cols()));
    r.row = row;
    if (!row->parent.ptr()) row->parent = body;
    row->set_layout_parent(body);
    // The index in the matrix, which similar_neighbour relies on to find the row above.
    row->child_index = i;
    settle_kind(v, *row, block_table_row::instance());
    for (const tool::handle<node>& n : row->children)
        if (n->is_element()) append_cell(v, i, static_cast<element*>(n.get()));
    html::layout_data::drop_minmax_dim();
}

// The cell takes the first column with no cell or marker. In a full row that is one past the end,
// and set_cell_at widens the group.
void block_table_body::layout_data::append_cell(view& v, int row, element* cell) {
    if (row < 0 || row >= rows.size()) return;
    const tool::array<cell_entry>& cells = rows[row].cells;
    int col = 0;
    while (col < cells.size() && cells[col].cell) ++col;
    set_cell_at(v, row, col, cell, table_rowspan(*cell), table_colspan(*cell));
}

void block_table_body::layout_data::set_cell_at(view& v, int row, int col, element* cell,
                                                int rowspan, int colspan) {
    rowspan = std::clamp(rowspan, 1, MAX_SPAN);
    colspan = std::clamp(colspan, 1, MAX_SPAN);
    // Positions the span adds: spill rows, wider columns for every row,
    // covered positions. Past the budget the span is cut to fit.
    auto added = [&](int rs, int cs) {
        // For 2 rows and 3 columns, a 2 by 2 cell at row 1, column 2 gives C = 4, one spill row
        // and one new column: 1 * 4 + 1 * 3 + 4 = 11 positions.
        int64_t C = std::max(n_cols(), col + cs);
        int64_t spill = std::max<int64_t>(0, int64_t(row) + rs - rows.size());
        int64_t wider = std::max<int64_t>(0, int64_t(col) + cs - n_cols());
        int64_t covered = rs > 1 || cs > 1 ? int64_t(rs) * cs : 0;
        return spill * C + wider * (rows.size() + spill) + covered;
    };
    if (span_positions + added(rowspan, colspan) > MAX_SPAN_POSITIONS) {
        // Rows are halved before columns. In a group with one row and no columns, rowspan 20000
        // with colspan 100 would add 5,999,900 positions; the rowspan drops to 2500, adding
        // 749,900, and the colspan stays. A cell cut down to 1 by 1 is placed even when the budget
        // is used up.
        while (rowspan > 1 && span_positions + added(rowspan, colspan) > MAX_SPAN_POSITIONS)
            rowspan = std::max(1, rowspan / 2);
        while (colspan > 1 && span_positions + added(rowspan, colspan) > MAX_SPAN_POSITIONS)
            colspan = std::max(1, colspan / 2);
        if (!span_clipped) {
            span_clipped = true;
            v.debug_printf(0, 1, "a table cell spans more rows and columns than a row group holds; the span is cut\n");
        }
    }
    // Must come before the growth below: added() compares with the current row and column counts,
    // and would find no spill or widening afterwards.
    span_positions += added(rowspan, colspan);
    cell->child_index = col;
    if (col + colspan > n_cols()) {
        columns->items.size(col + colspan);
        for (row_def& r : rows)
            r.cells.size(n_cols());
    }
    while (rows.size() < row + rowspan) {
        rows.push(row_def());
        rows.last().cells.size(n_cols());
    }
    // Another row group may have widened the shared column list since these rows were made, so
    // their length is checked even when this cell adds no column.
    for (int i = row; i < row + rowspan; ++i)
        if (rows[i].cells.size() < n_cols()) rows[i].cells.size(n_cols());
    // The whole rectangle is marked first, replacing what it held, and the real cell is then
    // written over its top left position. In the other order the marker would erase the cell.
    if (rowspan > 1 || colspan > 1) {
        element* marker = table_span_marker();
        for (int i = row; i < row + rowspan; ++i)
            for (int j = col; j < col + colspan; ++j) {
                cell_entry& e = rows[i].cells[j];
                e = cell_entry();
                e.cell = marker;
            }
    }
    cell_entry& e = rows[row].cells[col];
    e.cell = cell;
    e.col0 = col;
    // Both ends are inclusive: a colspan of 3 at column 2 covers columns 2 to 4.
    e.col1 = col + colspan - 1;
    e.row0 = row;
    e.row1 = row + rowspan - 1;
}

void block_table_body::layout_data::drop() {
    // Rows are unlinked while the matrix still holds them; clearing it first would lose the
    // handles needed to reach them.
    for (int i = rows.size(); i-- > 0;)
        if (rows[i].row) rows[i].row->clear_weak_link();
    rows.clear();
    html::layout_data::drop();
}

// Removes trailing rows that no row element ever filled. With 2 rows and a rowspan of 5 in the
// second, the matrix has 6 rows and is cut back to 2.
void block_table_body::fixup_layout(view& v, element& el) const {
    layout_data* d = body_data_of(el);
    if (!d) return;
    int n = d->rows.size();
    while (d->rows.size() && !d->rows.last().row) d->rows.size(d->rows.size() - 1);
    if (d->rows.size() == n) return;
    int last = d->rows.size() - 1;
    for (row_def& r : d->rows)
        for (cell_entry& c : r.cells)
            if (c.cell && c.cell.get() != table_span_marker()) {
                c.row0 = std::max(0, c.row0);
                // The last row must stay inside the trimmed matrix. In the example row1 falls from
                // 5 to 1, equal to row0, so the height pass treats the cell as an ordinary one.
                c.row1 = std::min(last, c.row1);
            }
}

bool block_table_row::is_caret_pos_at(view& v, const element& el, const bookmark& b) const {
    if (b == el.start_pos()) return true;
    // The end position is accepted only for the last sibling; an earlier row offers just its
    // start.
    return b == el.end_pos() && !el.next_sibling_element();
}

element* block_table_row::similar_neighbour(element& el, element* child) const {
    element* body = el.layout_parent();
    if (!child || !body || !body->is_table_body()) return nullptr;
    element* prev = el.prev_sibling_element();
    // The row above is used only when both rows share their style; otherwise its cell says nothing
    // about this one.
    if (!prev || !el.style_shared_with(*prev)) return nullptr;
    return block_table_body::get_cell_at(*body, el.child_index - 1, child->element_index_in_parent());
}

const block_table_row& block_table_row::instance() {
    static const block_table_row k;
    return k;
}

} // namespace html
