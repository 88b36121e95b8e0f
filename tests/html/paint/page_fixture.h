#pragma once
// A small page in a headless window of the given size, shaped and painted
// with the platform's real text services: its elements answer their boxes,
// and `snapshot` answers its pixels. The text hooks the fixture installs are
// put back as they were when it ends.
#include <gtest/gtest.h>
#include <string>
#include "html/dom/document.h"
#include "osx/text_services.h"
#include "pixel_window.h"
#include "xgl/application.h"

namespace paint_test {

struct page : ::testing::Test {
    // The raster application, for the test's life: one left behind would stand
    // in for the fake application of a later test.
    tool::handle<xgl::application> app = xgl::app_factory();
    decltype(html::view::text_shaper) shaper = html::view::text_shaper;
    decltype(html::view::glyph_run_painter) painter = html::view::glyph_run_painter;
    tool::handle<pixel_window> w = new pixel_window();

    page() {
        osx::install_text_services();
    }
    ~page() override {
        w->stop();
        html::view::text_shaper = shaper;
        html::view::glyph_run_painter = painter;
    }
    // The body's markup in a page of that size, with no body margin.
    void load(const std::string& body, int width = 400, int height = 200) {
        w->on_size({width, height});
        w->load_markup("<html><body style='margin:0'>" + body + "</body></html>");
    }
    html::element* by_id(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    // The element's border box in view coordinates.
    gool::recti box(const char16_t* id) { return by_id(id)->border_box(*w, html::element::TO_VIEW); }
    tool::handle<raster::image> snapshot() { return w->snapshot(); }
};

// Rows [from, to) of a column that hold a pixel darker than mid grey.
inline int dark_rows(raster::image* img, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((img->pixel(x, y) & 0xFF) < 0x80) {
                ++n;
                break;
            }
    return n;
}

} // namespace paint_test
