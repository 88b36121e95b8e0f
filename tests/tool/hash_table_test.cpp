/*
 * Pins down the exact values of the key hashes, then the two containers that number their items
 * from 0 in order of insertion. hash_table is driven through creation, removal, a single shared
 * bucket and copying. dictionary starts without an index, builds one when it grows, and must give
 * the same answers before and after, also in a copy.
 */
#include <gtest/gtest.h>
#include "tool/hash_table.h"

using namespace tool;

TEST(hash, key_hashes) {
    // 8-bit bytes above 0x7F count as negative numbers.
    EXPECT_EQ(hash(string("\x80")), 0x0FFFFF70u); // -128, then the top nibble folded away
    EXPECT_EQ(hash(string("ab")), (unsigned('a') << 4) + 'b');
    // A zero unit ends what is hashed, not what is compared.
    char16_t z[] = {u'a', 0, u'b'};
    EXPECT_EQ(hash(ustring(z, 3)), hash(ustring(u"a")));
    EXPECT_FALSE(ustring(z, 3) == ustring(u"a"));
    // The high half, 1, gives 64 and the low half adds 2, so the sum is 0x9E3779FB.
    EXPECT_EQ(hash(0x100000002ull), (1u << 6) + 2u + 0u + 0x9E3779B9u);
    EXPECT_EQ(murmur3_32("", 0, 0), 0u);
    EXPECT_EQ(murmur3_32("hello", 5, 0), 0x248bfa47u);
}

TEST(hash_table, lookup_insert_remove) {
    hash_table<ustring, int> t;
    EXPECT_EQ(t.get_index(ustring(u"a")), -1);
    EXPECT_EQ(t.elements().head(), nullptr); // nothing allocated
    for (int i = 0; i < 3; ++i) t(ustring(u"abc" + i, 1)) = i * 10;
    EXPECT_EQ(t.get_index(ustring(u"c")), 2);
    EXPECT_TRUE(t.remove(ustring(u"b")));
    EXPECT_FALSE(t.remove(ustring(u"b")));
    // Removing b moved c from 2 to 1, so an index must not be kept across remove().
    EXPECT_EQ(t.get_index(ustring(u"c")), 1);
    EXPECT_EQ(t[1], 20);
    int v = -1;
    EXPECT_FALSE(t.find(ustring(u"b"), v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(t.find(ustring(u"a"), v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(t.size(), 2);
    t.clear();
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(t.get_index(ustring(u"a")), -1);
}

TEST(hash_table, colliding_keys_in_one_bucket) {
    hash_table<int, string> t(1); // one bucket: everything collides
    EXPECT_EQ(t.get_index(7, true), 0);
    EXPECT_EQ(t.get_index(9, true), 1);
    EXPECT_EQ(t.get_index(7, true), 0);
    bool created = false;
    t.get_ref(11, created) = string("x");
    EXPECT_TRUE(created);
    t.get_ref(11, created);
    EXPECT_FALSE(created);
    EXPECT_EQ(*t.get(11), "x");
    EXPECT_EQ(t.get(12), nullptr);
    EXPECT_EQ(t.key_of(2), 11);
    hash_table<int, string> copy = t;
    EXPECT_EQ(copy.get_index(9), 1);
}

TEST(dictionary, builds_its_index_on_the_sixth_item) {
    dictionary<string, int> d;
    const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (int i = 0; i < 5; ++i) d[string(keys[i])] = i;
    EXPECT_FALSE(d.has_index());
    d[string(keys[5])] = 5;
    EXPECT_TRUE(d.has_index());
    // The first five items came before the index existed, so building it has to take them in too.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.get_index(string(keys[i])), i);
    d[string(keys[6])] = 6;
    d[string(keys[7])] = 7;

    dictionary<string, int> copy;
    copy = d;
    EXPECT_TRUE(copy.has_index());
    for (int i = 0; i < 8; ++i) {
        int v = -1;
        EXPECT_TRUE(copy.find(string(keys[i]), v));
        EXPECT_EQ(v, i);
    }
    EXPECT_EQ(copy.get_index(string("z")), -1);
}

TEST(dictionary, push_keeps_default_keys_apart) {
    dictionary<string, int> d;
    // push() without a key does not look for an equal one: both items get the default key and stay
    // separate.
    d.push(1);
    d.push(2);
    d[string("k")] = 3;
    EXPECT_EQ(d.size(), 3);
    dictionary<string, int> copy(d);
    ASSERT_EQ(copy.size(), 3);
    EXPECT_EQ(copy.value(0), 1);
    EXPECT_EQ(copy.value(1), 2);
    EXPECT_EQ(copy.key(2), "k");
    EXPECT_TRUE(copy.key(9).is_empty());
    copy.clear();
    EXPECT_EQ(copy.size(), 0);
    EXPECT_FALSE(copy.has_index());
}
