// The layout driver: choosing the kinds of a generated document of 10,000
// elements (blocks holding text, inline spans and paragraphs; ns per
// element) and one flex height pass over 1,000 children (µs per pass).
#include <benchmark/benchmark.h>
#include <vector>
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/block_vertical.h"
#include "html/layout/layout_setup.h"
#include "layout_fixture.h"

namespace {

using namespace html_bench;

void add_text(html::element* p, const char16_t* s) {
    p->append(tool::handle<html::node>(new html::text(tool::wchars(s))), nullptr);
}

void BM_setup_layout_document(benchmark::State& state) {
    html_bench::quiet_view v;
    eh root = styled(html::tag::DIV, 3);
    std::vector<html::element*> all{root.get()};
    while (all.size() < 10000) {
        eh group = styled(html::tag::DIV, 3, root);
        add_text(group, u"Some text ");
        eh span = styled(html::tag::SPAN, 1, group);
        add_text(span, u"inline");
        add_text(group, u" more text ");
        eh p = styled(html::tag::P, 3, group);
        add_text(p, u"A paragraph.");
        all.insert(all.end(), {group.get(), span.get(), p.get()});
    }
    for (auto _ : state)
        for (html::element* e : all)
            html::setup_layout(v, *e);
    state.SetItemsProcessed(state.iterations() * int64_t(all.size())); // elements
}
BENCHMARK(BM_setup_layout_document)->Unit(benchmark::kMillisecond);

void BM_flex_height_pass(benchmark::State& state) {
    constexpr int n = 1000;
    html_bench::quiet_view v;
    eh box = styled(html::tag::DIV, 3);
    html::block_vertical::instance().setup_on(v, *box);
    for (int i = 0; i < n; ++i) {
        eh c = styled(html::tag::DIV, 3, box);
        c->style->height = i % 3 ? html::size_v(1000 + (i % 4) * 500, html::size_v::SP)
                                 : px(20);
        if (i % 7 == 0) c->style->max_height = px(10);
        html::block::instance().setup_on(v, *c);
        box->layout->push(v, box, c);
    }
    box->layout->width = 800;
    for (auto _ : state) {
        box->layout->laid_out_height = -1; // a changed height: the pass runs in full
        benchmark::DoNotOptimize(box->layout_height(v, 60000));
    }
}
BENCHMARK(BM_flex_height_pass)->Unit(benchmark::kMicrosecond);

} // namespace
