#include "xgl/sk_bitmap.h"
#include "gool/bitmap.h"
#include "tool/blob.h"

namespace xgl {

tool::handle<raster::image> sk_bitmap(gool::bitmap* b) {
    if (!b) return {};
    auto* cached = dynamic_cast<raster::image*>(b->backend_cache.get());
    if (cached && b->backend_synced_change == b->change_count()) return cached;
    gool::bitmap::bits bits = b->get_bits();
    // The store stays alive with the view: a bitmap that replaces its store
    // later leaves this view drawing the old pixels, never freed memory.
    tool::handle<raster::image> view = bits.pixels
        ? raster::image::wrap(bits.pixels, bits.width, bits.height, b->pixel_store())
        : raster::image::make(0, 0);
    b->backend_cache = view.get();
    b->backend_synced_change = b->change_count();
    return view;
}

} // namespace xgl
