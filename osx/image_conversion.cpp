/*
 * Hands out a bitmap's pixels either as the view shared with the raster back end or as a private
 * copy.
 */
#include "osx/image_conversion.h"
#include <cstring>
#include "gool/bitmap.h"
#include "tool/mutex.h"
#include "xgl/sk_bitmap.h"

namespace osx {

tool::handle<raster::image> osx_image(gool::bitmap* b) { return xgl::sk_bitmap(b); }

tool::handle<raster::image> osx_ttb_image(gool::bitmap* b) {
    if (!b || !b->has_pixels()) return {};
    tool::critical_section guard(tool::lock());
    gool::sizei d = b->dim();
    tool::handle<raster::image> copy = raster::image::make(d.x, d.y);
    if (!copy || !copy->pixels()) return {};
    for (int y = 0; y < d.y; ++y) {
        tool::slice<gool::argb> row = b->row(y);
        // A row of unexpected length is skipped, which keeps memcpy inside both buffers; 4 is the
        // bytes per pixel.
        if (row.length == size_t(d.x)) std::memcpy(copy->pixels() + size_t(y) * d.x, row.start, row.length * 4);
    }
    copy->notify_changed();
    return copy;
}

} // namespace osx
