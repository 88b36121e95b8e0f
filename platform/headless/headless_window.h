#pragma once
// desktop::headless_window: an off-screen top-level window. It models what a
// window manager would do (states, maximising to the work area, full screen
// over the monitor, closing after asking) and keeps the pixels presented to
// it; tests read its fields and play the user through its feed operations.
#include "platform/desktop/menu.h"
#include "platform/desktop/window.h"
#include "tool/array.h"
#include <atomic>

namespace desktop {

class headless;

class headless_window : public window {
public:
    headless_window(headless* owner, const window_spec& spec, window_sink* s);
    ~headless_window() override;

    recti frame() override { return frame_rect; }
    recti client_rect() override;
    recti decoration() override { return frame_insets; }
    void set_frame(const recti& r) override;
    // With draws_frames the whole client area is drawn when shown, at the
    // loop's next pass, as on mapping.
    void show() override;
    void hide() override { visible = false; }
    bool is_visible() override { return visible && !closed; }
    unsigned state() override { return state_bits; }
    void minimize(bool on) override { set_state(window_state::minimized, on); }
    void maximize(bool on) override;
    void set_fullscreen(bool on) override;
    void activate() override { visible = true; }
    // The window goes to the top of the stack (the end of the back end's list).
    void raise() override;
    void set_title(tool::wchars text) override { caption = text; }
    tool::ustring title() override { return caption; }
    void set_resizable(bool on) override { spec.resizable = on; }
    bool resizable() override { return spec.resizable; }
    void set_keep_above(bool on) override { spec.keep_above = on; }
    void set_decorated(bool on) override { spec.decorated = on; }
    void set_size_hints(sizei min, sizei max, float ratio) override {
        min_size = min;
        max_size = max;
        aspect = ratio;
    }
    void set_functions(bool min, bool max) override {
        can_minimize = min;
        can_maximize = max;
    }
    void set_urgent(bool on) override { urgent = on; }
    // Nothing moves a window for the user here: the engine's own move runs.
    bool begin_move() override { return false; }
    // Records the edge the user would drag.
    bool begin_resize(int edge) override {
        resize_edge = edge;
        return true;
    }
    // Counts the window menus the window manager would show.
    bool show_window_menu() override {
        ++window_menus;
        return true;
    }
    void set_transient_for(window* o) override { spec.transient_for = o; }
    bool set_transparent(bool on) override { return spec.rgba = on; }
    void place_child(void* view, const recti& r, bool shown) override;
    void set_modal(window* o, bool on) override {
        modal = on;
        modal_for = on ? o : nullptr;
    }
    bool set_icon(const pixel_buffer* image) override;
    // Only kept: no menu bar takes room from the client area here.
    void set_menu_bar(menu* bar) override;
    void close(bool force) override;
    void invalidate(const recti& r) override;
    void update() override;
    void present(void* ctx, raster::image* img, const recti& r) override;
    int scale() override { return device_scale; }
    pointi pointer() override { return pointer_pos; }
    // Inside the frame of a visible window that no window opened later covers.
    bool is_at(pointi p) override;
    void enable_ime(bool on) override { ime_enabled = on; }
    // There is no input method here: a test says whether it takes keys.
    bool filter_key(const input&) override { return ime_enabled && ime_takes_keys; }

    // --- The user and the window manager, played by tests.
    // Hands the offer to the back end's drop site.
    int drag(const transfer_list& offer, unsigned actions, const pixel_buffer* icon, pointi hot) override;

    bool feed(const input& in) { return sink && sink->on_input(in); }
    // A drag from elsewhere over the window, as the desktop reports it.
    bool drag_over(drag_phase phase, const transfer_list* offer, pointi pos, unsigned& actions) {
        return sink && sink->on_drag(phase, offer, pos, actions);
    }
    void preedit(tool::wchars text) { if (sink) sink->on_preedit(text); }
    void commit(tool::wchars text) { if (sink) sink->on_commit(text); }
    // The close button: asks the sink, closes when it agrees.
    void request_close() { close(false); }
    // The close button pressed while the loop may be busy, from any thread:
    // the request waits on the main context until the loop turns, as the
    // window manager's message waits in the display's queue.
    void press_close_button();
    // Presses whose requests the loop has not handled yet.
    std::atomic<int> closes_waiting{0};
    void set_focus(bool in) { if (sink) sink->on_focus(in); }
    void set_scale(int s);
    // Paints what is marked (the whole client area when nothing is).
    void draw();

    window_spec spec;
    recti frame_rect;
    recti frame_insets;      // the decoration; none unless a test sets it
    bool visible = false;
    bool closed = false;
    unsigned state_bits = 0;
    int device_scale = 1;
    bool ime_enabled = true;
    bool ime_takes_keys = false;
    tool::ustring caption;
    sizei min_size, max_size; // the size hints, 0: none
    float aspect = 0;
    bool can_minimize = true, can_maximize = true;
    bool urgent = false;
    int resize_edge = 0; // the last begin_resize
    int window_menus = 0; // show_window_menu calls
    bool modal = false;
    window* modal_for = nullptr;
    pointi pointer_pos;
    recti dirty;
    tool::array<recti> invalidations; // every invalidate, in order
    // The host views placed over the client area, with their last frame.
    struct child {
        void* view;
        recti frame;
        bool shown;
    };
    tool::array<child> children;
    const child* child_of(void* view) const {
        for (const child& c : children)
            if (c.view == view) return &c;
        return nullptr;
    }
    tool::handle<raster::image> pixels; // what was presented, client-sized
    bool pixels_borrowed = false;       // pixels is the client image last presented whole
    tool::handle<tool::resource> icon; // the owner of the icon's pixels
    tool::handle<menu> menu_bar;

private:
    headless* owner;
    bool frame_pending = false; // a draw is scheduled (draws_frames)
    static int frame_due(void* self);
    void schedule_frame(unsigned ms);
    recti restore_rect; // the frame before full screen
    void set_state(unsigned bit, bool on);
    void resized(const recti& old_client);
};

} // namespace desktop
