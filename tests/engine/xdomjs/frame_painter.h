#pragma once
// Paints a test window's document into a new raster image of its client
// size, as a frame does: the window answers `canvas` as its surface
// meanwhile. The process's raster application must exist: the fixture makes
// it (`xgl::app_factory()`), holds it and lets it go after its window, as a
// test that left it made would change the documents of every later test.
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace xdomjs_test {

template <class W> tool::handle<raster::image> paint_frame_of(W& w) {
    tool::handle<raster::image> img = raster::image::make(w.client_size.x, w.client_size.y);
    raster::surface_canvas target(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&target, false, 0xFFFFFFFF);
    g->begin_paint();
    g->clip_bounds = gool::recti(0, 0, w.client_size.x, w.client_size.y);
    w.canvas = g.get();
    w.paint(nullptr, true);
    w.canvas = nullptr;
    g->end_paint();
    target.flush();
    return img;
}

} // namespace xdomjs_test
