/*
 * Keeps in plain fields what a desktop would otherwise be asked to do, so that a caller can read
 * it back. Key grabs are entries in a list that press_key searches to call the stored handler, and
 * the clipboard is searched by target name. The grabbed window and the tray icon showing are bare
 * pointers that do not keep their objects alive.
 */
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
    // The match is exact and case-sensitive; an unknown name leaves argb as it was.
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

bool headless::grab_input(window* w, const cursor_shape* c) {
    if (!w) return false;
    grabbed = w;
    grab_cursor = c ? c->name : nullptr;
    return true;
}

void headless::release_input() {
    grabbed = nullptr;
    grab_cursor = nullptr;
}

// A null image or an empty tip leaves the earlier one in place, so either can be changed alone.
bool headless::tray::set(const pixel_buffer* img, tool::wchars tip) {
    if (img) image = img->owner;
    if (tip.length) tooltip = tip;
    return true;
}

headless::tray::~tray() {
    // A newer icon may have taken over tray_shown; the older one going away must not clear it.
    if (owner && owner->tray_shown == this) owner->tray_shown = nullptr;
}

tool::handle<tray_icon> headless::create_tray_icon(tray_handler clicked, void* data) {
    tool::handle<tray> t(new tray());
    t->owner = this;
    t->clicked = clicked;
    t->data = data;
    tray_shown = t.get();
    return t;
}

bool headless::grab_key(unsigned keycode, unsigned modifiers, key_handler pressed, void* data) {
    for (const key_grab& g : held_elsewhere)
        if (g.keycode == keycode && g.modifiers == modifiers) return false;
    // A second grab of the same pair is refused, even with the same handler, so press_key has one
    // entry to find.
    for (const key_grab& g : key_grabs)
        if (g.keycode == keycode && g.modifiers == modifiers) return false;
    key_grabs.push(key_grab{keycode, modifiers, pressed, data});
    return true;
}

void headless::ungrab_key(unsigned keycode, unsigned modifiers) {
    // Counting down keeps the indexes still to be visited right after a removal.
    for (int i = key_grabs.size(); i-- > 0;)
        if (key_grabs[i].keycode == keycode && key_grabs[i].modifiers == modifiers) key_grabs.remove(i);
}

bool headless::press_key(unsigned keycode, unsigned modifiers) {
    for (const key_grab& g : key_grabs)
        if (g.keycode == keycode && g.modifiers == modifiers) {
            const key_grab hit = g; // the handler may let the key go
            hit.pressed(hit.data);
            return true;
        }
    return false;
}

} // namespace desktop
