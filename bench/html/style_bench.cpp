// Every restyle interns its element's new computed style: interning 10,000
// fresh records of which 500 are distinct (each hashed from scratch, as a
// new record is), and copying one record, which interning and element code
// do before changing a shared style.
#include <benchmark/benchmark.h>
#include <vector>
#include "html/css/style.h"
#include "tool/pool.h"

namespace {

constexpr int records = 10000;
constexpr int distinct = 500;

// A record with a typical spread of set fields, told apart by `n`.
tool::handle<html::style> sample(int n) {
    tool::handle<html::style> s(html::style::create());
    s->display = 3;
    s->font_family = tool::ustring(u"DejaVu Sans");
    s->font_size = html::size_v(12000, html::size_v::PT);
    s->color = gool::color_v::literal(20, 20, 20);
    s->background_color = gool::color_v::literal(255, 255, 255);
    for (int side = 0; side < 4; ++side) {
        s->margin[side] = html::size_v(4000, html::size_v::PX);
        s->padding[side] = html::size_v(2000, html::size_v::PX);
    }
    s->width = html::size_v((n % 50) * 1000 + 100000, html::size_v::PX);
    s->z_index = n / 50;
    return s;
}

void intern_records(benchmark::State& state) {
    std::vector<tool::handle<html::style>> input;
    input.reserve(records);
    for (int i = 0; i < records; ++i) input.push_back(sample(i % distinct));
    std::vector<tool::handle<html::style>> held(records); // the elements' references
    for (auto _ : state) {
        tool::handle_pool<html::style> pool(128);
        for (int i = 0; i < records; ++i) {
            input[i]->hash_cache = 0; // a new record is not hashed yet
            held[i] = pool[pool.intern(input[i].get(), true)];
        }
        benchmark::DoNotOptimize(pool.size());
    }
    state.counters["ns_per_intern"] = benchmark::Counter(double(state.iterations()) * records,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["record_bytes"] = double(sizeof(html::style));
}
BENCHMARK(intern_records)->Unit(benchmark::kMillisecond);

void copy_record(benchmark::State& state) {
    tool::handle<html::style> src = sample(7);
    for (auto _ : state) {
        tool::handle<html::style> copy(new html::style(*src));
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["record_bytes"] = double(sizeof(html::style));
}
BENCHMARK(copy_record);

} // namespace
