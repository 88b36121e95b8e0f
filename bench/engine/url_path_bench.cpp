// URLs and paths: a URL parsed by the utility library and by script
// (new URL), and a path of ten segments with dot segments normalised by the
// utility library and by script (normalize of "@path").
#include <benchmark/benchmark.h>
#include <cstring>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "html/fake_view.h"
#include "tool/dot_segments.h"
#include "tool/url.h"

namespace {

const char url_text[] = "http://user@example.com:8080/a/b/c/page.htm?q=1&r=2#top";
const char ten_segments[] = "/usr/./local/share/../lib/app/./data/../files/x.txt";

struct scene {
    scene() {
        view = new html_test::fake_view();
        cx = new qjs::context(view.get(), nullptr);
        holder = cx->ctx;
        const char src[] = "import * as path from '@path'; globalThis.normalize = path.normalize;";
        JS_FreeValue(cx->ctx, JS_Eval(cx->ctx, src, sizeof src - 1, "file:///bench.js", JS_EVAL_TYPE_MODULE));
        JSContext* job_ctx = nullptr;
        while (JS_ExecutePendingJob(JS_GetRuntime(cx->ctx), &job_ctx) > 0) {}
    }
    ~scene() { holder = nullptr; }
    // Calls the global function of the script with one string argument.
    void call(benchmark::State& state, const char* fn_src, const char* arg) {
        qjs::hvalue fn(JS_Eval(cx->ctx, fn_src, std::strlen(fn_src), "<bench>", JS_EVAL_TYPE_GLOBAL));
        qjs::hvalue a(JS_NewString(cx->ctx, arg));
        JSValue argv[1] = {a.get()};
        for (auto _ : state) {
            JSValue r = JS_Call(cx->ctx, fn.get(), JS_UNDEFINED, 1, argv);
            benchmark::DoNotOptimize(r);
            JS_FreeValue(cx->ctx, r);
        }
    }
    tool::handle<html_test::fake_view> view;
    qjs::context* cx;
    qjs::hcontext holder;
};

void url_parse(benchmark::State& state) {
    for (auto _ : state) {
        tool::url u(tool::chars(url_text, sizeof url_text - 1));
        benchmark::DoNotOptimize(u.port);
    }
}
BENCHMARK(url_parse);

void script_new_url(benchmark::State& state) {
    scene s;
    s.call(state, "(t => new URL(t))", url_text);
}
BENCHMARK(script_new_url);

void resolve_dot_segments_10(benchmark::State& state) {
    for (auto _ : state) {
        tool::array<char> r = tool::resolve_dot_segments(tool::chars(ten_segments, sizeof ten_segments - 1));
        benchmark::DoNotOptimize(r.head());
    }
}
BENCHMARK(resolve_dot_segments_10);

void script_normalize_10(benchmark::State& state) {
    scene s;
    s.call(state, "normalize", ten_segments);
}
BENCHMARK(script_normalize_10);

} // namespace
