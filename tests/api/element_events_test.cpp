// Host timers and procedures on single elements, events the host fires,
// sends, posts and feeds in, behavior method calls, and data requests made
// for an element, over a parsed document in a fake window.
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "api/ext_ctl.h"
#include "element_fixture.h"
#include "html/behaviors/ctl.h"
#include "html/view/event.h"
#include "html/view/request.h"

namespace {

using namespace api_test;

// What a procedure saw, and what it answers.
struct proc_log {
    // One line for each logged delivery, in order, so that a comparison of the whole list also
    // catches extra or doubled calls.
    std::vector<std::string> calls; // "timer:7", "mouse:2", "behavior:5", "method:100", "data"
    UINT subscription = 0;           // 0: the query is not answered (every group)
    INT answer = 1;
    // The initiator starts as a made-up non-null value, so that a null found later was really
    // delivered.
    HELEMENT target = nullptr, source = nullptr, initiator = reinterpret_cast<HELEMENT>(1);
    MOUSE_RECORD mouse{};
    KEY_RECORD key{};
    // The address of the record as the procedure got it, kept to show that the caller's own record
    // is passed on and not a copy.
    void* method = nullptr;
    std::string data;
    // Runs in the middle of a delivery, after the call is logged and before it is answered, so a
    // test can change the views while an event is under way.
    std::function<void()> during;
};

// The one host procedure of these tests; its tag is the proc_log to write to, so several handlers
// can share the code and keep separate logs. The group tells which type the record has. Logged
// groups leave the switch by break, then run during and return the chosen answer; the early
// returns skip both.
INT proc(void* tag, HELEMENT, UINT group, void* record) {
    auto* log = static_cast<proc_log*>(tag);
    switch (group) {
    case UINT(GROUP_SUBSCRIPTION_QUERY):
        // Answering 0 leaves the query unanswered and the record untouched, which stands for every
        // group.
        if (!log->subscription) return 0;
        *static_cast<UINT*>(record) = log->subscription;
        return 1;
    case GROUP_INIT: return 0;
    case GROUP_TIMER:
        log->calls.push_back("timer:" + std::to_string(static_cast<TIMER_RECORD*>(record)->timer_id));
        break;
    case GROUP_MOUSE:
        log->mouse = *static_cast<MOUSE_RECORD*>(record);
        // The record is stored before this test, so the sinking pass fills mouse too and the
        // bubbling pass then overwrites it; the list of calls gets the bubbling pass alone.
        if (log->mouse.cmd & EVENT_SINKING) return 0; // one line a delivery: the bubbling pass
        // The mask drops the higher bits of cmd, so the line shows the plain event number.
        log->calls.push_back("mouse:" + std::to_string(log->mouse.cmd & 0xFFF));
        break;
    case GROUP_KEY:
        log->key = *static_cast<KEY_RECORD*>(record);
        if (log->key.cmd & EVENT_SINKING) return 0;
        log->calls.push_back("key:" + std::to_string(log->key.key_code));
        break;
    case GROUP_BEHAVIOR_EVENT: {
        auto* r = static_cast<BEHAVIOR_EVENT_PARAMS*>(record);
        if (r->cmd & EVENT_SINKING) return 0;
        log->calls.push_back("behavior:" + std::to_string(r->cmd & 0xFFF));
        log->target = r->target;
        log->source = r->source;
        break;
    }
    case GROUP_SCRIPT_CALL: {
        auto* r = static_cast<SCRIPT_CALL_RECORD*>(record);
        log->calls.push_back(std::string("script:") + r->name + ":" + std::to_string(r->argc));
        // The result is written into the record itself; 42 is what the caller of the method later
        // reads back.
        ValueIntDataSet_api(&r->result, 42, 3, 0);
        break;
    }
    case GROUP_METHOD_CALL:
        log->method = record;
        log->calls.push_back("method:" + std::to_string(static_cast<METHOD_PARAMS*>(record)->method_id));
        break;
    case GROUP_DATA_ARRIVED: {
        auto* r = static_cast<DATA_ARRIVED_RECORD*>(record);
        log->calls.push_back("data");
        log->initiator = r->initiator;
        // Copied by its size, so the data needs no NUL and outlives the record.
        log->data.assign(reinterpret_cast<const char*>(r->data), r->data_size);
        break;
    }
    default: return 0;
    }
    if (log->during) log->during();
    return log->answer;
}

// Every test has a page with three divs, a, b and the focusable f, and a paragraph p inside a.
// Procedures are attached to these elements or to a view and write what they see into a proc_log;
// the test then compares the log, the answer code and the fake view's queues. The helpers supply
// elements that are in no view or already gone, and play the platform's part for timers.
class element_events : public element_fixture {
protected:
    void SetUp() override {
        element_fixture::SetUp();
        load("<html><body><div id=a><p id=p>text</p></div><div id=b>b</div><div id=f tabindex=0>f</div></body></html>");
        a = handle(u"a");
        b = handle(u"b");
        p = handle(u"p");
    }
    // Timers and view behaviors go first, because the logs they report to were locals of the test
    // body and have ended by now. The base fixture comes last, since the view is still needed
    // here.
    void TearDown() override {
        view->stop_all_timers();
        view->detach_all_behaviors();
        // A window may stand here twice, when a test closed it and registered it again.
        for (void* native : registered) view->detached(native);
        element_fixture::TearDown();
    }
    // Delivers one expiry of the element's host timer, as the platform would.
    bool tick(uint64_t id) {
        // The search goes by id alone, whichever element owns the timer, so timers alive together
        // need different ids. The loop is left as soon as the timer has been delivered, because
        // the delivery may remove it from the list being walked. False means that no such timer
        // exists or that nobody handled the tick.
        for (const html::timer_def& t : view->timers)
            if (t.id == id && t.kind == html::TIMER_HOST) return view->on_timer(t.uid);
        return false;
    }
    int host_timers() const {
        int n = 0;
        // Timers of other kinds in the same list add 0.
        for (const html::timer_def& t : view->timers) n += t.kind == html::TIMER_HOST;
        return n;
    }
    // The fixture's window in the registry of open views.
    void register_view(api_view* v, void* native) {
        v->attached(native);
        // The fixture's view alone is remembered for TearDown; a test that registers another view
        // must detach that one itself.
        if (v == view.get()) registered.push_back(native);
    }
    // An element that is alive but in no view, which the functions answer with 3. The member loose
    // keeps it alive until the next call of this helper replaces it.
    HELEMENT outside() {
        loose = new html::element(html::tag::DIV);
        return ostrel::api::element_handle(loose.get());
    }
    // A handle whose element is already gone: the only reference is local and ends on return. The
    // functions answer it with 2.
    HELEMENT stale() {
        tool::handle<html::element> e = new html::element(html::tag::DIV);
        return ostrel::api::element_handle(e.get());
    }
    HELEMENT a = nullptr, b = nullptr, p = nullptr;
    tool::handle<html::element> loose;
    std::vector<void*> registered;
};

TEST_F(element_events, host_timers_restart_tick_by_id_and_end) {
    proc_log log;
    ASSERT_EQ(OstrelAttachEventHandler_api(a, &proc, &log), 0);
    EXPECT_EQ(OstrelSetTimer_api(a, 10, 7), 0);
    // The same id on the same element restarts the timer instead of adding one: there is still a
    // single timer, now with interval 20.
    EXPECT_EQ(OstrelSetTimer_api(a, 20, 7), 0);
    ASSERT_EQ(host_timers(), 1);
    EXPECT_EQ(view->timers.last().interval, 20u);
    // An interval of 0 ends a timer, and ending one that does not exist is no error.
    EXPECT_EQ(OstrelSetTimer_api(a, 0, 99), 0); // nothing by that id
    EXPECT_EQ(host_timers(), 1);

    EXPECT_EQ(OstrelSetTimer_api(a, 5, 8), 0);
    EXPECT_TRUE(tick(8));
    EXPECT_TRUE(tick(7));
    EXPECT_TRUE(tick(8));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"timer:8", "timer:7", "timer:8"}));
    EXPECT_EQ(host_timers(), 2);

    log.answer = 0; // the procedure ends the timer by not handling its tick
    EXPECT_FALSE(tick(7));
    EXPECT_EQ(host_timers(), 1);
    // The timer is gone after the unhandled tick, so this false comes from finding nothing to
    // deliver.
    EXPECT_FALSE(tick(7));
    EXPECT_EQ(OstrelSetTimer_api(a, 0, 8), 0);
    EXPECT_EQ(host_timers(), 0);

    // A procedure that leaves timers out of its subscription gets no tick.
    proc_log deaf;
    // The subscription must be set before attaching, as the procedure is asked for it by a query
    // and not by the test.
    deaf.subscription = GROUP_MOUSE;
    ASSERT_EQ(OstrelAttachEventHandler_api(b, &proc, &deaf), 0);
    EXPECT_EQ(OstrelSetTimer_api(b, 5, 1), 0);
    EXPECT_FALSE(tick(1));
    EXPECT_TRUE(deaf.calls.empty());

    EXPECT_EQ(OstrelSetTimer_api(stale(), 5, 1), 2);
    EXPECT_EQ(OstrelSetTimer_api(outside(), 5, 1), 3);
}

TEST_F(element_events, handlers_attach_in_order_and_detach_the_first_match) {
    proc_log one, two;
    html::element* el = by_id(u"a");
    EXPECT_EQ(OstrelAttachEventHandler_api(a, &proc, &one), 0);
    EXPECT_EQ(OstrelAttachEventHandler_api(a, &proc, &two), 0);
    // The same procedure and tag a second time is kept as a third behavior; duplicates are not
    // merged.
    EXPECT_EQ(OstrelAttachEventHandler_api(a, &proc, &one), 0);
    ASSERT_EQ(el->behavior_count(), 3u);
    // Remembered to tell the two equal entries apart. After the detach the order is two, then this
    // one, which proves that the first match went and not the last.
    html::ctl* last = el->behavior_no(2);

    EXPECT_EQ(OstrelDetachEventHandler_api(a, &proc, &one), 0);
    ASSERT_EQ(el->behavior_count(), 2u);
    EXPECT_EQ(static_cast<ostrel::api::ext_ctl*>(el->behavior_no(0))->tag, &two);
    EXPECT_EQ(el->behavior_no(1), last);
    // Both the procedure and the tag must match. A detach that finds nothing still answers 0 and
    // changes nothing.
    EXPECT_EQ(OstrelDetachEventHandler_api(a, &proc, nullptr), 0); // nothing carries it
    EXPECT_EQ(OstrelDetachEventHandler_api(b, &proc, &two), 0);
    EXPECT_EQ(el->behavior_count(), 2u);

    // A null procedure is a behavior like any other, and never calls out.
    EXPECT_EQ(OstrelAttachEventHandler_api(b, nullptr, &two), 0);
    EXPECT_EQ(by_id(u"b")->behavior_count(), 1u);
    EXPECT_EQ(OstrelDetachEventHandler_api(b, nullptr, &two), 0);
    EXPECT_EQ(by_id(u"b")->behavior_count(), 0u);

    EXPECT_EQ(OstrelAttachEventHandler_api(stale(), &proc, &one), 2);
    EXPECT_EQ(OstrelDetachEventHandler_api(outside(), &proc, &one), 3);
}

TEST_F(element_events, fire_event_at_one_view) {
    proc_log at_view, at_p;
    at_view.subscription = at_p.subscription = GROUP_BEHAVIOR_EVENT;
    // The view's handler sees the event but does not handle it, so any 1 in handled must come from
    // p at first.
    at_view.answer = 0;
    ASSERT_EQ(OstrelAttachEventHandler_api(p, &proc, &at_p), 0);
    ASSERT_EQ(OstrelWindowAttachEventHandler_api(window(), &proc, &at_view, GROUP_BEHAVIOR_EVENT), 0);

    // target chooses the view and is the source; source is where it goes.
    BEHAVIOR_EVENT_PARAMS r{};
    r.cmd = 0xF0;
    r.target = a;
    r.source = p;
    r.reason = 3;
    r.name = u"ping";
    BEHAVIOR_EVENT_PARAMS copy = r;
    // 7 is neither of the possible results, so a 0 or a 1 afterwards was written by the call.
    BOOL handled = 7;
    EXPECT_EQ(OstrelFireEvent_api(&r, 0, &handled), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(at_p.calls, (std::vector<std::string>{"behavior:240"}));
    // The two elements arrive swapped against the record: its source p is the target here, and its
    // target a is the source.
    EXPECT_EQ(at_p.target, p);
    EXPECT_EQ(at_p.source, a);
    EXPECT_EQ(std::memcmp(&r, &copy, sizeof r), 0); // only read

    // Without a source element the event has no target: only view-level
    // handlers see it, and handled tells whether one did.
    r.source = nullptr;
    EXPECT_EQ(OstrelFireEvent_api(&r, 0, &handled), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(at_view.target, nullptr);
    EXPECT_EQ(at_view.source, a);
    at_view.answer = 1;
    EXPECT_EQ(OstrelFireEvent_api(&r, 0, &handled), 0);
    EXPECT_EQ(handled, 1);
    // The two later events did not reach p, whose log still has the one line from the first.
    EXPECT_EQ(at_p.calls.size(), 1u);

    // A post is never handled during the call.
    handled = 7;
    EXPECT_EQ(OstrelFireEvent_api(&r, 1, &handled), 0);
    EXPECT_EQ(handled, 0);
    // The event waits in the view's queue instead, which is why handled could only be 0.
    EXPECT_EQ(view->posted_events.size(), 1);

    r.target = outside();
    EXPECT_EQ(OstrelFireEvent_api(&r, 0, &handled), 3);
    EXPECT_EQ(OstrelFireEvent_api(nullptr, 0, &handled), 4);
}

TEST_F(element_events, fire_event_to_every_view) {
    tool::handle<api_view> second = new api_view();
    register_view(view.get(), reinterpret_cast<void*>(0x7101));
    register_view(second.get(), reinterpret_cast<void*>(0x7102));
    proc_log first_log, second_log;
    first_log.answer = 0;
    // Attached straight to the views, because the fixture's window leads to the first view only
    // and there is none for the second.
    view->attach_behavior(new ostrel::api::ext_ctl(tool::chars(), &proc, &first_log));
    second->attach_behavior(new ostrel::api::ext_ctl(tool::chars(), &proc, &second_log));
    // The newest view is visited first and closes the other meanwhile: the
    // walk goes on over the views that were open when it began, each once.
    second_log.during = [&] { view->detached(reinterpret_cast<void*>(0x7101)); };

    BEHAVIOR_EVENT_PARAMS r{};
    r.cmd = 0xF0;
    BOOL handled = 7;
    // The record names no target element, and that sends the event to every open view. The first
    // view answers 0 and the second 1, so a single handler is enough to set handled.
    EXPECT_EQ(OstrelFireEvent_api(&r, 0, &handled), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(first_log.calls.size(), 1u);
    EXPECT_EQ(second_log.calls.size(), 1u);
    // Switched off before the window is registered again; otherwise the next delivery would close
    // it once more.
    second_log.during = nullptr;
    register_view(view.get(), reinterpret_cast<void*>(0x7101));

    // Posted to all views twice: one pending copy each; twice through the
    // element's post: two.
    view->posted_events.clear();
    EXPECT_EQ(OstrelFireEvent_api(&r, 1, &handled), 0);
    EXPECT_EQ(OstrelFireEvent_api(&r, 1, nullptr), 0);
    EXPECT_EQ(handled, 0);
    // Equal events posted through this function are merged while one is pending, so two posts
    // leave one entry. The element's own post function below does not merge and leaves two.
    EXPECT_EQ(view->posted_events.size(), 1);
    view->posted_events.clear();
    EXPECT_EQ(OstrelPostEvent_api(a, 0xF0, nullptr, 0), 0);
    EXPECT_EQ(OstrelPostEvent_api(a, 0xF0, nullptr, 0), 0);
    EXPECT_EQ(view->posted_events.size(), 2);
    view->posted_events.clear();
    // The second view is not on the list that TearDown clears, and its log ends with this body, so
    // both are taken apart here.
    second->detach_all_behaviors();
    second->detached(reinterpret_cast<void*>(0x7102));
}

// An input notification is preceded by a "change" send: a post from another
// thread leaves both to the view's thread.
TEST_F(element_events, a_post_from_another_thread_runs_on_the_views_thread) {
    proc_log log;
    log.subscription = GROUP_BEHAVIOR_EVENT;
    ASSERT_EQ(OstrelAttachEventHandler_api(p, &proc, &log), 0);
    BEHAVIOR_EVENT_PARAMS r{};
    r.cmd = 4; // an edit's value changed
    r.target = p;
    r.source = p;
    // A real thread, joined before anything is checked, so the state below is what the post itself
    // left behind.
    std::thread other([&] { EXPECT_EQ(OstrelFireEvent_api(&r, 1, nullptr), 0); });
    other.join();
    EXPECT_TRUE(log.calls.empty());
    // Neither half has happened yet: no "change" was sent and no event is queued. The work as a
    // whole waits in posted.
    EXPECT_EQ(view->posted_events.size(), 0);
    ASSERT_EQ(view->posted.size(), 1u);
    // The test plays the view's thread and runs the waiting work. The "change" is sent at once and
    // shows in the log, while the input notification itself goes into posted_events and stays
    // there.
    view->posted[0]->operator()();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"behavior:" + std::to_string(html::CHANGE)}));
    EXPECT_EQ(view->posted_events.size(), 1);
    view->posted_events.clear();
}

TEST_F(element_events, send_event_resolves_the_target_late) {
    proc_log log;
    log.subscription = GROUP_BEHAVIOR_EVENT;
    ASSERT_EQ(OstrelAttachEventHandler_api(p, &proc, &log), 0);
    BOOL handled = 7;
    EXPECT_EQ(OstrelSendEvent_api(a, 0xF0, p, 5, &handled), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(log.source, a);
    EXPECT_EQ(log.target, p);
    // A target that is gone is no error for the caller: the answer is 0 and handled is 0. A gone
    // source on the next call is answered with 2.
    EXPECT_EQ(OstrelSendEvent_api(a, 0xF0, stale(), 5, &handled), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(OstrelSendEvent_api(stale(), 0xF0, p, 5, &handled), 2);
    EXPECT_EQ(OstrelSendEvent_api(outside(), 0xF0, p, 5, nullptr), 3);

    mode = view_thread::other;
    EXPECT_EQ(OstrelSendEvent_api(a, 0xF0, p, 5, &handled), 0);
    EXPECT_EQ(handled, 1);
    mode = view_thread::times_out;
    handled = 7;
    // The wait ran out, so the answer is 5 and handled keeps its 7. The work itself stays in late,
    // which TearDown empties without running it.
    EXPECT_EQ(OstrelSendEvent_api(a, 0xF0, p, 5, &handled), 5);
    EXPECT_EQ(handled, 7);
}

TEST_F(element_events, traverse_ui_event_reads_the_record_only) {
    proc_log at_p, at_b;
    ASSERT_EQ(OstrelAttachEventHandler_api(p, &proc, &at_p), 0);
    ASSERT_EQ(OstrelAttachEventHandler_api(b, &proc, &at_b), 0);
    BOOL processed = 7;
    // Group 4 is not one this function takes, and it must be refused before the record is touched:
    // the address 1 could not be read.
    EXPECT_EQ(OstrelTraverseUIEvent_api(4, reinterpret_cast<void*>(1), &processed), 4); // never read
    MOUSE_RECORD m{};
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_MOUSE, &m, nullptr), 4);
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_MOUSE, nullptr, &processed), 4);
    // The record is complete but its target is still null, which counts as a bad handle.
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_MOUSE, &m, &processed), 2);

    m.cmd = 2; // mousemove
    m.target = p;
    m.pos = {3, 4};
    m.view_pos = {30, 40};
    m.buttons = 1;
    m.modifiers = 2;
    m.cursor = 5;
    m.is_on_icon = 1;
    m.dragged = reinterpret_cast<HELEMENT>(9);
    m.drag_mode = 3;
    // A copy to compare with afterwards, since the call may read the record but not write to it.
    const MOUSE_RECORD before = m;
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_MOUSE, &m, &processed), 0);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    EXPECT_EQ(at_p.calls, (std::vector<std::string>{"mouse:2"}));
    EXPECT_EQ(at_p.mouse.target, p);
    EXPECT_EQ(at_p.mouse.view_pos.x, 30);
    EXPECT_EQ(at_p.mouse.buttons, 1u);
    EXPECT_EQ(at_p.mouse.modifiers, 2u);
    // The record had a made-up element here. It is not passed on, unlike the position, buttons and
    // modifiers.
    EXPECT_EQ(at_p.mouse.dragged, nullptr);

    // Outside the element that captures events, the input goes to it.
    view->event_capture_element = by_id(u"b");
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_MOUSE, &m, &processed), 0);
    EXPECT_EQ(at_b.calls, (std::vector<std::string>{"mouse:2"}));
    EXPECT_EQ(at_p.calls.size(), 1u);
    // Capture is lifted again, so that the key event below can reach p.
    view->event_capture_element = nullptr;

    KEY_RECORD k{};
    k.cmd = 0; // keydown
    k.target = p;
    k.key_code = 65;
    k.modifiers = 1;
    // The procedure logs the key but does not claim it, so processed must come back as 0 although
    // the event was delivered.
    at_p.answer = 0;
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_KEY, &k, &processed), 0);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(at_p.calls.back(), "key:65");
    EXPECT_EQ(at_p.key.modifiers, 1u);
    k.target = outside();
    EXPECT_EQ(OstrelTraverseUIEvent_api(GROUP_KEY, &k, &processed), 3);
}

// Answers the click method as the engine's buttons do.
class fake_button : public html::ctl {
public:
    fake_button() { subscription = 0xFFFF; }
    bool on_method_call(html::view&, html::element*, html::method_params& p) override {
        // The increment doubles as the answer: the first click makes clicks 1, which is true. For
        // another method the left side is false, so nothing is counted and the call stays
        // unhandled.
        return p.method_id == html::method_params::CLICK_METHOD && ++clicks;
    }
    int clicks = 0;
};

TEST_F(element_events, behavior_method_calls) {
    // A host's own parameter record: it begins with the method number, as METHOD_PARAMS does, and
    // carries its own field after it.
    struct own_params {
        UINT method_id;
        INT out;
    } params{100, 0};
    auto* mp = reinterpret_cast<METHOD_PARAMS*>(&params);
    // Both arguments are bad, and the answer 2 shows that the handle is checked before the record.
    EXPECT_EQ(OstrelCallBehaviorMethod_api(stale(), nullptr), 2);
    EXPECT_EQ(OstrelCallBehaviorMethod_api(a, nullptr), 4);
    EXPECT_EQ(OstrelCallBehaviorMethod_api(outside(), mp), 3);
    EXPECT_EQ(OstrelCallBehaviorMethod_api(a, mp), -1); // nobody answers it

    proc_log deaf, hears;
    deaf.subscription = GROUP_MOUSE;
    hears.subscription = GROUP_METHOD_CALL;
    ASSERT_EQ(OstrelAttachEventHandler_api(a, &proc, &deaf), 0);
    ASSERT_EQ(OstrelAttachEventHandler_api(a, &proc, &hears), 0);
    EXPECT_EQ(OstrelCallBehaviorMethod_api(a, mp), 0);
    EXPECT_TRUE(deaf.calls.empty());
    EXPECT_EQ(hears.calls, (std::vector<std::string>{"method:100"}));
    // Because the address is the same, a procedure can hand results back through fields that only
    // the host knows.
    EXPECT_EQ(hears.method, &params); // the caller's record itself

    // A call by name in the host's record: the procedure answers it as a
    // script call, and the result lands in the caller's record.
    tool::value arg(7);
    SCRIPT_METHOD_PARAMS by_name{};
    by_name.method_id = SCRIPT_CALL_METHOD;
    by_name.name = "go";
    by_name.argc = 1;
    by_name.argv = reinterpret_cast<const VALUE*>(&arg);
    ValueInit_api(&by_name.result);
    EXPECT_EQ(OstrelCallBehaviorMethod_api(a, reinterpret_cast<METHOD_PARAMS*>(&by_name)), 0);
    // The handler subscribed to method calls alone, yet it gets this one as a script call with the
    // name and the one argument.
    EXPECT_EQ(hears.calls.back(), "script:go:1");
    INT n = 0;
    EXPECT_EQ(ValueIntData_api(&by_name.result, &n), 0u);
    EXPECT_EQ(n, 42);
    // Pairs with ValueInit_api above: the record's result belongs to the caller, who clears it
    // after reading.
    ValueClear_api(&by_name.result);

    // The click method: a focusable element without a click behavior takes
    // the focus, and the call still answers not handled.
    METHOD_PARAMS click{0};
    EXPECT_EQ(OstrelCallBehaviorMethod_api(handle(u"f"), &click), -1);
    EXPECT_EQ(view->focus_element.ptr(), by_id(u"f"));
    tool::handle<fake_button> button = new fake_button();
    ASSERT_TRUE(by_id(u"b")->attach_behavior(*view, button.get()));
    // Reset after the click on f, so that a null at the end shows that a click answered by a
    // behavior does not move the focus.
    view->focus_element = nullptr;
    EXPECT_EQ(OstrelCallBehaviorMethod_api(b, &click), 0);
    EXPECT_EQ(button->clicks, 1);
    EXPECT_EQ(view->focus_element.ptr(), nullptr);
}

TEST_F(element_events, element_data_requests) {
    proc_log log;
    log.subscription = GROUP_DATA_ARRIVED;
    ASSERT_EQ(OstrelAttachEventHandler_api(p, &proc, &log), 0);
    view->files["http://host/d.txt"] = "data";

    EXPECT_EQ(OstrelRequestElementData_api(stale(), nullptr, 5, nullptr), 2);
    EXPECT_EQ(OstrelRequestElementData_api(p, nullptr, 5, nullptr), 4);
    EXPECT_EQ(OstrelRequestElementData_api(outside(), u"http://host/d.txt", 5, nullptr), 3);
    EXPECT_EQ(OstrelRequestElementData_api(p, u"http://host/d.txt", 5, b), 0);
    // The data has arrived by the time the call returns, as the fake view serves the file at once.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"data"}));
    EXPECT_EQ(log.initiator, b);
    EXPECT_EQ(log.data, "data");
    // An initiator that is gone does not stop the request; the data arrives with a null initiator.
    EXPECT_EQ(OstrelRequestElementData_api(p, u"http://host/d.txt", 5, stale()), 0);
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.initiator, nullptr);

    // Requests that complete later: their parameters, method and answers.
    view->delay_data = true;
    view->fetched.clear();
    REQUEST_PARAM pairs[] = {{u"a", u"1"}, {u"b", nullptr}};
    // Method 4 is refused before anything is fetched.
    EXPECT_EQ(OstrelHttpRequest_api(p, u"http://host/d.txt", 5, 4, pairs, 2), 4);
    EXPECT_TRUE(view->fetched.empty());
    EXPECT_EQ(OstrelHttpRequest_api(stale(), nullptr, 5, 0, pairs, 2), 2);
    EXPECT_EQ(OstrelHttpRequest_api(p, nullptr, 5, 0, pairs, 2), 4);
    EXPECT_EQ(OstrelHttpRequest_api(p, u"http://host/d.txt", 5, 1, pairs, 2), 0);
    // Null pairs with a count of 3 answer 5, but the request is made all the same, without
    // parameters. That is why two requests wait below.
    EXPECT_EQ(OstrelHttpRequest_api(p, u"http://host/d.txt", 5, 2, nullptr, 3), 5);
    ASSERT_EQ(view->waiting.size(), 2u);
    EXPECT_EQ(view->waiting[0]->method, tool::string("POST"));
    EXPECT_EQ(view->waiting[0]->parameters.size(), 2);
    // The pair with a null value is kept, with an empty string as its value.
    EXPECT_EQ(view->waiting[0]->parameters[1], (html::request_param{u"b", u""}));
    EXPECT_EQ(view->waiting[1]->method, tool::string("GET"));
    EXPECT_EQ(view->waiting[1]->parameters.size(), 0);
    // The request answered 5 still brings its data to the element.
    ASSERT_TRUE(view->deliver("http://host/d.txt"));
    ASSERT_TRUE(view->deliver("http://host/d.txt"));
    // Two lines from the immediate requests and two from the delayed ones.
    EXPECT_EQ(log.calls.size(), 4u);
}

} // namespace
