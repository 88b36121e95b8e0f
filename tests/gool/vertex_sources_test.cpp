#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "gool/vertex_sources.h"

namespace vertex_sources_test {

using namespace gool;

namespace {
struct vertex {
    unsigned cmd;
    float x, y;
};

// Every command up to and including the first stop, bounded.
template <typename S> std::vector<vertex> walk(S& source) {
    std::vector<vertex> out;
    source.rewind();
    for (int i = 0; i < 100000; ++i) {
        vertex v{0, NAN, NAN};
        v.cmd = source.vertex(&v.x, &v.y);
        out.push_back(v);
        if (v.cmd == path_cmd_stop) return out;
    }
    ADD_FAILURE() << "the source never stopped";
    return out;
}

constexpr float pi = 3.14159265f;
} // namespace

TEST(plain_rect, five_points_then_one_close_then_stop) {
    plain_rect r(10, 20, 0, 5); // corners swapped per axis
    auto v = walk(r);
    ASSERT_EQ(v.size(), 7u);
    const float xs[] = {0, 10, 10, 0, 0}, ys[] = {5, 5, 20, 20, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].cmd, i ? path_cmd_line_to : path_cmd_move_to);
        EXPECT_EQ(v[i].x, xs[i]);
        EXPECT_EQ(v[i].y, ys[i]);
    }
    EXPECT_EQ(v[5].cmd, 0x4Fu);
    EXPECT_EQ(r.vertex(&v[0].x, &v[0].y), path_cmd_stop); // and stop for ever
}

TEST(rounded_rect, radius_forms_and_normalising) {
    rounded_rect r(0, 0, 10, 10, 10);
    r.normalize_radius();
    EXPECT_FLOAT_EQ(r.rx1, 5);
    EXPECT_FLOAT_EQ(r.ry3, 5);

    r.radius(-1);
    EXPECT_EQ(r.rx2, -1); // only the eight-value form clamps
    r.radius(1, -1, 2, 3, 4, 5, 6, -7);
    EXPECT_EQ(r.ry1, 0);
    EXPECT_EQ(r.ry4, 0);
    EXPECT_EQ(r.rx4, 6);
    r.radius(1, 2, 3, 4);
    EXPECT_EQ(r.rx2, 1);
    EXPECT_EQ(r.ry2, 2);
    EXPECT_EQ(r.rx4, 3);
    EXPECT_EQ(r.ry3, 4);

    // Uneven sums: the tightest edge sets the scale for all radii.
    rounded_rect w(0, 0, 100, 10, 0);
    w.radius(20, 8, 20, 8, 0, 0, 0, 0);
    w.normalize_radius(); // every edge holds its radii: nothing changes
    EXPECT_FLOAT_EQ(w.rx1, 20);
    w.radius(20, 8, 20, 8, 0, 8, 0, 0);
    w.normalize_radius(); // right edge: 10 / 16
    EXPECT_FLOAT_EQ(w.ry2, 5);
    EXPECT_FLOAT_EQ(w.rx1, 12.5f);
}

TEST(rounded_rect, walks_the_corners_clockwise) {
    rounded_rect r(0, 0, 40, 20, 5);
    auto v = walk(r);
    ASSERT_GT(v.size(), 10u);
    EXPECT_EQ(v[0].cmd, path_cmd_move_to);
    EXPECT_NEAR(v[0].x, 0, 1e-4); // the top-left arc starts on the left edge
    EXPECT_NEAR(v[0].y, 5, 1e-4);
    for (size_t i = 1; i + 2 < v.size(); ++i) EXPECT_EQ(v[i].cmd, path_cmd_line_to) << i;
    EXPECT_EQ(v[v.size() - 2].cmd, 0x5Fu);
    EXPECT_EQ(v.back().cmd, path_cmd_stop);
    // Clockwise on the screen: the walk reaches the top-right before the bottom-right.
    size_t top_right = 0, bottom_right = 0;
    for (size_t i = 0; i + 2 < v.size(); ++i) {
        if (!top_right && v[i].x > 39.9f && v[i].y < 5.1f) top_right = i;
        if (!bottom_right && v[i].x > 39.9f && v[i].y > 14.9f) bottom_right = i;
        EXPECT_GE(v[i].x, -1e-4);
        EXPECT_LE(v[i].x, 40 + 1e-4);
    }
    EXPECT_LT(top_right, bottom_right);
}

TEST(arc, starts_with_a_move_and_ends_on_the_end_angle) {
    arc a(0, 0, 10, 10, 0, pi / 2, true);
    auto v = walk(a);
    ASSERT_GT(v.size(), 3u);
    EXPECT_EQ(v[0].cmd, path_cmd_move_to);
    EXPECT_NEAR(v[0].x, 10, 1e-4);
    const vertex& last = v[v.size() - 2];
    EXPECT_NEAR(last.x, 0, 1e-4);
    EXPECT_NEAR(last.y, 10, 1e-4); // y down: a quarter turn on from (10, 0)
    for (const auto& p : v) {
        if (p.cmd) {
            EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-3);
        }
    }

    // Clockwise the other way round: from 0 down through -pi/2 to -3pi/2 = pi/2.
    arc b(0, 0, 10, 10, 0, pi / 2, false);
    auto w = walk(b);
    bool went_up = false;
    for (const auto& p : w) went_up |= p.cmd && p.y < -9;
    EXPECT_TRUE(went_up);
}

TEST(arc, finishes_for_radii_too_large_to_step_through) {
    arc a(0, 0, 1e9f, 1e9f, 0, 6, true);
    auto v = walk(a); // fails inside when it never stops
    EXPECT_EQ(v.back().cmd, path_cmd_stop);
}

TEST(bezier_arc, pieces) {
    bezier_arc full;
    full.init(0, 0, 10, 10, 0, 2 * pi);
    EXPECT_EQ(full.num_vertices(), 26u); // a start point and four cubic pieces
    auto v = walk(full);
    EXPECT_EQ(v[0].cmd, path_cmd_move_to);
    EXPECT_EQ(v[1].cmd, path_cmd_curve4);
    EXPECT_NEAR(v[12].x, 10, 1e-3);
    EXPECT_NEAR(v[12].y, 0, 1e-3);
    EXPECT_NEAR(v[3].y, 10, 1e-3); // the first piece ends a quarter turn on
    EXPECT_NEAR(v[3].x, 0, 1e-3);

    bezier_arc small;
    small.init(0, 0, 10, 10, 0, pi / 2 + 0.005f); // within 0.01 of a quarter: one piece
    EXPECT_EQ(small.num_vertices(), 8u);
    bezier_arc none;
    none.init(0, 0, 10, 10, 1, 0);
    EXPECT_EQ(none.num_vertices(), 4u); // a line from the start to the end
    auto w = walk(none);
    EXPECT_EQ(w[1].cmd, path_cmd_line_to);
}

TEST(bezier_arc_svg, radii_scale_up_to_span_the_chord) {
    bezier_arc_svg a;
    // Radii 1 for a chord of 20: the radii grow to 10, a half circle; Λ = 100 > 10.
    EXPECT_FALSE(a.calc(0, 0, 1, 1, 0, false, true, 20, 0));
    bezier_arc_svg b;
    EXPECT_TRUE(b.calc(0, 0, 4, 4, 0, false, true, 20, 0)); // Λ = 6.25: still fine
    auto v = walk(b);
    EXPECT_EQ(v[0].x, 0);
    const vertex& end = v[v.size() - 2];
    EXPECT_EQ(end.x, 20);
    EXPECT_EQ(end.y, 0);
    for (size_t i = 3; i + 1 < v.size(); i += 3) EXPECT_NEAR(std::hypot(v[i].x - 10, v[i].y), 10, 1e-3);
    // The sweep flag picks the side: positive angles run through y < 0 from (0, 0).
    EXPECT_LT(v[3].y, -5);

    bezier_arc_svg line;
    EXPECT_TRUE(line.calc(0, 0, 0, 5, 0, false, true, 8, 6)); // no radius: a straight line
    auto l = walk(line);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1].x, 8);
    EXPECT_EQ(l[1].y, 6);
}

} // namespace vertex_sources_test
