#pragma once
// A recording headless window whose surface is a raster image of the client
// size: `snapshot` paints the view through its paint entry over white and
// answers the pixels.
#include <functional>
#include <string>
#include "../view/headless_window.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"

namespace paint_test {

struct pixel_window : html_test::headless_window {
    gool::graphics* canvas = nullptr;
    float scale = 1; // the backing scale the window reports
    gool::graphics* surface() override { return canvas; }
    // The platform's drag loop, as a test plays it: not dropped without one.
    std::function<bool(html::clipboard::data*, unsigned&, html::element*, gool::bitmap*, html::pointi)> drag_loop;
    bool do_drag(html::clipboard::data* data, unsigned& mode, html::element* source, gool::bitmap* image,
                 html::pointi hot_spot) override {
        return drag_loop && drag_loop(data, mode, source, image, hot_spot);
    }
    float backing_scale_factor() override { return scale; }

    // The whole client area painted over white.
    tool::handle<raster::image> snapshot() {
        tool::handle<raster::image> img = raster::image::make(client_size.x, client_size.y);
        raster::surface_canvas c(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&c, false, 0xFFFFFFFF);
        g->begin_paint();
        g->clip_bounds = gool::recti(0, 0, client_size.x, client_size.y);
        canvas = g.get();
        paint(nullptr, true);
        canvas = nullptr;
        g->end_paint();
        c.flush();
        return img;
    }
    // Parses the markup as the document of a "file:" URL.
    void load_markup(const std::string& html) {
        load_html(tool::bytes(reinterpret_cast<const unsigned char*>(html.data()), html.size()), "file:///page.htm");
    }
};

inline uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace paint_test
