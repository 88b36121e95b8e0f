// Frames per second of the raster back end drawing the test scene at
// 1920 × 1080. Built with the tests, run by hand: xgl-frame-bench.
#include <benchmark/benchmark.h>
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "scene.h"
#include "xgl/graphics.h"

namespace {

void frame(benchmark::State& state, scene::counts n) {
    tool::handle<raster::image> img = raster::image::make(1920, 1080);
    for (auto _ : state) {
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas);
        scene::draw(g, 1920, 1080, n);
        canvas.flush();
        benchmark::DoNotOptimize(img->pixels());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void typical_frame(benchmark::State& state) { frame(state, scene::counts()); }
void shapes_only(benchmark::State& state) { frame(state, scene::counts{600, 400, 0}); }
void text_only(benchmark::State& state) { frame(state, scene::counts{0, 0, 3000}); }

} // namespace

BENCHMARK(typical_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(shapes_only)->Unit(benchmark::kMillisecond);
BENCHMARK(text_only)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
