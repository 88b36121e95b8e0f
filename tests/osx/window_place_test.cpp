// Where new windows go and what their documents make of them, and the
// window behaviours that become window-manager hints, on the headless desktop.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include "html/dom/document.h"
#include "html/view/window_params.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "xgl/application.h"
#include "xgl/window.h"
#include "headless_windows.h"

namespace window_place_test {

namespace {

using html::recti;

// A frame whose standard decoration is 2 pixels wide with a 20-pixel title.
class decorated_view : public xgl::window {
public:
    using xgl::window::window;
    // The four numbers are edge widths (left, top, right, bottom), not corners. With another frame
    // type the margins are empty, so the outer frame and the client area coincide.
    recti window_decoration() override { return get_frame_type() == 0 ? recti(2, 20, 2, 2) : recti(); }
};

// Passing decorated_view to the base makes the frames from osx::create_frame carry its margins,
// which the expected rectangles count on.
class window_place : public osx_test::headless_windows<decorated_view> {
protected:
    void SetUp() override {
        headless_windows::SetUp();
        // The work area is 1920 by 1050 with its centre at (960, 555), the point that centred
        // windows are checked against.
        desk->monitors[0].workarea = recti(0, 30, 1920, 1080); // a panel on top
        desktop::screen second;
        // Screen 1 stands to the right of the first, 1280 by 1024, with no panel, so its centre is
        // (2560, 512).
        second.monitor = second.workarea = recti(1920, 0, 3200, 1024);
        desk->monitors.push(second);
    }
    void TearDown() override {
        headless_windows::TearDown();
        // Cleared after the base has torn down, so the views are still referenced while it runs.
        made.clear();
    }
    // Writes the URL, and any markup, into the caller's parameters. The raw pointer returned stays
    // good because `made` holds a handle; a failed creation gives null and adds nothing to `made`.
    osx::view* open(html::window_params& p, const std::string& markup) {
        p.url = "file:///app/index.htm";
        if (!markup.empty()) p.html = tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size());
        tool::handle<osx::view> v = osx::create_frame(p);
        if (v) made.push_back(v);
        return v.get();
    }
    // The cast is unchecked: the view must have a native window of the headless desktop.
    static desktop::headless_window* hw(osx::view* v) { return static_cast<desktop::headless_window*>(v->native_window()); }

    std::vector<tool::handle<osx::view>> made;
};

// The smallest int marks a position, size or screen as not given. Zero could not, being a real
// coordinate and the first screen's index.
constexpr int U = int(0x80000000u);
// Without margins and padding the root's size is exactly its content's. The tags stay open so that
// a test can append elements.
const std::string flat = "<html style='margin:0;padding:0'><body style='margin:0;padding:0'>";

// Without an alignment, x and y place the client area and the decoration goes outside it: 400 by
// 300 at (10, 50) gives the frame 8, 30, 412, 352. With one, the whole frame is aligned: 200 by
// 100 becomes 204 by 122, and alignment 3 puts its bottom right corner on (1000, 500), so it
// starts at (796, 378).
TEST_F(window_place, new_windows_take_their_place_from_parameters_and_document) {
    struct row {
        const char* what;
        std::string markup;
        int x, y, width, height, alignment, screen;
        recti frame;
    } rows[] = {
        // The root's minimal size, centred in the work area below the panel,
        // grown by the decoration.
        {"minimal", flat + "<div style='width:200px;height:100px'></div>", U, U, U, U, 0, U,
         recti(860 - 2, 555 - 50 - 20, 1060 + 2, 555 + 50 + 2)},
        {"empty root", flat, U, U, U, U, 0, U, recti(810 - 2, 555 - 75 - 20, 1110 + 2, 555 + 75 + 2)},
        {"attributes", "<html window-width=400 window-height=300 style='margin:0'><body>", 10, 50, U, U, 0, U,
         recti(8, 30, 412, 352)},
        {"parameters' size", flat, 10, 60, 200, 100, 0, U, recti(8, 40, 212, 162)},
        {"solid frame", "<html window-frame=solid window-width=400 window-height=300>", 100, 100, U, U, 0, U,
         recti(100, 100, 500, 400)},
        {"aligned on the point", flat, 1000, 500, 200, 100, 3, U, recti(796, 378, 1000, 500)},
        {"aligned on the area", flat, U, U, 200, 100, 7, U, recti(0, 30, 204, 152)},
        {"second screen", flat, U, U, 200, 100, 0, 1, recti(2458, 442, 2662, 564)},
        {"a bad screen", flat, U, U, 200, 100, 0, 7, recti(858, 485, 1062, 607)},
    };
    for (const row& r : rows) {
        html::window_params p(html::FRAME_WINDOW);
        p.x = r.x, p.y = r.y, p.width = r.width, p.height = r.height, p.alignment = r.alignment, p.screen = r.screen;
        osx::view* v = open(p, r.markup);
        ASSERT_TRUE(v) << r.what;
        EXPECT_EQ(hw(v)->frame(), r.frame) << r.what;
    }
    // `made` is in row order, so 4 is the solid frame and 3 the row before it. Reordering the rows
    // breaks these checks.
    EXPECT_FALSE(hw(made[4].get())->spec.decorated);
    EXPECT_EQ(made[4]->get_frame_type(), 2);
    EXPECT_TRUE(hw(made[3].get())->spec.decorated);
}

TEST_F(window_place, without_a_document_half_the_area_centred_and_alignment_against_the_parent) {
    html::window_params p(html::FRAME_WINDOW);
    p.x = 100, p.y = 100, p.width = 400, p.height = 200;
    osx::view* parent = open(p, flat);
    ASSERT_TRUE(parent);
    // Constructed directly, not through create_frame, so it has no document to measure. Half of
    // 1920 by 1050 is 960 by 525, which centred starts at x 480 and y 30 + 262.
    tool::handle<osx::view> bare(new decorated_view(html::window_params(html::FRAME_WINDOW)));
    html::window_params q(html::FRAME_WINDOW);
    // The view's own work area: the headless first screen's, 1920 × 1080 less the panel.
    EXPECT_EQ(bare->default_place(q), recti(480, 292, 1440, 817));

    html::window_params c(html::FRAME_WINDOW);
    c.parent = parent;
    // The negative sign aligns against the parent instead of the screen; 5 is the middle.
    c.width = 100, c.height = 50, c.alignment = -5;
    osx::view* child = open(c, flat);
    ASSERT_TRUE(child);
    // The parent's frame is 98, 80, 502, 302, with its centre at (300, 191). The child's outer
    // size is 104 by 72, so it should share that centre.
    const recti pf = hw(parent)->frame(), cf = hw(child)->frame();
    EXPECT_EQ((cf.s.x + cf.e.x) / 2, (pf.s.x + pf.e.x) / 2);
    EXPECT_EQ((cf.s.y + cf.e.y) / 2, (pf.s.y + pf.e.y) / 2);
}

TEST_F(window_place, behaviours_become_window_manager_hints) {
    html::window_params p(html::FRAME_WINDOW);
    osx::view* v = open(p, "<html window-min-width=200 window-min-height=100 window-maximizable=false>");
    ASSERT_TRUE(v);
    desktop::headless_window* w = hw(v);
    html::sizei sz;
    ASSERT_TRUE(v->get_min_size(sz));
    EXPECT_EQ(sz, html::sizei(200, 100));
    EXPECT_FALSE(v->get_maximizable());
    EXPECT_FALSE(w->can_maximize);
    EXPECT_TRUE(w->can_minimize);

    v->aspect_ratio(1.5f);
    EXPECT_FLOAT_EQ(v->aspect_ratio(), 1.5f);
    EXPECT_FLOAT_EQ(w->aspect, 1.5f);
    // Infinity removes the ratio: the view reads back a value that is not finite, while the native
    // window gets 0.
    v->aspect_ratio(__builtin_inff());
    EXPECT_FALSE(std::isfinite(v->aspect_ratio()));
    EXPECT_EQ(w->aspect, 0);

    v->set_max_size(html::sizei(800, 0)); // the width only
    EXPECT_EQ(w->max_size, html::sizei(800, 0));
    EXPECT_FALSE(v->get_max_size(sz));
    // Zero on both axes takes back the minimum that the markup's attributes set.
    v->set_min_size(html::sizei(0, 0));
    EXPECT_FALSE(v->get_min_size(sz));
    EXPECT_EQ(w->min_size, html::sizei(0, 0));

    EXPECT_TRUE(v->set_topmost(true));
    EXPECT_TRUE(v->get_topmost());
    EXPECT_TRUE(w->spec.keep_above);

    EXPECT_TRUE(v->request_attention(1));
    EXPECT_TRUE(v->request_attention(2)); // the first is cancelled
    EXPECT_TRUE(w->urgent);
    EXPECT_EQ(v->attention, 2);
    // Zero withdraws the pending request and clears the urgent hint.
    v->request_attention(0);
    EXPECT_FALSE(w->urgent);

    // A hosted view made on its own refuses a change of frame type, here to 2, the type the solid
    // frame reports.
    tool::handle<decorated_view> bare(new decorated_view(html::window_params(html::HOSTED_VIEW)));
    EXPECT_FALSE(bare->set_frame_type(2));
}

TEST_F(window_place, figures) {
    html::window_params p(html::FRAME_WINDOW);
    osx::view* v = open(p, flat + "<div style='width:200px;height:100px'></div>");
    ASSERT_TRUE(v);
    html::window_params q(html::FRAME_WINDOW);
    // An alignment is set, but no size, so each call has to get the size from the document.
    q.alignment = 5;
    constexpr int n = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) v->default_place(q);
    // The mean over all 2000 calls. The bound below is 5 ms a call, loose enough to catch only a
    // gross slowdown.
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
    std::printf("default_place with a document: %.2f us\n", us);
    EXPECT_LT(us, 5000.0);
}

} // namespace

} // namespace window_place_test
