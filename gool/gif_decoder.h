#pragma once
// The engine's own decoder of GIF 87a and 89a files.
#include "gool/image.h"

namespace gool {

// Decodes every frame into a gool::animated_image (one bitmap per frame, also
// for single-frame files). True when at least one frame was decoded and none
// failed; `out` then holds the animation. On false `out` is empty.
bool decode_gif(const unsigned char* data, unsigned long length, tool::handle<image>& out);

} // namespace gool
