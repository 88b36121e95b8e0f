// Every declaration of every style sheet is read by crack_attribute_value:
// 100,000 typical declaration values (lengths, colours, lists, calls, calc)
// per iteration, reported per declaration.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "html/css/css_istream.h"
#include "html/css/value_parser.h"
#include "tool/debug.h"

namespace {

// The 16 texts below go into this evenly: each is parsed 6250 times per iteration, so all weigh
// the same in the figure. Adding or removing a text shifts that balance.
constexpr int values_per_run = 100000;

const char16_t* const typical[] = {
    u"10px",
    u"1px solid #c0c0c0",
    u"0 auto",
    u"rgba(0, 0, 0, 0.5)",
    u"bold 13px / 1.4 \"Segoe UI\", sans-serif",
    u"url(images/bg.png) no-repeat 50% 50%",
    u"translate(10px, 20px) rotate(45deg)",
    u"calc(100% - 2em)",
    u"color 150ms linear, background-color 0.2s ease-in",
    u"#fff",
    u"none",
    u"2px 4px 6px rgba(0,0,0,0.3)",
    u"1*",
    u"hsl(210, 50%, 40%) !important",
    u"morph(#336699, lighten: 20%)",
    u"inherit",
};

void BM_crack_attribute_value(benchmark::State& state) {
    tool::setup_debug_output(nullptr, nullptr);
    // Filled before the loop, so copying the texts is not timed.
    std::vector<std::u16string> texts;
    for (int i = 0; i < values_per_run; ++i)
        texts.push_back(typical[i % (sizeof typical / sizeof *typical)]);
    tool::string url("file:///bench/a.css");
    // One array takes the result of every parse, so its construction is left out of the time.
    tool::array<tool::value> out;
    for (auto _ : state) {
        for (const std::u16string& t : texts) {
            // A parse reads from its stream, so each text needs a new one; making it counts
            // towards the time per declaration.
            html::css_istream in(tool::wchars(t.data(), t.size()), url, 1);
            bool important = false;
            // The result only keeps the call from being optimised away: a value that is refused
            // still counts as one declaration.
            bool ok = html::crack_attribute_value(nullptr, url, in, out, important, nullptr);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(state.iterations() * values_per_run);
}
BENCHMARK(BM_crack_attribute_value)->Unit(benchmark::kMillisecond);

} // namespace
