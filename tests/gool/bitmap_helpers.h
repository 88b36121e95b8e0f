#pragma once
// Small bitmaps written and read pixel by pixel.
#include <gtest/gtest.h>
#include <vector>
#include "gool/bitmap.h"

namespace test {

// A bitmap of w × h pixels, rows top-down.
inline tool::handle<gool::bitmap> make_bitmap(int w, int h, std::vector<gool::argb> px, bool transparent = true) {
    tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), transparent);
    EXPECT_TRUE(b->set_pixels(tool::slice<gool::argb>(px.data(), px.size()), true));
    return b;
}

inline std::vector<gool::argb> pixels_of(gool::bitmap* b) {
    tool::slice<gool::argb> p = b->pixel_data();
    return std::vector<gool::argb>(p.begin(), p.end());
}

} // namespace test
