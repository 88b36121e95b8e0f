/*
 * Paints outer and inset box shadows through a style into raster surfaces, reads single pixels
 * back and checks the bitmaps behind them. A test sets the style's one shadow, calls
 * draw_box_shadow with a box and border widths, then looks into the view's shadow cache by
 * building the same parameters the painter used as the key. Other tests go below the style and
 * call the bitmap generator, the cache and the corner fitting directly, where exact sizes can be
 * compared.
 */
#include <gtest/gtest.h>
#include "gool/shadow_bitmap.h"
#include "html/css/shadow_def.h"
#include "html/paint/box_shadows.h"
#include "html/paint/shadow_cache.h"
#include "html/paint/style_services.h"
#include "paint_fixture.h"
#include "xgl/application.h"

namespace box_shadows_test {

using namespace paint_test;
using gool::color_v;

namespace {

// Shadows are rendered through the raster application's bitmap surfaces.
struct box_shadows : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    html_test::fake_view v;
    tool::handle<html::style> st = html::style::create();

    // The style's shadow list becomes this one shadow (black unless told).
    html::shadow_def& shadow(int x, int y, int blur, int spread, bool inset = false,
                             color_v c = color_v::literal(0, 0, 0)) {
        tool::handle<html::shadow_def> d(new html::shadow_def());
        d->x = px(x), d->y = px(y), d->blur = px(blur), d->spread = px(spread);
        d->kind = inset ? 1 : 0;
        d->color = c;
        st->box_shadow = d.get();
        return *d;
    }
    html::shadow_cache& cache() { return v.shadows(); }
    // The alpha of one pixel after painting the shadow for `box`.
    static unsigned alpha(raster_surface& s, int x, int y) { return s.at(x, y) >> 24; }
};

TEST_F(box_shadows, small_boxes_render_whole_large_ones_nine_sliced_and_reused) {
    shadow(0, 0, 20, 0);
    raster_surface s(700, 500);
    st->draw_box_shadow(v, s.g.get(), recti(100, 100, 110, 110), recti(), nullptr);
    ASSERT_EQ(cache().size(), 1);
    html::box_shadow_params whole;
    whole.blur = 20, whole.color = 0xFF000000u, whole.size = {10, 10};
    gool::shadow_bitmap* b = cache().find(whole);
    ASSERT_TRUE(b) << "keyed by the box itself";
    EXPECT_EQ(b->dim(), gool::sizei(10 + 2 * 20, 10 + 2 * 20));
    EXPECT_EQ(b->outsets[0], -20);

    st->draw_box_shadow(v, s.g.get(), recti(100, 100, 500, 400), recti(), nullptr);
    html::box_shadow_params sliced = whole;
    // 20 + 82 = 102 on both axes: neither 400 nor 300 enters the key, which is why the 500 wide
    // box below finds the same entry.
    sliced.size = {102, 102}; // 20 + |0 + 0 + 80 + 2|
    EXPECT_TRUE(cache().find(sliced));
    const uint64_t misses = cache().misses;
    st->draw_box_shadow(v, s.g.get(), recti(100, 100, 600, 400), recti(), nullptr);
    EXPECT_EQ(cache().misses, misses) << "500 × 300 reuses the 400 × 300 bitmap";
    EXPECT_EQ(cache().size(), 2);
    // Far inside the box nothing is painted; just outside the shadow is dense.
    EXPECT_EQ(alpha(s, 300, 250), 0u);
    // Both large boxes share the left edge at 100, so x = 98 has been painted twice; 602 lies
    // beside the last box alone.
    EXPECT_GT(alpha(s, 98, 250), 100u);
    EXPECT_GT(alpha(s, 598 + 4, 250), 0u);
}

TEST_F(box_shadows, an_outer_shadow_leaves_the_box_interior_transparent) {
    shadow(3, 3, 4, 0, false, color_v::literal(255, 0, 0));
    raster_surface s(100, 100);
    st->draw_box_shadow(v, s.g.get(), recti(20, 20, 60, 60), recti(), nullptr);
    for (int y = 20; y < 60; y += 3)
        for (int x = 20; x < 60; x += 3) ASSERT_EQ(s.at(x, y), 0u) << x << "," << y;
    // The shadow covers 23 to 63 before blurring, so x = 62 is outside the box, which ends at 60,
    // but still under the shadow.
    EXPECT_GT(alpha(s, 62, 40), 0u) << "beside the box, shifted by the offset";
    EXPECT_EQ(s.at(62, 40) & 0x0000FFFFu, 0u) << "red only";
}

TEST_F(box_shadows, negative_spread_shrinks_the_blur_and_weakens_it) {
    html::box_shadow_params thin, plain;
    thin.blur = 10, thin.spread = -5, thin.color = 0xFF000000u, thin.size = {40, 40};
    plain = thin;
    plain.blur = 5, plain.spread = 0;
    auto a = html::generate_shadow_outer(v, thin, false, false), b = html::generate_shadow_outer(v, plain, false, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->dim(), gool::sizei(50, 50)) << "blurred with radius 5";
    // Row 25, column 3 of a 50 pixel wide bitmap: the box starts at column 5, so this is in the
    // faded margin. The same index fits plain because its radius is 5 as well.
    const unsigned pa = a->get_bits().pixels[25 * 50 + 3] >> 24, pb = b->get_bits().pixels[25 * 50 + 3] >> 24;
    ASSERT_GT(pb, 0u);
    EXPECT_NEAR(double(pa) / pb, 10.0 / 15.0, 0.06);

    // A spread below -blur: no negative radius, an empty box draws nothing.
    shadow(0, 0, 10, -30);
    // 30 off each side of a 40 pixel box leaves 40 - 60 = -20, that is, no box.
    raster_surface s(60, 60);
    st->draw_box_shadow(v, s.g.get(), recti(10, 10, 50, 50), recti(), nullptr);
    EXPECT_EQ(s.at(8, 30), 0u);
    html::box_shadow_params odd = thin;
    odd.spread = -12; // blur + spread < 0
    auto c = html::generate_shadow_outer(v, odd, false, false);
    ASSERT_TRUE(c);
    // The radius 10 - 12 = -2 is held at 0; taken as it is, it would give 36 instead of 40.
    EXPECT_EQ(c->dim(), gool::sizei(40, 40));
}

TEST_F(box_shadows, an_inset_shadow_stays_inside_the_padding_edge) {
    shadow(0, 0, 4, 0, true);
    raster_surface s(60, 60);
    st->draw_box_shadow(v, s.g.get(), recti(10, 10, 50, 50), recti(5, 5, 5, 5), nullptr);
    // Border widths of 5 put the padding box at 15 to 45, so x = 12 is on the border and 16 just
    // inside.
    EXPECT_EQ(s.at(12, 30), 0u) << "over the border";
    EXPECT_GT(alpha(s, 16, 30), alpha(s, 30, 30)) << "dense at the padding edge, fading inward";
    EXPECT_GT(alpha(s, 16, 30), 0u);
}

TEST_F(box_shadows, the_cache_empties_before_its_thirty_third_bitmap) {
    html::shadow_cache c;
    tool::handle<gool::shadow_bitmap> b(new gool::shadow_bitmap(gool::sizei(1, 1), true));
    html::box_shadow_params p;
    for (int i = 0; i < 32; ++i) {
        p.blur = i;
        c.store(p, b.get());
    }
    EXPECT_EQ(c.size(), 32);
    p.blur = 100;
    c.store(p, b.get());
    EXPECT_EQ(c.size(), 1);
    EXPECT_TRUE(c.find(p));
    p.blur = 0;
    EXPECT_FALSE(c.find(p));
}

TEST_F(box_shadows, corner_radii_fit_the_box) {
    gool::sizei tl(80, 10), tr(80, 10), br(0, 0), bl(0, 0);
    // The top radii add up to 160 on a side of 100, and the one factor 0.625 applies to both axes:
    // 80 becomes 50 and 10 becomes 6.25, cut to 6. The sizes are changed in place.
    html::fit_corner_radii(tl, tr, br, bl, gool::sizei(100, 100));
    EXPECT_EQ(tl, gool::sizei(50, 6)) << "scaled by 100/160";
    EXPECT_EQ(tr, gool::sizei(50, 6));
}

} // namespace

} // namespace box_shadows_test
