/*
 * Checks how path breaks shapes, lines and arcs into basic commands. Each test drives a
 * recording_path and then reads the list of commands and the current point, so both the order of
 * the pieces and their coordinates are fixed. Calls build on one another: where a path has a
 * current point, relative values and arcs start from it, and where it has none, the first command
 * has to be a move. Coordinates have y pointing down, so positive angles turn clockwise on the
 * screen.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "recording_path.h"

namespace path_test {

using namespace gool;
using test::recording_path;

namespace {
constexpr float pi = 3.14159265f;

// Three corners only, a right-angled triangle; hence one move and two lines before the close in
// the expected commands.
geom::polygon_t<float> square() {
    geom::polygon_t<float> p;
    p.push(pointf(0, 0));
    p.push(pointf(4, 0));
    p.push(pointf(4, 4));
    return p;
}

// Checks that a run of cubic pieces stays on the circle of `radius` round `centre`.
void expect_on_circle(const recording_path& p, pointf centre, float radius) {
    // Measures the end point of each cubic, not the curve between them, and passes over moves and
    // lines.
    for (const auto& c : p.cmds) {
        if (c.op == "cubic") {
            EXPECT_NEAR(std::hypot(c.p.x - centre.x, c.p.y - centre.y), radius, 1e-3);
        }
    }
}
} // namespace

TEST(path, polygons_and_rectangles) {
    recording_path p;
    p.set(geom::polygon_t<float>(), true);
    EXPECT_TRUE(p.is_empty());
    // With an empty outer figure nothing is drawn, even though the inner one has points.
    p.set(geom::polygon_t<float>(), square());
    EXPECT_TRUE(p.is_empty());

    p.set(square(), false);
    EXPECT_EQ(p.ops(), "even-odd move line line close");
    EXPECT_EQ(p.cmds[0].a, 0);

    recording_path q;
    // Both figures go into one path under the even-odd rule, by which an area inside both counts
    // as outside.
    q.set(square(), square());
    EXPECT_EQ(q.ops(), "even-odd move line line close move line line close");
    recording_path hole;
    hole.set(square(), geom::polygon_t<float>()); // no inner figure, not a stray one at (0, 0)
    EXPECT_EQ(hole.ops(), "even-odd move line line close");

    recording_path r;
    r.set(pointf(1, 2), sizef(3, 4));
    EXPECT_EQ(r.ops(), "move line line line close");
    // The third command is the corner opposite the start: (1 + 3, 2 + 4).
    EXPECT_EQ(r.cmds[2].p, pointf(4, 6));
}

TEST(path, rounded_rectangle_runs_down_the_left_edge_first) {
    recording_path p;
    // The radii are given clockwise from the top left, while the outline runs the other way, so
    // the last pair, (7,8), is used for the first corner reached: down to 50 - 8 = 42, then round
    // to x = 7.
    p.set(pointf(0, 0), sizef(100, 50), sizef(1, 2), sizef(3, 4), sizef(5, 6), sizef(7, 8));
    EXPECT_EQ(p.ops(), "move line cubic line cubic line cubic line cubic close");
    EXPECT_EQ(p.cmds[0].p, pointf(0, 2));   // below the top-left radius
    EXPECT_EQ(p.cmds[1].p, pointf(0, 42));  // down to the bottom-left radius
    EXPECT_EQ(p.cmds[2].p, pointf(7, 50));  // the cubic's end point comes first
    // 0.44771522 is 1 minus 0.55228478, the usual factor for a quarter circle made of one cubic.
    // The control point is thus at 50 - 3.58 = 46.42, a little over half way from 42 to the
    // corner.
    EXPECT_FLOAT_EQ(p.cmds[2].c1.y, 50 - 8 * 0.44771522f);
    EXPECT_EQ(p.cmds[3].p, pointf(95, 50));
    EXPECT_EQ(p.cmds[5].p, pointf(100, 4));
    EXPECT_EQ(p.cmds[7].p, pointf(1, 0));
    EXPECT_EQ(p.cmds[8].p, pointf(0, 2));
}

TEST(path, horizontal_and_vertical_lines) {
    recording_path p;
    p.move_to(pointf(1, 2), false);
    // The flag makes the number relative to the current point: 1 + 5 = 6 here, but plain 5 in the
    // next call. The other coordinate stays as it was.
    p.hline_to(5, true);
    EXPECT_EQ(p.last, pointf(6, 2));
    p.hline_to(5, false);
    EXPECT_EQ(p.last, pointf(5, 2));
    p.vline_to(3, true);
    EXPECT_EQ(p.last, pointf(5, 5));
    p.vline_to(-1, false);
    EXPECT_EQ(p.last, pointf(5, -1));
}

TEST(path, arc_by_centre_and_angles) {
    recording_path p;
    p.arc(pointf(5, 5), sizef(0, 10), 0, 1, false);
    EXPECT_EQ(p.ops(), "move"); // a flat ellipse: only the centre
    EXPECT_EQ(p.cmds[0].p, pointf(5, 5));

    recording_path q;
    // Arcs are cut into pieces of at most a quarter turn: 2 radians become 1.5708 and the
    // remaining 0.4292.
    q.arc(pointf(0, 0), sizef(10, 10), 0, 2, false);
    ASSERT_EQ(q.ops(), "move arc arc");
    EXPECT_EQ(q.cmds[0].p, pointf(10, 0));
    EXPECT_FLOAT_EQ(q.cmds[1].b, pi / 2);
    EXPECT_FLOAT_EQ(q.cmds[2].a, pi / 2);
    EXPECT_NEAR(q.cmds[2].b, 2 - pi / 2, 1e-6);

    recording_path r;
    r.move_to(pointf(1, 1), false);
    // The path already has a current point, so a line joins it to the start of the arc, where `q`
    // above began with a move. A negative sweep gives negative pieces.
    r.arc(pointf(0, 0), sizef(10, 10), 0, -7 * pi / 2 - 0.25f, false); // beyond a full turn, backwards
    ASSERT_EQ(r.ops(), "move line arc arc arc arc arc");
    EXPECT_FLOAT_EQ(r.cmds[2].b, -pi / 2);
    EXPECT_NEAR(r.cmds[6].b, -0.25f, 1e-5);

    recording_path rel;
    rel.move_to(pointf(10, 10), false);
    // The centre is relative as well: (10,10) + (1,1) = (11,11). With no radius only a line to
    // that centre is left.
    rel.arc(pointf(1, 1), sizef(0, 0), 0, 1, true);
    EXPECT_EQ(rel.cmds.back().op, "line");
    EXPECT_EQ(rel.cmds.back().p, pointf(11, 11));
}

TEST(path, svg_arc_degenerate_cases_are_lines) {
    recording_path p;
    p.move_to(pointf(3, 4), false);
    // Start and end coincide, which leaves the circle undetermined; a line to the same point is
    // still recorded, whereas the path text reader skips such an arc.
    p.arc_to(pointf(3, 4), sizef(10, 10), 0, false, true, false);
    EXPECT_EQ(p.ops(), "move line");
    EXPECT_EQ(p.cmds[1].p, pointf(3, 4));
    // A radius of zero in one direction is enough to turn the arc into its chord.
    p.arc_to(pointf(20, 4), sizef(0, 10), 0, false, true, false);
    EXPECT_EQ(p.ops(), "move line line");
    EXPECT_EQ(p.cmds[2].p, pointf(20, 4));
    // Radii at the edge of the float range would put control points beyond
    // it: the arc becomes its chord.
    p.arc_to(pointf(30, 1004), sizef(1e38f, 1), 0, true, false, false);
    EXPECT_EQ(p.ops(), "move line line line");
    EXPECT_EQ(p.cmds[3].p, pointf(30, 1004));
}

TEST(path, svg_half_circle_follows_the_sweep_flag) {
    for (bool large : {false, true})
        for (bool sweep : {false, true}) {
            recording_path p;
            p.move_to(pointf(0, 0), false);
            // The ends are 20 apart and the radius is 10, so the chord is a diameter. Both
            // candidate arcs are half circles round (10,0), and the large flag must make no
            // difference.
            p.arc_to(pointf(20, 0), sizef(10, 10), 0, large, sweep, false);
            SCOPED_TRACE(testing::Message() << "large " << large << " sweep " << sweep);
            ASSERT_GE(p.cmds.size(), 3u);
            EXPECT_EQ(p.cmds.back().p, pointf(20, 0));
            expect_on_circle(p, pointf(10, 0), 10);
            // Positive angles turn clockwise on the screen: from (0, 0) through y < 0.
            float lowest = 0, highest = 0;
            // Only the ends of the pieces are looked at. Two equal pieces meet 10 away from the
            // chord and three at about 8.66, so the limit of 8 below holds for either split.
            for (const auto& c : p.cmds) lowest = std::min(lowest, c.p.y), highest = std::max(highest, c.p.y);
            if (sweep) {
                EXPECT_LT(lowest, -8);
                EXPECT_NEAR(highest, 0, 1e-3);
            } else {
                EXPECT_GT(highest, 8);
                EXPECT_NEAR(lowest, 0, 1e-3);
            }
        }
}

TEST(path, svg_arc_large_and_small) {
    // A circle of radius 10 through (0, 0) and (10, 10) has its centre at
    // (10, 0) or at (0, 10); the small arc turning back round (10, 0) is the
    // sweep-0 one, the large arc the other way round (0, 10).
    recording_path small;
    small.move_to(pointf(0, 0), false);
    // Both flags off: the shorter way round, turning anticlockwise on the screen.
    small.arc_to(pointf(10, 10), sizef(10, 10), 0, false, false, false);
    expect_on_circle(small, pointf(10, 0), 10);
    EXPECT_EQ(small.cmds.back().p, pointf(10, 10));

    recording_path large;
    large.move_to(pointf(0, 0), false);
    large.arc_to(pointf(10, 10), sizef(10, 10), 0, true, false, false);
    expect_on_circle(large, pointf(0, 10), 10);
    EXPECT_GE(large.cmds.size(), 4u); // three quarter turns: at least three pieces

    recording_path rel;
    rel.move_to(pointf(5, 5), false);
    // Only the end point is relative, 5 + 10 = 15; the radii stay as given. The centre moves along
    // with the start, from (10,0) to (15,5).
    rel.arc_to(pointf(10, 10), sizef(10, 10), 0, false, false, true);
    EXPECT_EQ(rel.cmds.back().p, pointf(15, 15));
    expect_on_circle(rel, pointf(15, 5), 10);
}

TEST(path, tangent_arcs) {
    recording_path p;
    // All three points lie on one line, so there is no corner to round and the path just goes to
    // the first point given.
    p.circ_arc_to(pointf(5, 0), pointf(10, 0), 3, false); // p1 between p0 and p2
    EXPECT_EQ(p.ops(), "move line"); // started at (0, 0) first
    EXPECT_EQ(p.cmds[1].p, pointf(5, 0));

    recording_path back;
    back.move_to(pointf(10, 0), false);
    // Turning straight back has no finite tangent point, so the line runs a fixed 65535 units
    // towards the second point and ends at x = -65525.
    back.circ_arc_to(pointf(20, 0), pointf(15, 0), 3, false); // p2 back along the line
    EXPECT_EQ(back.cmds.back().p, pointf(10 - 65535, 0));

    recording_path corner;
    corner.move_to(pointf(0, 0), false);
    // At a right angle the arc touches each leg one radius from the corner, at (5,0) and (10,5),
    // and its centre is (5,5). Seen from there the first touching point lies straight up, which is
    // 3 * pi / 2 with y pointing down.
    corner.circ_arc_to(pointf(10, 0), pointf(10, 10), 5, false);
    ASSERT_EQ(corner.ops(), "move line arc");
    EXPECT_EQ(corner.cmds[1].p, pointf(5, 0));
    const auto& a = corner.cmds[2];
    EXPECT_NEAR(a.p.x, 5, 1e-4);
    EXPECT_NEAR(a.p.y, 5, 1e-4);
    EXPECT_NEAR(a.a, 3 * pi / 2, 1e-5);
    EXPECT_NEAR(a.b, pi / 2, 1e-5); // clockwise on the screen, round the corner
    EXPECT_NEAR(corner.last.x, 10, 1e-4);
    EXPECT_NEAR(corner.last.y, 5, 1e-4);

    recording_path left;
    left.move_to(pointf(0, 0), false);
    // The same corner turned upwards: the centre moves to (5,-5) and the sweep changes sign, so
    // the arc runs anticlockwise and ends at (10,-5).
    left.circ_arc_to(pointf(10, 0), pointf(10, -10), 5, false);
    EXPECT_NEAR(left.cmds[2].p.y, -5, 1e-4);
    EXPECT_NEAR(left.cmds[2].b, -pi / 2, 1e-5);
    EXPECT_NEAR(left.last.y, -5, 1e-4);
}

TEST(path, base_answers) {
    recording_path p;
    // The answer has a third state besides yes and no, stored as 255, so a caller can tell "not
    // known" from "not on the stroke".
    EXPECT_TRUE(p.is_on_stroke(pointf(), 1).is_undefined());
    EXPECT_EQ(p.is_on_stroke(pointf(), 1).raw(), 255u);
    EXPECT_TRUE(p.combine(path::INTERSECTION, &p).is_null());
    // A new path has no current point yet, which is why the first tangent arc above had to begin
    // with a move to (0,0).
    EXPECT_FALSE(p.is_started());
    EXPECT_EQ(p.class_name(), tool::chars("[native x-object]"));
}

} // namespace path_test
