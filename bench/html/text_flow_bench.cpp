// Setting up text flows (flattening, bidi levels, shaping, break flags) with
// DejaVu fonts: mixed Latin paragraphs of 1 MB in all, and one long paragraph
// alternating Hebrew, Arabic and Latin words; each at 1x, 2x and 4x the size.
// Bytes are UTF-16 bytes of the text.
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text/text_flow.h"
#include "osx/text_analysis.h"
#include "quiet_view.h"
#include "xgl/application.h"

namespace {

class shaping_view : public html_bench::quiet_view {
public:
    gool::font* get_font(html::style*) override {
        if (!font) font = xgl::app_factory()->create_font(u"DejaVu Sans", 16, 400, false, gool::FONT_RENDERING_SNAP_PIXEL);
        return font.get();
    }
    bool setup_text_flow(html::element* el, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> nodes) override {
        return osx::text_analysis::exec(*this, el, flow, nodes);
    }
    tool::handle<gool::font> font;
};

std::u16string repeat(const char16_t* words, size_t length) {
    std::u16string s;
    while (s.size() < length) s += words;
    s.resize(length);
    return s;
}

tool::handle<html::element> paragraph(const std::u16string& text) {
    tool::handle<html::element> p = new html::element(html::tag::P);
    tool::handle<html::style> s = html::style::create();
    s->display = 3;
    p->style = s;
    p->append(new html::text(tool::wchars(text.data(), text.size())), nullptr);
    return p;
}

void setup_latin_paragraphs(benchmark::State& state) {
    shaping_view v;
    const size_t total = size_t(state.range(0)) << 20, each = 2048;
    std::u16string text = repeat(u"The quick brown fox jumps over the lazy dog; pack my box with five dozen "
                                 u"liquor jugs, \"office\" fluffy waffles (1997). ", each);
    size_t count = total / 2 / each;
    std::vector<tool::handle<html::element>> paras;
    for (size_t i = 0; i < count; ++i) paras.push_back(paragraph(text));
    for (auto _ : state)
        for (auto& p : paras) {
            html::tflow::text_flow flow;
            flow.setup(v, *p, p->children.items());
            benchmark::DoNotOptimize(flow.glyphs.size());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * each * 2));
}
BENCHMARK(setup_latin_paragraphs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void setup_mixed_script_paragraph(benchmark::State& state) {
    shaping_view v;
    size_t length = size_t(state.range(0)) * 100 * 1024 / 2;
    tool::handle<html::element> p = paragraph(repeat(u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 hello "
                                                     u"\u05e2\u05d5\u05dc\u05dd \u0627\u0644\u0639\u0627\u0644\u0645 world ",
                                                     length));
    for (auto _ : state) {
        html::tflow::text_flow flow;
        flow.setup(v, *p, p->children.items());
        benchmark::DoNotOptimize(flow.glyphs.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length * 2));
}
BENCHMARK(setup_mixed_script_paragraph)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

struct names {
    names() { html::init_symbols(true); }
} init_names;

} // namespace

BENCHMARK_MAIN();
