// Font and text declarations are in nearly every style sheet: applying
// already parsed font, text, shadow and transition declarations to a computed
// style through their family handlers, reported per declaration.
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

using handler = bool (*)(const html::element_context&, html::style&, unsigned,
                         tool::slice<tool::value>, html::style_bag*);

// One row pairs a family handler with the property number it is to apply and the source text of
// the value. The text points to a literal, so rows own nothing.
struct declaration {
    handler apply;
    unsigned id;
    const char16_t* text;
};

// The row's position is the argument of BM_apply_one_declaration, so inserting or reordering rows
// changes which declaration an index stands for. A number may repeat with another value, as 204
// does with one transition and then with a list of two.
const declaration typical[] = {
    {html::set_font_text_property, 7, u"bold 13px / 1.4 \"DejaVu Sans\", sans-serif"},
    {html::set_font_text_property, 8, u"\"DejaVu Sans\", Arial, sans-serif"},
    {html::set_font_text_property, 9, u"14px"},
    {html::set_font_text_property, 14, u"bold"},
    {html::set_font_text_property, 6, u"#333"},
    {html::set_font_text_property, 17, u"1.5"},
    {html::set_font_text_property, 19, u"center"},
    {html::set_font_text_property, 20, u"underline dotted red"},
    {html::set_font_text_property, 27, u"1px 1px 2px rgba(0,0,0,0.5)"},
    {html::set_font_text_property, 29, u"nowrap"},
    {html::set_font_text_property, 16, u"normal"},
    {html::set_animation_property, 204, u"opacity 0.3s"},
    {html::set_animation_property, 204, u"color 150ms linear, background-color 0.2s ease-in"},
    {html::set_animation_property, 209, u"spin 2s 1s infinite"},
};
constexpr int n_typical = sizeof typical / sizeof *typical;

// The declarations read once, as a style sheet holds them.
std::vector<tool::array<tool::value>> parsed_declarations(benchmark::State& state) {
    tool::setup_debug_output(nullptr, nullptr);
    tool::string url("file:///bench/a.css");
    // Sized up front so that values[i] belongs to typical[i]; both benchmarks index the two side
    // by side.
    std::vector<tool::array<tool::value>> values(n_typical);
    for (int i = 0; i < n_typical; ++i) {
        html::css_istream in(tool::wchars(typical[i].text), url, 1);
        bool important = false;
        // A value that fails to parse marks the benchmark as skipped, but the loop goes on, so the
        // vector keeps its full length. The caller's timed loop then runs no iterations.
        if (!html::crack_attribute_value(nullptr, url, in, values[i], important, nullptr))
            state.SkipWithError("parse");
    }
    return values;
}

void BM_apply_font_text_declarations(benchmark::State& state) {
    std::vector<tool::array<tool::value>> values = parsed_declarations(state);
    tool::handle<html::document> doc(new html::document());
    html::element_context ctx(nullptr, doc.get());
    // One style serves the whole run: from the second pass on, handlers write over values already
    // set, so the figure is for reapplying and not for filling a fresh style.
    tool::handle<html::style> st(html::style::create());
    for (auto _ : state) {
        for (int i = 0; i < n_typical; ++i) {
            // The result is only kept from being optimized away; a handler that returns false
            // still counts as one item.
            bool ok = typical[i].apply(ctx, *st, typical[i].id, values[i].items(), nullptr);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(state.iterations() * n_typical);
}
BENCHMARK(BM_apply_font_text_declarations);

// One declaration of the list, by its index.
void BM_apply_one_declaration(benchmark::State& state) {
    std::vector<tool::array<tool::value>> values = parsed_declarations(state);
    tool::handle<html::document> doc(new html::document());
    html::element_context ctx(nullptr, doc.get());
    tool::handle<html::style> st(html::style::create());
    // The index comes from the registered range, which stays within the table.
    const declaration& d = typical[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(d.apply(ctx, *st, d.id, values[state.range(0)].items(), nullptr));
    // Set after the timed loop, so converting the text to a narrow string costs the measurement
    // nothing.
    state.SetLabel(tool::string(tool::wchars(d.text)).c_str());
}
// DenseRange includes both ends, hence the minus one: 14 rows give the arguments 0 to 13.
BENCHMARK(BM_apply_one_declaration)->DenseRange(0, n_typical - 1);

} // namespace
