/*
 * Sizes an inline block for the text flow around it. measure_inline_block resolves the width
 * first, measures the borders against the box that inline_block_base gives, then sets the width
 * and last the height.
 */
#include "html/layout/text/inline_box.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html::tflow {

gool::geom::size_t<int> inline_block_base(view& v, element& flow_el, int content_width) {
    // An anonymous paragraph stands for its container's text: the height is
    // the container's.
    element* box = flow_el.is_anonymous_text() && flow_el.parent.ptr() ? flow_el.parent.ptr() : &flow_el;
    return {content_width, is_defined_height(v, *box) ? known_height(v, *box) : 0};
}

void measure_inline_block(view& v, element& flow_el, int content_width, element& e) {
    int w = computed_width(v, e, content_width);
    // A matching width is not enough: a layout that is no longer valid is measured again.
    if (e.layout->is_valid() && e.layout->width == w) return;
    gool::geom::size_t<int> box = inline_block_base(v, flow_el, content_width);
    e.measure_borders_x(v, box);
    e.measure_borders_y(v, box);
    e.set_width(v, w);
    e.set_height(v, computed_height(v, e, box));
}

} // namespace html::tflow
