/*
 * Checks that the fixed names keep their ids below 15, that a new name gets a higher id and keeps
 * it, and that ids outside the table read back as an empty name.
 */
#include <gtest/gtest.h>
#include "tool/eval/symbols.h"

using namespace tool;
using namespace tool::eval;

TEST(eval_symbols, fixed_ids_and_interning) {
    EXPECT_EQ(symbol_id(u"unknown"), 0u);
    EXPECT_EQ(symbol_id(u"length"), 1u);
    EXPECT_EQ(symbol_id(u"substr"), 9u);
    EXPECT_EQ(symbol_id(u"toUrl"), 14u);

    unsigned a = symbol_id(u"some-name");
    EXPECT_GE(a, 15u);
    EXPECT_EQ(symbol_id(u"some-name"), a);
    EXPECT_NE(symbol_id(u"Length"), 1u); // exact, case-sensitive
    EXPECT_EQ(symbol_name(int(a)), ustring(u"some-name"));
    EXPECT_EQ(symbol_name(13), ustring(u"compare"));

    EXPECT_TRUE(symbol_name(-1).is_empty());
    EXPECT_TRUE(symbol_name(1 << 30).is_empty());
}
