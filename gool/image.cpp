#include "gool/image.h"
#include "gool/graphics.h"

namespace gool {

void image::draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (dst.is_empty() || src.is_empty()) return;
    g->do_draw(this, geom::rect_t<float>(dst), src, opacity);
}

void image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (dst.is_empty() || src.is_empty()) return;
    g->do_draw(this, dst, src, opacity);
}

} // namespace gool
