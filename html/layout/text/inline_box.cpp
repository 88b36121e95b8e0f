#include "html/layout/text/inline_box.h"
#include <algorithm>
#include "gool/font.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html::tflow {

void measure_inline_block(view& v, element& flow_el, int content_width, element& e) {
    int w = computed_width(v, e, content_width);
    if (e.layout->is_valid() && e.layout->width == w) return;
    gool::geom::size_t<int> box{content_width, 0};
    e.measure_borders_x(v, box);
    e.measure_borders_y(v, box);
    e.set_width(v, w);
    e.set_height(v, computed_height(v, e, box));
}

void get_inline_block_metrics(view& v, element& e, int& ascent, int& descent, int& height) {
    height = e.margin_box(v).height();
    int base = e.layout->baseline;
    if (base == UNDEFINED_INT) {
        ascent = height;
        descent = 0;
        return;
    }
    ascent = std::min(height, e.outer_distance(v).s.y + base);
    descent = height - ascent;
}

int get_baseline_shift(view& v, element& e, element& flow_el) {
    const style* s = e.style.get();
    if (!s || !s->vertical_align.is_defined()) return 0;
    gool::font* f = v.get_font(flow_el.style.get());
    int size = f ? int(f->size) : 0;
    switch (s->vertical_align.raw()) {
    case 4: return size / 3;  // sub
    case 5: return -size / 3; // super
    default: return 0;
    }
}

} // namespace html::tflow
