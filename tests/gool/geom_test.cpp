/*
 * Checks rectangles and affine transforms: what counts as empty, how union treats empty operands,
 * how inscribe fits one rectangle into another, and in which order multiply combines two
 * transforms.
 */
#include <gtest/gtest.h>
#include "gool/geom.h"

namespace geom_test {

using namespace gool::geom;
using recti = rect_t<int>;

TEST(rect, emptiness_and_size) {
    EXPECT_TRUE(recti(10, 10, 10, 20).is_empty());
    EXPECT_TRUE(recti(5, 5, 0, 0).is_empty()); // corners the wrong way round
    EXPECT_FALSE(recti(0, 0, 5, 5).is_empty());
    EXPECT_EQ(recti(0, 0, 5, 5).width(), 5); // the second corner is exclusive
    // The width of swapped corners is still positive, although such a rectangle is empty.
    // Emptiness therefore has to be asked of is_empty and not read from the size.
    EXPECT_EQ(recti(5, 0, 0, 3).width(), 5);
    // size_t is spelled out in full because the plain name would clash with the standard one.
    EXPECT_EQ(recti(point_t<int>(1, 2), gool::geom::size_t<int>(3, 4)), recti(1, 2, 4, 6));
}

TEST(rect, union_and_intersection) {
    recti r = recti(3, 3, 3, 3); // empty
    // An empty operand adds nothing. If its corner counted, the result would stretch to (1, 1)-(3,
    // 3).
    r |= recti(1, 1, 2, 2);
    EXPECT_EQ(r, recti(1, 1, 2, 2));
    r = recti(0, 0, 4, 4);
    r |= recti(9, 9, 9, 9);
    EXPECT_EQ(r, recti(0, 0, 4, 4));
    r |= recti(2, -1, 6, 3);
    EXPECT_EQ(r, recti(0, -1, 6, 4));
    EXPECT_EQ(recti(0, 0, 4, 4) & recti(2, 1, 8, 3), recti(2, 1, 4, 3));
    EXPECT_TRUE((recti(0, 0, 4, 4) & recti(5, 5, 8, 8)).is_empty());
}

// The size is kept where it fits and only the position moves: 95 to 105 is 10 wide and slides back
// by 5 to 90 to 100.
TEST(rect, inscribe) {
    static const struct {
        recti in, out;
    } cases[] = {
        {recti(-5, 0, 5, 10), recti(0, 0, 10, 10)},
        {recti(95, 0, 105, 10), recti(90, 0, 100, 10)},
        {recti(0, 0, 200, 10), recti(0, 0, 100, 10)},
        {recti(-50, 150, 250, 160), recti(0, 90, 100, 100)}, // shrunk, then moved to the start
        {recti(10, 20, 30, 40), recti(10, 20, 30, 40)},
    };
    for (const auto& c : cases) {
        recti r = c.in;
        EXPECT_EQ(r.inscribe(recti(0, 0, 100, 100)), c.out);
    }
}

TEST(trans_affine, multiply_applies_this_then_the_other) {
    trans_affine<float> scale(2, 0, 0, 3, 0, 0), move(1, 0, 0, 1, 10, 20);
    trans_affine<float> m = scale;
    m.multiply(move);
    // Scaled first to (2, 3), then moved by (10, 20).
    EXPECT_EQ(m.transform(point_t<float>(1, 1)), point_t<float>(12, 23));
    m = move;
    m.multiply(scale);
    // Moved first to (11, 21), then scaled by 2 and 3.
    EXPECT_EQ(m.transform(point_t<float>(1, 1)), point_t<float>(22, 63));
    trans_affine<float> shear(1, 0.5f, 0.25f, 1, 0, 0); // x' = x + y/4, y' = x/2 + y
    EXPECT_EQ(shear.transform(point_t<float>(4, 8)), point_t<float>(6, 10));
}

} // namespace geom_test
