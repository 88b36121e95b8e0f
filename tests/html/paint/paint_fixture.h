#pragma once
// What the painting tests draw into: a recording surface that notes every
// call painting makes, and a raster surface over a small image whose pixels
// are read back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gool/recording_surface.h"
#include "../fake_view.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"

namespace paint_test {

using gool::argb;
using gool::recti;
using html::size_v;

inline size_v px(int n) { return size_v(n * 1000, size_v::PX); }

inline std::string str(const recti& r) {
    return std::to_string(r.s.x) + "," + std::to_string(r.s.y) + "-" + std::to_string(r.e.x) + "," +
           std::to_string(r.e.y);
}

// Records, in order, one line per drawing call painting makes:
//   "fill ff0000ff 0,0-10,10", "fill-path ff0000ff", "line-v ff0000ff 0,0-2,10 2/4",
//   "stroke-path ff0000ff 3", "clip-path", "layer 128", "layer-path", "pop-layer".
class recorder : public test::recording_surface {
public:
    using test::recording_surface::fill;
    void fill(argb c, const recti& r) override { calls.push_back("fill " + hex(c) + " " + str(r)); }
    void fill(argb c, const gool::path*) override { calls.push_back("fill-path " + hex(c)); }
    void draw(const gool::path*, argb c, float w) override {
        calls.push_back("stroke-path " + hex(c) + " " + std::to_string(int(w)));
    }
    void draw_line_v(const recti& r, argb c, int dash, int period, tool::t_value<int>) override {
        calls.push_back("line-v " + hex(c) + " " + str(r) + " " + std::to_string(dash) + "/" + std::to_string(period));
    }
    void draw_line_h(const recti& r, argb c, int dash, int period, tool::t_value<int>) override {
        calls.push_back("line-h " + hex(c) + " " + str(r) + " " + std::to_string(dash) + "/" + std::to_string(period));
    }
    bool push_clip(const gool::path* p) override {
        calls.push_back("clip-path");
        return test::recording_surface::push_clip(p);
    }
    bool do_push_layer(const gool::rectf& r, uint8_t opacity, gool::filter_fn f) override {
        calls.push_back("layer " + std::to_string(opacity) + (f ? " filtered" : ""));
        layer_rects.push_back(r);
        return test::recording_surface::do_push_layer(r, opacity, f);
    }
    bool do_push_layer(const gool::path* p, uint8_t opacity) override {
        calls.push_back("layer-path");
        return test::recording_surface::do_push_layer(p, opacity);
    }
    bool do_pop_layer() override {
        calls.push_back("pop-layer");
        return test::recording_surface::do_pop_layer();
    }
    void transform(const gool::geom::trans_affine<float>& m) override {
        calls.push_back("transform");
        test::recording_surface::transform(m);
    }

    gool::application* app() override { return application; }

    static std::string hex(argb c) {
        char b[16];
        snprintf(b, sizeof b, "%08x", c);
        return b;
    }

    std::vector<std::string> calls;
    std::vector<gool::rectf> layer_rects;
    gool::application* application = nullptr;
};

// A raster surface of w × h transparent pixels.
struct raster_surface {
    raster_surface(int w, int h) : img(::raster::image::make(w, h)), canvas(img), g(new xgl::graphics(&canvas, true)) {}
    uint32_t at(int x, int y) {
        canvas.flush();
        return img->pixel(x, y);
    }
    tool::handle<::raster::image> img;
    ::raster::surface_canvas canvas;
    tool::handle<xgl::graphics> g;
};

// Premultiplied ARGB of an opaque colour.
constexpr uint32_t opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

} // namespace paint_test
