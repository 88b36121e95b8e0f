// Computing a style applies every declaration through set_attribute_value:
// 100,000 parsed declarations of the box and border families (margins,
// paddings, sizes, borders) per iteration, reported per declaration, with the
// heap allocations counted (lists of 16 values or fewer should make none).
// Its own executable: the allocation counter replaces the global operator new.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/properties.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"
#include "html/css/value_parser.h"
#include "html/dom/tag.h"

namespace {
// Relaxed increments are enough, since only the total is read and nothing else is ordered by it.
std::atomic<long long> allocations{0};
}

// malloc(0) may return null, so a request for zero bytes asks for one, and a null result then
// always means failure. The default array form forwards here, so arrays are counted too.
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both the plain and the sized delete
// must give it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// With the 16 entries below, one iteration applies each of them 6,250 times.
constexpr int count = 100000;

const struct {
    const char* prop;
    const char16_t* text;
} typical[] = {
    {"margin", u"0 auto"},
    {"margin", u"4px 8px 4px 8px"},
    {"padding", u"2px 4px"},
    {"padding-left", u"1em"},
    {"width", u"100%"},
    {"height", u"32px"},
    {"min-width", u"10"},
    {"max-height", u"50vh"},
    {"size", u"16px"},
    {"border", u"1px solid #c0c0c0"},
    {"border-bottom", u"2px dashed red"},
    {"border-width", u"1px 0"},
    {"border-color", u"#ccc #ddd #eee"},
    {"border-style", u"solid"},
    {"border-radius", u"4px 4px 0 0"},
    {"border-top-left-radius", u"3px 5px"},
};

struct declaration {
    unsigned id;
    tool::array<tool::value> values;
};

// Parsing happens once before the timed loop, so only the application of ready values is timed and
// counted.
void BM_set_attribute_value(benchmark::State& state) {
    html::init_symbols(true);
    tool::string url("file:///bench/a.css");
    std::vector<declaration> parsed;
    for (const auto& t : typical) {
        html::css_istream in(tool::wchars(t.text), url, 1);
        declaration d{html::cssa::lookup(t.prop), {}};
        bool important = false;
        // A declaration that does not parse stops the run, since the mix being measured would
        // otherwise differ from the table.
        if (!html::crack_attribute_value(nullptr, url, in, d.values, important, nullptr)) std::abort();
        parsed.push_back(std::move(d));
    }
    html::element_context ctx(nullptr, nullptr);
    // The same style takes every declaration, so after the first round the loop mostly overwrites
    // fields already set.
    tool::handle<html::style> st = new html::style();
    // Read after the setup, so that allocations made by parsing and by creating the style stay out
    // of the difference.
    long long before = allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const declaration& d = parsed[size_t(i) % parsed.size()];
            bool ok = html::set_attribute_value(ctx, *st, d.id, d.values.items(), nullptr);
            benchmark::DoNotOptimize(ok);
        }
    }
    long long made = allocations.load() - before;
    state.SetItemsProcessed(state.iterations() * count);
    // An average: 50 allocations in one iteration would show as 0.0005.
    state.counters["allocations_per_declaration"] =
        double(made) / double(state.iterations() * count);
}
BENCHMARK(BM_set_attribute_value)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
