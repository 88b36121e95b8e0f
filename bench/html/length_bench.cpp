// Lengths resolve for every box: html::pixels over a million mixed lengths
// (px, em, %, pt, vw) against one element, and the equality and hash that
// style interning runs over pairs of lengths.
#include <benchmark/benchmark.h>
#include <vector>
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/fake_view.h"

namespace {

constexpr int count = 1000000;

// Deterministic mixed lengths: px, em, %, pt and vw with varied numbers.
std::vector<html::size_v> mixed_lengths() {
    static const html::size_v::unit_type units[] = {
        html::size_v::PX, html::size_v::EM, html::size_v::PR, html::size_v::PT, html::size_v::VW};
    std::vector<html::size_v> v;
    v.reserve(count);
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        v.emplace_back(int32_t((seed >> 8) % 200000), units[i % 5]);
    }
    return v;
}

struct tree {
    tool::handle<html::element> parent{new html::element(html::tag::DIV)};
    tool::handle<html::element> child{new html::element(html::tag::P)};
    tree() {
        parent->append(child.get(), nullptr);
        tool::handle<html::style> s(new html::style());
        s->font_size = html::size_v(12000, html::size_v::PT);
        child->style = s;
    }
};

void resolve_lengths(benchmark::State& state) {
    html::init_symbols(true);
    html_test::fake_view view;
    view.client = gool::sizei(1280, 800);
    tree t;
    std::vector<html::size_v> lengths = mixed_lengths();
    for (auto _ : state) {
        float sum = 0;
        for (const html::size_v& l : lengths)
            sum += html::pixels(view, t.child, l, gool::sizei(640, 480)).width_f();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["ns_per_length"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(resolve_lengths)->Unit(benchmark::kMillisecond);

void compare_and_hash_pairs(benchmark::State& state) {
    std::vector<html::size_v> lengths = mixed_lengths();
    // Every other pair is equal, as in a pool that meets repeated styles.
    for (int i = 0; i + 1 < count; i += 4)
        lengths[i + 1] = lengths[i];
    for (auto _ : state) {
        unsigned h = 0;
        int equal = 0;
        for (int i = 0; i + 1 < count; i += 2) {
            h += lengths[i].hash() ^ lengths[i + 1].hash();
            equal += lengths[i] == lengths[i + 1];
        }
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (count / 2));
    state.counters["ns_per_pair"] =
        benchmark::Counter(double(state.iterations()) * (count / 2),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(compare_and_hash_pairs)->Unit(benchmark::kMillisecond);

} // namespace
