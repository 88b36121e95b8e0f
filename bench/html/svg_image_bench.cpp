// SVG files as images: rasterising a sheet of 200 icons at 512 × 512 (a fresh
// bitmap each time, ms) and drawing it again for the same element, which the
// image's cache answers (µs).
#include <benchmark/benchmark.h>
#include <string>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "html/dom/dom_builder.h"
#include "html/dom/document.h"
#include "html/fake_view.h"
#include "html/svg/svg_image.h"
#include "xgl/application.h"

namespace {

// Writes the sheet that both benchmarks draw: 20 icons to a row and 10 rows, in a 320 × 320 view
// box scaled to 512 × 512. Four kinds of icon take turns, so gradients, strokes, paths and group
// opacity all take part. Icon 37 lands at x = 17 * 16 = 272, y = 1 * 32 = 32, and 37 % 4 = 1 makes
// it a circle centred on 279, 39.
std::string icon_sheet() {
    std::string s = "<svg width='512' height='512' viewBox='0 0 320 320'><defs><linearGradient id='g'>"
                    "<stop offset='0' stop-color='#d42a2a'/><stop offset='1' stop-color='#2a7fd4'/></linearGradient></defs>";
    for (int i = 0; i < 200; ++i) {
        int x = (i % 20) * 16, y = (i / 20) * 32;
        std::string at = std::to_string(x), top = std::to_string(y);
        switch (i % 4) {
        case 0: s += "<rect x='" + at + "' y='" + top + "' width='14' height='14' rx='3' fill='url(#g)'/>"; break;
        case 1: s += "<circle cx='" + std::to_string(x + 7) + "' cy='" + std::to_string(y + 7) + "' r='6' stroke='black'/>"; break;
        case 2:
            // The relative lines go from the bottom left corner up to the apex at x + 7, y, then
            // down to x + 14, y + 14.
            s += "<path d='M" + at + " " + std::to_string(y + 14) + " l7 -14 l7 14 z' fill='#2a9d4a' stroke='#123' stroke-width='1.5'/>";
            break;
        default:
            // The two squares overlap by 6 units, and the opacity is on the group, so the pair has
            // to be blended as one picture and not square by square.
            s += "<g opacity='0.5'><rect x='" + at + "' y='" + top + "' width='10' height='10'/><rect x='" +
                 std::to_string(x + 4) + "' y='" + std::to_string(y + 4) + "' width='10' height='10'/></g>";
        }
    }
    return s + "</svg>";
}

struct sheet {
    tool::handle<html_test::fake_view> view = new html_test::fake_view();
    tool::handle<html::document> host;
    tool::handle<gool::image> img;
    sheet() {
        xgl::app_factory();
        // The reader is installed before image::create below is given SVG bytes. If no image comes
        // of it, img stays null and both benchmarks skip with an error.
        html::install_svg_reader();
        std::string page = "<html><body><p>icons</p></body></html>", svg = icon_sheet();
        host = html::load_html(view, tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()),
                               "file:///bench.htm");
        host->resolve_styles(*view);
        img = gool::image::create(tool::bytes(reinterpret_cast<const unsigned char*>(svg.data()), svg.size()),
                                  "file:///sheet.svg", host);
    }
};

void rasterise_icon_sheet_512(benchmark::State& state) {
    sheet s;
    if (!s.img) return state.SkipWithError("no image");
    for (auto _ : state) {
        tool::handle<gool::bitmap> b = s.img->get_bitmap(nullptr, gool::sizei(512, 512));
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(rasterise_icon_sheet_512)->Unit(benchmark::kMillisecond);

void redraw_cached_icon_sheet_512(benchmark::State& state) {
    sheet s;
    if (!s.img) return state.SkipWithError("no image");
    tool::handle<gool::bitmap> target(new gool::bitmap(gool::sizei(512, 512), true));
    tool::handle<gool::graphics> g = gool::app()->create_bitmap_bits_graphics(target, 0, false);
    // Set before the first draw, so the filling draw and the timed ones share the element,
    // rectangles and opacity.
    g->image_element = s.host->find_by_tag(html::tag::P, false, false);
    gool::geom::rect_t<float> dst(0, 0, 512, 512);
    s.img->draw(g, dst, gool::recti(0, 0, 512, 512), 255); // fills the cache
    for (auto _ : state) s.img->draw(g, dst, gool::recti(0, 0, 512, 512), 255);
}
BENCHMARK(redraw_cached_icon_sheet_512)->Unit(benchmark::kMicrosecond);

} // namespace
