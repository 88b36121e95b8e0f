// Grid and vertical-wrap layout: a full layout (intrinsic widths, width and
// height passes) of a 100 x 100 grid of plain cells and of single-column
// grids of 1,000 and 10,000 rows (ms; the second about ten times the
// first); the track solver on a 50-track board with 20 spans (µs per
// solve); a vertical-wrap layout of 1,000 children (µs).
#include <benchmark/benchmark.h>
#include "html/dom/tag.h"
#include "html/layout/block_grid.h"
#include "html/layout/block_vertical_wrap.h"
#include "html/layout/spring_board.h"
#include "layout_fixture.h"

namespace {

using namespace html_bench;

// A container of the kind with n children 40 x 20; cols > 0 places them
// by numbered tracks into that many columns.
struct container {
    html_bench::quiet_view v;
    eh box = styled_block(html::tag::DIV);
    container(const html::layout_class& kind, int n, int cols) {
        kind.setup_on(v, *box);
        settle(*box);
        for (int i = 0; i < n; ++i) {
            eh c = styled_block(html::tag::DIV, box);
            c->style->width = px(40);
            c->style->height = px(20);
            if (cols > 0) {
                c->style->left = html::size_v((i % cols + 1) * 1000, html::size_v::NUMBER);
                c->style->top = html::size_v((i / cols + 1) * 1000, html::size_v::NUMBER);
            }
            html::block::instance().setup_on(v, *c);
            settle(*c);
            box->layout->push(v, box, c);
        }
    }
    // Every measure taken again, then both passes.
    void full_layout(int width, int height) {
        box->layout->drop_minmax_dim();
        box->layout->laid_out_height = -1;
        for (const auto& c : html::block::data_of(*box)->children) c->layout->drop_minmax_dim();
        box->layout_width(v, width);
        box->layout_height(v, height < 0 ? box->layout->min_content_height : height);
    }
};

void BM_grid_100x100_full_layout(benchmark::State& state) {
    container g(html::block_grid::instance(), 10000, 100);
    for (auto _ : state) g.full_layout(5000, -1);
    state.SetItemsProcessed(state.iterations() * 10000); // cells
}
BENCHMARK(BM_grid_100x100_full_layout)->Unit(benchmark::kMillisecond);

void BM_grid_single_column_full_layout(benchmark::State& state) {
    int n = int(state.range(0));
    container g(html::block_grid::instance(), n, 0);
    for (auto _ : state) g.full_layout(800, -1);
    state.SetItemsProcessed(state.iterations() * n); // rows
}
BENCHMARK(BM_grid_single_column_full_layout)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Flexible tracks with minimums and springs, and spans over 2 to 5 tracks
// that ask for more than their tracks' minimums.
void BM_spring_board_solve(benchmark::State& state) {
    html::spring_board b;
    b.resize(50);
    for (int i = 0; i < 50; ++i) {
        b[i].track.base = 10 + i % 7;
        b[i].track.weight = i % 3 ? 1000 : 0;
        b[i].spring.min = 4;
    }
    for (int s = 0; s < 20; ++s) b.add_span({100 + s * 5, html::spring_board::UNBOUNDED, s * 2, s * 2 + 2 + s % 4});
    int available = 3000;
    for (auto _ : state) {
        available = available == 3000 ? 3001 : 3000; // a new length: never the remembered answer
        benchmark::DoNotOptimize(b.solve(available, 1));
    }
    state.counters["solver"] = b.solved_by_constraints();
}
BENCHMARK(BM_spring_board_solve)->Unit(benchmark::kMicrosecond);

void BM_vertical_wrap_layout(benchmark::State& state) {
    int n = int(state.range(0));
    container w(html::block_vertical_wrap::instance(), n, 0);
    for (auto _ : state) w.full_layout(4000, 600);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_vertical_wrap_layout)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
