#pragma once
// The GTK tests' windows: a document or a sample application shown in a real
// window on the tests' X server, with the view's own hit test to find points
// and its frame to read pixels. Shared by the GTK test files.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/cairo/image.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include "xgl/application.h"
#include "xgl/backend_device.h"
#include "xgl/window.h"

namespace gtk_test {

inline desktop::backend* gtk() {
    static tool::handle<desktop::backend> b = desktop::open_gtk();
    return b.get();
}

// Turns the loop until `done` answers true or 5 s have passed; answers done().
template <class Done> bool turn_loop_until(xgl::application* app, Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) app->turn();
    return done();
}

// A window (by default at (300, 200) with a 400 × 300 client area) showing the markup,
// mapped and with a frame; null when it did not come up.
inline osx::native_view* show_document(xgl::application* app, tool::bytes markup, const char* url,
                                html::recti r = html::recti(300, 200, 700, 500), html::recti then = html::recti()) {
    osx::native_view* nv = osx::create_window(0x6, &r);
    if (!nv) return nullptr;
    tool::handle<osx::view> v(nv->engine());
    if (!v->load_html(markup, tool::string(url))) return nullptr;
    if (!then.is_empty()) v->move_window(then, true); // the window's frame changes before it shows
    v->set_window_state(1);
    auto* xw = dynamic_cast<xgl::window*>(v.get());
    GdkWindow* top = static_cast<GdkWindow*>(nv->window()->native());
    if (!xw || !top) return nullptr;
    bool up = turn_loop_until(app, [&] { return gdk_window_is_viewable(top) && xw->device() && xw->device()->buffer(); });
    return up ? nv : nullptr;
}

// A document in a window, as a person would see it: points found by the
// view's own hit test, pixels read from its frame, and clicks and keys
// through the X server.
struct shown_window {
    xgl::application* app = nullptr;
    osx::native_view* nv = nullptr;
    tool::handle<osx::view> v;
    xgl::window* xw = nullptr;
    GdkWindow* top = nullptr;

    // The markup in a window, as `show_document` shows it; false when it did not come up.
    bool show(std::string_view markup, const char* url, html::recti r = html::recti(300, 200, 700, 500),
              html::recti then = html::recti()) {
        nv = show_document(app, tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()), url,
                           r, then);
        if (!nv) return false;
        v = nv->engine();
        xw = dynamic_cast<xgl::window*>(v.get());
        top = static_cast<GdkWindow*>(nv->window()->native());
        return true;
    }
    void close() {
        if (!nv) return;
        v = nullptr;
        nv->window()->close(true);
        nv = nullptr;
        for (int i = 0; i < 5; ++i) app->turn();
    }
    explicit operator bool() const { return xw && top; }

    template <class Done> bool turn_until(Done done) { return turn_loop_until(app, done); }
    html::element* by_id(const char16_t* id) { return v->doc()->find_by_id(tool::wchars(id), true, false); }
    // The middle of the rows where the pointer at x meets the element; (x, -1) when it never does.
    html::pointi point_on(html::element* el, int x) {
        int first = -1, last = -1;
        for (int y = 0; y < 700; ++y) {
            html::element* hit = v->find_element(html::pointi(x, y), html::FIND_PLAIN);
            if (hit && hit->belongs_to(el, true)) {
                if (first < 0) first = y;
                last = y;
            }
        }
        return html::pointi(x, first < 0 ? -1 : (first + last) / 2);
    }
    // A point inside the element: the right end of its first rows; (-1, -1) when none.
    html::pointi point_in(html::element* el) {
        for (int y = 0; y < 700; ++y)
            for (int x = 600; x > 0; x -= 4) {
                html::element* hit = v->find_element(html::pointi(x, y), html::FIND_PLAIN);
                if (hit && hit->belongs_to(el, true)) return html::pointi(x - 4, y + 2);
            }
        return html::pointi(-1, -1);
    }
    raster::image* frame() {
        xw->render(nullptr, html::recti(html::pointi(0, 0), v->client_dim()));
        raster::image* fb = xw->device()->buffer();
        fb->flush();
        return fb;
    }
    uint32_t pixel(html::pointi p) { return frame()->pixel(p.x, p.y); }
    // The pixels of a band of rows around p, from left of it to right of it, as one fingerprint.
    uint64_t print_at(html::pointi p, int left, int right) {
        raster::image* fb = frame();
        uint64_t sum = 0;
        for (int y = std::max(0, p.y - 8); y < p.y + 8; ++y)
            for (int x = std::max(0, p.x - left); x < p.x + right; ++x) sum = sum * 31 + fb->pixel(x, y);
        return sum;
    }
    void click(html::pointi p) { click(p.x, p.y); }
    void click(int x, int y) {
        gdk_test_simulate_button(top, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
        gdk_test_simulate_button(top, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    }
    void key(guint k, GdkModifierType mods = GdkModifierType(0)) {
        gdk_test_simulate_key(top, -1, -1, k, mods, GDK_KEY_PRESS);
        gdk_test_simulate_key(top, -1, -1, k, mods, GDK_KEY_RELEASE);
    }
    // A click, then a click with Shift held that extends from there.
    void shift_click(html::pointi from, html::pointi to) {
        click(from);
        for (int i = 0; i < 5; ++i) app->turn();
        gdk_test_simulate_button(top, to.x, to.y, 1, GDK_SHIFT_MASK, GDK_BUTTON_PRESS);
        gdk_test_simulate_button(top, to.x, to.y, 1, GDK_SHIFT_MASK, GDK_BUTTON_RELEASE);
    }
    // A press at `from`, moves with the main button held in `steps` steps to
    // `to`, and the release there, all queued before the loop turns: a
    // handler that runs a nested loop on the press finds the rest waiting.
    void drag(html::pointi from, html::pointi to, int steps = 8) {
        GdkDisplay* d = gdk_display_get_default();
        GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(d));
        const html::pointi c = v->client_screen_pos();
        gdk_device_warp(mouse, gdk_display_get_default_screen(d), c.x + from.x, c.y + from.y);
        for (int i = 0; i < 3; ++i) app->turn();
        GdkWindow* under = gdk_device_get_window_at_position(mouse, nullptr, nullptr);
        if (!under) under = top;
        auto put = [&](GdkEventType type, html::pointi p, unsigned state) {
            GdkEvent* e = gdk_event_new(type);
            if (type == GDK_MOTION_NOTIFY) {
                e->motion.window = GDK_WINDOW(g_object_ref(under));
                e->motion.x = p.x, e->motion.y = p.y;
                e->motion.x_root = c.x + p.x, e->motion.y_root = c.y + p.y;
                e->motion.state = state;
                e->motion.time = GDK_CURRENT_TIME;
            } else {
                e->button.window = GDK_WINDOW(g_object_ref(under));
                e->button.x = p.x, e->button.y = p.y;
                e->button.x_root = c.x + p.x, e->button.y_root = c.y + p.y;
                e->button.state = state;
                e->button.button = 1;
                e->button.time = GDK_CURRENT_TIME;
            }
            gdk_event_set_device(e, mouse);
            gdk_event_put(e);
            gdk_event_free(e);
        };
        put(GDK_MOTION_NOTIFY, from, 0);
        put(GDK_BUTTON_PRESS, from, 0);
        for (int i = 1; i <= steps; ++i)
            put(GDK_MOTION_NOTIFY, from + html::pointi((to.x - from.x) * i / steps, (to.y - from.y) * i / steps),
                GDK_BUTTON1_MASK);
        put(GDK_BUTTON_RELEASE, to, GDK_BUTTON1_MASK);
        gdk_device_warp(mouse, gdk_display_get_default_screen(d), c.x + to.x, c.y + to.y);
    }
};

// A sample application's start page in a window.
struct sample_window : shown_window {
    sample_window(xgl::application* a, const char* name) {
        app = a;
        const std::string dir = std::string(OSTREL_SAMPLES_DIR "/") + name + "/";
        std::ifstream in(dir + "index.htm", std::ios::binary);
        const std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (markup.empty() || !show(markup, ("file://" + dir + "index.htm").c_str(), html::recti(100, 50, 900, 750)))
            return;
        turn_until([&] { return gdk_window_is_viewable(top) != 0; });
        for (int i = 0; i < 20; ++i) app->turn();
    }
    ~sample_window() { close(); }
};

} // namespace gtk_test

using gtk_test::gtk;
using gtk_test::sample_window;
using gtk_test::shown_window;
using gtk_test::show_document;
using gtk_test::turn_loop_until;

// Every window test: GTK's desktop with an application of its own. A
// document shown by `show` is closed when the test ends.
class gtk_windows : public ::testing::Test, public shown_window {
protected:
    void SetUp() override {
        ASSERT_NE(gtk(), nullptr);
        desktop::use(gtk());
        owner = new xgl::application();
        app = owner.get();
    }
    void TearDown() override { close(); }

    tool::handle<xgl::application> owner;
};
