// Scrolling: the scrollbar model and the overlay bars, the scroll context,
// the view's refresh and scroll requests, the wheel, touch-surface gestures
// and the bars' timers, on boxes without text.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/scroll_data.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/paint/scroll_animator.h"
#include "html/view/scroll_ctx.h"
#include "html/view/scrollbar.h"
#include "html/view/update_queue.h"

namespace scroll_test {

using namespace html_test;
using html::element;
using html::pointi;
using html::recti;

namespace {

// Passes the length explicitly, so the markup's extent does not depend on a terminating zero.
tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }

// Records the scroll events an element's behaviors see, and offers the
// scroll-by operation when told to take it.
struct scroll_log : html::ctl {
    // Subscribes to the scroll and gesture groups, the two kinds of event that the on overloads
    // below record.
    scroll_log() { subscription = html::HANDLE_SCROLL | html::HANDLE_GESTURE; }
    // The defaulted comparison covers all four fields, so an expected entry also pins down the
    // axis and the input source. For example, {0xD, true, 36, 4} does not match a sideways scroll
    // to 36.
    struct entry {
        int code;
        bool vertical;
        int pos;
        uint32_t source;
        bool operator==(const entry&) const = default;
    };
    // Skips the sinking pass, so an event that both sinks and bubbles is logged once. Answering
    // false leaves the event unhandled, and the log does not change the scrolling it watches.
    bool on(html::view&, element*, html::event_scroll& e) override {
        if (!e.is_sinking()) seen.push_back({e.event_code(), e.vertical != 0, e.position, e.input_source});
        return false;
    }
    bool on(html::view&, element*, html::event_gesture& e) override {
        if (!e.is_sinking()) ++gestures;
        return false;
    }
    // Records the offered step whether or not it is taken. With the default answer of false the
    // element scrolls itself; with true the position must stay where it was, which wheel_steps
    // checks.
    bool scroll_by(html::view&, element*, gool::geom::size_t<int> d) override {
        by.push_back(d);
        return take_scroll_by;
    }
    std::vector<entry> seen;
    std::vector<gool::geom::size_t<int>> by;
    int gestures = 0;
    bool take_scroll_by = false;
};

// A window whose backing scale the test sets and that records what is
// asked of scroll_window.
class scrolling_window : public headless_window {
public:
    float backing_scale_factor() override { return scale; }
    // Notes the position before the base class sees it, so a test can tell what was requested from
    // where the element ended up: a request for 5000 is kept here as 5000 although s cannot scroll
    // that far.
    bool scroll_window(pointi p, element* el, html::SCROLL_MANNER m, bool close, bool flag) override {
        asked.push_back(p);
        return headless_window::scroll_window(p, el, m, close, flag);
    }
    float scale = 1;
    std::vector<pointi> asked;
};

// Ids count from 0, so with 20 px rows the element c10 is the eleventh row and covers 200 to 220
// of the content. The scroll positions expected below follow from this.
std::string rows(const char* prefix, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<div id=" + std::string(prefix) + std::to_string(i) + "></div>";
    return s;
}

// s: 200 × 100 over fifty 20 px rows (content 1000 tall), stepping at once.
// b: 100 × 100 over 500 × 500 content, both axes. h: only sideways.
// a: like s but animated. l: rows of 20, 300, 300 px, steps snapping.
// o: 100 tall holding 300 px, then i: 50 tall over 500 px holding t at 400.
struct view_scrolling : ::testing::Test {
    tool::handle<scrolling_window> w{new scrolling_window()};
    tool::handle<element> s, b, h, a, l, o, i, t;
    tool::handle<scroll_log> log{new scroll_log()};

    // Elements are looked up after the document is loaded, updated and measured, because the tests
    // go straight to their layout and bars. A failed assertion here makes the test framework skip
    // the test body, so the tests use the handles without checking them again.
    void SetUp() override {
        // The furthest scroll positions follow from these sizes: s and a reach 1000 - 100 = 900, b
        // 500 - 100 = 400 on both axes, i 500 - 50 = 450 and o 350 - 100 = 250. The later top
        // rules for a and l override the shared one, which keeps the boxes apart so that a mouse
        // position hits just one of them.
        const std::string css =
            "<style>body { margin: 0 } div { display: block }"
            "#s, #a, #l { position: absolute; left: 0; top: 0; width: 200px; height: 100px; overflow: auto }"
            "#s > div, #a > div { height: 20px }"
            "#b { position: absolute; left: 300px; top: 0; width: 100px; height: 100px; overflow: auto }"
            "#b > div { width: 500px; height: 500px }"
            "#h { position: absolute; left: 300px; top: 200px; width: 100px; height: 50px;"
            "  overflow-x: auto; overflow-y: hidden }"
            "#h > div { width: 1000px; height: 20px }"
            "#a { top: 200px }"
            "#l0 { height: 20px } #l1, #l2 { height: 300px }"
            "#o { position: absolute; left: 500px; top: 0; width: 100px; height: 100px; overflow: auto;"
            "  scroll-manner: scroll-manner(animation: false) }"
            "#sp { height: 300px }"
            "#i { height: 50px; overflow: auto; scroll-manner: scroll-manner(animation: false) }"
            "#i > #pad { height: 400px } #t { height: 20px } #after { height: 80px }"
            "#hid { display: none } #l { top: 350px }"
            // After the overflow shorthands, which reset it.
            "#s, #l, #b, #h { scroll-manner: scroll-manner(animation: false) }"
            "#l { scroll-manner: scroll-manner(animation: false, step: auto) }</style>";
        w->load_html(bytes_of(css + "<body><div id=s>" + rows("c", 50) + "</div><div id=b><div></div></div>" +
                              "<div id=h><div></div></div><div id=a>" + rows("r", 50) + "</div>" +
                              "<div id=l><div id=l0></div><div id=l1></div><div id=l2></div></div>" +
                              "<div id=o><div id=sp></div><div id=i><div id=pad></div><div id=t></div>" +
                              "<div id=after></div></div></div><div id=hid></div>"),
                     "x.htm");
        w->fake_mouse = false;
        w->smooth_scroll = true;
        w->on_size({800, 600});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        s = at(u"s"), b = at(u"b"), h = at(u"h"), a = at(u"a"), l = at(u"l");
        o = at(u"o"), i = at(u"i"), t = at(u"t");
        ASSERT_TRUE(s && b && h && a && l && o && i && t);
        // The log sits on s alone; tests that watch another element attach a log of their own.
        s->attach_behavior(*w, log.get());
    }
    void TearDown() override { w->stop(); }
    element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    // Sends a scroll request straight to the element and returns whether it was handled. As the
    // tests use the codes, 0 goes to the start, 1 to the end, 2 and 3 step forward and back, 5
    // pages back, 6 sets pos and 7 is the slider's release.
    bool request(element* el, int code, bool vertical = true, int pos = 0) {
        html::event_scroll e(el, code, pos, vertical, 1, 0);
        return el->on(*w, e);
    }
    // Packs the two deltas into one word, sideways in the high half and vertical in the low half.
    // Going through 16 bits stops a negative value from spreading its sign into the other half: v
    // = -120 becomes 0xFF88, and hz = -120 becomes 0xFF880000.
    bool wheel(element* el, int v, int hz = 0, unsigned alts = 0) {
        html::event_mouse e(el, 6, pointi(10, 10), (unsigned(uint16_t(int16_t(hz))) << 16) | uint16_t(int16_t(v)));
        e.alts = alts;
        return el->on_wheel(*w, e);
    }
    // Gives null when the element has no vertical bar, so tests assert the result before they use
    // it.
    html::scrollbar* vbar(element* el) { return el->layout->scroll.get_vscrollbar(); }
};

TEST(scrollbars, parts_along_the_axis) {
    tool::handle<headless_window> win(new headless_window());
    headless_window& w = *win;
    w.load_html(bytes_of("<body><div id=x></div>"), "x.htm");
    w.on_size({200, 200});
    w.commit_update(false);
    element* el = w.doc()->find_by_id(tool::wchars(u"x"), true, false);
    ASSERT_TRUE(el);
    html::scrollbar bar(true, false);
    bar.set_box(recti(0, 0, 16, 200));
    // The arguments are the lowest value, the highest value, the page and the step. With a page of
    // 10 in 0 to 100 the value can travel from 0 to 90.
    bar.set_ranges(w, *el, 0, 100, 10, 1);
    bar.do_layout(w, *el);
    // Each button is as long as the bar is thick, which leaves 200 - 32 = 168 px of track. The
    // page is a tenth of the range, so the slider gets 16.8 px, cut to 16, and at value 0 it
    // starts right after the first button.
    EXPECT_EQ(bar.minus, 16);
    EXPECT_EQ(bar.plus, 16);
    EXPECT_EQ(bar.slider_size, 16);
    EXPECT_EQ(bar.slider_pos, 16);
    bar.set_value(w, *el, 45, false);
    bar.do_layout(w, *el);
    // Value 45 is half of the travel of 90. The slider can move 168 - 16 = 152 px, half of that is
    // 76, and the 16 px button in front makes 92.
    EXPECT_EQ(bar.slider_pos, 92);
    // With the slider at 92 to 108 the bar divides into the first button up to 16 (part 2), the
    // track before the slider (4), the slider (3), the track after it (5) and the last button from
    // 184 (1). There is one probe in each stretch.
    static const struct { int at, part; } hits[] = {{10, 2}, {50, 4}, {100, 3}, {150, 5}, {190, 1}};
    for (const auto& c : hits) EXPECT_EQ(bar.hit_test(pointi(8, c.at)), c.part) << c.at;
    EXPECT_EQ(bar.element_state(html::scrollbar::PART_SLIDER), 1);

    // Shorter than its buttons: they share it, no slider.
    bar.set_box(recti(0, 0, 16, 20));
    bar.do_layout(w, *el);
    EXPECT_EQ(bar.minus, 10);
    EXPECT_EQ(bar.plus, 10);
    EXPECT_EQ(bar.slider_size, 0);

    // A huge range keeps the slider at half the thickness, at least 4.
    bar.set_box(recti(0, 0, 16, 200));
    bar.set_ranges(w, *el, 0, 1000000, 10, 1);
    bar.do_layout(w, *el);
    // In proportion the slider would be 168 * 10 / 1000000, less than a pixel, so the minimum of
    // 16 / 2 = 8 applies. For the bar 4 px thick half would be 2, and the lower bound of 4 takes
    // over.
    EXPECT_EQ(bar.slider_size, 8);
    html::scrollbar thin(true, false);
    thin.set_box(recti(0, 0, 4, 200));
    thin.set_ranges(w, *el, 0, 1000000, 10, 1);
    thin.do_layout(w, *el);
    EXPECT_EQ(thin.slider_size, 4);

    // Not scrollable: every part disabled but the corner.
    bar.set_ranges(w, *el, 0, 5, 10, 1);
    // The range of 5 is shorter than the page of 10, so there is nowhere to scroll. State 4 stands
    // for disabled here, and 1 is the ordinary state seen on the slider earlier.
    EXPECT_EQ(bar.element_state(html::scrollbar::PART_SLIDER), 4);
    EXPECT_EQ(bar.element_state(html::scrollbar::PART_CORNER), 1);
    // A range wider than int: its length must not wrap to a negative.
    bar.set_ranges(w, *el, INT32_MIN + 1, INT32_MAX, 10, 1);
    // The length is 4294967294, which would read as -2 in a 32-bit int and make the bar look as if
    // it had nothing to scroll.
    EXPECT_TRUE(bar.is_scrollable());

    // A reversed bar reads back what was set.
    html::scrollbar rtl(false, true);
    rtl.set_ranges(w, *el, 0, 100, 10, 1);
    // 0 and 90 are the two ends of the travel. 37 lies off the centre, so confusing the two
    // directions would show up, while at 45 both directions give the same value.
    for (int v : {0, 37, 90}) {
        rtl.set_value(w, *el, v, false);
        EXPECT_EQ(rtl.get_value(), v);
    }
    w.stop();
}

TEST(scroll_context, rubber_band_and_clamp) {
    // The content runs from 0 to 1000 with a viewport of 80, so 920 is the last position in
    // bounds. Beyond either end the overshoot is squeezed: 180 px past the end adds 9, and 99080
    // px adds 10. Positions inside the range, such as 500, pass unchanged.
    static const struct { int in, out; } oob[] = {
        {-100, -9}, {-1, 0}, {921, 920}, {1100, 929}, {100000, 930}, {-100000, -10}, {500, 500},
    };
    for (const auto& c : oob) EXPECT_EQ(html::constraint_oob(c.in, 0, 1000, 80), c.out) << c.in;
    EXPECT_EQ(html::constraint_oob(-50, 0, 50, 80), 0) << "fitting content answers lo";
    EXPECT_EQ(html::constraint_oob(70, 0, 50, 80), 0);
    // The in-bounds variant stops at 921 here, one more than the 920 from which constraint_oob
    // counts its overshoot, so the two are not interchangeable at the far end.
    EXPECT_EQ(html::constraint_ib(5000, 0, 1000, 80), 921);
    EXPECT_EQ(html::constraint_ib(-5, 0, 1000, 80), 0);
    EXPECT_EQ(html::constraint_ib(30, 0, 50, 80), 0);
}

TEST_F(view_scrolling, bars_by_mode_and_step) {
    element* c2 = at(u"c2");
    // One context serves all the calls below, so each call must also undo the previous one: the
    // bar made for SB_ALWAYS has to be gone again after SB_SCROLL_ALWAYS.
    html::scroll_ctx ctx;
    ctx.set_v(*w, *c2, {0, 1000}, 240, html::SB_AS_NEEDED);
    ASSERT_TRUE(ctx.get_vscrollbar());
    // The step is not simply a tenth of the page: that would be 24 for the page of 240 and 5 for
    // the page of 50, where the bar gets 20 and 10.
    EXPECT_EQ(ctx.get_vscrollbar()->step, 20);
    ctx.set_v(*w, *c2, {0, 1000}, 50, html::SB_AS_NEEDED);
    EXPECT_EQ(ctx.get_vscrollbar()->step, 10);
    ctx.set_v(*w, *c2, {0, 100}, 100, html::SB_AS_NEEDED);
    EXPECT_FALSE(ctx.get_vscrollbar()) << "a range no larger than the page";
    EXPECT_FALSE(ctx.is_active());
    ctx.set_v(*w, *c2, {0, 100}, 100, html::SB_ALWAYS);
    EXPECT_TRUE(ctx.get_vscrollbar());
    // This mode also looks at the element's own overflow style. Neither c2, with visible overflow,
    // nor s, with auto, asks for a permanent bar, so both go without one.
    ctx.set_v(*w, *c2, {0, 100}, 100, html::SB_SCROLL_ALWAYS);
    EXPECT_FALSE(ctx.get_vscrollbar()) << "overflow is not scroll";
    ctx.set_v(*w, *s, {0, 100}, 100, html::SB_SCROLL_ALWAYS);
    EXPECT_FALSE(ctx.get_vscrollbar()) << "overflow auto";

    // The element's own bar is an overlay: the client area stays whole.
    ASSERT_TRUE(vbar(s));
    EXPECT_TRUE(vbar(s)->is_indicator());
    // A bar that took up room would leave 184 px of the 200 px width, since it is 16 px wide.
    EXPECT_EQ(s->client_rect(*w), recti(0, 0, 200, 100));
    // Beyond the content: the request stays, the position is compressed.
    s->scroll_pos_y(*w, -100, true);
    // The last argument of true permits overscroll. The target keeps the -100 that was asked for,
    // while the shown position goes through constraint_oob.
    EXPECT_EQ(s->target_scroll_pos().y, -100);
    EXPECT_EQ(s->layout->scroll.pos.y, html::constraint_oob(-100, 0, 1000, 100));
    EXPECT_EQ(s->scroll_pos().y, s->layout->scroll.pos.y);
    // With false the position is held to the content, 1000 - 100 = 900, and no overshoot remains.
    s->scroll_pos_y(*w, 5000, false);
    EXPECT_EQ(s->scroll_pos().y, 900);
}

TEST_F(view_scrolling, scroll_window_notifies_each_axis) {
    // s is already at 0, 0. The call still reports success, but with no movement there must be no
    // event.
    EXPECT_TRUE(w->scroll_window({0, 0}, s, html::SCROLL_IMMEDIATE, true, false));
    EXPECT_TRUE(log->seen.empty());
    tool::handle<scroll_log> blog(new scroll_log());
    b->attach_behavior(*w, blog.get());
    EXPECT_TRUE(w->scroll_window({30, 40}, b, html::SCROLL_FROM_STYLE, true, false));
    EXPECT_EQ(b->scroll_pos(), pointi(30, 40)) << "scroll-manner without animation: at once";
    using E = scroll_log::entry;
    // One event per moved axis, the horizontal one first, each carrying the position on its own
    // axis.
    EXPECT_EQ(blog->seen, (std::vector<E>{{0xD, false, 30, 2}, {0xD, true, 40, 2}}));
    // Animated by default: the animator moves it.
    EXPECT_TRUE(w->scroll_window({0, 300}, a, html::SCROLL_FROM_STYLE, true, false));
    // No time has passed since the call, so the element must not have moved yet; the attached
    // animator shows that the scroll has begun.
    EXPECT_EQ(a->scroll_pos().y, 0);
    ASSERT_TRUE(a->animations);
    EXPECT_TRUE(html::find_animation<html::scroll_animator>(a->animations.get()));
}

TEST_F(view_scrolling, scroll_to_view_rules) {
    // The view's own scroll_to_view takes rectangles in view coordinates, so the rectangle for s
    // is built from its position in the view.
    const int top = s->view_pos(*w).y;
    // A target taller than the viewport that overlaps it stays.
    EXPECT_TRUE(w->scroll_to_view(s, recti(0, top + 50, 200, top + 400), false, html::SCROLL_IMMEDIATE, true));
    // The target covers 50 to 400 and already fills the lower half of the 100 px viewport.
    // Scrolling could not show all 350 px of it, so the call succeeds without moving anything.
    EXPECT_EQ(s->scroll_pos().y, 0);
    // Below: bottoms align; with to_top the tops.
    element* c10 = at(u"c10");
    EXPECT_TRUE(s->scroll_to_view(*w, c10, false, html::SCROLL_IMMEDIATE, true));
    // c10 ends at 220, and 220 - 100 = 120 brings its bottom to the lower edge. For c30 the tops
    // align instead, at 30 * 20 = 600.
    EXPECT_EQ(s->scroll_pos().y, 120);
    EXPECT_TRUE(s->scroll_to_view(*w, at(u"c30"), true, html::SCROLL_IMMEDIATE, true));
    EXPECT_EQ(s->scroll_pos().y, 600);
    // Clamped to the content; content shorter than the viewport keeps its start.
    EXPECT_TRUE(w->scroll_to_view(b, recti(0, 900, 10, 910), true, html::SCROLL_IMMEDIATE, true));
    // Aligning the top would need 900, but b's 500 px of content end at 400. The 20 px content of
    // h is shorter than its 50 px viewport, so h stays at 0.
    EXPECT_EQ(b->scroll_pos().y, 400);
    EXPECT_TRUE(w->scroll_to_view(h, recti(0, 900, 10, 910), true, html::SCROLL_IMMEDIATE, true));
    EXPECT_EQ(h->scroll_pos().y, 0);

    // Ensure-visible waits for the queue's flush, then chains outwards.
    EXPECT_TRUE(w->ensure_visible(t, false, html::SCROLL_IMMEDIATE));
    // Nothing may move before the flush, because the request is only queued so far.
    EXPECT_EQ(i->scroll_pos().y, 0);
    w->get_update_queue()->update(*w);
    // t covers 400 to 420 in i, and 420 - 50 = 370. In o, the box i ends at 300 + 50 = 350, and
    // 350 - 100 = 250.
    EXPECT_EQ(i->scroll_pos().y, 370) << "t's bottom at the inner viewport's bottom";
    EXPECT_EQ(o->scroll_pos().y, 250) << "then the outer box shows the inner one's visible part";
}

TEST_F(view_scrolling, refresh_stays_inside_clipping_boxes) {
    // Drops what loading and layout have already invalidated, so that the list holds the results
    // of the calls below alone.
    w->invalidated.clear();
    w->refresh(at(u"c30"), recti()); // scrolled out of s
    EXPECT_TRUE(w->invalidated.empty());
    w->refresh(at(u"c2"), recti());
    ASSERT_EQ(w->invalidated.size(), 1u);
    // An empty rectangle stands for the whole element. c2 is the third row, from 40 to 60, and
    // lies inside the visible part of s, so nothing is cut off.
    EXPECT_EQ(w->invalidated[0], recti(0, 40, 200, 60));
    w->invalidated.clear();
    w->refresh(at(u"hid"), recti());
    EXPECT_TRUE(w->invalidated.empty()) << "hidden";
    w->stopped = 1;
    w->refresh(s, recti());
    EXPECT_TRUE(w->invalidated.empty()) << "stopped";
    // The flag has to be cleared before the checks that follow, which use the same window.
    w->stopped = 0;

    w->focus_element = s.get();
    EXPECT_EQ(w->get_current(nullptr), s.get()) << "nothing current: the container";
    element* c3 = at(u"c3");
    // Sets the state bit directly, so the search inside the focused container has to find the row
    // by its state. Once reset_current_in clears the bit, the container itself is the answer
    // again.
    c3->state |= element::STATE_CURRENT;
    EXPECT_EQ(w->get_current(nullptr), c3);
    EXPECT_TRUE(w->reset_current_in(s));
    EXPECT_FALSE(c3->state & element::STATE_CURRENT);
    EXPECT_EQ(w->get_current(c3), s.get());

    EXPECT_TRUE(w->set_highlighted(c3));
    EXPECT_EQ(w->get_highlighted(), c3);
    // Clearing the highlight answers false although it takes effect: the return value tells
    // whether an element is highlighted now, not whether the call worked.
    EXPECT_FALSE(w->set_highlighted(nullptr));
    EXPECT_EQ(w->get_highlighted(), nullptr);
}

// A focusable row whose children were only text gets an element that is
// the current item: the search enters the row again.
TEST_F(view_scrolling, current_item_in_a_row_that_held_only_text) {
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "appended" : "inserted first");
        // Each pass uses a different row, so the inserting pass also starts with a row that has
        // had no child element yet.
        element* row = at(append ? u"c3" : u"c4");
        row->set_attr(html::ATTR_TABINDEX, u"0", w.get());
        ASSERT_TRUE(row->is_focusable(*w));
        w->focus_element = s.get();
        // This first search has to run before the child is added. It visits the row while there is
        // nothing in it to find, and the search after the change must not rely on that result.
        EXPECT_EQ(w->get_current(nullptr), s.get()); // the rows were looked at
        tool::handle<element> item(new element(html::tag::SPAN));
        ASSERT_TRUE(append ? row->append(item, w.get()) : row->insert(0, item, w.get()));
        item->state |= element::STATE_CURRENT;
        EXPECT_EQ(w->get_current(nullptr), item.get());
        // c3 comes before c4, so an item left current in c3 would be found first in the second
        // pass.
        item->state &= ~element::STATE_CURRENT;
    }
}

TEST_F(view_scrolling, wheel_steps) {
    EXPECT_TRUE(wheel(s, -240));
    EXPECT_EQ(s->scroll_pos().y, 18) << "two notches scroll one step: 18% of 100";
    EXPECT_TRUE(wheel(s, -120));
    // A delta of 120 moves by the same 18 px as the delta of 240 before it, so the size of the
    // delta does not multiply the step.
    EXPECT_EQ(s->scroll_pos().y, 36);
    EXPECT_EQ(log->seen.back(), (scroll_log::entry{0xD, true, 36, 4}));
    w->scale = 2;
    EXPECT_TRUE(wheel(s, -120));
    // Doubling the backing scale halves the step: 36 + 9 = 45.
    EXPECT_EQ(s->scroll_pos().y, 45) << "9% at backing scale 2";
    w->scale = 1;
    EXPECT_FALSE(wheel(s, -120, 0, 0x2)) << "Shift turns it sideways, which s cannot";
    EXPECT_FALSE(wheel(s, -120, 0, 0x1)) << "Control is for zooming";
    EXPECT_EQ(s->scroll_pos().y, 45);
    EXPECT_FALSE(wheel(s, 0)) << "no delta";

    tool::handle<scroll_log> blog(new scroll_log());
    b->attach_behavior(*w, blog.get());
    EXPECT_TRUE(wheel(b, 0, -120));
    EXPECT_EQ(b->scroll_pos(), pointi(18, 0));
    // Exactly one entry is expected: the vertical axis did not move, so it must not send an event.
    EXPECT_EQ(blog->seen, (std::vector<scroll_log::entry>{{0xD, false, 18, 4}}));
    // Only sideways: a vertical wheel scrolls it sideways.
    EXPECT_TRUE(wheel(h, -120));
    EXPECT_EQ(h->scroll_pos().x, 18);

    // A behavior that scrolls itself takes the step.
    log->by.clear();
    log->take_scroll_by = true;
    EXPECT_TRUE(wheel(s, -120));
    ASSERT_EQ(log->by.size(), 1u);
    EXPECT_EQ(log->by[0], (gool::geom::size_t<int>(0, 18)));
    // Still 45, because the behavior took the step and the element must not scroll a second time
    // by itself.
    EXPECT_EQ(s->scroll_pos().y, 45);

    // Animated wheels start the animator, then speed it up.
    EXPECT_TRUE(wheel(a, -120));
    ASSERT_TRUE(a->animations);
    // The pointer is used again after the second wheel, so that wheel is expected to speed up this
    // same animator. Magnitudes are compared, which keeps the check independent of the direction's
    // sign.
    auto* anim = html::find_animation<html::scroll_animator>(a->animations.get());
    ASSERT_TRUE(anim);
    const float first = anim->speed.y;
    EXPECT_TRUE(wheel(a, -120));
    EXPECT_GT(std::abs(anim->speed.y), std::abs(first));
}

TEST_F(view_scrolling, requests) {
    w->scroll_window({0, 500}, s, html::SCROLL_IMMEDIATE, true, false);
    EXPECT_TRUE(request(s, 0));
    EXPECT_EQ(s->scroll_pos().y, 0);
    EXPECT_TRUE(request(s, 1));
    // The content ends at 1000, and 1000 - 100 = 900. From there a step back takes 100 / 10 = 10
    // px, and a page back takes the full viewport height of 100 px.
    EXPECT_EQ(s->scroll_pos().y, 900) << "the last content line at the viewport's bottom";
    EXPECT_TRUE(request(s, 3));
    EXPECT_EQ(s->scroll_pos().y, 890) << "a tenth of the viewport";
    EXPECT_TRUE(request(s, 5));
    EXPECT_EQ(s->scroll_pos().y, 790);
    // Earlier requests have left entries here; clearing them makes the check that follows speak
    // for the set-position request alone.
    w->asked.clear();
    EXPECT_TRUE(request(s, 6, true, 5000));
    ASSERT_FALSE(w->asked.empty());
    EXPECT_EQ(w->asked.back().y, 5000) << "a set position reaches the view unclamped";
    EXPECT_FALSE(request(s, 2, false)) << "s scrolls only vertically";

    // Snapping steps: the next rows are taller than the viewport.
    EXPECT_TRUE(request(l, 2));
    // The move is the plain tenth of the 100 px viewport and does not go on to the row edge at 20.
    EXPECT_EQ(l->scroll_pos().y, 10);

    // A slider release brings an overscrolled element back, vertically only.
    s->scroll_pos_y(*w, -50, true);
    // The horizontal release comes first and must leave the overscroll alone, so that the vertical
    // one still has something to bring back.
    EXPECT_FALSE(request(s, 7, false));
    EXPECT_TRUE(request(s, 7));
    EXPECT_EQ(s->scroll_pos().y, 0);
    EXPECT_FALSE(request(at(u"c2"), 2)) << "overflow visible both ways";

    element* c2 = at(u"c2");
    EXPECT_FALSE(c2->is_safe_to_wheel(*w)) << "inside a scrollable list";
    // Focus alone changes the answer for the same row in the same list.
    w->focus_element = c2;
    EXPECT_TRUE(c2->is_safe_to_wheel(*w));
}

TEST_F(view_scrolling, dragging_the_overlay_bar) {
    w->scroll_window({0, 450}, s, html::SCROLL_IMMEDIATE, true, false);
    html::scrollbar* bar = vbar(s);
    ASSERT_TRUE(bar);
    // The bar is 16 px wide and lies over the right edge of the content, so x = 190 is on the bar
    // in all the mouse calls below.
    EXPECT_EQ(bar->get_box(), recti(184, 0, 200, 100));
    EXPECT_EQ(bar->slider_pos, 42);
    // A press above the slider pages back; held, it repeats after 408 ms,
    // then every 51 ms until the slider comes under the mouse.
    w->on_mouse(2, 0, 0, {190, 10}, 4);
    // In these calls 2 moves the mouse, 4 presses and 3 releases. The press itself pages at once,
    // by one viewport: 450 - 100 = 350.
    w->on_mouse(4, 1, 0, {190, 10}, 4);
    EXPECT_EQ(s->scroll_pos().y, 350);
    // The two advances test both sides of the limit: nothing at 407 ms, the first repeat at 408
    // ms.
    w->advance(407);
    EXPECT_EQ(s->scroll_pos().y, 350);
    w->advance(1);
    EXPECT_EQ(s->scroll_pos().y, 250);
    w->advance(51);
    EXPECT_EQ(s->scroll_pos().y, 150);
    // Four more intervals pass, but just one of them pages, from 150 to 50. By then the slider has
    // reached the mouse at y = 10 and the paging stops.
    w->advance(51 * 4);
    EXPECT_EQ(s->scroll_pos().y, 50);
    w->on_mouse(3, 1, 0, {190, 10}, 4);
    // Shift-press jumps: the slider's centre comes under the mouse.
    w->on_mouse(4, 1, 0x2, {190, 80}, 4);
    EXPECT_EQ(s->scroll_pos().y, 772);
    w->on_mouse(3, 1, 0, {190, 80}, 4);
    // The slider follows the mouse while the button is held.
    const int at = bar->slider_pos + bar->slider_size / 2;
    // The slider's centre was computed just before, so the press below lands on the slider and
    // starts a drag, not a page.
    const int before = s->scroll_pos().y;
    w->on_mouse(2, 0, 0, {190, at}, 4);
    w->on_mouse(4, 1, 0, {190, at}, 4);
    w->on_mouse(2, 1, 0, {190, at - 20}, 4);
    EXPECT_LT(s->scroll_pos().y, before);
    w->on_mouse(3, 1, 0, {190, at - 20}, 4);

    // So does an animated element's.
    html::scrollbar* abar = vbar(a);
    ASSERT_TRUE(abar);
    // Slider positions count from the start of the bar, while the mouse uses view coordinates. The
    // 200 is the top of a in the view.
    const int amid = 200 + abar->slider_pos + abar->slider_size / 2;
    w->on_mouse(2, 0, 0, {190, amid}, 4);
    // Gives the bar time to expand before the press: by the timings in the next test, the last
    // step comes after 100 + 9 * 16 = 244 ms.
    w->advance(300);
    w->on_mouse(4, 1, 0, {190, amid}, 4);
    // Moves in small steps with time between them, because a is animated and its position changes
    // as the clock runs. For the same reason the check below asks for a position above 0 and not
    // for an exact one.
    for (int y = amid; y <= amid + 40; y += 5) {
        w->on_mouse(2, 1, 0, {190, y}, 4);
        w->advance(30);
    }
    w->advance(500);
    EXPECT_GT(a->scroll_pos().y, 0);
    w->on_mouse(3, 1, 0, {190, amid + 40}, 4);
}

TEST_F(view_scrolling, overlay_bar_expands_and_collapses) {
    // The cast relies on the bar being an overlay indicator, which bars_by_mode_and_step checks
    // for this element.
    auto* bar = static_cast<html::scrollbar_indicator*>(vbar(s));
    ASSERT_TRUE(bar);
    w->on_mouse(2, 0, 0, {190, 50}, 4);
    w->advance(100);
    // The first step comes 100 ms after the mouse enters the bar; the remaining nine follow 16 ms
    // apart.
    EXPECT_EQ(bar->expansion, 1);
    w->advance(16 * 8);
    EXPECT_EQ(bar->expansion, 9);
    w->advance(16);
    EXPECT_EQ(bar->expansion, 10) << "nine 16 ms steps";
    w->on_mouse(2, 0, 0, {700, 500}, 4); // leaves s
    w->advance(1999);
    EXPECT_EQ(bar->expansion, 10);
    w->advance(1);
    EXPECT_EQ(bar->expansion, 9);
    // Ten intervals pass for the nine steps that are left, so this also shows that the expansion
    // stops at 0.
    w->advance(16 * 10);
    EXPECT_EQ(bar->expansion, 0);

    // The element's timers 3, 8 and 9 reach both bars; 5 never repeats.
    auto* bv = static_cast<html::scrollbar_indicator*>(vbar(b));
    auto* bh = static_cast<html::scrollbar_indicator*>(b->layout->scroll.get_hscrollbar());
    ASSERT_TRUE(bv && bh);
    // Puts both bars halfway by hand, so one timer call can be seen to change the vertical and the
    // horizontal bar alike. Timer 3 adds expansion_step, 5 + 1 = 6, and timer 8 turns the step to
    // -1 so that the bars collapse.
    bv->expansion = bh->expansion = 5;
    bv->expansion_step = bh->expansion_step = 1;
    html::timer_def td;
    td.id = 3;
    td.kind = html::TIMER_INTERNAL;
    EXPECT_TRUE(b->on_timer(*w, td));
    EXPECT_EQ(bv->expansion, 6);
    EXPECT_EQ(bh->expansion, 6);
    td.id = 8;
    EXPECT_FALSE(b->on_timer(*w, td));
    EXPECT_EQ(bv->expansion_step, -1);
    EXPECT_EQ(bh->expansion_step, -1);
    td.id = 5;
    EXPECT_FALSE(b->on_timer(*w, td));
}

TEST_F(view_scrolling, gestures) {
    element* c2 = at(u"c2");
    tool::handle<scroll_log> clog(new scroll_log());
    c2->attach_behavior(*w, clog.get());
    html::event_gesture pan(c2, 3);
    // A negative vertical delta moves the content up, so s scrolls forward by the same 30 px when
    // it gets such a pan below.
    pan.delta[1] = -30;
    EXPECT_FALSE(c2->on(*w, pan));
    EXPECT_EQ(clog->gestures, 0) << "not scrollable at the start: not delivered";

    html::event_gesture start(s, 0);
    EXPECT_FALSE(s->on(*w, start));
    // The start gesture reports back the axes that can scroll, as bits: 2 for vertical here and 1
    // for horizontal on h.
    EXPECT_EQ(start.scroll_axes, 2u);
    html::event_gesture span(s, 3);
    span.delta[1] = -30;
    EXPECT_TRUE(s->on(*w, span));
    EXPECT_EQ(s->scroll_pos().y, 30);

    html::event_gesture press(s, 2);
    EXPECT_FALSE(s->on(*w, press)) << "no fling to stop";
    // Starts a scroll animation so that the same press event now has something to stop. It must
    // then answer true and remove the animator; the list of animations may itself be gone, hence
    // the check before the search.
    s->start_scroll_animation(*w, {0, 20}, html::EVENT_SOURCE(5));
    ASSERT_TRUE(s->animations);
    EXPECT_TRUE(s->on(*w, press));
    EXPECT_FALSE(s->animations && html::find_animation<html::scroll_animator>(s->animations.get()));

    html::event_gesture hstart(h, 0);
    h->on(*w, hstart);
    EXPECT_EQ(hstart.scroll_axes, 1u);
    html::event_gesture swipe(h, 4);
    swipe.delta_2[1] = 1000;
    EXPECT_FALSE(h->on(*w, swipe)) << "a vertical fling over a sideways element";
    // The vertical part is still 1000, so a fling counts as soon as it has a part along the axis
    // that h can scroll.
    swipe.delta_2[0] = 1000;
    EXPECT_TRUE(h->on(*w, swipe));
}

// A list in the normal flow is found by the point search from the document,
// which is not exact: a point on its bar must still give the list, not the
// row under the bar.
TEST(scrolling_sample, the_slider_of_a_list_of_rows_follows_a_held_mouse) {
    tool::handle<scrolling_window> w{new scrolling_window()};
    w->fake_mouse = false;
    // The shape of samples/scrolling/: a bordered list in a horizontal flow.
    std::string m = "<style>body { margin: 12px } .boxes { flow: horizontal } .box { margin-right: 16px }"
                    ".list { width: 220px; height: 300px; overflow: auto; border: 1px solid }"
                    ".row { height: 24px; padding: 0 8px; border-bottom: 1px solid }</style>"
                    "<body><div>Top</div><div class=boxes><div class=box><div>Caption</div><div class=list id=long>";
    // The rows are at least 24 px tall, so 200 of them far exceed the 300 px list and it gets a
    // bar.
    for (int i = 0; i < 200; ++i) m += "<div class=row>r</div>";
    m += "</div></div></div>";
    w->load_html(bytes_of(m), "x.htm");
    w->on_size({800, 800});
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    html::element* l = w->doc()->find_by_id(tool::wchars(u"long"), true, false);
    ASSERT_TRUE(l);
    html::scrollbar* bar = l->layout->scroll.get_vscrollbar();
    ASSERT_TRUE(bar);
    const pointi at = l->border_box(*w, element::TO_VIEW).s;
    // Adds the list's corner in the view to positions taken from the bar. The point lies 8 px in
    // from the bar's right edge and at the middle of the slider.
    const int x = at.x + bar->get_box().e.x - 8, y = at.y + bar->get_box().s.y + bar->slider_pos + bar->slider_size / 2;
    w->on_mouse(2, 0, 0, {x, y}, 4);
    w->advance(300);
    EXPECT_EQ(w->find_element({x, y}, html::FIND_INPUT), l);
    w->on_mouse(4, 1, 0, {x, y}, 4);
    // The list must capture the mouse on the press, since the moves that follow are meant for it
    // and not for the row under the pointer.
    EXPECT_EQ(w->capture_element.ptr(), l);
    for (int k = 1; k <= 8; ++k) {
        w->on_mouse(2, 1, 0, {x, y + 5 * k}, 4);
        w->advance(30);
    }
    EXPECT_GT(l->scroll_pos().y, 0);
    w->on_mouse(3, 1, 0, {x, y + 40}, 4);
    w->stop();
}

} // namespace

// A row group that scrolls vertically inside a table that scrolls sideways
// keeps its bar at the table's edge in sight as the table scrolls.
TEST(table_scrolling, a_row_group_bar_follows_the_tables_sideways_scroll) {
    tool::handle<headless_window> w(new headless_window());
    std::string rows;
    for (int i = 0; i < 10; ++i) rows += "<tr><td></td></tr>";
    w->load_html(bytes_of("<style>body { margin: 0 } table { width: 200px; overflow-x: auto; border-spacing: 0;"
                          " scroll-manner: scroll-manner(animation: false) }"
                          " tbody { height: 100px; overflow-y: scroll } td { width: 400px; height: 30px; padding: 0 }"
                          "</style><table id=t><tbody id=b>" + rows + "</tbody></table>"),
                 "x.htm");
    w->on_size({800, 600});
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    element* t = w->doc()->find_by_id(tool::wchars(u"t"), true, false);
    element* b = w->doc()->find_by_id(tool::wchars(u"b"), true, false);
    ASSERT_TRUE(t && b && b->layout);
    // Answers -1 when there is no bar, so the comparison fails with a readable value and no null
    // pointer is followed. Drawing without a graphics target is enough to update the bar's box.
    auto bar_right = [&] {
        html::scrollbar* bar = b->layout->scroll.get_vscrollbar();
        if (!bar) return -1;
        b->layout->scroll.draw(*w, nullptr, *b, pointi(), false, false); // places the bars
        return bar->get_box().e.x;
    };
    // Takes the right edge of the table's client area in the view and expresses it from the left
    // edge of the row group. With that edge at 200, scrolling by 120 moves the row group to -120,
    // so the bar has to move from 200 to 320 in the group's own coordinates.
    auto seen_right = [&] { return t->client_rect(*w).e.x + t->view_pos(*w).x - b->border_box(*w, element::TO_VIEW).s.x; };
    EXPECT_EQ(bar_right(), seen_right());
    EXPECT_TRUE(w->scroll_window({120, 0}, t, html::SCROLL_IMMEDIATE, true, false));
    EXPECT_EQ(t->scroll_pos().x, 120);
    EXPECT_EQ(bar_right(), seen_right());
    w->stop();
}

namespace {

// Counts the scrollbar notices an element's behavior gets; answering `take`
// ends the walk there.
struct bars_notice : html::ctl {
    // Counts before answering, so the behavior that ends the walk is counted as well.
    bool on_scrollbars_update(html::view&, element*) override {
        ++seen;
        return take;
    }
    int seen = 0;
    bool take = false;
};

} // namespace

// s scrolls 500 px in 100 with its bar's parts from the set "bars" while it
// has the class "styled".
struct scrollbar_styling : ::testing::Test {
    tool::handle<headless_window> w{new headless_window()};
    tool::handle<element> s;
    void SetUp() override {
        // The set is tied to the class, so a test can take the bar's styling away by changing one
        // attribute while the scrolling stays the same.
        w->load_html(bytes_of("<style>body { margin: 0 } div { display: block }"
                              "@set bars { .slider { background: red } }"
                              "#s { width: 100px; height: 100px; overflow: auto } #s.styled { vertical-scrollbar: bars }"
                              "#s > div { height: 500px }</style><body><div id=s class=styled><div></div></div>"),
                     "x.htm");
        w->fake_mouse = false;
        w->on_size({400, 300});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        s = w->doc()->find_by_id(tool::wchars(u"s"), true, false);
        ASSERT_TRUE(s && s->layout);
    }
    void TearDown() override { w->stop(); }
    // The mouse enters s: its bars refresh their part styles.
    html::scrollbar* hovered_bar() {
        // Goes outside s first, because a second call would otherwise find the mouse already
        // inside and s would see no entry.
        w->on_mouse(2, 0, 0, {300, 200}, 4);
        w->on_mouse(2, 0, 0, {50, 50}, 4);
        return s->layout->scroll.get_vscrollbar();
    }
};

TEST_F(scrollbar_styling, a_restyle_drops_the_parts_a_set_no_longer_gives) {
    html::scrollbar* bar = hovered_bar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->part_styles[html::scrollbar::PART_SLIDER]);
    EXPECT_EQ(std::string(bar->style_set_name.c_str()), "bars");
    s->set_attr(html::ATTR_CLASS, u"", w.get());
    w->commit_update(false);
    // Fetches the bar again after the restyle and does not rely on the earlier pointer.
    bar = hovered_bar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->part_styles[html::scrollbar::PART_SLIDER]) << "the set is no longer named";
    EXPECT_TRUE(bar->style_set_name.is_empty());
}

TEST_F(scrollbar_styling, behaviors_hear_of_updated_bars_until_one_takes_it) {
    tool::handle<bars_notice> first(new bars_notice()), second(new bars_notice());
    s->attach_behavior(*w, first.get());
    s->attach_behavior(*w, second.get());
    element* inner = s->first_element();
    auto grow = [&](const char16_t* css) {
        // Both counters restart for each change, so the expectations concern one layout update.
        // The inline height outranks the 500px of the style sheet.
        first->seen = second->seen = 0;
        inner->set_attr(html::ATTR_STYLE, tool::wchars(css), w.get());
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    };
    grow(u"height: 800px");
    EXPECT_GT(first->seen, 0);
    // Neither behavior has taken the notice yet, so both must have heard it equally often.
    EXPECT_EQ(second->seen, first->seen);
    first->take = true;
    grow(u"height: 50px");
    EXPECT_GT(first->seen, 0);
    EXPECT_EQ(second->seen, 0) << "the first answered yes";
    // Content of 50 px fits into 100, so the bar goes away. The first behavior was notified all
    // the same, which shows that removing a bar counts as an update too.
    EXPECT_FALSE(s->layout->scroll.get_vscrollbar());
}

} // namespace scroll_test
