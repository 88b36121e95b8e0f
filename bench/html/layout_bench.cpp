// Layout's one-dimensional distributor and child measurement: sharing a
// length among 1,000 and 10,000 springs of mixed weights, with and without
// springs that their bounds fix, and premeasuring
// 10,000 children of one block (fixed, percentage and flex widths).
#include <benchmark/benchmark.h>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block.h"
#include "html/layout/box_measure.h"
#include "html/layout/spring_list.h"
#include "quiet_view.h"

namespace {

// Mixed weights; with `clamped`, one spring in five has a maximum below its
// share and one in seven a minimum.
void fill(html::spring_list& sl, int n, bool clamped) {
    for (int i = 0; i < n; ++i)
        sl.push(clamped && i % 7 == 0 ? 40 : 0, clamped && i % 5 == 0 ? 10 : html::UNDEFINED_INT,
                500 + (i % 4) * 750);
}

void distribute(benchmark::State& state, bool clamped) {
    int n = int(state.range(0));
    for (auto _ : state) {
        html::spring_list sl(n);
        fill(sl, n, clamped);
        benchmark::DoNotOptimize(sl.distribute(n * 60, false));
    }
    state.SetItemsProcessed(state.iterations() * n); // springs
}
void BM_spring_distribute(benchmark::State& state) { distribute(state, true); }
void BM_spring_distribute_unclamped(benchmark::State& state) { distribute(state, false); }
BENCHMARK(BM_spring_distribute)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_spring_distribute_unclamped)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_premeasure(benchmark::State& state) {
    constexpr int n = 10000;
    html_bench::quiet_view v;
    tool::handle<html::element> parent(new html::element(html::tag::DIV));
    parent->style = html::style::create();
    html::block::instance().setup_on(v, *parent);
    for (int i = 0; i < n; ++i) {
        tool::handle<html::element> c(new html::element(html::tag::P));
        parent->append(c.get(), nullptr); // joining a parent clears the style: style it after
        c->style = html::style::create();
        html::style& s = *c->style;
        s.display = 3;
        s.width = i % 3 == 0   ? html::size_v(120000, html::size_v::PX)
                  : i % 3 == 1 ? html::size_v(50000, html::size_v::PR)
                               : html::size_v(1000, html::size_v::SP);
        s.margin[0] = html::size_v(8000, html::size_v::PX);
        s.padding[2] = html::size_v(4000, html::size_v::PX);
        html::block::instance().setup_on(v, *c);
        parent->layout->push(v, parent, c);
    }
    html::block::layout_data* d = html::block::data_of(*parent);
    for (auto _ : state)
        for (const auto& c : d->children)
            benchmark::DoNotOptimize(html::premeasure(v, c, nullptr, {800, 600}, {}));
    state.SetItemsProcessed(state.iterations() * n); // children
}
BENCHMARK(BM_premeasure)->Unit(benchmark::kMillisecond);

} // namespace
