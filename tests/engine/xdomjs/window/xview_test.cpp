// The script-enabled view over the recording headless window (manual clock):
// the load order of a document's scripts, the document global's timers and
// accessors, view-level delivery to global subscriptions and to the Window
// object's "on ..." methods, hotkeys, idle jobs, window events and the
// release of a replaced document.
#include <fstream>
#include <iterator>
#include <sstream>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/global_object.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"
#include "tool/resources.h"

namespace xdomjs_test {

namespace {

// A script and the text of its result, for tables of cases.
struct script_case {
    const char* src;
    const char* out;
};

// A script view whose sent lifecycle events record the document's `log`
// global at that moment.
class script_window : public serving_window_over<qjs::xview> {
public:
    script_window() {
        dispatch_behavior_events = true;
        deliver_element_timers = true;
    }
    bool send_behavior_event(html::event_behavior& e) override {
        // "newdocument" comes before any script: a loader that switches
        // them off does it then, as an editor does for its content.
        if (e.event_code() == 0xC0 && scripts_off && doc()) doc()->scripts_enabled = 0;
        if (e.event_code() == 0xC0 || e.event_code() == 0xC3) moments.push_back(log_text());
        return serving_window_over<qjs::xview>::send_behavior_event(e);
    }
    float backing_scale_factor() override { return scale; }
    std::string log_text() {
        qjs::xcontext xc(doc());
        if (!xc.ctx) return "<no context>";
        qjs::hvalue v(JS_Eval(xc, "String(globalThis.log)", 22, "<log>", JS_EVAL_TYPE_GLOBAL));
        return tool::string(qjs::to_wstring(xc, v.get())).c_str();
    }
    std::vector<std::string> moments;
    float scale = 1;
    bool scripts_off = false;
};

class xview_test : public document_test_over<script_window> {
protected:
    void SetUp() override {
        document_test_over::SetUp();
        keep_load_output = true;
    }
    void TearDown() override {
        qjs::xview::init_script = tool::string();
        w->stop();
        document_test_over::TearDown();
    }
    void load_script(const std::string& script) { load("<body><script>" + script + "</script></body>"); }
    // The value's text, or "throws" and the exception's text.
    std::string result(const char* src) {
        qjs::hvalue v = eval(src);
        if (!JS_IsException(v.raw())) return text(v.get());
        return "throws " + pending_error();
    }
    // A global subscription of the view for the names with the script handler.
    void subscribe(const std::string& names, const char* handler, bool once = false) {
        qjs::hvalue fn = eval(handler);
        std::istringstream words(names);
        for (std::string name; words >> name;) {
            auto* s = new qjs::subscription();
            s->parse(tool::ustring(tool::chars(name.c_str())));
            s->once = once ? 1 : 0;
            s->handler = fn;
            w->subscriptions.push(tool::handle<html::subscription>(s));
        }
    }
    bool send(const char16_t* name, html::element* target = nullptr) {
        html::event_behavior e(tool::wchars(name), target);
        return w->send_behavior_event(e);
    }
    bool output_has(const std::string& part) {
        for (const std::string& l : out->lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(xview_test, scripts_run_after_the_init_script_and_before_ready_reaches_them) {
    qjs::xview::init_script = "globalThis.log = ['init']";
    load("<body><script>log.push('a'); document.body && 0</script><p>x</p>"
         "<script type='text/javascript'>log.push('b')</script><script type='text/other'>log.push('no')</script>"
         "</body>");
    // "newdocument" after the init script, before the document's scripts.
    ASSERT_FALSE(w->moments.empty());
    EXPECT_EQ(w->moments[0], "init");
    // "ready" was posted before the scripts ran and is delivered later.
    subscribe("ready", "e => { log.push('ready') }");
    while (w->run_idle()) {}
    EXPECT_EQ(w->log_text(), "init,a,b,ready");
    EXPECT_EQ(w->moments.back(), "init,a,b");

    // An empty init script does not run; a throwing one is reported under
    // its own name and the document's scripts still run.
    qjs::xview::init_script = "throw new Error('boom')";
    load("<body><script>globalThis.log = ['doc']</script></body>");
    EXPECT_EQ(w->log_text(), "doc");
    EXPECT_TRUE(output_has("boom"));
    EXPECT_TRUE(output_has("ostrel:init"));
}

TEST_F(xview_test, a_document_with_scripts_switched_off_runs_none) {
    qjs::xview::init_script = "globalThis.log = ['init']";
    w->scripts_off = true;
    load("<body><script>log.push('a')</script><p>x</p></body>");
    while (w->run_idle()) {}
    EXPECT_EQ(w->log_text(), "init"); // switched off after the init script, before the document's own
    w->scripts_off = false;
    load("<body><script>log.push('a')</script></body>");
    EXPECT_EQ(w->log_text(), "init,a");
}

TEST_F(xview_test, a_debug_window_without_its_peer_still_runs_its_scripts) {
    w->set_debug_mode(true);
    qjs::xview::init_script = "globalThis.log = ['init']";
    load("<body><script>log.push('a')</script></body>");
    EXPECT_EQ(w->log_text(), "init,a");
    EXPECT_EQ(w->fetches("ostrel:debug-peer.js"), 1);
}

// A script file counts its lines from 1: its stops and its errors name the
// file's own lines.
TEST_F(xview_test, script_files_count_their_lines_from_one) {
    w->set_debug_mode(true);
    w->files["file:///app/m.js"] =
        "import { setBreakpointHandler } from '@debug';\n" // 1
        "function price(items) {\n"                         // 2
        "  let total = 0;\n"                                // 3
        "  debugger;\n"                                     // 4
        "  for (const i of items) total += i;\n"            // 5
        "  return total;\n"                                 // 6
        "}\n"
        "globalThis.log = [];\n"
        "setBreakpointHandler((f, l) => { log.push(l); return log.length < 3 ? 1 : 0; });\n"
        "price([1, 2]);\n";
    w->files["file:///app/e.js"] = "let a = 1;\nnosuch();\n";
    load("<body><script type=module src=m.js></script><script src=e.js></script></body>");
    EXPECT_EQ(w->log_text(), "4,5,6");
    EXPECT_TRUE(output_has("e.js:2"));
}

TEST_F(xview_test, the_debug_peer_lists_the_resources_of_its_document) {
    tool::bytes peer = get_resource(u"debug-peer.js");
    ASSERT_GT(peer.length, 0u);
    w->files["ostrel:debug-peer.js"] = std::string(reinterpret_cast<const char*>(peer.start), peer.length);
    w->set_debug_mode(true);
    load("<body><img></body>");
    for (int status : {200, 404}) {
        tool::handle<html::request> rq(new html::request(tool::chars("file:///app/a.png"), html::RT_DATA_IMAGE));
        rq->element = html::find_first(w.get(), w->doc(), tool::wchars(u"img"), false, false);
        rq->status = status;
        w->notify_resource_arrival(rq);
    }
    std::vector<std::string> listed;
    for (const std::string& l : out->lines)
        if (l.find("resource ") != std::string::npos) listed.push_back(l);
    EXPECT_EQ(listed, (std::vector<std::string>{"3:0 resource file:///app/a.png 200\n",
                                                "3:0 resource file:///app/a.png 404\n"}));
}

TEST_F(xview_test, script_timers_follow_the_manual_clock) {
    load_script("globalThis.n = 0; globalThis.first = setTimeout(() => n++);");
    EXPECT_EQ(eval_text("typeof first + ' ' + first"), "bigint 1");
    w->advance(1);
    EXPECT_EQ(eval_text("n"), "1");

    static const script_case repeating[] = {
        {"setInterval(() => k++, 5)", "3"},  // at least 16 ms apart: 16, 32, 48
        {"setInterval(() => k++, 17)", "2"}, // 17, 34
        {"setTimeout(() => k++, 0)", "1"},
        {"post(() => k++)", "1"},
        {"const i = setInterval(() => { k++; clearInterval(i) }, 16)", "1"},
        {"setInterval(() => { k++; throw new Error('tick') }, 16)", "1"},
        {"clearTimeout(setTimeout(() => k++, 5))", "0"},
    };
    for (const script_case& c : repeating) {
        load_script(std::string("globalThis.k = 0; ") + c.src);
        w->advance(48);
        EXPECT_EQ(eval_text("k"), c.out) << c.src;
    }
    EXPECT_TRUE(output_has("tick"));

    // clearTimeout takes the id as a big int or a number, not as a string.
    static const script_case clears[] = {
        {"clearTimeout(1n)", "true 0"},
        {"clearTimeout(1)", "true 0"},
        {"clearTimeout(1.0)", "true 0"},
        {"clearTimeout('1')", "false 1"},
    };
    for (const script_case& c : clears) {
        load_script("globalThis.k = 0; setTimeout(() => k++, 5);");
        std::string cleared = eval_text(c.src);
        w->advance(10);
        EXPECT_EQ(cleared + " " + eval_text("k"), c.out) << c.src;
    }

    EXPECT_EQ(result("setTimeout(5)"), "throws TypeError: setTimeout: not a function");
    EXPECT_EQ(result("setInterval('x', 5)"), "throws TypeError: setInterval: not a function");
    EXPECT_EQ(result("post(1)"), "throws TypeError: post: not a function");
}

TEST_F(xview_test, the_global_object_answers_for_its_document_and_view) {
    load_script("");
    EXPECT_EQ(eval_text("window === self && self === globalThis"), "true");
    EXPECT_EQ(eval_text("document === document && document instanceof Document"), "true");
    EXPECT_EQ(eval_text("test(true)"), "false");
    EXPECT_EQ(eval_text("typeof setTimeout + typeof printf + typeof loadScriptModule"), "functionfunctionfunction");

    w->scale = 2;
    w->pixels_per_inch(gool::sizei(96, 96));
    EXPECT_EQ(eval_text("devicePixelRatio + ' ' + Number.isInteger(devicePixelRatio)"), "2 true");
    w->scale = 1;
    w->pixels_per_inch(gool::sizei(144, 144));
    EXPECT_EQ(eval_text("devicePixelRatio"), "1.5");
    EXPECT_EQ(qjs::scroll_target(10, 20, gool::sizei(192, 192)), html::pointi(20, 40));
    EXPECT_EQ(qjs::scroll_target(10, 20, gool::sizei(144, 96)), html::pointi(10, 20));
    EXPECT_EQ(eval_text("scrollTo(10, 20)"), "true");
}

TEST_F(xview_test, global_subscriptions_run_newest_first) {
    load_script("globalThis.log = []");
    subscribe("ping", "e => { log.push('old') }");
    subscribe("ping", "e => { log.push('once') }", true);
    subscribe("ping", "e => { log.push('new') }");
    send(u"ping");
    send(u"ping");
    EXPECT_EQ(w->log_text(), "new,once,old,new,old");

    // A handler answering true handles the event: the older ones miss it.
    subscribe("pong", "e => { log.push('older') }");
    subscribe("pong", "e => { log.push('newer'); return true }");
    eval_text("log.length = 0");
    EXPECT_TRUE(send(u"pong"));
    EXPECT_EQ(w->log_text(), "newer");

    // A throwing handler is reported and ends the walk.
    subscribe("boom", "e => { log.push('never') }");
    subscribe("boom", "e => { throw new Error('handler failed') }");
    eval_text("log.length = 0");
    EXPECT_FALSE(send(u"boom"));
    EXPECT_EQ(w->log_text(), "");
    EXPECT_TRUE(output_has("handler failed"));

    // A listener object's handleEvent runs with the object as this.
    subscribe("obj", "({ name: 'o', handleEvent(e) { log.push(this.name) } })");
    eval_text("log.length = 0");
    send(u"obj");
    EXPECT_EQ(w->log_text(), "o");
}

TEST_F(xview_test, window_class_methods_run_for_matching_events_once) {
    load("<body><input id=i><div id=d></div></body>");
    eval_text("globalThis.log = [];"
              "class Base { ['on ping']() { log.push('base ping') } ['on ready']() { log.push('ready') } }"
              "class Derived extends Base {"
              "  ['on ping']() { log.push('derived ping') }"
              "  ['on keydown at input']() { log.push('key') }"
              "}"
              "globalThis.win = new Derived()");
    w->window_object = eval("win");
    send(u"ping");
    EXPECT_EQ(w->log_text(), "derived ping");

    eval_text("log.length = 0");
    html::element* input = html::find_first(w.get(), w->doc(), u"input", false, false);
    html::element* div = html::find_first(w.get(), w->doc(), u"div", false, false);
    ASSERT_TRUE(input && div);
    for (html::element* target : {input, div}) {
        html::event_key e(target, 0, 65);
        w->handle_view_event(e);
    }
    EXPECT_EQ(w->log_text(), "key");

    eval_text("log.length = 0");
    html::event_behavior ready(w->doc(), w->doc(), 0xC3, 0);
    w->handle_view_event(ready);
    EXPECT_EQ(w->log_text(), "ready");
}

TEST_F(xview_test, hotkey_handlers_answer_unless_they_return_false) {
    load_script("");
    static const struct {
        const char* fn;
        bool handled;
    } cases[] = {{"() => undefined", true}, {"() => false", false}, {"() => 0", true},
                 {"() => { throw 1 }", false}};
    for (const auto& c : cases) {
        tool::handle<qjs::timer_callback> action(new qjs::timer_callback(eval(c.fn)));
        EXPECT_EQ(w->handle_hotkey(1, action.get()), c.handled) << c.fn;
    }
}

TEST_F(xview_test, script_listeners_go_before_behaviors_and_content_changes_need_a_declaration) {
    load("<body><div id=d></div></body>");
    html::element* div = html::find_first(w.get(), w->doc(), u"div", false, false);
    ASSERT_TRUE(div);
    {
        qjs::xcontext xc(w->doc());
        qjs::hvalue global(JS_GetGlobalObject(xc.ctx));
        JS_SetPropertyStr(xc.ctx, global.get(), "d", qjs::wrap_element(xc.ctx, div));
    }
    eval_text("globalThis.seen = [];"
              "d.on('mousedown', e => { seen.push(e.type); return true });"
              "d.on('contentchange', () => { seen.push('content') })");
    html::event_mouse down(div, 4, html::pointi(1, 1), 1);
    EXPECT_TRUE(w->on_element_event(div, down)) << "the script's true answer keeps it from the behaviors";
    EXPECT_EQ(down.current.get(), div);
    EXPECT_EQ(eval_text("String(seen)"), "mousedown");

    html::event_behavior change(div, div, html::CONTENT_CHANGED, 0);
    w->on_element_event(div, change);
    EXPECT_EQ(eval_text("String(seen)"), "mousedown");
    div->flags |= html::element::ONCONTENTCHANGE;
    w->on_element_event(div, change);
    EXPECT_EQ(eval_text("String(seen)"), "mousedown,content");
}

// Idle passes drain the jobs, those the jobs queue included. A pass stops
// at the end of its time slice (on a loaded machine, after one job): the
// view then still wants idle time.
TEST_F(xview_test, an_idle_call_drains_the_jobs) {
    load_script("globalThis.log = []; Promise.resolve().then(() => log.push(1)).then(() => log.push(2))");
    EXPECT_TRUE(qjs::xview::has_pending_script_jobs());
    EXPECT_TRUE(w->wants_idle());
    for (int pass = 0; pass < 100 && w->wants_idle(); ++pass) w->run_idle();
    EXPECT_EQ(w->log_text(), "1,2");
    EXPECT_FALSE(qjs::xview::has_pending_script_jobs());
}

TEST_F(xview_test, window_events_reach_the_global_listeners) {
    load_script("globalThis.log = []");
    subscribe("size move statechange activate replacementstart replacementend resolutionchange mediachange "
              "spacechange",
              "e => { log.push(e === undefined ? 'event' : e.type) }");
    w->on_size(html::sizei(300, 200));
    w->on_move();
    EXPECT_EQ(eval_text("log.length"), "2"); // sent at once
    eval_text("log.length = 0");
    w->on_window_state_changed();
    w->on_activate(1);
    w->on_start_ui_replacement();
    w->on_end_ui_replacement();
    w->on_resolution_changed(gool::sizei(96, 96));
    w->on_space_changed();
    EXPECT_EQ(eval_text("log.length"), "0"); // posted
    while (w->run_idle()) {}
    EXPECT_GE(std::stoi(eval_text("log.length")), 6);

    // Two equal pending "mediachange" events are delivered once.
    auto delivered = [&](int calls) {
        eval_text("log.length = 0");
        for (int i = 0; i < calls; ++i) w->on_media_changed();
        while (w->run_idle()) {}
        return eval_text("log.length");
    };
    EXPECT_EQ(delivered(2), delivered(1));
}

TEST_F(xview_test, unloading_releases_the_document_and_its_realms_listeners) {
    load("<body><div id=d></div></body>");
    subscribe("ping", "e => 0");
    tool::weak_handle<html::document> old(w->doc());
    EXPECT_EQ(w->subscriptions.size(), 1);
    load_script("globalThis.log = []");
    EXPECT_EQ(w->subscriptions.size(), 0);
    JS_RunGC(qjs::hruntime::current().runtime);
    EXPECT_FALSE(old.get());
}

// The sample application: inline and external scripts, a module, the class
// a style sheet names, a timer and a promise write their console lines.
TEST_F(xview_test, the_scripts_sample_writes_its_console_lines) {
    const std::string dir = OSTREL_SAMPLES_DIR "/scripts/";
    auto read = [&](const char* name) {
        std::ifstream in(dir + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string base = "file://" + dir;
    for (const char* name : {"external.js", "module.js", "greeting.js", "style.css", "badge.css", "badge.js"})
        w->files[base + name] = read(name);
    w->pixels_per_inch(gool::sizei(96, 96));
    load(read("index.htm"), (base + "index.htm").c_str());
    while (w->run_idle()) {}
    w->advance(400);
    std::vector<std::string> lines;
    for (const std::string& l : out->lines)
        if (l.rfind("3:0 ", 0) == 0) lines.push_back(l.substr(4));
    const std::vector<std::string> expected = {
        "external: loaded from external.js\n",
        "module: imported a greeting from greeting.js\n",
        "inline: ran after 2 scripts, 1 device pixels per CSS pixel\n",
        "promise: resolved after the scripts\n",
        "prototype: status became a Badge from its style\n",
        "timer: scrolled to the second section\n",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace xdomjs_test
