/*
 * Resolves system colour ids to ARGB values, from a few fixed answers or from the desktop theme
 * through a table of theme colour names. Theme lookups ask the desktop back end first and a
 * headless one second, and an unknown id gives a value with zero alpha. The accent colour is
 * computed from the theme's selection colour. Installing sets the hook through which the graphics
 * layer asks for these colours.
 */
#include "osx/system_colors.h"
#include <algorithm>
#include <mutex>
#include "gool/color.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"

namespace gool {

namespace {

// Each id's nearest named colour of the theme.
struct named {
    unsigned id;
    const char* name;
};
// Keyed by the low byte of the id; the first matching row wins.
const named theme_names[] = {
    {SC_DESKTOPBACKGROUND, "theme_bg_color"},     {SC_ACTIVECAPTION, "theme_bg_color"},
    {SC_WINDOW, "theme_base_color"},              {SC_WINDOWTEXT, "theme_fg_color"},
    {SC_ACTIVECAPTIONTEXT, "theme_fg_color"},     {SC_APPWORKSPACE, "theme_bg_color"},
    {SC_HIGHLIGHT, "theme_selected_bg_color"},    {SC_HIGHLIGHTTEXT, "theme_selected_fg_color"},
    {SC_THREEDFACE, "theme_bg_color"},            {SC_THREEDSHADOW, "borders"},
    {SC_GRAYTEXT, "insensitive_fg_color"},        {SC_THREEDTEXT, "theme_fg_color"},
    {SC_INACTIVECAPTIONTEXT, "theme_fg_color"},   {SC_THREEDHIGHLIGHT, "theme_base_color"},
    {SC_THREEDDARKSHADOW, "borders"},             {SC_THREEDLIGHT, "theme_base_color"},
    {SC_INACTIVECAPTION, "theme_bg_color"},       {SC_SCROLLBAR, "theme_bg_color"},
    {SC_THREEDLIGHTSHADOW, "theme_base_color"},   {SC_MENUHIGHLIGHT, "theme_selected_bg_color"},
    {SC_MENUHIGHLIGHTTEXT, "theme_selected_fg_color"}, {SC_WINDOWBORDER, "borders"},
    {SC_GRIDCOLOR, "borders"},
};

// Zero alpha tells this apart from theme colours, which are forced opaque.
const uint32_t no_color = 0x00FFFFFF;

// The theme's colour, opaque; from the fixed light theme when the back end
// has none of that name (or there is no back end yet).
uint32_t theme_color(const char* name) {
    uint32_t c = 0;
    desktop::backend* b = desktop::current();
    if (!b || !b->theme_color(name, c)) {
        // Made on first need and kept for later lookups.
        static desktop::headless fallback;
        if (!fallback.theme_color(name, c)) return no_color;
    }
    // Whatever alpha the back end reports is replaced by 0xFF.
    return 0xFF000000 | (c & 0xFFFFFF);
}

} // namespace

uint32_t accent_of(uint32_t selection) {
    hsv in;
    in.set(uint8_t(selection >> 16), uint8_t(selection >> 8), uint8_t(selection));
    hsv out;
    // Keeps the hue below 360, the end of the colour circle.
    out.h = std::clamp(in.h, 0.0f, 359.99f);
    // A grey has no useful hue, so it stays grey at half its brightness. Other colours keep hue
    // and brightness and get a saturation of 0.8: pure blue becomes a slightly paler blue.
    if (in.s < 0.001f) {
        out.s = 0;
        out.v = std::clamp(in.v * 0.5f, 0.0f, 1.0f);
    } else {
        out.s = 0.8f;
        out.v = std::clamp(in.v, 0.0f, 1.0f);
    }
    uint8_t r, g, b;
    out.get(r, g, b);
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

uint32_t osx_sys_color(unsigned id) {
    switch (id) {
    case 0xFF000000 | SC_INFOTEXT: return 0xFF000000;
    case 0xFF000000 | SC_INFOBACKGROUND: return 0xFFFAF9C7;
    case 0xFF000000 | SC_WINDOW_ACCENT_COLOR: return accent_of(theme_color("theme_selected_bg_color"));
    // Has no 0xFF000000 prefix, so it must be answered before the prefix test below rejects it.
    case 0x7FFF: return 0xFFFF7F00;
    }
    if ((id & 0xFFFFFF00) != 0xFF000000) return no_color;
    for (const auto& n : theme_names)
        if (n.id == (id & 0xFF)) return theme_color(n.name);
    return no_color;
}

uint32_t xcolor(unsigned id) {
    uint32_t c = osx_sys_color(id);
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Swaps red and blue and inverts alpha, so opaque becomes 0: 0xFFFAF9C7 gives 0x00C7F9FA, and
    // the no-colour value 0x00FFFFFF gives 0xFFFFFFFF.
    return (255 - a) << 24 | b << 16 | g << 8 | r;
}

} // namespace gool

namespace osx {

void install_system_colors() {
    static std::once_flag once;
    // Repeated or concurrent calls set the hook once, so a later call does not overwrite a hook
    // changed in between.
    std::call_once(once, [] { gool::get_current_system_color = gool::osx_sys_color; });
}

} // namespace osx
