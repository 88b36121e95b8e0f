#include <gtest/gtest.h>
#include <cmath>
#include "platform/cairo/path.h"

namespace path_test {

using namespace raster;

TEST(raster_path_model, a_segment_after_a_close_starts_at_the_contour_start) {
    path p;
    p.move_to({1, 1});
    p.line_to({10, 1});
    p.line_to({10, 10});
    p.close();
    p.line_to({20, 20});
    const uint8_t want[] = {path::MOVE, path::LINE, path::LINE, path::CLOSE, path::MOVE, path::LINE};
    ASSERT_EQ(p.verb_list().size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.verb_list()[i], want[i]) << i;
    EXPECT_EQ(p.points()[3], (point{1, 1}));

    path empty;
    EXPECT_EQ(empty.bounds(), rect());
    EXPECT_EQ(empty.last_pt(), point());
    empty.line_to({3, 4}); // an empty path starts at the origin
    EXPECT_EQ(empty.points()[0], point());
}

TEST(raster_path_model, conics_become_matching_cubics) {
    // A quarter of the unit circle scaled by 100: its middle lies on the circle.
    path p;
    p.move_to({100, 0});
    p.conic_to({100, 100}, {0, 100}, std::sqrt(0.5f));
    ASSERT_EQ(p.verb_list().last(), path::CUBIC);
    const point* c = p.points().head();
    float mx = 0.125f * c[0].x + 0.375f * c[1].x + 0.375f * c[2].x + 0.125f * c[3].x;
    float my = 0.125f * c[0].y + 0.375f * c[1].y + 0.375f * c[2].y + 0.125f * c[3].y;
    EXPECT_NEAR(std::hypot(mx, my), 100, 0.05);
    // Weights that are not positive numbers keep the control polygon.
    path q;
    q.move_to({0, 0});
    q.conic_to({5, 5}, {10, 0}, NAN);
    EXPECT_EQ(q.verb_list().size(), 3);
}

TEST(raster_path_model, rounded_rectangles_cut_their_radii_to_fit) {
    path p;
    p.add_rrect({0, 0, 20, 20}, 50, 50); // a circle of radius 10
    EXPECT_TRUE(p.contains({10, 10}));
    EXPECT_TRUE(p.contains({10, 0.5f}));
    EXPECT_FALSE(p.contains({1, 1}));
    EXPECT_EQ(p.bounds(), (rect{0, 0, 20, 20}));
    EXPECT_TRUE(p.stroke_contains({10, 20.4f}, 1));
    EXPECT_FALSE(p.stroke_contains({10, 21}, 1));
}

TEST(raster_path_model, combining_bounds_its_work) {
    path a, b;
    a.add_rect({0, 0, 10, 3e7f}); // taller than a combination takes: an empty result
    b.add_rect({0, 0, 5, 5});
    EXPECT_TRUE(path::combine(a, b, path::op::unite).is_empty());
    // A hole survives as a hole.
    path ring;
    ring.add_rect({0, 0, 30, 30});
    ring.add_rect({10, 10, 20, 20});
    ring.set_even_odd(true);
    path r = path::combine(ring, path(), path::op::unite);
    EXPECT_TRUE(r.contains({5, 5}));
    EXPECT_FALSE(r.contains({15, 15}));
}

} // namespace path_test
