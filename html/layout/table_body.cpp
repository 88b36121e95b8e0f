/*
 * Finds a cell's row and column, and the cell at a position, by counting element children afresh
 * on each call, so text between them takes no number.
 */
#include "html/layout/table_body.h"
#include "html/dom/element.h"

namespace html {

namespace {

// The n-th child element, or null.
element* nth_element(element& parent, int n) {
    for (const tool::handle<node>& c : parent.children)
        if (c->is_element() && n-- == 0) return static_cast<element*>(c.get());
    return nullptr;
}

int element_index(element& parent, const element& child) {
    int i = 0;
    for (const tool::handle<node>& c : parent.children) {
        // The match is tested before counting, so the answer is the number of elements ahead of
        // the child.
        if (c.get() == &child) return i;
        if (c->is_element()) ++i;
    }
    return -1;
}

} // namespace

bool block_table_body::get_cell_rows_cols(view&, element& body, element& cell, int& first_row, int& last_row,
                                          int& first_col, int& last_col) {
    element* row = cell.parent_element();
    if (!row || row->parent_element() != &body) return false;
    // Written before the check below, so the outputs mean something only when the answer is true.
    first_row = last_row = element_index(body, *row);
    first_col = last_col = element_index(*row, cell);
    return first_row >= 0 && first_col >= 0;
}

element* block_table_body::get_cell_at(view&, element& body, int row, int col) {
    if (row < 0 || col < 0) return nullptr;
    element* r = nth_element(body, row);
    return r ? nth_element(*r, col) : nullptr;
}

} // namespace html
