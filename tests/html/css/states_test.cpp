/*
 * Checks how state names turn into bits of a 64-bit mask, through an overload that fills a plain
 * integer and one that fills a ui_state. A known name must yield exactly its own bit, and a
 * refused name must return false and leave the output as it was.
 */
#include <gtest/gtest.h>
#include "html/css/states.h"

TEST(state_names, bits) {
    static const struct {
        const char* name;
        unsigned bit;
    } cases[] = {
        {"link", 0},       {"hover", 1},           {"read-only", 8},         {"readonly", 8},
        {"unchecked", 31}, {"invalid", 32},        {"selected", 35},         {"content-editable", 58},
        {"node", 59},      {"has-children", 61},   {"has-child", 62},
    };
    for (const auto& c : cases) {
        uint64_t out = 0;
        EXPECT_TRUE(html::parse_state_flag(tool::chars(c.name), out)) << c.name;
        // The shift has to be done in 64 bits, because the table goes up to bit 62. Comparing the
        // whole value also shows that no other bit is set.
        EXPECT_EQ(out, uint64_t(1) << c.bit) << c.name;
    }
    html::ui_state state;
    EXPECT_TRUE(html::parse_state_flag(tool::string("focus"), state));
    EXPECT_EQ(state.bits, uint64_t(1) << 3);
}

TEST(state_names, refused_names_leave_the_output) {
    // Matching is exact: a capital letter, a trailing space and the empty string are each refused.
    // The nonzero start value would reveal an output that was cleared on failure.
    for (const char* name : {"Hover", "hover ", "root", ""}) {
        uint64_t out = 0x1234;
        EXPECT_FALSE(html::parse_state_flag(tool::chars(name), out)) << name;
        EXPECT_EQ(out, 0x1234u);
    }
    html::ui_state state(7);
    EXPECT_FALSE(html::parse_state_flag(tool::chars("ROOT"), state));
    EXPECT_EQ(state.bits, 7u);
}
