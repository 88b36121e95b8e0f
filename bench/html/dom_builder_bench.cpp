// Throughput of markup to tree: decoding, scanning and building the whole
// document, as a document load does (without a view).
#include <benchmark/benchmark.h>
#include "generated_markup.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/tag.h"
#include "html/view/ostreams.h"

namespace {
// The markup is generated once, outside the timing; its string must outlive the loop, since each
// pass builds from the same bytes.
void build_document(benchmark::State& state) {
    html::init_symbols(true);
    std::string doc = bench::generate_document(size_t(state.range(0)));
    tool::bytes data(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    for (auto _ : state) {
        // The handle goes at the end of each pass, so letting go of the tree is timed along with
        // building it.
        tool::handle<html::document> d = html::load_html(nullptr, data, tool::string("bench.htm"));
        benchmark::DoNotOptimize(d->children.size());
    }
    // Counts the real length of the markup, which need not be exactly the 4 << 20 (4,194,304)
    // bytes asked for.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(build_document)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void write_document(benchmark::State& state) {
    html::init_symbols(true);
    std::string doc = bench::generate_document(size_t(state.range(0)));
    tool::bytes data(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    tool::handle<html::document> d = html::load_html(nullptr, data, tool::string("bench.htm"));
    for (auto _ : state) {
        // A new stream each pass: the output starts empty instead of growing from one pass to the
        // next.
        html::ostream_8 out;
        d->emit(out, nullptr);
        benchmark::DoNotOptimize(out.out.size());
    }
    // The rate is per byte of the markup read, not of the text written.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(write_document)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
} // namespace
