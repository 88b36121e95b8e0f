// Date and time controls from input to pixels, on a view that shapes text:
// a calendar view rendered anew (a page of each of its four views: markup
// made, styled, laid out and painted), a key step of the day view's current
// cell, a digit typed into a date input and a step request the time input
// answers.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "html/behaviors/families.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/text_services.h"
#include "section_page.h"
#include "xgl/application.h"

namespace {

using html_bench::page_view;

constexpr int RIGHT = 262, LEFT = 263, UP = 265, DOWN = 264, PAGE_DOWN = 267, DEL = 261;

// One page holds every control: the benchmarks take turns with the focus.
struct page {
    tool::handle<page_view> v;
    page() {
        html::init_symbols(true);
        xgl::app_factory();
        osx::install_text_services();
        html::behavior::init_buttons();
        html::behavior::init_masked_edit();
        html::behavior::init_datetime();
        v = new page_view();
        const std::string m =
            "<style>body { margin: 0 }</style><body lang=en-US>"
            "<widget #c0 type=calendar timezone=utc value=2025-06-15 mode=days></widget>"
            "<widget #c1 type=calendar timezone=utc value=2025-06-15 mode=months></widget>"
            "<widget #c2 type=calendar timezone=utc value=2025-06-15 mode=years></widget>"
            "<widget #c3 type=calendar timezone=utc value=2025-06-15 mode=century></widget>"
            "<widget #step type=calendar timezone=utc value=2025-06-11></widget>"
            "<input #d type=date timezone=utc>"
            "<input #t type=time lang=de timezone=utc value=10:59:00 default-group=minute>";
        v->load_html(tool::bytes((const unsigned char*)m.data(), m.size()), tool::string("file:///bench/d.htm"));
        v->on_size({html_bench::page_width, html_bench::page_height});
        v->commit_update(false);
        v->paint_all();
    }
    static page& get() {
        static page* p = new page(); // kept to the end: views are not made twice here
        return *p;
    }
    html::element* at(const char16_t* id) {
        html::element* el = v->doc()->find_by_id(tool::wchars(id), true, false);
        if (!el || !el->behavior) {
            std::fprintf(stderr, "datetime_bench: #%s has no behavior\n", tool::string(tool::ustring(id)).c_str());
            std::abort();
        }
        return el;
    }
    // What a window does after an input: the idle pass, then a paint of
    // the control in focus.
    void frame() {
        for (int i = 0; i < 8 && v->on_idle(); ++i) {
        }
        v->paint_all(v->focus_element.ptr());
    }
    // Figures mean nothing unless the control takes the key.
    void key(int code, int cmd = html::KEY_DOWN) {
        if (!v->on_key(cmd, code, 0, 0)) {
            std::fprintf(stderr, "datetime_bench: key %d was not handled\n", code);
            std::abort();
        }
    }
    void focus(const char16_t* id, uint32_t cause) {
        html::element* el = at(id);
        v->set_focus(el, cause, false);
        frame();
        if (v->focus_element.ptr() != el) {
            std::fprintf(stderr, "datetime_bench: #%s takes no focus\n", tool::string(tool::ustring(id)).c_str());
            std::abort();
        }
    }
};

// Keys a and b in turn, each followed by a frame.
void keys_in_turn(benchmark::State& state, page& p, int a, int b) {
    int i = 0;
    for (auto _ : state) {
        p.key((i++ & 1) ? b : a);
        p.frame();
    }
}

// A page forward in each view (0 days, 1 months, 2 years, 3 century): the
// view's table is made again and painted.
void calendar_view_render(benchmark::State& state) {
    static const char16_t* const ids[4] = {u"c0", u"c1", u"c2", u"c3"};
    page& p = page::get();
    p.focus(ids[state.range(0)], 0);
    for (auto _ : state) {
        p.key(PAGE_DOWN);
        p.frame();
    }
}
BENCHMARK(calendar_view_render)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Right and Left in turn inside one month: the current mark moves.
void calendar_key_step(benchmark::State& state) {
    page& p = page::get();
    p.focus(u"step", 0);
    keys_in_turn(state, p, RIGHT, LEFT);
}
BENCHMARK(calendar_key_step)->Unit(benchmark::kMicrosecond);

// One digit typed into a date input's caption; every eight digits (a full
// date) Delete clears it outside the timing.
void date_typed_character(benchmark::State& state) {
    page& p = page::get();
    p.focus(u"d", 2);
    auto clear = [&p] {
        p.v->on_key(html::KEY_DOWN, DEL, 0, 0); // an earlier run may have left digits
        p.frame();
        p.focus(u"d", 2);
    };
    clear();
    static const char digits[] = "06152025";
    int i = 0;
    for (auto _ : state) {
        p.key(digits[i], html::KEY_CHAR);
        p.frame();
        if (++i == 8) {
            state.PauseTiming();
            clear();
            i = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(date_typed_character)->Unit(benchmark::kMicrosecond);

// Up and Down in turn on a time input's minute group: each asks the time
// input, which carries into the hour and answers with the new groups.
void time_step_request(benchmark::State& state) {
    page& p = page::get();
    p.focus(u"t", 2);
    keys_in_turn(state, p, UP, DOWN);
}
BENCHMARK(time_step_request)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
