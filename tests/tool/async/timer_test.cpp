/*
 * Checks how long timers and their task queue live, and who ends whom. A running timer is kept by
 * its queue even if nobody holds it; once it has fired or been stopped, a step of the queue
 * unlinks it, and it is deleted when no handle remains. The tests build a queue of their own, step
 * it with run_posted or step_until, and watch for deletion through weak handles, which turn null.
 * The later ones end the queue while timers are still running, or from inside its own step.
 */
#include <gtest/gtest.h>
#include <uv.h>
#include <stdexcept>
#include <thread>
#include "tool/async/dispatch.h"
#include "tool/async/stepping.h"
#include "tool/async/timer.h"

using namespace tool;
using namespace tool::async;
using namespace tool::async::test_steps;

namespace {

// Counts loop iterations without keeping the loop alive.
struct iteration_counter {
    uv_check_t check;
    int count = 0;
    explicit iteration_counter(dispatch* d) {
        uv_check_init(d->get_loop(), &check);
        check.data = this;
        // A libuv check callback runs once per loop iteration, after polling. The lambda captures
        // nothing, as a C callback must, so the counter is reached through the handle's data
        // field.
        uv_check_start(&check, [](uv_check_t* c) { ++static_cast<iteration_counter*>(c->data)->count; });
        // A referenced handle would itself make the loop alive, and the zero count expected from
        // an idle queue would no longer hold.
        uv_unref(reinterpret_cast<uv_handle_t*>(&check));
    }
    ~iteration_counter() { uv_close(reinterpret_cast<uv_handle_t*>(&check), nullptr); }
};

} // namespace

TEST(task_queue_timer, active_timer_runs_the_loop_16_times_per_step) {
    handle<dispatch> d(dispatch::create());
    int fired = 0;
    {
        iteration_counter counter(d);
        EXPECT_FALSE(d->run_posted());
        EXPECT_EQ(counter.count, 0); // a loop with nothing on it runs no iteration

        // 60 s is far longer than the test takes, so this timer keeps the loop active without
        // firing. No strong handle is taken: the queue alone keeps it.
        weak_handle<timer> t(new timer(d, 60000, [&] { ++fired; }));
        EXPECT_TRUE(t.ptr()->is_live());
        EXPECT_TRUE(d->run_posted());
        EXPECT_EQ(counter.count, 16);
        EXPECT_TRUE(d->is_alive());
        t.ptr()->stop();
    }
    // Stopping begins the close; this step completes it and unlinks the timer, so the ring below
    // holds nothing but its root.
    EXPECT_FALSE(d->run_posted());
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(d->root_entity()->next_item(), d->root_entity());
}

TEST(task_queue_timer, fired_timer_is_reaped_in_the_same_step) {
    handle<dispatch> d(dispatch::create());
    int fired = 0;
    bool listed_in_callback = false;
    timer* raw = nullptr;
    // The lambda captures raw by reference and reads it when it fires. That happens in a later
    // step, after this assignment is done.
    raw = new timer(d, 1, [&] {
        ++fired;
        listed_in_callback = listed(d, raw);
    });
    weak_handle<timer> watch(raw);
    EXPECT_TRUE(listed(d, raw));
    EXPECT_TRUE(step_until(d, [&] { return fired > 0; }));
    // The timer is still on the queue while its callback runs; unlinking comes after the callback
    // has returned, within the same step.
    EXPECT_TRUE(listed_in_callback);
    EXPECT_TRUE(watch.is_null()); // nobody held it: deleted by the reaping
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(d->run_posted());
}

TEST(task_queue_timer, referenced_fired_timer_is_unlinked_then_freed_by_its_release) {
    handle<dispatch> d(dispatch::create());
    bool fired = false;
    handle<timer> t(new timer(d, 1, [&] { fired = true; }));
    weak_handle<timer> watch(t);
    EXPECT_TRUE(step_until(d, [&] { return fired; }));
    // The handle keeps the object but not its place on the queue: it is dead, unlinked and without
    // a dispatch, so the release below deletes it with no further step.
    EXPECT_TRUE(t->is_dead());
    EXPECT_FALSE(t->is_linked());
    EXPECT_EQ(t->get_dispatch(), nullptr);
    t.reset();
    EXPECT_TRUE(watch.is_null());
}

TEST(task_queue_timer, last_release_of_a_live_timer_stops_it) {
    handle<dispatch> d(dispatch::create());
    bool fired = false;
    handle<timer> t(new timer(d, 1, [&] { fired = true; }));
    weak_handle<timer> watch(t);
    t.reset(); // stops it; its close completes in the next step
    // libuv needs the memory of a handle until its close callback has run, so the object outlives
    // its last release until the next step.
    EXPECT_FALSE(watch.is_null());
    // Sleeping past the 1 ms due time gives a timer that had not been stopped the chance to fire
    // in the step below.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(d->run_posted());
    EXPECT_TRUE(watch.is_null());
    EXPECT_FALSE(fired);
}

TEST(task_queue_timer, callback_may_drop_the_last_reference) {
    handle<dispatch> d(dispatch::create());
    // The handle lives on the heap so that the callback can destroy it. The timer loses its last
    // reference while its own callback is running and must last until that returns.
    auto* holder = new handle<timer>();
    *holder = new timer(d, 1, [&] { delete holder; });
    weak_handle<timer> watch(*holder);
    EXPECT_TRUE(step_until(d, [&] { return watch.is_null(); }));
}

TEST(task_queue_timer, releasing_the_queue_stops_its_timers) {
    bool fired = false;
    weak_handle<timer> unheld;
    handle<timer> held;
    {
        // This is the sole handle to the queue, so the end of the block shuts it down with both
        // timers pending.
        handle<dispatch> d(dispatch::create());
        unheld = new timer(d, 60000, [&] { fired = true; });
        held = new timer(d, 60000, [&] { fired = true; });
        d->run_posted();
    }
    EXPECT_TRUE(unheld.is_null());
    // The held timer stays in memory for its owner, but it is dead and cut off from the queue that
    // is gone.
    EXPECT_TRUE(held->is_dead());
    EXPECT_EQ(held->get_dispatch(), nullptr);
    EXPECT_FALSE(fired);

    // The thread gets a fresh queue afterwards, which works.
    handle<dispatch> d(dispatch::create());
    bool ran = false;
    d->exec([&] { ran = true; });
    d->run_posted();
    EXPECT_TRUE(ran);
}

TEST(task_queue_timer, throwing_callback_is_reported) {
    handle<dispatch> d(dispatch::create());
    bool fired = false;
    testing::internal::CaptureStderr();
    new timer(d, 1, [&] {
        fired = true;
        throw std::runtime_error("late");
    });
    bool done = step_until(d, [&] { return fired; });
    // The exception stops at the timer: its text is written to stderr and the step goes on, so
    // step_until returns as usual.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a timer callback threw: late\n");
    EXPECT_TRUE(done);
    // A throw doesn't keep the timer on the queue; it is finished like one that returned normally.
    EXPECT_FALSE(d->is_alive());
}

// A posted function or a timer callback may stop its queue or drop the last
// reference to it: the shutdown waits until the step is over, instead of
// closing the loop while libuv still runs it.
TEST(task_queue_timer, stop_or_last_release_during_a_step) {
    enum class from { posted_function, timer_callback };
    enum class act { stop, last_release };
    for (from f : {from::posted_function, from::timer_callback})
        for (act a : {act::stop, act::last_release}) {
            // Numbers the four combinations 0 to 3; for example 2 is a timer callback (1 * 2) that
            // calls stop (0).
            SCOPED_TRACE(int(f) * 2 + int(a));
            auto* holder = new handle<dispatch>(dispatch::create());
            // A raw pointer on purpose: a second handle would keep the queue alive, and deleting
            // the holder would not be the last release.
            dispatch* d = *holder;
            weak_handle<timer> bystander(new timer(d, 60000, [] {}));
            bool ran = false;
            auto body = [&] {
                ran = true;
                if (a == act::stop) {
                    d->stop();
                    EXPECT_NE(d->get_loop(), nullptr); // not yet
                } else {
                    delete holder;
                    holder = nullptr;
                }
            };
            if (f == from::posted_function)
                d->exec(body);
            else
                new timer(d, 1, body);
            bool alive = true;
            // Stepped by hand because the answer of the last run_posted is needed, and step_until
            // drops it. The loop ends as soon as body has run, before d could be touched again.
            for (int i = 0; i < 5000 && !ran; ++i) {
                alive = d->run_posted(); // d is not used again once it has gone
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(ran);
            EXPECT_FALSE(alive);
            EXPECT_TRUE(bystander.is_null()); // stopped and reaped by the shutdown
            if (holder) {
                // After stop the holder still keeps the dispatch object, so it can be asked: its
                // loop is gone now that the step is over.
                EXPECT_EQ(d->get_loop(), nullptr);
                delete holder;
            }
        }
}
