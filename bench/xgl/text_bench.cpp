// Text on the raster back end: glyphs and advances of a long paragraph, a
// pooled font request, and drawing an 80-glyph run with and without a
// blurred shadow.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/application.h"
#include "xgl/glyph_run.h"
#include "xgl/graphics.h"

namespace {

xgl::application* app() { return xgl::app_factory(); }

tool::handle<xgl::font> font16() {
    tool::handle<gool::font> f = app()->create_font(u"DejaVu Sans", 16, 400, false, gool::FONT_RENDERING_SNAP_PIXEL);
    // An unchecked downcast: it holds as long as the application's create_font makes xgl::font
    // objects.
    return static_cast<xgl::font*>(f.get());
}

// Appends the sentence pair until there is enough, then cuts to exactly `length` UTF-16 units. The
// cut may fall inside a word but cannot split a surrogate pair, since the text has none.
std::u16string paragraph(size_t length) {
    static const char16_t words[] = u"The quick brown fox jumps over the lazy dog; pack my box with five dozen "
                                    u"liquor jugs. Съешь же ещё этих мягких булок. ";
    std::u16string s;
    while (s.size() < length) s += words;
    s.resize(length);
    return s;
}

void glyphs_of_a_paragraph(benchmark::State& state) {
    tool::handle<xgl::font> f = font16();
    std::u16string text = paragraph(10000);
    // One slot per UTF-16 unit. The callback below writes without a bounds check, so it relies on
    // at most one call per unit.
    std::vector<uint16_t> glyphs(text.size());
    std::vector<float> advances(text.size());
    for (auto _ : state) {
        // Starts again at 0 in each iteration; carried over, it would run past the end of both
        // vectors.
        size_t i = 0;
        f->get_glyph_indices_and_advances(tool::wchars(text.data(), text.size()), [&](unsigned short g, float a, float) {
            glyphs[i] = g, advances[i] = a, ++i;
        });
        benchmark::DoNotOptimize(advances.data());
    }
    state.SetItemsProcessed(int64_t(text.size()) * state.iterations()); // characters per second
}

void pooled_font_request(benchmark::State& state) {
    // Held through the loop, so that no timed request is the first one for this font.
    tool::handle<xgl::font> keep = font16();
    // Built once, so that making the string from the literal is not timed.
    const tool::ustring family(u"DejaVu Sans");
    for (auto _ : state) {
        tool::handle<gool::font> f = app()->create_font(family, 16, 400, false, gool::FONT_RENDERING_SNAP_PIXEL);
        benchmark::DoNotOptimize(f.get());
    }
}

// A negative blur means no shadow at all: the slice passed on is empty. Zero or more passes the
// one shadow, so 0 would still draw it.
void glyph_run(benchmark::State& state, float blur) {
    tool::handle<xgl::font> f = font16();
    std::u16string text = paragraph(80);
    xgl::measured_run measured(f, tool::wchars(text.data(), text.size()));
    // A reference into `measured`, which must therefore outlive the loop. Measuring happens once
    // and is not timed.
    const xgl::glyph_run_view& run = measured.view;
    xgl::text_shadow shadow{2, 2, blur, true, 0x80000000};
    tool::handle<raster::image> img = raster::image::make(800, 60);
    raster::surface_canvas canvas(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas);
    // The image is not cleared between iterations; each run is drawn over the earlier ones.
    for (auto _ : state) {
        xgl::draw_glyph_run(g, run, gool::pointf(10, 30), 0xFF202020,
                            blur >= 0 ? tool::slice<xgl::text_shadow>(&shadow, 1) : tool::slice<xgl::text_shadow>(),
                            0xFF202020);
        // Flushed inside the loop, so that drawing the canvas may have put off is counted too.
        canvas.flush();
    }
}

void run_of_80_glyphs(benchmark::State& state) { glyph_run(state, -1); }
void run_of_80_glyphs_with_blurred_shadow(benchmark::State& state) { glyph_run(state, 4); }

} // namespace

BENCHMARK(glyphs_of_a_paragraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(pooled_font_request);
BENCHMARK(run_of_80_glyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_of_80_glyphs_with_blurred_shadow)->Unit(benchmark::kMicrosecond);
