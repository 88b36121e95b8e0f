#pragma once
// A raster-back-end application for the length of a test.
#include <gtest/gtest.h>
#include "xgl/application.h"
#include "xgl/font.h"

namespace test {

struct with_xgl_application : testing::Test {
    tool::handle<xgl::application> app = new xgl::application();

    tool::handle<xgl::font> make_font(const char16_t* family, float size, unsigned weight = 400, bool italic = false) {
        tool::handle<gool::font> f = app->create_font(family, size, weight, italic, gool::FONT_RENDERING_SNAP_PIXEL);
        return static_cast<xgl::font*>(f.get());
    }
};

} // namespace test
