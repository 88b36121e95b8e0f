#include "storage_fixture.h"
#include <gtest/gtest.h>

namespace {

using namespace storage_test;

struct StorageAllocator : testing::Test {
    std::shared_ptr<memory_disk> disk = std::make_shared<memory_disk>();
    dbDatabase db { dbDatabase::dbAllAccess, error_log::handler };
    void SetUp() override
    {
        error_log::entries().clear();
        ASSERT_TRUE(db.open(new memory_file(disk)));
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

TEST_F(StorageAllocator, PageSizedRequestsArePageAligned)
{
    offs_t small = allocate(40);
    offs_t page = allocate(4096);
    offs_t odd = allocate(4000);
    offs_t two = allocate(8192);
    EXPECT_EQ(small % 32, 0u);
    EXPECT_EQ(page % 4096, 0u);
    EXPECT_EQ(two % 4096, 0u);
    // 4000 bytes follow the object cursor: right after the small record.
    EXPECT_EQ(odd, small + 64);
    EXPECT_NE(odd % 4096, 0u);
    EXPECT_EQ(check_space(db), "");
}

TEST_F(StorageAllocator, FreedSpaceIsReusedAtOnceOnlyWhenNotCommitted)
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
    // After the commits both regions are free again; the lowest is found first.
    oid_t last = store(db, make_record(300, 5));
    EXPECT_EQ(pos_of(last), keptAt);
    EXPECT_EQ(check_space(db), "");
}

TEST_F(StorageAllocator, NestedAllocationNeverGetsTheRegionBeingMarked)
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

TEST_F(StorageAllocator, FileGrowsByBitmapPages)
{
    dbRoot& w = db.workingRoot();
    EXPECT_EQ(w.bitmapEnd, 4u);
    offs_t big = allocate(1000000); // does not fit the first MiB
    EXPECT_EQ(w.bitmapEnd, 5u);
    EXPECT_EQ(big, 90112u); // starts in the free run at the end of the first MiB
    offs_t huge = allocate(3 * 1044480 + 1); // four more bitmap pages
    EXPECT_EQ(w.bitmapEnd, 9u);
    EXPECT_GE(huge, 1u << 20);
    EXPECT_EQ(check_space(db), "");
    db.commit();
    db.close();
    ASSERT_TRUE(db.open(new memory_file(disk)));
    EXPECT_EQ(db.workingRoot().bitmapEnd, 9u);
    EXPECT_EQ(check_space(db), "");
    // Beyond 4096 bitmap pages the file cannot grow.
    EXPECT_THROW(allocate(size_t(4096) * 1044480 + 1), dbException);
    EXPECT_EQ(error_log::last(), "5 Out of memory");
}

TEST_F(StorageAllocator, IndexGrowsAndShrinksBackOnRollback)
{
    dbDatabase small { dbDatabase::dbAllAccess, nullptr, 64, 0x80000, 4099 };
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

} // namespace
