/*
 * Checks screen counts, rectangles and resolution as derived from a headless desktop whose monitor
 * list the tests edit. Each test that needs a desktop installs it first with desktop::use, and the
 * query functions then read from it. Rectangles are given as left, top, right, bottom.
 */
#include <gtest/gtest.h>
#include "gool/resolution_provider.h"
#include "osx/screens.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "xgl/application.h"

namespace screens_test {

namespace {

using html::recti;

desktop::screen monitor(recti m, recti work, float scale = 1) {
    desktop::screen s;
    s.monitor = m;
    s.workarea = work;
    s.scale = scale;
    return s;
}

} // namespace

TEST(screens, the_headless_desktop) {
    desktop::use(new desktop::headless());
    EXPECT_EQ(html::number_of_screens(), 1);
    html::screen_info info;
    ASSERT_TRUE(html::get_screen_info(0, info));
    EXPECT_EQ(info.monitor, recti(0, 0, 1920, 1080));
    EXPECT_EQ(info.workarea, recti(0, 0, 1920, 1080));
    EXPECT_TRUE(info.is_primary);
    EXPECT_EQ(info.ppi, gool::sizei(96, 96));
    EXPECT_EQ(osx_screen_dim(), gool::sizei(1920, 1080));

    // A bad index, past the end or negative, returns false and leaves the caller's structure as it
    // was; the preset name would reveal a write.
    html::screen_info untouched;
    untouched.name = u"kept";
    EXPECT_FALSE(html::get_screen_info(1, untouched));
    EXPECT_FALSE(html::get_screen_info(-1, untouched));
    EXPECT_EQ(tool::string(untouched.name), tool::string(tool::chars("kept")));
    EXPECT_EQ(untouched.monitor, recti());
}

TEST(screens, work_areas_by_centre) {
    tool::handle<desktop::headless> d(new desktop::headless());
    d->monitors.push(monitor({1920, 0, 3200, 1024}, {1920, 24, 3200, 1024}, 2));
    desktop::use(d);
    // The centre (2050, 150) lies on the second monitor, so its work area comes back, starting 24
    // below the monitor's top. The next centre, (30, 30), lies on the first.
    EXPECT_EQ(osx_screen_workarea({2000, 100, 2100, 200}), recti(1920, 24, 3200, 1024));
    EXPECT_EQ(osx_screen_workarea({10, 10, 50, 50}), recti(0, 0, 1920, 1080));
    EXPECT_EQ(osx_screen_workarea({-900, -900, -500, -500}), recti(0, 0, 1920, 1080)); // on no screen
    html::screen_info second;
    ASSERT_TRUE(html::get_screen_info(1, second));
    EXPECT_FALSE(second.is_primary);
    EXPECT_EQ(second.ppi, gool::sizei(192, 192));

    // The handle d shares the installed desktop, so this edit takes effect at once. With no
    // monitors, size and work area fall back to 1000 by 1000 while the count is honestly 0.
    d->monitors.clear(); // no screen at all
    EXPECT_EQ(osx_screen_dim(), gool::sizei(1000, 1000));
    EXPECT_EQ(osx_screen_workarea({0, 0, 10, 10}), recti(0, 0, 1000, 1000));
    EXPECT_EQ(html::number_of_screens(), 0);
}

TEST(screens, physical_resolution_truncates_the_scale) {
    EXPECT_EQ(osx_physical_pixels_per_inch(1), gool::sizei(96, 96));
    // The base is 96 per inch: 96 * 1.5 = 144, and 96 * 1.25 = 120.
    EXPECT_EQ(osx_physical_pixels_per_inch(1.5f), gool::sizei(144, 144));
    EXPECT_EQ(osx_physical_pixels_per_inch(1.25f), gool::sizei(120, 120));
    EXPECT_EQ(osx_physical_pixels_per_inch(2), gool::sizei(192, 192));
}

TEST(screens, the_desktop_resolution_resets_to_the_main_screen) {
    tool::handle<desktop::headless> d(new desktop::headless());
    d->monitors[0].scale = 1.5f;
    desktop::use(d);
    tool::handle<xgl::application> app(new xgl::application());
    gool::resolution_provider* r = gool::resolution_provider::desktop();
    EXPECT_EQ(r->pixels_per_inch(), gool::sizei(144, 144));
    // Sets a value no screen here has, so the check after the reset can only pass if 144 is read
    // from the main screen again.
    r->pixels_per_inch(gool::sizei(300, 300));
    r->reset_resolution();
    EXPECT_EQ(r->pixels_per_inch(), gool::sizei(144, 144));
}

} // namespace screens_test
