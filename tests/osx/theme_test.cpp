/*
 * Checks the platform theme in two ways: an instance made directly answers for part images,
 * metrics and stretching sections, and the shared current theme is followed through install,
 * release and renewal. The images draw nothing, yet is_expandable still gives section margins and
 * modes for some of them.
 */
#include <gtest/gtest.h>
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "osx/theme.h"

namespace theme_test {

using gool::theme;

TEST(platform_theme, parts_metrics_and_expansion) {
    tool::handle<gool::theme_osx> t = new gool::theme_osx();
    // 0 and 216 lie just outside the ids that have an image; 215, checked below, still has one.
    EXPECT_FALSE(t->get_image_impl(0));
    EXPECT_FALSE(t->get_image_impl(216));
    tool::handle<gool::image> a = t->get_image_impl(45), b = t->get_image_impl(45);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(t->get_image_impl(215));

    EXPECT_EQ(t->scrollbar_width(), 16);
    EXPECT_EQ(t->scrollbar_height(), 16);
    EXPECT_EQ(t->small_icon_width(), 18);
    EXPECT_EQ(t->small_icon_height(), 18);
    EXPECT_EQ(t->border_width(), 1);
    EXPECT_EQ(t->border_3d_width(), 2);

    // An image that draws nothing: transparent, 0 × 0, no bitmap.
    EXPECT_TRUE(a->is_transparent());
    EXPECT_EQ(a->dim(), gool::sizei(0, 0));
    // The corners come in reverse on x: 4 − 10 is −6 and counts as 6, and 26 − 20 is 6.
    EXPECT_EQ(a->dim_for_area(gool::recti(10, 20, 4, 26)), gool::sizei(6, 6));
    EXPECT_FALSE(a->get_bitmap(nullptr, gool::sizei(8, 8)));
    a->draw(nullptr, gool::recti(0, 0, 8, 8), gool::recti(0, 0, 8, 8), 255); // no graphics needed
    a->drop_cache();

    struct { unsigned id; int margin; int modes[4]; int mode; } table[] = {
        {45, 4, {1, 2, 2, 1}, 2},  // button-normal
        {17, 2, {2, 1, 1, 2}, 2},  // v-scrollbar-base
        {15, 3, {1, 1, 1, 1}, 1},  // edit-selected
        {90, 3, {2, 2, 2, 2}, 2},  // tooltip-standard
        {62, 10, {1, 1, 1, 1}, 1}, // tab-panel
    };
    for (auto& row : table) {
        gool::SECTION_DEFS d;
        // img is a plain pointer from a temporary handle, so it counts on the theme holding the
        // image too.
        auto* img = static_cast<gool::theme_image_osx*>(t->get_image_impl(row.id).get());
        ASSERT_TRUE(gool::is_expandable(img, d)) << row.id;
        EXPECT_EQ(d.margins, gool::recti(row.margin, row.margin, row.margin, row.margin));
        int modes[4] = {d.top_bottom, d.left_right, d.spare_a, d.spare_b};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(modes[i], row.modes[i]) << row.id;
        EXPECT_EQ(d.center, row.mode) << row.id;
    }
    gool::SECTION_DEFS untouched;
    // A marker value: when the answer is false, the caller's sections must stay as they were.
    untouched.top_bottom = 7;
    EXPECT_FALSE(gool::is_expandable(static_cast<gool::theme_image_osx*>(t->get_image_impl(78).get()), untouched));
    EXPECT_EQ(untouched.top_bottom, 7);
    EXPECT_FALSE(gool::is_expandable(nullptr, untouched));
}

TEST(platform_theme, the_current_theme_is_made_renewed_and_released) {
    osx::install_theme();
    theme* first = theme::current(theme::GET);
    ASSERT_TRUE(dynamic_cast<gool::theme_osx*>(first));
    EXPECT_EQ(theme::current(theme::GET), first);
    EXPECT_EQ(theme::current(theme::RELEASE), nullptr);
    // GET only looks and answers null after RELEASE, while the call without an argument below
    // still gives a theme. The pointer in first is not used from the release on.
    EXPECT_EQ(theme::current(theme::GET), nullptr);
    EXPECT_TRUE(theme::current()); // theme images still have a theme to ask
    theme* renewed = theme::current(theme::RENEW);
    EXPECT_TRUE(dynamic_cast<gool::theme_osx*>(renewed));
    EXPECT_EQ(theme::current(theme::GET), renewed);

    // Theme images of the platform theme are empty.
    tool::handle<gool::theme_image> button = renewed->get_image("button-normal");
    EXPECT_EQ(button->dim(), gool::sizei(0, 0));
    EXPECT_TRUE(button->is_transparent());
}

} // namespace theme_test
