#include "storage_fixture.h"
#include <gtest/gtest.h>

namespace {

using namespace storage_test;

// Each case runs on a compact file (true) and on one of the original format.
struct StorageAllocator : testing::TestWithParam<bool> {
    std::shared_ptr<memory_disk> disk = std::make_shared<memory_disk>();
    dbDatabase db { dbDatabase::dbAllAccess, error_log::handler };
    void SetUp() override
    {
        error_log::entries().clear();
        db.createCompact = GetParam();
        ASSERT_TRUE(db.open(new memory_file(disk)));
        ASSERT_EQ(db.compact, GetParam());
    }
    offs_t allocate(size_t size)
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        return db.allocate(size, 0);
    }
    void release(offs_t pos, size_t size)
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        db.free(pos, size);
    }
    offs_t pos_of(oid_t oid)
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        return db.getPos(oid) & ~dbFlagsMask;
    }
};

TEST_P(StorageAllocator, PageSizedRequestsArePageAligned)
{
    offs_t small = allocate(40);
    offs_t page = allocate(4096);
    offs_t odd = allocate(4000);
    offs_t two = allocate(8192);
    EXPECT_EQ(small % db.quantum(), 0u);
    EXPECT_EQ(page % 4096, 0u);
    EXPECT_EQ(two % 4096, 0u);
    // 4000 bytes follow the object cursor: right after the small record.
    EXPECT_EQ(odd, small + (GetParam() ? 40 : 64));
    EXPECT_NE(odd % 4096, 0u);
    EXPECT_EQ(check_space(db), "");
}

TEST_P(StorageAllocator, FreedSpaceIsReusedAtOnceOnlyWhenNotCommitted)
{
    oid_t fresh = store(db, make_record(100, 1));
    offs_t at = pos_of(fresh);
    db.freeObject(fresh);
    EXPECT_EQ(pos_of(store(db, make_record(100, 2))), at);

    oid_t kept = store(db, make_record(300, 3));
    offs_t keptAt = pos_of(kept);
    db.commit();
    db.freeObject(kept);
    oid_t next = store(db, make_record(300, 4));
    EXPECT_NE(pos_of(next), keptAt); // the committed record still lives there
    db.commit();
    db.freeObject(next);
    db.commit();
    // After the commits both regions are free again: the search starts at the
    // lowest freed region (a bitmap page copied away lies below them) and
    // reaches the first record's region before it goes past the others.
    bool reused = false;
    for (int i = 0; i < 20 && !reused; i++)
        reused = pos_of(store(db, make_record(300, 5))) == keptAt;
    EXPECT_TRUE(reused);
    EXPECT_EQ(check_space(db), "");
}

TEST_P(StorageAllocator, NestedAllocationNeverGetsTheRegionBeingMarked)
{
    store(db, make_record(64, 1));
    db.commit(); // the bitmap page is committed: the next allocation copies it first
    uint32_t bitmapBefore = pos_of(dbFirstBitmapId);
    offs_t region = allocate(4096);
    offs_t bitmapAfter = pos_of(dbFirstBitmapId);
    EXPECT_NE(bitmapAfter, bitmapBefore);
    EXPECT_NE(bitmapAfter, region);
    EXPECT_EQ(check_space(db), "");
}

TEST_P(StorageAllocator, FileGrowsByBitmapPages)
{
    // A bitmap page describes 1 MiB of file, 256 KiB in a compact one; a
    // growth adds at least 512 KiB.
    size_t coverage = GetParam() ? 1 << 18 : 1 << 20, area = coverage - 4096;
    ASSERT_EQ(db.bitmapCoverage(), coverage);
    auto pages_for = [&](size_t size) { return uint32_t((std::max<size_t>(size, 0x80000) + area - 1) / area); };
    dbRoot& w = db.workingRoot();
    EXPECT_EQ(w.bitmapEnd, 4u);
    size_t bigSize = coverage - coverage / 20;
    offs_t big = allocate(bigSize); // does not fit the first bitmap page's share
    EXPECT_EQ(w.bitmapEnd, 4u + pages_for(bigSize));
    EXPECT_EQ(big, 90112u); // starts in the free run at the end of the first share
    uint32_t before = w.bitmapEnd;
    offs_t huge = allocate(3 * area + 1); // four more bitmap pages
    EXPECT_EQ(w.bitmapEnd, before + 4);
    EXPECT_GE(huge, coverage);
    EXPECT_EQ(check_space(db), "");
    db.commit();
    db.close();
    ASSERT_TRUE(db.open(new memory_file(disk)));
    EXPECT_EQ(db.workingRoot().bitmapEnd, before + 4);
    EXPECT_EQ(check_space(db), "");
    // Beyond 4096 bitmap pages the file cannot grow.
    EXPECT_THROW(allocate(size_t(4096) * area + 1), dbException);
    EXPECT_EQ(error_log::last(), "5 Out of memory");
}

TEST_P(StorageAllocator, FreedSpaceBehindACursorIsTakenFirst)
{
    // A freed region behind the cursor of its kind, in the cursor's bitmap
    // page, is where the next search of that kind starts.
    allocate(40);
    offs_t hole = allocate(65536); // page-aligned, as a moved index is
    std::vector<offs_t> small;
    for (int i = 0; i < 100; i++)
        small.push_back(allocate(40));
    release(hole, 65536);
    release(small[10], 40);
    uint32_t size = db.workingRoot().size;
    EXPECT_EQ(allocate(40), small[10]);
    EXPECT_EQ(allocate(4096), hole);
    EXPECT_EQ(allocate(4096), hole + 4096);
    EXPECT_EQ(db.workingRoot().size, size);
    EXPECT_EQ(check_space(db), "");
}

TEST_P(StorageAllocator, GrowthStartsAtTheFreeRunAcrossWhollyFreeBitmapPages)
{
    allocate(40);
    size_t bigSize = db.bitmapCoverage() * 3 / 2;
    offs_t big = allocate(bigSize); // grows the file by two or more bitmap pages
    release(big, bigSize);
    // The free run at the end starts after the last quantum in use.
    size_t last = db.workingRoot().size / db.quantum();
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        while (last > 0 && !bit_set(db, last - 1))
            last--;
    }
    size_t runStart = (last * db.quantum() + 4095) & ~size_t(4095);
    offs_t huge = allocate(db.bitmapCoverage() * 8);
    EXPECT_EQ(huge, runStart);
    EXPECT_EQ(check_space(db), "");
}

TEST_P(StorageAllocator, IndexGrowsAndShrinksBackOnRollback)
{
    dbDatabase small { dbDatabase::dbAllAccess, nullptr, 64, 0x80000, 4099 };
    small.createCompact = GetParam();
    auto d = std::make_shared<memory_disk>();
    ASSERT_TRUE(small.open(new memory_file(d)));
    EXPECT_EQ(small.workingRoot().indexSize, 5120u);
    std::vector<oid_t> ids;
    for (int i = 0; i < 1100; i++)
        ids.push_back(store(small, make_record(40, uint32_t(i))));
    EXPECT_EQ(small.workingRoot().indexSize, 8192u);
    EXPECT_EQ(check_space(small), "");
    auto state = snapshot(small);
    small.commit();
    EXPECT_EQ(snapshot(small), state);
    for (int i = 0; i < 5100; i++)
        store(small, make_record(40, uint32_t(i)));
    EXPECT_EQ(small.workingRoot().indexSize, 12288u);
    small.rollback();
    EXPECT_EQ(snapshot(small), state);
    small.close();
    ASSERT_TRUE(small.open(new memory_file(d)));
    EXPECT_EQ(snapshot(small), state);
    EXPECT_EQ(check_space(small), "");
    small.close();
}

INSTANTIATE_TEST_SUITE_P(Formats, StorageAllocator, testing::Bool());

} // namespace
