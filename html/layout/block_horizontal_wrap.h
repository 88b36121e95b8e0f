#pragma once
// html::block_horizontal_wrap (flow "horizontal-wrap", "horizontal-flow",
// "h-flow"): the in-flow children stand left to right and a new row starts
// when the next child would not fit or "clear" asks for a break. Each row is
// laid out like a small horizontal flow (html/layout/block_horizontal.h);
// the rows stack with border-spacing-y between them and share the height by
// springs, rows with flexible-height children growing.
//
//   five 100px children in 250px: rows of 2, 2 and 1
#include "html/layout/block.h"

namespace html {

class block_horizontal_wrap : public block {
public:
    // One row: children first..last (inclusive) of the laid-out list.
    struct row_def {
        int32_t first = 0;
        int32_t last = -1;
        int32_t y = 0;      // from the element's top, by the height layout
        int32_t height = 0; // the final height, by the height layout
        int32_t min_height = 0;
        int32_t max_height = UNDEFINED_INT; // none when no child has one
        int32_t baseline = UNDEFINED_INT;   // from the row's top
        int32_t flex = UNDEFINED_INT;       // largest flexible "height" weight
    };

    class layout_data : public block::layout_data {
    public:
        const void* type_id() const override { return class_marker(); }
        // Its own marker and the block's: it is block data too.
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        static const void* class_marker();
        // The row, or a shared empty one out of range.
        const row_def& row(int i) const;

        tool::array<row_def> rows;
        // The largest in-flow child minimum (maximum) width, outer borders,
        // paddings and the gap before it included.
        int32_t max_child_min = UNDEFINED_INT;
        int32_t max_child_max = UNDEFINED_INT;
    };

    LAYOUT_KIND kind() const override { return LAYOUT_HORIZONTAL_WRAP; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.type_id() == layout_data::class_marker();
    }
    bool is_horizontal_flow() const override { return true; }

    void calc_intrinsic_widths(view& v, element& el) const override;
    // Breaks the children into rows and lays each out; answers the height.
    int layout_width(view& v, element& el, int width) const override;
    // Shares the height among the rows and fits the children; answers the width.
    int layout_height(view& v, element& el, int height) const override;

    int n_rows(const element& el) const override;
    int n_cols(const element& el) const override;
    void get_row(const element& el, int row, element_list& out) const override;
    void get_col(const element& el, int col, element_list& out) const override;
    bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const override;
    bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const override;
    bool get_row_at(view& v, const element& el, int y, int& row) const override;
    // Not supported: false.
    bool get_col_at(view& v, const element& el, int x, int& col) const override { return false; }
    element* at(const element& el, int row, int col) const override;

    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override {
        return find_child_element_generic(v, el, p, m, exact);
    }
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override {
        draw_content_generic(v, g, el, p, clip);
    }

    static layout_data* wrap_data_of(const element& el);
    static const block_horizontal_wrap& instance();
};

// Lays out the children [first, end) of the wrap as one row; the row's
// height, maximum height (UNDEFINED_INT: none), baseline and flex weight
// (UNDEFINED_INT: none) come out.
void layout_row(view& v, element& wrap, const style& container, int first, int end, int& height,
                int& max_height, int& baseline, int& flex);

// The style of the element's previous layout sibling; the shared empty
// style without one.
const style& prev_element_style(view& v, const element& el);

} // namespace html
