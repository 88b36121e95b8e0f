#pragma once
// What selections ask of a table body: where a cell stands and which cell
// stands at a row and column.
// todo: table layout answers with spans from its cell grid; until then
// this stand-in counts the body's child elements as rows and their child
// elements as cells, one row and one column each.
#include "html/dom/types.h"

namespace html {

class block_table_body {
public:
    // The rows and columns the cell covers (first and last, inclusive);
    // false when the cell is not a cell of the body.
    static bool get_cell_rows_cols(view& v, element& body, element& cell, int& first_row, int& last_row,
                                   int& first_col, int& last_col);
    // The cell covering (row, col), or null.
    static element* get_cell_at(view& v, element& body, int row, int col);
};

} // namespace html
