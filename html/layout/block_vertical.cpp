/*
 * Chooses between two height passes for a vertical container, and gives null_layout width and
 * height passes that record the container's own sizes without laying out any child.
 */
#include "html/layout/block_vertical.h"
#include <cstdlib>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/vertical_springs.h"

namespace html {

const block_vertical& block_vertical::instance() {
    static const block_vertical k;
    return k;
}

int block_vertical::layout_height(view& v, element& el, int height) const {
    const layout_data* bd = data_of(el);
    // Missing data or an empty child list also goes to the flex pass, so the checks further down
    // can count on at least one child.
    if (!bd || bd->flex_height || bd->children.size() == 0 || bd->placed_plain_until < bd->children.size())
        return layout_height_flex(v, el, height);
    const style& s = *el.style;
    for (int side : {SIDE_TOP, SIDE_BOTTOM})
        if (s.padding[side].is_flex() || s.border_width_value(side).is_flex()) return layout_height_flex(v, el, height);
    if (vsprings::content_alignment(s) != VALIGN_TOP) return layout_height_flex(v, el, height);
    return layout_height_std(v, el, height);
}

const null_layout& null_layout::instance() {
    static const null_layout k;
    return k;
}

int null_layout::layout_width(view& v, element& el, int width) const {
    html::layout_data& d = *el.layout;
    d.width = width;
    // The absolute value keeps the stored size from going negative when the client box is
    // inverted.
    d.laid_out_width = std::abs(el.client_rect(v).width());
    d.laid_out_height = 0;
    d.min_content_width = 0;
    d.min_content_height = UNDEFINED_INT;
    d.max_content_height = UNDEFINED_INT;
    return 0;
}

// Needs layout_width to have run before, since the answer is the width stored there.
int null_layout::layout_height(view& v, element& el, int height) const {
    html::layout_data& d = *el.layout;
    d.height = height;
    int h = std::abs(el.client_rect(v).height());
    if (d.laid_out_height != h) d.laid_out_height = h;
    return d.width;
}

} // namespace html
