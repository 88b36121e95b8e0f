// Native windows on the headless desktop: creation, closing, input
// translation, window notifications and states, geometry, platform media
// variables. The engine window objects are recording views.
#include <gtest/gtest.h>
#include <algorithm>
#include <glib.h>
#include <string>
#include <vector>
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/view/window_params.h"
#include "osx/application.h"
#include "osx/screens.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/cairo/image.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "tool/value.h"
#include "xgl/application.h"
#include "xgl/backend_device.h"
#include "xgl/window.h"
#include "headless_windows.h"

namespace window_test {

namespace {

using desktop::input;

// The temporary tool::string lives until the end of the return statement, so its text is copied
// into the std::string before the buffer goes.
std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// Records every call the native view makes, as text.
class recording_view : public xgl::window {
public:
    explicit recording_view(const html::window_params& p) : xgl::window(p) {}

    // The event source is read inside the call because it only holds while input is being
    // delivered; the mouse test finds it back at 0 after feed(). Returning false reports the event
    // as not handled.
    bool on_mouse(int cmd, unsigned buttons, unsigned alts, html::pointi pt, unsigned source) override {
        char b[96];
        // The buttons are printed as eight hex digits because wheel events carry two signed 16-bit
        // deltas there: FF100078 is -240 in the high half and 120 in the low half.
        snprintf(b, sizeof b, "mouse %d %08X %u %d,%d %u", cmd, buttons, alts, pt.x, pt.y, source);
        seen_source = html::get_current_event_source();
        log.push_back(b);
        return false;
    }
    // Only a key down (cmd 0) can be reported as handled, and only when a test sets
    // handle_key_downs. Releases and characters always return false.
    bool on_key(int cmd, int key, unsigned alts, int code) override {
        char b[64];
        snprintf(b, sizeof b, "key %d %d %u %d", cmd, key, alts, code);
        seen_source = html::get_current_event_source();
        log.push_back(b);
        return cmd == 0 && handle_key_downs;
    }
    bool on_ime_chars(bool finished, tool::wchars text, int, int, int) override {
        log.push_back(std::string("ime ") + (finished ? "final " : "compose ") + utf8(text));
        return true;
    }
    bool handle_gesture(html::gesture& g, unsigned source) override {
        char b[64];
        snprintf(b, sizeof b, "gesture %d %g %g %g %u", g.kind, g.dx, g.dy, g.scale, source);
        seen_source = html::get_current_event_source();
        log.push_back(b);
        return true;
    }
    bool on_activate(int mode) override {
        log.push_back("activate " + std::to_string(mode));
        return true;
    }
    bool on_focus(bool in) override {
        log.push_back(std::string("focus ") + (in ? "1" : "0"));
        return true;
    }
    // Logs the request and then lets the base class carry it out, so the focus test can count
    // presentations by looking for "present 1".
    bool activate(bool bring_to_front) override {
        log.push_back(std::string("present ") + (bring_to_front ? "1" : "0"));
        return xgl::window::activate(bring_to_front);
    }
    void on_size(html::sizei sz) override {
        xgl::window::on_size(sz);
        log.push_back("size " + std::to_string(sz.x) + "x" + std::to_string(sz.y));
    }
    // Logged before the base class runs, so whatever the base call sets off, such as a new size,
    // lands after this entry. on_size does the reverse: base class first, then the entry.
    void on_resolution_changed(gool::sizei ppi) override {
        log.push_back("resolution " + std::to_string(ppi.x) + "x" + std::to_string(ppi.y));
        xgl::window::on_resolution_changed(ppi);
    }
    // Counted instead of logged, so state changes don't disturb the exact log comparisons.
    void on_window_state_changed() override { ++state_notes; }
    // A refusal through may_unload = false vetoes a close request; the reason is logged either
    // way.
    bool ask_unload(html::document*, int reason) override {
        log.push_back("ask " + std::to_string(reason));
        return may_unload;
    }
    // Logs whether the `rendering` flag is up, then fills the whole client area with opaque white.
    // The tests look for that white in the device buffer, the window pixels and the screen shot.
    void paint(html::element*, bool) override {
        char b[64];
        snprintf(b, sizeof b, "paint %d", rendering ? 1 : 0);
        log.push_back(b);
        // The frame's graphics is the surface while the view paints.
        if (gool::graphics* g = surface()) g->fill(gool::argb(0xFFFFFFFF), html::recti(html::pointi(0, 0), client_dim()));
        // Asks for another repaint from inside the current one. The flag must be cleared again by
        // the test, or each frame would ask for the next.
        if (invalidate_while_painting) invalidate(html::recti(0, 0, 10, 10));
    }
    // Loads a document only when the parameters carry markup, so a frame created without any keeps
    // its caption as title. The result is false in both cases.
    bool set_start_content_from(const html::window_params& p) override {
        if (p.html.length) root_doc = html::load_html(this, p.html, tool::string("URL"));
        return false;
    }
    // The default of 255 leaves a script frame not resizable; the dialog in the script frame test
    // sets 1 and becomes resizable.
    void required_frame_attributes(html::frame_attributes& fa) override { fa.resizable = doc_resizable; }
    // Frames paint only a view that has a document.
    void give_document() {
        // sizeof counts the terminating zero, hence the - 1 when the bytes are passed on.
        static const char markup[] = "<html><body></body></html>";
        root_doc = html::load_html(this, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1),
                                   tool::string("URL"));
    }

    // Entries pile up in call order over the whole test; tests with several phases clear the log
    // between them.
    std::vector<std::string> log;
    int state_notes = 0;
    // Starts at -1 and not 0, because 0 is what the event source reads outside input. A test can
    // so tell "never called" from "called without a source".
    int seen_source = -1; // the current event source during the last input call
    bool may_unload = true, handle_key_downs = false, invalidate_while_painting = false;
    int32_t doc_resizable = 255;
};

class native_windows : public osx_test::headless_windows<recording_view> {
protected:
    // A test may already have closed some of its windows, so `made` can hold dead pointers.
    // find_native_view is asked first, using the pointer only as a key, before anything is
    // dereferenced. The base class does its own closing last.
    void close_windows() override {
        for (osx::native_view* nv : made) {
            if (!osx::find_native_view(nv)) continue;
            if (nv->window()) nv->window()->close(true);
            else nv->on_closed(); // a bare view: its host went away
        }
        headless_windows::close_windows();
    }
    // Each view created here is remembered for close_windows. Views made by other calls must be
    // pushed to `made` by hand, as the bare view and the script frames are.
    osx::native_view* window(unsigned flags, const html::recti* r = nullptr) {
        osx::native_view* nv = osx::create_window(flags, r);
        if (nv) made.push_back(nv);
        return nv;
    }
    // Unchecked downcast: it holds only while the engine object behind the native view is a
    // recording_view.
    static recording_view* rec(osx::native_view* nv) { return static_cast<recording_view*>(nv->engine()); }
    // Gives null for a view without a window of its own, such as a child or bare view, so tests on
    // those must not dereference it.
    static desktop::headless_window* hw(osx::native_view* nv) { return static_cast<desktop::headless_window*>(nv->window()); }
    // Runs loop turns until `done` or 2 s passed.
    template <typename F> void turn_until(F done) {
        // g_get_monotonic_time counts microseconds, so 2000000 is the 2 s limit. Running out of
        // time is not reported; the caller has to check its condition again afterwards.
        gint64 end = g_get_monotonic_time() + 2000000;
        while (!done() && g_get_monotonic_time() < end) app->turn();
    }

    std::vector<osx::native_view*> made;
};

// `time` is in milliseconds and, together with the position, decides whether a press counts as a
// repeated click.
input press(unsigned button, uint32_t time, double x = 10, double y = 20, unsigned state = 0) {
    input in;
    in.kind = input::button_press;
    in.button = button;
    in.time = time;
    in.x = x;
    in.y = y;
    in.state = state;
    return in;
}

// The key code and the character are independent, so a test can send a character with a key code
// that maps to no key, as 0x200 does below.
input key(input::kind_t kind, unsigned keycode, char32_t ch, unsigned state = 0) {
    input in;
    in.kind = kind;
    in.keycode = keycode;
    in.unicode = ch;
    in.state = state;
    return in;
}

// The position is fixed at 5,6, which is why every wheel entry in the log ends with that point.
input scroll(input::scroll_t dir, double dx = 0, double dy = 0, bool touchpad = false) {
    input in;
    in.kind = input::scroll;
    in.direction = dir;
    in.dx = dx;
    in.dy = dy;
    in.touchpad = touchpad;
    in.x = 5;
    in.y = 6;
    return in;
}

// Covers what the creation flags do to the native window and to the engine view: a main window, a
// placed one, a child without a window, and a bare hosted view.
TEST_F(native_windows, creation_by_flags) {
    osx::native_view* main = window(0x96);
    ASSERT_NE(main, nullptr);
    desktop::headless_window* w = hw(main);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->is_visible());
    EXPECT_TRUE(w->spec.decorated);
    EXPECT_TRUE(w->spec.resizable);
    EXPECT_FALSE(w->spec.keep_above); // 0x10 has no effect
    // Without a rectangle the client area stays 100 pixels inside each edge of the 1920 by 1080
    // desktop: 1920 - 100 = 1820 and 1080 - 100 = 980.
    EXPECT_EQ(w->client_rect(), html::recti(100, 100, 1820, 980));
    EXPECT_TRUE(main->main());
    EXPECT_EQ(main->engine()->window_type, html::FRAME_WINDOW);
    EXPECT_TRUE(main->engine()->get_resizeable());
    EXPECT_EQ(main->engine()->get_window_state(), 4); // hidden
    EXPECT_EQ(osx::osxview(main), main->engine());
    // osxview accepts any address and yields null for one it doesn't know, here a plain int, as
    // well as for null itself.
    int unknown = 0;
    EXPECT_EQ(osx::osxview(&unknown), nullptr);
    EXPECT_EQ(osx::osxview(nullptr), nullptr);

    html::recti r(100, 100, 500, 400);
    // Rectangles are given by their edges, so 100,100,500,400 makes a client area of 400 by 300.
    osx::native_view* placed = window(0x108, &r);
    EXPECT_EQ(hw(placed)->client_rect(), r);
    EXPECT_EQ(placed->engine()->client_dim(), html::sizei(400, 300));
    EXPECT_FALSE(hw(placed)->spec.decorated);
    EXPECT_TRUE(hw(placed)->spec.keep_above);
    EXPECT_TRUE(hw(placed)->spec.utility);
    EXPECT_FALSE(placed->engine()->get_resizeable());
    EXPECT_FALSE(placed->main());

    // A child gets no native window but still takes its size from the rectangle.
    osx::native_view* child = window(0x1, &r);
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_EQ(child->engine()->window_type, 0); // not started
    EXPECT_EQ(child->engine()->client_dim(), html::sizei(400, 300));

    osx::native_view* bare = osx::create_bare_view(nullptr);
    ASSERT_NE(bare, nullptr);
    // create_bare_view bypasses the fixture's window(), so the view is registered here for
    // teardown.
    made.push_back(bare);
    EXPECT_EQ(bare->window(), nullptr);
    EXPECT_EQ(bare->engine()->window_type, html::HOSTED_VIEW);
    EXPECT_EQ(bare->engine()->client_dim(), html::sizei(400, 300));
    // The new edges 10,20,110,70 resize the view to 100 by 50.
    bare->replace_child(html::recti(10, 20, 110, 70), false);
    EXPECT_EQ(bare->engine()->client_dim(), html::sizei(100, 50));
    EXPECT_FALSE(bare->engine()->is_window_visible());
}

TEST_F(native_windows, closing_the_main_window_ends_the_loop) {
    osx::native_view* other = window(0x6);
    osx::native_view* main = window(0x86);
    // The handles keep the engine views alive after their native views are gone, so `stopped` and
    // the log can still be read below.
    tool::handle<osx::view> other_view(other->engine()), main_view(main->engine());
    // Passed by pointer to a timer callback. It lives on the test's stack, which is fine as long
    // as the timer fires before run() returns.
    struct step {
        desktop::headless_window* w;
        int quit_with;
    };
    // Closing another window does not end the loop; the quit a little later does.
    step close_other{hw(other), 0};
    // Returning false from the callback removes the timer, so each of these fires once.
    g_timeout_add(5, [](gpointer p) -> gboolean { static_cast<step*>(p)->w->request_close(); return false; }, &close_other);
    g_timeout_add(60, [](gpointer a) -> gboolean { static_cast<xgl::application*>(a)->post_quit(3); return false; }, app.get());
    // The code 3 comes from the 60 ms timer, which proves that the loop outlived the close at 5
    // ms.
    EXPECT_EQ(app->run(), 3);
    EXPECT_EQ(osx::find_native_view(other), nullptr);
    EXPECT_TRUE(html::is_set(other_view->stopped));
    EXPECT_EQ(other_view->native_handle(), nullptr);

    step close_main{hw(main), 0};
    g_timeout_add(5, [](gpointer p) -> gboolean { static_cast<step*>(p)->w->request_close(); return false; }, &close_main);
    // If closing the main window failed to end the loop, this would stop it after 2 s with code 9,
    // so the test fails instead of hanging.
    guint guard = g_timeout_add(2000, [](gpointer a) -> gboolean { static_cast<xgl::application*>(a)->post_quit(9); return false; }, app.get());
    EXPECT_EQ(app->run(), 0);
    // The guard has not fired when the loop ends as expected, so it is still attached and must be
    // removed, or it would post a quit later.
    g_source_remove(guard);
    EXPECT_TRUE(html::is_set(main_view->stopped));
    EXPECT_EQ(static_cast<recording_view*>(main_view.get())->log.front(), "ask 0");
}

TEST_F(native_windows, a_refused_close_keeps_the_window) {
    osx::native_view* nv = window(0x6);
    rec(nv)->may_unload = false;
    // A request goes through ask_unload, which answers false here: one "ask 0" entry and the
    // window stays.
    hw(nv)->request_close();
    EXPECT_EQ(rec(nv)->log, std::vector<std::string>{"ask 0"});
    EXPECT_NE(osx::find_native_view(nv), nullptr);
    EXPECT_FALSE(hw(nv)->closed);
    // Closing without asking always closes.
    tool::handle<osx::view> v(nv->engine());
    // may_unload is still false, yet this succeeds because the view isn't asked. The handle is
    // taken first since the native view is gone afterwards.
    EXPECT_TRUE(v->close_window());
    EXPECT_EQ(osx::find_native_view(nv), nullptr);
}

TEST_F(native_windows, mouse_buttons_and_clicks) {
    osx::native_view* nv = window(0x6);
    desktop::headless_window* w = hw(nv);
    // Four presses 100 ms apart give commands 4, 5, 15 and again 4: single, double, triple, then
    // the count starts over. The position 10.7,20.2 is cut to 10,20.
    for (uint32_t t : {1000u, 1100u, 1200u, 1300u}) w->feed(press(1, t, 10.7, 20.2));
    // Only the first button has double clicks: the second press of button 3, and of button 2
    // below, comes 50 ms later and is still command 4. Native button 3 is reported as 2, native
    // button 2 as 4.
    w->feed(press(3, 2000));
    w->feed(press(3, 2050));
    w->feed(press(2, 3000));
    w->feed(press(2, 3050));
    w->feed(press(1, 4000, 10, 20));
    w->feed(press(1, 4100, 30, 20)); // too far for a double click
    w->feed(press(1, 5000));
    w->feed(press(1, 6000)); // too late
    input up = press(3, 7000);
    up.kind = input::button_release;
    w->feed(up);
    input move;
    move.kind = input::motion;
    move.x = 3.9;
    move.y = 4.1;
    // The held button goes into the buttons field as 1, while control (1) and super (16) add up to
    // 17 in the alts field.
    move.state = input::button1 | input::control | input::super;
    w->feed(move);
    // The source is 4 during the call and back at 0 once feed() has returned.
    EXPECT_EQ(rec(nv)->seen_source, 4);
    EXPECT_EQ(html::get_current_event_source(), 0);
    EXPECT_EQ(rec(nv)->log, (std::vector<std::string>{
                                "mouse 4 00000001 0 10,20 4", "mouse 5 00000001 0 10,20 4", "mouse 15 00000001 0 10,20 4",
                                "mouse 4 00000001 0 10,20 4", "mouse 4 00000002 0 10,20 4", "mouse 4 00000002 0 10,20 4",
                                "mouse 4 00000004 0 10,20 4", "mouse 4 00000004 0 10,20 4", "mouse 4 00000001 0 10,20 4",
                                "mouse 4 00000001 0 30,20 4", "mouse 4 00000001 0 10,20 4", "mouse 4 00000001 0 10,20 4",
                                "mouse 3 00000002 0 10,20 4", "mouse 2 00000001 17 3,4 4"}));
}

TEST_F(native_windows, wheel_notches_and_touchpad_gestures) {
    osx::native_view* nv = window(0x6);
    desktop::headless_window* w = hw(nv);
    recording_view* v = rec(nv);
    EXPECT_FALSE(w->feed(scroll(input::smooth, 0.7, -0.4))); // less than a notch
    // A notch is 120. Up is positive in the low half (0078); right is negative in the high half,
    // so two notches are -240, or FF10. Left and down below show the opposite signs, 0078 and
    // FF88.
    w->feed(scroll(input::smooth, 2, -1));                    // two notches right, one up
    w->feed(scroll(input::up));
    w->feed(scroll(input::left));
    w->feed(scroll(input::down));
    // X11 sends no start: the first delta starts a gesture, which here
    // accepts no pan.
    EXPECT_FALSE(w->feed(scroll(input::smooth, 3, 4, true)));
    // Flag 2 lets pans through. The same deltas of 3 and 4 that were refused before now arrive as
    // -90 and -120, scaled by 30 with the sign turned.
    v->gesture_request_flags = 2;
    w->feed(scroll(input::smooth, 3, 4, true));
    input stop = scroll(input::smooth, 0, 0, true);
    stop.is_stop = true;
    w->feed(stop);
    input pinch;
    pinch.kind = input::pinch;
    pinch.phase = input::update;
    pinch.scale = 1.5;
    EXPECT_FALSE(w->feed(pinch)); // zoom not accepted
    // This replaces the pan flag and lets zooms through, so the same pinch is now delivered with
    // its scale of 1.5.
    v->gesture_request_flags = 4;
    w->feed(pinch);
    EXPECT_EQ(v->seen_source, 5);
    EXPECT_EQ(v->log, (std::vector<std::string>{"mouse 6 FF100078 0 5,6 4", "mouse 6 00000078 0 5,6 4",
                                                "mouse 6 00780000 0 5,6 4", "mouse 6 0000FF88 0 5,6 4",
                                                "gesture 0 0 0 0 5", "gesture 3 -90 -120 0 5",
                                                "gesture 4 0 0 0 5", "gesture 1 0 0 0 5", "gesture 5 0 0 1.5 5"}));
}

TEST_F(native_windows, keys_and_characters) {
    osx::native_view* nv = window(0x6);
    desktop::headless_window* w = hw(nv);
    recording_view* v = rec(nv);
    // One press gives two entries: a key down (0) with the engine's key code 65 and native code
    // 38, then a character (2).
    w->feed(key(input::key_press, 38, U'a'));
    w->feed(key(input::key_release, 38, U'a'));
    w->feed(key(input::key_press, 38, U'a', input::super));
    // Shift is reported with the key as 2 but not with the character, which is already a capital
    // A. Super, by contrast, stays in both entries.
    w->feed(key(input::key_press, 38, U'A', input::shift));
    w->feed(key(input::key_press, 38, U'a', input::control)); // a shortcut: no character
    w->feed(key(input::key_press, 0x200, U'b'));              // outside the table: only the character
    w->feed(key(input::key_press, 22, 8));                    // backspace: no character
    w->feed(key(input::key_press, 0x200, U' '));
    w->feed(key(input::key_press, 0x200, U'\t'));
    w->feed(key(input::key_press, 0x200, U'€'));
    w->feed(key(input::key_press, 0x200, 0x200B)); // a format character
    // A character beyond the 16-bit range arrives as one code point, not as two surrogates.
    w->feed(key(input::key_press, 0x200, 0x1F600));
    w->feed(key(input::key_press, 50, 0, input::shift)); // a modifier key is a plain key
    EXPECT_EQ(v->seen_source, 6);
    const int u = html::int_undefined;
    // Builds the log entry for a key call. Character entries carry `int_undefined` as native code,
    // as they aren't tied to a key.
    auto k = [](int cmd, int code, unsigned alts, int native) {
        return "key " + std::to_string(cmd) + " " + std::to_string(code) + " " + std::to_string(alts) + " " +
               std::to_string(native);
    };
    EXPECT_EQ(v->log, (std::vector<std::string>{
                          k(0, 65, 0, 38), k(2, 'a', 0, u), k(1, 65, 0, 38), k(0, 65, 16, 38), k(2, 'a', 16, u),
                          k(0, 65, 2, 38), k(2, 'A', 0, u), k(0, 65, 1, 38), k(2, 'b', 0, u), k(0, 259, 0, 22),
                          k(2, ' ', 0, u), k(2, '\t', 0, u), k(2, 0x20AC, 0, u), k(2, 0x1F600, 0, u),
                          k(0, 340, 2, 50)}));

    v->log.clear();
    v->handle_key_downs = true; // a handled key down gives no character
    w->feed(key(input::key_press, 38, U'a'));
    EXPECT_EQ(v->log, std::vector<std::string>{k(0, 65, 0, 38)});
}

TEST_F(native_windows, input_method_composition) {
    osx::native_view* nv = window(0x6);
    desktop::headless_window* w = hw(nv);
    recording_view* v = rec(nv);
    v->enable_ime(true);
    w->ime_takes_keys = true;
    w->preedit(u"ni");
    EXPECT_TRUE(nv->has_marked_text());
    w->feed(key(input::key_press, 38, U'a')); // not offered while composing
    // Text committed during a composition ends it and is reported as final input, with no
    // character events.
    w->commit(u"你");
    EXPECT_FALSE(nv->has_marked_text());
    // With no composition running, committed text is split into one character event for each
    // character: 22909 is 好 (U+597D) and 33 is the exclamation mark.
    w->commit(u"好!"); // plain typing through the input method
    const std::string u = std::to_string(html::int_undefined);
    EXPECT_EQ(v->log, (std::vector<std::string>{"ime compose ni", "ime final 你", "key 2 22909 0 " + u,
                                                "key 2 33 0 " + u}));
}

TEST_F(native_windows, window_notifications) {
    osx::native_view* nv = window(0x6);
    desktop::headless_window* w = hw(nv);
    recording_view* v = rec(nv);
    // Without a document the frame is still cleared and presented.
    w->invalidate(html::recti(5, 6, 20, 30));
    w->update();
    EXPECT_TRUE(v->log.empty());
    ASSERT_NE(w->pixels, nullptr);
    // The window was cleared to transparent zero; nothing was painted, as the empty log shows.
    EXPECT_EQ(w->pixels->pixel(10, 10), 0u);
    v->give_document();
    w->invalidate(html::recti(5, 6, 20, 30));
    w->update();
    EXPECT_EQ(v->log, std::vector<std::string>{"paint 1"});
    // The view's own buffer and the window's pixels are checked separately: painting fills the
    // first, presenting copies the dirty area to the second.
    EXPECT_EQ(v->device()->buffer()->pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(w->pixels->pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(w->pixels->pixel(30, 30), 0u); // outside the dirty area nothing was presented

    v->log.clear();
    w->set_focus(true);
    EXPECT_TRUE(v->is_active());
    w->set_focus(false);
    EXPECT_FALSE(v->is_active());
    // Gaining focus activates the window first and then focuses the view; losing it runs in the
    // reverse order.
    EXPECT_EQ(v->log, (std::vector<std::string>{"activate 1", "focus 1", "focus 0", "activate 0"}));

    v->log.clear();
    w->set_scale(2);
    // The resolution doubles from 96 to 192 while the size stays 1720 by 880, since the view's
    // size is in logical units. Only the buffers grow, to 3440 by 1760.
    EXPECT_EQ(v->log, (std::vector<std::string>{"resolution 192x192", "size 1720x880"}));
    EXPECT_EQ(v->physical_pixels_per_inch(), gool::sizei(192, 192));
    w->draw(); // device pixels
    EXPECT_EQ(v->device()->buffer()->width(), 3440);
    EXPECT_EQ(w->pixels->height(), 1760);
    // The last pixel of the doubled buffer, to show that the fill and the presentation reach the
    // far corner.
    EXPECT_EQ(w->pixels->pixel(3439, 1759), 0xFFFFFFFFu);
}

TEST_F(native_windows, focusing_presents_a_visible_inactive_window) {
    osx::native_view* nv = window(0x6);
    desktop::headless_window* w = hw(nv);
    recording_view* v = rec(nv);
    static const char markup[] = "<body><div id=a tabindex=0></div>";
    ASSERT_TRUE(v->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1),
                             tool::string("URL")));
    html::element* a = v->doc()->find_by_id(tool::wchars(u"a"), true, false);
    ASSERT_TRUE(a);
    auto presented = [&] { return std::count(v->log.begin(), v->log.end(), "present 1"); };
    v->set_focus(a, 0, false); // hidden: nothing to present
    EXPECT_EQ(presented(), 0);
    w->show();
    v->set_focus(a, 0, true); // forced: the window stays as it is
    EXPECT_EQ(presented(), 0);
    v->set_focus(a, 0, false);
    EXPECT_EQ(presented(), 1);
    // Sets the view's focus state directly, without a window focus event, to make it count as
    // active.
    v->focus_state = 1; // active already
    v->set_focus(a, 0, false);
    EXPECT_EQ(presented(), 1);
}

TEST_F(native_windows, maximising_and_restoring) {
    html::recti r(100, 100, 500, 400);
    osx::native_view* nv = window(0x6, &r);
    // Keeps the view alive past w->close(true), so the last call below can still be made on it.
    tool::handle<recording_view> v(rec(nv));
    desktop::headless_window* w = hw(nv);
    EXPECT_TRUE(v->set_window_state(1));
    EXPECT_EQ(v->get_window_state(), 1);
    EXPECT_TRUE(v->set_window_state(3));
    EXPECT_EQ(w->frame(), html::recti(0, 0, 1920, 1080));
    EXPECT_EQ(v->get_window_state(), 3);
    // The window is maximised already, so there is nothing to change and the call returns false.
    EXPECT_FALSE(v->set_window_state(3));

    // Minimising and restoring a maximised window: two notifications, maximised again.
    v->state_notes = 0;
    EXPECT_TRUE(v->set_window_state(2));
    EXPECT_EQ(nv->state, 2);
    // The restore comes from the window side and not through set_window_state; the native view
    // must notice it by itself and go back to 3, not to 1.
    w->minimize(false);
    EXPECT_EQ(v->state_notes, 2);
    EXPECT_EQ(nv->state, 3);
    EXPECT_EQ(v->get_window_state(), 3);

    EXPECT_TRUE(v->set_window_state(1));
    // Leaving the maximised state, and state 5 below, brings back the frame the window had before.
    EXPECT_EQ(w->frame(), r);
    EXPECT_EQ(nv->state, 1);
    EXPECT_TRUE(v->set_window_state(5));
    EXPECT_EQ(w->frame(), html::recti(0, 0, 1920, 1080));
    EXPECT_TRUE(v->set_window_state(1));
    EXPECT_EQ(w->frame(), r);
    EXPECT_TRUE(v->set_window_state(4));
    EXPECT_EQ(v->get_window_state(), 4);
    w->close(true);
    EXPECT_FALSE(v->set_window_state(1)); // no window any more
}

TEST_F(native_windows, geometry_and_screen_shots) {
    html::recti r(100, 100, 500, 400);
    osx::native_view* nv = window(0x6, &r);
    recording_view* v = rec(nv);
    v->give_document();
    desktop::headless_window* w = hw(nv);
    // Must be set before the move: the frame now reaches 22 pixels above the client area, and
    // move_window has to allow for it.
    w->frame_insets = html::recti(0, 22, 0, 0);
    v->log.clear();
    EXPECT_TRUE(v->move_window(html::recti(200, 200, 600, 500), true));
    // The rectangle given is the client area, so the frame's top moves up to 200 - 22 = 178, and
    // the window height becomes 500 - 178 = 322.
    EXPECT_EQ(w->frame(), html::recti(200, 178, 600, 500));
    EXPECT_EQ(v->client_screen_pos(), html::pointi(200, 200));
    EXPECT_EQ(v->screen_pos(), html::pointi(200, 178));
    EXPECT_EQ(v->window_dim(), html::sizei(400, 322));
    EXPECT_TRUE(html::is_set(v->placement_mark));
    EXPECT_EQ(v->window_decoration(), html::recti(0, 22, 0, 0));
    w->pointer_pos = html::pointi(250, 260);
    // The cursor position is relative to the client area: 250 - 200 = 50 and 260 - 200 = 60.
    EXPECT_EQ(v->cursor_pos(), html::pointi(50, 60));
    EXPECT_EQ(html::screen_of(v), 0);

    tool::handle<gool::bitmap> icon = new gool::bitmap(gool::sizei(256, 256), true);
    EXPECT_TRUE(v->set_icon(icon.get()));
    EXPECT_EQ(v->get_icon(), icon.get());
    EXPECT_EQ(w->icon, icon);
    // No image takes the icon away.
    EXPECT_TRUE(v->set_icon(nullptr));
    EXPECT_EQ(v->get_icon(), nullptr);
    EXPECT_FALSE(w->icon);

    EXPECT_TRUE(v->set_window_title(u"Ärger"));
    EXPECT_EQ(utf8(v->get_window_title()), "Ärger");

    // An invalidation while painting draws now and once more a frame later,
    // there only.
    w->invalidations.clear();
    v->invalidate_while_painting = true;
    w->draw();
    // Cleared before the loop turns, so the follow-up frame doesn't ask for yet another and the
    // count stays at 2.
    v->invalidate_while_painting = false;
    EXPECT_EQ(w->invalidations.size(), 1);
    turn_until([&] { return w->invalidations.size() >= 2; });
    // An ASSERT, because the next line indexes the second entry and the wait above may have timed
    // out.
    ASSERT_EQ(w->invalidations.size(), 2);
    EXPECT_EQ(w->invalidations[1], html::recti(0, 0, 10, 10));

    // The screen shot shows the visible window's pixels.
    EXPECT_EQ(html::get_screen_shot(1), nullptr);
    // The window was created hidden; it has to be shown and drawn before it can appear in the
    // screen shot.
    v->set_window_state(1);
    w->draw();
    tool::handle<gool::bitmap> shot = html::get_screen_shot(0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->dim(), gool::sizei(1920, 1080));
    // The point 300,300 lies inside the client area (200 to 600 by 200 to 500) and is painted
    // white; 10,10 below is outside the window and shows the desktop's background.
    EXPECT_EQ(shot->row(300)[300], 0xFFFFFFFFu);
    EXPECT_EQ(shot->row(10)[10], 0xFF303030u);

    // Completely off the 1920 by 1080 desktop, so no screen matches and the result is -1, the same
    // as for a null view.
    v->move_window(html::recti(5000, 5000, 5100, 5100), false);
    EXPECT_EQ(html::screen_of(v), -1);
    EXPECT_EQ(html::screen_of(nullptr), -1);
}

TEST_F(native_windows, a_script_frame_takes_the_title_of_its_document) {
    static const char markup[] = "<html><head><title>Inbox</title></head><body></body></html>";
    html::window_params p(html::FRAME_WINDOW);
    p.caption = u"caption";
    p.html = tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1);
    tool::handle<osx::view> v = osx::create_frame(p);
    ASSERT_NE(v, nullptr);
    made.push_back(v->native_view());
    // The document's title wins over the caption from the parameters; the last frame below,
    // without markup, keeps its caption.
    EXPECT_EQ(utf8(v->get_window_title()), "Inbox");
    EXPECT_FALSE(v->get_resizeable()); // the document did not ask
    EXPECT_FALSE(v->native_window()->resizable());

    html::window_params q(html::DIALOG_WINDOW);
    q.caption = u"caption";
    // Replaces the global factory for engine views. It stays in place for the rest of the test, so
    // the plain frame below is made by it too.
    osx::create_window_processor = [](const html::window_params& p) -> osx::view* {
        auto* r = new recording_view(p);
        r->doc_resizable = 1;
        return r;
    };
    q.html = p.html;
    tool::handle<osx::view> d = osx::create_frame(q);
    made.push_back(d->native_view());
    EXPECT_TRUE(d->get_resizeable());
    EXPECT_EQ(d->window_kind(), 2);

    html::window_params plain(html::FRAME_WINDOW);
    plain.caption = u"caption";
    tool::handle<osx::view> e = osx::create_frame(plain);
    made.push_back(e->native_view());
    EXPECT_EQ(utf8(e->get_window_title()), "caption");
}

// ---- media variables

class platform_media : public native_windows {
protected:
    // The base class goes first, as `desk` is used right after it. Its screens are then replaced
    // by a single 1440 by 900 one, on which the expected values below rest.
    void SetUp() override {
        native_windows::SetUp();
        desktop::screen s;
        s.monitor = s.workarea = html::recti(0, 0, 1440, 900);
        desk->monitors.clear();
        desk->monitors.push(s);
    }
    // A name that isn't found leaves `out` as a default value, so a missing variable shows up as a
    // mismatch in the comparison.
    static tool::value var(osx::view* v, const char* name) {
        tool::value out;
        v->get_media_vars().find(tool::string(name), out);
        return out;
    }
    // Lengths are stored in thousandths of a unit: 800 pixels are passed as 800000.
    static tool::value px(int n) { return tool::value::make_length(n * 1000, tool::value::PX); }
};

TEST_F(platform_media, window_and_screen) {
    html::recti r(0, 0, 800, 600);
    osx::view* v = window(0x6, &r)->engine();
    v->init_media_vars();
    static const struct {
        const char* name;
        tool::value expected;
    } cases[] = {
        {"width", px(800)},
        {"height", px(600)},
        {"max-width", px(1440)},
        {"device-width", px(1440)},
        {"device-height", px(900)},
        {"monitors", tool::value(1)},
        {"orientation-landscape", tool::value(true)},
        {"orientation-portrait", tool::value(false)},
        {"color", tool::value(24)},
        {"color-index", tool::value(16777216)},
        {"resolution", tool::value(96)},
        {"min-resolution", tool::value(96)},
        {"max-resolution", tool::value(96)},
        {"resolution-dpcm", tool::value(37)},
        {"has-mouse", tool::value(false)},
        {"engine", tool::value(tool::string("ostrel"), 0)},
        {"engine-version-major", tool::value(5)},
        {"engine-version-minor", tool::value(25)},
        {"ostrel", tool::value(5)},
        {"platform", tool::value(tool::string("Linux"), 0)},
        {"ui-ambience", tool::value(tool::string("light"), 0)},
        {"ui-blurbehind", tool::value(false)},
        {"composition-supported", tool::value(true)},
    };
    // Some expected values are derived: 24 bits of colour give 2^24 = 16777216 colours, and 96
    // dots per inch are 96 / 2.54 = 37.8 per centimetre, cut to 37.
    for (const auto& c : cases) EXPECT_EQ(var(v, c.name), c.expected) << c.name;
    EXPECT_NEAR(var(v, "aspect-ratio").get_double(), 800.0 / 600.0, 1e-9);
    EXPECT_GT(var(v, "os").get_chars().length, 0u);

    // 2^32 colours don't fit a 32-bit int, so for this depth the variable is expected to be -1.
    desk->monitors[0].depth = 32;
    // A square screen is neither landscape nor portrait, so both variables must turn false.
    desk->monitors[0].monitor = html::recti(0, 0, 1000, 1000);
    desk->fixed.dark_theme = true;
    // The changes to the desktop reach the variables through this call, which brings them up to
    // date.
    v->media_changed();
    EXPECT_EQ(var(v, "color-index"), tool::value(-1));
    EXPECT_EQ(var(v, "orientation-landscape"), tool::value(false));
    EXPECT_EQ(var(v, "orientation-portrait"), tool::value(false));
    EXPECT_EQ(var(v, "ui-ambience"), tool::value(tool::string("dark"), 0));
}

TEST_F(platform_media, without_a_native_view_the_screen_size) {
    // This view has no native view to take a size from, so width and height fall back to those of
    // the screen.
    tool::handle<osx::view> v(new osx::view());
    EXPECT_EQ(var(v.get(), "width"), px(1440));
    EXPECT_EQ(var(v.get(), "height"), px(900));
}

} // namespace

} // namespace window_test
