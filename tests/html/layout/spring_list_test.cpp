/*
 * Checks how spring_list shares a length out among springs that have a minimum, an optional
 * maximum and a weight. Springs go in through push or push_spring, which keep running totals;
 * distribute then sets the springs' values, stores the rest in free and returns the length used. A
 * table of cases drives that path, and further tests look at the totals, undefined inputs, a
 * repeated distribution and a long list with clamped springs.
 */
#include <gtest/gtest.h>
#include <vector>
#include "html/layout/spring_list.h"

namespace {

using html::spring_list;
using html::UNDEFINED_INT;
constexpr int NONE = UNDEFINED_INT;

struct piece {
    int min, max, weight;
};

// In these rows used + free equals available, so free turns negative when the minimums do not fit:
// 600 used of 400 leaves -200. The visiting order shows in the 1100 row: the heavy spring's share
// is 1000, cut to 200, which leaves 900 for the other; starting with the light one would give it
// just 100.
static const struct {
    const char* name;
    std::vector<piece> pieces;
    int available;
    bool normalize;
    std::vector<int> values;
    int free, used;
} cases[] = {
    {"rigid pieces keep their minimums",
     {{100, NONE, 0}, {200, NONE, 0}},
     500,
     false,
     {100, 200},
     200,
     300},
    {"a maximum is met first", {{0, 100, 1000}, {0, NONE, 1000}}, 400, false, {100, 300}, 0, 400},
    {"the heavier spring is visited first",
     {{0, NONE, 1000}, {0, 200, 10000}},
     1100,
     false,
     {900, 200},
     0,
     1100},
    {"a minimum above the share restarts the pass",
     {{50, NONE, 1000}, {300, NONE, 1000}},
     400,
     false,
     {100, 300},
     0,
     400},
    {"normalising half a unit", {{0, NONE, 500}}, 300, true, {150}, 150, 150},
    {"half a unit without normalising", {{0, NONE, 500}}, 300, false, {300}, 0, 300},
    {"nothing available", {{10, NONE, 1000}, {20, NONE, 0}}, 0, false, {10, 20}, -30, 30},
    {"minimums above the available length",
     {{300, NONE, 0}, {300, NONE, 1000}},
     400,
     false,
     {300, 300},
     -200,
     600},
    {"the last flexible spring takes the remainder",
     {{0, NONE, 1000}, {0, NONE, 1000}, {0, NONE, 1000}},
     100,
     false,
     {33, 33, 34},
     0,
     100},
    // A heavy weight over a long run: weight × remainder does not fit 32 bits.
    {"64-bit shares", {{0, NONE, 100000}}, 50000, false, {50000}, 0, 50000},
    {"64-bit shares split evenly",
     {{0, NONE, 100000}, {0, NONE, 100000}},
     50000,
     false,
     {25000, 25000},
     0,
     50000},
};

TEST(spring_list, distributes) {
    for (const auto& c : cases) {
        // The count given here adds no springs by itself, since size() must match the pieces
        // pushed.
        spring_list sl(int(c.pieces.size()));
        for (const piece& p : c.pieces)
            sl.push(p.min, p.max, p.weight);
        int used = sl.distribute(c.available, c.normalize);
        std::vector<int> values;
        for (int i = 0; i < sl.size(); ++i)
            values.push_back(sl[i].value);
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(sl.free, c.free) << c.name;
        EXPECT_EQ(used, c.used) << c.name;
    }
}

TEST(spring_list, push_keeps_totals) {
    spring_list sl;
    sl.push(10, NONE, 1000); // flexible without maximum counts 32000
    sl.push(20, NONE, 0);    // rigid counts its minimum
    sl.push(30, 5, 0);       // a maximum below the minimum is raised
    EXPECT_EQ(sl.total_max, 32000 + 20 + 30);
    EXPECT_EQ(sl.total_min, 60);
    EXPECT_EQ(sl.total_weight, 1000);
    EXPECT_EQ(sl[2].max, 30);
    // A pushed spring already stands at its minimum, before any distribute call.
    EXPECT_EQ(sl[0].value, 10);
}

TEST(spring_list, push_spring_reads_resolved_lengths) {
    spring_list sl;
    sl.push_spring({UNDEFINED_INT, UNDEFINED_INT, 2000}); // "2*"
    sl.push_spring({40, 0, UNDEFINED_INT});               // 40px; a zero maximum is none
    sl.push_spring({40, 60, UNDEFINED_INT});
    // An undefined minimum reads as 0, and an undefined weight, as in the 40px springs, makes the
    // spring rigid.
    EXPECT_EQ(sl[0].min, 0);
    EXPECT_EQ(sl[0].max, NONE);
    EXPECT_EQ(sl[0].weight, 2000);
    EXPECT_EQ(sl[1].max, NONE);
    EXPECT_EQ(sl[1].weight, 0);
    EXPECT_EQ(sl[2].max, 60);
}

// A later distribution of nothing puts every spring back at its minimum.
TEST(spring_list, nothing_available_resets_the_values) {
    spring_list sl;
    sl.push(10, NONE, 1000);
    sl.distribute(100, false);
    EXPECT_EQ(sl[0].value, 100);
    EXPECT_EQ(sl.distribute(0, false), 10);
    EXPECT_EQ(sl[0].value, 10);
}

// Many flexible springs, some clamped: every share stays between its bounds
// and the whole length is used.
TEST(spring_list, many_springs_use_the_whole_length) {
    spring_list sl(1000);
    // Multiples of 35 get minimum 40 and maximum 10; push raises that maximum to 40, so both bound
    // checks below can hold. The springs without a maximum can absorb whatever the capped ones
    // leave, hence free ends at 0.
    for (int i = 0; i < 1000; ++i)
        sl.push(i % 7 == 0 ? 40 : 0, i % 5 == 0 ? 10 : NONE, 500 + (i % 3) * 500);
    EXPECT_EQ(sl.distribute(100000, false), 100000);
    EXPECT_EQ(sl.free, 0);
    for (int i = 0; i < sl.size(); ++i) {
        EXPECT_GE(sl[i].value, sl[i].min);
        if (sl[i].max != NONE) {
            EXPECT_LE(sl[i].value, sl[i].max);
        }
    }
}

} // namespace
