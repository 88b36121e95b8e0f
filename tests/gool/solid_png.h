#pragma once
// The bytes of a PNG file of one colour, for tests that serve an image.
#include <string>
#include "gool/bitmap.h"

namespace gool_test {

inline std::string solid_png(gool::sizei size, gool::argb colour) {
    tool::handle<gool::bitmap> b = new gool::bitmap(size, false);
    for (gool::argb& p : b->pixels_for_write()) p = colour;
    tool::array<unsigned char> out;
    b->save(out, gool::image::PNG, 0);
    return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
}

} // namespace gool_test
