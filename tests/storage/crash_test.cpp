// The durability promise: after a crash at any write or sync of a
// transaction, the reopened database holds exactly the last committed state
// or the one being committed, never a mix, and nothing uncommitted.
#include "storage_fixture.h"
#include <gtest/gtest.h>
#include <random>
#include <utility>

namespace {

using namespace storage_test;

typedef std::map<oid_t, std::vector<uint8_t>> state;

// Builds a committed base, then runs `transactions` more transactions each
// ending in a commit; `last` is run with the crash armed at op crash_at,
// counted from its start (0: no crash). Returns the committed states.
struct scenario {
    size_t pool_pages = 16; // small enough that uncommitted pages are evicted mid-transaction
    size_t index_size = 4099;
    int armed_at = 0;

    std::vector<state> run(const std::shared_ptr<memory_disk>& disk, int crash_at)
    {
        std::vector<state> states;
        dbDatabase db(dbDatabase::dbAllAccess, [](int, const char*) {}, pool_pages, 0x80000, index_size);
        if (!db.open(new memory_file(disk)))
            return states;
        std::vector<oid_t> ids;
        for (uint32_t i = 0; i < 40; i++)
            ids.push_back(store(db, make_record(i % 7 == 0 ? 5000 + i : 40 + 24 * i, i)));
        db.setRoot(ids[0]);
        db.commit();
        states.push_back(snapshot(db));
        for (int t = 1; t <= 2; t++) {
            if (t == 2 && crash_at) {
                armed_at = disk->ops;
                disk->crash_at = disk->ops + crash_at;
            }
            try {
                for (size_t k = t; k < ids.size(); k += 3)
                    if (ids[k])
                        update(db, ids[k], make_record(load(db, ids[k]).size(), 100 * t + uint32_t(k)));
                for (size_t k = t + 1; k < ids.size(); k += 7)
                    if (ids[k]) {
                        db.freeObject(ids[k]);
                        ids[k] = 0;
                    }
                // Enough new identifiers in the second transaction to move the index.
                int fresh = t == 2 ? 1100 : 30;
                for (int n = 0; n < fresh; n++)
                    ids.push_back(store(db, make_record(n % 50 == 0 ? 9000 : 40, uint32_t(1000 * t + n))));
                db.setRoot(ids.back());
                db.commit();
                states.push_back(snapshot(db));
            } catch (dbException&) {
                break;
            }
        }
        return states;
    }
};

// The crash points are shared among a few tests so that each stays short on a
// slow machine; together they cover every point.
constexpr int crash_shards = 4;

class StorageCrash : public ::testing::TestWithParam<int> {};

TEST_P(StorageCrash, EveryCrashPointLeavesOneCommittedState)
{
    scenario s;
    std::vector<state> states = s.run(std::make_shared<memory_disk>(), 0);
    ASSERT_EQ(states.size(), 3u);
    ASSERT_NE(states[1], states[2]);
    // The writes and syncs of the last transaction, its commit and the close.
    auto probe = std::make_shared<memory_disk>();
    s.run(probe, 1 << 30);
    int total = probe->ops - s.armed_at;
    ASSERT_GT(total, 10);

    std::mt19937 random(7);
    int newer = 0;
    for (int k = 1 + GetParam(); k <= total; k += crash_shards) {
        auto disk = std::make_shared<memory_disk>();
        std::vector<state> seen = s.run(disk, k);
        ASSERT_TRUE(disk->crashed) << k;
        // Lose every unsynced write, keep them all, or keep a random part.
        for (int mode = 0; mode < 4; mode++) {
            auto recovered = disk_with(disk->after_crash([&](size_t) { return mode == 1 || (mode >= 2 && random() % 2 == 0); }));
            dbDatabase db(dbDatabase::dbAllAccess, [](int, const char*) {}, 64);
            ASSERT_TRUE(db.open(new memory_file(recovered))) << "crash at " << k << " mode " << mode;
            state now = snapshot(db);
            bool isNew = now == states[2];
            ASSERT_TRUE(isNew || now == states[1]) << "crash at " << k << " mode " << mode;
            if (seen.size() == 3) // a commit that returned is durable
                ASSERT_TRUE(isNew) << "crash at " << k;
            newer += isNew;
            ASSERT_EQ(check_space(db), "") << "crash at " << k << " mode " << mode;
            if (mode == 2) { // the recovered database goes on working
                oid_t extra = store(db, make_record(200, 77));
                db.commit();
                db.close();
                ASSERT_TRUE(db.open(new memory_file(recovered)));
                EXPECT_EQ(load(db, extra), make_record(200, 77));
                now[extra] = make_record(200, 77);
                EXPECT_EQ(snapshot(db), now);
            }
            db.close();
        }
    }
    if (GetParam() == 0) EXPECT_GT(newer, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, StorageCrash, ::testing::Range(0, crash_shards));

} // namespace
