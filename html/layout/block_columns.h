#pragma once
// html::block_columns: a vertical flow of children poured into side-by-side
// columns of the element's client height. A column ends where the next
// child would pass that height, or where "clear" asks for a break (before
// the child, or after the previous one). Inside a column the height is
// shared as in the vertical flow. No flow keyword selects this kind yet:
// "columns" still lays out as a plain block.
#include "html/layout/block_vertical.h"

namespace html {

class block_columns : public block_vertical {
public:
    // Answers the vertical-wrap id: the kind has no id of its own in the
    // kind switch.
    LAYOUT_KIND kind() const override { return LAYOUT_VERTICAL_WRAP; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    // Always re-types and installs a fresh block layout data.
    element* setup_on(view& v, element& el) const override;

    // Stores the width, lays the columns out; answers the min-content height.
    int layout_width(view& v, element& el, int width) const override;
    // Stores the height, lays the columns out; answers the min-content width.
    int layout_height(view& v, element& el, int height) const override;
    void calc_intrinsic_widths(view& v, element& el) const override {
        block::calc_intrinsic_widths(v, el);
    }

    // Deals the children out into columns and lays every column out.
    void do_layout(view& v, element& el) const;
    // Lays the children first..end-1 out as one column at x.
    void layout_column(view& v, element& el, int first, int end, int x) const;

    static const block_columns& instance();
};

} // namespace html
