// Element procedures of the host: the records of each group, what flows back
// into engine events, subscriptions, and window handlers through the table.
#include <string>
#include <vector>
#include "api/ext_ctl.h"
#include "api_fixture.h"
#include "gool/cursor.h"
#include "gool/name.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/graphics.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "sh/handle_table.h"

namespace {

using namespace api_test;

// Runs engine events through ostrel::api::ext_ctl, the control that turns them into records for a
// host procedure, and checks what goes out and what flows back. Each test passes `proc` a proc_log
// as its tag: the log holds the scripted answers, collects the calls and may edit a record before
// the answer returns. The control is hooked to the fixture's element or, through the API table, to
// the window. Events then arrive by event_dispatch or by direct calls on the control. A log has to
// outlive the control that carries it.
const OSTREL_API* api() { return OstrelAPI(); }

// What the procedure saw and what it answers.
struct proc_log {
    std::vector<std::string> calls; // "group:cmd", "init:1", "query", ...
    UINT subscription_answer = 0;   // 0: the query is not answered
    INT answer = 0;                 // for event groups
    std::function<void(UINT group, void* record)> edit;
};

// Query and init return early, so `edit` and `answer` have no part in them. For other groups the
// call is logged first, then `edit` may change the record in place, and `answer` is read last.
INT proc(void* tag, HELEMENT, UINT group, void* record) {
    auto* log = static_cast<proc_log*>(tag);
    if (group == UINT(GROUP_SUBSCRIPTION_QUERY)) {
        log->calls.push_back("query");
        if (!log->subscription_answer) return 0;
        *static_cast<UINT*>(record) = log->subscription_answer;
        return 1;
    }
    if (group == GROUP_INIT) {
        log->calls.push_back("init:" + std::to_string(static_cast<INIT_RECORD*>(record)->cmd));
        return 0;
    }
    // Records of other groups are not read for a command, so they log a zero: a host timer, group
    // 16, appears as "16:0".
    UINT cmd = 0;
    if (group == GROUP_MOUSE) cmd = static_cast<MOUSE_RECORD*>(record)->cmd;
    if (group == GROUP_KEY) cmd = static_cast<KEY_RECORD*>(record)->cmd;
    if (group == GROUP_BEHAVIOR_EVENT) cmd = static_cast<BEHAVIOR_EVENT_PARAMS*>(record)->cmd;
    log->calls.push_back(std::to_string(group) + ":" + std::to_string(cmd));
    if (log->edit) log->edit(group, record);
    return log->answer;
}

class host_behavior : public api_fixture {
protected:
    void SetUp() override {
        api_fixture::SetUp();
        ASSERT_TRUE(sh::initialize());
        doc = new html::document();
        doc->pview(view.get());
        view->document = doc;
        el = new html::element(0);
        doc->append(el.get(), nullptr);
    }
    void TearDown() override {
        // Needs `view`, so it precedes the base teardown. Locals of the test body are gone by now,
        // so a test whose window handlers use local logs has to detach them itself.
        view->detach_all_behaviors();
        api_fixture::TearDown();
    }
    // A procedure behavior on the element, attached as the element's list would.
    tool::handle<ostrel::api::ext_ctl> attach_to_element(proc_log* log) {
        // `log` travels as the tag and comes back as the first argument of `proc`. By the time
        // this returns, the query and the init record have reached the log. A second call would
        // replace the element's behavior, so two controls on one element are linked through `next`
        // instead.
        tool::handle<ostrel::api::ext_ctl> c = new ostrel::api::ext_ctl(tool::chars("hosted"), &proc, log);
        el->behavior = c.get();
        c->attach(*view, el);
        return c;
    }
    tool::handle<html::document> doc;
    tool::handle<html::element> el;
};

TEST_F(host_behavior, lifecycle_and_the_subscription_query) {
    proc_log log;
    log.subscription_answer = 0x40;
    tool::handle<ostrel::api::ext_ctl> c = attach_to_element(&log);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"query", "init:1"}));
    EXPECT_EQ(c->subscription, 0x40u);
    EXPECT_EQ(c->get_type(), 1);
    EXPECT_TRUE(c->is_external());
    EXPECT_FALSE(c->focusable(el)); // no focus group
    // Only init, draw and never-gated records now: the dispatch skips mouse.
    html::event_mouse m(el, 4, {1, 1}, 1);
    html::event_dispatch(*view).send(el.get(), m, false);
    EXPECT_EQ(log.calls.size(), 2u);
    c->detach(*view, el);
    EXPECT_EQ(log.calls.back(), "init:0");

    proc_log unanswered; // no answer: the creator's subscription stays
    tool::handle<ostrel::api::ext_ctl> d = attach_to_element(&unanswered);
    EXPECT_EQ(d->subscription, 0xFFFFu);
}

TEST_F(host_behavior, a_mouse_subscription_gets_mouse_and_init_only) {
    proc_log log;
    log.subscription_answer = GROUP_MOUSE;
    tool::handle<ostrel::api::ext_ctl> c = attach_to_element(&log);
    // Key and focus events go through the real dispatch and are filtered by the mask, so the log
    // keeps its two entries. The mouse event after them adds one entry for each pass: 2 + 2 = 4.
    html::event_key k(el, 0, 'A');
    html::event_dispatch(*view).send(el.get(), k, false);
    html::event_focus f(el, nullptr, 1, 0, 0);
    html::event_dispatch(*view).send(el.get(), f, false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"query", "init:1"}));
    html::event_mouse m(el, 2, {1, 1}, 0);
    html::event_dispatch(*view).send(el.get(), m, false);
    EXPECT_EQ(log.calls.size(), 4u); // both passes
    EXPECT_FALSE(c->focusable(el));

    // Exchange modes flow back only when answered non-zero.
    c->subscription = GROUP_EXCHANGE;
    // The edit writes mode 2 in both calls below. The difference in `x.drag`, 0 after the first
    // and 2 after the second, therefore comes from the procedure's return value alone.
    log.edit = [](UINT group, void* record) {
        if (group == GROUP_EXCHANGE) static_cast<EXCHANGE_RECORD*>(record)->mode = 2;
    };
    html::event_exchange x(el, 3);
    EXPECT_FALSE(c->on(*view, el, x));
    EXPECT_EQ(x.drag, 0u);
    log.answer = 1;
    EXPECT_TRUE(c->on(*view, el, x));
    EXPECT_EQ(x.drag, 2u);
}

TEST_F(host_behavior, events_mark_handled_both_passes_and_write_back) {
    proc_log first, second;
    first.subscription_answer = second.subscription_answer = GROUP_MOUSE | GROUP_KEY | GROUP_BEHAVIOR_EVENT;
    tool::handle<ostrel::api::ext_ctl> a = attach_to_element(&first);
    tool::handle<ostrel::api::ext_ctl> b = new ostrel::api::ext_ctl(tool::chars("second"), &proc, &second);
    // Chained by hand and then attached on its own, since attach_to_element would have put it in
    // the first one's place. Clearing both logs makes index 0 the first mouse record.
    a->next = b.get();
    b->attach(*view, el);
    first.calls.clear();
    second.calls.clear();

    first.answer = 1;
    tool::handle<html::element> dragged = new html::element(0);
    first.edit = [&](UINT group, void* record) {
        if (group != GROUP_MOUSE) return;
        auto* r = static_cast<MOUSE_RECORD*>(record);
        // Checked on both passes: the record starts with 0xFFFFFFFF again even though the sinking
        // pass has already set cursor 2. The value means "left alone", which is how an untouched
        // field is told from a chosen cursor.
        EXPECT_EQ(r->cursor, 0xFFFFFFFFu);
        r->cursor = 2;
        r->dragged = html::host_handle_of(dragged.get());
        r->drag_mode = 3;
    };
    html::event_mouse m(el, 4, {5, 6}, 1);
    html::event_dispatch(*view).send(el.get(), m, false);
    // The sinking pass carries 0x8000; later behaviors see the handled bit.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"1:" + std::to_string(4 | 0x8000), "1:" + std::to_string(4 | 0x10000)}));
    // The first procedure's non-zero answer sets the handled bit at once, so the second, next in
    // the chain, already sees 4 + 32768 + 65536 = 98308. The event stays handled although `second`
    // answers 0.
    EXPECT_EQ(second.calls[0], "1:" + std::to_string(4 | 0x8000 | 0x10000));
    EXPECT_TRUE(m.is_handled());
    EXPECT_EQ(m.cursor.get(), static_cast<tool::resource*>(gool::cursor::system(2)));
    EXPECT_EQ(m.dragging.get(), dragged.get());
    EXPECT_EQ(m.drag, 3u);

    // Answered non-zero with the cursor left alone: the cursor is kept.
    first.edit = nullptr;
    html::event_mouse kept(el, 4, {5, 6}, 1);
    kept.cursor = gool::cursor::system(5);
    (void)a->on(*view, el, kept);
    EXPECT_EQ(kept.cursor.get(), static_cast<tool::resource*>(gool::cursor::system(5)));

    // Keys flow back whatever the answer.
    first.answer = 0;
    first.edit = [](UINT group, void* record) {
        if (group == GROUP_KEY) static_cast<KEY_RECORD*>(record)->key_code = 'B';
    };
    // `on` returns false because the answer is 0, yet the code written by the procedure reaches
    // the event: 'A' goes in, 'B' comes out.
    html::event_key k(el, 0, 'A');
    EXPECT_FALSE(a->on(*view, el, k));
    EXPECT_EQ(k.code, UINT('B'));

    // Behavior events: source and data whatever the answer; a stale source gives none.
    tool::handle<html::element> source = new html::element(0);
    // The handle is taken while the element lives, then the test's reference is dropped. The plain
    // handle value survives in `stale`, and resolving it gives no element instead of a dead
    // pointer.
    HELEMENT stale = html::host_handle_of(source.get());
    source = nullptr;
    first.edit = [&](UINT group, void* record) {
        if (group != GROUP_BEHAVIOR_EVENT) return;
        auto* r = static_cast<BEHAVIOR_EVENT_PARAMS*>(record);
        r->source = stale;
        api()->ValueIntDataSet_api(&r->data, 42, 3, 0);
    };
    html::event_behavior be(el, el, 0x17, 0);
    (void)a->on(*view, el, be);
    EXPECT_EQ(be.source(), nullptr);
    EXPECT_EQ(be.data.get_int(), 42);
}

TEST_F(host_behavior, method_calls_values_and_timers) {
    proc_log log;
    tool::handle<ostrel::api::ext_ctl> c = attach_to_element(&log);
    log.calls.clear();
    std::vector<std::string> names;
    log.edit = [&](UINT group, void* record) {
        if (group == GROUP_SCRIPT_CALL) names.push_back(static_cast<SCRIPT_CALL_RECORD*>(record)->name);
        if (group == GROUP_METHOD_CALL) {
            auto* p = static_cast<METHOD_PARAMS*>(record);
            // The record's real type depends on method_id, so each cast to a larger structure
            // comes after the id was compared.
            if (p->method_id == SCRIPT_CALL_METHOD) {
                auto* s = static_cast<SCRIPT_METHOD_PARAMS*>(record);
                names.push_back(std::string(s->name) + "#" + std::to_string(s->argc));
                api()->ValueIntDataSet_api(&s->result, 7, 3, 0);
            }
            if (p->method_id == GET_VALUE_METHOD) api()->ValueIntDataSet_api(&static_cast<VALUE_PARAMS*>(record)->value, 9, 3, 0);
            if (p->method_id == IS_EMPTY_METHOD) static_cast<IS_EMPTY_PARAMS*>(record)->is_empty = 1;
        }
    };
    // Answered zero as a script call, it comes once more as method 255.
    tool::value args[1] = {tool::value(1)};
    tool::value result;
    log.answer = 0;
    // With answer 0 both rounds are played and the call reports false, yet `result` holds the 7
    // written in the second round. The "#1" is the argument count carried by the method record.
    EXPECT_FALSE(c->on_x_method_call(*view, el, tool::chars("go"), args, 1, result));
    EXPECT_EQ(names, (std::vector<std::string>{"go", "go#1"}));
    EXPECT_EQ(result.get_int(), 7);
    // A script call answered without touching the result: undefined.
    names.clear();
    log.answer = 1;
    // A non-zero answer ends the call after the first round, so "go" is logged once. The 7 left in
    // `result` by the previous call is replaced, not kept.
    EXPECT_TRUE(c->on_x_method_call(*view, el, tool::chars("go"), args, 1, result));
    EXPECT_EQ(names, std::vector<std::string>{"go"});
    EXPECT_TRUE(result.is_undefined());

    tool::value v;
    EXPECT_TRUE(c->get_value(*view, el, v));
    EXPECT_EQ(v.get_int(), 9);
    bool empty = false;
    EXPECT_TRUE(c->is_empty(*view, el, empty));
    EXPECT_TRUE(empty);
    EXPECT_TRUE(c->set_value(*view, el, tool::value(3)));

    // Only the host's own timers reach the procedure.
    log.calls.clear();
    EXPECT_FALSE(c->on_timer(*view, el, 5, html::TIMER_INTERNAL));
    EXPECT_TRUE(c->on_timer(*view, el, 5, html::TIMER_HOST));
    EXPECT_EQ(log.calls, std::vector<std::string>{"16:0"});
}

// Each painted layer reaches the procedure as a draw record on a graphics
// handle; attribute and style changes come as their own records.
TEST_F(host_behavior, draw_attribute_and_style_change_records) {
    proc_log log;
    std::vector<std::string> seen;
    log.edit = [&](UINT group, void* record) {
        if (group == GROUP_DRAW) {
            auto* r = static_cast<DRAW_RECORD*>(record);
            EXPECT_EQ(sh::get_handle_type(r->gfx), sh::TYPE_GRAPHICS);
            seen.push_back("layer " + std::to_string(r->layer) + " at " + std::to_string(r->area.left) + "," +
                           std::to_string(r->area.top));
        } else if (group == GROUP_ATTRIBUTE_CHANGE) {
            auto* r = static_cast<ATTRIBUTE_CHANGE_RECORD*>(record);
            // A null value marks a removed attribute. Just the first character is copied, enough
            // for the one-letter "x" set below, which gives "title=x".
            seen.push_back(std::string(r->name) + (r->value ? "=" + std::string(r->value, r->value + 1) : " gone"));
        } else if (group == GROUP_STYLE_CHANGE) {
            // For this group the record argument is the number itself and not an address: the 3
            // passed to on_style_changed arrives as pointer value 3 and must not be dereferenced.
            seen.push_back("style " + std::to_string(reinterpret_cast<uintptr_t>(record)));
        } else if (group == GROUP_ASSET) {
            auto* r = static_cast<ASSET_RECORD*>(record);
            r->result = r->cmd == 1 ? static_cast<void*>(&log) : nullptr;
        }
    };
    log.answer = 1;
    tool::handle<ostrel::api::ext_ctl> c = attach_to_element(&log);
    tool::handle<raster::image> img = raster::image::make(8, 8);
    raster::surface_canvas canvas(img);
    tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, false, 0xFFFFFFFF);
    EXPECT_TRUE(c->draw_background(*view, el, g.get(), {3, 4}));
    EXPECT_TRUE(c->draw_content(*view, el, g.get(), {3, 4}));
    EXPECT_TRUE(c->draw_foreground(*view, el, g.get(), {0, 0}));
    EXPECT_TRUE(c->draw_outline(*view, el, g.get(), {0, 0}));
    // Set on the element and not on the control, so the records also show that an attribute change
    // finds its way to the element's behavior.
    el->set_attr(gool::name::symbol("title"), tool::wchars(u"x"), view.get());
    el->remove_attr(gool::name::symbol("title"), view.get());
    c->on_style_changed(*view, el, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"layer 0 at 3,4", "layer 1 at 3,4", "layer 2 at 0,0", "layer 3 at 0,0",
                                              "title=x", "title gone", "style 3"}));
    EXPECT_EQ(static_cast<void*>(c->as_asset()), static_cast<void*>(&log));
    EXPECT_EQ(c->asset_get_passport(), nullptr);
    // The edit still writes the log's address into the record; the zero return value is enough to
    // discard it.
    log.answer = 0;
    EXPECT_EQ(c->as_asset(), nullptr) << "an unanswered query";
    log.answer = 1;
    c->subscription = GROUP_MOUSE;
    EXPECT_FALSE(c->draw_content(*view, el, g.get(), {0, 0})) << "not subscribed";
    // `el` belongs to the fixture and outlives `log`, so its link to the control that has `log` as
    // tag is cut here.
    el->behavior = nullptr;
}

TEST_F(host_behavior, window_handlers) {
    proc_log log;
    // Codes checked in this test: 1 for a null window, 4 for a null procedure or an empty mask, 0
    // for success and 5 for a call that timed out.
    EXPECT_EQ(api()->OstrelWindowAttachEventHandler_api(nullptr, &proc, &log, 1), 1);
    EXPECT_EQ(api()->OstrelWindowAttachEventHandler_api(window(), nullptr, &log, 1), 4);
    EXPECT_EQ(api()->OstrelWindowAttachEventHandler_api(window(), &proc, &log, 0), 4);
    EXPECT_EQ(api()->OstrelWindowDetachEventHandler_api(nullptr, &proc, &log), 1);
    EXPECT_EQ(api()->OstrelWindowDetachEventHandler_api(window(), nullptr, &log), 4);

    // After the view's own behaviors; the procedure gets the view's events.
    tool::handle<html::ctl> own = new html::ctl();
    view->attach_behavior(own);
    proc_log t1, t2;
    EXPECT_EQ(api()->OstrelWindowAttachEventHandler_api(window(), &proc, &t1, GROUP_MOUSE), 0);
    EXPECT_EQ(api()->OstrelWindowAttachEventHandler_api(window(), &proc, &t2, GROUP_MOUSE), 0);
    EXPECT_EQ(t1.calls, (std::vector<std::string>{"query", "init:1"}));
    ASSERT_EQ(view->view_behaviors.get(), own.get());
    html::event_mouse m(el, 4, {1, 1}, 1);
    html::event_dispatch(*view).send(el.get(), m, false);
    EXPECT_EQ(t1.calls.size(), 4u); // both passes
    EXPECT_FALSE(static_cast<ostrel::api::ext_ctl*>(own->next.get())->focusable(el));

    // Both handlers share `proc`, so the tag tells them apart: `&t2` removes the second and leaves
    // `&t1` in the chain behind `own`.
    EXPECT_EQ(api()->OstrelWindowDetachEventHandler_api(window(), &proc, &t2), 0);
    EXPECT_EQ(t2.calls.back(), "init:0");
    ASSERT_TRUE(own->next);
    EXPECT_EQ(static_cast<ostrel::api::ext_ctl*>(own->next.get())->tag, &t1);
    EXPECT_FALSE(own->next->next);
    EXPECT_EQ(api()->OstrelWindowDetachEventHandler_api(window(), &proc, &t2), 0); // none found: still 0

    // Timed out: cancelled, and said so.
    mode = view_thread::times_out;
    EXPECT_EQ(api()->OstrelWindowAttachEventHandler_api(window(), &proc, &t2, 1), 5);
    // The timed-out detach has no effect, so the handler of `t1` is still in the chain and is
    // removed by detach_all_behaviors below.
    EXPECT_EQ(api()->OstrelWindowDetachEventHandler_api(window(), &proc, &t1), 5);
    late.clear(); // the cancelled work never runs
    view->detach_all_behaviors(); // while the logs live
}

} // namespace
