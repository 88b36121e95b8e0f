// The Reactor through a script view: content() of a list of 1,000 items made
// from JSX, and one build of a class component that renders a small tree.
#include <benchmark/benchmark.h>
#include <string>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/script_window.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

namespace {

struct reactor_scene {
    reactor_scene() {
        // The function-local static runs init_symbols once per process, however many scenes the
        // benchmarks build.
        static const bool symbols = (html::init_symbols(true), true);
        (void)symbols;
        w = new xdomjs_test::script_window();
        std::string page = "<html><body><ul id=list></ul></body></html>";
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()), "file:///b.htm");
        cx = qjs::context::create(w.get(), w->doc());
        html::element* list = w->doc()->find_by_id(tool::wchars(u"list", 4), true, false);
        qjs::hvalue global(JS_GetGlobalObject(cx->ctx));
        // JS_SetPropertyStr takes over the reference it is given, so the wrapped element is not
        // freed here. Scripts then reach the ul as the global list.
        JS_SetPropertyStr(cx->ctx, global.get(), "list", qjs::wrap_element(cx->ctx, list));
    }
    ~reactor_scene() {
        // The document is dealt with first, while w still holds the window, and stop() comes last.
        w->doc()->stray(w.get());
        w->doc()->script_context = nullptr;
        w->stop();
    }
    void eval(const char* src) {
        JS_FreeValue(cx->ctx, JS_Eval(cx->ctx, src, std::char_traits<char>::length(src), "<bench>", JS_EVAL_TYPE_GLOBAL));
    }
    void run_loop(benchmark::State& state) {
        // Looks up the global function once, before the timed loop, so eval() must already have
        // defined run. The 3 is the length of that name.
        qjs::hvalue fn(JS_Eval(cx->ctx, "run", 3, "<bench>", JS_EVAL_TYPE_GLOBAL));
        for (auto _ : state) JS_FreeValue(cx->ctx, JS_Call(cx->ctx, fn.get(), JS_UNDEFINED, 0, nullptr));
    }
    tool::handle<xdomjs_test::script_window> w;
    qjs::context* cx;
};

void content_of_1000_items(benchmark::State& state) {
    reactor_scene s;
    // The items are built once, untimed. Each run maps them to 1,000 JSX items, from id i0 to
    // i999, and hands the array to content().
    s.eval("const items = Array.from({length: 1000}, (_, i) => ({id: 'i' + i, text: 'item ' + i}));"
           "function run() { list.content(items.map(it => <li id={it.id} class='item'>{it.text}</li>)) }");
    s.run_loop(state);
}

void class_component_render(benchmark::State& state) {
    reactor_scene s;
    // Card is defined once. The title and text attributes reach render() as p.title and p.text.
    s.eval("class Card extends Element { render(p) { return <div class='card'><h3>{p.title}</h3>"
           "<p>{p.text}</p></div>; } }"
           "function run() { list.content(<Card title='t' text='x'/>) }");
    s.run_loop(state);
}

} // namespace

BENCHMARK(content_of_1000_items)->Unit(benchmark::kMicrosecond);
BENCHMARK(class_component_render)->Unit(benchmark::kMicrosecond);
