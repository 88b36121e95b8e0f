// Block layout over many children: a full layout of 10,000 fixed-height
// paragraphs (ms, ns per child), a relayout at the same width, a hit test
// and a paint of one scrolled screen (growing with the log of the count),
// and floats placed beside content (10,000 about ten times 1,000).
#include <benchmark/benchmark.h>
#include "gool/recording_surface.h"
#include "html/dom/tag.h"
#include "html/layout/block.h"
#include "html/layout/floats_ctx.h"
#include "layout_fixture.h"

namespace {

using namespace html_bench;

// A block of n paragraphs 20 px high with 6 px margins between them.
struct column {
    html_bench::quiet_view v;
    eh box = styled_block(html::tag::DIV);
    explicit column(int n) {
        html::block::instance().setup_on(v, *box);
        settle(*box);
        for (int i = 0; i < n; ++i) {
            eh c = styled_block(html::tag::P, box);
            c->style->height = px(20);
            c->style->margin[1] = c->style->margin[3] = px(6);
            html::block::instance().setup_on(v, *c);
            settle(*c);
            box->layout->push(v, box, c);
        }
        box->layout_width(v, 800);
        box->set_height(v, box->layout->min_content_height);
    }
    html::block::layout_data& data() { return *html::block::data_of(*box); }
};

void BM_block_full_layout(benchmark::State& state) {
    int n = int(state.range(0));
    column col(n);
    for (auto _ : state) {
        col.box->layout->drop_minmax_dim(); // every measure is taken again
        for (const auto& c : col.data().children)
            c->layout->drop_minmax_dim();
        benchmark::DoNotOptimize(col.box->layout_width(col.v, 800));
    }
    state.SetItemsProcessed(state.iterations() * n); // children
}
BENCHMARK(BM_block_full_layout)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_block_relayout_same_width(benchmark::State& state) {
    column col(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(col.box->layout_width(col.v, 800));
}
BENCHMARK(BM_block_relayout_same_width)->Arg(10000)->Unit(benchmark::kNanosecond);

void BM_block_hit_test(benchmark::State& state) {
    int n = int(state.range(0));
    column col(n);
    int y = 0;
    for (auto _ : state) {
        y = (y + 7919) % (n * 26);
        benchmark::DoNotOptimize(html::block::instance().find_child_element(
            col.v, *col.box, {400, y}, html::FIND_PLAIN, true));
    }
}
BENCHMARK(BM_block_hit_test)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

void BM_block_paint_screen(benchmark::State& state) {
    int n = int(state.range(0));
    column col(n);
    col.box->style->overflow_y = 1; // hidden: the screen clips
    col.box->set_height(col.v, 600);
    col.box->scroll_pos_y(col.v, n * 13, false); // scrolled to the middle of the content
    test::recording_surface g;
    g.clip_bounds = html::recti(0, 0, 800, 600);
    for (auto _ : state)
        html::block::instance().draw_content(col.v, g, *col.box, {0, 0}, true);
}
BENCHMARK(BM_block_paint_screen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

// Floats 100 wide, three to a row of 350, each pushed after the content
// beside it asked for its free span.
void BM_floats_beside_content(benchmark::State& state) {
    int n = int(state.range(0));
    html_bench::quiet_view v;
    eh box = styled_block(html::tag::DIV);
    html::block::instance().setup_on(v, *box);
    settle(*box);
    box->layout->width = 350;
    std::vector<eh> fl;
    for (int i = 0; i < n; ++i) {
        eh f = styled_block(html::tag::DIV, box);
        html::block::instance().setup_on(v, *f);
        settle(*f);
        f->set_layout_parent(box.get());
        f->layout->width = 100;
        f->layout->height = 20 + i % 7;
        fl.push_back(f);
    }
    tool::handle<html::floats_ctx> fc(new html::floats_ctx(v, box.get()));
    for (auto _ : state) {
        fc->reset(v);
        int y = 0;
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(fc->get_space_at(v, {y, y + 15}, box.get()));
            if (i % 2)
                fc->push_right(v, y, fl[i].get());
            else
                fc->push_left(v, y, fl[i].get());
            y = fl[i]->layout->y;
        }
    }
    fc->reset(v);
    state.SetItemsProcessed(state.iterations() * n); // floats
}
BENCHMARK(BM_floats_beside_content)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
