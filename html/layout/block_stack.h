#pragma once
// html::block_stack (flow "stack"): the children are layers over one
// another in the same content box. Each is fitted into the whole content
// box (html/layout/replace.h) or, along an axis where it carries an "x" or
// "y" attribute (a length that is not a percentage or flex), placed exactly
// there with "width" or "height" for its size. The laid-out children are
// kept in z order: ascending "z-index", document order among equals, so
// the last is drawn on top and hit first.
#include "html/layout/block.h"

namespace html {

class block_stack : public block {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_STACK; }
    bool is_of_kind(const layout_class& k) const override { return &k == this; }

    // Sorts the laid-out children by (z-index, child index); an unset
    // z-index counts 0. The child indexes stay those of document order.
    static void reorder(view& v, element& el);

    void calc_intrinsic_widths(view& v, element& el) const override;
    int layout_width(view& v, element& el, int width) const override;
    int layout_height(view& v, element& el, int height) const override;
    // The topmost child, not a popup, float or positioned layer, that
    // holds the point.
    element* find_child_element(view& v, element& el, gool::geom::point_t<int> p, FIND_MODE m,
                                bool exact) const override;
    void draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p,
                      bool clip) const override;
    // The union of the children's border boxes, from (0, 0)-(1, 1).
    bool get_content_outline(view& v, const element& el,
                             gool::geom::rect_t<int>& out) const override;

    static const block_stack& instance();
};

} // namespace html
