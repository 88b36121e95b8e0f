// Timers of the view.
#include <gtest/gtest.h>
#include "headless_window.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"

using namespace html_test;
using html::TIMER_INTERNAL;
using html::TIMER_SCRIPT_TIMEOUT;

namespace {

// A window whose document holds a single element, put together by hand without loading markup, for
// timers that need an owner.
struct with_document {
    hw w{new headless_window()};
    tool::handle<html::document> d{new html::document()};
    tool::handle<html::element> el{new html::element(html::tag::DIV)};
    with_document() {
        d->append(el, nullptr);
        w->root_doc = d;
    }
};

} // namespace

TEST(view_timers, uids_start_at_1001) {
    // A fresh process, so that no other test has taken uids yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the statement in a newly started process, where the uid counter is
    // untouched. The child reports through its exit code: 0 only if the first timer got 1001 and
    // the next uid is 1002.
    EXPECT_EXIT(
        {
            hw w(new headless_window());
            html::timer_def* t = w->start_timer(nullptr, 10, 1, TIMER_INTERNAL);
            std::exit(t->uid == 1001 && html::get_timer_uid() == 1002 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    hw w(new headless_window());
    EXPECT_FALSE(w->on_timer(999));
    EXPECT_FALSE(w->on_timer(html::get_timer_uid())) << "a uid naming no timer";
}

TEST(view_timers, restart_keeps_one_entry) {
    with_document s;
    uint64_t first = s.w->start_timer(s.el, 100, 7, TIMER_INTERNAL)->uid;
    s.w->start_timer(s.el, 100, 7, TIMER_SCRIPT_TIMEOUT); // another kind: another timer
    // Same element, id and kind as the first timer, so it replaces that one under a new uid with
    // the new interval. The script timer differs in kind and stays, which makes two entries.
    uint64_t second = s.w->start_timer(s.el, 50, 7, TIMER_INTERNAL)->uid;
    ASSERT_EQ(s.w->timers.size(), 2);
    EXPECT_NE(first, second);
    EXPECT_EQ(s.w->armed.count(first), 0u);
    EXPECT_EQ(s.w->armed[second].interval, 50u);
    s.w->stop_all_timers();
    EXPECT_TRUE(s.w->armed.empty());
}

TEST(view_timers, element_handler_keeps_or_ends_its_timer) {
    with_document s;
    s.w->now = 1000;
    s.w->start_timer(s.el, 100, 1, TIMER_INTERNAL);
    s.w->start_timer(s.el, 30, 2, TIMER_INTERNAL);
    s.w->advance(100); // timer 2 fires at 1030, 1060, 1090; timer 1 at 1100
    EXPECT_EQ(s.w->element_timers, (std::vector<uint64_t>{2, 2, 2, 1}));
    EXPECT_EQ(s.w->timers.last().id, 1u) << "the last fired moves last";
    EXPECT_EQ(s.w->timers.last().due, 1200u);
    s.w->keep_element_timers = false;
    // Brings the clock to 1130. Timer 2 is due at 1120 and ends because its handler no longer
    // keeps it; timer 1 is not due until 1200 and remains armed.
    s.w->advance(30);
    EXPECT_EQ(s.w->timers.size(), 1);
    EXPECT_EQ(s.w->timers[0].id, 1u);
    EXPECT_EQ(s.w->armed.size(), 1u);
}

TEST(view_timers, null_element_stops_only_view_timers) {
    with_document s;
    s.w->start_timer(s.el, 100, 11, TIMER_INTERNAL);
    tool::handle<html::element> gone(new html::element(html::tag::P));
    s.w->start_timer(gone, 100, 11, TIMER_INTERNAL);
    // Drops the handle, so the timer's element is dead. Such a timer must not be mistaken for one
    // of the view, which has no element from the start.
    gone = nullptr;
    s.w->stop_timer(nullptr, 11, TIMER_INTERNAL);
    EXPECT_EQ(s.w->timers.size(), 2) << "neither a live nor a dead element's timer";
    s.w->start_timer(nullptr, 100, 11, TIMER_INTERNAL);
    s.w->stop_timer(nullptr, 11, TIMER_INTERNAL);
    EXPECT_EQ(s.w->timers.size(), 2);
    // Matches the live element's timer alone; the dead element's timer has the same id and stays.
    s.w->stop_timer_if(s.el, [](uint64_t id, html::TIMER_KIND) { return id == 11; });
    EXPECT_EQ(s.w->timers.size(), 1);
}

TEST(view_timers, dead_element_timer_ends_at_next_expiry) {
    with_document s;
    // Sets the scene in which the view's own timer 11 would send a mouse event. The element's
    // timer shares that id, so an empty mouse list shows that the two are kept apart.
    s.w->pointer_inside = 1;
    s.w->window_on_top = false;
    for (html::TIMER_KIND kind : {TIMER_INTERNAL, TIMER_SCRIPT_TIMEOUT}) {
        tool::handle<html::element> gone(new html::element(html::tag::P));
        uint64_t uid = s.w->start_timer(gone, 40, 11, kind)->uid;
        gone = nullptr;
        EXPECT_FALSE(s.w->on_timer(uid));
        EXPECT_TRUE(s.w->timers.is_empty());
        EXPECT_EQ(s.w->armed.count(uid), 0u);
        EXPECT_TRUE(s.w->mouse.empty()) << "it never acts as the view's pointer timer";
    }
}

TEST(view_timers, no_document_leaves_the_timer_armed) {
    with_document s;
    uint64_t uid = s.w->start_timer(s.el, 10, 1, TIMER_INTERNAL)->uid;
    s.w->root_doc = nullptr;
    EXPECT_FALSE(s.w->on_timer(uid));
    EXPECT_EQ(s.w->timers.size(), 1);
    // Without a document the expiry is not delivered, yet the timer is not discarded either.
    EXPECT_EQ(s.w->armed.count(uid), 1u);
    EXPECT_TRUE(s.w->element_timers.empty());
}

TEST(view_timers, view_timers_11_to_15) {
    hw w(new headless_window());
    // Runs one past each end of the range, so 10 and 16 check its limits. The call gets a copy,
    // which keeps the loop counter independent of what happens to the argument.
    for (uint64_t id = 10; id <= 16; ++id) {
        uint64_t copy = id;
        EXPECT_EQ(w->handle_view_timer(copy, TIMER_INTERNAL), id >= 11 && id <= 15) << id;
        EXPECT_FALSE(w->handle_view_timer(copy, TIMER_SCRIPT_TIMEOUT));
    }
}

TEST(view_timers, mouse_ticks_repeat_while_handled) {
    hw w(new headless_window());
    w->start_timer(nullptr, 408, 13, TIMER_INTERNAL);
    w->advance(408);
    EXPECT_EQ(w->mouse, (std::vector<int>{7}));
    EXPECT_TRUE(w->timers.is_empty()) << "an unhandled tick ends the sequence";

    w->mouse.clear();
    w->mouse_handled = true;
    w->start_timer(nullptr, 408, 13, TIMER_INTERNAL);
    // The first tick comes at 408 ms and three more follow 51 ms apart, four in all. The repeats
    // run under id 14, which has taken the place of 13.
    w->advance(408 + 51 * 3);
    EXPECT_EQ(w->mouse, (std::vector<int>{7, 7, 7, 7}));
    ASSERT_EQ(w->timers.size(), 1);
    EXPECT_EQ(w->timers[0].id, 14u);

    // The pointer watch sends "mouseleave" once the window is no longer on top.
    w->stop_timer(nullptr, 14, TIMER_INTERNAL); // the button goes up
    w->mouse.clear();
    w->pointer_inside = 1;
    w->start_timer(nullptr, 40, 11, TIMER_INTERNAL);
    w->start_timer(nullptr, 402, 12, TIMER_INTERNAL);
    // The window is still on top, so the first check sends nothing and the watch goes on to the
    // next 40 ms. Timer 12 would need 402 ms, so at 80 ms it can only have been stopped along with
    // 11.
    w->advance(40);
    EXPECT_TRUE(w->mouse.empty());
    w->window_on_top = false;
    w->advance(40);
    EXPECT_EQ(w->mouse, (std::vector<int>{1}));
    EXPECT_FALSE(html::is_set(w->pointer_inside));
    EXPECT_TRUE(w->timers.is_empty()) << "11 and 12 stopped";
}

TEST(view_timers, overdue_timers_fire_once_per_check) {
    with_document s;
    s.w->start_timer(s.el, 10, 1, TIMER_INTERNAL);
    s.w->start_timer(s.el, 500, 2, TIMER_INTERNAL);
    // Moving the clock by hand skips ten periods of timer 1. The check must call its handler once
    // and not make up for the missed periods; timer 2 is not due until 500.
    s.w->now = 100; // the platform timers never ran
    s.w->check_timers_overdue();
    EXPECT_EQ(s.w->element_timers, (std::vector<uint64_t>{1}));
}
