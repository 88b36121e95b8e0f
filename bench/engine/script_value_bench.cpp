// Script values crossing to the engine and back: wrap and unwrap of an int, a
// 20-character string and a 1,000-item array; an hvalue copy; a proxy read on
// its own thread and from another thread (through the view's thread).
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include <thread>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "html/fake_view.h"
#include "tool/value.h"

namespace {

class bench_view : public html_test::fake_view {
public:
    // The qualified call goes straight to html::view's post, whatever fake_view does in its own.
    // The cross-thread benchmark relies on on_idle() serving what is posted.
    bool post(tool::handle<tool::functor> f, bool only_once) override { return html::view::post(f, only_once); }
};

struct scene {
    scene() {
        view = new bench_view();
        cx = new qjs::context(view.get(), nullptr);
        holder = cx->ctx;
    }
    // Lets go of the context while view is still alive. Benchmarks declare the scene before their
    // hvalues, so those are destroyed first.
    ~scene() { holder = nullptr; }
    qjs::hvalue eval(const char* src) {
        return qjs::hvalue(JS_Eval(cx->ctx, src, std::strlen(src), "<bench>", JS_EVAL_TYPE_GLOBAL));
    }
    tool::handle<bench_view> view;
    qjs::context* cx;
    qjs::hcontext holder;
};

tool::value array_of(int n) {
    tool::value a = tool::value::make_array();
    // Pushes 0 to n - 1, so array_of(1000) holds the same numbers as the script array that
    // unwrap_value reads.
    for (int i = 0; i < n; ++i) a.push(tool::value(i));
    return a;
}

void wrap_value(benchmark::State& state, tool::value v) {
    scene s;
    for (auto _ : state) {
        JSValue r = qjs::conv<tool::value>::wrap(s.cx->ctx, v);
        // wrap returns an owned value. Freeing it on each pass keeps the heap from growing, and
        // the free is part of the measured time.
        JS_FreeValue(s.cx->ctx, r);
    }
}
BENCHMARK_CAPTURE(wrap_value, int, tool::value(42));
BENCHMARK_CAPTURE(wrap_value, string20, tool::value(tool::ustring(u"twenty characters ok")));
BENCHMARK_CAPTURE(wrap_value, array1000, array_of(1000));

void unwrap_value(benchmark::State& state, const char* src) {
    scene s;
    // Evaluated once, so the loop times the conversion alone and not the script that makes the
    // value.
    qjs::hvalue v = s.eval(src);
    for (auto _ : state) benchmark::DoNotOptimize(qjs::conv<tool::value>::unwrap(s.cx->ctx, v.get()));
}
BENCHMARK_CAPTURE(unwrap_value, int, "42");
BENCHMARK_CAPTURE(unwrap_value, string20, "'twenty characters ok'");
BENCHMARK_CAPTURE(unwrap_value, array1000, "Array.from({length: 1000}, (_, i) => i)");

void hvalue_copy(benchmark::State& state) {
    scene s;
    qjs::hvalue v = s.eval("({})");
    for (auto _ : state) {
        // The copy dies at the end of each pass, so its destruction is timed with its
        // construction.
        qjs::hvalue copy(v);
        benchmark::DoNotOptimize(copy.raw());
    }
}
BENCHMARK(hvalue_copy);

void proxy_read_same_thread(benchmark::State& state) {
    scene s;
    qjs::hvalue arr = s.eval("[1,2,3]");
    tool::value p = qjs::conv<tool::value>::unwrap(s.cx->ctx, arr.get());
    for (auto _ : state) benchmark::DoNotOptimize(p.get_proxy()->get_by_index(1));
}
BENCHMARK(proxy_read_same_thread);

// The reads come from a worker; this thread serves them as the view's thread.
void proxy_read_other_thread(benchmark::State& state) {
    scene s;
    qjs::hvalue arr = s.eval("[1,2,3]");
    tool::value p = qjs::conv<tool::value>::unwrap(s.cx->ctx, arr.get());
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<long> reads{0};
    std::thread worker([&] {
        while (!stop) {
            p.get_proxy()->get_by_index(1);
            ++reads;
        }
        finished = true;
    });
    for (auto _ : state) {
        // Each iteration waits for at least one more read: with reads at 7 the target is 8, and
        // this thread keeps calling on_idle() until the worker gets there.
        long target = reads + 1;
        while (reads < target) s.view->on_idle();
    }
    // The worker may be inside a read that only this thread can serve, so on_idle() goes on until
    // finished is set. Joining straight after stop could wait forever.
    stop = true;
    while (!finished) s.view->on_idle();
    worker.join();
}
// The work is shared by two threads, so wall time is reported rather than the CPU time of this
// one.
BENCHMARK(proxy_read_other_thread)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
