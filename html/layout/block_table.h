#pragma once
// Tables. A table (flow "table", or "table-fixed": html::block_table and
// html::block_table_fixed) is a vertical block of row groups and captions;
// a row group (html::block_table_body) keeps its rows and the matrix of
// their cells, and every row group of a table shares the table's column
// list. A row (html::block_table_row) is placed by its row group; a cell is
// any element in a row and keeps its own kind.
//
// Files: table_structure.cpp (children, rows, cells, spans), table_columns.cpp
// (column widths), table_rows.cpp (row heights, placing rows and cells),
// table_draw.cpp (drawing, hit testing, matrix queries).
//
// Spans are clamped to 1..20000 per axis, and the positions spans add to a
// row group (spill rows below the last row, columns widened by a colspan,
// covered positions) stop at about a million: a span past that is clipped
// and reported once.
#include "html/css/size_v.h"
#include "html/layout/block_vertical.h"
#include "tool/weak.h"

namespace html {

// One column of a table, shared by its row groups.
struct table_column {
    int32_t min = UNDEFINED_INT; // cell extras included
    int32_t max = UNDEFINED_INT;
    int32_t flex = UNDEFINED_INT; // thousandths of the available width
    int32_t width = 0;            // by the last layout
    int32_t x = 0;                // from the row group's content origin
    void clear_measures() { min = max = flex = UNDEFINED_INT; }
};

class table_columns : public tool::resource {
public:
    tool::array<table_column> items;
    int size() const { return items.size(); }
    // The column, or a shared empty one out of range.
    const table_column& at(int i) const;
};

class block_table : public block_vertical {
public:
    class layout_data : public block::layout_data {
    public:
        layout_data();
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        static const void* class_marker();

        // Places a child: row groups by their tag, rows into the last row
        // group (a synthesized TBODY when the last child is none), captions
        // and unexpected children (reported) as block children.
        void push(view& v, element* table, element* child) override;
        void drop() override;
        // The index just after the last child that is not a TFOOT.
        int get_tbody_index_for_insertion() const;
        void insert_element(view& v, element* table, element* child, int index);
        // The table's, the columns' and every child's intrinsic measures.
        void drop_minmax_dim(view& v);

        tool::handle<table_columns> columns;
        int32_t left_distance = 0; // the largest margin distances of the children
        int32_t right_distance = 0;
    };

    LAYOUT_KIND kind() const override { return LAYOUT_TABLE; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.type_id() == layout_data::class_marker();
    }
    virtual bool is_fixed() const { return false; }

    void calc_intrinsic_widths(view& v, element& el) const override;
    // Gives every column its width and x before the children are placed.
    void layout_width_start(view& v, element& el, int width) const override;
    // The vertical search, always deep.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override {
        return find_child_element_vertical(v, el, p, m, true);
    }
    // The point kept strictly inside the content box, then the block's search.
    bookmark find_text_pos(view& v, element& el, gool::geom::point_t<int> p,
                           FIND_MODE m) const override;
    // In the collapsing model the content box starts in the middle of the
    // border: the outer padding becomes minus half the border.
    void adjust_borders(view& v, element& el, bool vertical) const override;

    static layout_data* table_data_of(const element& el);
    static const block_table& instance();
};

class block_table_fixed : public block_table {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_TABLE_FIXED; }
    bool is_fixed() const override { return true; }
    static const block_table_fixed& instance();
};

class block_table_body : public block {
public:
    // One cell of the matrix: the cell at its top-left position, the span
    // marker over the rest of a span, nothing elsewhere.
    struct cell_entry {
        tool::handle<element> cell;
        int32_t col0 = 0, col1 = -1, row0 = 0, row1 = -1;
    };
    struct row_def {
        int32_t min = UNDEFINED_INT, max = UNDEFINED_INT, flex = UNDEFINED_INT;
        int32_t height = 0;
        int32_t y = 0;
        tool::handle<element> row; // empty for a spill row
        int32_t box_height = 0;
        bool laid_out = false;
        tool::array<cell_entry> cells;
    };

    class layout_data : public html::layout_data {
    public:
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override { return m == class_marker(); }
        static const void* class_marker();

        // Places a row after the last row that has an element, then its cells.
        void push(view& v, element* body, element* row) override;
        void drop() override;
        void append_cell(view& v, int row, element* cell);
        void set_cell_at(view& v, int row, int col, element* cell, int rowspan, int colspan);
        int n_cols() const { return columns ? columns->size() : 0; }
        // The entry, or a shared empty one out of range.
        const cell_entry& entry(int row, int col) const;

        tool::handle<table_columns> columns;
        tool::array<row_def> rows;
        tool::weak_handle<element> self;
        int64_t span_positions = 0; // positions spans added so far
        bool span_clipped = false;  // reported once
    };

    LAYOUT_KIND kind() const override { return LAYOUT_TABLE_BODY; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    element* setup_on(view& v, element& el) const override;
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.type_id() == layout_data::class_marker();
    }
    bool ui_content_children(const element& el, element_list& out) const override;
    void fixup_layout(view& v, element& el) const override;

    void calc_intrinsic_widths(view& v, element& el) const override;
    int layout_width(view& v, element& el, int width) const override;
    int layout_height(view& v, element& el, int height) const override;
    int layout_width_fixed(view& v, element& el, int width) const;
    int layout_height_fixed(view& v, element& el, int height) const;

    // Matrix queries.
    int n_rows(const element& el) const override;
    int n_cols(const element& el) const override;
    void get_row(const element& el, int row, element_list& out) const override;
    void get_col(const element& el, int col, element_list& out) const override;
    bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const override;
    bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const override;
    bool get_row_at(view& v, const element& el, int y, int& row) const override;
    bool get_col_at(view& v, const element& el, int x, int& col) const override;
    element* at(const element& el, int row, int col) const override;
    static element* get_cell_at(const element& body, int row, int col);
    // The cell covering (row, col) through a span, with its ranges.
    static element* get_actual_cell_at(const element& body, int row, int col,
                                       gool::geom::range_t<int>& rows,
                                       gool::geom::range_t<int>& cols);
    // The rows and columns of the cell holding `n`, from its attributes;
    // false unless the cell's row is a child element of this row group.
    static bool get_cell_rows_cols(const element& body, const node* n, int& first_row,
                                   int& last_row, int& first_col, int& last_col);
    // The row group of a cell.
    static element* of(const element& cell);

    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override;
    bookmark find_text_pos(view& v, element& el, gool::geom::point_t<int> p,
                           FIND_MODE m) const override;
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override;

    // A scrollbar of the row group came or went: the table measures again.
    void on_vscrollbar_show(view& v, element& el) const override;

    // The first row whose bottom is below the point's y (binary search);
    // the last row when all lie above, 0 without rows.
    static int find_first_row_to_draw(view& v, const element& body, gool::geom::point_t<int> p);

    bool is_fixed(const element& el) const;
    static element* get_table(const element& body);
    static layout_data* body_data_of(const element& el);
    static const block_table_body& instance();
};

class block_table_row : public layout_class {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_TABLE_ROW; }
    bool is_layout_container() const override { return true; }
    // The row's start, and the end of the last row of its parent.
    bool is_caret_pos_at(view& v, const element& el, const bookmark& b) const override;
    // A cell shares the style of the cell above it, once the row and the
    // row before it could share theirs; none in the first row.
    element* similar_neighbour(element& el, element* child) const override;
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override;
    static const block_table_row& instance();
};

// The span marker: the entry of every position a span covers but its top-left.
element* table_span_marker();
// "rowspan" / "colspan" clamped to 1..20000.
int table_rowspan(const element& cell);
int table_colspan(const element& cell);
// The column list of the table above a row group (tables not set up yet are
// set up first); a fresh list when there is none.
tool::handle<table_columns> get_col_def(view& v, element* body);
// Display table-row or flow kind 11; display table-body (or a synonym) or kind 12.
bool is_row(view& v, const element& el);
bool is_tbody(view& v, const element& el);
// No element, display unset or none, visibility collapse or none, or
// positioned out of the flow: takes no room in the matrix layouts.
bool out_of_flow(view& v, const element* el);
// The flexible share of a length: a percentage 10 per whole percent, a flex
// length its thousandths (at least 0), anything else 0.
int vflex(const size_v& len);
// The spacing between cells: 0 when borders collapse, else border-spacing.
int cell_spacing_x(view& v, element* el, int unused = 0);
int cell_spacing_y(view& v, element* el, int unused = 0);

} // namespace html
