// Every restyle builds its element's computed style: the matching rules of a
// 500-rule bag overlaid onto a fresh record, the record resolved against the
// parent's style, then interned in the bag's pool. A generated document of
// about 10,000 elements, in tree order so that each parent is done first.
#include <benchmark/benchmark.h>
#include <string>
#include "html/css/element_context.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "quiet_view.h"
#include "rule_sheet.h"
#include "tool/pool.h"

namespace {

void resolve_styles_10000_elements(benchmark::State& state) {
    html::init_symbols(true);
    html_bench::quiet_view v;
    tool::handle<html::document> doc = bench::document_with_rules(bench::list_document(2500), 500);
    html::style_bag& bag = *doc->get_style_bag();
    tool::array<html::element*> elements = bench::elements_of(doc);
    tool::handle<html::style> root(html::style::create());
    root->font_size = html::size_v(12000, html::size_v::PT);
    doc->style = root;

    for (auto _ : state) {
        for (html::element* e : elements) {
            html::style_list list;
            bag.rules_for(e, doc.get(), list);
            tool::handle<html::style> st(html::style::create());
            html::element_context ctx(&v, e);
            for (const html::style_list::item& it : list.items)
                it.bag->apply_to(ctx, *st, it.parts, false);
            html::element* p = e->parent_element();
            st->resolve(v, e, p && p->style ? *p->style : *root);
            e->style = bag.style_pool()[bag.style_pool().intern(st.get())];
        }
    }
    state.counters["elements"] = double(elements.size());
    state.counters["pooled"] = double(bag.style_pool().size());
    state.counters["ns_per_element"] =
        benchmark::Counter(double(state.iterations()) * double(elements.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(resolve_styles_10000_elements)->Unit(benchmark::kMillisecond);

// The same document through the element's own style pipeline: states, the
// parent's style, sharing a similar sibling's style or the full cascade
// (tag defaults, stock and document rules, fix-ups), then interning. Each
// iteration clears every style first.
void determine_styles_10000_elements(benchmark::State& state) {
    html::init_symbols(true);
    html_bench::quiet_view v;
    std::string markup = bench::list_document(2500);
    tool::handle<html::document> doc = html::load_html(
        nullptr, tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()),
        tool::string("bench.htm"));
    doc->pview(&v);
    std::string sheet;
    for (int i = 0; i < 500; ++i)
        sheet += bench::rule(i);
    tool::ustring text(tool::chars(sheet.data(), sheet.size()));
    html::parse_style_sheet(tool::string("A"), text.chars(), doc.get(), tool::string("bench.css"), {});

    tool::array<html::element*> elements;
    for (html::element* e = doc->first_element(); e; e = html::next_element_in_tree(e, doc))
        elements.push(e);
    for (auto _ : state) {
        doc->clear_style();
        for (html::element* e : elements)
            e->clear_style();
        for (html::element* e : elements)
            e->get_style(v, doc.get());
    }
    // A style was shared where the element would borrow its sibling's now.
    int shared = 0;
    for (html::element* e : elements)
        if (e->get_similar_style(v)) ++shared;
    html::style_bag& bag = *doc->get_style_bag();
    state.counters["elements"] = double(elements.size());
    state.counters["pooled"] = double(bag.style_pool().size());
    state.counters["share_rate"] = double(shared) / double(elements.size());
    state.counters["ns_per_element"] =
        benchmark::Counter(double(state.iterations()) * double(elements.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    doc->pview(nullptr);
}
BENCHMARK(determine_styles_10000_elements)->Unit(benchmark::kMillisecond);

} // namespace
