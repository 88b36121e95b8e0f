#pragma once
// Where drawing landed on a raster image: the columns holding an opaque
// pixel of one colour.
#include <gtest/gtest.h>
#include <algorithm>
#include <utility>
#include "platform/cairo/image.h"

namespace test {

// The first and last column with an opaque pixel of the colour (alpha
// ignored); (width, -1) when there is none.
inline std::pair<int, int> columns_of(raster::image& img, int w, int h, uint32_t rgb) {
    int lo = w, hi = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t px = img.pixel(x, y);
            if (px >> 24 == 0xFF && (px & 0xFFFFFF) == rgb) lo = std::min(lo, x), hi = std::max(hi, x);
        }
    return {lo, hi};
}

// Both colours were drawn, `left` wholly left of column `at`, `right` from it on.
inline void expect_split_at(raster::image& img, int w, int h, uint32_t left, uint32_t right, int at) {
    auto [left_lo, left_hi] = columns_of(img, w, h, left);
    auto [right_lo, right_hi] = columns_of(img, w, h, right);
    ASSERT_LE(left_lo, left_hi);
    ASSERT_LE(right_lo, right_hi);
    EXPECT_LT(left_hi, at);
    EXPECT_GE(right_lo, at);
}

} // namespace test
