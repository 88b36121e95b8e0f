// The script view: a one-script page loaded, a click
// delivered to a script listener of the view, a script timer started and
// fired on the manual clock of the recording window, children of one parent
// removed by script then laid out, id queries and queries of every element
// of a class or a tag over a growing document (1k, 4k and 16k children or
// elements: the cost must stay linear, the time per query or per match
// flat), and elements created by script, with text and classes,
// appended and laid out, cycle after cycle in one page (the time per element
// must stay flat as the count grows and as the cycles go by), classes changed
// over a growing list (flat per element too), and a 5 MB text file read and
// decoded by a script.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/headless_window.h"
#include "tool/environment.h"

namespace {

using window = html_test::headless_window_over<qjs::xview>;

struct scene {
    scene() {
        w = new window();
        w->dispatch_behavior_events = true;
        w->deliver_element_timers = true;
        w->init_media_vars();
    }
    ~scene() { w->stop(); }
    void load(const char* markup) {
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(markup), std::strlen(markup)),
                     tool::string("file:///bench/index.htm"));
        ctx = qjs::xcontext(w->doc()).ctx;
    }
    qjs::hvalue eval(const char* src) {
        return qjs::hvalue(JS_Eval(ctx, src, std::strlen(src), "<bench>", JS_EVAL_TYPE_GLOBAL));
    }
    tool::handle<window> w;
    JSContext* ctx = nullptr;
};

// From load start through the page's one script (the document parsed, its
// context made, the script run, "ready" posted).
void BM_load_one_script_page(benchmark::State& state) {
    scene s;
    for (auto _ : state) s.load("<body><p>one script</p><script>globalThis.n = 1</script></body>");
}
BENCHMARK(BM_load_one_script_page)->Unit(benchmark::kMillisecond);

void BM_click_to_script_listener(benchmark::State& state) {
    scene s;
    s.load("<body><button>b</button><script>globalThis.clicks = 0</script></body>");
    auto* sub = new qjs::subscription();
    sub->parse(tool::wchars(u"click"));
    sub->handler = s.eval("e => { clicks++ }");
    s.w->subscriptions.push(tool::handle<html::subscription>(sub));
    for (auto _ : state) {
        html::event_behavior click(s.w->doc(), s.w->doc(), 0x16, 0);
        s.w->send_behavior_event(click);
    }
    state.counters["clicks"] = double(JS_VALUE_GET_INT(s.eval("clicks").get()));
}
BENCHMARK(BM_click_to_script_listener)->Unit(benchmark::kMicrosecond);

void BM_timer_start_and_fire(benchmark::State& state) {
    scene s;
    s.load("<body><script>globalThis.fired = 0; globalThis.f = () => { fired++ }</script></body>");
    for (auto _ : state) {
        s.eval("setTimeout(f, 1)");
        s.w->advance(1);
    }
    state.counters["fired"] = double(JS_VALUE_GET_INT(s.eval("fired").get()));
}
BENCHMARK(BM_timer_start_and_fire)->Unit(benchmark::kMicrosecond);

// Fills the box with n laid-out children, outside the timing.
void fill_box(scene& s, benchmark::State& state) {
    state.PauseTiming();
    std::string src = "for (let i = 0; i < " + std::to_string(state.range(0)) +
                      "; i++) { const d = document.createElement('div'); d.textContent = 'x'; box.append(d) }";
    s.eval(src.c_str());
    s.w->commit_update(false);
    state.ResumeTiming();
}

// Removal then layout: one by one from the front, from the back, and all at
// once by setting the markup.
void remove_children(benchmark::State& state, const char* how) {
    scene s;
    s.load("<body><div id=box></div><script>globalThis.box = document.getElementById('box')</script></body>");
    for (auto _ : state) {
        fill_box(s, state);
        s.eval(how);
        s.w->commit_update(false);
    }
    state.counters["children"] = double(state.range(0));
}
void BM_remove_children_front(benchmark::State& state) {
    remove_children(state, "while (box.firstChild) box.firstChild.remove()");
}
void BM_remove_children_back(benchmark::State& state) {
    remove_children(state, "while (box.lastChild) box.lastChild.remove()");
}
void BM_remove_children_markup(benchmark::State& state) { remove_children(state, "box.innerHTML = ''"); }
BENCHMARK(BM_remove_children_front)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_remove_children_back)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_remove_children_markup)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 1,000 id queries by querySelector and $() in a document of n elements,
// each id near the document's end.
void BM_query_by_id(benchmark::State& state) {
    scene s;
    std::string markup = "<body><main>";
    for (int64_t i = 0; i < state.range(0); ++i) markup += "<p id=p" + std::to_string(i) + ">x</p>";
    markup += "</main><script>globalThis.last = 'p" + std::to_string(state.range(0) - 1) + "'</script></body>";
    s.load(markup.c_str());
    for (auto _ : state)
        s.eval("for (let i = 0; i < 500; i++) { document.querySelector('#' + last); document.$('main > #' + last) }");
    state.counters["elements"] = double(state.range(0));
}
BENCHMARK(BM_query_by_id)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 100 querySelectorAll calls by class and by tag in a document of n
// paragraphs, every tenth of class "hit" and every tenth an <em>; warm: the
// page was queried once before the timing. The time per match must stay
// flat as the document grows.
void query_all(benchmark::State& state, const char* selector) {
    scene s;
    std::string markup = "<body><main>";
    for (int64_t i = 0; i < state.range(0); ++i)
        markup += i % 10 == 3 ? "<p class='hit x'>x</p>" : i % 10 == 7 ? "<em>x</em>" : "<p class=x>x</p>";
    markup += "</main></body>";
    s.load(markup.c_str());
    std::string src = std::string("globalThis.found = 0; for (let i = 0; i < 100; i++) found += "
                                  "document.querySelectorAll('") + selector + "').length";
    s.eval(src.c_str());
    for (auto _ : state) s.eval(src.c_str());
    const double matches = double(JS_VALUE_GET_INT(s.eval("found").get()));
    state.counters["matches"] = matches / 100;
    state.counters["per_match"] = benchmark::Counter(double(state.iterations()) * matches,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_query_all_by_class(benchmark::State& state) { query_all(state, ".hit"); }
void BM_query_all_by_tag(benchmark::State& state) { query_all(state, "em"); }
BENCHMARK(BM_query_all_by_class)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_query_all_by_tag)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The list page's tag step (bench/html/dom_cycles.htm) in the cycle its
// lists are in: lists of n divs with an id, two classes and text are made
// and appended, laid out, and removed half from the front and half from
// the back, cycle after cycle; in the cycle asked for, 100 queries of every
// div are timed, of the document for one list, of each list for several.
// Arguments: n, the lists side by side, the cycle (1 is a fresh page; from
// 2 on, the elements and their objects take the places the last cycle's
// left). The time per element must stay flat as n grows and as the cycles
// go by.
void BM_tag_query_in_cycle(benchmark::State& state) {
    const int64_t n = state.range(0), lists = state.range(1), cycle = state.range(2);
    scene s;
    s.w->on_size({800, 600});
    s.load("<body><style>.item { height: 2px; overflow: hidden }</style><div id=lists></div><script>"
           "const top = document.getElementById('lists');"
           "globalThis.parts = [];"
           "globalThis.make = (n, count) => { for (let r = 0; r < count; r++) {"
           " const list = parts[r] || (parts[r] = top.appendChild(document.createElement('div')));"
           " for (let i = 0; i < n; i++) { const d = document.createElement('div'); d.id = 'e' + (r * n + i);"
           " d.className = 'item c' + (i % 10); d.textContent = 'item ' + i; list.appendChild(d) } }"
           " return top.offsetHeight };"
           "globalThis.clear = n => { for (const list of parts) {"
           " for (let i = 0; i < n / 2; i++) list.firstElementChild.remove();"
           " while (list.lastElementChild) list.lastElementChild.remove() } return top.offsetHeight };"
           "globalThis.query = scoped => { let found = 0; for (const scope of scoped ? parts : [document])"
           " for (let k = 0; k < 100; k++) found += scope.querySelectorAll('div').length; return found }"
           "</script></body>");
    const std::string make = "make(" + std::to_string(n) + ", " + std::to_string(lists) + ")";
    const std::string clear = "clear(" + std::to_string(n) + ")";
    const char* query = lists > 1 ? "query(true)" : "query(false)";
    for (int64_t c = 1; c <= cycle; ++c) {
        if (c > 1) s.eval(clear.c_str());
        s.eval(make.c_str());
    }
    s.eval(query); // the lists of the document taken
    for (auto _ : state) s.eval(query);
    const double per_run = double(100 * n * lists);
    state.counters["per_element"] = benchmark::Counter(double(state.iterations()) * per_run,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_tag_query_in_cycle)
    ->ArgNames({"n", "lists", "cycle"})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 2})
    ->Args({10000, 1, 3})
    ->Args({1000, 8, 3})
    ->Args({8000, 1, 3})
    ->Unit(benchmark::kMillisecond);

// The box and three makers of n divs with a class and text: one appends
// each div as it is made, one makes them all, then appends them, and one
// drops them uninserted.
const char* const creation_page =
    "<body><div id=box></div><script>globalThis.box = document.getElementById('box');"
    "globalThis.make_each = n => { for (let i = 0; i < n; i++) { const d = document.createElement('div');"
    " d.className = 'item c' + (i % 10); d.textContent = 'item ' + i; box.append(d) } };"
    "globalThis.make_all = n => { const made = []; for (let i = 0; i < n; i++) {"
    " const d = document.createElement('div'); d.className = 'item c' + (i % 10);"
    " d.textContent = 'item ' + i; made.push(d) } for (const d of made) box.append(d) };"
    "globalThis.make_dropped = n => { for (let i = 0; i < n; i++) { const d = document.createElement('div');"
    " d.className = 'item c' + (i % 10); d.textContent = 'item ' + i } }</script></body>";

// One cycle: n divs made with a class and text, appended to the box (each
// as it is made, or all once made), committed, then dropped outside the
// timing; the shown form also lays the page out in an 800 by 600 window, so
// each new element's style is resolved. The first cycle of a page is the
// first iteration; later ones must cost no more. Also reported: the time
// per element.
void create_elements(benchmark::State& state, bool append_each, bool shown) {
    scene s;
    s.load(creation_page);
    if (shown) s.w->on_size({800, 600});
    std::string src = (append_each ? "make_each(" : "make_all(") + std::to_string(state.range(0)) + ")";
    for (auto _ : state) {
        s.eval(src.c_str());
        s.w->commit_update(false);
        if (shown) s.w->doc()->measure(*s.w, s.w->client_size);
        state.PauseTiming();
        s.eval("box.innerHTML = ''");
        s.w->commit_update(false);
        if (shown) s.w->doc()->measure(*s.w, s.w->client_size);
        state.ResumeTiming();
    }
    state.counters["elements"] = double(state.range(0));
    state.counters["per_element"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_create_elements(benchmark::State& state) { create_elements(state, true, false); }
void BM_create_elements_then_append(benchmark::State& state) { create_elements(state, false, false); }
void BM_create_elements_shown(benchmark::State& state) { create_elements(state, true, true); }
BENCHMARK(BM_create_elements)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_create_elements_then_append)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_create_elements_shown)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The same cycle over 10k elements, 20 times in one page, each timed: the
// median of the later cycles is printed beside the first, so what
// accumulates from cycle to cycle shows. Argument: the maker (0 each
// appended, 1 all appended once made, 2 dropped uninserted).
void BM_create_elements_cycles(benchmark::State& state) {
    scene s;
    s.load(creation_page);
    static const char* const makers[] = {"make_each(10000)", "make_all(10000)", "make_dropped(10000)"};
    const char* make = makers[state.range(0)];
    std::vector<double> ms, dropping;
    auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    };
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        s.eval(make);
        s.w->commit_update(false);
        ms.push_back(since(start));
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        s.eval("box.innerHTML = ''");
        s.w->commit_update(false);
        dropping.push_back(since(start));
        state.ResumeTiming();
    }
    // What dropping the elements costs, untimed above: its median.
    std::nth_element(dropping.begin(), dropping.begin() + dropping.size() / 2, dropping.end());
    state.counters["drop_ms"] = dropping[dropping.size() / 2];
    // The median of the later cycles, beside the first and over it.
    std::vector<double> later(ms.begin() + 1, ms.end());
    std::nth_element(later.begin(), later.begin() + later.size() / 2, later.end());
    state.counters["first_ms"] = ms[0];
    state.counters["later_ms"] = later[later.size() / 2];
    state.counters["later_to_first"] = later[later.size() / 2] / ms[0];
}
BENCHMARK(BM_create_elements_cycles)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);

// A class changed on every element of one list of n, then the page laid
// out: each change restyles the element and the next sibling, so the time
// per element must stay flat as the list grows (a rule of the stock sheets
// that reads a class from an earlier sibling once made every change restyle
// the whole list after the element).
void BM_class_change_in_list(benchmark::State& state) {
    scene s;
    s.w->on_size({800, 600});
    s.load("<body><style>.item { height: 2px; overflow: hidden } .c1 { color: red }</style><div id=list></div>"
           "<script>const list = document.getElementById('list');"
           "globalThis.make = n => { for (let i = 0; i < n; i++) { const d = document.createElement('div');"
           " d.className = 'item c' + (i % 10); d.textContent = 'item ' + i; list.appendChild(d) }"
           " return list.offsetHeight };"
           "globalThis.turn = k => { let i = 0; for (let e = list.firstElementChild; e; e = e.nextElementSibling)"
           " e.className = 'item c' + ((i++ + k) % 10); return list.offsetHeight }</script></body>");
    s.eval(("make(" + std::to_string(state.range(0)) + ")").c_str());
    int k = 0;
    for (auto _ : state) s.eval(("turn(" + std::to_string(++k) + ")").c_str());
    state.counters["per_element"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_class_change_in_list)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// What a page does first when it opens a large file: 5 MB of text (74,213
// lines) read from the file and decoded into a string by a script. The first
// iteration meets fresh memory, as a page just opened does: first_ms reports
// it beside the time of the later ones.
void BM_script_reads_and_decodes_text(benchmark::State& state) {
    const std::string file = "/tmp/xview_bench_text_" + std::to_string(getpid()) + ".txt";
    {
        static const char* const words[] = {"lorem", "ipsum",      "dolor",      "sit", "amet", "consectetur",
                                            "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
        std::string text;
        char number[16];
        for (int i = 0; i < 74213; ++i) {
            std::snprintf(number, sizeof number, "%06d", i);
            text += number;
            for (int k = 0; k < 10; ++k) (text += ' ') += words[(i * 7 + k * 5) % 12];
            text += '\n';
        }
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) {
            state.SkipWithError("cannot write the text file");
            return;
        }
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Files are among the features, as the shell has them.
    runtime_features = 15;
    scene s;
    s.load("<body><p>a file</p></body>");
    s.eval("import('@sys').then(m => globalThis.sys = m); import('@ostrel').then(m => globalThis.decode = m.decode)");
    while (qjs::run_script_jobs()) {
    }
    const std::string read = "globalThis.text = decode(sys.fs.readFileSync('" + file + "')); text.length";
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qjs::hvalue length = s.eval(read.c_str());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!JS_IsNumber(length.get())) {
            state.SkipWithError("the script failed");
            break;
        }
    }
    std::remove(file.c_str());
    state.counters["first_ms"] = ms.empty() ? 0 : ms[0];
}
BENCHMARK(BM_script_reads_and_decodes_text)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    html::init_symbols(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
