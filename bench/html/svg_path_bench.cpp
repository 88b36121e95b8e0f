// Reading SVG path data: 1 MB of mixed commands into a path that only counts
// what it receives, so the figure is the reader's own (MB/s in bytes_per_second).
#include <benchmark/benchmark.h>
#include <string>
#include "gool/path.h"
#include "html/svg/path_data.h"

namespace {

// Stands in for a drawing path while the benchmark parses the text: each drawing command the
// reader sends adds one to n, and nothing is stored but an end point.
class counting_path : public gool::path {
public:
    bool is_inside(gool::pointf) override { return false; }
    void reset() override {}
    void seal() override {}
    void start(gool::pointf, bool) override { ++n; }
    void move_to(gool::pointf p, bool) override { ++n; last = p; }
    void line_to(gool::pointf p, bool) override { ++n; last = p; }
    void add_arc(gool::pointf, gool::sizef, float, float) override { ++n; }
    void quadratic_to(gool::pointf e, gool::pointf, bool) override { ++n; last = e; }
    void cubic_to(gool::pointf e, gool::pointf, gool::pointf, bool) override { ++n; last = e; }
    void set_even_odd(bool) override {}
    void close() override { ++n; }
    bool is_empty() const override { return n == 0; }
    gool::rectf bounds() const override { return {}; }
    // Gives the end point kept by the latest move, line or curve.
    gool::pointf lastp() override { return last; }
    long n = 0;
    gool::pointf last;
};

std::u16string megabyte_of_path_data() {
    // The piece mixes absolute and relative commands, numbers parted only by a sign, an exponent
    // and a bare fraction. It opens with M and closes with z, so copies join into valid data.
    const char16_t* piece = u"M10.5,20.25 L30-40 h12.5 v-7.125 C0 10 10 10 10 0 S20-10 20 0 "
                            u"q5 5 10 0 t10 0 A10 10 30 1 0 20 0 l1.5e1 .5z ";
    std::u16string s;
    while (s.size() < (1u << 20)) s += piece;
    return s;
}

void parse_1mb_path_data(benchmark::State& state) {
    std::u16string text = megabyte_of_path_data();
    for (auto _ : state) {
        // A new path each pass starts n at zero again.
        counting_path p;
        bool ok = html::parse_d_path(p, tool::wchars(text.data(), text.size()));
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(p.n);
    }
    // Each UTF-16 unit counts as one byte, the size this ASCII text has in a UTF-8 file.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(parse_1mb_path_data)->Unit(benchmark::kMillisecond);

} // namespace
