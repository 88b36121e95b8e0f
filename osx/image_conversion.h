#pragma once
// Bitmaps as the platform surface draws them. Bitmaps are kept top row first
// on both back ends, so the platform image of a bitmap is the raster back
// end's cached view of its pixels (one cache for both), and the top-first
// copy is a plain copy in row order.
#include "platform/cairo/image.h"

namespace gool {
class bitmap;
}

namespace osx {

// The bitmap's pixels as an image, made again only after the pixels change.
// Null for a null bitmap; an empty image for a bitmap without pixels.
tool::handle<raster::image> osx_image(gool::bitmap* b);
// A copy of the pixels with its own memory, top row first, read under the
// process-wide lock; null for a null bitmap or one without pixels.
tool::handle<raster::image> osx_ttb_image(gool::bitmap* b);

} // namespace osx
