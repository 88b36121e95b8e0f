#pragma once
// html::block_horizontal (flow "horizontal"): the in-flow children stand in
// one row. The content width is shared among the children, their margins,
// borders and paddings, the gaps between them and the container's own inner
// border and padding by springs, so that any of them may be flexible ("*");
// children without a width grow towards their preferred width (weight ten
// units) before flexible ones share what is left. Each child is then fitted
// vertically into the row (html/layout/replace.h), aligned by its vertical
// alignment and a common baseline. A right-to-left row is the mirror of a
// left-to-right one: every pass walks the children from the last.
//
// Also here: the margin operations and the gap between neighbours that the
// wrapping rows share.
#include "html/css/size_v.h"
#include "html/layout/block.h"

namespace html {

class block_horizontal : public block {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_HORIZONTAL; }
    // Only itself: re-typing a row to a block must change it.
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    bool is_horizontal_flow() const override { return true; }

    void calc_intrinsic_widths(view& v, element& el) const override;
    // Lays the row out in the width; answers the height the row needs.
    int layout_width(view& v, element& el, int width) const override;
    // Fits every child into the content height; answers the width.
    int layout_height(view& v, element& el, int height) const override;
    // The baseline of the first in-flow child, or the bottom of the content
    // box of a scrolling container of definite height.
    int inline_baseline(view& v, element& el) const override;

    // One row of children; skipped ones count as columns.
    int n_rows(const element& el) const override { return 1; }
    int n_cols(const element& el) const override { return n_ui_children(el); }
    void get_row(const element& el, int row, element_list& out) const override;
    void get_col(const element& el, int col, element_list& out) const override;
    bool get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const override;
    bool get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const override;
    bool get_row_at(view& v, const element& el, int y, int& row) const override;
    bool get_col_at(view& v, const element& el, int x, int& col) const override;
    element* at(const element& el, int row, int col) const override;

    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override {
        return find_child_element_generic(v, el, p, m, exact);
    }
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override {
        draw_content_generic(v, g, el, p, clip);
    }

    static const block_horizontal& instance();
};

// An element's measured left (right) margin and, when the margin is in
// flex units, its weight (else 0); `spare` is always 0.
void calc_margin_left(view& v, element* el, int& margin, int& weight, int& spare);
void calc_margin_right(view& v, element* el, int& margin, int& weight, int& spare);

// The gap before `next` in a row of `container`, after `prev` (null at the
// row's start; `next` null at its end): the two margins collapse, and with
// both neighbours border-spacing-x collapses with them like one more
// margin. {pixels, UNDEFINED_INT, weight}; all UNDEFINED_INT when the gap
// disappears (a leading or trailing margin that passes through the
// container's edge) or there is no neighbour at all.
//   margins 10 and 20, spacing 15: 20; margins -5 and 20: 15
size_v::px_spring overlapping_x(view& v, element* container, element* prev, element* next);

} // namespace html
