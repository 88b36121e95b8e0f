// One request along the view's data road: a "data:" URL, a file, an item of
// a mounted zip archive.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/zip.h"

namespace {

// A view with no window behind it: geometry questions get fixed answers, and repaint, idle and
// timer calls do nothing, so request_data can be called on it directly. The URL and file
// benchmarks share fetch; the zip one needs an archive mounted first, so it sets up its own view.
class road_view : public html::view {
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

void fetch(benchmark::State& state, const std::string& url) {
    tool::handle<road_view> v(new road_view());
    for (auto _ : state) {
        // Each pass builds a new request, so none starts with data an earlier one received;
        // building it is part of the measured time.
        tool::handle<html::request> rq = new html::request(url.c_str(), html::RT_DATA_RAW);
        benchmark::DoNotOptimize(v->request_data(rq));
    }
}

void bm_data_url(benchmark::State& state) { fetch(state, "data:text/plain;base64,aGVsbG8gd29ybGQ="); }

void bm_file(benchmark::State& state) {
    // The process id keeps two runs at once from writing and deleting the same file.
    std::string path = "/tmp/ostrel_load_bench_" + std::to_string(getpid()) + ".txt";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the first request reads it.
    std::ofstream(path) << std::string(4096, 'x');
    fetch(state, "file://" + path);
    unlink(path.c_str());
}

void bm_zip_item(benchmark::State& state) {
    tool::handle<road_view> v(new road_view());
    bool given = false;
    auto zip = tool::cabinet::zip([&](tool::string& name, tool::array<unsigned char>& data, unsigned& attrs) {
        // The first call hands over the item and the second returns false to end the list.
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
        // The mount name followed by the item's name in the archive, so both must match the
        // strings used above.
        tool::handle<html::request> rq = new html::request("app.zip/img/a.png", html::RT_DATA_IMAGE);
        benchmark::DoNotOptimize(v->request_data(rq));
    }
}

} // namespace

BENCHMARK(bm_data_url);
BENCHMARK(bm_file);
BENCHMARK(bm_zip_item);
