// Rows over many children: a full layout of a wrap of equal children (a
// thumbnail gallery) in 1,000px, 10,000 about ten times 1,000, and of a
// horizontal row of 1,000 children (ms per layout, ns per child).
#include <benchmark/benchmark.h>
#include "html/dom/tag.h"
#include "html/layout/block_horizontal.h"
#include "html/layout/block_horizontal_wrap.h"
#include "layout_fixture.h"

namespace {

using namespace html_bench;

// A container of the kind with n children 90x60 (margins 5 around).
struct gallery {
    html_bench::quiet_view v;
    eh box = styled_block(html::tag::DIV);
    gallery(const html::layout_class& kind, int n) {
        kind.setup_on(v, *box);
        settle(*box);
        for (int i = 0; i < n; ++i) {
            eh c = styled_block(html::tag::DIV, box);
            c->style->width = px(90);
            c->style->height = px(60);
            for (int s = 0; s < 4; ++s) c->style->margin[s] = px(5);
            html::block::instance().setup_on(v, *c);
            settle(*c);
            box->layout->push(v, box, c);
        }
    }
    void layout() {
        box->layout->drop_minmax_dim();
        for (const auto& c : html::block::data_of(*box)->children)
            c->layout->drop_minmax_dim();
        box->layout_width(v, 1000);
        box->layout_height(v, box->layout->min_content_height);
    }
};

// Full layouts of a container of the kind with state.range(0) children.
void full_layouts(benchmark::State& state, const html::layout_class& kind) {
    int n = int(state.range(0));
    gallery g(kind, n);
    for (auto _ : state)
        g.layout();
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_wrap_full_layout(benchmark::State& state) { full_layouts(state, html::block_horizontal_wrap::instance()); }
BENCHMARK(BM_wrap_full_layout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_row_full_layout(benchmark::State& state) { full_layouts(state, html::block_horizontal::instance()); }
BENCHMARK(BM_row_full_layout)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
