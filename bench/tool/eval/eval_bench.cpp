// Compiling and evaluating a typical calc() value, as every restyle does.
#include <benchmark/benchmark.h>
#include "tool/eval/conduit.h"
#include "tool/eval/parser.h"
#include "tool/eval/vm.h"
#include "tool/value.h"

namespace {

using namespace tool;

// Resolves every numeric length as if 1 unit were 1 pixel, percentages of 400.
struct calc_env : object {
    // Treats raw() as thousandths of a unit: a percentage with raw 50000 gives 50000 * 400 /
    // 100000 = 200, a length with raw 10000 gives 10. Non-lengths are refused.
    bool to_pixels(const value& v, int& px) override {
        if (v.type() != value::T_LENGTH) return false;
        px = v.units() == value::PR ? int(v.raw() * 400 / 100000) : int(v.raw() / 1000);
        return true;
    }
};

// Under calc_env the three lengths count as 200, 10 and 1 pixels.
const char16_t calc_text[] = u"50% - 2 * 10px + 1em";

void compile_calc(benchmark::State& state) {
    for (auto _ : state) {
        // Conduit and parser are made inside the loop, so their construction counts as part of
        // compiling.
        handle<eval::conduit> c = new eval::conduit();
        eval::parser p(*c, string("bench.css"), 0);
        p.parse(calc_text);
        benchmark::DoNotOptimize(c->code.head());
    }
}
BENCHMARK(compile_calc);

void evaluate_calc(benchmark::State& state) {
    // Compiled once, outside the timing; the loop below pays for a fresh vm and the evaluation.
    handle<eval::conduit> c = new eval::conduit();
    eval::parser p(*c, string("bench.css"), 0);
    p.parse(calc_text);
    handle<calc_env> env = new calc_env();
    for (auto _ : state) {
        eval::vm m(c, env, env);
        m.eval();
        benchmark::DoNotOptimize(m.accumulator().raw());
    }
}
BENCHMARK(evaluate_calc);

} // namespace
