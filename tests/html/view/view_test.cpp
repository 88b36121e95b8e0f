// The view object: registry, current view, start and stop, cross-thread calls,
// animation frames.
#include <gtest/gtest.h>
#include <thread>
#include "html/view/window_params.h"
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/media_vars.h"
#include "tool/async/dispatch.h"
#include "tool/functor.h"
#include "tool/mutex.h"

namespace view_test {

using namespace html_test;
using html::view;

namespace {

// Runs idle passes while the idle timer stays armed (at most 100).
void drain(headless_window* w) {
    // The bound ends the loop even if the idle timer never disarms, so such a fault shows up in
    // the caller's checks and not as a hung test.
    for (int i = 0; i < 100 && w->run_idle(); ++i) {}
}

// The handles serve only as registry keys here: native(3) is 0x1003. The offset keeps even
// native(0) from being null, which set_native_handle takes as a detach.
void* native(int n) { return reinterpret_cast<void*>(uintptr_t(0x1000 + n)); }

// Detaches its windows at the end of a test, so the registry is empty again.
struct registered {
    std::vector<hw> windows;
    hw add(int n, view* owner = nullptr, bool implicit = false) {
        hw w = make_window(native(n));
        w->set_owner(owner);
        w->set_implicitly_owned(implicit);
        windows.push_back(w);
        return w;
    }
    ~registered() {
        // view::all is shared by the whole process, so a window left in it would still be found by
        // the next test's lookups and counted in its sizes.
        for (hw& w : windows) w->set_native_handle(nullptr);
    }
};

} // namespace

TEST(view_registry, lookup_walks_and_detach) {
    // Holds only while no earlier test has left a window registered, which the destructor of
    // registered sees to.
    EXPECT_TRUE(view::start_timer_target().is_null());
    registered r;
    hw a = r.add(1), b = r.add(2, a), c = r.add(3, a, true);
    // The newest window is the answer, although c has an owner: the lookup itself doesn't climb to
    // a.
    EXPECT_EQ(view::start_timer_target().get(), c.get());
    // Newest first; owned_windows leaves out the implicitly owned.
    auto kids = a->child_windows();
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(kids[0].get(), c.get());
    EXPECT_EQ(kids[1].get(), b.get());
    ASSERT_EQ(a->owned_windows().size(), 1);
    EXPECT_EQ(a->owned_windows()[0].get(), b.get());

    // After detached the platform's callbacks find no view for the handle.
    c->set_native_handle(nullptr);
    // The registry is keyed by the handle's integer value, so this is the key c was added under.
    EXPECT_EQ(view::all.get(reinterpret_cast<unsigned long long>(native(3))), nullptr);
    EXPECT_EQ(view::start_timer_target().get(), b.get());
    c->set_native_handle(nullptr); // twice: nothing
    EXPECT_EQ(view::all.size(), 2);

    // Moving to another native handle leaves the old one.
    b->set_native_handle(native(5));
    EXPECT_EQ(view::all.get(reinterpret_cast<unsigned long long>(native(2))), nullptr);
    // Still a and b: the new handle replaces b's entry and doesn't add a second one.
    EXPECT_EQ(view::all.size(), 2);
}

TEST(view_registry, task_queue_wakes_the_top_level_owner) {
    registered r;
    hw top = r.add(1), child = r.add(2, top);
    // Cleared first, so that the check below sees only the arming that start_timer causes. The
    // child is the newer window, yet its owner is the one armed.
    top->idle_armed = false;
    tool::async::dispatch::local()->start_timer();
    EXPECT_TRUE(top->idle_armed);
    EXPECT_FALSE(child->idle_armed);
    // The owner's idle pass runs the queue's posted work.
    bool ran = false;
    tool::async::dispatch::local()->exec([&] { ran = true; });
    drain(top);
    EXPECT_TRUE(ran);
}

TEST(view_current, scopes_nest_and_forget_a_released_view) {
    EXPECT_EQ(view::get_current(), nullptr);
    hw a(new headless_window()), b(new headless_window());
    {
        html::current_view_state sa(a);
        EXPECT_EQ(view::get_current(), a.get());
        {
            html::current_view_state sb(b);
            EXPECT_EQ(view::get_current(), b.get());
        }
        EXPECT_EQ(view::get_current(), a.get());
    }
    EXPECT_EQ(view::get_current(), nullptr);

    // A scope whose previous view is held elsewhere restores it; one whose
    // previous view was released everywhere else leaves none current.
    hw c(new headless_window());
    // On the heap so that the scopes can end in the order they began, which blocks can't do. sc
    // found no current view and sb found c, so deleting sb last makes c current again although its
    // own scope has already ended.
    auto* sc = new html::current_view_state(c);
    auto* sb = new html::current_view_state(b);
    delete sc;
    delete sb;
    EXPECT_EQ(view::get_current(), c.get());
    {
        html::current_view_state s(b);
        c = nullptr;
    }
    EXPECT_EQ(view::get_current(), nullptr);
}

TEST(view_start, debug_mode_media_vars_and_layering) {
    hw owner(new headless_window());
    owner->set_debug_mode(true);
    html::window_params p;
    p.parent = owner;
    // The parameters ask for 0, yet the window reports debug mode below: it comes from the owner,
    // whose mode was set before the start.
    p.debug_mode = 0;
    p.layered = 1;
    hw w(new headless_window(p));
    w->start(p);
    EXPECT_TRUE(w->get_debug_mode());
    EXPECT_TRUE(w->is_layered());
    EXPECT_EQ(w->owner(), owner.get());

    html::window_params q;
    hw plain(new headless_window(q));
    plain->start(q);
    // The default is global, so it is put back before other tests run. It is raised only after
    // plain has started, since an earlier change would be the one that start stores.
    int saved = view::default_debug_mode;
    view::default_debug_mode = 1;
    EXPECT_FALSE(plain->get_debug_mode()) << "start stored the default of its time";
    view::default_debug_mode = saved;

    // Each view copies the defaults; its changes stay its own.
    {
        // The shared defaults are written under the global lock, and before x and y are
        // constructed, because a view takes its copy then.
        tool::critical_section cs(tool::lock());
        html::media_vars_provider::defaults()[tool::string("color")] = tool::value(8);
    }
    hw x(new headless_window()), y(new headless_window());
    // x changes only its own copy to 1; y and the shared defaults still answer 8.
    x->media_vars[tool::string("color")] = tool::value(1);
    EXPECT_EQ(y->media_vars[tool::string("color")], tool::value(8));
    EXPECT_EQ(html::media_vars_provider::defaults()[tool::string("color")], tool::value(8));
}

TEST(view_stop, closes_owned_windows_as_the_owner_kind_says) {
    for (bool main : {false, true}) {
        // Declared inside the loop, so the first round's windows leave the registry before the
        // second round uses the same native handles.
        registered r;
        hw owner = r.add(1);
        owner->set_main_window(main);
        hw explicit_kid = r.add(2, owner), implicit_kid = r.add(3, owner, true), other = r.add(4);
        // The posted call and the timer below give stop something to clear.
        owner->post(new tool::function_functor([] { return true; }), false);
        owner->start_timer(nullptr, 40, 11, html::TIMER_INTERNAL);
        owner->stop();
        EXPECT_TRUE(explicit_kid->closed);
        // An explicitly owned window closes with either kind of owner, an implicitly owned one
        // only with a main window, and the unowned fourth window with neither.
        EXPECT_EQ(implicit_kid->closed, main);
        EXPECT_FALSE(other->closed);
        EXPECT_TRUE(owner->posted_functors.is_empty());
        EXPECT_TRUE(owner->timers.is_empty());
        EXPECT_TRUE(owner->armed.empty());
        EXPECT_TRUE(owner->on_idle()) << "a stopped view has nothing to do";
    }
}

TEST(view_cross_thread, own_thread_runs_at_once) {
    hw w(new headless_window());
    EXPECT_TRUE(w->exec_in_view_thread([] { return true; }));
    EXPECT_FALSE(w->exec_in_view_thread([] { return false; }));
    // The calls above ran directly and gave back the functor's own result, so nothing went through
    // the queue.
    EXPECT_TRUE(w->posted_functors.is_empty());
    int runs = 0;
    w->post_function([&] { ++runs; }, tool::async::waiting::yes);
    EXPECT_EQ(runs, 1);
    // Without waiting the call is queued even on the view's own thread: runs stays 1 until the
    // idle pass makes it 2.
    w->post_function([&] { ++runs; }, tool::async::waiting::no);
    EXPECT_EQ(runs, 1);
    w->run_idle();
    EXPECT_EQ(runs, 2);
}

TEST(view_cross_thread, another_thread_waits_for_the_idle_pass) {
    hw w(new headless_window());
    std::atomic<int> runs{0};
    // -1 marks that no answer has come yet. The bool stored by the thread becomes 0 or 1, which
    // ends the loop of idle passes below.
    std::atomic<int> answer{-1};
    // The functor returns 1 > 100, which is false, so an answer of 1 can only mean that it ran. On
    // the view's own thread the same call would hand back false.
    std::thread t([&] { answer = w->exec_in_view_thread([&runs] { return ++runs > 100; }); });
    while (answer == -1) w->run_idle();
    t.join();
    EXPECT_EQ(answer, 1) << "whether it ran, not its result";
    EXPECT_EQ(runs, 1);
}

namespace {
std::atomic<long long> fake_ms{0};
// fetch_add returns the old value, so the looks read 0, 1000, 2000 and so on, and a wait times out
// without real time passing. The counter is atomic because the looks come from the waiting
// threads.
long long fake_clock() { return fake_ms.fetch_add(1000); } // each look moves a second on
} // namespace

TEST(view_cross_thread, a_timed_out_call_never_runs) {
    hw w(new headless_window());
    auto* saved = view::wait_clock;
    view::wait_clock = fake_clock;
    // Shared and captured by value, because the queued functors outlive the threads that made
    // them.
    auto runs = std::make_shared<std::atomic<int>>(0);
    bool answer = true;
    std::thread t([&] {
        int local = 7; // the caller's stack is gone before the call could run
        answer = w->exec_in_view_thread([runs, local] { return ++*runs == local; });
    });
    // No idle pass runs before this join, so the thread can end only by its wait timing out.
    t.join();
    std::thread t2([&] { w->post_function([runs] { ++*runs; }, tool::async::waiting::yes); });
    t2.join();
    view::wait_clock = saved;
    EXPECT_FALSE(answer);
    // A timed-out call stays in the queue; the idle passes below take both out without running
    // them.
    EXPECT_EQ(w->posted_functors.size(), 2);
    drain(w);
    EXPECT_EQ(*runs, 0);
    EXPECT_TRUE(w->posted_functors.is_empty());
}

TEST(view_animation, frames_requested_once_per_tick) {
    hw w(new headless_window());
    EXPECT_TRUE(w->request_animation_frame());
    EXPECT_FALSE(w->request_animation_frame());
    // The tick clears the pending request, so the next request is a new one and answers true
    // again.
    EXPECT_FALSE(w->on_animation_frame());
    EXPECT_TRUE(w->request_animation_frame());
}

TEST(view_window_state, root_attribute_follows_and_hidden_windows_lose_the_pointer) {
    hw w(new headless_window());
    w->on_window_state_changed();
    EXPECT_EQ(w->mouse_checks, 1) << "without a document only the mouse step";
    w->root_doc = new html::document();
    static const struct {
        int state;
        const char16_t* attr;
        bool leaves;
    } cases[] = {
        {1, u"shown", false}, {2, u"minimized", true}, {3, u"maximized", false},
        {4, u"hidden", true}, {5, u"full-screen", false}, {0, u"hidden", false},
    };
    // States 4 and 0 both write "hidden", but only 4, like the minimized 2, makes an entry in
    // mouse. The list is cleared in each round so that an entry belongs to its own state.
    for (const auto& c : cases) {
        w->window_state = c.state;
        w->mouse.clear();
        w->on_window_state_changed();
        EXPECT_EQ(w->root_doc->atts.get(html::ATTR_WINDOW_STATE), tool::ustring(c.attr)) << c.state;
        EXPECT_EQ(w->mouse, c.leaves ? std::vector<int>{1} : std::vector<int>{}) << c.state;
    }
}

// The attribute is set through the document model, so the root's behaviors
// hear of it like of any other attribute change.
TEST(view_window_state, the_root_attribute_change_is_announced) {
    struct probe : html::ctl {
        std::vector<unsigned> names;
        void on_attr_change(html::view&, html::element*, unsigned name) override { names.push_back(name); }
    };
    hw w(new headless_window());
    w->load_html(tool::bytes((const unsigned char*)"<p>x</p>", 8), "x.htm");
    tool::handle<probe> p(new probe());
    // Installed after the load, so that the probe hears only of the state change and not of
    // attributes set while parsing.
    w->doc()->behavior = p.get();
    w->window_state = 3;
    w->on_window_state_changed();
    // p is declared after w and so is destroyed first; the document must not be left with the
    // probe.
    w->doc()->behavior = nullptr;
    EXPECT_EQ(p->names, std::vector<unsigned>{html::ATTR_WINDOW_STATE});
}

} // namespace view_test
