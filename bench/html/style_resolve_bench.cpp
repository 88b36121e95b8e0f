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
            e->style = (*bag.pool)[bag.pool->intern(st.get())];
        }
    }
    state.counters["elements"] = double(elements.size());
    state.counters["pooled"] = double(bag.pool->size());
    state.counters["ns_per_element"] =
        benchmark::Counter(double(state.iterations()) * double(elements.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(resolve_styles_10000_elements)->Unit(benchmark::kMillisecond);

} // namespace
