// What a document's window-* attributes do to the window that loads it, the
// default window operations, and host views kept over their elements, on the
// headless desktop (one 1920 × 1080 screen, no decoration).
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "gool/name.h"
#include "html/behaviors/windowed.h"
#include "html/dom/document.h"
#include "html/view/window_params.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "xgl/application.h"
#include "xgl/window.h"
#include "headless_windows.h"

namespace window_attributes_test {

namespace {

using html::recti;

// Records what the document asked of the window.
class recording_view : public xgl::window {
public:
    using xgl::window::window;
    // Noted first and then passed on, so the window really changes; the two effects below are
    // noted and answered with false, without reaching the base class.
    bool set_window_state(int state) override {
        states.push_back(state);
        return xgl::window::set_window_state(state);
    }
    bool set_blurbehind(uint32_t code) override {
        blur = int(code);
        return false;
    }
    bool set_window_corners(int32_t code) override {
        corners = code;
        return false;
    }
    bool set_minimizable(bool on) override {
        // One letter for each ability in the order of the calls, with a minus when it is switched
        // off: "-r-m-M" means that all three were turned off, resizing first.
        calls += on ? "m" : "-m";
        return xgl::window::set_minimizable(on);
    }
    bool set_maximizable(bool on) override {
        calls += on ? "M" : "-M";
        return xgl::window::set_maximizable(on);
    }
    void set_resizeable(bool on) override {
        calls += on ? "r" : "-r";
        xgl::window::set_resizeable(on);
    }
    std::vector<int> states;
    // −1 tells that the document asked for no such effect.
    int blur = -1, corners = -1;
    std::string calls;
};

// Fixture that opens windows on the headless desktop and loads markup into them once they exist,
// so that a test sees what the attributes change. The made list holds the windows, which lets open
// hand out plain pointers.
class window_attributes : public osx_test::headless_windows<recording_view> {
protected:
    void TearDown() override {
        // The base class finishes while the views are still held; the list lets them go
        // afterwards.
        headless_windows::TearDown();
        made.clear();
    }
    // A window at `frame` without a document.
    recording_view* open(recti frame, int type = html::FRAME_WINDOW) {
        html::window_params p{uint8_t(type)};
        // Alignment numbers follow the digits of a numeric keypad: 7 is the top left, so x and y
        // are the window's top left corner.
        p.x = frame.s.x, p.y = frame.s.y, p.width = frame.width(), p.height = frame.height(), p.alignment = 7;
        tool::handle<osx::view> v = osx::create_frame(p);
        if (!v) return nullptr;
        made.push_back(v);
        return static_cast<recording_view*>(v.get());
    }
    static void load(osx::view* v, const std::string& markup) {
        v->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()),
                     tool::string("file:///app/index.htm"));
    }
    static desktop::headless_window* hw(osx::view* v) { return static_cast<desktop::headless_window*>(v->native_window()); }

    std::vector<tool::handle<osx::view>> made;
};

// Expected frames follow from the 1920 × 1080 area. Centred, 400 × 300 starts at (1920 − 400) / 2
// = 760 and (1080 − 300) / 2 = 390; at the bottom right it starts at 1520 and 780. 50% gives 960 ×
// 540, kept at the old corner 100, 50. A larger size is cut to the area, and a width without a
// height changes nothing.
TEST_F(window_attributes, size_and_alignment_place_the_window) {
    struct row {
        const char* what;
        const char* attributes;
        recti frame;
    } rows[] = {
        {"centred", "window-width=400px window-height=300px window-alignment=5", recti(760, 390, 1160, 690)},
        {"bottom right", "window-width=400px window-height=300px window-alignment=3", recti(1520, 780, 1920, 1080)},
        {"0: the origin", "window-width=400px window-height=300px window-alignment=0", recti(0, 0, 400, 300)},
        {"10: the origin", "window-width=400px window-height=300px window-alignment=10", recti(0, 0, 400, 300)},
        {"larger than the area", "window-width=3000px window-height=2000px window-alignment=5", recti(0, 0, 1920, 1080)},
        {"in place", "window-width=400px window-height=300px", recti(100, 50, 500, 350)},
        {"a percentage of the area", "window-width=50% window-height=50%", recti(100, 50, 1060, 590)},
        {"the current size aligned", "window-alignment=9", recti(1720, 0, 1920, 100)},
        {"width without height", "window-width=400px", recti(100, 50, 300, 150)},
    };
    for (const row& r : rows) {
        // A new window for each row, so one row's placement does not carry over to the next.
        recording_view* v = open(recti(100, 50, 300, 150));
        ASSERT_TRUE(v) << r.what;
        load(v, std::string("<html ") + r.attributes + "><body>");
        EXPECT_EQ(hw(v)->frame(), r.frame) << r.what;
        EXPECT_EQ(v->client_dim(), r.frame.size()) << r.what;
        // Just the last row keeps the opening frame, so its mark stays 255.
        EXPECT_EQ(v->placement_mark, r.frame == recti(100, 50, 300, 150) ? 255 : 0) << r.what; // 0 after each move
    }
}

TEST_F(window_attributes, negative_alignment_centres_on_the_owner_then_keeps_to_the_area) {
    recording_view* owner = open(recti(1700, 100, 1900, 300));
    recording_view* v = open(recti(0, 0, 100, 100));
    ASSERT_TRUE(owner && v);
    v->set_owner(owner);
    // The owner's centre is (1800, 200), so 100 × 60 runs from 1750 to 1850 and from 170 to 230.
    load(v, "<html window-width=100px window-height=60px window-alignment=-5>");
    EXPECT_EQ(hw(v)->frame(), recti(1750, 170, 1850, 230));
    // Centred, 400 pixels would run from 1600 to 2000; that is 80 past the right edge, so the
    // window moves left to 1520.
    load(v, "<html window-width=400px window-height=60px window-alignment=-5>");
    EXPECT_EQ(hw(v)->frame(), recti(1520, 170, 1920, 230)); // pushed back inside the screen
}

TEST_F(window_attributes, abilities_limits_title_and_effects) {
    recording_view* v = open(recti(0, 0, 200, 100));
    ASSERT_TRUE(v);
    // At 192 pixels per inch a dip is two pixels. The 1in minimum reads back as 96 dips, while the
    // 1in window size becomes 192 pixels.
    v->pixels_per_inch(html::sizei(192, 192));
    v->calls.clear();
    load(v, "<html window-resizable=false window-min-width=1in window-min-height=0.5in window-max-width=2in "
            "window-width=1in window-height=1in window-blurbehind='dark' window-corners=round>"
            "<head><title>Shaped</title></head>");
    // Turning resizing off also turns off minimising and maximising, though the markup names just
    // the first.
    EXPECT_EQ(v->calls, "-r-m-M");
    html::sizei sz;
    ASSERT_TRUE(v->get_min_size(sz));
    EXPECT_EQ(sz, html::sizei(96, 48)); // limits in dips
    EXPECT_FALSE(v->get_max_size(sz));  // a maximum needs both lengths
    EXPECT_EQ(v->client_dim(), html::sizei(192, 192)); // the size in pixels
    EXPECT_EQ(hw(v)->title(), u"Shaped");
    EXPECT_NE(v->blur, -1);
    EXPECT_NE(v->corners, -1);

    v->calls.clear();
    // One attribute, one call: abilities the new document does not name are left as they are.
    load(v, "<html window-minimizable=true>");
    EXPECT_EQ(v->calls, "m");
    EXPECT_EQ(hw(v)->title(), u"Shaped"); // no title: unchanged

    // A tooltip window takes none of it.
    recording_view* tip = open(recti(10, 10, 110, 60), html::TOOLTIP_WINDOW);
    ASSERT_TRUE(tip);
    tip->calls.clear();
    load(tip, "<html window-width=400px window-height=300px window-alignment=5 window-resizable=false>"
              "<head><title>Tip</title>");
    EXPECT_EQ(tip->calls, "");
    EXPECT_EQ(hw(tip)->frame(), recti(10, 10, 110, 60));
    EXPECT_NE(hw(tip)->title(), u"Tip");
}

TEST_F(window_attributes, window_state_from_the_root) {
    recording_view* v = open(recti(0, 0, 200, 100));
    ASSERT_TRUE(v);
    const char* markups[] = {"<html window-state=full-screen>", "<html window-state=Full-screen>",
                             "<html window-state=''>", "<html>", "<html window-state=hidden>"};
    for (const char* m : markups) load(v, m);
    // Five loads give three states, so two or more of the documents ask for none.
    EXPECT_EQ(v->states, (std::vector<int>{5, 1, 4}));
}

TEST_F(window_attributes, default_window_operations) {
    recording_view* v = open(recti(0, 0, 200, 100));
    ASSERT_TRUE(v);
    load(v, "<html><body><p id=a>x</p>");
    // Calls written as base.html::view:: skip the overrides and run the default of that base class
    // itself.
    html::view& base = *v;
    EXPECT_TRUE(std::isinf(base.html::view::aspect_ratio()));
    EXPECT_EQ(base.html::view::is_on_active_space(), 255);
    v->animation_frame_requested = false;
    EXPECT_TRUE(base.html::view::request_animation_frame());
    EXPECT_FALSE(base.html::view::request_animation_frame());
    v->animation_frame_requested = false;

    html::element* a = v->doc()->find_by_id(tool::wchars(u"a"), true, false);
    v->set_capture(v->doc());
    EXPECT_EQ(v->release_capture(a), v->doc()); // not a's: nothing changes
    EXPECT_EQ(v->release_capture(v->doc()), nullptr);

    hw(v)->invalidations.clear();
    // An empty rectangle stands for the whole client area.
    v->refresh_rect(recti());
    ASSERT_FALSE(hw(v)->invalidations.is_empty());
    EXPECT_EQ(hw(v)->invalidations.last(), recti(0, 0, 200, 100));
}

TEST_F(window_attributes, host_views_follow_their_elements) {
    recording_view* v = open(recti(0, 0, 400, 300));
    ASSERT_TRUE(v);
    load(v, "<html style='margin:0'><body style='margin:0'>"
            "<div id=host style='margin:10px;padding:5px;width:100px;height:50px'></div>");
    html::element* host = v->doc()->find_by_id(tool::wchars(u"host"), true, false);
    ASSERT_TRUE(host);
    // The addresses of two ints serve as host views, enough to tell the placements apart.
    int first = 0, second = 0;
    html::behavior::attach_host_view(*v, host, &first);
    ASSERT_TRUE(host->window(*v));
    EXPECT_EQ(host->ctl_type(*v), 37);
    html::behavior::attach_host_view(*v, host, &second);
    EXPECT_EQ(host->behavior_count(), 1u);
    v->commit_update(false);
    // Placement goes by the layout, so the update is committed first. The content box is used:
    // margin 10 plus padding 5 puts it at 15, and 100 × 50 ends at 115, 65.
    v->replace_windowed();
    desktop::headless_window* w = hw(v);
    EXPECT_EQ(w->child_of(&first), nullptr); // only the second view is placed
    ASSERT_TRUE(w->child_of(&second));
    EXPECT_EQ(w->child_of(&second)->frame, recti(15, 15, 115, 65));
    EXPECT_TRUE(w->child_of(&second)->shown);

    host->set_attr(gool::name::symbol("style"), u"margin:10px;padding:5px;width:100px;height:50px;display:none", v);
    v->commit_update(false);
    v->replace_windowed();
    EXPECT_FALSE(w->child_of(&second)->shown);

    // Null detaches the host view and takes its behavior off the element.
    html::behavior::attach_host_view(*v, host, nullptr);
    EXPECT_EQ(host->window(*v), nullptr);
    EXPECT_EQ(host->behavior_count(), 0u);
    EXPECT_EQ(w->child_of(&second)->frame, recti(15, 15, 115, 65)); // left where it was
    html::behavior::attach_host_view(*v, host, nullptr); // nothing to take off
    EXPECT_EQ(host->behavior_count(), 0u);
}

} // namespace

} // namespace window_attributes_test
