// Background declarations applied to a computed style, as the cascade does
// once per declared property: colours (one and four), url images, positions,
// sizes, the shorthand and gradients, reported per declaration. The values
// are parsed once beforehand.
#include <benchmark/benchmark.h>
#include <vector>
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"
#include "html/css/value_parser.h"
#include "html/dom/document.h"
#include "tool/debug.h"

namespace {

const struct {
    unsigned id;
    const char16_t* text;
} declarations[] = {
    {54, u"#f0f0f0"},
    {54, u"red red blue blue"},
    {55, u"url(images/bg.png)"},
    {56, u"right 10px bottom 20px"},
    {56, u"50% 50%"},
    {61, u"no-repeat"},
    {67, u"cover"},
    {52, u"url(images/bg.png) no-repeat 10px 20px #fff"},
    {52, u"red green green red"},
    {233, u"linear-gradient(to right, red, blue 30%, green)"},
    {233, u"radial-gradient(circle 20px at 10px 10px, red, blue)"},
    {188, u"rgba(0, 0, 0, 0.5)"},
};
constexpr int n_declarations = sizeof declarations / sizeof *declarations;

// Declarations `first` to `last` (inclusive), 1000 rounds per iteration.
void apply_declarations(benchmark::State& state, int first, int last) {
    tool::setup_debug_output(nullptr, nullptr);
    tool::string url("file:///bench/a.css");
    std::vector<tool::array<tool::value>> values(n_declarations);
    for (int i = first; i <= last; ++i) {
        html::css_istream in(tool::wchars(declarations[i].text), url, 1);
        bool important = false;
        if (!html::crack_attribute_value(nullptr, url, in, values[i], important, nullptr)) state.SkipWithError("parse");
    }
    tool::handle<html::document> doc = new html::document(url);
    html::element_context ctx(nullptr, doc.get());
    tool::handle<html::style> st = html::style::create();
    constexpr int rounds = 1000;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r)
            for (int i = first; i <= last; ++i) {
                bool ok = html::set_background_property(ctx, *st, declarations[i].id, values[i].items(), nullptr);
                benchmark::DoNotOptimize(ok);
            }
    }
    state.SetItemsProcessed(state.iterations() * rounds * (last - first + 1));
}

// The whole mix.
void BM_background_declarations(benchmark::State& state) { apply_declarations(state, 0, n_declarations - 1); }
BENCHMARK(BM_background_declarations)->Unit(benchmark::kMillisecond);

// One declaration at a time (the argument is its index in the table).
void BM_background_declaration(benchmark::State& state) {
    apply_declarations(state, int(state.range(0)), int(state.range(0)));
}
BENCHMARK(BM_background_declaration)->DenseRange(0, n_declarations - 1)->Unit(benchmark::kMicrosecond);

} // namespace
