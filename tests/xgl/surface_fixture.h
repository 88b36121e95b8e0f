#pragma once
// A raster surface over a small image whose pixels the tests read back.
#include <gtest/gtest.h>
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"

namespace test {

// Premultiplied channel at `shift` (24 alpha, 16 red, 8 green, 0 blue).
inline int channel(uint32_t px, int shift) { return int((px >> shift) & 0xFF); }

struct surface_fixture : testing::Test {
    static constexpr int side = 60;
    tool::handle<raster::image> img = raster::image::make(side, side);
    raster::surface_canvas canvas{img};
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, true);

    uint32_t at(int x, int y) {
        canvas.flush();
        return img->pixel(x, y);
    }
    int alpha(int x, int y) { return channel(at(x, y), 24); }
    void expect_px(int x, int y, uint32_t want, int tolerance = 2) {
        uint32_t got = at(x, y);
        for (int s = 0; s < 32; s += 8)
            EXPECT_NEAR(channel(got, s), channel(want, s), tolerance)
                << "at " << x << "," << y << std::hex << " got " << got << " want " << want;
    }
};

} // namespace test
