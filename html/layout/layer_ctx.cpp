// The cached content layer. todo: the cache; until it exists the content
// is painted directly.
#include "html/layout/layer_ctx.h"
#include "html/paint/element_paint.h"

namespace html {

void layer_ctx::draw_content(view& v, element& el, gool::graphics* g, gool::geom::point_t<int> origin, bool animate) {
    draw_element_content(el, v, g, origin, animate);
}

} // namespace html
