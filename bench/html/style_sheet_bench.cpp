// The style parser's throughput over a large generated sheet, and collecting
// the matching rules of a 500-rule bag for each element of a document.
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "rule_sheet.h"

namespace {

// Builds the sheet that the parse benchmark feeds to the parser, from whole rules numbered from 0.
// The loop checks the size before each rule, so the text can run past `bytes` by part of the last
// rule but doesn't stop inside one.
std::string sheet_of(size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i)
        s += bench::rule(i);
    return s;
}

void style_sheet_parse(benchmark::State& state) {
    html::init_symbols(true);
    std::string sheet = sheet_of(size_t(state.range(0)));
    tool::ustring text(tool::chars(sheet.data(), sheet.size()));
    size_t rules = 0;
    for (auto _ : state) {
        // A new document every pass, so the bag counted below holds the rules of one parse only.
        tool::handle<html::document> doc(new html::document(tool::string("bench.htm")));
        html::parse_style_sheet(tool::string("A"), text.chars(), doc.get(),
                                tool::string("bench.css"), {});
        rules = size_t(doc->get_style_bag()->rules.size());
    }
    state.counters["rules"] = double(rules);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()));
}
BENCHMARK(style_sheet_parse)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void rules_for_500_rules(benchmark::State& state) {
    html::init_symbols(true);
    tool::handle<html::document> doc = bench::document_with_rules(bench::list_document(250), 500);
    html::style_bag& bag = *doc->get_style_bag();
    // The result is only meaningful for 500 rules, so a sheet that loads with another count ends
    // the run.
    if (bag.rules.size() != 500) abort();
    tool::array<html::element*> elements = bench::elements_of(doc);
    size_t matched = 0;
    for (auto _ : state)
        for (html::element* e : elements) {
            // The list starts empty for each element, so matches don't carry over to the next.
            html::style_list list;
            matched += bag.rules_for(e, doc.get(), list);
        }
    benchmark::DoNotOptimize(matched);
    state.counters["elements"] = double(elements.size());
    // Visits are divided by the measured time, then inverted: 10 passes over 1,000 elements in
    // 0.05 s give 0.000005, the seconds for one element.
    state.counters["ns_per_element"] =
        benchmark::Counter(double(state.iterations()) * double(elements.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * elements.size());
}
BENCHMARK(rules_for_500_rules)->Unit(benchmark::kMillisecond);

} // namespace
