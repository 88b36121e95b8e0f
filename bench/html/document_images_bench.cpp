// Registering and fetching images as styled pages do: ns per register_image
// plus fetch, over 1,000 distinct URLs (each a new record and one request)
// and for one URL repeated (a shared record, no request).
#include <benchmark/benchmark.h>
#include <cstdio>
#include "html/dom/document.h"
#include "html/view/request.h"
#include "quiet_view.h"

namespace {

// Requests stay on their way: the registry's own cost is measured.
class pending_view : public html_bench::quiet_view {
public:
    bool fetch_request_data(html::request*, bool) override { return false; }
};

void register_and_fetch_distinct(benchmark::State& state) {
    pending_view v;
    char url[64];
    for (auto _ : state) {
        state.PauseTiming();
        tool::handle<html::document> doc(new html::document(tool::string("http://example.test/page.htm")));
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(url, sizeof url, "images/i%d.png", i);
            tool::string u(url);
            html::image_ref r = doc->register_image(u);
            benchmark::DoNotOptimize(r.fetch(v, doc.get()));
        }
        state.PauseTiming();
        doc = nullptr;
        state.ResumeTiming();
    }
    state.counters["ns_per_url"] =
        benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(register_and_fetch_distinct)->Unit(benchmark::kMillisecond);

void register_and_fetch_repeated(benchmark::State& state) {
    pending_view v;
    tool::handle<html::document> doc(new html::document(tool::string("http://example.test/page.htm")));
    for (auto _ : state) {
        tool::string u("images/same.png");
        html::image_ref r = doc->register_image(u);
        benchmark::DoNotOptimize(r.fetch(v, doc.get()));
    }
}
BENCHMARK(register_and_fetch_repeated)->Unit(benchmark::kNanosecond);

} // namespace
