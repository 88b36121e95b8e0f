#include "html/view/out_of_flow.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html {

void measure_out_of_flow(view& v, element* el) {
    if (!el) return;
    gool::geom::size_t<int> box = v.client_dim();
    el->measure_borders_x(v, box);
    el->measure_borders_y(v, box);
    el->set_width(v, computed_width(v, *el, box.x));
    el->set_height(v, computed_height(v, *el, box));
}

} // namespace html
