// The view's posted-work queue, its element timers and the data road.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/popup_placement.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "quiet_view.h"
#include "tool/zip.h"
#include "tool/functor.h"

namespace {

using html_bench::quiet_view;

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

// One request along the view's data road: a "data:" URL, a file, an item of
// a mounted zip archive.
void fetch(benchmark::State& state, const std::string& url) {
    tool::handle<quiet_view> v(new quiet_view());
    for (auto _ : state) {
        tool::handle<html::request> rq = new html::request(url.c_str(), html::RT_DATA_RAW);
        benchmark::DoNotOptimize(v->request_data(rq));
    }
}

void bm_data_url(benchmark::State& state) { fetch(state, "data:text/plain;base64,aGVsbG8gd29ybGQ="); }

void bm_file(benchmark::State& state) {
    std::string path = "/tmp/ostrel_load_bench_" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << std::string(4096, 'x');
    fetch(state, "file://" + path);
    unlink(path.c_str());
}

void bm_zip_item(benchmark::State& state) {
    tool::handle<quiet_view> v(new quiet_view());
    bool given = false;
    auto zip = tool::cabinet::zip([&](tool::string& name, tool::array<unsigned char>& data, unsigned& attrs) {
        if (given) return false;
        given = true;
        name = "img/a.png";
        std::string body(4096, 'p');
        data = tool::array<unsigned char>(tool::bytes((const unsigned char*)body.data(), body.size()));
        attrs = 0;
        return true;
    });
    tool::handle<tool::cabinet> cab = new tool::cabinet();
    cab->unzip(zip, tool::string());
    v->mount_archive("app.zip", cab);
    for (auto _ : state) {
        tool::handle<html::request> rq = new html::request("app.zip/img/a.png", html::RT_DATA_IMAGE);
        benchmark::DoNotOptimize(v->request_data(rq));
    }
}

} // namespace
BENCHMARK(bm_data_url);
BENCHMARK(bm_file);
BENCHMARK(bm_zip_item);

namespace {

// A 200 x 300 popup asked below an anchor near the screen's bottom: it does
// not fit, so it is placed a second time above (placement 18 becomes 8).
void place_popup_with_a_retry(benchmark::State& state) {
    html::popup_place_input in;
    in.anchor = html::recti(100, 1000, 180, 1020);
    in.workarea = html::recti(0, 0, 1920, 1080);
    in.size = html::sizei(200, 300);
    html::popup_place_result r;
    for (auto _ : state) {
        uint32_t placement = 18;
        benchmark::DoNotOptimize(html::place_popup(in, placement, r));
        benchmark::DoNotOptimize(r.rect);
        if (placement != 8) state.SkipWithError("no retry");
    }
}

} // namespace
BENCHMARK(place_popup_with_a_retry)->Unit(benchmark::kNanosecond);
