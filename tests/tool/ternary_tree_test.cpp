#include <gtest/gtest.h>
#include "tool/ternary_tree.h"

using namespace tool;

TEST(ternary_tree, numbers_names_case_insensitively) {
    ternary_tree<char> t;
    EXPECT_EQ(t.find_or_insert(chars("Color")), 1u);
    EXPECT_EQ(t.find_or_insert(chars("COLOR")), 1u);
    EXPECT_STREQ(t.name_of(1), "Color"); // the first spelling stays
    // Prefixes and extensions of a stored name are names of their own.
    EXPECT_EQ(t.find_or_insert(chars("col")), 2u);
    EXPECT_EQ(t.find_or_insert(chars("colors")), 3u);
    EXPECT_EQ(t.find_or_insert(chars("")), 4u);
    EXPECT_EQ(t.find_or_insert(chars("a")), 5u);
    EXPECT_EQ(t.find_or_insert(chars("zed\0tail", 8)), 6u); // a zero byte ends the name
    EXPECT_EQ(t.find_or_insert(chars("ZED")), 6u);
    EXPECT_EQ(t.find_or_insert(chars("col")), 2u);
    EXPECT_EQ(t.find_or_insert(chars("colorS")), 3u);
    EXPECT_STREQ(t.name_of(4), "");
    EXPECT_EQ(t.name_of(0), nullptr);
    EXPECT_EQ(t.name_of(7), nullptr);
    // Only ASCII letters fold.
    EXPECT_NE(t.find_or_insert(chars("\xC9")), t.find_or_insert(chars("\xE9")));
}

TEST(ternary_tree, holds_names_past_16_bit_links) {
    // 16-bit links filled up after about 10,000 such names.
    ternary_tree<char> t;
    char name[16];
    for (int i = 0; i < 200000; ++i) {
        snprintf(name, sizeof name, "n%06d", i);
        ASSERT_EQ(t.find_or_insert(chars(name)), unsigned(i + 1)) << name;
    }
    EXPECT_GT(t.nodes.size(), 0xFFFF);
    EXPECT_EQ(t.find(chars("N123456")), 123457u);
    EXPECT_STREQ(t.name_of(200000), "n199999");
}

TEST(ternary_tree, refuses_names_beyond_its_size) {
    ternary_tree<char> t(ternary_tree<char>::letter_case::fold, 1000);
    char name[16], last_name[16] = "";
    unsigned last = 0;
    int i = 0;
    for (; i < 100000; ++i) {
        snprintf(name, sizeof name, "n%06d", i);
        unsigned n = t.find_or_insert(chars(name));
        if (n == 0) break;
        last = n;
        memcpy(last_name, name, sizeof name);
    }
    ASSERT_LT(i, 100000) << "the tree should fill up";
    EXPECT_LE(t.nodes.size(), 1000);
    int before = t.nodes.size();
    EXPECT_EQ(t.find_or_insert(chars("a-new-long-name")), 0u);
    EXPECT_EQ(t.nodes.size(), before); // nothing half-inserted
    // What is stored still reads back.
    EXPECT_EQ(t.find_or_insert(chars("N000000")), 1u);
    EXPECT_EQ(t.find_or_insert(chars(last_name)), last);
    EXPECT_STREQ(t.name_of(last), last_name);
}
