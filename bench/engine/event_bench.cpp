// Script events through a script view: dispatchEvent to one listener, a
// bubbling dispatch through 20 listening ancestors, and a posted function
// drained by the idle pass.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/script_window.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

namespace {

// A scene loads a small page into a script window, creates a script context on its document and
// publishes the elements under test as script globals. Each benchmark then evaluates a script that
// sets up its listeners and defines a global function run, and the timed loop calls only that
// function, plus the idle pass for posts. The page must be loaded before the context is created,
// since the context is given its document.
struct scene {
    explicit scene(const std::string& body) {
        // The name tables, as the application fills them when it starts.
        static const bool symbols = (html::init_symbols(true), true);
        (void)symbols;
        w = new xdomjs_test::script_window();
        std::string page = "<html><body>" + body + "</body></html>";
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()), "file:///b.htm");
        cx = qjs::context::create(w.get(), w->doc());
        // `a` is the element of id "a", `chain` its ancestors below the body.
        html::element* a = w->doc()->find_by_id(tool::wchars(u"a", 1), true, false);
        qjs::hvalue global(JS_GetGlobalObject(cx->ctx));
        // JS_SetPropertyStr takes over the reference it is given, so neither the wrapped elements
        // nor the array are freed here.
        JS_SetPropertyStr(cx->ctx, global.get(), "a", qjs::wrap_element(cx->ctx, a));
        JSValue chain = JS_NewArray(cx->ctx);
        uint32_t n = 0;
        // An ancestor is taken while it has both a parent and a grandparent element. The body has
        // only html above it and ends the walk, so 20 nested divs give a chain of 20, the nearest
        // first.
        for (html::element* p = a->parent_element(); p && p->parent_element() && p->parent_element()->parent_element();
             p = p->parent_element())
            JS_SetPropertyUint32(cx->ctx, chain, n++, qjs::wrap_element(cx->ctx, p));
        JS_SetPropertyStr(cx->ctx, global.get(), "chain", chain);
    }
    ~scene() {
        // The document is parted from the view and from its script context before the window is
        // stopped.
        w->doc()->stray(w.get());
        w->doc()->script_context = nullptr;
        w->stop();
    }
    void eval(const std::string& src) {
        // Only the script's result is released; its declarations stay in the global scope, where
        // later scripts find them.
        JS_FreeValue(cx->ctx, JS_Eval(cx->ctx, src.c_str(), src.size(), "<bench>", JS_EVAL_TYPE_GLOBAL));
    }
    tool::handle<xdomjs_test::script_window> w;
    qjs::context* cx;
};

void run_loop(benchmark::State& state, scene& s) {
    // The function is looked up once, outside the loop, so parsing is not timed.
    qjs::hvalue fn(JS_Eval(s.cx->ctx, "run", 3, "<bench>", JS_EVAL_TYPE_GLOBAL));
    for (auto _ : state) JS_FreeValue(s.cx->ctx, JS_Call(s.cx->ctx, fn.get(), JS_UNDEFINED, 0, nullptr));
}

void dispatch_to_one_listener(benchmark::State& state) {
    scene s("<div id=a></div>");
    s.eval("let n = 0; a.on('my-ev', () => { ++n });"
           " function run() { a.dispatchEvent(new Event('my-ev')) }");
    run_loop(state, s);
}

void dispatch_through_20_listening_ancestors(benchmark::State& state) {
    std::string body;
    for (int i = 0; i < 20; ++i) body += "<div>";
    body += "<div id=a></div>";
    for (int i = 0; i < 20; ++i) body += "</div>";
    scene s(body);
    // Events do not bubble unless asked to, so without the flag no listener on the chain would
    // run; the target itself has none.
    s.eval("let n = 0; for (const p of chain) p.on('my-ev', () => { ++n });"
           " function run() { a.dispatchEvent(new Event('my-ev', {bubbles: true})) }");
    run_loop(state, s);
}

void drained_post(benchmark::State& state) {
    scene s("<div id=a></div>");
    s.eval("let n = 0; function f() { ++n } function run() { a.post(f, false) }");
    qjs::hvalue fn(JS_Eval(s.cx->ctx, "run", 3, "<bench>", JS_EVAL_TYPE_GLOBAL));
    for (auto _ : state) {
        JS_FreeValue(s.cx->ctx, JS_Call(s.cx->ctx, fn.get(), JS_UNDEFINED, 0, nullptr));
        // Drains the function just posted; without it the posts would pile up from pass to pass.
        // This step is why run_loop is not used here.
        s.w->run_idle();
    }
}

} // namespace

BENCHMARK(dispatch_to_one_listener);
BENCHMARK(dispatch_through_20_listening_ancestors);
BENCHMARK(drained_post);
