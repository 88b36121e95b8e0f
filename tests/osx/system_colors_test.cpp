/*
 * Checks how numeric system colour ids turn into colours: fixed values, values read from the
 * desktop theme, and an accent computed from the selection colour. Ids without a colour give
 * transparent white. The desktop installed by desktop::use supplies the theme, so it has to be in
 * place before a colour is asked for, and these tests uninstall it at the end.
 */
#include <gtest/gtest.h>
#include "gool/color.h"
#include "osx/system_colors.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"

namespace system_colors_test {

namespace {

// The headless desktop with the selection colour chosen by the test.
class tinted : public desktop::headless {
public:
    explicit tinted(uint32_t selection) : selection(selection) {}
    // Replaces a single theme entry and passes other names to the headless theme, so the remaining
    // colours stay as they are there.
    bool theme_color(const char* name, uint32_t& argb) override {
        if (std::string(name) != "theme_selected_bg_color") return headless::theme_color(name, argb);
        argb = selection;
        return true;
    }
    uint32_t selection;
};

} // namespace

TEST(system_colors, fixed_values_and_ids_without_colour) {
    desktop::use(new desktop::headless());
    struct { unsigned id; uint32_t argb; } table[] = {
        {0xFF000018, 0xFFFAF9C7}, {0xFF000017, 0xFF000000}, {0x7FFF, 0xFFFF7F00},
        {0xFF000003, 0x00FFFFFF}, {0xFF000021, 0x00FFFFFF}, {0xFF000027, 0x00FFFFFF},
        {0xFF000028, 0x00FFFFFF}, {0xFF000004, 0x00FFFFFF}, {0xFF0000FF, 0x00FFFFFF},
        {0x12, 0x00FFFFFF},       {0xFE00000D, 0x00FFFFFF},
        // From the light theme of the headless desktop.
        {0xFF000005, 0xFFFFFFFF}, {0xFF000008, 0xFF2E3436}, {0xFF00000D, 0xFF3584E4}, {0xFF000011, 0xFF929595},
    };
    for (auto& row : table) EXPECT_EQ(gool::osx_sys_color(row.id), row.argb) << std::hex << row.id;
    EXPECT_EQ(gool::xcolor(0xFF000027), 0xFFFFFFFFu); // fully transparent white
    // xcolor also inverts alpha: 0xFFFF7F00 has alpha FF and becomes 0x00007FFF, with 00 meaning
    // opaque.
    EXPECT_EQ(gool::xcolor(0x7FFF), 0x00007FFFu);     // red and blue swapped, opaque
    desktop::use(nullptr);
}

TEST(system_colors, the_accent_follows_the_selection) {
    desktop::use(new tinted(0xFF808080)); // grey: half its brightness, still grey
    uint32_t grey = gool::osx_sys_color(0xFF000026);
    EXPECT_EQ(grey >> 24, 0xFFu);
    // 0x80 is 128 and half of it is 64; the tolerance of 1 allows for rounding in the colour
    // conversion.
    EXPECT_NEAR(double(grey & 0xFF), 64, 1);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    desktop::use(new tinted(0xFF3584E4)); // its hue at saturation 0.8, same brightness
    uint32_t accent = gool::osx_sys_color(0xFF000026);
    gool::hsv h;
    h.set(uint8_t(accent >> 16), uint8_t(accent >> 8), uint8_t(accent));
    // The selection's own saturation is (228 - 53) / 228, about 0.77, so 0.8 shows that it was
    // replaced. Brightness stays at 228 / 255, and the hue is 240 - 60 * 79 / 175, about 213.
    EXPECT_NEAR(h.s, 0.8, 0.01);
    EXPECT_NEAR(h.v, 0xE4 / 255.0, 0.01);
    EXPECT_NEAR(h.h, 213, 1.5);
    EXPECT_EQ(gool::accent_of(0xFF000000), 0xFF000000u);
    desktop::use(nullptr);
}

TEST(system_colors, the_platform_installs_the_hook) {
    desktop::use(new desktop::headless());
    osx::install_system_colors();
    // The same value as in the table above, now reached through the general lookup once the hook
    // is installed.
    EXPECT_EQ(gool::get_current_system_color(0xFF000018), 0xFFFAF9C7u);
    gool::color_v window = gool::color_v::system(gool::SC_WINDOW);
    EXPECT_EQ(window.to_argb(), 0xFFFFFFFFu);
    desktop::use(nullptr);
}

} // namespace system_colors_test
