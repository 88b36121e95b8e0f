/*
 * Paints a cross-fade by drawing the first image and then the second over it, with the caller's
 * opacity split between them by progress. Integer rectangles are converted and forwarded to the
 * float draw, and either image may be missing. No bitmap is produced, so users have to paint
 * through draw or expand.
 */
#include "gool/morphing_image.h"
#include <algorithm>
#include "gool/bitmap.h"
#include "gool/graphics.h"

namespace gool {

morphing_image::morphing_image(image* f, image* t, float p) : from(f), to(t), progress(p) {}

morphing_image::~morphing_image() = default;

tool::handle<bitmap> morphing_image::get_bitmap(graphics*, sizei) { return {}; }

void morphing_image::draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    draw(g, geom::rect_t<float>(float(dst.s.x), float(dst.s.y), float(dst.e.x), float(dst.e.y)), src, opacity);
}

void morphing_image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    // An undershooting or overshooting curve never wraps the byte.
    const unsigned k = progress > 1 ? 255u : unsigned(std::max(progress, 0.0f) * 255.0f);
    // With progress 0.25 and opacity 200, k is 63: the first image gets 192 * 200 / 255 = 150, the
    // second 49.
    if (from) from->draw(g, dst, src, uint8_t(((255u - k) * opacity) / 255u));
    if (to) to->draw(g, dst, src, uint8_t((k * opacity) / 255u));
}

void morphing_image::expand(graphics* g, const recti& dst, const SECTION_DEFS& defs, const recti& src) {
    if (from) from->expand(g, dst, defs, src);
    if (to) to->expand(g, dst, defs, src);
}

geom::size_t<int> morphing_image::dim() const {
    geom::size_t<int> a = from ? from->dim() : geom::size_t<int>(), b = to ? to->dim() : geom::size_t<int>();
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

void morphing_image::drop_cache() {
    if (from) from->drop_cache();
    if (to) to->drop_cache();
}

} // namespace gool
