// Commit throughput of the object database on a real file: small records,
// one commit per record and one commit per 1000 records. Each commit syncs
// the file twice, so the first figure is bound by the disk's sync latency.
#include <benchmark/benchmark.h>
#include "storage/database.h"
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void commit_every(benchmark::State& state)
{
    const int per_commit = int(state.range(0));
    std::string path = "/tmp/ostrel_commit_bench_" + std::to_string(getpid()) + ".db";
    unlink(path.c_str());
    dbDatabase db;
    if (!db.open(path.c_str())) {
        state.SkipWithError("cannot open the database");
        return;
    }
    std::vector<uint8_t> record(64, 0x5A);
    uint32_t head[2] = { dbFirstUserId, uint32_t(record.size()) };
    memcpy(record.data(), head, 8);
    int64_t records = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(db.mutex);
            for (int i = 0; i < per_commit; i++)
                db.allocateObject(record.data());
        }
        db.commit();
        records += per_commit;
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    db.close();
    unlink(path.c_str());
}
BENCHMARK(commit_every)->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
