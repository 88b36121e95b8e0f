#include "platform/headless/headless.h"
#include <cstring>

namespace desktop {

headless::headless() {
    screen s;
    s.monitor = s.workarea = recti(0, 0, 1920, 1080);
    monitors.push(s);
}

bool headless::theme_color(const char* name, uint32_t& argb) {
    // A light theme's named colours.
    static const struct {
        const char* name;
        uint32_t argb;
    } colors[] = {
        {"theme_bg_color", 0xFFF6F5F4},          {"theme_fg_color", 0xFF2E3436},
        {"theme_base_color", 0xFFFFFFFF},        {"theme_selected_bg_color", 0xFF3584E4},
        {"theme_selected_fg_color", 0xFFFFFFFF}, {"insensitive_fg_color", 0xFF929595},
        {"borders", 0xFFCDC7C2},
    };
    for (const auto& c : colors)
        if (std::strcmp(c.name, name) == 0) {
            argb = c.argb;
            return true;
        }
    return false;
}

tool::array<tool::string> headless::clipboard_targets() {
    tool::array<tool::string> out;
    for (const transfer& t : clipboard) out.push(t.target);
    return out;
}

bool headless::clipboard_read(tool::chars target, tool::array<unsigned char>& out) {
    for (const transfer& t : clipboard)
        if (t.target.chars() == target) {
            out = t.bytes;
            return true;
        }
    return false;
}

bool headless::grab_input(window* w, gool::cursor* c) {
    if (!w) return false;
    grabbed = w;
    grab_cursor = c;
    return true;
}

void headless::release_input() {
    grabbed = nullptr;
    grab_cursor = nullptr;
}

} // namespace desktop
