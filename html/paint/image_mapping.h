#pragma once
// The image variant a style's "mapping" asks for one of its image parts.
#include "tool/resource.h"

namespace gool {
class image;
}

namespace html {

class style;

// First bits of the 3-bit "mapping" groups of the image parts.
enum : int { BACKGROUND_MAPPING_SHIFT = 12, FOREGROUND_MAPPING_SHIFT = 18, LIST_IMAGE_MAPPING_SHIFT = 21 };

// The image mirrored left to right or turned top to right when the group at
// `shift` asks for it and the image has that variant; else the image.
tool::handle<gool::image> mapped_image(tool::handle<gool::image> img, const style& st, int shift);

} // namespace html
