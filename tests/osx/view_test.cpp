/*
 * Drives a platform view through the application's loop on the headless desktop and checks its
 * timers, animation frames, idle queue, metrics, closing, hot keys and cursor. A recording view
 * stands in the middle: its overridden hooks note what the view reports and can call back into it,
 * which is how the re-entrant cases are made. Timers run against the real clock, so tests turn the
 * loop until a condition holds or a time limit passes. The view needs its native handle for timers
 * to be delivered, and it is stopped before that handle is taken away.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include "gool/cursor.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/key_tables.h"
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"
#include "tool/functor.h"
#include "tool/value.h"
#include "xgl/application.h"

namespace view_test {

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Records the calls the view makes to its hooks and lets a test steer the answers. on_fire and
// while_asking run inside the hook, after the record is made, so they can stop a timer or ask
// again while the view is still in that call.
class recording_view : public osx::view {
public:
    bool on_timer(uint64_t uid) override {
        fired.push_back(uid);
        if (on_fire) on_fire(uid);
        return true;
    }
    void on_animation_tick() override {
        ++ticks;
        // ticks is already counted up here: with more_frames at 3, ticks 1 and 2 ask for another
        // frame and tick 3 does not. The default of 1 asks for none.
        if (ticks < more_frames) request_animation_frame();
    }
    bool handle_hotkey(uint64_t id, tool::resource*) override {
        hot.push_back(id);
        return keep_hot_key;
    }
    bool ask_unload(html::document*, int) override {
        ++asked;
        if (while_asking) while_asking();
        return true;
    }
    void* create_platform_timer(uint32_t ms, int (*callback)(void*)) override {
        // A null return plays the platform refusing a timer.
        return fail_timers ? nullptr : osx::view::create_platform_timer(ms, callback);
    }

    std::vector<uint64_t> fired, hot;
    std::function<void(uint64_t)> on_fire;
    std::function<void()> while_asking;
    int ticks = 0, more_frames = 1, asked = 0;
    bool keep_hot_key = true, fail_timers = false;
};

class debug_record : public html::view_debug_output {
public:
    void output(unsigned, unsigned, tool::wchars text) override { all += tool::string(tool::ustring(text)).c_str(); }
    std::string all;
};

std::vector<uint64_t> ids(const osx::view& v) {
    std::vector<uint64_t> out;
    for (uint64_t id : v.timer_ids()) out.push_back(id);
    return out;
}

class platform_view : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::use(new desktop::headless());
        app = new xgl::application();
        v = new recording_view();
        // The address of a plain int serves as the native window handle.
        v->set_native_handle(&native);
    }
    void TearDown() override {
        v->stop();
        v->set_native_handle(nullptr);
    }
    // Runs loop turns until `done` answers true or `ms` passed.
    void run(double ms, const std::function<bool()>& done = [] { return false; }) {
        // The limit bounds the wait, and done is asked before each turn, so no turn runs when it
        // already holds.
        auto start = clock_type::now();
        while (ms_since(start) < ms && !done()) app->turn();
    }

    int native = 0;
    tool::handle<xgl::application> app;
    tool::handle<recording_view> v;
};

} // namespace

TEST_F(platform_view, a_timer_fires_on_when_another_stops) {
    uint64_t unused = 0;
    v->set_timer(1001, 5, unused);
    v->set_timer(1002, 5, unused);
    // An interval of 0 stops the timer with that id instead of starting one.
    v->set_timer(1001, 0, unused);
    EXPECT_EQ(ids(*v), (std::vector<uint64_t>{1002}));
    run(200, [&] { return v->fired.size() >= 3; });
    EXPECT_EQ(v->fired, (std::vector<uint64_t>{1002, 1002, 1002}));
}

TEST_F(platform_view, stopping_keeps_the_timer_list_whole) {
    uint64_t unused = 0;
    long long refs = v->get_ref_count();
    for (uint64_t id : {1, 2, 3, 4}) v->set_timer(id, 1000, unused);
    EXPECT_EQ(v->get_ref_count(), refs + 4); // each running timer holds the view
    v->set_timer(3, 0, unused); // middle
    // The newest timer stands first, so 1, 2, 3, 4 list as 4, 3, 2, 1. Taking out 3 and then the
    // head 4 tries both ways of unlinking.
    EXPECT_EQ(ids(*v), (std::vector<uint64_t>{4, 2, 1}));
    v->set_timer(4, 0, unused); // head
    EXPECT_EQ(ids(*v), (std::vector<uint64_t>{2, 1}));
    v->set_timer(99, 0, unused); // never started
    EXPECT_EQ(ids(*v), (std::vector<uint64_t>{2, 1}));
    EXPECT_EQ(v->get_ref_count(), refs + 2);
    v->stop_timers();
    EXPECT_TRUE(ids(*v).empty());
    EXPECT_EQ(v->get_ref_count(), refs);
}

TEST_F(platform_view, a_timer_stopped_in_its_own_handler_ends_there) {
    uint64_t unused = 0;
    v->on_fire = [&](uint64_t id) {
        uint64_t u = 0;
        // on_timer answers true even so, but the stop made inside it wins: the timer fires once.
        v->set_timer(id, 0, u);
    };
    v->set_timer(1001, 2, unused);
    run(60);
    EXPECT_EQ(v->fired, (std::vector<uint64_t>{1001}));
    EXPECT_TRUE(ids(*v).empty());
}

TEST_F(platform_view, a_closed_window_timer_does_nothing) {
    uint64_t unused = 0;
    v->set_timer(1001, 2, unused);
    v->set_native_handle(nullptr); // out of the registry
    run(40);
    EXPECT_TRUE(v->fired.empty());
    v->stop_timers();
}

TEST_F(platform_view, a_timer_that_cannot_be_made_is_reported_and_left_out) {
    debug_record* out = new debug_record();
    v->set_debug_output(out);
    v->fail_timers = true;
    long long refs = v->get_ref_count();
    uint64_t unused = 0;
    v->set_timer(1001, 5, unused);
    EXPECT_TRUE(ids(*v).empty());
    // The hold taken for a running timer must not be left behind when the timer could not be made.
    EXPECT_EQ(v->get_ref_count(), refs);
    EXPECT_NE(out->all.find("cannot create a timer"), std::string::npos) << out->all;
}

TEST_F(platform_view, frames_tick_until_nobody_asks) {
    EXPECT_TRUE(v->request_animation_frame());
    // A frame is already due, so the second request adds nothing and answers false.
    EXPECT_FALSE(v->request_animation_frame());
    EXPECT_EQ(ids(*v), (std::vector<uint64_t>{osx::view::frame_timer_id}));
    run(200, [&] { return v->ticks >= 1; });
    EXPECT_EQ(v->ticks, 1);
    EXPECT_TRUE(v->fired.empty()); // never an ordinary timer
    EXPECT_TRUE(ids(*v).empty());  // the tick asked for nothing: the source stopped

    v->more_frames = 3; // each tick asks for the next, up to the third
    // ticks is still 1 from the frame above, so this brings ticks 2 and 3: 2 is below more_frames
    // and asks again, 3 is not.
    EXPECT_TRUE(v->request_animation_frame());
    run(300, [&] { return ids(*v).empty(); });
    EXPECT_EQ(v->ticks, 3);
    EXPECT_TRUE(v->request_animation_frame()); // a new source
}

TEST_F(platform_view, idle_runs_while_work_is_left) {
    v->request_idle();
    void* timer = v->idle_timer();
    ASSERT_NE(timer, nullptr);
    v->request_idle();
    EXPECT_EQ(v->idle_timer(), timer); // one timer for both requests

    // A functor answering false stays queued; a pass runs at most 32 batches,
    // so 200 calls take seven passes.
    int calls = 0;
    double quickest = 1e9; // the quickest turn after a pass that left work
    v->post(new tool::function_functor([&] { return ++calls >= 200; }), false);
    for (int turns = 0; turns < 400 && v->idle_timer(); ++turns) {
        int before = calls;
        app->turn();
        // Times the turn that follows a pass with work left. If each turn runs one pass, those are
        // the turns after 32, 96 and 160 calls; the last pass reaches 200 and is not followed up.
        if (calls > before && calls < 200) {
            auto t = clock_type::now();
            app->turn();
            quickest = std::min(quickest, ms_since(t));
        }
    }
    EXPECT_EQ(calls, 200);
    EXPECT_EQ(v->idle_timer(), nullptr); // nothing left: disarmed
    // Woken at once rather than after the 8 ms wait (the quickest of several
    // samples, so a busy machine does not decide it).
    EXPECT_LT(quickest, 4.0);
}

TEST_F(platform_view, a_stopped_view_disarms_idle) {
    // The functor keeps answering false, so the queue does not empty and it must be the stopped
    // flag that ends the timer.
    v->post(new tool::function_functor([] { return false; }), false);
    ASSERT_NE(v->idle_timer(), nullptr);
    v->stopped = 1;
    run(200, [&] { return v->idle_timer() == nullptr; });
    EXPECT_EQ(v->idle_timer(), nullptr);
}

TEST_F(platform_view, metrics_resolution_and_back_end) {
    using tv = tool::value;
    static const struct {
        int length, pixels;
    } cases[] = {
        {tv::WINDOW_CAPTION_HEIGHT, 22},    {tv::SYSTEM_SCROLLBAR_WIDTH, 16}, {tv::SYSTEM_SCROLLBAR_HEIGHT, 16},
        {tv::SYSTEM_SMALL_ICON_HEIGHT, 18}, {tv::SYSTEM_BORDER_WIDTH, 1},     {tv::SYSTEM_BORDER_3D_WIDTH, 2},
        {tv::WINDOW_BUTTON_WIDTH, 20},      {tv::WINDOW_FRAME_WIDTH, 0},      {tv::THIN, 10},
        {tv::AUTO, 10},
    };
    for (const auto& c : cases) EXPECT_EQ(v->get_window_metrics(c.length), c.pixels) << c.length;
    EXPECT_EQ(v->graphics_caps(), 1);
    EXPECT_EQ(tool::string(v->graphics_backend()), tool::string("cairo-raster"));
    EXPECT_EQ(v->physical_pixels_per_inch(), gool::sizei(96, 96));
    // The density is 96 times the backing scale: 1.5 gives 144 and 2 gives 192.
    v->backing_scale = 1.5f;
    EXPECT_EQ(v->physical_pixels_per_inch(), gool::sizei(144, 144));
    v->backing_scale = 2;
    EXPECT_EQ(v->physical_pixels_per_inch(), gool::sizei(192, 192));
}

TEST_F(platform_view, close_requests) {
    // While animating is 1 the request reaches neither the document nor the window; 255 puts it
    // back to no step running.
    v->animating = 1; // an animation step runs
    v->rq_close_window();
    EXPECT_EQ(v->asked, 0);
    EXPECT_NE(v->native_handle(), nullptr);
    v->animating = 255;

    // Starts as true so that the false checked below proves the nested request ran.
    bool second = true;
    v->while_asking = [&] { second = v->ask_close_window(); };
    EXPECT_TRUE(v->ask_close_window());
    EXPECT_GE(v->items_in_idle_queue(), 1u);
    // ask_close_window posts the question; ask_unload and the closing happen in this pass.
    v->process_posted_things(true);
    EXPECT_EQ(v->asked, 1);
    EXPECT_FALSE(second); // asked while asking: not posted
    EXPECT_EQ(v->native_handle(), nullptr); // the document agreed: closed
    EXPECT_FALSE(v->close_in_progress());
}

TEST_F(platform_view, hot_keys_are_grabbed_by_their_x11_code) {
    auto* action = new tool::void_function_functor([] {});
    // The same action goes into several registrations, some of which are dropped on the way, so
    // the test keeps a reference of its own for the whole run.
    tool::handle<tool::resource> keep(action);
    osx::install_key_tables();
    auto* desk = static_cast<desktop::headless*>(desktop::current());
    constexpr unsigned ctrl_alt = desktop::input::control | desktop::input::alt;
    EXPECT_FALSE(v->register_hot_key(5, 0, 0, action));   // no key
    EXPECT_FALSE(v->register_hot_key(5, 600, 0, action)); // past the key table
    EXPECT_TRUE(v->register_hot_key(5, 75, 0x1 | 0x4, action)); // Ctrl+Alt+K, X11's key 45
    ASSERT_EQ(desk->key_grabs.size(), 1);
    EXPECT_EQ(desk->key_grabs[0].keycode, 45u);
    EXPECT_EQ(desk->key_grabs[0].modifiers, ctrl_alt);
    EXPECT_FALSE(desk->press_key(45, desktop::input::control)); // not with these modifiers
    v->on_hot_key(77); // unknown: ignored
    EXPECT_TRUE(v->hot.empty());
    EXPECT_TRUE(desk->press_key(45, ctrl_alt));
    EXPECT_TRUE(v->has_hot_key(5));
    v->keep_hot_key = false;
    desk->press_key(45, ctrl_alt);
    EXPECT_FALSE(v->has_hot_key(5)); // a false answer drops it, and the grab goes
    EXPECT_TRUE(desk->key_grabs.is_empty());
    EXPECT_EQ(v->hot, (std::vector<uint64_t>{5, 5}));

    // A key another client holds is refused; stopping lets the others go.
    desk->held_elsewhere.push(desktop::headless::key_grab{45, ctrl_alt});
    // 0x5 is the Ctrl+Alt of 0x1 | 0x4 above, so this asks for the very combination the other
    // client holds. Key 76 next is free.
    EXPECT_FALSE(v->register_hot_key(6, 75, 0x5, action));
    EXPECT_TRUE(v->register_hot_key(7, 76, 0x5, action));
    EXPECT_TRUE(v->unregister_hot_key(7));
    EXPECT_FALSE(v->unregister_hot_key(7));
    EXPECT_TRUE(v->register_hot_key(7, 76, 0x2, action));
    v->stop();
    EXPECT_TRUE(desk->key_grabs.is_empty());
}

TEST_F(platform_view, a_headless_cursor_is_a_record) {
    v->set_cursor(gool::cursor::system(2));
    EXPECT_EQ(gool::cursor::current(), gool::cursor::system(2));
    // Null leaves the current cursor as it was.
    v->set_cursor(nullptr);
    EXPECT_EQ(gool::cursor::current(), gool::cursor::system(2));
    v->set_cursor(gool::cursor::system(16));
    EXPECT_EQ(gool::cursor::current()->native_name(), std::string("none"));
}

} // namespace view_test
