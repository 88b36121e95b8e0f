// Posted work, posted events, content changes and idle passes.
#include <gtest/gtest.h>
#include "../fake_view.h"
#include "headless_window.h"
#include "tool/functor.h"

using namespace html_test;
using html::view;

namespace {

// Ends at the first tick that finds the timer disarmed. The limit of 100 keeps a functor that
// never finishes from hanging the test.
void drain(headless_window* w) {
    for (int i = 0; i < 100 && w->run_idle(); ++i) {}
}

// The wrapped function's answer decides its fate in an idle pass: true means done, false keeps it
// queued.
tool::handle<tool::functor> fn(std::function<bool()> f) { return new tool::function_functor(std::move(f)); }

// Records the "contentchange" events its own handler gets.
class recording_element : public html::element {
public:
    // The log is borrowed and shared by the elements of a test, so it records the order across
    // elements and must outlive their use.
    explicit recording_element(unsigned t, std::vector<std::pair<recording_element*, unsigned>>* log)
        : html::element(t), log(log) {}
    // The reason holds the change bits. Answering false leaves the event unhandled, so recording
    // does not stop it.
    bool on(view& v, html::event_behavior& e) override {
        if (e.event_code() == html::CONTENT_CHANGED) log->push_back({this, unsigned(e.reason())});
        return false;
    }
    bool on_internal(view& v, html::event_behavior& e) override {
        // The value 0xFFFF tells an internal delivery apart from the small change masks logged
        // above.
        log->push_back({this, 0xFFFF});
        return true;
    }
    std::vector<std::pair<recording_element*, unsigned>>* log;
};

using re = tool::handle<recording_element>;

} // namespace

TEST(view_post, unique_twice_queues_once) {
    hw w(new headless_window());
    int runs = 0;
    auto f = fn([&] { return ++runs > 0; });
    EXPECT_TRUE(w->post(f, true));
    // The same functor object is still queued, so the second post is refused and the count ends at
    // 1.
    EXPECT_FALSE(w->post(f, true));
    EXPECT_TRUE(w->idle_armed);
    drain(w);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(w->idle_armed) << "the idle timer stops once nothing is left";
}

TEST(view_idle, batches_and_functors_wanting_more) {
    hw w(new headless_window());
    // Each functor posts the next: one per batch, 32 batches per pass.
    int chain = 0;
    // Held in a named std::function because the lambda posts itself again; it always answers true,
    // so each link runs once.
    std::function<bool()> link = [&] {
        ++chain;
        w->post(fn(link), false);
        return true;
    };
    w->post(fn(link), false);
    // False means work is left, which keeps the idle timer armed: the 32nd link has queued a 33rd.
    EXPECT_FALSE(w->on_idle());
    EXPECT_EQ(chain, 32);
    EXPECT_EQ(w->items_in_idle_queue(), 1u);
    // Removes that 33rd link, which would otherwise run among the functors counted below.
    w->posted_functors.clear();

    // A functor answering false runs in every batch of an idle pass and stays...
    int again = 0;
    // The count is never below zero, so this functor always answers false.
    w->post(fn([&] { return ++again < 0; }), false);
    EXPECT_FALSE(w->on_idle());
    EXPECT_EQ(again, 32);
    EXPECT_EQ(w->posted_functors.size(), 1);
    // ...and runs once and goes without idle.
    w->process_posted_things(false);
    EXPECT_EQ(again, 33);
    EXPECT_TRUE(w->posted_functors.is_empty());
}

TEST(view_idle, a_stopped_view_touches_nothing) {
    hw w(new headless_window());
    w->stopped = 1;
    int runs = 0;
    EXPECT_TRUE(w->post(fn([&] { return ++runs > 0; }), false)) << "posting is still accepted";
    // Answers true although a functor is queued, so the timer of a stopped view is disarmed
    // instead of ticking on.
    EXPECT_TRUE(w->on_idle());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(w->posted_functors.size(), 1);
    // A pass that runs anyway drops the functors unrun.
    w->process_posted_things(true);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(w->posted_functors.is_empty());
}

TEST(view_idle, queue_counts_and_pileup) {
    hw w(new headless_window());
    std::vector<std::pair<recording_element*, unsigned>> log;
    re parent(new recording_element(tag::DIV, &log));
    re a(new recording_element(tag::P, &log)), b(new recording_element(tag::P, &log));
    parent->append(a, nullptr);
    parent->append(b, nullptr);
    // Changes to one element are or-ed together: 1 and 8 make 9 for a, while b keeps 4.
    w->on_content_change(a, 1);
    w->on_content_change(b, 4);
    w->on_content_change(a, 8);
    EXPECT_EQ(w->items_in_idle_queue(), 1u) << "a content-change root counts once";
    // With the content-change root these make 99 items, still below the pileup limit; the next
    // post makes 100 and reaches it.
    for (int i = 0; i < 98; ++i) w->post(fn([] { return true; }), false);
    EXPECT_FALSE(w->idle_pileup_detected());
    w->post(fn([] { return true; }), false);
    EXPECT_TRUE(w->idle_pileup_detected());
    drain(w);
    EXPECT_EQ(w->items_in_idle_queue(), 0u);
    // Both siblings were notified: the root became their common parent.
    EXPECT_EQ(log, (std::vector<std::pair<recording_element*, unsigned>>{{a, 9}, {b, 4}, {parent, 13}}));
    // The view sends one event, for the common parent, with the bits of both children: 9 | 4 = 13.
    EXPECT_EQ(w->sent, (std::vector<headless_window::sent_event>{{html::CONTENT_CHANGED, parent, 13}}));
    EXPECT_EQ(a->content_changes & 0xF, 0u);
}

TEST(view_idle, content_changes_bubble_to_the_root) {
    hw w(new headless_window());
    std::vector<std::pair<recording_element*, unsigned>> log;
    re root(new recording_element(tag::DIV, &log)), parent(new recording_element(tag::DIV, &log));
    re a(new recording_element(tag::P, &log)), b(new recording_element(tag::P, &log));
    root->append(parent, nullptr);
    root->append(txt(u"text"), nullptr);
    parent->append(a, nullptr);
    parent->append(b, nullptr);
    a->content_changes = 0x60; // the high bits but CHANGED_BELOW belong to others
    w->on_content_change(a, 1);
    w->on_content_change(b, 4);
    // Moves the root one level above the common parent, so the telling has to pass through parent.
    // Children come before their parents, and the bits add up on the way: 1 | 4 = 5.
    w->content_change_root = root.get();
    w->process_posted_things(true);
    EXPECT_EQ(log, (std::vector<std::pair<recording_element*, unsigned>>{{a, 1}, {b, 4}, {parent, 5}, {root, 5}}));
    EXPECT_EQ(w->sent, (std::vector<headless_window::sent_event>{{html::CONTENT_CHANGED, root, 5}}));
    EXPECT_EQ(a->content_changes, 0x60u);
    EXPECT_EQ(root->content_changes, 0u) << "the marks of the way down go with the telling";
}

TEST(view_idle, posted_events_wait_for_the_animation_step) {
    hw w(new headless_window());
    std::vector<std::pair<recording_element*, unsigned>> log;
    re target(new recording_element(tag::DIV, &log));
    w->animating = 1;
    // While the view is animating, the event with reason 0 is held back and those with reasons 1
    // and 2 go out; it is the one left in the queue.
    for (unsigned reason : {0u, 1u, 2u}) w->post_behavior_event(html::event_behavior(target, target, html::ANIMATION, reason), false);
    html::event_behavior internal(target, target, 0x30, 0);
    internal.flags16 = 1;
    w->post_behavior_event(internal, false);
    w->on_idle();
    EXPECT_EQ(w->sent, (std::vector<headless_window::sent_event>{{html::ANIMATION, target, 1}, {html::ANIMATION, target, 2}}));
    EXPECT_EQ(log.size(), 1u) << "an internal event goes to its target alone";
    EXPECT_EQ(w->posted_events.size(), 1);
    w->animating = 0;
    // Emptied so that the next comparison sees nothing but the held event.
    w->sent.clear();
    drain(w);
    EXPECT_EQ(w->sent, (std::vector<headless_window::sent_event>{{html::ANIMATION, target, 0}}));

    // only_once replaces an equal queued event.
    w->post_behavior_event(html::event_behavior(target, target, 0x20, 3), true);
    w->post_behavior_event(html::event_behavior(target, target, 0x20, 4), true);
    // Equal in target, code and reason to the first event, so it replaces that one and goes to the
    // end: the queue then holds reasons 4 and 3.
    w->post_behavior_event(html::event_behavior(target, target, 0x20, 3), true);
    EXPECT_EQ(w->posted_events.size(), 2);
    EXPECT_EQ(w->posted_events[1]->reason(), 3u);
}

TEST(fake_view, derives_from_the_view) {
    fake_view v;
    html::view* base = &v;
    EXPECT_EQ(base->get_iwindow_of(nullptr), static_cast<html::iwindow*>(&v));
    // The member and the base are one object, so a flag set through the first is read through the
    // second.
    v.window.busy = 1;
    EXPECT_EQ(static_cast<html::iwindow&>(v).busy, 1);
}
