// A window whose document draws its frame: hit tests of the frame's parts and
// resize band, the caption and its buttons, the engine's own move loop, the
// tray icon's clicks and elements moved out of the flow, on the headless
// desktop.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "gool/cursor.h"
#include "gool/image.h"
#include "html/behaviors/window_frame.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/layout/block.h"
#include "html/view/airborn_ctx.h"
#include "html/view/event.h"
#include "html/view/window_params.h"
#include "main_context.h"
#include "osx/application.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "xgl/application.h"
#include "xgl/window.h"
#include "headless_windows.h"

namespace window_frame_test {

namespace {

using desktop::input;
using html::pointi;
using html::recti;

// View that keeps the name and data of each posted behavior event and then passes the event to the
// base class, so it still takes its normal way. The data is kept as well because the tray tests
// read the point and buttons from it.
class frame_view : public xgl::window {
public:
    using xgl::window::window;
    void post_behavior_event(const html::event_behavior& e, bool only_once) override {
        posted.push_back({std::string(tool::string(e.event_type_name()).c_str()), e.get_data()});
        xgl::window::post_behavior_event(e, only_once);
    }
    struct post {
        std::string name;
        tool::value data;
    };
    std::vector<post> posted;
    bool saw(const char* name) const {
        for (const post& p : posted)
            if (p.name == name) return true;
        return false;
    }
};

// Fixture whose windows are created with their markup, unlike a window that loads a document
// later. Most input goes in through the headless window's feed and so takes the platform's route
// to the view. The made list holds the views while open hands out plain pointers.
class window_frame : public osx_test::headless_windows<frame_view> {
protected:
    void TearDown() override {
        headless_windows::TearDown();
        made.clear();
    }
    frame_view* open(const std::string& markup, int width = 800, int height = 600) {
        html::window_params p(html::FRAME_WINDOW);
        p.x = 100, p.y = 100, p.width = width, p.height = height;
        p.url = "file:///app/index.htm";
        p.html = tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size());
        tool::handle<osx::view> v = osx::create_frame(p);
        if (!v) return nullptr;
        made.push_back(v);
        v->native_window()->show();
        return static_cast<frame_view*>(v.get());
    }
    static desktop::headless_window* hw(osx::view* v) { return static_cast<desktop::headless_window*>(v->native_window()); }
    static html::element* find(osx::view* v, const char16_t* selector) {
        return html::find_first(v, v->doc(), selector, false, false);
    }
    void turn(int n = 5) {
        for (int i = 0; i < n; ++i) app->turn(1);
    }
    static input pointer(input::kind_t kind, double x, double y, uint32_t time = 0) {
        input in;
        in.kind = kind;
        in.button = 1;
        in.x = x, in.y = y;
        in.time = time;
        // As in X11, the state tells what was held before the event: a press carries no button
        // yet, a motion or release carries button 1. A plain hover therefore has to clear the
        // state.
        if (kind == input::motion || kind == input::button_release) in.state = input::button1;
        return in;
    }

    std::vector<tool::handle<osx::view>> made;
};

// A caption 40 pixels high with an icon and a close button, a resize grip
// at the bottom right of the content.
const std::string framed =
    "<html window-frame=solid window-resizable style='margin:0;padding:0'><body style='margin:0;padding:0'>"
    "<div id=caption role=window-caption style='position:relative;height:40px'>"
    "<div id=icon role=window-icon style='position:absolute;left:30px;top:10px;width:20px;height:20px'></div>"
    "<button id=min role=window-minimize style='position:absolute;left:600px;top:10px;width:30px;height:20px'></button>"
    "<button id=max role=window-maximize style='position:absolute;left:650px;top:10px;width:30px;height:20px'></button>"
    "<button id=close role=window-close style='position:absolute;left:700px;top:10px;width:30px;height:20px'></button>"
    "</div>"
    "<div style='position:relative;height:500px'>"
    "<div id=grip role=window-corner style='position:absolute;left:700px;top:450px;width:20px;height:20px'></div>"
    "</div>";

// Rows pair a point with the code of the part there. (2, 300) on the left edge gives 10 and (4,
// 300) gives 1, so the band ends before 4. A corner reaches further along the edge than the band
// is wide: (2, 5) gives 13, not 10. The icon covers 30 to 50 in x and holds (40, 20); the grip
// begins at 40 + 450 = 490 in y, holds (710, 500) and answers 17 like the corner at (798, 598).
TEST_F(window_frame, parts_and_the_resize_band_answer_the_hit_test) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->client_dim(), html::sizei(800, 600));
    EXPECT_EQ(v->get_frame_type(), 2);
    EXPECT_FALSE(hw(v)->spec.decorated);
    ASSERT_TRUE(v->get_resizeable());
    struct row {
        int x, y, code;
    } rows[] = {
        {2, 5, 13},    {2, 300, 10},  {798, 598, 17}, {400, 598, 15}, {400, 2, 12},  {798, 2, 14},
        {797, 300, 11}, {2, 597, 16}, {400, 20, 2},   {40, 20, 3},    {715, 20, 1}, {710, 500, 17},
        {400, 300, 1},  {4, 300, 1},  {10, 300, 1},
    };
    for (const row& r : rows) EXPECT_EQ(v->frame_hit_test(pointi(r.x, r.y)), r.code) << r.x << "," << r.y;

    // A window that cannot be resized, or is full screen, has no band.
    v->set_resizeable(false);
    EXPECT_EQ(v->frame_hit_test(pointi(2, 300)), 1);
    // This point gave 12 while the band was there, as the band goes before the caption; without it
    // the caption underneath answers 2.
    EXPECT_EQ(v->frame_hit_test(pointi(400, 2)), 2);
    v->set_resizeable(true);
    v->set_window_state(5);
    EXPECT_EQ(v->frame_hit_test(pointi(2, 300)), 1);
    v->set_window_state(1);

    // The standard frame is the window manager's: no behavior answers.
    v->set_frame_type(0);
    EXPECT_EQ(v->frame_hit_test(pointi(400, 20)), 1);
    EXPECT_TRUE(hw(v)->spec.decorated);
    v->set_frame_type(3);
    EXPECT_EQ(v->frame_hit_test(pointi(400, 20)), 2);
    int frames = 0;
    for (html::ctl* c = v->view_behaviors.get(); c; c = c->next.get()) frames += c->behavior_name() == std::string("window-frame");
    EXPECT_EQ(frames, 1); // each frame type replaces the last one's
}

TEST_F(window_frame, the_band_is_the_length_the_document_gives) {
    frame_view* v = open("<html window-frame=solid window-resizable=12px style='margin:0'><body style='margin:0'>"
                         "<div style='height:600px'></div>");
    ASSERT_TRUE(v);
    // A 12px band takes the columns 0 to 11, so x 11 is the last inside it.
    EXPECT_EQ(v->frame_hit_test(pointi(11, 300)), 10);
    EXPECT_EQ(v->frame_hit_test(pointi(12, 300)), 1);
}

TEST_F(window_frame, a_press_on_the_band_starts_the_window_managers_resize) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    desktop::headless_window* w = hw(v);
    EXPECT_TRUE(w->feed(pointer(input::button_press, 798, 598)));
    // The edge given to the window manager follows the keypad digits: 3 for the bottom right
    // corner, 8 for the top.
    EXPECT_EQ(w->resize_edge, 3);
    w->feed(pointer(input::button_release, 798, 598));
    EXPECT_TRUE(w->feed(pointer(input::button_press, 400, 1)));
    EXPECT_EQ(w->resize_edge, 8);
    w->feed(pointer(input::button_release, 400, 1));
    // Cleared so that the 0 checked after a press in the content means no resize was begun.
    w->resize_edge = 0;
    w->feed(pointer(input::button_press, 400, 300));
    EXPECT_EQ(w->resize_edge, 0);
    w->feed(pointer(input::button_release, 400, 300));
    // Over the band the pointer shows the resize cursor.
    input move = pointer(input::motion, 2, 300);
    move.state = 0;
    w->feed(move);
    EXPECT_EQ(gool::cursor::current(), gool::cursor::system(7));
}

TEST_F(window_frame, the_icon_opens_the_window_menu_and_the_maximise_part_toggles_on_release) {
    // Parts without a behavior of their own: the platform acts for them.
    frame_view* v = open("<html window-frame=solid style='margin:0'><body style='margin:0'>"
                         "<div role=window-caption style='position:relative;height:40px'>"
                         "<div role=window-icon style='position:absolute;left:10px;top:10px;width:20px;height:20px'></div>"
                         "<div role=window-maximize style='position:absolute;left:700px;top:10px;width:20px;height:20px'></div>"
                         "</div>");
    ASSERT_TRUE(v);
    desktop::headless_window* w = hw(v);
    ASSERT_EQ(v->frame_hit_test(pointi(20, 20)), 3);
    // Here the part answers 9. The buttons in framed have a behavior of their own, and the one hit
    // in the test there answers 1 like content.
    ASSERT_EQ(v->frame_hit_test(pointi(710, 20)), 9);
    EXPECT_TRUE(w->feed(pointer(input::button_press, 20, 20, 1)));
    w->feed(pointer(input::button_release, 20, 20, 2));
    EXPECT_EQ(w->window_menus, 1);

    // Pressed and released over it: maximised, then restored.
    for (int expected : {3, 1}) {
        EXPECT_TRUE(w->feed(pointer(input::button_press, 710, 20, 1000 * expected)));
        // Before the release the window still has the state it came with: 1 when 3 is expected, 3
        // when 1 is.
        EXPECT_EQ(v->get_window_state(), expected == 3 ? 1 : 3); // nothing yet
        EXPECT_TRUE(w->feed(pointer(input::button_release, 712, 22, 1000 * expected + 10)));
        EXPECT_EQ(v->get_window_state(), expected);
    }
    // Released elsewhere, or on a window that cannot be maximised: nothing.
    w->feed(pointer(input::button_press, 710, 20, 9000));
    // The pointer leaves the part while the button is down, so the release at (400, 300) must not
    // count as a click on it.
    w->feed(pointer(input::motion, 400, 300, 9005));
    w->feed(pointer(input::button_release, 400, 300, 9010));
    EXPECT_EQ(v->get_window_state(), 1);
    v->set_maximizable(false);
    w->feed(pointer(input::button_press, 710, 20, 11000));
    w->feed(pointer(input::button_release, 710, 20, 11010));
    EXPECT_EQ(v->get_window_state(), 1);
    // Still the one menu from the icon: the presses on the maximise part opened none.
    EXPECT_EQ(w->window_menus, 1);
}

TEST_F(window_frame, caption_and_buttons_run_the_window) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    desktop::headless_window* w = hw(v);
    tool::handle<desktop::headless_window> keep(w); // read after it closed
    // Press and release 10 ms apart. The stamps set the pairs: clicks 100 ms apart make a double
    // click, while the 1900 ms from 1100 to 3000 keep the next pair separate.
    auto click = [&](int x, int y, uint32_t t) {
        w->feed(pointer(input::button_press, x, y, t));
        w->feed(pointer(input::button_release, x, y, t + 10));
    };
    // A double click on the caption maximises, another restores.
    click(400, 20, 1000);
    click(400, 20, 1100);
    EXPECT_EQ(v->get_window_state(), 3);
    click(400, 20, 3000);
    click(400, 20, 3100);
    EXPECT_EQ(v->get_window_state(), 1);
    // Not on the caption: nothing.
    click(400, 300, 5000);
    click(400, 300, 5100);
    EXPECT_EQ(v->get_window_state(), 1);

    // Sends the button's behavior event straight to the view, without the pointer, so this checks
    // how the frame answers and not the button's own clicking.
    auto press_button = [&](const char16_t* sel) {
        html::element* b = find(v, sel);
        ASSERT_TRUE(b);
        html::event_behavior e(b, b, 0, 0);
        v->send_behavior_event(e);
    };
    press_button(u"#max");
    EXPECT_EQ(v->get_window_state(), 3);
    press_button(u"#max");
    EXPECT_EQ(v->get_window_state(), 1);
    press_button(u"#min");
    EXPECT_EQ(v->get_window_state(), 2);
    v->set_window_state(1);
    press_button(u"#close");
    // Closing may need turns of the loop, so this waits for up to 50 of them and stops as soon as
    // the window is closed.
    for (int i = 0; i < 50 && !w->closed; ++i) app->turn(2);
    EXPECT_TRUE(w->closed);
}

TEST_F(window_frame, dragging_the_caption_moves_the_window) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    desktop::headless_window* w = hw(v);
    const recti before = w->frame();
    html::element* caption = find(v, u"#caption");
    bool replacing = false, captured = false;
    // Once the engine's move loop runs.
    osx_test::poll([&] {
        // ui_replacement is 1 while the move loop runs; false keeps the poll waiting and true ends
        // it. The poll is set up before the drag because the motion that starts the loop does not
        // return until the drag is over.
        if (v->ui_replacement != 1) return false;
        replacing = true;
        html::element* held = v->get_capture();
        captured = held && held->belongs_to(*v, caption, true);
        // The press is the grab point: the window followed the 10 of the drag
        // distance at once, so the pointer is over (400, 20) again. 20 right
        // and 20 down from there:
        w->feed(pointer(input::motion, 420, 40));
        // 10 more to the right on the screen: the window moved under the pointer.
        w->feed(pointer(input::motion, 410, 20));
        // Ends the move loop, and with it the wait of the motion fed further down.
        w->feed(pointer(input::button_release, 410, 20));
        return true;
    });
    w->feed(pointer(input::button_press, 400, 20, 1));
    w->feed(pointer(input::motion, 410, 20, 2)); // past the drag distance: the loop runs until released
    EXPECT_TRUE(replacing);
    EXPECT_TRUE(captured);
    EXPECT_EQ(v->ui_replacement, 0);
    EXPECT_EQ(v->get_capture(), nullptr);
    recti after = before;
    // 10 from the drag distance, 20 and 20 from the first motion fed in the loop and 10 from the
    // last make 40 to the right and 20 down.
    after.offset(pointi(40, 20));
    EXPECT_EQ(w->frame(), after);
    turn();
    EXPECT_TRUE(v->saw("replacementstart"));
    EXPECT_TRUE(v->saw("replacementend"));
}

TEST_F(window_frame, tray_icon_clicks_are_posted_with_the_point_and_buttons) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    v->posted.clear();
    // The third argument is the kind of click: 5 posts a double click and 0xFF a single one. The
    // call with button 2 and kind 4 posts nothing and answers false, so the count stays at 2.
    EXPECT_TRUE(v->trayicon_notify(pointi(1500, 10), 1, 5));
    ASSERT_EQ(v->posted.size(), 1u);
    EXPECT_EQ(v->posted[0].name, "trayicondoubleclick");
    const tool::value& d = v->posted[0].data;
    EXPECT_EQ(d.get_item("screenX").get_int(), 1500);
    EXPECT_EQ(d.get_item("screenY").get_int(), 10);
    EXPECT_EQ(d.get_item("buttons").get_int(), 1);
    EXPECT_TRUE(v->trayicon_notify(pointi(0, 0), 1, 0xFF));
    EXPECT_EQ(v->posted.back().name, "trayiconclick");
    EXPECT_FALSE(v->trayicon_notify(pointi(0, 0), 2, 4)); // a right press
    EXPECT_EQ(v->posted.size(), 2u);
}

TEST_F(window_frame, the_status_icon_reports_main_button_clicks) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->trayicon_setup(osx::view::tray_icon_params{nullptr, u"tip"}));
    ASSERT_TRUE(desk->tray_shown);
    EXPECT_EQ(tool::string(desk->tray_shown->tooltip), tool::string("tip"));
    recti at;
    EXPECT_TRUE(v->trayicon_place(at));
    EXPECT_EQ(at, desk->tray_shown->at);
    v->posted.clear();
    // The arguments are the button and the number of clicks, so this is a double click with the
    // main button.
    desk->tray_shown->click(1, 2);
    desk->tray_shown->click(2, 1); // the right button: nothing
    ASSERT_EQ(v->posted.size(), 1u);
    EXPECT_EQ(v->posted[0].name, "trayicondoubleclick");
    EXPECT_EQ(v->posted[0].data.get_item("screenX").get_int(), at.s.x + 8);
    EXPECT_TRUE(v->trayicon_remove());
    EXPECT_FALSE(desk->tray_shown);
    EXPECT_FALSE(v->trayicon_remove());
}

TEST_F(window_frame, activation_raises_the_windows_it_owns) {
    frame_view* owner = open(framed);
    ASSERT_TRUE(owner);
    html::window_params p(html::DIALOG_WINDOW);
    p.parent = owner;
    p.url = "file:///app/dialog.htm";
    static const char dialog_markup[] = "<html><body>a dialog</body></html>";
    // The size leaves out the terminating zero of the literal.
    p.html = tool::bytes(reinterpret_cast<const unsigned char*>(dialog_markup), sizeof dialog_markup - 1);
    tool::handle<osx::view> dialog = osx::create_frame(p);
    ASSERT_TRUE(dialog);
    made.push_back(dialog);
    dialog->set_owner(owner);
    frame_view* other = open(framed); // opened last: on top
    ASSERT_TRUE(other);
    // The last window in the list is the topmost. The other window must be above the dialog first,
    // or the check after the activation would prove nothing.
    ASSERT_EQ(desk->windows.last(), hw(other));
    owner->on_activate(1);
    EXPECT_EQ(desk->windows.last(), hw(dialog.get()));
}

TEST_F(window_frame, moved_elements_get_a_window_when_they_leave_their_container) {
    frame_view* v = open("<html style='margin:0;height:300px'><body style='margin:0'><div id=a style='width:50px;height:50px'></div>"
                         "<div id=b style='width:50px;height:50px'></div>",
                         400, 300);
    ASSERT_TRUE(v);
    html::element* a = find(v, u"#a");
    ASSERT_TRUE(a);
    html::sizei sz(50, 50);
    // At (10, 10) the 50 × 50 box ends at 60, within the 400 × 300 view, so it stays in the view
    // and gets no window.
    EXPECT_TRUE(v->move_element(a, pointi(10, 10), &sz, 1, 0));
    EXPECT_FALSE(html::need_window_for(*v, a));
    EXPECT_EQ(v->get_iwindow_of(a), nullptr);
    EXPECT_EQ(a->border_box(*v, html::element::TO_VIEW), recti(10, 10, 60, 60));

    // 351 + 50 = 401 passes the 400 wide view, while the 350 used next ends exactly at 400 and
    // counts as inside.
    v->move_element(a, pointi(351, 10), &sz, 1, 0); // one pixel out
    EXPECT_TRUE(html::need_window_for(*v, a));
    html::iwindow* win = v->get_iwindow_of(a);
    ASSERT_TRUE(win);
    EXPECT_EQ(win->window_type, html::TOOL_WINDOW);
    v->move_element(a, pointi(350, 10), &sz, 1, 0); // back inside: the window goes
    EXPECT_EQ(v->get_iwindow_of(a), nullptr);
    EXPECT_EQ(a->move_ctx->kind, 0);

    html::sizei odd(-100, 50);
    v->move_element(a, pointi(10, 10), &odd, 1, 0);
    EXPECT_EQ(a->move_ctx->width, 100);
    // A negative width makes the box run left from the point, with the point as its last column:
    // 10 − 100 + 1 = −89, and −89 to 10 are 100 pixels.
    EXPECT_EQ(a->move_ctx->x, -89);
    html::sizei none(0, 0);
    // A size of zero falls back to 300 × 150.
    v->move_element(a, pointi(10, 10), &none, 1, 0);
    EXPECT_EQ(a->move_ctx->width, 300);
    EXPECT_EQ(a->move_ctx->height, 150);

    html::element* b = find(v, u"#b");
    v->move_element(b, pointi(100, 100), &sz, 1, 0);
    // a was moved before b, but moving it again puts it last, so the list goes by the latest move.
    v->move_element(a, pointi(20, 20), &sz, 1, 0);
    ASSERT_EQ(v->airborn_elements.size(), 2);
    EXPECT_EQ(v->airborn_elements[0].ptr(), b);
    EXPECT_EQ(v->airborn_elements[1].ptr(), a);

    // Detached windows keep screen coordinates.
    v->move_element(a, pointi(20, 20), &sz, 3, 0);
    EXPECT_EQ(a->move_ctx->kind, html::airborn_ctx::SCREEN_COORDINATES);
    EXPECT_EQ(pointi(a->move_ctx->x, a->move_ctx->y), pointi(20, 20) + v->client_screen_pos());
    ASSERT_TRUE(v->get_iwindow_of(a));
    EXPECT_EQ(a->border_box(*v, html::element::TO_VIEW).s, pointi(20, 20));

    v->stop_move_element(a);
    // The layout has to be brought up to date before the box is read; then a is back at the top
    // left corner, where the flow puts it.
    v->commit_update(false);
    EXPECT_EQ(v->get_iwindow_of(a), nullptr);
    EXPECT_FALSE(a->move_ctx);
    EXPECT_FALSE(v->is_airborne(a));
    EXPECT_EQ(a->border_box(*v, html::element::TO_VIEW).s, pointi(0, 0));
}

// Shown in the view, a moved element leaves the flow, lies over what is
// under it and is no longer painted or hit where its style placed it.
TEST_F(window_frame, an_element_window_in_the_view_leaves_the_flow_and_takes_the_mouse) {
    frame_view* v = open("<html style='margin:0'><body style='margin:0'><div id=a style='width:50px;height:50px'></div>"
                         "<div id=b style='width:50px;height:50px'></div><div id=c style='position:absolute;"
                         "left:200px;top:0;width:50px;height:50px'></div>",
                         400, 300);
    ASSERT_TRUE(v);
    html::element *a = find(v, u"#a"), *b = find(v, u"#b"), *c = find(v, u"#c");
    ASSERT_TRUE(a && b && c);
    html::sizei sz(50, 50);
    ASSERT_TRUE(v->move_element(a, pointi(100, 100), &sz, 1, 0));
    ASSERT_TRUE(v->move_element(c, pointi(300, 100), &sz, 1, 0));
    v->commit_update(false);
    // b moves up when the layout is done again without a, so the document is measured before the
    // boxes are read.
    v->doc()->measure(*v, v->client_size);
    ASSERT_EQ(v->get_iwindow_of(a), nullptr);
    EXPECT_TRUE(a->is_out_of_flow(v));
    EXPECT_EQ(b->border_box(*v, html::element::TO_VIEW).s, pointi(0, 0)) << "b takes a's place";
    // Moves a bare pointer over the view and gives the element the view then holds as hovered, so
    // the whole hit test is checked and not just the boxes.
    auto under = [&](int x, int y) {
        input in;
        in.kind = input::motion;
        in.x = x, in.y = y;
        hw(v)->feed(in);
        return v->hover_element.ptr();
    };
    EXPECT_EQ(under(110, 110), a);
    EXPECT_EQ(under(310, 110), c);
    // c's style places it from x 200 to 250 and the point lies there, but c was moved to 300.
    EXPECT_NE(under(210, 10), c) << "c is no longer at its style's place";

    // A point as the window that renders the element sees it.
    EXPECT_EQ(html::rendering_pos(*v, *b, pointi(5, 7)), pointi(5, 7));
    v->move_element(a, pointi(351, 10), &sz, 1, 0); // out of the view: a window of its own
    ASSERT_TRUE(v->get_iwindow_of(a));
    // a has its own window now, so a point 5, 7 into the element is 5, 7 in that window wherever
    // the element stands in the view. b above is rendered by the view, where its corner is at 0,
    // 0.
    EXPECT_EQ(html::rendering_pos(*v, *a, a->view_pos(*v) + pointi(5, 7)), pointi(5, 7));
    // Over its own box, the element keeps its place.
    v->move_element(a, pointi(0, 0), &sz, 5, 0);
    EXPECT_FALSE(a->is_out_of_flow(v));
}

// The platform's focus reaches the view: the document root owns the focus
// while the window is active.
TEST_F(window_frame, the_root_owns_the_focus_while_the_window_is_active) {
    frame_view* v = open("<html><body><div id=a tabindex=0>a</div>", 400, 300);
    ASSERT_TRUE(v);
    html::element* root = v->doc();
    hw(v)->set_focus(true);
    EXPECT_TRUE(v->is_active());
    EXPECT_TRUE(root->state & html::element::STATE_OWNS_FOCUS);
    v->set_focus(find(v, u"#a"), 0, false);
    // No element is given the focus now, yet the root keeps the state; it goes when the window
    // loses the platform's focus.
    v->set_focus(nullptr, 0, false);
    EXPECT_TRUE(root->state & html::element::STATE_OWNS_FOCUS);
    hw(v)->set_focus(false);
    EXPECT_FALSE(root->state & html::element::STATE_OWNS_FOCUS);
}

TEST_F(window_frame, windows_inside_an_element_follow_it_into_and_out_of_its_own_window) {
    frame_view* v = open("<html style='margin:0;height:300px'><body style='margin:0'>"
                         "<div id=panel style='width:200px;height:100px'>"
                         "<button id=opener>o</button><div id=inner style='width:20px;height:20px'></div>"
                         "<menu id=menu style='width:50px;height:30px'><li>item</li></menu></div>",
                         400, 300);
    ASSERT_TRUE(v);
    html::element* panel = find(v, u"#panel");
    html::element* inner = find(v, u"#inner");
    html::element* menu = find(v, u"#menu");
    ASSERT_TRUE(panel && inner && menu);
    // Gives the native window behind an element. The next helper reads which window that one is
    // transient for, its owner on the desktop, and answers null when the element has no window.
    auto native_of = [&](html::element* el) { return osx::desktop_window_of(v->get_iwindow_of(el)); };
    auto owner_of = [&](html::element* el) -> desktop::window* {
        auto* w = static_cast<desktop::headless_window*>(native_of(el));
        return w ? w->spec.transient_for : nullptr;
    };

    // An element moved out of the view, and a menu: both with the view's window.
    html::sizei small(20, 20);
    // 390 + 20 = 410 lies past the view's 400, so inner needs a window.
    ASSERT_TRUE(v->move_element(inner, pointi(390, 10), &small, 1, 0));
    ASSERT_TRUE(v->show_popup(menu, find(v, u"#opener"), html::POPUP_WINDOW, 2, pointi(), 1));
    ASSERT_TRUE(native_of(inner) && native_of(menu));
    EXPECT_EQ(owner_of(inner), v->native_window());
    EXPECT_EQ(owner_of(menu), v->native_window());

    // The panel gets a window of its own: they go with it, and stay where
    // their elements are on the screen.
    html::sizei box(200, 100);
    // 300 + 200 = 500 also passes the right edge. Both windows inside must then change owner from
    // the view's window to the panel's, without the test moving or showing them again.
    ASSERT_TRUE(v->move_element(panel, pointi(300, 150), &box, 2, 0));
    desktop::window* panel_window = native_of(panel);
    ASSERT_TRUE(panel_window);
    EXPECT_EQ(owner_of(inner), panel_window);
    EXPECT_EQ(owner_of(menu), panel_window);
    v->commit_update(false);
    // outline_box is in view coordinates, so the client area's place on the screen is added before
    // it is compared with the native frame.
    recti at = inner->outline_box(*v, html::element::TO_VIEW);
    at.offset(v->client_screen_pos());
    EXPECT_EQ(native_of(inner)->frame(), at);

    // Back in the flow: both go back with the view's window.
    v->stop_move_element(panel);
    EXPECT_EQ(v->get_iwindow_of(panel), nullptr);
    EXPECT_EQ(owner_of(inner), v->native_window());
    EXPECT_EQ(owner_of(menu), v->native_window());
}

TEST_F(window_frame, figures) {
    frame_view* v = open(framed);
    ASSERT_TRUE(v);
    html::element* caption = find(v, u"#caption");
    html::behavior::window_frame_ctl ctl;
    constexpr int n = 20000;
    auto t0 = std::chrono::steady_clock::now();
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += ctl.hittest(*v, v->doc(), pointi(400, 20), caption);
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
    // Each call over the caption answers 2, hence 2 × 20000 = 40000. Reading the sum also keeps
    // the loop from being optimised away.
    EXPECT_EQ(sum, 2 * n);
    // The time is printed and not checked, so a slow machine does not fail the test.
    std::printf("frame hit test: %.0f ns\n", ns);
}

} // namespace

} // namespace window_frame_test
