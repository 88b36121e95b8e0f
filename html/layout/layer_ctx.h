#pragma once
// html::layer_ctx: an element's cached content layer, held by value in its
// layout data: one counted handle to the cached layer image, or none.
// todo: the layer cache fills it in; until then the content is painted
// straight through.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace gool {
class graphics;
}

namespace html {

struct layer_ctx {
    // Paints the element's content layer through the cached layer.
    void draw_content(view& v, element& el, gool::graphics* g, gool::geom::point_t<int> origin, bool animate);

    tool::handle<tool::resource> image;
};

} // namespace html
