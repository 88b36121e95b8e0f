// Rows over many children: a full layout of a wrap of equal children (a
// thumbnail gallery) in 1,000px, 10,000 about ten times 1,000, and of a
// horizontal row of 1,000 children (ms per layout, ns per child).
#include <benchmark/benchmark.h>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block_horizontal.h"
#include "html/layout/block_horizontal_wrap.h"
#include "quiet_view.h"

namespace {

using eh = tool::handle<html::element>;

eh styled(unsigned tag, html::element* parent = nullptr) {
    eh e(new html::element(tag));
    if (parent) parent->append(e, nullptr);
    e->style = html::style::create();
    e->style->display = 3;
    return e;
}

void settle(html::element& e) {
    e.flags |= html::element::LAYOUT_SET | html::element::LAYOUT_SET_KIND;
    e.layout->content_ready = true;
}

// A container of the kind with n children 90x60 (margins 5 around).
struct gallery {
    html_bench::quiet_view v;
    eh box = styled(html::tag::DIV);
    gallery(const html::layout_class& kind, int n) {
        kind.setup_on(v, *box);
        settle(*box);
        for (int i = 0; i < n; ++i) {
            eh c = styled(html::tag::DIV, box);
            c->style->width = html::size_v(90000, html::size_v::PX);
            c->style->height = html::size_v(60000, html::size_v::PX);
            for (int s = 0; s < 4; ++s) c->style->margin[s] = html::size_v(5000, html::size_v::PX);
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

void BM_wrap_full_layout(benchmark::State& state) {
    int n = int(state.range(0));
    gallery g(html::block_horizontal_wrap::instance(), n);
    for (auto _ : state)
        g.layout();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_wrap_full_layout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_row_full_layout(benchmark::State& state) {
    int n = int(state.range(0));
    gallery g(html::block_horizontal::instance(), n);
    for (auto _ : state)
        g.layout();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_row_full_layout)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
