// Element geometry on a 10,000-element tree (a document of 100 sections of
// 99 blocks; edges measured by premeasure, positions set as block layout
// would place them, one element in ten with an outline, one section in ten
// scrolled): ns per border_box (parent frame), view_pos and rendering_box.
#include <benchmark/benchmark.h>
#include <vector>
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "quiet_view.h"

namespace {

using eh = tool::handle<html::element>;
using html::size_v;

// The view is declared before the document, so it is destroyed after it. The list holds a handle
// to each of the 10,000 elements, 100 sections plus 9,900 blocks, but not the document itself.
struct tree {
    html_bench::quiet_view v;
    tool::handle<html::document> doc{new html::document()};
    std::vector<eh> all;

    tree() {
        doc->pview(&v);
        // The document needs its own style and layout first, because add pushes each new element
        // into its parent's layout.
        doc->style = html::style::create();
        html::block::instance().setup_on(v, *doc);
        int y = 0;
        for (int s = 0; s < 100; ++s) {
            // Passing s as the index gives sections 0, 10, 20 and so on an outline, the same ones
            // that are scrolled below.
            eh section = add(doc.get(), 0, y, s);
            if (s % 10 == 0) section->layout->scroll.pos = html::pointi(0, 40);
            int cy = 0;
            for (int i = 0; i < 99; ++i) {
                eh c = add(section.get(), 0, cy, i);
                // Each block is 20 high with a gap of 16, so tops fall at 0, 36, 72 and the 99th
                // block leaves cy at 3564.
                cy += c->layout->height + 16;
            }
            // Replaces the 20 that add stored; the next section then starts 3580 further down.
            section->layout->height = cy;
            y += cy + 16;
        }
    }
    ~tree() { doc->pview(nullptr); }

    // Takes x and y as the outer corner in the parent's frame. The steps depend on their order:
    // style before layout setup, setup before the push and the measuring, and measured edges
    // before the position.
    eh add(html::element* parent, int x, int y, int i) {
        eh e(new html::element(html::tag::DIV));
        parent->append(e.get(), nullptr);
        e->style = html::style::create();
        html::style& s = *e->style;
        s.display = 3;
        // Indices 0 and 2 are the horizontal sides, 1 and 3 the vertical ones, as the sums for d.x
        // and d.y below show.
        s.margin[0] = s.margin[2] = size_v(8000, size_v::PX);
        s.padding[1] = s.padding[3] = size_v(4000, size_v::PX);
        s.border_style[0] = s.border_style[1] = s.border_style[2] = s.border_style[3] = 1;
        s.border_width[0] = s.border_width[1] = s.border_width[2] = s.border_width[3] = size_v(1000, size_v::PX);
        // The comma keeps both assignments under the condition.
        if (i % 10 == 0) s.outline_style = 1, s.outline_width = size_v(2000, size_v::PX);
        html::block::instance().setup_on(v, *e);
        parent->layout->push(v, parent, e.get());
        int w = html::premeasure(v, e.get(), nullptr, {800, 600}, {});
        e->measure_borders_y(v, {800, 600});
        html::layout_data& d = *e->layout;
        // Stored positions are those of the content box, so the left edges are added to x. The sum
        // for y leaves out the margin, since no vertical one is set.
        d.x = x + d.margin[0] + d.border_outer[0] + d.padding_outer[0];
        d.y = y + d.border_outer[1] + d.padding_outer[1];
        d.width = w;
        d.height = 20;
        all.push_back(e);
        return e;
    }
};

// The tree is built once, outside the timed loop, and walked in creation order: a section, then
// its blocks.
template <typename F> void per_element(benchmark::State& state, F f) {
    tree t;
    for (auto _ : state)
        for (const eh& e : t.all) benchmark::DoNotOptimize(f(t.v, *e));
    state.SetItemsProcessed(state.iterations() * int64_t(t.all.size())); // elements
}

void BM_border_box(benchmark::State& state) {
    per_element(state, [](html::view& v, html::element& e) { return e.border_box(v, html::element::TO_PARENT); });
}
void BM_view_pos(benchmark::State& state) {
    per_element(state, [](html::view& v, html::element& e) { return e.view_pos(v); });
}
void BM_rendering_box(benchmark::State& state) {
    per_element(state, [](html::view& v, html::element& e) { return e.rendering_box(v); });
}
// The time shown is for a pass over all 10,000 elements, so 250 µs would mean 25 ns per call.
BENCHMARK(BM_border_box)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_view_pos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rendering_box)->Unit(benchmark::kMicrosecond);

} // namespace
