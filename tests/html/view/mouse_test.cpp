// Mouse input of the view, the element's default mouse handling and UI
// states, gestures and update scopes, on boxes without text.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "gool/cursor.h"
#include "gool/name.h"
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event_dispatch.h"
#include "html/view/update_queue.h"

namespace mouse_test {

using namespace html_test;
using html::element;
using html::pointi;

namespace {

tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }

// Records the bubbling mouse and gesture events an element gets, as
// "id:code"; handles the codes it is told to.
struct recorder : html::ctl {
    // The log is held by reference and shared by the recorders of a test, so the order of events
    // across elements can be checked. It must outlive them.
    recorder(std::vector<std::string>& log, std::string id) : log(log), id(std::move(id)) {
        subscription = html::HANDLE_MOUSE | html::HANDLE_GESTURE;
    }
    bool on(html::view& v, element* el, html::event_mouse& e) override {
        // An event passes an element on its way down and again on its way up. Counting only the
        // way up gives one entry for each event.
        if (e.is_sinking()) return false;
        log.push_back(id + ":" + std::to_string(e.event_code()));
        // Code 4 is the press. The focus moves while the press is still being handled, before the
        // view applies its own default focus.
        if (e.event_code() == 4 && move_focus_to) v.set_focus(move_focus_to, 0, false);
        return handles(e.event_code());
    }
    bool on(html::view& v, element* el, html::event_gesture& e) override {
        if (e.is_sinking()) return false;
        log.push_back(id + ":g" + std::to_string(e.event_code()));
        // Overwritten by each gesture event, so a test has to read it before it sends the next
        // gesture.
        velocity = {e.delta_2[0], e.delta_2[1]};
        // Added with "or", so flags already requested by another handler on the path are kept.
        if (e.event_code() == 0) e.gesture_request |= request_flags;
        // Gesture codes are shifted by 0x1000 to share one list with the mouse codes: 0x1000 in
        // "handled" means gesture 0, plain 0 means mouse event 0.
        return handles(0x1000 + e.event_code());
    }
    // Returning true claims the change for the owner, and the child's own state is then left as it
    // was.
    bool set_child_state(html::view&, element*, element*, const html::ui_state&) override { return takes_child_states; }
    bool handles(int code) const {
        for (int c : handled)
            if (c == code) return true;
        return false;
    }
    std::vector<std::string>& log;
    std::string id;
    std::vector<int> handled;
    // A plain pointer that keeps nothing alive; the fixture's handles hold the elements.
    element* move_focus_to = nullptr;
    uint8_t request_flags = 0;
    bool takes_child_states = false;
    gool::geom::point_t<float> velocity;
};

// The neighbours input calls, faked.
class mouse_window : public headless_window {
public:
    bool on_context_menu(pointi pt) override {
        menus.push_back(pt);
        return true;
    }
    bool request_tooltip_at(pointi pt, tool::handle<element>& tooltip, tool::handle<element>& anchor,
                            uint32_t& placement) override {
        // Without an anchor there is no tooltip. Otherwise one element plays both tooltip and
        // anchor, since only the request and the position matter here.
        if (!tooltip_anchor) return false;
        tooltip = tooltip_anchor;
        anchor = tooltip_anchor;
        return true;
    }
    bool show_popup(element* popup, element* anchor, int type, uint32_t placement, pointi pos, int mode) override {
        shown.push_back(pos);
        return true;
    }
    void remove_tooltips() override { ++tooltips_removed; }
    // Names the anchor as its own popup, which is enough to say that one is open. While
    // open_popup_anchor is null the answer is always null.
    element* popup_of_anchor(element* a) override { return a == open_popup_anchor ? a : nullptr; }
    bool close_popup(element* el, bool) override {
        ++popups_closed;
        return true;
    }
    bool reset_current_in(element* el) override {
        current_reset = el;
        return true;
    }
    // Only the target is noted and focus_element does not move, so tests read posted_focus.
    void post_set_focus(element* el, int cause, bool by_key) override { posted_focus = el; }

    std::vector<pointi> menus, shown;
    element* tooltip_anchor = nullptr;
    element* open_popup_anchor = nullptr;
    element* current_reset = nullptr;
    element* posted_focus = nullptr;
    int tooltips_removed = 0;
    int popups_closed = 0;
};

// a (0,0 200×100) holds b (10,10 50×50) and c (100,10 50×50); d (0,150
// 100×100) shows the pointer cursor.
struct pointer : ::testing::Test {
    tool::handle<mouse_window> w{new mouse_window()};
    std::vector<std::string> log;
    tool::handle<element> a, b, c, d;
    tool::handle<recorder> ra, rb, rc;

    void SetUp() override {
        w->fake_mouse = false;
        w->load_html(bytes_of("<style>body { margin: 0 } div { display: block; position: absolute }"
                              "#a { left: 0; top: 0; width: 200px; height: 100px }"
                              "#b { left: 10px; top: 10px; width: 50px; height: 50px }"
                              "#c { left: 100px; top: 10px; width: 50px; height: 50px }"
                              "#d { left: 0; top: 150px; width: 100px; height: 100px; cursor: pointer }"
                              "#b:hover { cursor: crosshair }</style>"
                              "<body><div id=a><div id=b></div><div id=c></div></div><div id=d></div>"),
                     "x.htm");
        // Size, update and measure have to come before the first move, because the element under
        // the pointer is found by the laid out boxes.
        w->on_size({400, 300});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        a = at(u"a"), b = at(u"b"), c = at(u"c"), d = at(u"d");
        ASSERT_TRUE(a && b && c && d);
        // The element d gets no recorder, so it never writes to the log under its own name.
        ra = attach(a, "a"), rb = attach(b, "b"), rc = attach(c, "c");
    }
    // Stops the window while the log and the recorders still exist, as the fixture's members are
    // destroyed only after this.
    void TearDown() override { w->stop(); }
    element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    tool::handle<recorder> attach(element* el, const char* id) {
        tool::handle<recorder> r(new recorder(log, id));
        el->attach_behavior(*w, r.get());
        return r;
    }
    int count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    // The first argument is the command, which the recorders log back: 2 for a move, 4 for a
    // press, 3 for a release. The third holds the modifier keys.
    bool move(pointi p, unsigned buttons = 0) { return w->on_mouse(2, buttons, 0, p, 4); }
    bool press(pointi p, unsigned buttons = 1) { return w->on_mouse(4, buttons, 0, p, 4); }
    bool release(pointi p, unsigned buttons = 1) { return w->on_mouse(3, buttons, 0, p, 4); }
};

TEST_F(pointer, entering_the_window_and_leaving_it) {
    // Over another window a move counts only with the main button alone.
    w->window_on_top = false;
    EXPECT_FALSE(move({20, 20}));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(html::is_set(w->pointer_inside));
    // The window is still not on top, but the main button alone makes the move count.
    move({20, 20}, 1);
    EXPECT_TRUE(html::is_set(w->pointer_inside));
    move({300, 250}, 0); // gone again: leaves
    EXPECT_FALSE(html::is_set(w->pointer_inside));
    EXPECT_EQ(count("b:1"), 1);
    log.clear();

    w->window_on_top = true;
    move({20, 20});
    // Code 0 is the enter event. The innermost element hears it before its parent, and both come
    // before the first 253.
    std::vector<std::string> first(log.begin(), log.begin() + 3);
    EXPECT_EQ(first, (std::vector<std::string>{"b:0", "a:0", "b:253"}));
    EXPECT_EQ(count("b:2"), 1);
    EXPECT_TRUE(b->state & element::STATE_HOVER);
    EXPECT_TRUE(a->state & element::STATE_HOVER);
    // Entering arms a 40 ms timer that looks whether the pointer is still there, so a leave is
    // noticed even when no further move arrives.
    bool watching = false;
    for (auto& [uid, t] : w->armed) watching |= t.interval == 40;
    EXPECT_TRUE(watching);

    // The leave check finds the pointer gone.
    log.clear();
    w->window_on_top = false;
    // No mouse event is sent here, so the leave events can only come from the timer.
    w->advance(40);
    EXPECT_EQ(count("b:1"), 1);
    EXPECT_EQ(count("a:1"), 1);
    EXPECT_FALSE(b->state & element::STATE_HOVER);
    EXPECT_EQ(w->hover_element.ptr(), nullptr);
}

TEST_F(pointer, from_parent_to_child_and_the_hover_style) {
    // The point lies inside a (200 by 100) but right of c, which ends at x 150, and below both
    // children, which end at y 60.
    move({180, 80});
    EXPECT_EQ(w->hover_element.ptr(), a.get());
    log.clear();
    move({20, 20});
    EXPECT_EQ(count("b:0"), 1);
    EXPECT_EQ(count("b:253"), 1);
    // The parent still contains the pointer, so it gets no leave event and keeps its hover state.
    EXPECT_EQ(count("a:1"), 0) << "the parent lies on the common chain";
    EXPECT_EQ(count("a:252"), 1) << "the old chain hears mouseout";
    EXPECT_TRUE(a->state & element::STATE_HOVER);
    // :hover restyled b: its cursor reaches the platform.
    ASSERT_FALSE(w->cursors.empty());
    EXPECT_EQ(w->cursors.back(), b->get_style(*w)->cursor.get());
    // Rules out that the comparison above holds only because both sides are the system cursor 0.
    EXPECT_NE(w->cursors.back(), gool::cursor::system(0));
    // This point is in d and outside a, so the hover also leaves b.
    move({20, 180});
    EXPECT_EQ(w->cursors.back(), d->get_style(*w)->cursor.get());
    EXPECT_FALSE(b->state & element::STATE_HOVER);
    // A wheel and a drag-and-drop loop leave the cursor alone.
    size_t shown = w->cursors.size();
    w->on_mouse(6, 120, 0, {20, 180}, 4);
    w->cursor_locked = true;
    move({21, 180});
    EXPECT_EQ(w->cursors.size(), shown);
    w->cursor_locked = false;
}

// A hovered element that leaves the document hears its mouse-leave there and
// then; the hover passes to its parent.
TEST_F(pointer, a_hovered_element_removed_hears_its_leave) {
    move({20, 20});
    ASSERT_EQ(w->hover_element.ptr(), b.get());
    log.clear();
    // The fixture's handle keeps b alive after it has left the document.
    b->remove(true, w.get());
    // The whole log is compared, so no other recorded event may come with the removal. The parent
    // hears the leave too, yet it is the hovered element afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1"}));
    EXPECT_EQ(w->hover_element.ptr(), a.get());
    // An element not hovered leaves quietly.
    log.clear();
    c->remove(true, w.get());
    EXPECT_TRUE(log.empty());
}

TEST_F(pointer, clicks_and_drag_requests) {
    static const struct {
        pointi to;
        int drag_requests;
        const char* clicked;
    } cases[] = {
        {{23, 20}, 0, "b:255"}, // 3 px at 96 ppi: still a click
        {{24, 20}, 1, "b:255"}, // 4 px: a drag request
        {{110, 20}, 1, "a:255"}, // released over the sibling: the common ancestor
    };
    // Fixes the resolution, as the limit between 3 and 4 pixels in the table holds for 96 pixels
    // per inch.
    w->pixels_per_inch({96, 96});
    for (const auto& t : cases) {
        log.clear();
        move({20, 20});
        press({20, 20});
        move(t.to, 1);
        // One pixel further down with the button still held. In the first case 3 across and 1 down
        // must still not start a drag; in the others a second request must not follow.
        move({t.to.x, t.to.y + 1}, 1); // once per press
        move(t.to, 1);
        release(t.to);
        EXPECT_EQ(count("b:254") + count("c:254"), t.drag_requests) << t.to.x;
        int clicks = 0;
        std::string first;
        // The counter goes up only for entries that end in ":255", so "first" keeps the click's
        // own target and not the ancestors it bubbles to. Pressing b and releasing over c gives
        // "a:255".
        for (const std::string& e : log)
            if (e.size() > 4 && e.compare(e.size() - 4, 4, ":255") == 0 && !clicks++) first = e;
        EXPECT_EQ(first, t.clicked) << t.to.x;
    }
    // A handled release gives no click.
    log.clear();
    rb->handled = {3};
    move({20, 20});
    press({20, 20});
    EXPECT_TRUE(release({20, 20}));
    EXPECT_EQ(count("b:255"), 0);
    // An unhandled right release asks for the context menu; Control with
    // the main button is an ordinary click.
    rb->handled.clear();
    press({20, 20}, 2);
    // No recorder handles the release, so the true result comes from on_context_menu, which
    // accepts the request.
    EXPECT_TRUE(release({20, 20}, 2));
    EXPECT_EQ(w->menus, (std::vector<pointi>{{20, 20}}));
    log.clear();
    w->on_mouse(4, 1, 0x1, {20, 20}, 4);
    w->on_mouse(3, 1, 0x1, {20, 20}, 4);
    EXPECT_EQ(count("b:255"), 1);
    // Still the one menu of the right button: the click with Control has added none.
    EXPECT_EQ(w->menus.size(), 1u);
}

TEST_F(pointer, press_states_and_focus) {
    // The attribute makes both boxes focusable, which the default focus on a press depends on.
    b->atts.set(html::ATTR_TABINDEX, u"0");
    c->atts.set(html::ATTR_TABINDEX, u"0");
    move({20, 20});
    // A right press sets neither active nor pressed.
    press({20, 20}, 2);
    EXPECT_FALSE(b->state & (element::STATE_ACTIVE | element::STATE_PRESSED));
    release({20, 20}, 2);
    // The main button: active and pressed on the path; the unhandled press
    // focuses its target.
    press({20, 20});
    EXPECT_TRUE(b->state & element::STATE_ACTIVE);
    EXPECT_TRUE(b->state & element::STATE_PRESSED);
    EXPECT_EQ(w->focus_element.ptr(), b.get());
    release({20, 20});
    EXPECT_FALSE(b->state & (element::STATE_ACTIVE | element::STATE_PRESSED));
    // A handler that moves the focus keeps it there.
    w->focus_element = nullptr;
    rb->move_focus_to = c;
    press({20, 20});
    EXPECT_EQ(w->focus_element.ptr(), c.get());
    release({20, 20});
}

TEST_F(pointer, ticks_repeat_while_handled) {
    // Code 7 is the tick; it goes on only as long as somebody handles it.
    rb->handled = {7};
    move({20, 20});
    press({20, 20});
    // The first tick is due 408 ms after the press: nothing at 407, one a millisecond later.
    w->advance(407);
    EXPECT_EQ(count("b:7"), 0);
    w->advance(1);
    EXPECT_EQ(count("b:7"), 1);
    // Later ticks are 51 ms apart, so 153 ms add three to the first and make four.
    w->advance(51 * 3);
    EXPECT_EQ(count("b:7"), 4);
    release({20, 20});
    // Time enough for nine more ticks if the release had not stopped them.
    w->advance(500);
    EXPECT_EQ(count("b:7"), 4);
}

TEST_F(pointer, strict_and_normal_captures) {
    w->set_capture_strict(a);
    move({20, 20});
    EXPECT_EQ(count("a:2"), 1);
    // This is the check that tells a strict capture from a normal one: the event would have
    // bubbled from b to a anyway, but b must not see it.
    EXPECT_EQ(count("b:2"), 0);
    release({20, 20});
    EXPECT_EQ(w->get_capture(), nullptr) << "a release ends the capture";
    log.clear();
    w->set_capture(a);
    move({21, 20});
    EXPECT_EQ(count("b:2"), 1) << "a normal captor lets its content have the pointer";
    // Outside the captor the captor gets the event.
    move({300, 250});
    // One of the two bubbled up from b; the other went straight to a, because the point lies
    // outside it.
    EXPECT_EQ(count("a:2"), 2);
    // This release still belongs to the captor and ends the capture, which is why the next one
    // finds b.
    release({300, 250});
    log.clear();
    w->on_mouse(3, 1, 0, {20, 20}, 4);
    EXPECT_EQ(count("b:3"), 1) << "the second release goes to the element under the pointer";
}

TEST_F(pointer, tooltips_after_a_rest) {
    w->tooltip_anchor = b;
    move({20, 20});
    // The pointer has to rest for 402 ms: nothing at 401, the tooltip one millisecond later.
    w->advance(401);
    EXPECT_TRUE(w->shown.empty());
    w->advance(1);
    // Shown 24 pixels below the pointer, which rests at (20, 20).
    EXPECT_EQ(w->shown, (std::vector<pointi>{{20, 44}}));
    EXPECT_EQ(w->tooltip_owner.ptr(), b.get());
    // Still inside b, so the tooltip stays; the next move goes to c and takes it away.
    move({22, 22});
    EXPECT_EQ(w->tooltips_removed, 0);
    move({110, 20});
    EXPECT_EQ(w->tooltips_removed, 1);
    EXPECT_EQ(w->tooltip_owner.ptr(), nullptr);
}

// Maximising (any change of the window's state) takes the tooltip away: it
// once stayed, empty, where it was until the pointer moved.
TEST_F(pointer, a_change_of_the_window_state_removes_the_tooltip) {
    w->tooltip_anchor = b;
    move({20, 20});
    w->advance(402);
    ASSERT_EQ(w->tooltip_owner.ptr(), b.get());
    // The pointer does not move from here on, so only the notification below can remove the
    // tooltip.
    w->window_state = 3;
    w->on_window_state_changed();
    EXPECT_EQ(w->tooltips_removed, 1);
    EXPECT_EQ(w->tooltip_owner.ptr(), nullptr);
}

TEST_F(pointer, no_target_in_a_scrolled_container_or_a_disabled_view) {
    tool::handle<html::scroll_animator> fling(new html::scroll_animator());
    // A running scroll animation makes a the target in place of its content, although the pointer
    // is over b.
    a->animations = fling.get();
    move({20, 20});
    EXPECT_EQ(w->hover_element.ptr(), a.get());
    EXPECT_EQ(count("b:0"), 0);
    // Taken off again, so the answers below depend only on whether the view is enabled.
    a->animations = nullptr;
    w->set_enabled(false);
    EXPECT_EQ(html::get_non_scrolling_mouse_target(*w, b), nullptr);
    w->set_enabled(true);
    EXPECT_EQ(html::get_non_scrolling_mouse_target(*w, b), b.get());
}

TEST_F(pointer, gestures) {
    move({20, 20});
    // The kinds used here are 0 to start, 3 to pan, 4 to swipe and 1 to end. The recorder logs
    // event codes, which differ from them: the held press arrives as g2.
    auto send = [&](int kind, float dx = 0, float dy = 0) {
        html::gesture x;
        x.kind = kind;
        x.dx = dx;
        x.dy = dy;
        return w->handle_gesture(x, 5);
    };
    // Pans of length 10 still press at 100 ms; one pixel more does not.
    send(0);
    EXPECT_EQ(w->gesture_active, 1);
    // A pan by (6, 8) has length 10, the square root of 36 + 64, which still counts as holding
    // still.
    send(3, 6, 8);
    w->advance(100);
    EXPECT_EQ(count("b:g2"), 1);
    send(1);
    send(0);
    send(3, 6, 8);
    // Pans add up: (7, 8) is about 10.6 long, past the limit of 10, so the count of presses stays
    // at one.
    send(3, 1, 0);
    w->advance(100);
    EXPECT_EQ(count("b:g2"), 1);
    send(1);
    // A swipe's velocity in pixels per second.
    send(0);
    // 300 pixels in the 200 ms that follow make 300 / 0.2 = 1500 pixels per second.
    send(3, 300, 0);
    w->advance(200);
    send(4);
    EXPECT_EQ(rb->velocity.x, 1500.f);
    EXPECT_EQ(rb->velocity.y, 0.f);
    send(1);
    // The start answers what the document asked for, not what was handled.
    rb->request_flags = 3;
    EXPECT_TRUE(send(0));
    EXPECT_EQ(w->gesture_request_flags, 3);
    send(1);
    rb->request_flags = 0;
    // Now the recorder handles the start but requests nothing, and the answer is false.
    rb->handled = {0x1000};
    EXPECT_FALSE(send(0));
    send(1);
    // Mouse re-checks wait for the end of a gesture, and only for it.
    send(0);
    w->last_mouse_cmd = 3;
    // Earlier steps may have posted work of their own, so only the difference counts: none while
    // the gesture runs, one after its end.
    int checks = int(w->posted_functors.size());
    w->request_check_mouse(false);
    EXPECT_EQ(int(w->posted_functors.size()), checks);
    send(1);
    w->request_check_mouse(false);
    EXPECT_EQ(int(w->posted_functors.size()), checks + 1);
}

TEST_F(pointer, state_pairs_and_side_effects) {
    // Checked and unchecked, and expanded and collapsed, are pairs. Setting checked clears
    // unchecked and clearing expanded sets collapsed, but clearing both of a pair leaves neither.
    // Active has no partner and simply joins hover.
    static const struct {
        uint64_t before, on, off, after;
    } cases[] = {
        {element::STATE_UNCHECKED, element::STATE_CHECKED, 0, element::STATE_CHECKED},
        {element::STATE_EXPANDED, 0, element::STATE_EXPANDED, element::STATE_COLLAPSED},
        {element::STATE_EXPANDED, 0, element::STATE_EXPANDED | element::STATE_COLLAPSED, 0},
        {element::STATE_HOVER, element::STATE_HOVER | element::STATE_ACTIVE, 0,
         element::STATE_HOVER | element::STATE_ACTIVE},
    };
    // Only these bits are replaced and compared; whatever other state the element has stays out of
    // the test.
    const uint64_t tested = element::STATE_UNCHECKED | element::STATE_CHECKED | element::STATE_EXPANDED |
                            element::STATE_COLLAPSED | element::STATE_HOVER | element::STATE_ACTIVE;
    for (const auto& t : cases) {
        c->state = (c->state & ~tested) | t.before;
        // Zero means the row has no such step. In the last row hover is already set, and the call
        // still returns true because active is new.
        if (t.on) {
            EXPECT_TRUE(c->state_on(*w, t.on));
        }
        if (t.off) {
            EXPECT_TRUE(c->state_off(*w, t.off));
        }
        EXPECT_EQ(c->state & tested, t.after) << t.before;
    }
    // An open popup keeps owns-popup; clearing popup alone closes it.
    c->state |= element::STATE_OWNS_POPUP | element::STATE_POPUP;
    // From now on the window reports a popup for c, so the request to clear owns-popup has no
    // effect.
    w->open_popup_anchor = c;
    c->state_off(*w, element::STATE_OWNS_POPUP);
    EXPECT_TRUE(c->state & element::STATE_OWNS_POPUP);
    c->state_off(*w, element::STATE_POPUP);
    EXPECT_EQ(w->popups_closed, 1);
    // A new current item resets its siblings and is announced.
    c->state_on(*w, element::STATE_CURRENT);
    // The reset is asked of the parent, which holds the siblings, and not of c itself.
    EXPECT_EQ(w->current_reset, a.get());
    bool announced = false;
    // The event is looked for among the posted ones, as it is queued and not delivered during the
    // call.
    for (auto& e : w->posted_events) announced |= e->event_code() == html::CURRENT_STATE_CHANGED && e->target.get() == c.get();
    EXPECT_TRUE(announced);
    // Disabling the focus holder moves the focus to its owner.
    w->focus_element = c;
    c->state_on(*w, element::STATE_DISABLED);
    EXPECT_EQ(w->posted_focus, a.get());
    // The owners' behaviors decide checked first.
    c->state &= ~element::STATE_CHECKED;
    ra->takes_child_states = true;
    // The owner's behavior claims the change: set_state reports success although c does not get
    // the bit.
    EXPECT_TRUE(c->set_state(element::STATE_CHECKED, w.get()));
    EXPECT_FALSE(c->state & element::STATE_CHECKED);
    ra->takes_child_states = false;
    EXPECT_TRUE(c->set_state(element::STATE_CHECKED, w.get()));
    EXPECT_TRUE(c->state & element::STATE_CHECKED);
}

TEST_F(pointer, disabled_by_style) {
    // A fresh style replaces the one in use, so the variable can be set without touching the
    // shared rules. The old one is kept to be put back at the end.
    tool::handle<html::style> kept = c->style, s(html::style::create());
    c->style = s;
    EXPECT_FALSE(html::is_disabled_by_style(c));
    // Having the variable is not enough to disable an element; its value must be true.
    s->variables.set(gool::name::symbol("-disabled"), tool::value(false));
    EXPECT_FALSE(html::is_disabled_by_style(c));
    EXPECT_EQ(html::get_enabled(*w, c), c.get());
    s->variables.set(gool::name::symbol("-disabled"), tool::value(true));
    EXPECT_TRUE(html::is_disabled_by_style(c));
    // The search for an enabled element moves from c to its parent.
    EXPECT_EQ(html::get_enabled(*w, c), a.get());
    c->style = kept;
}

TEST_F(pointer, update_scopes) {
    html::update_queue& q = *w->get_update_queue();
    {
        html::view_update_scope outer(*w);
        {
            // The end of this scope leaves the change to c in the queue, because the outer scope
            // is still open.
            html::view_update_scope inner(*w);
            w->add_to_update(c, html::CHANGE_MODEL);
        }
        EXPECT_FALSE(q.is_empty()) << "nested scopes flush at the outermost";
        {
            // A forced scope empties the queue at its end even though it is nested, and leaves the
            // depth at 0 while the outer scope is still open.
            html::view_update_scope forced(*w, html::view_update_scope::forced::yes);
        }
        EXPECT_TRUE(q.is_empty());
        EXPECT_EQ(q.depth, 0) << "a forced scope resets the depth";
    }
    move({20, 20});
    int checks = w->mouse_checks;
    {
        html::view_update_scope s(*w);
        // Set by hand in place of a change that would ask for it. The end of the scope makes
        // exactly one check and clears the flag, so later scopes do not repeat it.
        q.mouse_check_pending = true;
    }
    EXPECT_EQ(w->mouse_checks, checks + 1);
    EXPECT_FALSE(q.mouse_check_pending);
}

} // namespace

} // namespace mouse_test
