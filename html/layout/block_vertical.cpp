#include "html/layout/block_vertical.h"
#include <cstdlib>
#include "html/dom/element.h"

namespace html {

const block_vertical& block_vertical::instance() {
    static const block_vertical k;
    return k;
}

const null_layout& null_layout::instance() {
    static const null_layout k;
    return k;
}

int null_layout::layout_width(view& v, element& el, int width) const {
    html::layout_data& d = *el.layout;
    d.width = width;
    d.laid_out_width = std::abs(el.client_rect(v).width());
    d.laid_out_height = 0;
    d.min_content_width = 0;
    d.min_content_height = UNDEFINED_INT;
    d.max_content_height = UNDEFINED_INT;
    return 0;
}

int null_layout::layout_height(view& v, element& el, int height) const {
    html::layout_data& d = *el.layout;
    d.height = height;
    int h = std::abs(el.client_rect(v).height());
    if (d.laid_out_height != h) d.laid_out_height = h;
    return d.width;
}

} // namespace html
