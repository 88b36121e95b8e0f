// The view's posted-work queue and its element timers.
#include <benchmark/benchmark.h>
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace {

// A view whose platform half does nothing.
class quiet_view : public html::view {
public:
    html::pointi screen_pos() override { return {}; }
    html::pointi client_screen_pos() override { return {}; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return {800, 600}; }
    html::sizei window_dim() override { return {800, 600}; }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return {}; }
    void do_request_idle() override {}
    void set_timer(uint64_t, uint32_t, uint64_t&) override {}
};

class count_functor : public tool::functor {
public:
    explicit count_functor(long long& n) : n(n) {}
    bool operator()() override {
        ++n;
        return true;
    }
    long long& n;
};

// Posting 100,000 functors, then one drain that runs them all.
void post_and_drain_100000(benchmark::State& state) {
    tool::handle<quiet_view> v(new quiet_view());
    long long runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) v->post(new count_functor(runs), false);
        v->process_posted_things(false);
    }
    benchmark::DoNotOptimize(runs);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(post_and_drain_100000)->Unit(benchmark::kMillisecond);

// Starting and then stopping one timer on each of 1,000 elements.
void start_stop_1000_element_timers(benchmark::State& state) {
    tool::handle<quiet_view> v(new quiet_view());
    tool::handle<html::document> d(new html::document());
    std::vector<tool::handle<html::element>> els;
    for (int i = 0; i < 1000; ++i) {
        els.emplace_back(new html::element(html::tag::DIV));
        d->append(els.back(), nullptr);
    }
    for (auto _ : state) {
        for (auto& el : els) v->start_timer(el, 100, 1, html::TIMER_INTERNAL);
        for (auto& el : els) v->stop_timer(el, 1, html::TIMER_INTERNAL);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(start_stop_1000_element_timers)->Unit(benchmark::kMicrosecond);

} // namespace
