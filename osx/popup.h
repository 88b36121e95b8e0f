#pragma once
// osx::popup: the platform half of a popup window. It shows the popup's root
// element in a native window of its own (undecorated, outside the window
// manager's lists; with an alpha visual unless the root paints an opaque
// rectangle) and answers the window's geometry from it. Its native handle is
// that desktop window. The back end's popup draws the frames.
// Pointer input goes to the view that shows the root, moved into that view's
// client coordinates, since the root is part of its document; keys stay with
// the owner's window.
#include "html/view/popup.h"
#include "osx/window.h"
#include "platform/desktop/window.h"

namespace osx {

class popup : public html::popup, public desktop::window_sink {
public:
    popup();
    ~popup() override;

    // The script and host passport: "window" with "performMove" and "performSize".
    eom_passport_t* asset_get_passport() override;

    // Makes the native window when there is none (transparent or opaque,
    // owned by `owner` when given), places it at the screen rectangle and
    // shows it; false when the back end cannot make a window.
    bool show_at(const html::recti& r, bool transparent, desktop::window* owner = nullptr);
    // Closes the native window; the popup is detached from it.
    void dismiss() override;
    // Stays above the native window of `parent` (a view or another popup);
    // a detached popup (mode 3) stays on its own.
    void set_parent_window(html::iwindow* parent) override;
    desktop::window* native_window() const { return win.get(); }

    // --- Geometry through the native window, else the popup's own record.
    html::pointi screen_pos() override;
    html::pointi client_screen_pos() override;
    html::pointi cursor_pos() override;
    html::sizei client_dim() override;
    html::sizei window_dim() override;
    void invalidate(const html::recti& r) override;
    void update() override;
    html::recti screen_workarea() override;
    bool is_window_visible() override;
    float backing_scale_factor() override;
    html::recti frame{0, 0, 300, 150};

    // --- Window notifications.
    void on_draw(void* ctx, const desktop::recti& dirty) override;
    bool on_close_request() override { return true; }
    void on_closed() override;
    void on_focus(bool in) override {}
    void on_state(unsigned old_state, unsigned new_state) override {}
    void on_configure(bool moved, bool resized) override;
    void on_scale_changed() override { refresh_rect(html::recti()); }
    bool on_input(const desktop::input& in) override;
    void on_preedit(tool::wchars text) override {}
    void on_commit(tool::wchars text) override {}
    // A press outside the application ends the view's menus, as one on the
    // page does.
    void on_press_outside() override;

private:
    tool::handle<desktop::window> win;
    click_counter clicks;
};

} // namespace osx
