// Restyling is on every document's path: classifying the change between two
// computed styles, toggling a class on one element of a document of about
// 10,000 elements, from the attribute change to the queued update, and
// dropping the styles of a body with many sibling paragraphs (linear in
// their count).
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/style.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document.h"
#include "html/dom/style_change.h"
#include "quiet_view.h"
#include "rule_sheet.h"

namespace {

struct styled_document {
    html_bench::quiet_view v;
    tool::handle<html::document> doc;
    styled_document() {
        html::init_symbols(true);
        v.add_ref(); // lives here, whatever counts it takes on itself
        doc = bench::document_with_rules(bench::list_document(2500), 500);
        doc->pview(&v);
        for (html::element* e : bench::elements_of(doc)) e->get_style(v, doc.get());
    }
    html::element* by_id(const char16_t* id) { return doc->find_by_id(tool::wchars(id), true, false); }
};

void changes_of_two_styles(benchmark::State& state) {
    styled_document d;
    // Two list items of other classes: their styles differ in a few fields.
    html::style* a = d.by_id(u"e1")->style.get();
    html::style* b = d.by_id(u"e2")->style.get();
    int kinds = 0;
    for (auto _ : state) {
        kinds += html::changes(a, b);
        benchmark::DoNotOptimize(kinds);
        benchmark::ClobberMemory();
    }
    state.counters["kind"] = double(html::changes(a, b));
}
BENCHMARK(changes_of_two_styles);

void class_toggle_in_10000_elements(benchmark::State& state) {
    styled_document d;
    html::element* e = d.by_id(u"e1200");
    bool flip = false;
    for (auto _ : state) {
        e->set_attr(html::ATTR_CLASS, flip ? tool::wchars(u"k1") : tool::wchars(u"k2"), &d.v);
        flip = !flip;
    }
    state.counters["elements"] = double(bench::elements_of(d.doc).size());
}
BENCHMARK(class_toggle_in_10000_elements)->Unit(benchmark::kMicrosecond);

void drop_styles_of_siblings(benchmark::State& state) {
    html::init_symbols(true);
    html_bench::quiet_view v;
    v.add_ref();
    std::string markup = "<html><body>";
    for (int64_t i = 0; i < state.range(0); ++i) markup += "<p>a</p>";
    tool::handle<html::document> doc = bench::document_with_rules(markup + "</body></html>", 20);
    doc->pview(&v);
    tool::array<html::element*> all = bench::elements_of(doc);
    for (auto _ : state) {
        state.PauseTiming();
        for (html::element* e : all) e->get_style(v, doc.get());
        state.ResumeTiming();
        v.drop_styles(doc.get());
    }
    state.counters["siblings"] = double(state.range(0));
}
BENCHMARK(drop_styles_of_siblings)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
