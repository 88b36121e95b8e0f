// Mouse input over a page of 10,000 boxes: a move that stays over the same
// element, a move that changes the hovered element (with a :hover rule), and
// a click (press and release).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "quiet_view.h"

namespace {

using html_bench::quiet_view;

struct page {
    tool::handle<quiet_view> v;
    page() {
        // The name tables come first, as when the application starts.
        html::init_symbols(true);
        v = new quiet_view();
        std::string m = "<style>body { margin: 0 } div { display: block } .r { flow: horizontal; height: 8px }"
                        ".c { width: 8px; height: 8px } .c:hover { background: red } .c:active { background: blue }"
                        "</style><body>";
        for (int r = 0; r < 100; ++r) {
            m += "<div class=r>";
            for (int c = 0; c < 99; ++c) m += "<div class=c></div>";
            m += "</div>";
        }
        v->load_html(tool::bytes((const unsigned char*)m.data(), m.size()), tool::string("file:///bench/m.htm"));
        v->on_size({800, 800});
        v->commit_update(false);
        v->doc()->measure(*v, v->client_size);
        v->on_mouse(2, 0, 0, {300, 300}, 4);
        v->on_idle();
        // Figures mean nothing unless the pointer is over a cell.
        html::element* over = v->hover_element.ptr();
        if (!over || !(over->state & html::element::STATE_HOVER) || over->has_children()) {
            std::fprintf(stderr, "mouse_bench: the pointer is not over a cell\n");
            std::abort();
        }
    }
    ~page() { v->stop(); }
};

// Within one 8 × 8 cell: the hover element stays.
void mouse_move_same_element(benchmark::State& state) {
    page p;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(p.v->on_mouse(2, 0, 0, {300 + (i++ & 1), 300}, 4));
}
BENCHMARK(mouse_move_same_element)->Unit(benchmark::kMicrosecond);

// Between two cells: leave, enter and the :hover restyle each time (the
// restyle completes in the idle pass a window would run).
void mouse_move_changing_element(benchmark::State& state) {
    page p;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.v->on_mouse(2, 0, 0, {300 + 8 * (i++ & 1), 300}, 4));
        p.v->on_idle();
    }
}
BENCHMARK(mouse_move_changing_element)->Unit(benchmark::kMicrosecond);

// A press and a release on one cell: the synthesised click, :active on and off.
void mouse_click(benchmark::State& state) {
    page p;
    for (auto _ : state) {
        p.v->on_mouse(4, 1, 0, {300, 300}, 4);
        p.v->on_mouse(3, 1, 0, {300, 300}, 4);
        p.v->on_idle();
    }
}
BENCHMARK(mouse_click)->Unit(benchmark::kMicrosecond);

} // namespace
