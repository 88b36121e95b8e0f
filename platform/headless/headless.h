#pragma once
// desktop::headless: the desktop when no display opens: one 1920 × 1080
// monitor at scale 1, 24 bits, its work area the whole monitor, no physical
// size, fixed settings and a fixed light colour theme; cursors show nowhere
// (the engine keeps the current one) and there are no file icons. Tests may
// replace the monitors. Windows are headless_window objects; a screen shot
// paints the visible ones, oldest first, over a dark grey desktop. The
// clipboard lives in memory, and drags out of a window go to the drop site
// a test plays.
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include <atomic>
#include <functional>
#include "tool/array.h"

namespace desktop {

class headless : public backend {
public:
    headless();
    const char* name() const override { return "headless"; }
    tool::array<screen> screens() override { return monitors; }
    settings desktop_settings() override { return fixed; }
    bool theme_color(const char* name, uint32_t& argb) override;
    tool::handle<window> create_window(const window_spec& spec, window_sink* sink) override;
    bool screen_shot(int index, pixel_store& out) override;

    // No dialog shows here: the chooser a test installs answers the
    // question (paths, or none to cancel); without one every question is
    // cancelled.
    tool::array<tool::ustring> ask(const file_question& q) override {
        return chooser ? chooser(q) : tool::array<tool::ustring>();
    }
    std::function<tool::array<tool::ustring>(const file_question&)> chooser;
    // The grab is only recorded, with the theme name of its cursor (null
    // for an image cursor).
    bool grab_input(window* w, const cursor_shape* c) override;
    void release_input() override;
    window* grabbed = nullptr;
    const char* grab_cursor = nullptr;
    // System-wide keys are recorded; a key listed in held_elsewhere is
    // refused as another client's. press_key plays the user pressing one:
    // false when nothing holds it.
    bool grab_key(unsigned keycode, unsigned modifiers, key_handler pressed, void* data) override;
    void ungrab_key(unsigned keycode, unsigned modifiers) override;
    bool press_key(unsigned keycode, unsigned modifiers);
    struct key_grab {
        unsigned keycode = 0, modifiers = 0;
        key_handler pressed = nullptr;
        void* data = nullptr;
    };
    tool::array<key_grab> key_grabs;
    tool::array<key_grab> held_elsewhere;
    // The status area holds one recorded icon at a fixed place; click plays
    // the user clicking it.
    class tray : public tray_icon {
    public:
        bool set(const pixel_buffer* image, tool::wchars tooltip) override;
        bool place(recti& out) override {
            out = at;
            return true;
        }
        void click(unsigned buttons, int clicks) { clicked(data, at.s + pointi(8, 8), buttons, clicks); }
        ~tray() override;
        headless* owner = nullptr;
        tray_handler clicked = nullptr;
        void* data = nullptr;
        recti at{1880, 0, 1904, 24};
        tool::handle<tool::resource> image; // the owner of the image's pixels
        tool::ustring tooltip;
    };
    tool::handle<tray_icon> create_tray_icon(tray_handler clicked, void* data) override;
    tray* tray_shown = nullptr; // the icon showing, not counted

    // The in-memory clipboard: what the last write offered.
    tool::array<tool::string> clipboard_targets() override;
    bool clipboard_read(tool::chars target, tool::array<unsigned char>& out) override;
    bool clipboard_write(const transfer_list& offer) override {
        clipboard = offer;
        return true;
    }
    transfer_list clipboard;
    // Plays the place where a drag out of a window ends: it gets what the
    // window offers, the allowed actions, the icon and its hot spot, and
    // answers the action done (0 when it takes nothing). Without one no drop
    // site takes the data.
    std::function<int(const transfer_list& offer, unsigned actions, const pixel_buffer* icon, pointi hot)> drop_site;

    // The window's close button was pressed from outside
    // (headless_window::press_close_button) and the loop has not handled it.
    bool close_requested(window* w) override;

    tool::array<screen> monitors;
    settings fixed;
    // The open windows, oldest first (not counted: a window leaves on closing).
    tool::array<class headless_window*> windows;
    // Windows draw what is marked frame_ms after the first mark, and all of
    // their area at once when shown, as a window system asks them to; off for
    // tests, which draw with update and draw.
    bool draws_frames = false;
    static constexpr unsigned frame_ms = 16;
};

} // namespace desktop
