#include "storage/page_pool.h"
#include "storage_fixture.h"
#include <gtest/gtest.h>

namespace {

using namespace storage_test;

struct StoragePagePool : testing::Test {
    std::shared_ptr<memory_disk> disk = disk_with(std::vector<uint8_t>(16 * 4096, 0x11));
    memory_file file { disk };
    dbPagePool pool { 8 };
    void SetUp() override { ASSERT_TRUE(pool.open(&file, 16 * 4096)); }
};

TEST_F(StoragePagePool, PinsShareASlotAndEvictionWaitsForTheLast)
{
    uint8_t* a = pool.find(0);
    uint8_t* b = pool.find(0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(disk->reads, 1);
    pool.unfix(a);
    // Fill the other slots and cycle through them: page 0 stays while pinned.
    for (offs_t p = 1; p < 16; p++)
        pool.unfix(pool.find(p * 4096));
    EXPECT_EQ(pool.find(0), a);
    pool.unfix(a);
    pool.unfix(b);
    int reads = disk->reads;
    for (offs_t p = 1; p < 9; p++)
        pool.unfix(pool.find(p * 4096));
    pool.unfix(pool.find(0));
    EXPECT_EQ(disk->reads, reads + 9); // page 0 was evicted and read again
}

// A word read without a pin sees the cached bytes, loads a page that is not
// cached, and makes its page the most recently used: it outlives pages used
// before it.
TEST_F(StoragePagePool, WordReadsSeeTheCacheAndKeepThePageRecent)
{
    uint8_t* p = pool.find(2 * 4096, dbPagePool::dirtyPage);
    memcpy(p + 8, "\x01\x02\x03\x04", 4);
    pool.unfix(p);
    EXPECT_EQ(pool.readU32(2 * 4096 + 8), 0x04030201u);
    EXPECT_EQ(pool.readU32(9 * 4096 + 4), 0x11111111u);
    for (offs_t q = 3; q < 9; q++)
        pool.unfix(pool.find(q * 4096));
    int reads = disk->reads;
    EXPECT_EQ(pool.readU32(2 * 4096 + 8), 0x04030201u); // touched: page 9 becomes the oldest
    pool.unfix(pool.find(10 * 4096));
    EXPECT_EQ(pool.readU32(2 * 4096 + 8), 0x04030201u);
    EXPECT_EQ(disk->reads, reads + 1);
    EXPECT_EQ(pool.readU32(9 * 4096 + 4), 0x11111111u); // evicted, read again
    EXPECT_EQ(disk->reads, reads + 2);
}

TEST_F(StoragePagePool, DirtyVictimWrittenOnceAndFlushSortsByOffset)
{
    uint8_t* p = pool.find(5 * 4096, dbPagePool::dirtyPage);
    p[0] = 0xAB;
    pool.unfixLIFO(p); // first to be reused
    pool.unfix(pool.find(7 * 4096)); // fills a never-used slot; nothing evicted yet
    for (offs_t o : { 9, 3, 12 }) {
        uint8_t* q = pool.find(o * 4096, dbPagePool::dirtyPage);
        q[1] = uint8_t(o);
        pool.unfix(q);
    }
    for (offs_t o = 0; o < 3; o++)
        pool.unfix(pool.find(o * 4096));
    pool.unfix(pool.find(13 * 4096)); // the ninth page: page 5 is the victim
    ASSERT_EQ(disk->writes, std::vector<size_t>({ 5 * 4096 }));
    EXPECT_EQ(disk->current[5 * 4096], 0xAB);
    pool.flush();
    EXPECT_EQ(disk->writes, std::vector<size_t>({ 5 * 4096, 3 * 4096, 9 * 4096, 12 * 4096 }));
    EXPECT_EQ(disk->syncs, 1);
    EXPECT_TRUE(disk->pending.empty());
}

// Dirty pages that follow each other in the file and in the cache go out in
// one write; a gap in the file or a slot elsewhere in the cache starts
// another. Every page's bytes land at its own offset.
TEST_F(StoragePagePool, FlushJoinsPagesThatFollowInFileAndCache)
{
    // Slots are handed out in order: file pages 4, 5, 6 take slots 1-3, 8
    // and 9 slots 4 and 5, 11 slot 6, and 3 (before 4 in the file, not in
    // the cache) slot 7; page 10 stays clean.
    for (offs_t o : { 4, 5, 6, 8, 9, 11, 3, 10 }) {
        uint8_t* q = pool.find(o * 4096, o == 10 ? 0 : dbPagePool::dirtyPage);
        if (o != 10)
            memset(q, int(o), 4096);
        pool.unfix(q);
    }
    pool.flush();
    EXPECT_EQ(disk->writes, std::vector<size_t>({ 3 * 4096, 4 * 4096, 8 * 4096, 11 * 4096 }));
    for (offs_t o = 3; o <= 11; o++) {
        uint8_t expected = o == 7 || o == 10 ? 0x11 : uint8_t(o);
        EXPECT_EQ(disk->current[o * 4096], expected) << "page " << o;
        EXPECT_EQ(disk->current[o * 4096 + 4095], expected) << "page " << o;
    }
    EXPECT_TRUE(disk->pending.empty());
}

TEST_F(StoragePagePool, PagesBeyondTheKnownLengthAreZerosWithoutARead)
{
    uint8_t* p = pool.find(20 * 4096);
    EXPECT_EQ(disk->reads, 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[4095], 0);
    pool.unfix(p);
    // Below the known length a page must be read whole: a short read is an error.
    disk->current.resize(15 * 4096 + 100);
    EXPECT_THROW(pool.find(15 * 4096), dbException);
    pool.unfix(pool.find(14 * 4096)); // the pool still works
}

TEST_F(StoragePagePool, RecordsCrossingPagesUseAPrivateBuffer)
{
    // A record at 4096 - 100 of exactly 100 bytes is read in place.
    uint32_t head[2] = { 4200, 100 };
    pool.put(4096 - 100, head, 8);
    dbGetTie get;
    get.set(pool, 4096 - 100, 100);
    uint8_t* page0 = pool.find(0);
    EXPECT_EQ(get.get(), page0 + 4096 - 100);
    pool.unfix(page0);
    get.reset();

    dbPutTie put;
    put.set(pool, 4200, 4096 - 100, 100);
    EXPECT_FALSE(put.isCopied());
    put.reset();
    put.set(pool, 4200, 4096 - 100, 101);
    ASSERT_TRUE(put.isCopied());
    EXPECT_EQ(put.get()[100], 0x11); // the first byte of the next page
    memset(put.get() + 8, 0x5A, 93);
    put.reset();
    uint8_t* p0 = pool.find(0);
    uint8_t* p1 = pool.find(4096);
    EXPECT_EQ(p0[4095], 0x5A);
    EXPECT_EQ(p1[0], 0x5A);
    EXPECT_EQ(p1[1], 0x11);
    pool.unfix(p0);
    pool.unfix(p1);

    // Reading a record of one byte more than fits its page gathers both pages.
    head[1] = 101;
    pool.put(4096 - 100, head, 8);
    get.set(pool, 4096 - 100, 101);
    EXPECT_EQ(get.get()[100], 0x5A);
    get.reset();
}

TEST_F(StoragePagePool, CopyCrossesPageBoundariesOnBothSides)
{
    std::vector<uint8_t> data(6000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i * 13);
    pool.put(4000, data.data(), data.size());
    pool.copy(3 * 4096 + 1000, 4000, 5998); // taken up to 6000
    std::vector<uint8_t> back(6000);
    for (size_t i = 0; i < back.size(); i++) {
        size_t at = 3 * 4096 + 1000 + i;
        uint8_t* p = pool.find(offs_t(at & ~4095));
        back[i] = p[at % 4096];
        pool.unfix(p);
    }
    EXPECT_EQ(back, data);
}

} // namespace

// A pool of more than 2 MiB that is no multiple of it (its buffer is mapped
// and rounded up): every slot holds its own page at once, all of them
// pinned, and each reaches the file whole.
TEST(StoragePagePoolLarge, EverySlotOfAMappedBufferHoldsItsOwnPage)
{
    constexpr offs_t pages = 700;
    auto disk = disk_with({});
    memory_file file { disk };
    dbPagePool pool { pages };
    ASSERT_TRUE(pool.open(&file, 0));
    std::vector<uint8_t*> pinned;
    for (offs_t p = 0; p < pages; p++) {
        uint8_t* page = pool.find(p * 4096, dbPagePool::dirtyPage);
        memset(page, int(p % 251), 4096);
        pinned.push_back(page);
    }
    for (uint8_t* page : pinned)
        pool.unfix(page);
    pool.flush();
    ASSERT_EQ(disk->current.size(), size_t(pages) * 4096);
    for (offs_t p = 0; p < pages; p++)
        ASSERT_EQ(disk->current[p * 4096 + (p * 37) % 4096], uint8_t(p % 251)) << "page " << p;
    pool.close();
}
