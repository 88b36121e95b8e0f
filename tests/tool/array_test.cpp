#include <gtest/gtest.h>
#include <climits>
#include <vector>
#include "tool/array.h"
#include "tool/heap_pages.h"
#include "tool/resource.h"
#include "tool/string.h"

using namespace tool;

namespace {
struct item : resource {
    int* live;
    explicit item(int* l) : live(l) { ++*live; }
    ~item() override { --*live; }
};
} // namespace

TEST(array, null_until_it_grows) {
    array<int> a;
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.items().start, nullptr);
    EXPECT_EQ(a.index_of(3), -1);
    a.size(0);
    EXPECT_EQ(a.head(), nullptr);
    a.size(-3);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.head(), nullptr);
}

TEST(array, growth_sequence) {
    array<int> a;
    std::vector<size_t> caps;
    for (int i = 0; i < 19; ++i) {
        a.push(i);
        if (caps.empty() || caps.back() != a.capacity()) caps.push_back(a.capacity());
    }
    EXPECT_EQ(caps, (std::vector<size_t>{4, 6, 9, 13, 19}));

    array<int> b;
    b.size(7);
    EXPECT_EQ(b.capacity(), 7u);
    array<int> c;
    c.size(10);
    c.size(11);
    EXPECT_EQ(c.capacity(), 15u);

    // Back to 0 keeps the block; growing within it allocates nothing.
    const int* block = c.head();
    c.size(0);
    c.size(5);
    EXPECT_EQ(c.head(), block);
    EXPECT_EQ(c[4], 0); // new items are zero again
}

TEST(array, out_of_range_reads_give_a_fresh_default) {
    array<string> a{string("x")};
    EXPECT_TRUE(a[-1].is_empty());
    EXPECT_TRUE(a[1].is_empty());
    a[5] = string("written through the default");
    EXPECT_TRUE(a[7].is_empty());
    EXPECT_EQ(a.size(), 1);

    array<handle<item>> h;
    EXPECT_TRUE(h[0].is_null());
}

TEST(array, insert_and_remove) {
    array<int> a{1, 2, 3};
    EXPECT_EQ(a.insert(-5, 0), 0);
    EXPECT_EQ(a.insert(a.size() + 3, 4), 4);
    EXPECT_EQ(a.insert(2, 9), 2);
    EXPECT_EQ(a, (array<int>{0, 1, 9, 2, 3, 4}));
    EXPECT_EQ(a.remove(2), 9);
    EXPECT_EQ(a.remove(a.size() - 1), 4);
    // An index outside the array changes nothing.
    EXPECT_EQ(a.remove(-1), 0);
    EXPECT_EQ(a.remove(a.size()), 0);
    EXPECT_EQ(a, (array<int>{0, 1, 2, 3}));
    array<int> null;
    EXPECT_EQ(null.remove(0), 0);
    EXPECT_EQ(null.head(), nullptr);
}

TEST(array, handles_are_counted) {
    int live = 0;
    array<handle<item>> a;
    for (int i = 0; i < 5; ++i) a.push(handle<item>(new item(&live)));
    item* kept = a[1];
    EXPECT_EQ(live, 5);
    a.size(2); // releases exactly the dropped three
    EXPECT_EQ(live, 2);
    EXPECT_EQ(kept->get_ref_count(), 1);
    {
        array<handle<item>> copy = a; // copies take counts
        EXPECT_EQ(kept->get_ref_count(), 2);
        for (int i = 0; i < 20; ++i) copy.push(copy[0]); // growth moves, counts stay right
        EXPECT_EQ(a[0]->get_ref_count(), 22);
    }
    EXPECT_EQ(kept->get_ref_count(), 1);
    EXPECT_EQ(a.index_of(handle<item>(kept)), 1);
    handle<item> removed = a.remove(0);
    EXPECT_EQ(removed->get_ref_count(), 1);
    removed.reset();
    EXPECT_EQ(live, 1);
    a.clear();
    EXPECT_EQ(live, 0);
}

TEST(array, assignment_from_itself) {
    array<int> a{1, 2, 3, 4, 5};
    a = a;
    EXPECT_EQ(a, (array<int>{1, 2, 3, 4, 5}));
    a = a.sub(2, 5);
    EXPECT_EQ(a, (array<int>{3, 4, 5}));
    array<string> s{string("a"), string("b"), string("c")};
    s = s.sub(1, 3);
    EXPECT_EQ(s[0], "b");
    EXPECT_EQ(s[1], "c");
    s.push(s[0]); // pushing an item of itself across a growth
    EXPECT_EQ(s[2], "b");
}

TEST(array, take_and_share) {
    array<unsigned char> a{1, 2, 3}, b, c;
    b.share(a);
    EXPECT_EQ(a.head(), b.head());
    EXPECT_EQ(a.use_count(), 2);
    c.take(b);
    EXPECT_EQ(b.head(), nullptr);
    EXPECT_EQ(c.head(), a.head());
    c.clear();
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(a[2], 3);
}

TEST(array, compact_gives_back_the_growth_room) {
    int live = 0;
    array<handle<item>> a;
    for (int i = 0; i < 3; ++i) a.push(handle<item>(new item(&live)));
    item* first = a[0];
    EXPECT_EQ(a.capacity(), 4u);
    a.compact();
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(a[0].get(), first); // moved, counts unchanged
    EXPECT_EQ(first->get_ref_count(), 1);
    EXPECT_EQ(live, 3);
    // A block shared with a reader stays the reader's; the array copies.
    array<handle<item>> reader;
    a.push(a[0]);
    a.push(a[0]); // five items, room for six
    reader.share(a);
    a.compact();
    EXPECT_NE(a.head(), reader.head());
    EXPECT_EQ(reader.capacity(), 6u);
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ(first->get_ref_count(), 6); // three in the reader's block, three here
    reader.clear();
    a.size(0);
    a.compact(); // empty: no block at all
    EXPECT_EQ(a.head(), nullptr);
    EXPECT_EQ(live, 0);
}

TEST(array, exact_room_and_resizing_in_place_keep_the_items) {
    array<int> a;
    a.reserve_exact(3);
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(a.size(), 0);
    a.push(1);
    a.push(2);
    a.push(3);
    const int* block = a.head();
    a.reserve_exact(2); // less than it holds: nothing changes
    EXPECT_EQ(a.head(), block);
    EXPECT_EQ(a.capacity(), 3u);
    // A shared block is never resized under its reader: the array moves out.
    array<int> reader;
    reader.share(a);
    a.push(4);
    EXPECT_NE(a.head(), reader.head());
    EXPECT_EQ(reader, (array<int>{1, 2, 3}));
    EXPECT_EQ(reader.capacity(), 3u);
    // Alone, it grows and gives back its room in place or not: the items stay.
    for (int i = 5; i <= 5000; ++i) a.push(i);
    a.compact();
    EXPECT_EQ(a.capacity(), 5000u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(a[i], i + 1);
    a.size(2);
    a.compact();
    a.size(4); // items past the length are made anew, not what was there
    EXPECT_EQ(a, (array<int>{1, 2, 0, 0}));
    EXPECT_EQ(reader, (array<int>{1, 2, 3}));
}

// While a large document loads, a block of megabytes is made afresh (and
// marked for huge pages) instead of resized where it lies: the items, plain
// or counted, come along.
TEST(array, large_blocks_made_while_a_large_heap_is_held_keep_the_items) {
    hold_large_heap(size_t(64) << 20);
    array<uint32_t> plain;
    for (uint32_t i = 0; i < 3000000; ++i) plain.push(i * 7);
    plain.push(1);
    int live = 0;
    array<handle<item>> counted;
    for (int i = 0; i < 600000; ++i) counted.push(new item(&live));
    release_large_heap();
    ASSERT_EQ(plain.size(), 3000001);
    for (uint32_t i = 0; i < 3000000; ++i) ASSERT_EQ(plain[int(i)], i * 7);
    EXPECT_EQ(plain.last(), 1u);
    EXPECT_EQ(live, 600000);
    for (int i = 0; i < counted.size(); i += 997) ASSERT_EQ(counted[i]->live, &live);
    counted.clear();
    EXPECT_EQ(live, 0);
}

TEST(slice, copies) {
    int t3[3] = {0, 0, 0};
    const int src[5] = {1, 2, 3, 4, 5};
    auto rest = tslice<int>(t3, 3).copy(slice<int>(src, 5));
    EXPECT_EQ(rest.length, 0u);
    EXPECT_EQ(t3[2], 3);
    auto none = tslice<int>().copy(slice<int>(src, 5));
    EXPECT_EQ(none.start, nullptr);
    EXPECT_EQ(none.length, 0u);

    // Overlap: the source starts two items after the target.
    int buf[6] = {0, 1, 2, 3, 4, 5};
    auto r = tslice<int>(buf, 4).copy(slice<int>(buf + 2, 4));
    EXPECT_EQ(r.length, 2u); // min(4, 4 - 2) copied
    EXPECT_EQ(std::vector<int>(buf, buf + 6), (std::vector<int>{2, 3, 2, 3, 4, 5}));
    // Overlap the other way keeps old values.
    int up[5] = {1, 2, 3, 4, 5};
    tslice<int>(up + 1, 4).copy(slice<int>(up, 4));
    EXPECT_EQ(std::vector<int>(up, up + 5), (std::vector<int>{1, 1, 2, 3, 4}));

    EXPECT_EQ(chars("abcab").index_of(chars("ab"), 3), 3);
    EXPECT_EQ(chars("abc").index_of(chars("")), -1);
}

TEST(array, failed_allocation_throws_and_keeps_the_array) {
    array<long long> a{1, 2};
    EXPECT_THROW(a.size(1ll << 45), std::bad_alloc);
    // counts whose byte size wraps around are refused, not cut down to a small block
    EXPECT_THROW(a.size(1ll << 61), std::bad_alloc);
    EXPECT_THROW(a.size(LLONG_MAX), std::bad_alloc);
    array<char> c;
    EXPECT_THROW(c.size(LLONG_MAX), std::bad_alloc);
    EXPECT_EQ(c.capacity(), 0u);
    EXPECT_EQ(a, (array<long long>{1, 2}));
    a.push(3); // still writes into its own block, not the default item
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(a[3], 0);
}
