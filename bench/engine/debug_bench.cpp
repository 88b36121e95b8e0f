// Breakpoint stops: a loop whose body line is a breakpoint, so that every
// pass calls the script's breakpoint handler (which answers "run on"),
// against the same loop in debugger mode without a handler. The difference
// per item is the cost of one stop.
#include <benchmark/benchmark.h>
#include <cstring>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "html/fake_view.h"

namespace {

constexpr char loop_source[] = "(function (n) {\n"           // 1
                               "  let x = 0;\n"              // 2
                               "  for (let i = 0; i < n; ++i) {\n"
                               "    x += i;\n"               // 4: the breakpoint
                               "  }\n"
                               "  return x;\n"
                               "})";
constexpr int passes = 1000;

void breakpoint_stop(benchmark::State& state) {
    tool::handle<html_test::fake_view> view(new html_test::fake_view());
    auto* cx = new qjs::context(view.get(), nullptr);
    qjs::hcontext holder;
    holder = cx->ctx; // the context goes with it
    JS_SetDebuggerMode(cx->ctx, 1);
    qjs::hvalue fn(JS_Eval(cx->ctx, loop_source, std::strlen(loop_source), "loop.js", JS_EVAL_TYPE_GLOBAL));
    if (state.range(0)) {
        const char handler[] = "(file, line, backtrace) => 0";
        cx->set_breakpoint_handler(qjs::hvalue(JS_Eval(cx->ctx, handler, sizeof handler - 1, "peer.js", 0)),
                                   tool::string("peer.js"));
        tool::array<qjs::context::code_line> list;
        list.push(qjs::context::code_line{qjs::hatom(cx->ctx, "loop.js", 7), 4});
        cx->set_breakpoints(std::move(list));
    }
    JSValue n = JS_NewInt32(cx->ctx, passes);
    for (auto _ : state) {
        JSValue r = JS_Call(cx->ctx, fn.get(), JS_UNDEFINED, 1, &n);
        benchmark::DoNotOptimize(r);
        JS_FreeValue(cx->ctx, r);
    }
    state.SetItemsProcessed(state.iterations() * passes);
    cx->set_breakpoint_handler(qjs::hvalue(), tool::string());
    fn.clear();
    holder = nullptr;
}
BENCHMARK(breakpoint_stop)->Arg(0)->Arg(1);

} // namespace
