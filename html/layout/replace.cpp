#include "html/layout/replace.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"

namespace html {

int replace_h(view& v, element* el, int width, bool flag, int h_align) {
    return el->set_border_width(v, width);
}

int replace_v(view& v, element* el, int height, bool flag, int v_align, int baseline) {
    return el->set_border_height(v, height);
}

} // namespace html
