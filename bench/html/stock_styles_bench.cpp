// The stock style sheets: parsing them (the first stock_styles call of a
// process), and collecting an element's rules from the stock bag (with its
// set) and from a 500-rule document bag over a generated 10,000-element
// document of lists and controls.
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "tool/resources.h"
#include "rule_sheet.h"

namespace {

void stock_styles_parse(benchmark::State& state) {
    html::init_symbols(true);
    // The first call of the process also unpacks the two items of the
    // built-in archive.
    html::application::destroy_stock_styles();
    auto start = std::chrono::steady_clock::now();
    (void)html::application::stock_styles();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    size_t rules = 0;
    for (auto _ : state) {
        html::application::destroy_stock_styles();
        rules = size_t(html::application::stock_styles()->rules.size());
    }
    state.counters["rules"] = double(rules);
    state.counters["bytes"] = double(get_resource(u"ux-master.css").length + get_resource(u"master-base.css").length);
}
BENCHMARK(stock_styles_parse)->Unit(benchmark::kMillisecond);

// Groups of five elements: a list of two items, one with a span, and one
// control in turn.
std::string controls_document(int groups) {
    static const char* const controls[] = {"<input type=text>", "<button>b</button>", "<select></select>",
                                           "<a href=x>a</a>", "<textarea></textarea>", "<input type=checkbox>"};
    std::string markup = "<html><body>";
    for (int i = 0; i < groups; ++i) {
        std::string n = std::to_string(i);
        markup += "<ul class=list><li id=e" + n + " class=k" + std::to_string(i % 13) + " data-n=v" +
                  std::to_string(i % 5) + ">a</li><li class=k" + std::to_string(i % 4) +
                  "><span>b</span></li></ul>" + controls[i % 6];
    }
    return markup + "</body></html>";
}

void stock_and_document_rules(benchmark::State& state) {
    html::init_symbols(true);
    html::style_bag* stock = html::application::stock_styles();
    tool::handle<html::document> doc = bench::document_with_rules(controls_document(2000), 500);
    html::style_bag& bag = *doc->get_style_bag();
    tool::array<html::element*> elements = bench::elements_of(doc);
    size_t matched = 0;
    for (auto _ : state)
        for (html::element* e : elements) {
            html::style_list list;
            matched += stock->rules_for(e, doc.get(), list);
            if (!list.style_set.is_empty()) matched += stock->style_set_rules_for(e, list, list.style_set);
            matched += bag.rules_for(e, doc.get(), list);
        }
    benchmark::DoNotOptimize(matched);
    state.counters["elements"] = double(elements.size());
    state.counters["stock_rules"] = double(stock->rules.size());
    state.counters["ns_per_element"] =
        benchmark::Counter(double(state.iterations()) * double(elements.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(stock_and_document_rules)->Unit(benchmark::kMillisecond);

} // namespace
