// Formatted script text and console lines: printf("%d %s", 42, text),
// scanf of three items, and console.log of two arguments to a view's debug
// output, each one call from native code into the global function.
#include <benchmark/benchmark.h>
#include <cstring>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "html/fake_view.h"

namespace {

// Counts the lines instead of keeping them.
class counting_view : public html_test::fake_view {
public:
    void debug_output(unsigned, unsigned, tool::wchars text) override { units += text.length; }
    size_t units = 0;
};

struct scene {
    scene() {
        view = new counting_view();
        cx = new qjs::context(view.get(), nullptr);
        holder = cx->ctx;
    }
    ~scene() { holder = nullptr; }
    qjs::hvalue eval(const char* src) {
        return qjs::hvalue(JS_Eval(cx->ctx, src, std::strlen(src), "<bench>", JS_EVAL_TYPE_GLOBAL));
    }
    // Calls the function the first script gives with the arguments the second gives (an array).
    void call(benchmark::State& state, const char* fn_src, const char* args_src) {
        qjs::hvalue fn = eval(fn_src);
        qjs::hvalue args = eval(args_src);
        JSValue argv[4];
        int argc = 0;
        for (; argc < 4; ++argc) {
            argv[argc] = JS_GetPropertyUint32(cx->ctx, args.get(), uint32_t(argc));
            if (JS_IsUndefined(argv[argc])) break;
        }
        for (auto _ : state) {
            JSValue r = JS_Call(cx->ctx, fn.get(), JS_UNDEFINED, argc, argv);
            benchmark::DoNotOptimize(r);
            JS_FreeValue(cx->ctx, r);
        }
        for (int i = 0; i < argc; ++i) JS_FreeValue(cx->ctx, argv[i]);
    }
    tool::handle<counting_view> view;
    qjs::context* cx;
    qjs::hcontext holder;
};

void script_printf(benchmark::State& state) {
    scene s;
    s.call(state, "printf", "['%d %s', 42, 'twenty characters ok']");
}
BENCHMARK(script_printf);

void script_scanf_three_items(benchmark::State& state) {
    scene s;
    s.call(state, "scanf", "['%d %s %f', '12 abc 1.5']");
}
BENCHMARK(script_scanf_three_items);

void console_log_line(benchmark::State& state) {
    scene s;
    s.call(state, "console.log.bind(console)", "[1, 'a line of the console']");
    if (!s.view->units) state.SkipWithError("no output");
}
BENCHMARK(console_log_line);

} // namespace
