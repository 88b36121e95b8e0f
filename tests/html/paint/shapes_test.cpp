/*
 * Draws one style into a recorder and compares the logged fill strings, which pins down both the
 * rectangles and, where the whole log is compared, the painting order. The fixture gives each test
 * a fresh style with four equal sides, and the test then changes only what it is about. Rectangles
 * read left,top-right,bottom after an ARGB colour.
 */
#include <gtest/gtest.h>
#include "paint_fixture.h"

namespace shapes_test {

using namespace paint_test;
using gool::color_v;
using strings = std::vector<std::string>;

namespace {

const color_v red = color_v::literal(255, 0, 0), blue = color_v::literal(0, 0, 255);

struct shapes : ::testing::Test {
    html_test::fake_view v;
    tool::handle<html::style> st = html::style::create();

    shapes() {
        st->background_color = red;
        for (int i = 0; i < 4; ++i) {
            st->border_style[i] = 1;
            st->border_color[i] = blue;
            // Border and padding differ so the insets can be told apart: 2 for the padding box, 2
            // + 3 = 5 for the content box.
            st->border_width[i] = px(2);
            st->padding[i] = px(3);
        }
    }
    // The first call: the background fill.
    std::string background(const recti& r) {
        recorder g;
        st->draw_shape(v, &g, r, nullptr);
        return g.calls.empty() ? "" : g.calls[0];
    }
};

TEST_F(shapes, background_clip_picks_the_background_rectangle) {
    static const struct {
        int clip;
        const char* fill;
    } cases[] = {
        {3, "fill ffff0000 5,5-15,95"},   // content-box: borders and paddings off
        {1, "fill ffff0000 2,2-18,98"},   // padding-box
        {2, "fill ffff0000 0,0-20,100"},  // margin-box: margins are not added back
        {INT32_MIN, "fill ffff0000 0,0-20,100"},
    };
    for (const auto& c : cases) {
        st->background.clip = c.clip;
        EXPECT_EQ(background(recti(0, 0, 20, 100)), c.fill) << c.clip;
    }
}

TEST_F(shapes, a_side_without_border_style_has_no_width_and_the_border_follows_the_background) {
    st->background.clip = 1;
    // Side 0 is the left, so the fill starts at x = 0 instead of 2 and no left strip is logged.
    st->border_style[0] = 0; // none, although 2px are declared
    recorder g;
    st->draw_shape(v, &g, recti(0, 0, 20, 100), nullptr);
    EXPECT_EQ(g.calls, (strings{"fill ffff0000 0,2-18,98", "fill ff0000ff 18,2-20,98", "fill ff0000ff 0,0-20,2",
                                "fill ff0000ff 0,98-20,100"}));
}

TEST_F(shapes, percentage_margins_resolve_against_the_given_rectangle) {
    // 1000 units make one percent; left becomes 100 + 20, top 100 + 20, right 300 - 5.
    st->margin[0] = html::size_v(10000, html::size_v::PR); // 10% of 200
    st->margin[1] = html::size_v(50000, html::size_v::PR); // 50% of 40
    st->margin[2] = px(5);
    recorder g;
    st->draw_margin_shape(v, &g, recti(100, 100, 300, 140), nullptr);
    EXPECT_EQ(g.calls[0], "fill ffff0000 120,120-295,140");
}

} // namespace

} // namespace shapes_test
