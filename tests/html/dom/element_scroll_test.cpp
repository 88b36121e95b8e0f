// Element scrolling, the sizing setters with delayed measuring and size
// notifications, and content alignment.
#include "geometry_fixture.h"
#include "html/behaviors/ctl.h"
#include "html/dom/scroll_data.h"
#include "html/view/event.h"
#include "html/view/scrollbar.h"

namespace element_scroll_test {

using namespace geometry_test;

namespace {

struct scrolling : fixture {
    // A 100 × 100 element whose content is 300 wide and 500 tall.
    eh scroller() {
        eh e = add(nullptr, 0, 0, 100, 100);
        // The content exceeds the box by 200 across and 400 down, which sets the scroll range. The
        // max sizes are given along with the min ones because a request made while a size is
        // undefined is queued instead of carried out.
        e->layout->min_content_width = 300;
        e->layout->min_content_height = 500;
        e->layout->max_content_width = 300;
        e->layout->max_content_height = 500;
        return e;
    }
};

// A behavior that takes scroll data and requests when told to.
struct scroll_ctl : html::ctl {
    bool take = false;
    // Counts each call of the three hooks, whether the behavior takes it or declines.
    int asked = 0;
    bool get_scroll_data(html::view&, E*, html::scroll_data& d) override {
        ++asked;
        // A position the element would not report by itself, so it identifies the behavior as the
        // source of the answer.
        if (take) d.pos = pointi(7, 7);
        return take;
    }
    // The comma counts the call first and then returns take, so declined requests are counted too.
    bool set_scroll_pos(html::view&, E*, pointi, bool) override { return ++asked, take; }
    bool start_scroll_animation(html::view&, E*, gool::geom::size_t<float>, html::EVENT_SOURCE) override {
        return ++asked, take;
    }
};

TEST_F(scrolling, hidden_overflow_does_not_scroll) {
    eh e = scroller();
    e->style->overflow_x = html::OVERFLOW_HIDDEN;
    e->style->overflow_y = html::OVERFLOW_HIDDEN;
    // Position and target agree, as in a scroller at rest; the tests here set them together for
    // that reason.
    e->layout->scroll.pos = e->layout->scroll.target = pointi(40, 40);
    html::scroll_data d;
    EXPECT_TRUE(e->get_scroll_data(v, d));
    EXPECT_EQ(d.pos, pointi(0, 0)) << "the content origin";
    EXPECT_EQ(d.content_outline, recti(0, 0, 300, 500));
    EXPECT_EQ(d.dim_view, sizei(100, 100));
    // The vertical axis stays plainly hidden, so the stored 40 shows up in x and y still reads 0:
    // each axis follows its own overflow value.
    e->style->overflow_x = html::OVERFLOW_HIDDEN_SCROLL;
    e->get_scroll_data(v, d);
    EXPECT_EQ(d.pos, pointi(40, 0)) << "hidden-scroll scrolls without a bar";
    // The position is honoured, but can_scroll_h also wants a horizontal scrollbar. It turns true
    // once an indicator is put in that slot, while the vertical answer does not change.
    EXPECT_FALSE(e->can_scroll_h(v));
    e->layout->scroll.hsb(new html::scrollbar_indicator(false, false));
    EXPECT_TRUE(e->can_scroll_h(v));
    EXPECT_FALSE(e->can_scroll_v(v));
}

TEST_F(scrolling, overscroll_bits_clamp_the_position) {
    eh e = scroller();
    e->style->overflow_y = html::OVERFLOW_AUTO;
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, -5);
    pointi out;
    // On this axis bit 1 stands for a position before the start and bit 2 for one past the end.
    // The out parameter receives the nearest position within range: −5 becomes 0, and 450 becomes
    // 500 − 100 = 400.
    EXPECT_EQ(e->is_scroll_over(v, &out), 1u);
    EXPECT_EQ(out, pointi(0, 0));
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, 450);
    EXPECT_EQ(e->is_scroll_over(v, &out), 2u);
    EXPECT_EQ(out, pointi(0, 400)) << "content end - viewport";
    // With content as tall as the box there is nothing to scroll, so the same −5 that gave bit 1
    // before is no longer reported.
    e->layout->min_content_height = 100; // exactly the client height
    e->layout->scroll.pos = e->layout->scroll.target = pointi(0, -5);
    EXPECT_EQ(e->is_scroll_over(v, &out), 0u);
}

TEST_F(scrolling, overscroll_permission) {
    eh e = scroller();
    // flag is the argument passed by the caller. With the behavior undefined or 0, an indicator
    // scroller returns the flag and a plain scroller refuses even when it is true. A behavior of 1
    // allows overscroll against a false flag, and 2 forbids it against a true one.
    static const struct { int overflow, behavior; bool flag, expect; } cases[] = {
        {html::OVERFLOW_SCROLL_INDICATOR, html::UNDEFINED_INT, true, true},
        {html::OVERFLOW_SCROLL_INDICATOR, 0, true, true},
        {html::OVERFLOW_SCROLL_INDICATOR, 0, false, false},
        {html::OVERFLOW_SCROLL, 0, true, false},
        {html::OVERFLOW_SCROLL, 1, false, true},  // contain
        {html::OVERFLOW_SCROLL_INDICATOR, 2, true, false}, // none
    };
    for (const auto& c : cases) {
        e->style->overflow_x = c.overflow;
        e->style->overscroll_behavior_x = c.behavior;
        // The pointer difference prints the row's index when a case fails.
        EXPECT_EQ(e->allow_overscroll_x(v, c.flag), c.expect) << &c - cases;
    }
}

TEST_F(scrolling, behaviors_answer_first) {
    eh e = scroller();
    tool::handle<scroll_ctl> b(new scroll_ctl());
    e->behavior = b.get();
    html::scroll_data d;
    // The behavior is asked and declines here, so the element fills in the data itself; the count
    // still goes up.
    e->get_scroll_data(v, d);
    EXPECT_EQ(b->asked, 1);
    b->take = true;
    e->get_scroll_data(v, d);
    EXPECT_EQ(d.pos, pointi(7, 7));
    EXPECT_TRUE(e->set_scroll_pos(v, pointi(0, 10), html::SCROLL_IMMEDIATE, false));
    // A behavior that takes the request replaces the view's scrolling altogether.
    EXPECT_TRUE(v.of("scroll_window").empty());
    e->start_scroll_animation(v, {0, 5}, html::SOURCE_MOUSE);
    // Four calls so far: two reads, the first of them declined, then one position and one
    // animation request.
    EXPECT_EQ(b->asked, 4);
    b->take = false;
    e->set_scroll_pos(v, pointi(0, 10), html::SCROLL_IMMEDIATE, false);
    EXPECT_EQ(v.of("scroll_window").size(), 1u) << "the view scrolls when no behavior does";
}

TEST_F(scrolling, requests_wait_for_a_queued_update) {
    eh e = scroller();
    v.use_queue = true;
    // The queue covers the document, not e itself; a pending update of an ancestor is enough to
    // hold the request back.
    v.queue.covered.push_back(doc.get());
    e->set_scroll_pos(v, pointi(0, 30), html::SCROLL_IMMEDIATE, false);
    ASSERT_EQ(v.queue.scroll_requests.size(), 1u);
    EXPECT_EQ(v.queue.scroll_requests[0].pos, pointi(0, 30));
    EXPECT_TRUE(v.of("scroll_window").empty());
    v.queue.covered.clear();
    e->set_scroll_pos(v, pointi(0, 30), html::SCROLL_IMMEDIATE, false);
    EXPECT_EQ(v.of("scroll_window").size(), 1u);
    // An undefined content size has the same effect as a pending update, although the queue covers
    // nothing now. The total is 2 because the first request was never taken out.
    e->layout->max_content_height = html::UNDEFINED_INT;
    e->set_scroll_pos(v, pointi(0, 40), html::SCROLL_IMMEDIATE, false);
    EXPECT_EQ(v.queue.scroll_requests.size(), 2u) << "sizes not measured yet";
}

TEST_F(scrolling, scroll_translation_adds_alignment_offsets) {
    eh e = scroller();
    e->scroll_pos_x(v, 10, false);
    e->scroll_pos_y(v, 20, false);
    e->layout->content_dx = 5;
    EXPECT_EQ(e->scroll_pos(), pointi(10, 20));
    EXPECT_EQ(e->offset_scroll_pos(), pointi(15, 20));
    // The point is moved by the scroll position plus the alignment offset: 100 − (10 + 5) = 85 and
    // 100 − 20 = 80. scroll_pos alone leaves the offset out.
    EXPECT_EQ(e->scroll_translate(v, pointi(100, 100)), pointi(85, 80));
}

// ---- sizing

struct sizing : fixture {};

TEST_F(sizing, setters) {
    eh e = recorded(100, 50);
    // Different values for border, padding and margin let each sum below show which of them went
    // in.
    for (int i = 0; i < 4; ++i) {
        e->layout->border_outer[i] = 3;
        e->layout->padding_outer[i] = 2;
        e->layout->margin[i] = 1;
    }
    pointi p(10, 10);
    // Steps in from the border corner to the content: 10 + 3 + 2 = 15. The margin variant adds 1
    // more, and the argument is updated to the resulting position.
    e->set_border_pos(p);
    EXPECT_EQ(p, pointi(15, 15));
    p = pointi(10, 10);
    e->set_margin_pos(p);
    EXPECT_EQ(p, pointi(16, 16));
    EXPECT_EQ(e->pos(v), pointi(16, 16));
    p = pointi(4, 4);
    e->set_cell_pos(p, false);
    EXPECT_EQ(p, pointi(20, 20)) << "not a cell: moved by the point";
    e->style->display = 10;
    p = pointi(0, 0);
    // The border of 3 is split between neighbours and its half rounds down to 1 here; with the
    // padding of 2 the content starts at 3.
    e->set_cell_pos(p, true);
    EXPECT_EQ(p, pointi(3, 3)) << "collapsed: half the border";
    sizei sz(100, 100);
    // Border and padding come off both sides, 100 − 2 × (3 + 2) = 90; the margin is not counted.
    e->set_border_dim(sz);
    EXPECT_EQ(sz, sizei(90, 90));
    e->set_cell_width(v, 100, true);
    e->set_cell_width(v, 100, false);
    // Collapsed, the two border halves are 2 and 1, which leaves 93; separate borders take 6 and
    // leave 90. The margin plays no part in either.
    EXPECT_EQ(rec.widths, (std::vector<int>{100 - 4 - 2 - 1, 100 - 4 - 6}));
    // Sets 50 − 2 × (3 + 2) = 40 as the width without running the width layout, which is why the
    // recorder still holds two entries.
    e->set_cell_width_nm(v, 50, false);
    EXPECT_EQ(e->dim().x, 40);
    EXPECT_EQ(rec.widths.size(), 2u);
}

TEST_F(sizing, delayed_measure_coalesces_width_changes) {
    eh e = recorded(100, 50);
    e->style->overflow_y = html::OVERFLOW_AUTO;
    e->flags |= E::DELAYED_MEASURE_ALLOWED;
    e->set_width(v, 120);
    e->set_width(v, 140);
    e->set_height(v, 70);
    // None of the three changes has been laid out yet; they share the one timer checked next.
    EXPECT_TRUE(rec.widths.empty());
    ASSERT_EQ(v.timers.size(), 1);
    EXPECT_EQ(v.timers[0].id, 5u);
    EXPECT_EQ(v.timers[0].kind, html::TIMER_INTERNAL);
    EXPECT_EQ(v.timers[0].interval, 20u);
    EXPECT_FALSE(e->on_timer(v, v.timers[0])) << "runs once";
    // The intermediate width of 120 is never laid out. The timer applies the latest width and
    // height, clears the pending flag, posts one state change and asks for one repaint.
    EXPECT_EQ(rec.widths, std::vector<int>{140});
    EXPECT_EQ(rec.heights, std::vector<int>{70});
    EXPECT_FALSE(e->flags & E::DELAYED_MEASURE_PENDING);
    ASSERT_EQ(v.posted_events.size(), 1);
    EXPECT_EQ(v.posted_events[0]->event_code(), html::STATE_CHANGE);
    EXPECT_EQ(v.of("refresh").size(), 1u);
    // The view hears of both width requests, even though a single layout came of them.
    EXPECT_EQ(v.of("client_width_changing").size(), 2u);
}

TEST_F(sizing, one_size_notifier_in_flight) {
    eh e = recorded(100, 50);
    tool::handle<html::ctl> b(new html::ctl());
    b->subscription = html::HANDLE_SIZE;
    e->behavior = b;
    e->set_width(v, 120);
    e->set_height(v, 60);
    e->set_width(v, 130);
    e->set_height(v, 65);
    // Nothing runs the posted work in this test, so the first notifier stays in flight and the
    // later changes add none. The element still keeps its newest width, 130, for it.
    EXPECT_EQ(v.posted.size(), 1u);
    EXPECT_EQ(e->layout->notified_width, 130);
}

TEST_F(sizing, alignment_of_overflowing_content) {
    eh e = add(nullptr, 0, 0, 200, 100);
    e->style->horizontal_align = html::ALIGN_CENTER;
    e->layout->min_content_width = 300;
    // Centred content that overflows is shifted by half the excess, (300 − 200) / 2 = 50, and end
    // alignment shifts by the full 100. Content that fits resets the offset to 0 and returns
    // false.
    EXPECT_TRUE(e->do_h_align(v));
    EXPECT_EQ(e->layout->content_dx, 50);
    e->layout->min_content_width = 100;
    EXPECT_FALSE(e->do_h_align(v));
    EXPECT_EQ(e->layout->content_dx, 0);
    e->layout->min_content_width = 300;
    e->style->horizontal_align = html::ALIGN_END;
    e->do_h_align(v);
    EXPECT_EQ(e->layout->content_dx, 100);
    e->style->overflow_x = html::OVERFLOW_SCROLL;
    EXPECT_FALSE(e->do_h_align(v));
    EXPECT_EQ(e->layout->content_dx, 0) << "scrollers scroll instead";

    e->layout->min_content_height = 40;
    e->style->content_vertical_align = html::VALIGN_MIDDLE;
    e->do_v_align(v);
    // Vertically, content that fits is moved as well: the spare room is 100 − 40 = 60, of which
    // the middle takes half and the bottom the whole. The sign is negative because the offset is
    // added to the scroll position, so less than 0 pushes content down.
    EXPECT_EQ(e->layout->content_dy, -30);
    e->style->content_vertical_align = html::VALIGN_BOTTOM;
    e->do_v_align(v);
    EXPECT_EQ(e->layout->content_dy, -60);
}

} // namespace

} // namespace element_scroll_test
