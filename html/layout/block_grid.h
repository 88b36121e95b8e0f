#pragma once
// html::block_grid: children placed into the cells of a grid of tracks.
//
// Three ways to place them: by numbered tracks in the children's left,
// right, top and bottom ("left: 2#" puts a child in the second column); by a
// "row" template listing per column the tags it takes; by a "grid" template
// of named or numbered areas. Each cell tells the column board, then the
// row board, what it needs; declared track lists (flow-columns, flow-rows)
// override single tracks; the boards share the available length.
//
// Grid track k is record k + 1 of its board: record 0 holds only the space
// before the first track and the last record only closes the list, so the
// space after the last track counts in the total as well.
//
// Files: block_grid.cpp (structure, placement, accessors),
// block_grid_layout.cpp (track sizing and layout), block_grid_draw.cpp
// (baselines, geometry, drawing).
#include "html/layout/block.h"
#include "html/layout/spring_board.h"
#include "tool/value.h"

namespace html {

class block_grid : public block {
public:
    // The row of a grid that holds the y coordinate -p.y, by binary search;
    // 0 when no row does. (A table's row groups have their own search.)
    static int find_first_row_to_draw(view& v, const element& grid, gool::geom::point_t<int> p);

    struct cell {
        element* el = nullptr; // not counted: the block's children own it; null for an unclaimed area
        gool::geom::range_t<int> cols{0, 0}; // inclusive
        gool::geom::range_t<int> rows{0, 0};
        tool::value key; // the area's key in a "grid" template
        int32_t x_offset = 0;
        int32_t y_offset = 0;
    };
    struct row_metrics {
        int32_t ascent = 0;
        int32_t descent = 0;
    };

    class layout_data : public block::layout_data {
    public:
        ~layout_data() override;
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        static const void* class_marker();
        void drop() override;

        spring_board cols;
        spring_board rows;
        tool::array<row_metrics> baselines;
        tool::array<cell> cells;
        // Per laid-out child: it holds a cell (a child whose area a later
        // child took holds none and is neither drawn nor hit).
        tool::array<uint8_t> placed;
    };

    LAYOUT_KIND kind() const override { return LAYOUT_GRID; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }

    int n_rows(const element& el) const override;
    int n_cols(const element& el) const override;
    void get_row(const element& el, int row, element_list& out) const override;
    void get_col(const element& el, int col, element_list& out) const override;
    // Track geometry, without the content origin and the content shift.
    bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const override;
    bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const override;
    // A point in the space after a column belongs to that column; in the
    // space after a row, to the next row.
    bool get_row_at(view& v, const element& el, int y, int& row) const override;
    bool get_col_at(view& v, const element& el, int x, int& col) const override;
    // The element of the first cell covering (row, col).
    element* at(const element& el, int row, int col) const override;

    // Builds the cells and the track counts from the template and the
    // children; runs whenever a board has fewer than two entries.
    void init(view& v, element& el) const;

    // Sizing (block_grid_layout.cpp).
    // Prepares both boards for a width and feeds the column demands.
    void setup_rows_and_cols(view& v, element& el, int width) const;
    void calc_intrinsic_widths(view& v, element& el) const override;
    // Solves the columns, places the children across and feeds the row
    // demands; answers the content height needed.
    int layout_width(view& v, element& el, int width) const override;
    // Solves the rows and moves every child into its cell; answers the width.
    int layout_height(view& v, element& el, int height) const override;
    void on_vscrollbar_show(view& v, element& el) const override {}

    // Baselines, hit testing and drawing (block_grid_draw.cpp).
    int inline_baseline(view& v, element& el) const override;
    bool get_inline_block_metrics(view& v, element& el, int& ascent, int& descent,
                                  int& height) const override;
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override {
        return find_child_element_generic(v, el, p, m, exact);
    }
    bool is_laid_out_child(const element& el, const element& child) const override;
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override {
        draw_content_generic(v, g, el, p, clip);
    }

    static layout_data* grid_data_of(const element& el);
    static const block_grid& instance();

    // Boards in grid terms: a board of E entries has E + 1 records; grid
    // track k is record k + 1. New and reset records ask for nothing.
    static int entries(const spring_board& b);
    static void grow(spring_board& b, int n_entries);
    static void reset(spring_board& b);
    static void fresh(spring_board::record& r);

private:
    void init_plain(view& v, element& el, layout_data& d) const;
    void init_rows(view& v, element& el, layout_data& d) const;
    void init_grid(view& v, element& el, layout_data& d) const;
    void check_ranges(view& v, element& el, layout_data& d, element& child,
                      gool::geom::range_t<int>& rows, gool::geom::range_t<int>& cols) const;
};

// The declared track list with its repeat(n, value) items expanded; no
// more than `limit` items come out, so a huge count costs nothing.
tool::array<tool::value> expand_rowcol_list(tool::slice<tool::value> items, int limit);


// A board's tracks: records less the leading and the closing one.
inline int grid_tracks(const spring_board& b) { return b.size() < 3 ? 0 : b.size() - 2; }

} // namespace html
