// Frames per second of the raster back end, and of the platform surface over
// the same canvas, drawing the test scene at 1920 × 1080. Built with the
// tests, run by hand: xgl-frame-bench. Also an 80-glyph run on the platform
// surface with and without a blurred shadow.
#include <benchmark/benchmark.h>
#include "osx/glyph_run.h"
#include "osx/graphics.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "scene.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace {

// Times whole frames into one 1920 × 1080 image that all iterations share. The canvas and the
// graphics object are built anew for each frame, so their setup is part of the measured time.
void frame(benchmark::State& state, scene::counts n, bool platform = false) {
    tool::handle<raster::image> img = raster::image::make(1920, 1080);
    for (auto _ : state) {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = platform ? new osx::graphics(&canvas) : new xgl::graphics(&canvas);
        scene::draw(g, 1920, 1080, n);
        // Flushed inside the timed loop, so that drawing the canvas may have put off still counts
        // towards this frame.
        canvas.flush();
        benchmark::DoNotOptimize(img->pixels());
    }
    // kIsRate divides the count by the measured time: 120 iterations in 2 seconds report 60.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void typical_frame(benchmark::State& state) { frame(state, scene::counts()); }
void shapes_only(benchmark::State& state) { frame(state, scene::counts{600, 400, 0}); }
void text_only(benchmark::State& state) { frame(state, scene::counts{0, 0, 3000}); }
void platform_typical_frame(benchmark::State& state) { frame(state, scene::counts(), true); }

// A negative `blur` means no shadow at all; 0 would still pass one, unblurred.
void platform_glyph_run(benchmark::State& state, float blur) {
    tool::handle<gool::font> f =
        xgl::app_factory()->create_font(u"DejaVu Sans", 16, 400, false, gool::FONT_RENDERING_SNAP_PIXEL);
    // The text holds exactly 80 characters before its terminator; the length given below must
    // change along with it.
    static const char16_t text[] = u"The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!!";
    // Measured once before the loop, so the timing leaves this step out.
    xgl::measured_run measured(static_cast<xgl::font*>(f.get()), tool::wchars(text, 80));
    xgl::text_shadow shadow{2, 2, blur, true, 0x80000000};
    tool::slice<xgl::text_shadow> shadows =
        blur >= 0 ? tool::slice<xgl::text_shadow>(&shadow, 1) : tool::slice<xgl::text_shadow>();
    tool::handle<raster::image> img = raster::image::make(800, 60);
    raster::surface_canvas canvas(img);
    // Unlike in frame(), canvas and graphics outlive the iterations: only the run and the flush
    // are timed, each run drawn over the last.
    tool::handle<osx::graphics> g = new osx::graphics(&canvas);
    for (auto _ : state) {
        osx::osx_draw_glyph_run(g, measured.view, gool::pointf(10, 30), 0xFF202020, shadows, 0xFF202020);
        canvas.flush();
    }
}

// -1 selects the empty shadow slice, the baseline for the blurred run below.
void platform_run_of_80_glyphs(benchmark::State& state) { platform_glyph_run(state, -1); }
void platform_run_of_80_glyphs_with_blurred_shadow(benchmark::State& state) { platform_glyph_run(state, 4); }

} // namespace

BENCHMARK(typical_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(shapes_only)->Unit(benchmark::kMillisecond);
BENCHMARK(text_only)->Unit(benchmark::kMillisecond);
BENCHMARK(platform_typical_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(platform_run_of_80_glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(platform_run_of_80_glyphs_with_blurred_shadow)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
