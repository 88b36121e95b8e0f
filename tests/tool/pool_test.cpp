/*
 * Checks that a pool stores equal items once and gives each an index, both for plain values and
 * for reference-counted objects. A lookup takes a flag that says whether a missing item is added;
 * without it a miss gives -1. Plain pools keep their indexes, also when several threads add at
 * once. The handle pool drops objects nobody else holds on certain creations, which renumbers the
 * rest, so an index into it is good only until then.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "tool/pool.h"
#include "tool/value.h"

using namespace tool;

TEST(pool, equal_strings_share_one_stored_item) {
    pool<ustring> p;
    // A lookup that may not add leaves the pool empty.
    EXPECT_EQ(p.get_index(ustring(u"a"), false), -1);
    EXPECT_EQ(p.size(), 0);
    ustring first(u"name");
    ustring a = p.intern(first);
    ustring b = p.intern(ustring(u"name"));
    EXPECT_EQ(a.buffer(), first.buffer()); // the stored copy shares the first key's buffer
    EXPECT_EQ(b.buffer(), first.buffer());
    EXPECT_EQ(p.intern(ustring(u"other")), ustring(u"other"));
    EXPECT_EQ(p.size(), 2);
    EXPECT_EQ(p.get_index(ustring(u"name"), false), 0);
    EXPECT_EQ(p[1], ustring(u"other"));
    // An index past the end yields an empty item rather than a failure.
    EXPECT_TRUE(p[7].is_empty());
}

TEST(pool, ignore_case_keeps_the_first_spelling) {
    pool<ustring, ustring_ignore_case> p(1); // one bucket: every lookup compares
    p.intern(ustring(u"Arial"));
    EXPECT_EQ(p.intern(ustring(u"ARIAL")), ustring(u"Arial"));
    EXPECT_EQ(p.get_index(ustring(u"arial"), false), 0);
    EXPECT_EQ(p.intern(ustring(u"Arial Black")), ustring(u"Arial Black"));
    EXPECT_EQ(p.size(), 2);
}

TEST(pool, values_intern_by_strict_equality) {
    pool<value> p;
    EXPECT_EQ(p.get_index(value(1), true), 0);
    // The integer 1 and the float 1.0 are equal as numbers but differ in type, so they take
    // separate entries.
    EXPECT_EQ(p.get_index(value(1.0), true), 1);
    EXPECT_EQ(p.get_index(value(string("a"), 0), true), 2);
    EXPECT_EQ(p.get_index(value::symbol("a"), true), 2); // strings compare by text
    EXPECT_EQ(p.get_index(value(1), true), 0);
    EXPECT_EQ(p.size(), 3);
}

TEST(pool, threads_agree_on_indexes) {
    pool<string> p;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&p, t] {
            for (int round = 0; round < 20; ++round)
                for (int k = 0; k < 50; ++k) {
                    // Since 7 and 50 share no factor, each thread visits all 50 keys, from a
                    // different start: thread 1 goes 1, 8, 15. The threads thus race to add the
                    // same strings.
                    string key(std::to_string((k * 7 + t) % 50).c_str());
                    string stored = p.intern(key);
                    EXPECT_EQ(stored, key);
                }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(p.size(), 50);
    for (int k = 0; k < 50; ++k) {
        // Which thread adds a key first varies, so the index is looked up and only its way back to
        // the key is checked.
        int index = p.get_index(string(std::to_string(k).c_str()), false);
        EXPECT_EQ(p[index], string(std::to_string(k).c_str()));
    }
}

namespace {

// Comparison and hash work on a plain int, so the pool can search by key before it creates an
// object. The hash must equal that of the bare key, or lookups miss.
struct counted : resource {
    explicit counted(int k) : key(k) { ++alive; }
    ~counted() override { --alive; }
    bool operator==(int k) const { return key == k; }
    unsigned hash() const { return tool::hash(key); }
    int key;
    static inline int alive = 0;
};

} // namespace

TEST(handle_pool, finds_equal_objects) {
    handle_pool<counted> p;
    EXPECT_EQ(p.intern(5, false), -1);
    EXPECT_EQ(p.intern(5), 0);
    EXPECT_EQ(p.intern(6), 1);
    EXPECT_EQ(p.intern(5), 0);
    EXPECT_EQ(p.size(), 2);
    EXPECT_EQ(p[1]->key, 6);
    EXPECT_EQ(p[1]->get_ref_count(), 1); // the pool holds exactly one reference
    EXPECT_TRUE(p[2].is_null());
}

TEST(handle_pool, every_101st_creation_drops_pool_only_objects) {
    counted::alive = 0;
    {
        handle_pool<counted> p(4);
        std::vector<handle<counted>> kept;
        for (int k = 0; k < 100; ++k) {
            p.intern(k);
            if (k % 10 == 3) kept.push_back(p[k]); // 3, 13, ..., 93 are held outside
        }
        // Finding an existing object neither counts as a creation nor collects.
        for (int k = 0; k < 100; ++k) EXPECT_EQ(p.intern(k), k);
        EXPECT_EQ(counted::alive, 100);
        EXPECT_EQ(p.intern(1000), 10); // the 101st creation: ten survivors, then the new one
        EXPECT_EQ(counted::alive, 11);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(p[i]->key, 10 * i + 3);
            EXPECT_EQ(p.intern(10 * i + 3, false), i);
        }
        EXPECT_EQ(p.intern(0, false), -1);
        // The counter starts again: a hundred more creations collect nothing...
        kept.clear();
        // With the 11 present this makes 111. The ten released objects stay until the next
        // collection.
        for (int k = 0; k < 100; ++k) p.intern(2000 + k);
        EXPECT_EQ(p.size(), 111);
        // ...and the next one drops all that only the pool holds.
        handle<counted> last = p[110];
        // Index 110 is key 2099, the last one added. Held by the handle, it alone survives and
        // moves to 0, and the new object gets 1.
        EXPECT_EQ(p.intern(5000), 1);
        EXPECT_EQ(p[0]->key, 2099);
        EXPECT_EQ(counted::alive, 2);
    }
    EXPECT_EQ(counted::alive, 0);
}
