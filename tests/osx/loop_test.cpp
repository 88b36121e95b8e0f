#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include "html/behaviors/ctl_factory.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/application.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "tool/async/dispatch.h"
#include "tool/async/timer.h"
#include "xgl/application.h"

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
}

TEST(application_loop, an_idle_turn_waits_about_8_ms) {
    auto app = headless_app();
    app->turn();
    auto start = clock_type::now();
    double longest = 0;
    for (int i = 0; i < 10; ++i) {
        auto t = clock_type::now();
        app->turn();
        longest = std::max(longest, ms_since(t));
    }
    double total = ms_since(start);
    EXPECT_GE(total, 10 * 7.0);  // it sleeps rather than spins
    EXPECT_LT(longest, 8 + 60.0); // and never much longer than 8 ms
}

TEST(application_loop, work_posted_from_another_thread_runs_next_turn) {
    auto app = headless_app();
    tool::async::dispatch* main = tool::async::dispatch::local();
    std::atomic<double> latency{-1};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto posted = clock_type::now();
        main->exec([&, posted] {
            latency = ms_since(posted);
            app->post_quit(3);
        });
    });
    EXPECT_EQ(app->run(), 3);
    poster.join();
    EXPECT_GE(latency.load(), 0);
    EXPECT_LT(latency.load(), 8 + 60.0);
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
    {
        auto app = headless_app();
        EXPECT_EQ(html::ctl_factory::count(), 1) << "only the application's own \"windowed\"";
        EXPECT_FALSE(html::ctl_factory::produce(nullptr, "early"));
        EXPECT_TRUE(html::ctl_factory::produce(nullptr, "windowed"));
        EXPECT_EQ(html::event_key::keycodes[9], 256);
        EXPECT_EQ(osx::application::instance, app.get());
        EXPECT_STREQ(app->backend()->name(), "headless");
    }
    EXPECT_EQ(osx::application::instance, nullptr);
    // A second application registers nothing of the once-only part again.
    html::ctl_factory::add(new named_factory("late"));
    auto again = headless_app();
    EXPECT_EQ(html::ctl_factory::count(), 2) << "\"late\" stays; \"windowed\" is registered again";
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
