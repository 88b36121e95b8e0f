#pragma once
// html::block_vertical_wrap: children stacked top to bottom and wrapped into
// further columns. A container that does not scroll horizontally fits as
// many columns as its widest child allows and deals the children out
// evenly; one that scrolls ends a column where the next child would pass
// its content height and goes on to the right (to the left right to left).
// Inside a column the height is shared as in the vertical flow.
#include "html/layout/block_vertical.h"

namespace html {

class block_vertical_wrap : public block_vertical {
public:
    struct column {
        int32_t first = 0;
        int32_t last = -1; // inclusive; empty when below first
    };
    class layout_data : public block::layout_data {
    public:
        const void* type_id() const override { return class_marker(); }
        bool is_of_type(const void* m) const override {
            return m == class_marker() || m == block::layout_data::class_marker();
        }
        static const void* class_marker();
        tool::array<column> columns;
    };

    LAYOUT_KIND kind() const override { return LAYOUT_VERTICAL_WRAP; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    html::layout_data* create_data() const override { return new layout_data(); }
    bool owns_data(const html::layout_data& d) const override {
        return d.is_of_type(layout_data::class_marker());
    }

    // Lays the columns out; answers the height the content needs (count
    // mode) or the height limit (scrolling).
    int layout_width(view& v, element& el, int width) const override;
    // Lays the columns out for the height; answers the min-content width.
    int layout_height(view& v, element& el, int height) const override;
    void calc_intrinsic_widths(view& v, element& el) const override;
    // 150 when the style gives no height.
    int declared_height(view& v, element& el) const override;

    // Rows and columns follow the columns of children.
    int n_rows(const element& el) const override;
    int n_cols(const element& el) const override;
    void get_row(const element& el, int row, element_list& out) const override;
    void get_col(const element& el, int col, element_list& out) const override;
    bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const override;
    bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const override;
    // The column whose children's margin boxes span x.
    bool get_col_at(view& v, const element& el, int x, int& col) const override;
    element* at(const element& el, int row, int col) const override;

    // Columns start at the top again, so the children's boxes are not
    // ordered by y: hit testing and painting look at every child.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override {
        return find_child_element_generic(v, el, p, m, exact);
    }
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override {
        draw_content_generic(v, g, el, p, clip);
    }

    int do_layout(view& v, element& el, bool intrinsic) const;
    // Lays children first..last (inclusive) out in a column at the origin;
    // answers the column's height.
    int layout_column(view& v, element& el, int first, int last, gool::geom::point_t<int> origin,
                      int column_width) const;

    static layout_data* wrap_data_of(const element& el);
    static const block_vertical_wrap& instance();
};

} // namespace html
