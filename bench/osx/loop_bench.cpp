// The application loop on the headless back end: the cost of an idle turn
// (its CPU time; the wall time is the 8 ms wait of a stepped turn), the
// wake-ups of an idle run over one second, the latency of a function posted
// from another thread until it runs on the loop, and the jitter of a 10 ms
// view timer.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "tool/async/dispatch.h"
#include "xgl/application.h"

namespace {

using clock_type = std::chrono::steady_clock;

xgl::application* app() {
    static tool::handle<xgl::application> a = [] {
        desktop::use(new desktop::headless());
        return tool::handle<xgl::application>(new xgl::application());
    }();
    return a.get();
}

void idle_turn(benchmark::State& state) {
    xgl::application* a = app();
    for (auto _ : state) a->turn();
}
BENCHMARK(idle_turn)->Unit(benchmark::kMillisecond)->Iterations(100);

std::atomic<int> polls{0};
gint counting_poll(GPollFD* fds, guint n, gint timeout) {
    ++polls;
    return g_poll(fds, n, timeout);
}

// The loop run for a second with nothing to do: each wait it ends is a wake-up.
void idle_run(benchmark::State& state) {
    xgl::application* a = app();
    tool::async::dispatch* main = tool::async::dispatch::local();
    g_main_context_set_poll_func(g_main_context_default(), counting_poll);
    int wakeups = 0;
    for (auto _ : state) {
        polls = 0;
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            main->exec([&] { a->post_quit(0); });
        });
        a->run();
        poster.join();
        wakeups = polls.load() - 2; // the quit takes two: its wake-up, then the turn that runs it
    }
    g_main_context_set_poll_func(g_main_context_default(), nullptr);
    state.counters["wakeups_per_s"] = wakeups;
}
BENCHMARK(idle_run)->Unit(benchmark::kMillisecond)->Iterations(1);

void cross_thread_post(benchmark::State& state) {
    xgl::application* a = app();
    tool::async::dispatch* main = tool::async::dispatch::local();
    for (auto _ : state) {
        std::atomic<bool> ran{false};
        clock_type::time_point posted, done;
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3)); // lands inside a wait
            posted = clock_type::now();
            main->exec([&] {
                done = clock_type::now();
                ran = true;
            });
        });
        while (!ran) a->turn();
        poster.join();
        state.SetIterationTime(std::chrono::duration<double>(done - posted).count());
    }
}
BENCHMARK(cross_thread_post)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

class timing_view : public osx::view {
public:
    bool on_timer(uint64_t) override {
        fires.push_back(clock_type::now());
        return true;
    }
    std::vector<clock_type::time_point> fires;
};

void timer_jitter(benchmark::State& state) {
    xgl::application* a = app();
    int native = 0;
    tool::handle<timing_view> v(new timing_view());
    v->set_native_handle(&native);
    uint64_t unused = 0;
    double mean = 0, worst = 0;
    for (auto _ : state) {
        v->fires.clear();
        v->set_timer(1001, 10, unused);
        while (v->fires.size() < 51) a->turn();
        v->set_timer(1001, 0, unused);
        double sum = 0;
        worst = 0;
        for (size_t i = 1; i < v->fires.size(); ++i) {
            double d = std::chrono::duration<double, std::milli>(v->fires[i] - v->fires[i - 1]).count() - 10;
            sum += std::fabs(d);
            worst = std::max(worst, std::fabs(d));
        }
        mean = sum / double(v->fires.size() - 1);
    }
    state.counters["mean_jitter_ms"] = mean;
    state.counters["worst_jitter_ms"] = worst;
    v->stop();
    v->set_native_handle(nullptr);
}
BENCHMARK(timer_jitter)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
