// Setting up text flows (flattening, bidi levels, shaping, break flags) and
// laying them out into lines at 800 px with DejaVu fonts: mixed Latin
// paragraphs of 1 MB in all, and one long paragraph alternating Hebrew,
// Arabic and Latin words; each at 1x, 2x and 4x the size. Bytes are UTF-16
// bytes of the text. Then caret positions under points of a 10,000-line flow.
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/dom/bookmark.h"
#include "html/layout/text/text_flow.h"
#include "osx/text_analysis.h"
#include "shaping_view.h"
#include "xgl/application.h"

namespace {

using shaping_view = html_bench::shaping_view;

// Makes a text of exactly `length` units: whole copies are added until there is enough, then the
// end is cut, perhaps inside a word. The exact length matters because the byte figures are worked
// out from it and not from the text. `words` must not be empty, or the loop would not end.
std::u16string repeat(const char16_t* words, size_t length) {
    std::u16string s;
    while (s.size() < length) s += words;
    s.resize(length);
    return s;
}

// Each paragraph gets a style record of its own, so a benchmark can change one paragraph's style,
// as the caret one does, without touching others.
tool::handle<html::element> paragraph(const std::u16string& text) {
    tool::handle<html::element> p = new html::element(html::tag::P);
    tool::handle<html::style> s = html::style::create();
    s->display = 3;
    p->style = s;
    p->append(new html::text(tool::wchars(text.data(), text.size())), nullptr);
    return p;
}

// Paragraphs of 2048 characters of mixed Latin text, `mb` MB of UTF-16 in all.
constexpr size_t latin_paragraph_length = 2048;
std::u16string latin_paragraph() {
    return repeat(u"The quick brown fox jumps over the lazy dog; pack my box with five dozen "
                  u"liquor jugs, \"office\" fluffy waffles (1997). ",
                  latin_paragraph_length);
}
// Megabytes to units to paragraphs: 1 MB is 524,288 units, which makes 256 paragraphs; 4 MB makes
// 1,024.
size_t latin_paragraph_count(size_t mb) { return (mb << 20) / 2 / latin_paragraph_length; }

void setup_latin_paragraphs(benchmark::State& state) {
    shaping_view v;
    const size_t each = latin_paragraph_length, count = latin_paragraph_count(size_t(state.range(0)));
    std::u16string text = latin_paragraph();
    std::vector<tool::handle<html::element>> paras;
    for (size_t i = 0; i < count; ++i) paras.push_back(paragraph(text));
    for (auto _ : state)
        for (auto& p : paras) {
            // A new flow for every paragraph, so setup has no earlier result to build on. Making
            // and freeing it is timed too.
            html::tflow::text_flow flow;
            flow.setup(v, *p, p->children.items());
            benchmark::DoNotOptimize(flow.glyphs.size());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * each * 2));
}
BENCHMARK(setup_latin_paragraphs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void setup_mixed_script_paragraph(benchmark::State& state) {
    shaping_view v;
    // The argument counts steps of 100 KB: 1 gives 51,200 units and 4 gives 204,800, all in one
    // paragraph.
    size_t length = size_t(state.range(0)) * 100 * 1024 / 2;
    // Two right-to-left words and then a Latin one, twice in each copy, so the text changes
    // direction four times per copy and splits into many short runs.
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

// Flows set up once, each its element's layout data, laid out per iteration.
struct laid_out_flows {
    std::vector<tool::handle<html::element>> paras;
    std::vector<tool::handle<html::tflow::text_flow>> flows;

    // Makes the flow the element's layout data before setting it up, then gives it the width its
    // lines will be broken at. The element and its flow go in at the same index, which lay_out()
    // relies on to pair them.
    void add(shaping_view& v, tool::handle<html::element> p) {
        tool::handle<html::tflow::text_flow> f = new html::tflow::text_flow();
        p->layout = f.get();
        f->setup(v, *p, p->children.items());
        f->width = 800;
        paras.push_back(p);
        flows.push_back(f);
    }
    // Breaks each flow into lines again and returns the total number of lines. Setup was done in
    // add(), so shaping is not part of what the callers time.
    size_t lay_out(shaping_view& v) {
        size_t lines = 0;
        for (size_t i = 0; i < flows.size(); ++i) {
            benchmark::DoNotOptimize(flows[i]->flow_text(v, *paras[i]));
            lines += size_t(flows[i]->lines.size());
            // Cleared after each flow, so the next paragraph doesn't start with what this one may
            // have left in the view.
            v.bfc = nullptr;
        }
        return lines;
    }
};

void flow_latin_paragraphs(benchmark::State& state) {
    shaping_view v;
    const size_t each = latin_paragraph_length, count = latin_paragraph_count(size_t(state.range(0)));
    laid_out_flows flows;
    for (size_t i = 0; i < count; ++i) flows.add(v, paragraph(latin_paragraph()));
    size_t lines = 0;
    // Every pass lays out the same flows at the same width, so the count from the last pass stands
    // for all of them.
    for (auto _ : state) lines = flows.lay_out(v);
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * each * 2));
}
BENCHMARK(flow_latin_paragraphs)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void flow_mixed_script_paragraph(benchmark::State& state) {
    shaping_view v;
    size_t length = size_t(state.range(0)) * 100 * 1024 / 2;
    laid_out_flows flows;
    flows.add(v, paragraph(repeat(u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 hello "
                                  u"\u05e2\u05d5\u05dc\u05dd \u0627\u0644\u0639\u0627\u0644\u0645 world ",
                                  length)));
    size_t lines = 0;
    for (auto _ : state) lines = flows.lay_out(v);
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length * 2));
}
BENCHMARK(flow_mixed_script_paragraph)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Caret positions under points spread over a flow of 10,000 lines.
void find_bookmark_in_long_flow(benchmark::State& state) {
    shaping_view v;
    std::u16string text;
    // Each line is 39 characters and a line feed, so the text comes to 400,000 units.
    for (int i = 0; i < 10000; ++i) text += u"A line of some forty characters, or so.\n";
    tool::handle<html::element> p = paragraph(text);
    // Changed before add(), because the flow is set up there from the paragraph's style.
    p->style->white_space = 2;
    laid_out_flows flows;
    flows.add(v, p);
    // One untimed layout makes the lines that the timed lookups search.
    flows.lay_out(v);
    html::tflow::text_flow& f = *flows.flows[0];
    // The bottom edge of the last line. It must be above zero, as the loop divides by it to keep y
    // inside the flow.
    int height = f.lines.last().y + f.lines.last().height;
    unsigned seed = 1;
    for (auto _ : state) {
        // A fixed seed gives the same points in every run, and unsigned overflow simply wraps. The
        // first step gives 1,103,527,590, and its bits above the lowest eight give x = 254.
        seed = seed * 1103515245u + 12345u;
        int y = int(seed % unsigned(height)), x = int((seed >> 8) % 400u);
        html::bookmark b = f.find_bookmark_at(v, {x, y});
        benchmark::DoNotOptimize(b.pos);
    }
    state.counters["lines"] = double(f.lines.size());
}
BENCHMARK(find_bookmark_in_long_flow)->Unit(benchmark::kMicrosecond);

// A global object whose constructor runs before main, so the symbols are ready before any
// benchmark here makes an element; none of them makes the call itself.
struct names {
    names() { html::init_symbols(true); }
} init_names;

} // namespace

// Defines main, which runs the benchmarks registered throughout the program, so no other file
// linked with this one may define it.
BENCHMARK_MAIN();
