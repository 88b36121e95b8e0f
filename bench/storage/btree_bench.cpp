// B-tree insert and lookup throughput for 1,000,000 int32 keys in random
// order, next to std::map over the same keys. The index lives in a real file
// with the default pool; inserts run in one transaction.
#include <benchmark/benchmark.h>
#include "storage/btree.h"
#include "storage/database.h"
#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The same shuffled keys go through the B-tree and through std::map, each timed in two phases:
// insert them all, then look each one up. Both benchmarks take their own clock readings around the
// phases and turn the summed seconds into rates, so set-up and clean-up count in the reported time
// per iteration but not in the inserts/s and lookups/s counters.
const int key_count = 1000000;

std::vector<int32_t> shuffled_keys()
{
    std::vector<int32_t> keys(key_count);
    // The step of 7 keeps the keys distinct and leaves gaps between them; they run from -1,000,000
    // to 5,999,993, so negative keys are covered too.
    for (int i = 0; i < key_count; i++)
        keys[size_t(i)] = i * 7 - key_count;
    // The fixed seed gives both benchmarks the same order.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void btree_insert_and_find(benchmark::State& state)
{
    std::vector<int32_t> keys = shuffled_keys();
    std::string path = "/tmp/ostrel_btree_bench_" + std::to_string(getpid()) + ".db";
    double insertSeconds = 0, findSeconds = 0;
    for (auto _ : state) {
        // A file left from an earlier pass would otherwise be opened with its old contents.
        unlink(path.c_str());
        dbDatabase db;
        if (!db.open(path.c_str())) {
            state.SkipWithError("cannot open the database");
            return;
        }
        oid_t index = dbBtree::allocate(db, dbInt32, true);
        auto start = std::chrono::steady_clock::now();
        // The offset of 2,000,000 keeps each object id positive: the lowest key, -1,000,000, gets
        // id 1,000,000.
        for (int32_t k : keys)
            dbBtree::insert(db, index, &k, dbInt32, 4, oid_t(k + 2 * key_count), false);
        auto middle = std::chrono::steady_clock::now();
        size_t found = 0;
        for (int32_t k : keys) {
            // A new context for each key starts with an empty selection, so its size counts this
            // lookup alone. Both bounds point at the same key, which makes the range search an
            // exact match.
            dbSearchContext ctx;
            ctx.type = dbInt32;
            ctx.low = ctx.high = &k;
            dbBtree::find(db, index, ctx);
            found += ctx.selection.size();
        }
        auto end = std::chrono::steady_clock::now();
        // The keys are unique, so each lookup must add exactly one to the total.
        if (found != keys.size())
            state.SkipWithError("lookups missed keys");
        insertSeconds += std::chrono::duration<double>(middle - start).count();
        findSeconds += std::chrono::duration<double>(end - middle).count();
        // The inserts are dropped, not committed, and this happens after the last clock reading,
        // so neither rate includes it.
        db.rollback();
        db.close();
    }
    unlink(path.c_str());
    state.counters["inserts/s"] = double(key_count) * double(state.iterations()) / insertSeconds;
    state.counters["lookups/s"] = double(key_count) * double(state.iterations()) / findSeconds;
}
BENCHMARK(btree_insert_and_find)->Iterations(1)->Unit(benchmark::kMillisecond);

void std_map_insert_and_find(benchmark::State& state)
{
    std::vector<int32_t> keys = shuffled_keys();
    double insertSeconds = 0, findSeconds = 0;
    for (auto _ : state) {
        std::map<int32_t, uint32_t> map;
        auto start = std::chrono::steady_clock::now();
        // Negative keys wrap round in the unsigned value, which does no harm as the values are
        // never read.
        for (int32_t k : keys)
            map.emplace(k, uint32_t(k));
        auto middle = std::chrono::steady_clock::now();
        size_t found = 0;
        for (int32_t k : keys)
            found += map.count(k);
        auto end = std::chrono::steady_clock::now();
        // Nothing else uses the total here, so without this the compiler could drop the lookups.
        benchmark::DoNotOptimize(found);
        insertSeconds += std::chrono::duration<double>(middle - start).count();
        findSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["inserts/s"] = double(key_count) * double(state.iterations()) / insertSeconds;
    state.counters["lookups/s"] = double(key_count) * double(state.iterations()) / findSeconds;
}
BENCHMARK(std_map_insert_and_find)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
