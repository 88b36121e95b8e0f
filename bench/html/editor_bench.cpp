// The editors on a view that shapes text, as a window runs them: a focused
// <textarea> of 20 lines, 1 MB and 5 MB whose caret blinks (the timer, then
// the repaint of what it asked for), a letter typed into it, a line break
// typed and taken back, and the same text set as a <plaintext>'s content,
// first screen and whole, with and without line numbers. The blink's cost must not follow the text's
// length, and a key's follows the paragraphs it changes; the others are the
// figures compared with a browser.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "html/behaviors/plaintext.h"
#include "html/behaviors/spelling.h"
#include "html/behaviors/textarea.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/text/text_block.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "osx/text_services.h"
#include "section_page.h"
#include "xgl/application.h"

namespace {

using html_bench::page_view;

constexpr int TEXTAREA_TYPE = 11; // textarea_ctl::get_type()

// A view that keeps what was asked to repaint and paints only that.
struct dirty_view : page_view {
    html::recti dirty;
    void invalidate(const html::recti& r) override { dirty |= r; }
    void paint_dirty() {
        if (dirty.is_empty()) return;
        raster::surface_canvas c(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&c, false, 0xFFFFFFFF);
        g->begin_paint();
        g->clip_bounds = dirty & html::recti(0, 0, html_bench::page_width, html_bench::page_height);
        canvas = g.get();
        paint(nullptr, true);
        canvas = nullptr;
        g->end_paint();
        c.flush();
        dirty = html::recti();
    }
};

// Lines of about 70 characters, as the reproducers write them; in English
// words, else in words a spell checker marks every one of.
std::u16string text_of(int lines, bool english = false) {
    static const char* const latin[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                        "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
    static const char* const plain[] = {"the", "of", "and", "which", "was", "one",
                                        "have", "this", "from", "had", "not", "with"};
    const char* const* words = english ? plain : latin;
    std::string s;
    s.reserve(size_t(lines) * 72);
    char number[16];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(number, sizeof number, "%06d", i);
        s += number;
        for (int k = 0; k < 10; ++k) (s += ' ') += words[(i * 7 + k * 5) % 12];
        s += '\n';
    }
    return std::u16string(s.begin(), s.end());
}

struct editor_page {
    tool::handle<dirty_view> v;
    html::element* e = nullptr;
    html::ctl* ed = nullptr;

    // `atts`: the editor's attributes beside its id and length limit.
    explicit editor_page(const char* tag, const char* atts = "spellcheck=false") {
        html::init_symbols(true);
        xgl::app_factory();
        osx::install_text_services();
        v = new dirty_view();
        const std::string m = std::string("<style>html, body { margin: 0; height: 100% } body { flow: vertical }"
                                          " #e { height: *; font: 13px 'DejaVu Sans Mono' }</style><body><") +
                              tag + " id=e maxlength=100000000 " + atts + "></" + tag + "></body>";
        v->load_html(tool::bytes((const unsigned char*)m.data(), m.size()), tool::string("file:///bench/e.htm"));
        v->on_size({html_bench::page_width, html_bench::page_height});
        v->commit_update(false);
        e = v->doc()->find_by_id(tool::wchars(u"e"), true, false);
        const int type = std::string(tag) == "textarea" ? TEXTAREA_TYPE
                                                         : int(html::behavior::plaintext_ctl::PLAINTEXT_TYPE);
        ed = e ? e->get_behavior(type) : nullptr;
        if (!ed) {
            std::fprintf(stderr, "editor_bench: no %s behavior\n", tag);
            std::abort();
        }
        v->set_focus(e, 0, false);
        settle();
    }
    ~editor_page() { v->stop(); }
    void set(const std::u16string& text) {
        ed->set_value(*v, e, tool::value(tool::ustring(tool::wchars(text.data(), text.size()))));
        settle();
    }
    void settle() {
        v->commit_update(false);
        for (int i = 0; i < 8 && v->on_idle();) ++i;
        v->commit_update(false);
        v->paint_dirty();
    }
};

// Twice a blink of the caret on the text's second line, at its start, in
// its middle (a click's place) or at its end: the timer, then the repaint
// it asked for.
void BM_textarea_caret_blink(benchmark::State& state) {
    editor_page page("textarea");
    page.set(text_of(int(state.range(0))));
    if (!page.v->on_key(0, html::KEY_DOWN_ARROW, 0, 0)) state.SkipWithError("no caret");
    if (state.range(1) == 1)
        for (int i = 0; i < 38; ++i) page.v->on_key(0, html::KEY_RIGHT, 0, 0);
    else if (state.range(1) == 2)
        page.v->on_key(0, html::KEY_END, 0, 0);
    page.settle();
    // A window idles half a second between blinks while other programs
    // run: with range(2) the caches are emptied before each blink, so that
    // what a blink touches of a long text's layout costs what it does there.
    std::vector<char> other(state.range(2) ? size_t(64) << 20 : 0);
    for (auto _ : state) {
        if (!other.empty()) {
            state.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 64) other[i] = char(other[i] + 1);
            state.ResumeTiming();
        }
        page.ed->on_timer(*page.v, page.e, html::behavior::textarea_ctl::BLINK_TIMER, html::TIMER_INTERNAL);
        page.v->paint_dirty();
    }
}
BENCHMARK(BM_textarea_caret_blink)
    ->ArgsProduct({{20, 14843, 74213}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"lines", "at", "cold"})
    ->Unit(benchmark::kMicrosecond);

// A key typed on the second line, laid out and repainted: the letters and
// spaces of a sentence, as a typist's words.
void BM_textarea_key(benchmark::State& state) {
    static const char typed[] = "the quick brown fox jumps over the lazy dog ";
    editor_page page("textarea");
    page.set(text_of(int(state.range(0))));
    page.v->on_key(0, html::KEY_DOWN_ARROW, 0, 0);
    page.settle();
    const uint64_t shaped = html::text_block::flows_set_up, flowed = html::text_block::flows_laid_out;
    size_t next = 0;
    for (auto _ : state) {
        const char c = typed[next++ % (sizeof typed - 1)];
        if (!page.v->on_key(html::KEY_CHAR, c, 0, 0)) {
            state.SkipWithError("the letter was not handled");
            break;
        }
        page.settle();
    }
    state.counters["lines"] = double(state.range(0));
    // Whole shapings and passes a key cost: none shaped whole once the text
    // is laid out in place.
    state.counters["shaped"] = double(html::text_block::flows_set_up - shaped) / double(state.iterations());
    state.counters["flowed"] = double(html::text_block::flows_laid_out - flowed) / double(state.iterations());
}
BENCHMARK(BM_textarea_key)->Arg(20)->Arg(14843)->Arg(74213)->Iterations(40)->Unit(benchmark::kMillisecond);

// With spelling checked: a word typed on the second line, a key at a time,
// then the check its space asks for, as the window's timer runs it after
// the typist's pause. "check_max" is the longest such turn in milliseconds:
// it must follow the paragraphs typed into, not the text. With range(1)
// the whole text is checked instead, as before the check followed edits;
// with range(2) every word of the text is marked.
void BM_textarea_spelled_word(benchmark::State& state) {
    static const char16_t typed[] = u"wrold ";
    editor_page page("textarea", "spellcheck=true");
    page.set(text_of(int(state.range(0)), !state.range(2)));
    auto* ta = static_cast<html::behavior::textarea_ctl*>(page.ed);
    // The whole text's check, a slice a turn: "slice_max" is the longest.
    double slice_max = 0;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point t0) { return std::chrono::duration<double, std::milli>(clock::now() - t0).count(); };
    do {
        const auto t0 = clock::now();
        ta->spell_check(*page.v);
        page.settle();
        slice_max = std::max(slice_max, ms(t0));
    } while (ta->spelling_unchecked());
    page.v->on_key(0, html::KEY_DOWN_ARROW, 0, 0);
    page.settle();
    const tool::handle<tool::spell_checker> checker = html::behavior::spell_checker_for(tool::wchars(u"en-US"));
    double check_max = 0, key_max = 0;
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < sizeof typed / sizeof *typed; ++i) {
            const auto t0 = clock::now();
            page.v->on_key(html::KEY_CHAR, typed[i], 0, 0);
            page.settle();
            key_max = std::max(key_max, ms(t0));
        }
        const auto t0 = clock::now();
        if (state.range(1)) html::perform_spell_check(*page.v, *checker, page.e->start_pos(), page.e->end_pos());
        else ta->on_timer(*page.v, page.e, ta->SPELL_TIMER, html::TIMER_INTERNAL);
        page.settle();
        check_max = std::max(check_max, ms(t0));
    }
    state.counters["key_max"] = key_max;
    state.counters["check_max"] = check_max;
    state.counters["slice_max"] = slice_max;
}
BENCHMARK(BM_textarea_spelled_word)
    ->ArgsProduct({{20, 74213}, {0, 1}, {0}})
    ->Args({74213, 0, 1})
    ->ArgNames({"lines", "whole", "marked"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A line break typed on the second line, then taken back with Backspace:
// a paragraph split and joined, laid out and repainted each time.
void BM_textarea_line_break(benchmark::State& state) {
    editor_page page("textarea");
    page.set(text_of(int(state.range(0))));
    page.v->on_key(0, html::KEY_DOWN_ARROW, 0, 0);
    page.v->on_key(0, html::KEY_RIGHT, 0, 0);
    page.settle();
    const uint64_t shaped = html::text_block::flows_set_up;
    bool back = false;
    for (auto _ : state) {
        const bool done = back ? page.v->on_key(0, html::KEY_BACKSPACE, 0, 0) : page.v->on_key(0, html::KEY_ENTER, 0, 0);
        if (!done) {
            state.SkipWithError("the key was not handled");
            break;
        }
        back = !back;
        page.settle();
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["shaped"] = double(html::text_block::flows_set_up - shaped) / double(state.iterations());
}
BENCHMARK(BM_textarea_line_break)->Arg(20)->Arg(74213)->Iterations(20)->Unit(benchmark::kMillisecond);

// The whole text set as a value, laid out and painted: a <textarea>'s value
// beside a <plaintext>'s content. The plaintext's figure is its first
// screen: the rest of its lines wait for the slices below.
void set_text(benchmark::State& state, const char* tag) {
    editor_page page(tag);
    const std::u16string text = text_of(int(state.range(0)));
    for (auto _ : state) {
        page.set(text);
        state.PauseTiming();
        page.set(u"");
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
}
void BM_textarea_value(benchmark::State& state) { set_text(state, "textarea"); }
void BM_plaintext_content(benchmark::State& state) { set_text(state, "plaintext"); }
BENCHMARK(BM_textarea_value)->Arg(14843)->Arg(74213)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plaintext_content)->Arg(14843)->Arg(74213)->Iterations(20)->Unit(benchmark::kMillisecond);

// A <plaintext>'s content opened whole: the first screen, then every slice
// of waiting lines as the window's timer runs them, each laid out and
// painted. "slice_max" is the longest slice in milliseconds: it must not
// grow with the lines made before it.
void open_whole(benchmark::State& state, const char* atts) {
    editor_page page("plaintext", atts);
    auto* ed = static_cast<html::behavior::plaintext_ctl*>(page.ed);
    const std::u16string text = text_of(int(state.range(0)));
    double slice_max = 0, slices = 0;
    for (auto _ : state) {
        page.set(text);
        while (ed->waiting()) {
            const auto start = std::chrono::steady_clock::now();
            ed->on_timer(*page.v, page.e, ed->SLICE_TIMER, html::TIMER_INTERNAL);
            page.settle();
            slice_max = std::max(
                slice_max, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++slices;
        }
        state.PauseTiming();
        if (ed->line_count() != int(state.range(0)) + 1) state.SkipWithError("lines lost");
        page.set(u"");
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["slice_max"] = slice_max;
    state.counters["slices"] = slices / double(state.iterations());
}
void BM_plaintext_content_whole(benchmark::State& state) { open_whole(state, "spellcheck=false"); }
void BM_plaintext_numbers_whole(benchmark::State& state) { open_whole(state, "spellcheck=false linenumbers"); }
BENCHMARK(BM_plaintext_content_whole)->Arg(14843)->Arg(74213)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_plaintext_numbers_whole)->Arg(14843)->Arg(74213)->Iterations(3)->Unit(benchmark::kMillisecond);

// The first key into a text just opened whole (a <plaintext>'s slices all
// made), on its second line, laid out and repainted: it must cost what a
// later key does, whatever the first edit of a text sets up.
void first_key(benchmark::State& state, const char* tag, const char* atts) {
    editor_page page(tag, atts);
    auto* plain = std::string(tag) == "plaintext" ? static_cast<html::behavior::plaintext_ctl*>(page.ed) : nullptr;
    const std::u16string text = text_of(int(state.range(0)));
    double later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.set(u"");
        page.set(text);
        while (plain && plain->waiting()) {
            plain->on_timer(*page.v, page.e, plain->SLICE_TIMER, html::TIMER_INTERNAL);
            page.settle();
        }
        page.v->on_key(0, html::KEY_DOWN_ARROW, 0, 0);
        page.settle();
        state.ResumeTiming();
        if (!page.v->on_key(html::KEY_CHAR, 'k', 0, 0)) state.SkipWithError("the letter was not handled");
        page.settle();
        state.PauseTiming();
        // A later key, beside it.
        const auto start = std::chrono::steady_clock::now();
        page.v->on_key(html::KEY_CHAR, 'k', 0, 0);
        page.settle();
        later += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["later_ms"] = later / double(state.iterations());
}
void BM_first_key_textarea(benchmark::State& state) { first_key(state, "textarea", "spellcheck=false"); }
void BM_first_key_plaintext(benchmark::State& state) { first_key(state, "plaintext", "spellcheck=false"); }
void BM_first_key_numbers(benchmark::State& state) { first_key(state, "plaintext", "spellcheck=false linenumbers"); }
// A key typed on the second line of a <plaintext linenumbers> opened whole,
// laid out and repainted: its last line takes the room below the others.
void BM_numbers_key(benchmark::State& state) {
    editor_page page("plaintext", "spellcheck=false linenumbers");
    auto* plain = static_cast<html::behavior::plaintext_ctl*>(page.ed);
    page.set(text_of(int(state.range(0))));
    while (plain->waiting()) plain->on_timer(*page.v, page.e, plain->SLICE_TIMER, html::TIMER_INTERNAL);
    page.settle();
    page.v->on_key(0, html::KEY_DOWN_ARROW, 0, 0);
    page.settle();
    for (auto _ : state) {
        page.v->on_key(html::KEY_CHAR, 'k', 0, 0);
        page.settle();
    }
}
BENCHMARK(BM_numbers_key)->Arg(74213)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_key_textarea)->Arg(74213)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_key_plaintext)->Arg(74213)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_key_numbers)->Arg(74213)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
