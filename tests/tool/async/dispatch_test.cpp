/*
 * Drives the task queue of a thread, alone and with other threads posting to it, and checks when
 * posted functions run, when a waiting poster comes back, how exceptions are reported and which
 * view is woken. The thread that created the queue holds it in a handle and runs the posted
 * functions itself, by run_posted or, while others post, by step_until. The last tests put fake
 * view hooks in place, so that wake-ups are counted on plain structs; the hooks are global and are
 * taken out again after each test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "tool/async/dispatch.h"
#include "tool/async/stepping.h"
#include "tool/async/view_hooks.h"
#include "tool/debug.h"

using namespace tool;
using namespace tool::async;
using namespace tool::async::test_steps;

namespace {

// The warnings that reach the debug output while it lives, through the
// default printer, which writes them to standard error.
struct debug_capture {
    debug_capture() { testing::internal::CaptureStderr(); }
    // The captured text can be fetched only once, so the first call keeps it and later ones return
    // the copy.
    std::string text() {
        if (!taken) {
            got = testing::internal::GetCapturedStderr();
            taken = true;
        }
        return got;
    }
    // Ends the capture even if the test never asked for the text; googletest allows just one
    // capture of standard error at a time.
    ~debug_capture() { text(); }
    std::string got;
    bool taken = false;
};

} // namespace

TEST(task_queue, empty_step_returns_false) {
    handle<dispatch> d(dispatch::create());
    EXPECT_FALSE(d->run_posted());
    EXPECT_FALSE(d->is_alive());
    EXPECT_EQ(d->find([](entity*) { return true; }), nullptr);
    int calls = 0;
    d->each([&](entity*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(task_queue, posted_during_step_runs_in_next_step) {
    handle<dispatch> d(dispatch::create());
    std::vector<int> order;
    d->exec([&] {
        order.push_back(1);
        d->exec([&] { order.push_back(3); });
    });
    d->exec([&] { order.push_back(2); });
    EXPECT_TRUE(d->run_posted()); // the function posted by the first waits
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The result tells whether work is left, not whether any was done: this step runs the third
    // function and still returns false.
    EXPECT_FALSE(d->run_posted());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(task_queue, create_gives_one_queue_per_thread) {
    dispatch* mine = dispatch::create();
    handle<dispatch> hold(mine);
    EXPECT_EQ(dispatch::create(), mine);
    EXPECT_EQ(dispatch::local(), mine);

    std::atomic<dispatch*> theirs{nullptr};
    std::latch compared(1);
    std::thread t([&] {
        handle<dispatch> h(dispatch::create());
        theirs = h;
        compared.wait(); // keeps it alive while the test compares
    });
    while (!theirs) std::this_thread::yield();
    EXPECT_NE(theirs.load(), mine);
    compared.count_down();
    t.join();
}

TEST(task_queue, exec_with_wait_from_another_thread) {
    handle<dispatch> d(dispatch::create());
    const auto owner = std::this_thread::get_id();
    std::atomic<bool> ran{false}, returned{false}, ran_before_return{false};
    std::thread poster([&] {
        d->exec([&] {
            EXPECT_EQ(std::this_thread::get_id(), owner);
            // The pause gives an exec that came back too early time to be noticed: ran would still
            // be false when the poster copies it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran = true;
        }, waiting::yes);
        ran_before_return = ran.load();
        returned = true;
    });
    // The step has to come before the join: the poster is blocked until this thread runs its
    // function, so joining first would deadlock.
    EXPECT_TRUE(step_until(d, [&] { return returned.load(); }));
    poster.join();
    EXPECT_TRUE(ran_before_return);
}

TEST(task_queue, exec_with_wait_on_own_thread_runs_at_once) {
    handle<dispatch> d(dispatch::create());
    bool ran = false;
    // No step follows, so the function must run inside exec itself; queued, it would wait for the
    // very thread that is blocked on it.
    d->exec([&] { ran = true; }, waiting::yes);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(d->is_alive());
}

TEST(task_queue, throwing_function_is_reported_and_step_goes_on) {
    handle<dispatch> d(dispatch::create());
    debug_capture out;
    std::vector<int> order;
    d->exec([&] {
        order.push_back(1);
        throw std::runtime_error("boom");
    });
    d->exec(std::function<void()>()); // empty: a bad function call
    d->exec([&] { order.push_back(2); });
    EXPECT_FALSE(d->run_posted());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The second line holds the what() text of std::bad_function_call, which the standard leaves
    // to the library.
    EXPECT_EQ(out.text(), "a posted function threw: boom\n"
                          "a posted function threw: bad_function_call\n");
}

TEST(task_queue, waiting_poster_is_woken_when_its_function_throws) {
    handle<dispatch> d(dispatch::create());
    debug_capture out;
    std::atomic<int> returned{0};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&, i] {
            // Posters 1 and 3 throw, 0 and 2 return normally. The two messages are alike, so the
            // expected output holds in whatever order the threads get to post.
            d->exec([i] { if (i % 2) throw std::logic_error("odd"); }, waiting::yes);
            ++returned;
        });
    EXPECT_TRUE(step_until(d, [&] { return returned.load() == 4; }));
    for (auto& t : posters) t.join();
    EXPECT_EQ(out.text(), "a posted function threw: odd\n"
                          "a posted function threw: odd\n");
}

TEST(task_queue, many_posters_run_in_order_per_poster) {
    handle<dispatch> d(dispatch::create());
    constexpr int posters = 4, each = 200;
    // Starts at -1 so that the first function of a poster passes the check: for i = 0 it expects i
    // - 1 = -1. Neither last nor in_order needs a lock, as the functions that write them all run
    // on this thread.
    std::vector<int> last(posters, -1);
    bool in_order = true;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            // The calls with i = 49, 99, 149 and 199 wait, the others do not. Waiting and plain
            // posts thus share one order, and each poster ends on a waiting call, so it counts
            // itself finished only after its last function is done.
            for (int i = 0; i < each; ++i)
                d->exec([&, p, i] {
                    in_order = in_order && last[p] == i - 1;
                    last[p] = i;
                }, i % 50 == 49 ? waiting::yes : waiting::no);
            ++finished;
        });
    EXPECT_TRUE(step_until(d, [&] { return finished.load() == posters && !d->is_alive(); }));
    for (auto& t : threads) t.join();
    d->run_posted();
    EXPECT_TRUE(in_order);
    for (int p = 0; p < posters; ++p) EXPECT_EQ(last[p], each - 1);
}

namespace {

// A stand-in for the registry of document views: views in registration order,
// each with its owner and the number of idle requests it got.
struct fake_view {
    fake_view* owner = nullptr;
    std::atomic<int> idle_requests{0};
};
std::vector<fake_view*> registry;

// The pointers are only cast there and back; nothing here reads a fake_view as a view, so the
// hooks can carry it under that type.
html::view* as_view(fake_view* v) { return reinterpret_cast<html::view*>(v); }
fake_view* as_fake(html::view* v) { return reinterpret_cast<fake_view*>(v); }

// The entries are matched by position: the latest view or null, the owner of a view, and the
// request for idle time.
const view_hooks fake_hooks = {
    [] { return registry.empty() ? nullptr : as_view(registry.back()); },
    [](html::view* v) { return as_view(as_fake(v)->owner); },
    [](html::view* v) { ++as_fake(v)->idle_requests; },
};

struct task_queue_wake : testing::Test {
    void SetUp() override { set_view_hooks(&fake_hooks); }
    // The registry outlives the test, but the views in it are locals of the test body and already
    // gone here, so their pointers must not stay for the next test.
    void TearDown() override {
        set_view_hooks(nullptr);
        registry.clear();
    }
};

} // namespace

TEST_F(task_queue_wake, exec_without_views_wakes_nobody_but_queues) {
    handle<dispatch> d(dispatch::create());
    bool ran = false;
    d->exec([&] { ran = true; });
    // With an empty registry the first hook returns null; the function is queued all the same and
    // waits for the step.
    EXPECT_TRUE(d->is_alive());
    d->run_posted();
    EXPECT_TRUE(ran);
}

TEST_F(task_queue_wake, wake_reaches_top_owner_of_latest_view) {
    fake_view top, popup, child_of_popup, other;
    popup.owner = &top;
    child_of_popup.owner = &popup;
    registry = {&other, &top, &child_of_popup};

    handle<dispatch> d(dispatch::create());
    // Joining at once makes sure that the post, and the wake-up that comes with it, is over before
    // the counts are read. The owners lead from child_of_popup over popup to top, which alone gets
    // the request.
    std::thread([&] { d->exec([] {}); }).join();
    EXPECT_EQ(top.idle_requests, 1);
    EXPECT_EQ(popup.idle_requests + child_of_popup.idle_requests + other.idle_requests, 0);

    registry.push_back(&other); // the latest view is top-level itself
    d->start_timer();
    // The count was 0 before, so this one request comes from starting the timer: that wakes a view
    // just as a post does.
    EXPECT_EQ(other.idle_requests, 1);
    d->run_posted();
}
