#include <gtest/gtest.h>
#include "xgl/application.h"
#include "gool/path_image.h"
#include "paint_fixture.h"

namespace borders_test {

using namespace paint_test;
using gool::color_v;
using strings = std::vector<std::string>;

namespace {

const color_v red = color_v::literal(255, 0, 0), green = color_v::literal(0, 255, 0),
              blue = color_v::literal(0, 0, 255), black = color_v::literal(0, 0, 0);

struct borders : ::testing::Test {
    html_test::fake_view v;
    tool::handle<html::style> st = html::style::create();
    const recti outer = recti(10, 10, 110, 60);
    const recti widths = recti(2, 3, 4, 5); // left, top, right, bottom

    void sides(int code, color_v c = black) {
        for (int i = 0; i < 4; ++i) {
            st->border_style[i] = code;
            st->border_color[i] = c;
        }
    }
    void round_corners(int r) {
        for (auto& radius : st->border_radius) radius = px(r);
    }
    strings paint(const recti& box, const recti& w) {
        recorder g;
        st->draw_border(v, &g, box, w, nullptr, box.s);
        return g.calls;
    }
    strings paint() { return paint(outer, widths); }
};

TEST_F(borders, a_rounded_box_of_one_colour_is_one_ring_fill) {
    round_corners(8);
    sides(1, red);
    EXPECT_EQ(paint(), strings{"fill-path ffff0000"});
    // Transparent, the same: the ring is filled once and nothing is clipped.
    sides(1, color_v::literal(255, 0, 0, 0));
    EXPECT_EQ(paint(), strings{"fill-path 00ff0000"});
    // No colour set anywhere: the text colour.
    sides(1, color_v());
    st->color = blue;
    EXPECT_EQ(paint(), strings{"fill-path ff0000ff"});
}

TEST_F(borders, a_rounded_box_of_several_colours_fills_the_ring_per_side_clipped) {
    round_corners(8);
    sides(3, red); // dashed: a rounded border paints solid
    st->border_color[1] = green;
    st->border_color[3] = color_v::literal(0, 0, 255, 0); // invisible bottom: skipped
    EXPECT_EQ(paint(), (strings{"clip-path", "fill-path ff00ff00", "clip-path", "fill-path ffff0000", "clip-path",
                                "fill-path ffff0000"}));
}

TEST_F(borders, square_corners_give_four_strips_top_and_bottom_owning_the_corners) {
    sides(1, red);
    EXPECT_EQ(paint(), (strings{"fill ffff0000 10,13-12,55", "fill ffff0000 106,13-110,55", "fill ffff0000 10,10-110,13",
                                "fill ffff0000 10,55-110,60"}));
    // Without a top the side strips start at the outer top.
    st->border_style[1] = 0;
    EXPECT_EQ(paint(), (strings{"fill ffff0000 10,10-12,55", "fill ffff0000 106,10-110,55",
                                "fill ffff0000 10,55-110,60"}));
}

TEST_F(borders, dotted_and_dashed_sides_are_dashed_lines_every_other_style_solid) {
    sides(1, red);
    st->border_style[0] = 2; // dotted: dash w, period 2w
    st->border_style[1] = 3; // dashed: 3w and 5w
    EXPECT_EQ(paint(), (strings{"line-v ffff0000 10,13-12,55 2/4", "fill ffff0000 106,13-110,55",
                                "line-h ffff0000 10,10-110,13 9/15", "fill ffff0000 10,55-110,60"}));
    for (int code = 4; code <= 11; ++code) {
        sides(code, red);
        strings calls = paint();
        ASSERT_EQ(calls.size(), 4u) << code;
        for (const std::string& c : calls) EXPECT_EQ(c.substr(0, 5), "fill ") << code;
    }
}

TEST_F(borders, sides_declared_zero_wide_or_without_style_or_width_are_skipped) {
    sides(1, red);
    st->border_width[0] = px(0);           // declared zero, used width still 2
    st->border_style[2] = INT32_MIN;       // unset
    const recti no_bottom(2, 3, 4, 0);     // used width 0
    EXPECT_EQ(paint(outer, no_bottom), strings{"fill ffff0000 10,10-110,13"});
}

TEST_F(borders, a_border_shape_strokes_its_path_with_the_left_colour_and_width) {
    tool::handle<xgl::application> app = new xgl::application(); // lays the shape out
    sides(2, blue);
    st->border_color[0] = green;
    round_corners(8);
    st->border_shape = new gool::path_image("M 0 0 L 10 0 L 10 10 Z");
    EXPECT_EQ(paint(), strings{"stroke-path ff00ff00 2"});
}

// Pixels: a ring of four colours and the inner corner of a small radius.
TEST(border_pixels, rounded_ring_sectors_and_a_square_inner_corner) {
    html_test::fake_view v;
    tool::handle<html::style> st = html::style::create();
    const color_v colours[4] = {red, green, blue, black};
    for (int i = 0; i < 4; ++i) {
        st->border_style[i] = 1;
        st->border_color[i] = colours[i];
    }
    for (auto& radius : st->border_radius) radius = px(30);
    raster_surface r(60, 60);
    st->draw_border(v, r.g.get(), recti(0, 0, 60, 60), recti(10, 10, 10, 10), nullptr, {});
    EXPECT_EQ(r.at(30, 5), opaque(0x00FF00));  // top
    EXPECT_EQ(r.at(55, 30), opaque(0x0000FF)); // right
    EXPECT_EQ(r.at(30, 55), opaque(0x000000)); // bottom
    EXPECT_EQ(r.at(5, 30), opaque(0xFF0000));  // left
    EXPECT_EQ(r.at(30, 30), 0u);               // the hole
    EXPECT_EQ(r.at(1, 1), 0u);                 // outside the outer corner
    EXPECT_EQ(r.at(12, 12) >> 24, 0xFFu);      // the inner corner is rounded (radius 20)

    // Radius 6 below the widths of 10: the inner corner is square.
    for (auto& radius : st->border_radius) radius = px(6);
    raster_surface s(60, 60);
    st->draw_border(v, s.g.get(), recti(0, 0, 60, 60), recti(10, 10, 10, 10), nullptr, {});
    EXPECT_EQ(s.at(10, 10), 0u);
    EXPECT_EQ(s.at(9, 9) >> 24, 0xFFu);
    EXPECT_EQ(s.at(0, 0), 0u);
}

TEST(border_pixels, dotted_side_alternates_and_square_sides_meet) {
    html_test::fake_view v;
    tool::handle<html::style> st = html::style::create();
    for (int i = 0; i < 4; ++i) {
        st->border_style[i] = 1;
        st->border_color[i] = red;
    }
    st->border_style[0] = 2;
    raster_surface r(40, 100);
    st->draw_border(v, r.g.get(), recti(0, 0, 40, 100), recti(4, 4, 4, 4), nullptr, {});
    int painted = 0, clear = 0;
    for (int y = 4; y < 96; ++y) (r.at(2, y) >> 24 == 0xFF ? painted : clear) += 1;
    EXPECT_GT(painted, 20);
    EXPECT_GT(clear, 20);
    EXPECT_EQ(r.at(38, 50), opaque(0xFF0000)); // solid right
    EXPECT_EQ(r.at(2, 1), opaque(0xFF0000));   // the top strip owns the corner
    EXPECT_EQ(r.at(20, 50), 0u);
}

} // namespace

} // namespace borders_test
