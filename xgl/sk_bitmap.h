#pragma once
// The raster view of a bitmap: an image that draws from and into the
// bitmap's own pixel memory, cached in the bitmap until its pixels change.
#include "platform/cairo/image.h"

namespace gool {
class bitmap;
}

namespace xgl {

// Null for a null bitmap; an empty image for a bitmap without pixels.
tool::handle<raster::image> sk_bitmap(gool::bitmap* b);

} // namespace xgl
