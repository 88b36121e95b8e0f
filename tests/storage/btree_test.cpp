/*
 * Tests the B-tree indexes of the storage engine, both through the C interface and by reading the
 * tree's pages directly. The tests write with the dybase calls, then compare searches and
 * iterators with expected lists or with a model kept in standard containers. A page reader walks
 * the same tree from its header down and checks order, separators, depth and fill. Object
 * identifier 0 ends an iteration, so entries get identifiers from 1 up, often the key plus one.
 * The random tests use fixed seeds, so a failure can be repeated.
 */
#include "dybase_fixture.h"
#include "storage/btree.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace btree_test {

namespace {

using namespace storage_test;

// Copies the bytes instead of casting the pointer, so the field may lie at any alignment.
uint32_t u32_of(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Gives the bytes a key takes in a page, or 0 for strings and byte strings, whose length varies.
// That 0 later selects the slotted page layout in tree_view.
size_t key_size_of(int type)
{
    switch (type) {
    case dbBoolean: return 1;
    case dbDate: case dbDouble: case dbInt64: return 8;
    case dbString: case dbBytes: return 0;
    default: return 4;
    }
}

// Reads the index header and pages straight from the database.
struct tree_view {
    dbDatabase& db;
    oid_t index;
    int type;
    size_t s;

    // The storage handle is the dbDatabase itself, so it can be cast back. Only the key type and
    // its size are read here; the root and the height are fetched anew at each call, so one view
    // stays usable while the tree grows, shrinks or is rolled back.
    tree_view(dybase_storage_t storage, oid_t index)
        : db(*static_cast<dbDatabase*>(storage)), index(index), type(dybase_get_index_type(storage, index)),
          s(key_size_of(type))
    {
    }

    // Looks up the record's position under the database lock, strips the flag bits and copies from
    // the pool page that holds it. The copy is taken before unfix, so callers never hold a pool
    // pointer. It reads from a single page, so the record must not run across a page boundary.
    std::vector<uint8_t> record(oid_t oid, size_t size)
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        uint32_t entry = db.getPos(oid);
        std::vector<uint8_t> out(size);
        uint8_t* page = db.pool.find((entry & ~dbFlagsMask) & ~offs_t(dbPageSize - 1));
        memcpy(out.data(), page + (entry & ~dbFlagsMask) % dbPageSize, size);
        db.pool.unfix(page);
        return out;
    }
    oid_t root() { return u32_of(record(index, 28).data() + 8); }
    uint32_t height() { return u32_of(record(index, 28).data() + 12); }
    std::vector<uint8_t> page(oid_t oid) { return record(oid, dbPageSize); }

    size_t count(const std::vector<uint8_t>& p) { return u32_of(p.data()); }
    // With fixed-size keys the identifiers grow down from the page end while the keys grow up from
    // byte 8. In a full dbInt32 leaf of 511 entries the keys end at 8 + 511 * 4 = 2052, which is
    // also where the last identifier starts, 4092 - 4 * 510. With variable keys each 8-byte slot
    // begins with the identifier.
    oid_t child(const std::vector<uint8_t>& p, size_t i) { return u32_of(p.data() + (s ? 4092 - 4 * i : 8 + 8 * i)); }
    std::string key(const std::vector<uint8_t>& p, size_t i)
    {
        if (s)
            return std::string(reinterpret_cast<const char*>(p.data() + 8 + i * s), s);
        // A slot holds the identifier, then a 16-bit length and a 16-bit position. The position
        // counts from byte 8, the end of the page header, not from the page start.
        uint16_t len, pos;
        memcpy(&len, p.data() + 8 + 8 * i + 4, 2);
        memcpy(&pos, p.data() + 8 + 8 * i + 6, 2);
        return std::string(reinterpret_cast<const char*>(p.data() + 8 + pos), len);
    }
    // Counts the bytes in use after the 8-byte header. An inner page of variable keys has one slot
    // more than it has keys, for its last child: one key of 2040 bytes takes 8 * 2 + 2040 = 2056.
    // For fixed keys the extra child identifier is not counted.
    size_t used(const std::vector<uint8_t>& p, bool inner)
    {
        size_t n = count(p);
        return s ? n * (s + 4) : 8 * (n + inner) + u32_of(p.data() + 4);
    }

    // Pages of the tree, and among them leaves without entries.
    void count_pages(size_t& pages, size_t& emptyLeaves)
    {
        pages = emptyLeaves = 0;
        // Pages carry no mark that tells a leaf from an inner page, so each pending page travels
        // with its height; height 1 is a leaf. With a zero root nothing is pushed and both counts
        // stay 0.
        std::vector<std::pair<oid_t, uint32_t>> pending;
        if (root())
            pending.push_back({ root(), height() });
        while (!pending.empty()) {
            auto [oid, h] = pending.back();
            pending.pop_back();
            std::vector<uint8_t> p = page(oid);
            pages++;
            if (h == 1)
                emptyLeaves += count(p) == 0;
            else
                for (size_t i = 0; i <= count(p); i++)
                    pending.push_back({ child(p, i), h - 1 });
        }
    }

    // Checks order, separators, equal leaf depth and fill of every page;
    // returns the first fault, or "" with the number of leaf entries.
    std::string check(size_t& entries, size_t minFill)
    {
        // The entry count is reset here because check_page only adds to it. A header without a
        // root must also say height 0.
        entries = 0;
        if (root() == 0)
            return height() == 0 ? "" : "empty tree with a height";
        return check_page(root(), height(), true, nullptr, nullptr, entries, minFill);
    }

    // Uses the engine's own comparison, so the checks follow the order of the key type rather than
    // the order of the raw bytes.
    int compare(const std::string& a, const std::string& b)
    {
        return dbBtree::compareKeys(type, a.data(), a.size(), b.data(), b.size());
    }

    // Checks one page and then its children, depth first, and stops at the first fault. The bounds
    // low and high are the separators around this page, null where the tree has none on that side.
    // They are inclusive, because equal keys of a non-unique index may lie on both sides of a
    // separator.
    std::string check_page(oid_t oid, uint32_t h, bool isRoot, const std::string* low, const std::string* high,
        size_t& entries, size_t minFill)
    {
        std::vector<uint8_t> p = page(oid);
        size_t n = count(p);
        bool inner = h > 1;
        // The limit is the 4096 bytes of the page less the 8 bytes of count and size at its start.
        if (used(p, inner) > 4088)
            return "overfull page";
        // The last page of a level may be short: appends leave the pages
        // before it full instead.
        if (!isRoot && high && used(p, inner) < minFill)
            return "underfull page at height " + std::to_string(h) + ": " + std::to_string(used(p, inner));
        for (size_t i = 0; i < n; i++) {
            std::string k = key(p, i);
            // Equal neighbours pass, since a non-unique index holds the same key several times.
            if (i > 0 && compare(key(p, i - 1), k) > 0)
                return "keys out of order";
            if ((low && compare(k, *low) < 0) || (high && compare(k, *high) > 0))
                return "key outside its separators";
        }
        // Only leaf keys count as entries; the keys of inner pages are separators and would be
        // counted twice.
        if (!inner) {
            entries += n;
            return "";
        }
        // A page with n keys has n + 1 children. Child i lies between key i - 1 and key i; the
        // first child inherits the page's own lower bound and the last its upper bound, so the
        // bounds narrow on the way down.
        for (size_t i = 0; i <= n; i++) {
            std::string lo = i > 0 ? key(p, i - 1) : std::string();
            std::string hi = i < n ? key(p, i) : std::string();
            std::string r = check_page(child(p, i), h - 1, false, i > 0 ? &lo : low, i < n ? &hi : high, entries, minFill);
            if (!r.empty())
                return r;
        }
        return "";
    }
};

struct StorageBtree : DybaseTest {
    // Runs one iterator to its end and collects the identifiers. A refused iterator gives the
    // single value 0xFFFFFFFF, so a caller can tell a refusal from a range that holds nothing.
    std::vector<oid_t> iterate(oid_t index, int type, const void* low, int lowLen, bool lowIn, const void* high,
        int highLen, bool highIn, bool ascending)
    {
        std::vector<oid_t> out;
        dybase_iterator_t it = dybase_create_index_iterator(db, index, type, low, lowLen, lowIn, high, highLen, highIn, ascending);
        if (!it)
            return { 0xFFFFFFFF };
        while (oid_t oid = dybase_index_iterator_next(it))
            out.push_back(oid);
        dybase_free_index_iterator(it);
        return out;
    }
};

TEST_F(StorageBtree, FullLeafSplitsIntoTheGivenHalves)
{
    // M is the number of entries that fill a leaf, 4088 / (key size + 4): 511 for 4-byte keys, 817
    // for 1-byte and 340 for 8-byte ones. The column lower is the share of the lower page after
    // the split, M / 2 rounded down.
    static const struct {
        int type;
        size_t M, lower;
    } cases[] = {
        { dbInt32, 511, 255 },
        { dbBoolean, 817, 408 },
        { dbInt64, 340, 170 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        oid_t index = dybase_create_index(db, c.type, 0);
        for (size_t i = 0; i < c.M + 1; i++) {
            // Booleans have two values only, so the index is not unique and its 818 entries are
            // duplicates. For the narrower types just the low bytes of k are read, which relies on
            // a little-endian machine.
            int64_t k = c.type == dbBoolean ? int64_t(i % 2) : int64_t(i);
            ASSERT_TRUE(dybase_insert_in_index(db, index, &k, c.type, 0, oid_t(i + 1), 0));
            tree_view t(db, index);
            if (i + 1 == c.M) {
                EXPECT_EQ(t.height(), 1u);
                EXPECT_EQ(t.count(t.page(t.root())), c.M);
            }
        }
        tree_view t(db, index);
        ASSERT_EQ(t.height(), 2u);
        std::vector<uint8_t> root = t.page(t.root());
        ASSERT_EQ(t.count(root), 1u);
        // For dbInt32 the 512 entries part into 255 and 257: the entry that overflowed the leaf is
        // counted in the upper page.
        EXPECT_EQ(t.count(t.page(t.child(root, 0))), c.lower);
        EXPECT_EQ(t.count(t.page(t.child(root, 1))), c.M + 1 - c.lower);
        EXPECT_EQ(all(index).size(), c.M + 1);
    }
}

TEST_F(StorageBtree, AscendingKeysSplitLeavesByTheFixedRule)
{
    // Keys that only ever go past the end split the last leaf like any other:
    // 255 entries go to the new lower page, so every leaf but the last holds
    // 255, and the file stays readable by any reader of the format.
    oid_t index = dybase_create_index(db, dbInt32, 1);
    const int n = 5000;
    for (int i = 0; i < n; i++)
        ASSERT_TRUE(dybase_insert_in_index(db, index, &i, dbInt32, 0, oid_t(i + 1), 0));
    tree_view t(db, index);
    ASSERT_EQ(t.height(), 2u);
    std::vector<uint8_t> root = t.page(t.root());
    size_t leaves = t.count(root) + 1;
    // The first split comes at 512 entries and leaves 257 in the last leaf, so each further 255
    // inserts cause another. For n = 5000 that is 4488 / 255 = 17 more splits and 19 leaves, the
    // last one holding 5000 - 255 * 18 = 410.
    EXPECT_EQ(leaves, size_t(n - 512) / 255 + 2);
    for (size_t i = 0; i + 1 < leaves; i++)
        EXPECT_EQ(t.count(t.page(t.child(root, i))), 255u) << i;
    EXPECT_EQ(t.count(t.page(t.child(root, leaves - 1))), n - 255 * (leaves - 1));
    size_t entries;
    EXPECT_EQ(t.check(entries, 0), "");
    EXPECT_EQ(entries, size_t(n));
}

TEST_F(StorageBtree, AppendedPagesStaySoundUnderRemovalsAndInserts)
{
    // Pages left by ascending inserts, then removals that make them
    // underflow and inserts between their keys: the tree stays ordered and
    // complete.
    for (int type : { int(dbInt32), int(dbString) }) {
        SCOPED_TRACE(type);
        oid_t index = dybase_create_index(db, type, 1);
        tree_view t(db, index);
        std::mt19937 rng(7);
        std::set<int> model;
        // Fills text and returns its bytes for a string index, or null for an integer one, where
        // the caller passes the number itself. The caller owns text because the pointer must live
        // through the call. The zero padding makes the string order equal the numeric order of the
        // model.
        auto key = [&](int i, std::string& text) -> const void* {
            char buf[16];
            snprintf(buf, sizeof buf, "k%09d", i);
            text = buf;
            return type == dbString ? static_cast<const void*>(text.data()) : nullptr;
        };
        auto insert = [&](int i) {
            std::string text;
            const void* k = key(i, text);
            ASSERT_TRUE(dybase_insert_in_index(db, index, k ? k : &i, type, k ? int(text.size()) : 0, oid_t(i + 1), 0));
            model.insert(i);
        };
        for (int i = 0; i < 6000; i += 2)
            insert(i);
        std::vector<int> keys(model.begin(), model.end());
        std::shuffle(keys.begin(), keys.end(), rng);
        // Two thirds of the 3000 even keys go in shuffled order, which leaves 1000. The loop below
        // then adds 1000 odd keys between the old positions.
        for (size_t n = 0; n < keys.size() * 2 / 3; n++) {
            std::string text;
            int i = keys[n];
            const void* k = key(i, text);
            ASSERT_TRUE(dybase_remove_from_index(db, index, k ? k : &i, type, k ? int(text.size()) : 0, oid_t(i + 1)));
            model.erase(i);
        }
        for (int i = 1; i < 6000; i += 6)
            insert(i);
        size_t entries;
        // The least fill is half a page with some slack. A string entry takes 18 bytes, an 8-byte
        // slot and a 10-byte key, and two of them are allowed for: 2044 - 36 = 2008. For integers
        // it is 254 entries of 8 bytes, 2032.
        size_t minFill = type == dbString ? 2044 - 2 * 18 : (4088 / 8 / 2 - 1) * 8;
        EXPECT_EQ(t.check(entries, minFill), "");
        std::vector<oid_t> expected;
        for (int i : model)
            expected.push_back(oid_t(i + 1));
        EXPECT_EQ(all(index), expected);
    }
}

TEST_F(StorageBtree, UniqueAndNonUniqueEntries)
{
    oid_t unique = dybase_create_index(db, dbInt32, 1);
    int32_t k = 7;
    EXPECT_TRUE(dybase_insert_in_index(db, unique, &k, dbInt32, 0, 100, 0));
    EXPECT_FALSE(dybase_insert_in_index(db, unique, &k, dbInt32, 0, 101, 0));
    EXPECT_EQ(all(unique), std::vector<oid_t>({ 100 }));
    // The last argument decides what happens to a key already present in a unique index: 0 refuses
    // the insert and keeps identifier 100, 1 puts the new identifier in its place.
    EXPECT_TRUE(dybase_insert_in_index(db, unique, &k, dbInt32, 0, 102, 1));
    // The same key as both bounds, each inclusive, makes the range search an exact lookup.
    EXPECT_EQ(search(unique, dbInt32, &k, 0, true, &k, 0, true), std::vector<oid_t>({ 102 }));
    EXPECT_TRUE(dybase_is_index_unique(db, unique));
    EXPECT_TRUE(dybase_remove_from_index(db, unique, &k, dbInt32, 0, 0)); // any entry of a unique key
    EXPECT_TRUE(all(unique).empty());

    oid_t multi = dybase_create_index(db, dbInt32, 0);
    EXPECT_FALSE(dybase_is_index_unique(db, multi));
    for (oid_t oid : { 1, 2, 3 })
        ASSERT_TRUE(dybase_insert_in_index(db, multi, &k, dbInt32, 0, oid, 0));
    EXPECT_EQ(all(multi), std::vector<oid_t>({ 3, 2, 1 })); // newest first
    // Identifier 0 names no entry, so a non-unique index cannot tell which of the equal keys to
    // remove and reports an error. The attempt must leave all three entries in place.
    EXPECT_FALSE(dybase_remove_from_index(db, multi, &k, dbInt32, 0, 0));
    EXPECT_EQ(error_log::last(), "4 Associated object should be specified to perform remove from non-unique index");
    EXPECT_FALSE(dybase_remove_from_index(db, multi, &k, dbInt32, 0, 9)); // not there: no error
    EXPECT_TRUE(dybase_remove_from_index(db, multi, &k, dbInt32, 0, 2));
    EXPECT_EQ(all(multi), std::vector<oid_t>({ 3, 1 }));
}

TEST_F(StorageBtree, KeyTypesAndSizesAreChecked)
{
    oid_t strings = dybase_create_index(db, dbString, 1);
    // The two lengths lie on either side of the limit: 2040 bytes are accepted and 2041 refused,
    // with the index left as it was.
    std::string longest(2040, 'x'), tooLong(2041, 'x');
    EXPECT_TRUE(dybase_insert_in_index(db, strings, longest.data(), dbString, 2040, 5, 0));
    error_log::entries().clear();
    EXPECT_FALSE(dybase_insert_in_index(db, strings, tooLong.data(), dbString, 2041, 6, 0));
    EXPECT_EQ(error_log::last(), "4 Size of string key is too large");
    EXPECT_EQ(all(strings), std::vector<oid_t>({ 5 }));

    oid_t ints = dybase_create_index(db, dbInt32, 0);
    for (int32_t k = 0; k < 3; k++)
        dybase_insert_in_index(db, ints, &k, dbInt32, 0, oid_t(10 + k), 0);
    double d = 1;
    error_log::entries().clear();
    // The key type is checked only where a bound is given. With dbDouble and null bounds the same
    // integer index is read in full by the search and iterator calls further down.
    EXPECT_TRUE(search(ints, dbDouble, &d, 0, true, nullptr, 0, true).empty());
    EXPECT_EQ(error_log::last(), "4 Type of the key doesn't match index type");
    EXPECT_FALSE(dybase_insert_in_index(db, ints, &d, dbDouble, 0, 1, 0));
    EXPECT_EQ(iterate(ints, dbDouble, &d, 0, true, nullptr, 0, true, true), std::vector<oid_t>({ 0xFFFFFFFF }));
    EXPECT_EQ(search(ints, dbDouble, nullptr, 0, true, nullptr, 0, true), std::vector<oid_t>({ 10, 11, 12 }));
    EXPECT_EQ(iterate(ints, dbDouble, nullptr, 0, true, nullptr, 0, true, false), std::vector<oid_t>({ 12, 11, 10 }));

    EXPECT_EQ(dybase_create_index(db, dbArray, 0), 0u); // arrays and maps are no key types
    error_log::entries().clear();
    // The identifier belongs to no index, so the error is about the descriptor; the key type is
    // not what gets reported.
    EXPECT_FALSE(dybase_insert_in_index(db, 12345, &d, dbDouble, 0, 1, 0)); // no such index
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
}

TEST_F(StorageBtree, RangesAndDirections)
{
    oid_t index = dybase_create_index(db, dbInt32, 1);
    for (int32_t k = 5; k <= 25; k++)
        dybase_insert_in_index(db, index, &k, dbInt32, 0, oid_t(k), 0);
    // Lists the numbers from one end to the other, both included, upwards or downwards by the sign
    // of step.
    auto range = [](int from, int to, int step) {
        std::vector<oid_t> r;
        for (int k = from; step > 0 ? k <= to : k >= to; k += step)
            r.push_back(oid_t(k));
        return r;
    };
    // The index holds 5 to 25, each key with itself as identifier. Two bounds lie inside that
    // range and two outside it, so the cases cover bounds that match a key and bounds that match
    // none.
    int32_t lo = 10, hi = 20, below = 0, above = 30;
    static const struct {
        const int32_t* low;
        bool lowIn;
        const int32_t* high;
        bool highIn;
        int first, last;
    } cases[] = {
        { &lo, true, &hi, false, 10, 19 },
        { &lo, false, &hi, false, 11, 19 },
        { &lo, false, &hi, true, 11, 20 },
        { &lo, true, nullptr, true, 10, 25 },
        { nullptr, true, &hi, true, 5, 20 },
        { &below, true, &above, true, 5, 25 },
        { &above, true, nullptr, true, 1, 0 },   // empty
        { &hi, false, &lo, true, 1, 0 },         // inverted bounds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.low ? *c.low : -1) << " " << (c.high ? *c.high : -1));
        // A first value above the last marks a case with no result; range is not called for it and
        // both directions must come back empty.
        std::vector<oid_t> up = c.first <= c.last ? range(c.first, c.last, 1) : std::vector<oid_t>();
        std::vector<oid_t> down(up.rbegin(), up.rend());
        EXPECT_EQ(search(index, dbInt32, c.low, 0, c.lowIn, c.high, 0, c.highIn), up);
        EXPECT_EQ(iterate(index, dbInt32, c.low, 0, c.lowIn, c.high, 0, c.highIn, true), up);
        EXPECT_EQ(iterate(index, dbInt32, c.low, 0, c.lowIn, c.high, 0, c.highIn, false), down);
    }
    // Spells out one descending result in full, 19 down to 10, so that direction does not rest
    // only on reversing the ascending list.
    EXPECT_EQ(range(19, 10, -1), iterate(index, dbInt32, &lo, 0, true, &hi, 0, false, false));

    // Bounds are compared by order, never by difference.
    oid_t wide = dybase_create_index(db, dbInt32, 1);
    // Taking from away from a gives -3000000000, which wraps to 1294967296 in 32 bits. A
    // comparison by difference would then put a above from and return entry 1 as well.
    int32_t a = -2000000000, b = 2000000000, from = 1000000000;
    dybase_insert_in_index(db, wide, &a, dbInt32, 0, 1, 0);
    dybase_insert_in_index(db, wide, &b, dbInt32, 0, 2, 0);
    EXPECT_EQ(iterate(wide, dbInt32, &from, 0, true, nullptr, 0, true, true), std::vector<oid_t>({ 2 }));
    EXPECT_EQ(search(wide, dbInt32, &from, 0, true, nullptr, 0, true), std::vector<oid_t>({ 2 }));
}

// An iterator reads its leaf ahead, yet meets the index as it is at each
// step: an entry put in ahead of it is met, one removed ahead of it is not,
// and a scan that writes at every step, through several leaves, meets every
// entry once.
TEST_F(StorageBtree, StepsSeeTheChangesMadeBetweenThem)
{
    oid_t index = dybase_create_index(db, dbInt32, 1);
    std::vector<oid_t> want;
    // Each even key k has the identifier k + 1. The expected list gains 12, for key 11, just
    // before key 12's own 13, and it lacks 15, the identifier of key 14.
    for (int32_t k = 0; k < 200; k += 2) {
        dybase_insert_in_index(db, index, &k, dbInt32, 0, oid_t(k + 1), 0);
        if (k == 12)
            want.push_back(12); // key 11, put in at the fifth step
        if (k != 14)
            want.push_back(oid_t(k + 1));
    }
    dybase_iterator_t it = dybase_create_index_iterator(db, index, dbInt32, nullptr, 0, 1, nullptr, 0, 1, 1);
    std::vector<oid_t> got;
    while (oid_t oid = dybase_index_iterator_next(it)) {
        got.push_back(oid);
        // The fifth step has returned key 8, so 11 and 14 both lie ahead of the iterator, in the
        // leaf it is reading.
        if (got.size() == 5) { // at key 8
            int32_t added = 11, removed = 14;
            ASSERT_TRUE(dybase_insert_in_index(db, index, &added, dbInt32, 0, 12, 0));
            ASSERT_TRUE(dybase_remove_from_index(db, index, &removed, dbInt32, 0, 15));
        }
    }
    dybase_free_index_iterator(it);
    EXPECT_EQ(got, want);

    oid_t big = dybase_create_index(db, dbInt32, 1);
    for (int32_t k = 0; k < 3000; k++)
        dybase_insert_in_index(db, big, &k, dbInt32, 0, oid_t(k + 1), 0);
    // Each step of the scans below stores this one object again. The index is not changed, yet the
    // database is written between any two steps.
    oid_t other = dybase_allocate_object(db);
    for (bool ascending : { true, false }) {
        it = dybase_create_index_iterator(db, big, dbInt32, nullptr, 0, 1, nullptr, 0, 1, ascending);
        got.clear();
        while (oid_t oid = dybase_index_iterator_next(it)) {
            got.push_back(oid);
            dybase_handle_t h = dybase_begin_store_object(db, other, "Step");
            dybase_store_object_field(h, "n", dybase_int_type, &oid, 0);
            dybase_end_store_object(h);
        }
        dybase_free_index_iterator(it);
        ASSERT_EQ(got.size(), 3000u);
        // Ascending, position i holds identifier i + 1; descending it holds 3000 - i, so the first
        // is 3000 and the last is 1.
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_EQ(got[i], ascending ? oid_t(i + 1) : oid_t(3000 - i));
    }
}

TEST_F(StorageBtree, RemovingEverythingEmptiesTheTree)
{
    oid_t index = dybase_create_index(db, dbInt32, 1);
    for (int32_t k = 0; k < 3000; k++)
        ASSERT_TRUE(dybase_insert_in_index(db, index, &k, dbInt32, 0, oid_t(k + 1), 0));
    tree_view t(db, index);
    EXPECT_EQ(t.height(), 2u);
    // Removes from the highest key down. Identifier 0 is enough because the index is unique.
    for (int32_t k = 2999; k >= 0; k--)
        ASSERT_TRUE(dybase_remove_from_index(db, index, &k, dbInt32, 0, 0));
    // The last removal must clear both the root and the height in the header. The insert below
    // then starts a new tree with a single leaf.
    EXPECT_EQ(t.root(), 0u);
    EXPECT_EQ(t.height(), 0u);
    int32_t k = 4;
    EXPECT_TRUE(dybase_insert_in_index(db, index, &k, dbInt32, 0, 9, 0));
    EXPECT_EQ(t.height(), 1u);
    EXPECT_EQ(all(index), std::vector<oid_t>({ 9 }));
    EXPECT_EQ(check_space(*static_cast<dbDatabase*>(db)), "");
}

TEST_F(StorageBtree, LongestStringKeysMakeADeepTree)
{
    oid_t index = dybase_create_index(db, dbString, 1);
    std::vector<oid_t> expected;
    for (int i = 0; i < 400; i++) {
        char head[8];
        snprintf(head, sizeof head, "%04d", i);
        // Four digits and 2036 letters make the longest key allowed, 2040 bytes. The digits come
        // first and are zero-padded, so the keys sort as the numbers do.
        std::string key = std::string(head) + std::string(2036, 'k');
        ASSERT_TRUE(dybase_insert_in_index(db, index, key.data(), dbString, int(key.size()), oid_t(i + 1), 0)) << i << error_log::last();
        expected.push_back(oid_t(i + 1));
    }
    tree_view t(db, index);
    // A page has room for one such key, so an inner page has at most two children. A tree of
    // height 8 reaches at most 2^7 = 128 leaves, too few for 400 entries.
    EXPECT_GT(t.height(), 8u);
    EXPECT_EQ(iterate(index, dbString, nullptr, 0, true, nullptr, 0, true, true), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(iterate(index, dbString, nullptr, 0, true, nullptr, 0, true, false), expected);
    for (int i = 0; i < 400; i += 2) {
        char head[8];
        snprintf(head, sizeof head, "%04d", i);
        std::string key = std::string(head) + std::string(2036, 'k');
        ASSERT_TRUE(dybase_remove_from_index(db, index, key.data(), dbString, int(key.size()), 0));
    }
    size_t entries;
    // No least fill is asked for: with one key to a page, a page either holds its key or has none.
    EXPECT_EQ(t.check(entries, 0), "");
    EXPECT_EQ(entries, 200u);
    EXPECT_EQ(iterate(index, dbString, nullptr, 0, true, nullptr, 0, true, true).size(), 200u);
}

// Builds a key of 2040 bytes from four digits and 2036 letters. Numbers from 0 to 9999 keep that
// length and sort in numeric order.
std::string longest_key(int i)
{
    char head[8];
    snprintf(head, sizeof head, "%04d", i);
    return std::string(head) + std::string(2036, 'k');
}

// With keys so long that a page holds one, a leaf that loses its entry is
// freed with its slot in the parent instead of staying in the tree empty.
TEST_F(StorageBtree, EmptiedLeavesAreFreed)
{
    oid_t index = dybase_create_index(db, dbString, 1);
    for (int i = 0; i < 400; i++) {
        std::string key = longest_key(i);
        ASSERT_TRUE(dybase_insert_in_index(db, index, key.data(), dbString, int(key.size()), oid_t(i + 1), 0));
    }
    tree_view t(db, index);
    size_t pages, emptyLeaves;
    t.count_pages(pages, emptyLeaves);
    // Puts the page count in the test report without setting a limit on it, so a change in the
    // tree's size shows up without failing the test.
    RecordProperty("pages_for_400_keys", int(pages));
    std::vector<int> order(400);
    for (int i = 0; i < 400; i++)
        order[size_t(i)] = i;
    // A seeded shuffle empties leaves all over the tree, not just at one end.
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::set<oid_t> left;
    for (int i = 0; i < 400; i++)
        left.insert(oid_t(i + 1));
    for (size_t r = 0; r < 400; r++) {
        std::string key = longest_key(order[r]);
        ASSERT_TRUE(dybase_remove_from_index(db, index, key.data(), dbString, int(key.size()), 0));
        left.erase(oid_t(order[r] + 1));
        // The whole tree is walked after every fiftieth removal. The last walk, at r = 399, meets
        // a tree without a root, for which both walks report zero.
        if (r % 50 == 49 || r == 249) {
            t.count_pages(pages, emptyLeaves);
            ASSERT_EQ(emptyLeaves, 0u) << r + 1 << " removed";
            size_t entries;
            ASSERT_EQ(t.check(entries, 0), "");
            ASSERT_EQ(entries, left.size());
            // The search result is compared as a set, so this line checks which entries remain;
            // their order is checked by the page walk above.
            std::vector<oid_t> found = all(index);
            ASSERT_EQ(std::set<oid_t>(found.begin(), found.end()), left);
            if (r == 249)
                RecordProperty("pages_after_250_removals", int(pages));
        }
    }
    EXPECT_EQ(t.root(), 0u);
    dybase_commit(db);
    EXPECT_EQ(check_space(engine()), "");
}

// Files written before emptied leaves were freed may hold an empty leaf as
// the only child of an inner page without keys: such a tree still reads.
TEST_F(StorageBtree, EarlierEmptyLeavesStillRead)
{
    oid_t index = dybase_create_index(db, dbString, 1);
    std::vector<int> order(60);
    for (int i = 0; i < 60; i++)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (int i : order) {
        std::string key = longest_key(i);
        ASSERT_TRUE(dybase_insert_in_index(db, index, key.data(), dbString, int(key.size()), oid_t(i + 1), 0));
    }
    dybase_commit(db);
    tree_view t(db, index);
    // An inner page without keys above a leaf: its leaf loses its entry the
    // way earlier removals left it.
    oid_t leaf = 0;
    // Walks down to height 2 looking for an inner page without keys, whose only child is then its
    // child 0. Such pages come from the shuffled inserts.
    std::vector<std::pair<oid_t, uint32_t>> pending = { { t.root(), t.height() } };
    while (!pending.empty() && !leaf) {
        auto [oid, h] = pending.back();
        pending.pop_back();
        std::vector<uint8_t> p = t.page(oid);
        if (h == 2 && t.count(p) == 0)
            leaf = t.child(p, 0);
        else if (h > 2)
            for (size_t i = 0; i <= t.count(p); i++)
                pending.push_back({ t.child(p, i), h - 1 });
    }
    // If the seeded order ever stops producing such a page, the test fails here instead of passing
    // without having tried the case.
    ASSERT_NE(leaf, 0u);
    // The leaf holds one entry, so slot 0 gives the identifier that is about to be lost. It has to
    // be read before the header is cleared.
    oid_t lost = t.child(t.page(leaf), 0);
    {
        std::lock_guard<std::mutex> lock(engine().mutex);
        uint8_t* pg = engine().pool.find(engine().getPos(leaf) & ~dbFlagsMask);
        // The first 8 bytes hold the entry count and the size of the key bytes, so zeroing them
        // empties the leaf while its parent still points to it. No offset within the page is
        // needed, because a tree page begins on a page boundary.
        memset(pg, 0, 8);
        engine().pool.unfix(pg);
    }
    std::vector<oid_t> expected;
    for (int i = 0; i < 60; i++)
        if (oid_t(i + 1) != lost)
            expected.push_back(oid_t(i + 1));
    EXPECT_EQ(all(index), expected);
    EXPECT_EQ(iterate(index, dbString, nullptr, 0, true, nullptr, 0, true, true), expected);
    // Identifiers are the key number plus one, so lost - 1 rebuilds the missing key. Its insert
    // has to find its way through the page without keys and into the empty leaf.
    std::string key = longest_key(int(lost - 1));
    EXPECT_TRUE(dybase_insert_in_index(db, index, key.data(), dbString, int(key.size()), lost, 0));
    EXPECT_EQ(all(index).size(), 60u);
    EXPECT_TRUE(error_log::entries().empty()) << error_log::last();
}

// A random key of the type; few distinct values so that duplicates are common.
std::string random_key(int type, std::mt19937& rng)
{
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::string k;
    switch (type) {
    case dbBoolean: k.push_back(char(pick(2))); break;
    case dbObjectRef: case dbArrayRef: case dbIndexRef: {
        // The largest value is 2999 * 1400000 = 4198600000, which still fits in 32 bits, so the
        // multiplication does not wrap.
        uint32_t v = uint32_t(pick(3000)) * 1400000u; // crosses 2^31: compared unsigned
        k.assign(reinterpret_cast<char*>(&v), 4);
        break;
    }
    case dbInt32: {
        int32_t v = pick(4000) - 2000;
        k.assign(reinterpret_cast<char*>(&v), 4);
        break;
    }
    case dbDate: case dbInt64: {
        // The factor takes the keys to about six million million on either side of zero, far
        // beyond 32 bits, so a comparison of the low halves alone would misorder them.
        int64_t v = (int64_t(pick(4000)) - 2000) * 3000000000LL;
        k.assign(reinterpret_cast<char*>(&v), 8);
        break;
    }
    case dbDouble: {
        double v = (pick(4000) - 2000) / 7.0;
        k.assign(reinterpret_cast<char*>(&v), 8);
        break;
    }
    default: {
        // Lengths run from 0 to 23, so the empty key occurs too. The four possible bytes include
        // zero and 0xff, so a key can't be treated as a zero-terminated string and its length must
        // go with it.
        size_t len = size_t(pick(24));
        for (size_t i = 0; i < len; i++)
            k.push_back(char("ab\0\xff"[pick(4)]));
        break;
    }
    }
    return k;
}

struct StorageBtreeWorkload : StorageBtree, testing::WithParamInterface<int> {};

TEST_P(StorageBtreeWorkload, AgreesWithAModel)
{
    int type = GetParam();
    std::mt19937 rng(unsigned(type) + 1);
    oid_t index = dybase_create_index(db, type, 0);
    tree_view t(db, index);
    // The model sorts with the engine's comparison and keeps duplicates, as the non-unique index
    // does.
    std::multimap<std::string, oid_t, std::function<bool(const std::string&, const std::string&)>> model(
        [&](const std::string& a, const std::string& b) { return t.compare(a, b) < 0; });
    // The map finds the key of an identifier, and the vector lets a random live entry be drawn by
    // position.
    std::map<oid_t, std::string> keyOf;
    std::vector<oid_t> live;
    oid_t next = 1;
    const int ops = 100000;
    for (int op = 0; op < ops; op++) {
        // Grow for the first half, then shrink.
        bool insert = model.empty() || rng() % 100 < (op < ops / 2 ? 65u : 35u);
        if (insert) {
            std::string k = random_key(type, rng);
            oid_t oid = next++;
            ASSERT_TRUE(dybase_insert_in_index(db, index, k.data(), type, int(k.size()), oid, 0));
            model.emplace(k, oid);
            keyOf[oid] = k;
            live.push_back(oid);
        } else {
            size_t v = rng() % live.size();
            oid_t oid = live[v];
            // The last element fills the gap before the vector is shortened, so no elements are
            // shifted; the order of live does not matter.
            live[v] = live.back();
            live.pop_back();
            std::string k = keyOf.at(oid);
            ASSERT_TRUE(dybase_remove_from_index(db, index, k.data(), type, int(k.size()), oid));
            // Several entries may share the key, so the one with this identifier is looked up
            // among them. Erasing by key would drop all of them from the model.
            auto range = model.equal_range(k);
            for (auto i = range.first; i != range.second; ++i)
                if (i->second == oid) {
                    model.erase(i);
                    break;
                }
            keyOf.erase(oid);
        }
        if (op % 20000 == 19999 || op == ops - 1) {
            std::vector<oid_t> found = all(index);
            ASSERT_EQ(found.size(), model.size());
            auto m = model.begin();
            for (oid_t oid : found) {
                // Only the keys are compared in order, since the index returns equal keys newest
                // first and the model oldest first. The multisets below then show that no
                // identifier is lost or doubled.
                ASSERT_EQ(t.compare(keyOf.at(oid), m->first), 0);
                ++m;
            }
            std::multiset<oid_t> a(found.begin(), found.end()), b;
            for (auto& [k, v] : model)
                b.insert(v);
            ASSERT_EQ(a, b);
            // The two bounds are drawn independently, so the lower may exceed the upper. The
            // counting loop then stops at once, and the iterators must return nothing either.
            std::string lo = random_key(type, rng), hi = random_key(type, rng);
            size_t expected = 0;
            for (auto i = model.lower_bound(lo); i != model.end() && t.compare(i->first, hi) < 0; ++i)
                expected++;
            EXPECT_EQ(iterate(index, type, lo.data(), int(lo.size()), true, hi.data(), int(hi.size()), false, true).size(), expected);
            EXPECT_EQ(iterate(index, type, lo.data(), int(lo.size()), true, hi.data(), int(hi.size()), false, false).size(), expected);
            size_t entries;
            // Half the capacity of a fixed-size page less one entry, for instance (340 / 2 - 1) *
            // 12 = 2028 bytes for 8-byte keys. For variable keys two entries of slack are allowed,
            // each an 8-byte slot and up to 24 key bytes.
            size_t minFill = t.s ? (4088 / (t.s + 4) / 2 - 1) * (t.s + 4) : 2044 - 2 * (8 + 24);
            EXPECT_EQ(t.check(entries, minFill), "");
            EXPECT_EQ(entries, model.size());
        }
    }
    // Dropping the index with a commit after it must leave the space accounts consistent, whatever
    // pages the workload left in the tree.
    dybase_drop_index(db, index);
    dybase_commit(db);
    EXPECT_EQ(check_space(*static_cast<dbDatabase*>(db)), "");

}

INSTANTIATE_TEST_SUITE_P(KeyTypes, StorageBtreeWorkload, testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 10, 11));

// Keys in a given order of a sequence number v < 20000, order kept.
std::string ordered_key(int type, uint32_t v)
{
    std::string k;
    auto raw = [&](const auto& x) { k.assign(reinterpret_cast<const char*>(&x), sizeof x); };
    switch (type) {
    // Booleans keep the order but not the difference: 0 gives false and each other number true, so
    // such an index holds at most two keys.
    case dbBoolean: k.push_back(char(v > 0)); break;
    case dbObjectRef: case dbArrayRef: case dbIndexRef: raw(uint32_t(v * 150001u)); break; // crosses 2^31
    case dbInt32: raw(int32_t(v) - 10000); break;
    case dbDate: case dbInt64: raw((int64_t(v) - 10000) * 3000000007LL); break;
    case dbDouble: raw((double(v) - 10000) / 3); break;
    case dbString: {
        char digits[16];
        snprintf(digits, sizeof digits, "%08u", v);
        // The eight digits decide the order and the letters only vary the length, up to 39 of
        // them. Each multiple of 97 gets 600 instead, which puts some large keys among the small
        // ones.
        k = digits + std::string(v % 97 == 0 ? 600 : v % 40, 'k');
        break;
    }
    default: // byte strings: big-endian, then a few zero bytes
        // Putting the high byte first makes the byte order agree with the numeric order. For v =
        // 258 the key is 0, 0, 1, 2 followed by 258 % 5 = 3 zero bytes; these test the length
        // without changing the order.
        for (int shift = 24; shift >= 0; shift -= 8)
            k.push_back(char(v >> shift));
        k.append(v % 5, '\0');
    }
    return k;
}

enum class key_order { ascending, descending, random };

// A file in memory whose syncs cost nothing: the test commits thousands of
// times and is about what the engine writes, not about what the disk keeps.
class quick_file : public dbFile {
public:
    // The bytes are shared with the fixture, so they outlive this object and a later database can
    // be opened on what an earlier one wrote.
    explicit quick_file(std::shared_ptr<std::vector<uint8_t>> bytes) : bytes(std::move(bytes)) {}
    int write(size_t offset, const void* buffer, size_t size) override
    {
        // A write past the end extends the contents, and resize fills a gap before it with zeros.
        if (bytes->size() < offset + size)
            bytes->resize(offset + size);
        memcpy(bytes->data() + offset, buffer, size);
        return 0;
    }
    int read(size_t offset, void* buffer, size_t size) override
    {
        // A read that reaches past the end fails as a whole and copies nothing.
        if (offset + size > bytes->size())
            return -1;
        memcpy(buffer, bytes->data() + offset, size);
        return 0;
    }
    int flush() override { return 0; }
    int close() override { return 0; }
    int setSize(size_t) override { return 0; }
    int syncFolder() override { return 0; }
    bool isEmpty() override { return bytes->empty(); }

    std::shared_ptr<std::vector<uint8_t>> bytes;
};

struct StorageBtreeTransactions : StorageBtree, testing::WithParamInterface<std::tuple<int, key_order>> {
    void SetUp() override
    {
        // The base fixture opens its own database first; it is then closed and replaced by one on
        // the in-memory file.
        StorageBtree::SetUp();
        reopen_in_memory();
    }
    void reopen_in_memory()
    {
        dybase_close(db);
        // The storage handle is a pointer to the dbDatabase, so an engine made here can be used
        // with the C calls. The new engine has only the shared bytes to start from.
        auto* engine = new dbDatabase(dbDatabase::dbAllAccess, error_log::handler);
        ASSERT_TRUE(engine->open(new quick_file(bytes)));
        db = engine;
    }
    std::shared_ptr<std::vector<uint8_t>> bytes = std::make_shared<std::vector<uint8_t>>();
};

// Sets, removals, commits and rollbacks in random sequence against a model of
// the working and the committed state; commits come every one to a few
// hundred changes, so that the last leaf is now the transaction's own and now
// the last commit's when keys go past it.
TEST_P(StorageBtreeTransactions, CommittedEntriesMatchAModel)
{
    auto [type, order] = GetParam();
    // Each pair of type and order gets a seed of its own, because the order adds at most 2 and the
    // type counts in threes.
    std::mt19937 rng(unsigned(type) * 3 + unsigned(order) + 7);
    oid_t index = dybase_create_index(db, type, 1);
    dybase_set_root_object(db, index);
    // The empty index is committed first, so a rollback early in the run goes back to an existing
    // index.
    dybase_commit(db);
    // Sorts by the engine's comparison for the given type, so walking the map gives the order that
    // a search of the index must give.
    struct key_less {
        int type;
        bool operator()(const std::string& a, const std::string& b) const
        {
            return dbBtree::compareKeys(type, a.data(), a.size(), b.data(), b.size()) < 0;
        }
    };
    typedef std::map<std::string, oid_t, key_less> model_map;
    model_map working(key_less { type }), committed(key_less { type });
    // The index is unique, so each key has one identifier and the result must match the model
    // exactly, order included.
    auto expect_state = [&](const model_map& m, const char* when, int op) {
        std::vector<oid_t> expected;
        for (auto& [k, oid] : m)
            expected.push_back(oid);
        ASSERT_EQ(all(index), expected) << when << " at op " << op;
    };
    uint32_t counter = 0;
    auto next_key = [&] {
        // The counter does not go back on a rollback, so ascending keys may leave gaps. It stays
        // below 4500, so descending keys do not go below 15500.
        uint32_t v = order == key_order::random ? rng() % 20000
            : order == key_order::ascending     ? counter++
                                                : 19999 - counter++;
        return ordered_key(type, v);
    };
    oid_t next = 1;
    const int ops = 4500;
    for (int op = 0; op < ops; op++) {
        // Three phases: a commit after nearly every set, as applications with
        // counters or dates for keys do, with few removals; then commits
        // every twenty changes or so; then every few hundred, with many
        // removals.
        int phase = op * 3 / ops;
        // The rates are in thousandths and divide the range of r. In the second phase 0 to 49
        // commit, 50 to 53 roll back, 54 to 849 set a key and 850 to 999 remove one.
        unsigned commits = phase == 0 ? 0 : phase == 1 ? 50 : 3, rollbacks = 4;
        unsigned removals = phase == 0 ? 20 : phase == 1 ? 150 : 300;
        unsigned r = rng() % 1000;
        if (r < commits) {
            dybase_commit(db);
            committed = working;
            expect_state(committed, "after a commit", op);
        } else if (r < commits + rollbacks) {
            dybase_rollback(db);
            working = committed;
            expect_state(committed, "after a rollback", op);
        } else if (r < 1000 - removals || working.empty()) {
            // Mostly new keys; now and then one set again.
            std::string k = r % 16 == 0 && !working.empty() ? working.rbegin()->first : next_key();
            // The final 1 allows replacing, so setting an existing key again succeeds and gives it
            // the new identifier, as the assignment to the model does.
            ASSERT_TRUE(dybase_insert_in_index(db, index, k.data(), type, int(k.size()), next, 1)) << op;
            working[k] = next++;
            // In the first phase about nine sets in ten are committed at once, so most changes
            // meet a last leaf that belongs to the last commit.
            if (phase == 0 && r % 10 != 0) {
                dybase_commit(db);
                committed = working;
                expect_state(committed, "after a commit", op);
            }
        } else {
            auto i = working.begin();
            std::advance(i, rng() % working.size());
            ASSERT_TRUE(dybase_remove_from_index(db, index, i->first.data(), type, int(i->first.size()), 0)) << op;
            working.erase(i);
        }
    }
    dybase_commit(db);
    // The final check runs on a fresh engine, so the entries must come from the file's bytes and
    // not from pages kept in memory.
    reopen_in_memory();
    expect_state(working, "after reopening", ops);
    size_t entries;
    EXPECT_EQ(tree_view(db, index).check(entries, 0), "");
    EXPECT_EQ(entries, working.size());
    EXPECT_EQ(check_space(engine()), "");
    EXPECT_TRUE(error_log::entries().empty()) << error_log::last();
}

// Ten key types in three orders give thirty runs.
INSTANTIATE_TEST_SUITE_P(KeyTypes, StorageBtreeTransactions,
    testing::Combine(testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 10, 11),
        testing::Values(key_order::ascending, key_order::descending, key_order::random)));

TEST_F(StorageBtree, IndexesSurviveReopenAndRollback)
{
    oid_t index = dybase_create_index(db, dbString, 1);
    dybase_set_root_object(db, index);
    for (int i = 0; i < 2000; i++) {
        // The numbers are not padded, so "key10" sorts before "key2". That does no harm, as later
        // results are compared with the list read after the commit and not with the numbers.
        std::string k = "key" + std::to_string(i);
        ASSERT_TRUE(dybase_insert_in_index(db, index, k.data(), dbString, int(k.size()), oid_t(i + 1), 0));
    }
    dybase_commit(db);
    std::vector<oid_t> committed = all(index);
    ASSERT_EQ(committed.size(), 2000u);
    for (int i = 0; i < 2000; i += 3) {
        std::string k = "key" + std::to_string(i);
        ASSERT_TRUE(dybase_remove_from_index(db, index, k.data(), dbString, int(k.size()), 0));
    }
    std::string extra = "zzz";
    dybase_insert_in_index(db, index, extra.data(), dbString, 3, 99999, 0);
    // Must bring back the 667 removed keys and drop the added one, which sorts after all the
    // others.
    dybase_rollback(db);
    EXPECT_EQ(all(index), committed);
    dybase_clear_index(db, index);
    EXPECT_TRUE(all(index).empty());
    reopen(); // close commits the cleared index
    EXPECT_TRUE(all(index).empty());
    dybase_insert_in_index(db, index, extra.data(), dbString, 3, 7, 0);
    // Nothing commits the insert by name, so the entry is there afterwards because closing commits
    // it.
    reopen();
    EXPECT_EQ(all(index), std::vector<oid_t>({ 7 }));
    EXPECT_EQ(dybase_get_index_type(db, index), dbString);
    EXPECT_EQ(check_space(*static_cast<dbDatabase*>(db)), "");
}

// Keys above every key of a tree go straight to its last leaf. Whatever frees
// or replaces that leaf (a rollback, removals, a dropped index whose
// identifier is given again) must not leave later inserts aimed at it.
TEST_F(StorageBtree, AscendingKeysAfterRollbackRemovalsAndFreedIndexes)
{
    // Passes the unique index's refusal on as false, so the test can also check that an insert
    // fails. Key k has the identifier k + 1.
    auto insert = [&](oid_t index, int k) { return dybase_insert_in_index(db, index, &k, dybase_int_type, 4, oid_t(k + 1), 0) != 0; };
    auto keys = [](int from, int to) {
        std::vector<oid_t> out;
        for (int k = from; k < to; k++)
            out.push_back(oid_t(k + 1));
        return out;
    };
    oid_t a = dybase_create_index(db, dybase_int_type, 1);
    oid_t b = dybase_create_index(db, dybase_int_type, 1);
    dybase_commit(db);
    // Inserts alternate between the two indexes, so a last leaf remembered for one of them must
    // not be used for the other.
    for (int k = 0; k < 3000; k++) // in turn, through several splits of each
        ASSERT_TRUE(insert(b, k) && insert(a, k)) << k;
    EXPECT_FALSE(insert(a, 2999)); // the last key again is no append
    EXPECT_EQ(all(a), keys(0, 3000));

    // Both indexes go back to the empty state committed above, and the leaves that the appends had
    // reached are gone with it.
    dybase_rollback(db);
    EXPECT_TRUE(all(a).empty());
    for (int k = 0; k < 600; k++)
        ASSERT_TRUE(insert(a, k)) << k;
    EXPECT_EQ(all(a), keys(0, 600));

    for (int k = 0; k < 600; k++)
        ASSERT_TRUE(dybase_remove_from_index(db, a, &k, dybase_int_type, 4, 0)) << k;
    // All 600 keys were removed just before, so these higher keys have to start a new tree.
    for (int k = 1000; k < 1600; k++)
        ASSERT_TRUE(insert(a, k)) << k;
    EXPECT_EQ(all(a), keys(1000, 1600));

    dybase_drop_index(db, a);
    oid_t c = dybase_create_index(db, dybase_int_type, 1);
    for (int k = 0; k < 10; k++)
        ASSERT_TRUE(insert(c, k)) << k;
    EXPECT_EQ(all(c), keys(0, 10));

    // An index freed as a plain object gives its identifier to the next
    // one made, which starts empty.
    oid_t lost = dybase_create_index(db, dybase_int_type, 1);
    for (int k = 0; k < 600; k++)
        ASSERT_TRUE(insert(lost, k)) << k;
    dybase_deallocate_object(db, lost);
    oid_t d = dybase_create_index(db, dybase_int_type, 1);
    // The case depends on the identifier being given out again, so the test stops here if it is
    // not.
    ASSERT_EQ(d, lost);
    for (int k = 1000; k < 1010; k++)
        ASSERT_TRUE(insert(d, k)) << k;
    EXPECT_EQ(all(d), keys(1000, 1010));
    // The rollback emptied b as well, so these ten are its only keys and start a new tree.
    for (int k = 3000; k < 3010; k++)
        ASSERT_TRUE(insert(b, k)) << k;
    dybase_commit(db); // the last leaf is the last commit's again: written anew
    for (int k = 3010; k < 3020; k++)
        ASSERT_TRUE(insert(b, k)) << k;
    // Drops 3010 to 3019 and keeps what the commit above wrote: the ten keys of c and the ten of
    // b.
    dybase_rollback(db);
    reopen();
    EXPECT_EQ(all(c), keys(0, 10));
    EXPECT_EQ(all(b), keys(3000, 3010)); // b's first keys went with a rollback too
    EXPECT_EQ(check_space(*static_cast<dbDatabase*>(db)), "");
}

} // namespace

} // namespace btree_test
