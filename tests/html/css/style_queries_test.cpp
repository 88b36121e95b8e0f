/*
 * Checks two questions asked of computed styles: whether going from one style to another calls for
 * an animation, and how large the rounded corners of a box are. The corner query writes into sizes
 * owned by the caller and leaves alone the components the style does not set, so those have to be
 * initialised first.
 */
#include <gtest/gtest.h>
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/paint/style_services.h"
#include "../fake_view.h"

namespace style_queries_test {

using namespace html_test;
using html::size_v;
using html::style;
using sz = gool::geom::size_t<int>;

namespace {

using sh = tool::handle<style>;
sh fresh() { return sh(style::create()); }

TEST(style_queries, need_animation) {
    sh none = fresh();
    sh with = fresh();
    with->transitions = new html::transition_def();
    sh empty = fresh();
    empty->transitions = html::transition_def::empty();
    // A style never animates against itself, even with transitions set.
    EXPECT_FALSE(html::need_animation(with.get(), with.get()));
    EXPECT_FALSE(html::need_animation(none.get(), fresh().get()));
    // The empty definition on either side rules animation out, whereas a missing one does not.
    EXPECT_FALSE(html::need_animation(empty.get(), with.get()));
    EXPECT_FALSE(html::need_animation(with.get(), empty.get()));
    EXPECT_TRUE(html::need_animation(none.get(), with.get()));
    EXPECT_TRUE(html::need_animation(with.get(), none.get()));
    EXPECT_FALSE(html::need_animation(with.get(), sh(style::create(with)).get())) << "nothing transitioned differs";
    html::transition_item opacity;
    // Item 134 covers opacity, so the change to 128 below is now a transitioned difference.
    opacity.property = 134;
    opacity.duration_in = 100;
    with->transitions->items[134] = opacity;
    sh faded(style::create(with));
    faded->opacity = 128;
    EXPECT_TRUE(html::need_animation(with.get(), faded.get()));
}

TEST(style_queries, rounded_corners) {
    fake_view v;
    sh s = fresh();
    for (auto& r : s->border_radius) r = size_v(60000, size_v::PPX);
    sz tl, tr, br, bl;
    ASSERT_TRUE(s->get_rounded_corners(v, nullptr, tl, tr, br, bl, sz(100, 100)));
    // Two radii of 60 need 120 on a side of 100, so they are scaled by 100/120 to 50.
    for (sz* r : {&tl, &tr, &br, &bl}) EXPECT_EQ(*r, sz(50, 50));

    // An x radius without a y radius is not rounded; unset corners keep
    // what the caller passed.
    s = fresh();
    s->border_radius[0] = size_v(10000, size_v::PPX);
    tl = tr = br = bl = sz(-1, -1);
    EXPECT_FALSE(s->get_rounded_corners(v, nullptr, tl, tr, br, bl, sz(100, 100)));
    EXPECT_EQ(tl, sz(10, -1));

    // Indexes 4 and 5 are the x and y radius of the bottom right corner. With both set the result
    // turns true, while the top left keeps x 10 from the style and y 3 from the caller.
    s->border_radius[5] = size_v(7000, size_v::PPX);
    s->border_radius[4] = size_v(5000, size_v::PPX);
    tl = tr = br = bl = sz(3, 3);
    EXPECT_TRUE(s->get_rounded_corners(v, nullptr, tl, tr, br, bl, sz(100, 100)));
    EXPECT_EQ(br, sz(5, 7));
    EXPECT_EQ(tl, sz(10, 3));
    EXPECT_EQ(tr, sz(3, 3));
    EXPECT_EQ(bl, sz(3, 3));
}

} // namespace

} // namespace style_queries_test
