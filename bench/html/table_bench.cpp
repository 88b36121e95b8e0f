// Tables of 10 columns: a full layout of 1,000 and 10,000 rows, automatic
// and fixed (10,000 about ten times 1,000), and a paint and a hit test of
// one scrolled screen of the 10,000-row table.
#include <benchmark/benchmark.h>
#include "gool/recording_surface.h"
#include "html/dom/tag.h"
#include "html/layout/block_table.h"
#include "layout_fixture.h"

namespace {

using namespace html_bench;

// A table of n rows of 10 cells 20 px high, spacing 2.
struct grid {
    html_bench::quiet_view v;
    eh table = styled(html::tag::TABLE, 6);
    eh body;
    // Builds the tree from the top down, giving table, body and cells their layout kind as they
    // are made. Rows are pushed into the body's layout once all of them exist, and the body into
    // the table's last.
    grid(int n, bool fixed) {
        table->style->border_spacing_x = table->style->border_spacing_y = px(2);
        // The cast gives both arms of the conditional one type, the shared base class.
        const html::layout_class& k = fixed ? static_cast<const html::layout_class&>(html::block_table_fixed::instance())
                                            : html::block_table::instance();
        k.setup_on(v, *table);
        settle(*table);
        body = styled(html::tag::TBODY, 8, table);
        body->style->border_spacing_x = body->style->border_spacing_y = table->style->border_spacing_x;
        html::block_table_body::instance().setup_on(v, *body);
        settle(*body);
        for (int r = 0; r < n; ++r) {
            eh tr = styled(html::tag::TR, 9, body);
            for (int c = 0; c < 10; ++c) {
                eh td = styled(html::tag::TD, 10, tr);
                td->style->height = px(20);
                // Columns are 30 to 75 px wide, 525 px in all, so they fit the 800 px given in
                // layout().
                td->style->width = px(30 + c * 5);
                html::block::instance().setup_on(v, *td);
                settle(*td);
            }
        }
        // This n is a child node and hides the row count. Only elements may go through the cast
        // below.
        for (const auto& n : body->children)
            if (n->is_element()) {
                html::element* tr = static_cast<html::element*>(n.get());
                body->layout->push(v, body, tr);
            }
        table->layout->push(v, table, body);
    }
    void layout() {
        // Drops the width limits kept from the pass before, so every pass works them out again.
        html::block_table::table_data_of(*table)->drop_minmax_dim(v);
        table->layout_width(v, 800);
        // The height is read after the width pass, so it belongs to the layout just made.
        table->layout_height(v, table->layout->min_content_height);
    }
};

void BM_table_full_layout(benchmark::State& state) {
    int n = int(state.range(0));
    grid t(n, state.range(1) != 0);
    for (auto _ : state)
        t.layout();
    state.SetItemsProcessed(state.iterations() * n); // rows
}
// The first argument is the row count; the second picks automatic (0) or fixed (1) layout.
BENCHMARK(BM_table_full_layout)
    ->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_table_paint_screen(benchmark::State& state) {
    grid t(10000, false);
    t.layout();
    t.body->style->overflow_y = 1;
    // Set after the layout, so the rows keep their places and only the body's window becomes 600
    // px high.
    t.body->layout->height = 600;
    // A row takes 20 px and its spacing 2, so this scrolls 110,000 px, halfway down, where about
    // 27 rows fill the screen.
    t.body->layout->scroll.pos = {0, 5000 * 22};
    test::recording_surface g;
    g.clip_bounds = html::recti(0, 0, 800, 600);
    for (auto _ : state)
        t.body->kind->draw_content(t.v, g, *t.body, {0, 0}, true);
}
BENCHMARK(BM_table_paint_screen)->Unit(benchmark::kMicrosecond);

void BM_table_hit_test(benchmark::State& state) {
    grid t(10000, false);
    t.layout();
    int y = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 220,000, so y takes every value in the range before one
        // repeats. The 28th step, 221,732, wraps to 1,732.
        y = (y + 7919) % (10000 * 22);
        benchmark::DoNotOptimize(t.body->kind->find_child_element(t.v, *t.body, {200, y},
                                                                   html::FIND_PLAIN, true));
    }
}
BENCHMARK(BM_table_hit_test)->Unit(benchmark::kNanosecond);

} // namespace
