#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <glib.h>
#include <vector>
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl_factory.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/application.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "tool/async/dispatch.h"
#include "tool/async/timer.h"
#include "xgl/application.h"

namespace loop_test {

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

class named_factory : public html::ctl_factory {
public:
    explicit named_factory(const char* n) : html::ctl_factory(tool::chars(n)) {}
    html::ctl* create(html::element*) override { return nullptr; }
};

tool::handle<xgl::application> headless_app() {
    desktop::use(new desktop::headless());
    return new xgl::application();
}

} // namespace

TEST(application_loop, run_answers_the_code_and_runs_again) {
    auto app = headless_app();
    tool::async::dispatch* main = tool::async::dispatch::local();
    main->exec([&] { app->post_quit(7); });
    EXPECT_EQ(app->run(), 7);
    main->exec([&] { app->post_quit(0); });
    EXPECT_EQ(app->run(), 0);
    main->exec([&] { app->stop(); });
    EXPECT_EQ(app->run(), 0);
    // A quit posted while no run goes on ends the next run with its code
    // (the timer only bounds a run that would not end).
    app->post_quit(5);
    guint bound = g_timeout_add(2000, [](gpointer a) -> gboolean {
        static_cast<osx::application*>(a)->post_quit(99);
        return G_SOURCE_REMOVE;
    }, app.get());
    EXPECT_EQ(app->run(), 5);
    g_source_remove(bound);
}

// The manual clock of these tests: a poll function that records the wait
// each turn asks for and lets no time pass (or forwards to the real poll).
struct poll_recorder {
    static inline std::vector<int> waits;
    static inline bool real = false;
    static gint poll(GPollFD* fds, guint n, gint timeout) {
        waits.push_back(timeout);
        return g_poll(fds, n, real ? timeout : 0);
    }
    explicit poll_recorder(bool forward) {
        waits.clear();
        real = forward;
        g_main_context_set_poll_func(g_main_context_default(), poll);
    }
    ~poll_recorder() { g_main_context_set_poll_func(g_main_context_default(), nullptr); }
};

TEST(application_loop, an_idle_turn_waits_for_an_event_and_only_jobs_keep_it_short) {
    auto app = headless_app();
    poll_recorder clock(false);
    app->turn(osx::application::no_bound);
    ASSERT_EQ(poll_recorder::waits.size(), 1u);
    EXPECT_EQ(poll_recorder::waits[0], -1); // no turn until something happens
    app->turn(); // a caller that steps the loop keeps its bound
    EXPECT_EQ(poll_recorder::waits.back(), osx::application::max_wait_ms);

    // A GLib timer and a libuv timer bound the wait; a script job left queued makes it 0.
    guint source = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    app->turn(osx::application::no_bound);
    EXPECT_GT(poll_recorder::waits.back(), 0);
    EXPECT_LE(poll_recorder::waits.back(), 50);
    g_source_remove(source);

    bool fired = false;
    auto* t = new tool::async::timer(tool::async::dispatch::local(), 30, [&] { fired = true; });
    app->turn(osx::application::no_bound);
    EXPECT_GE(poll_recorder::waits.back(), 0);
    EXPECT_LE(poll_recorder::waits.back(), 30);
    t->stop();
    app->turn(osx::application::no_bound); // lets the timer close
    EXPECT_FALSE(fired);

    qjs::hruntime::current();
    JSRuntime* rt = qjs::hruntime::runtime_here();
    JSContext* ctx = JS_NewContext(rt);
    // Contexts that earlier tests' windows let go of are freed after a job,
    // inside the time slice: freed first, they leave the slice to the jobs.
    qjs::hruntime::get(rt)->free_dying_contexts();
    // The turn's heartbeat drains the queue: many quick jobs leave nothing.
    static int ran_jobs;
    ran_jobs = 0;
    auto quick = [](JSContext*, int, JSValueConst*) {
        ++ran_jobs;
        return JS_UNDEFINED;
    };
    for (int i = 0; i < 500; ++i) JS_EnqueueJob(ctx, quick, 0, nullptr);
    app->turn(osx::application::no_bound);
    EXPECT_EQ(ran_jobs, 500);
    EXPECT_EQ(poll_recorder::waits.back(), -1);
    // A job that outlasts the time slice leaves the rest for the next turn, which does not wait.
    auto slow = [](JSContext*, int, JSValueConst*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(qjs::job_slice_ms + 1));
        ++ran_jobs;
        return JS_UNDEFINED;
    };
    ran_jobs = 0;
    for (int i = 0; i < 2; ++i) JS_EnqueueJob(ctx, slow, 0, nullptr);
    app->turn(osx::application::no_bound);
    EXPECT_EQ(ran_jobs, 1);
    EXPECT_EQ(poll_recorder::waits.back(), 0);
    app->turn(osx::application::no_bound);
    EXPECT_EQ(ran_jobs, 2);
    EXPECT_EQ(poll_recorder::waits.back(), -1);
    JS_FreeContext(ctx);
}

// Work posted from another thread wakes the sleeping loop at once.
TEST(application_loop, an_idle_run_sleeps_until_a_posted_task_wakes_it) {
    auto app = headless_app();
    app->turn(); // what earlier tests left behind
    poll_recorder clock(true);
    tool::async::dispatch* main = tool::async::dispatch::local();
    std::atomic<double> latency{-1};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto posted = clock_type::now();
        main->exec([&, posted] {
            latency = ms_since(posted);
            app->post_quit(4);
        });
    });
    EXPECT_EQ(app->run(), 4);
    poster.join();
    // With 8 ms turns 200 ms would take some 25 waits.
    EXPECT_LE(poll_recorder::waits.size(), 4u);
    EXPECT_GE(latency.load(), 0);
    EXPECT_LT(latency.load(), 60.0);
}

TEST(application_loop, a_libuv_timer_ends_the_wait) {
    auto app = headless_app();
    tool::async::dispatch* main = tool::async::dispatch::local();
    auto start = clock_type::now();
    double fired_at = -1;
    new tool::async::timer(main, 3, [&] {
        fired_at = ms_since(start);
        app->post_quit(1);
    });
    EXPECT_EQ(app->run(), 1);
    // libuv counts from its loop's cached time, which may be a little older
    // than `start`: only the upper bound says something, and a loaded
    // machine may hold the thread back for a while.
    EXPECT_GE(fired_at, 0);
    EXPECT_LT(fired_at, 3 + 500.0);
}

TEST(application_start, fills_the_tables_and_empties_the_registry_once) {
    html::ctl_factory::add(new named_factory("early"));
    html::event_key::keycodes[9] = 0;
    int registered = 0;
    {
        auto app = headless_app();
        // The start empties what was added before it and registers "windowed"
        // and the controls of the families that have landed.
        registered = html::ctl_factory::count();
        EXPECT_FALSE(html::ctl_factory::produce(nullptr, "early"));
        EXPECT_TRUE(html::ctl_factory::produce(nullptr, "windowed"));
        EXPECT_TRUE(html::ctl_factory::produce(nullptr, "toggle"));
        EXPECT_EQ(html::event_key::keycodes[9], 256);
        EXPECT_EQ(osx::application::instance, app.get());
        EXPECT_STREQ(app->backend()->name(), "headless");
    }
    EXPECT_EQ(osx::application::instance, nullptr);
    // A second application registers nothing of the once-only part again.
    html::ctl_factory::add(new named_factory("late"));
    auto again = headless_app();
    EXPECT_EQ(html::ctl_factory::count(), registered + 1) << "\"late\" stays; \"windowed\" is registered again";
    EXPECT_EQ(osx::application::instance, again.get());
}

TEST(application_start, makes_no_file_thumbnails) {
    bool called = false;
    EXPECT_EQ(osx::load_file_thumbnail(u"/etc/hostname", {64, 64}, [&](gool::bitmap*) { called = true; }), 0);
    EXPECT_FALSE(called);
}

TEST(application_start, the_factory_makes_one_application) {
    desktop::use(new desktop::headless());
    gool::application* a = osx::app_factory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(osx::app_factory(), a);
    EXPECT_EQ(gool::app(), a);
}

} // namespace loop_test
