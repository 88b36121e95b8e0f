// Element events in script: subscriptions by name, namespace and selector,
// delivery through the view, dispatching and posting, commands, element
// timers and the Event class.
#include <chrono>
#include <cstring>
#include <string>
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/script_fixture.h"
#include "engine/xdomjs/script_window.h"
#include "html/behaviors/ctl.h"
#include "html/view/headless_window.h"

namespace xdomjs_test {
namespace {

// Takes the default action (behavior event 0x92).
struct default_action : html::ctl {
    // Asks for behavior events, the kind on() answers below.
    default_action() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        // Leaves the sinking pass alone and claims the event afterwards, so it counts as handled
        // by native code with no script involved.
        return !e.is_sinking() && e.event_code() == 0x92;
    }
};

// Gives a test a fresh window, a loaded page and a script context tied to both. Scripts find the
// page's elements as the globals outer, main, btn, b and p, and leave their trace in the global
// array log. Those globals and the subscriptions last for the whole test, so a later case often
// builds on what an earlier one left behind.
class events_test : public ::testing::Test {
protected:
    // The order counts: the page is loaded before a context is made for its document, and ctx must
    // be set before run() is called.
    void SetUp() override {
        register_fake_classes(qjs::hruntime::current().runtime);
        w = new script_window();
        w->set_host_output(out.get());
        const char page[] =
            "<html><body><div id=outer><div id=main><button id=btn><b id=b>x</b></button>"
            "<p id=p>text</p></div></div></body></html>";
        // sizeof counts the terminating zero of the literal, which is not part of the page.
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page), sizeof(page) - 1),
                     "file:///t.htm");
        // The page gets a size and an update before scripts run; the mouse test later asks an
        // element for its position in the view.
        w->on_size({400, 300});
        w->commit_update(false);
        cx = qjs::context::create(w.get(), w->doc());
        ctx = cx->ctx;
        add_graphics_values(ctx);
        // var makes log a property of the global object, so later scripts can both read it and
        // replace it with an empty array.
        run("var log = []; for (const id of ['outer', 'main', 'btn', 'b', 'p'])"
            " globalThis[id] = document_element(id);");
    }
    // Undoes SetUp from the document outwards. The document is reached through w, so it is parted
    // from the view and the context while w is still held; the handle is dropped after stop().
    void TearDown() override {
        if (html::document* d = w->doc()) {
            d->stray(w.get());
            d->script_context = nullptr;
        }
        w->set_host_output(nullptr);
        w->stop();
        w = nullptr;
        // The runtime is not the fixture's own, so cycles left by this test's scripts are
        // collected here, after the handle to the window is gone.
        JS_RunGC(qjs::hruntime::current().runtime);
    }

    // Returns a plain pointer into the page's tree. A caller that takes the element out of the
    // tree must hold it in a handle, as the global subscription test does.
    html::element* by_id(const char* id) {
        tool::ustring name(tool::chars(id, std::strlen(id)));
        return w->doc()->find_by_id(name.chars(), true, false);
    }
    // The completion value of the script as text; a thrown error as
    // "Name: message".
    std::string run(const char* src) {
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        // The first call comes from SetUp, whose script already needs document_element, so the
        // function is installed here before any source is evaluated.
        if (!installed) {
            installed = true;
            JS_SetPropertyStr(ctx, global.get(), "document_element",
                              JS_NewCFunction(ctx, document_element, "document_element", 1));
        }
        // The source travels as a global string instead of being pasted into the wrapper, so its
        // quotes and backslashes need no escaping. JS_SetPropertyStr takes over the new string,
        // which is why nothing frees it here.
        JS_SetPropertyStr(ctx, global.get(), "source", JS_NewString(ctx, src));
        // Calling eval indirectly runs the source in global scope: var and function names survive
        // into the next run(), while const, let and class names end with their own source.
        // String() joins an array with commas and shows undefined and null items as nothing, so
        // [true, ''] reads "true,".
        const char* wrapper = "(() => { try { return String((0, eval)(source)); }"
                              " catch (e) { return e.name + ': ' + e.message; } })()";
        qjs::hvalue r(JS_Eval(ctx, wrapper, std::strlen(wrapper), "<test>", JS_EVAL_TYPE_GLOBAL));
        return tool::string(qjs::to_wstring(ctx, r.get())).c_str();
    }
    // Static because JS_NewCFunction takes a plain function pointer; the document is found again
    // through the context. Declared with length 1, it gets undefined in argv[0] when called with
    // no argument.
    static JSValue document_element(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
        tool::ustring id = qjs::to_wstring(ctx, argv[0]);
        html::document* d = qjs::context::inst(ctx)->pdoc();
        return qjs::wrap_element(ctx, d->find_by_id(id.chars(), true, false));
    }
    // Counts the records kept on the element itself; global subscriptions are kept on the window.
    // The id must exist in the page, as the lookup result is used unchecked.
    int listeners(const char* id) { return by_id(id)->subscriptions.size(); }
    // The script's value as text in a context of neither view nor document.
    std::string run_without_view(const char* src) {
        // Unlike run(), this has no wrapper that catches, so a script expected to throw must catch
        // its own error and end with the text to compare.
        qjs::hcontext holder;
        holder = (new qjs::context(nullptr, nullptr))->ctx;
        std::string result;
        {
            // The inner block releases r before the context goes away; result is a plain string
            // and outlives both.
            qjs::hvalue r(JS_Eval(holder.get(), src, std::strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL));
            result = tool::string(qjs::to_wstring(holder.get(), r.get())).c_str();
        }
        holder = nullptr; // tears the context down: its script-made nodes let go of their objects
        return result;
    }

    // Runs the cases in order in one context, so reordering them can change the results. A
    // mismatch is reported with its source and the remaining cases still run.
    template <size_t N> void check(const script_case (&cases)[N]) {
        for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    }

    // Gathers what the view reports into one string, without separators and without regard to the
    // two numbers, so tests search it for a fragment.
    class recorded : public html::view_debug_output {
    public:
        void output(unsigned, unsigned, tool::wchars text) override { lines += tool::string(text).c_str(); }
        std::string lines;
    };
    // Declared before w, so it is destroyed after it; TearDown also detaches it from the window
    // first.
    tool::handle<recorded> out{new recorded()};
    tool::handle<script_window> w;
    qjs::context* cx = nullptr;
    JSContext* ctx = nullptr;
    bool installed = false;
};

// Subscriptions run newest first. In the first case the handler returning true was added last,
// runs first and keeps 'h1' out of the log. In the second, 'yes' and 1 are truthy but not true, so
// delivery goes on to 'h1' and dispatchEvent returns false.
TEST_F(events_test, a_true_answer_handles_the_event_and_ends_delivery) {
    const script_case cases[] = {
        {"main.on('click', () => log.push('h1')); main.on('click', () => true);"
         " [main.dispatchEvent(new Event('click')), log.join()]", "true,"},
        {"main.off('click'); log = []; main.on('click', () => log.push('h1'));"
         " main.on('click', () => 1); main.on('click', () => 'yes');"
         " [main.dispatchEvent(new Event('click')), log.join()]", "false,h1"},
        // Only the boolean true or stopPropagation mark the event handled.
        {"main.off('click'); log = []; main.on('click', () => log.push('h1'));"
         " main.on('click', e => { e.stopPropagation(); });"
         " [main.dispatchEvent(new Event('click')), log.join()]", "true,"},
    };
    check(cases);
}

// log.push returns the new length, a number, so a handler that merely logs leaves the event
// unhandled and the next stage still runs. In the class case Derived returns true, and the member
// of the same name in Base is not reached. In the selector case b lies inside btn, so its click
// matches and passes btn, while p has no button around it and adds nothing.
TEST_F(events_test, subscriptions_run_before_the_property_and_the_class_members) {
    const script_case cases[] = {
        {"main.onclick = () => log.push('prop'); main.on('click', () => { log.push('sub'); });"
         " main.dispatchEvent(new Event('click')); log.join()", "sub,prop"},
        // A behavior event reaches the property only at its own target.
        {"log = []; b.dispatchEvent(new Event('click', {bubbles: true})); log.join()", "sub"},
        {"log = []; main.off('click'); main.on('click', () => true);"
         " main.dispatchEvent(new Event('click')); log.join()", ""},
        // preventDefault leaves the event unhandled but skips the property.
        {"log = []; main.off('click'); main.on('click', e => { e.preventDefault(); });"
         " [main.dispatchEvent(new Event('click')), log.join()]", "false,"},
        {"main.off('click'); main.onclick = null; log = [];"
         " class Base extends Element { ['on click'](e) { log.push('base') } }"
         " class Derived extends Base { ['on click'](e) { log.push('derived'); return true } }"
         " Object.setPrototypeOf(main, Derived.prototype);"
         " [main.dispatchEvent(new Event('click')), log.join()]", "true,derived"},
        // "at button": clicks inside a button, the button as second argument.
        {"log = []; class Buttons extends Element { ['on click at button'](e, b) { log.push(b.id) } }"
         " Object.setPrototypeOf(main, Buttons.prototype);"
         " b.dispatchEvent(new Event('click', {bubbles: true})); p.dispatchEvent(new Event('click', {bubbles: true}));"
         " log.join()", "btn"},
    };
    check(cases);
}

// An element made and not yet inserted hears what a script dispatches to
// it, as one in the document does, and a detached parent hears its child's
// bubbling event.
TEST_F(events_test, an_element_in_no_document_hears_what_is_dispatched_to_it) {
    // The first case compares main with a detached div as text, then returns the result for a
    // detached p: unhandled, one call, detail intact. The second case reassigns the global outer,
    // which from then on names the new div and not the page's element.
    const script_case cases[] = {
        {"var ping = (el) => { let calls = 0, detail; el.addEventListener('ping', e => { calls++; detail = e.detail });"
         " const r = el.dispatchEvent(new CustomEvent('ping', {detail: {a: 5}}));"
         " return [r, calls, JSON.stringify(detail)].join() };"
         " ping(main) === ping(document.createElement('div')) ? ping(document.createElement('p')) : 'differs'",
         "false,1,{\"a\":5}"},
        {"log = []; var outer = document.createElement('div'), inner = document.createElement('span');"
         " outer.append(inner); outer.on('ping', () => log.push('outer')); inner.on('ping', () => log.push('inner'));"
         " inner.dispatchEvent(new Event('ping', {bubbles: true})); log.join()", "inner,outer"},
        {"log = []; var lone = document.createElement('div'); lone.addEventListener('click', () => log.push('click'));"
         " lone.click(); log.join()", "click"},
    };
    check(cases);
}

// The once handler is newer, so it logs before the other one throws. The second dispatch finds
// neither, which leaves a single 'once' in the log and no records.
TEST_F(events_test, a_throwing_subscription_goes_and_a_once_one_runs_once) {
    const script_case cases[] = {
        {"main.on('click', () => { throw new Error('boom') }); main.once('click', () => log.push('once'));"
         " main.dispatchEvent(new Event('click')); main.dispatchEvent(new Event('click')); log.join()", "once"},
    };
    check(cases);
    // The error goes to the view's output and not out of dispatchEvent; otherwise run() would have
    // returned "Error: boom".
    EXPECT_NE(out->lines.find("boom"), std::string::npos);
    EXPECT_EQ(listeners("main"), 0);
}

// Handler c is newest and runs first. It removes a, which was still waiting its turn, and adds a
// handler the walk does not know, so only b follows: "c,b".
TEST_F(events_test, delivery_walks_the_records_listed_when_it_began) {
    // The newest handler removes the oldest: none runs twice, none added runs.
    const script_case cases[] = {
        {"const a = () => log.push('a'), b = () => log.push('b');"
         " main.on('click', a); main.on('click', b);"
         " main.on('click', () => { log.push('c'); main.off(a); main.on('click', () => log.push('new')); });"
         " main.dispatchEvent(new Event('click')); log.join()", "c,b"},
    };
    check(cases);
}

// A namespace that does not match removes nothing: off('.c') and off('my-ev.a.c') both leave the
// 'my-ev.a.b' record in place. Either part alone is enough to select it, so off('.b') takes it
// whatever its event name, and off('my-ev') takes records in any namespace.
TEST_F(events_test, namespaces_select_what_off_removes) {
    const script_case cases[] = {
        {"var h = () => log.push('h'); main.on('my-ev.a.b', h); main.off('.c'); main.off('my-ev.a.c');"
         " main.dispatchEvent(new Event('my-ev.a.b')); log.join()", "h"},
        {"main.off('.b'); log = []; main.dispatchEvent(new Event('my-ev.a.b')); log.join()", ""},
        {"main.on('my-ev.x', h); main.on('my-ev.y', h); main.on('other', h); main.off('my-ev'); 0", "0"},
        {"main.on('click mousedown', h); main.off('click'); 0", "0"},
    };
    check(cases);
    // The last two cases add five records, since 'click mousedown' makes one for each name.
    // off('my-ev') takes two and off('click') one.
    EXPECT_EQ(listeners("main"), 2); // "other", "mousedown"
    // Given a function instead of a name, off removes its records for all events.
    run("main.off(h)");
    EXPECT_EQ(listeners("main"), 0);
}

// The '~' prefix and a true third argument both make a sinking record, so the plain
// removeEventListener leaves the count at 2 and the one with capture takes both, however they were
// added.
TEST_F(events_test, sinking_records_are_removed_only_with_capture) {
    run("var h = () => {}; main.on('~click', h); main.addEventListener('click', h, true);"
        " main.removeEventListener('click', h)");
    EXPECT_EQ(listeners("main"), 2);
    run("main.removeEventListener('click', h, {capture: true})");
    EXPECT_EQ(listeners("main"), 0);
    // Passing null as the listener clears the plain click records, here two, and leaves the
    // sinking one made by '~click'.
    run("main.addEventListener('click', h); main.addEventListener('click', () => {}); main.on('~click', h);"
        " main.addEventListener('click', null)");
    EXPECT_EQ(listeners("main"), 1);
    // A list of names separated by spaces works for adding and removing alike, so the count comes
    // back to 1.
    run("main.addEventListener('keydown mouseup', h); main.removeEventListener('keydown mouseup', h)");
    EXPECT_EQ(listeners("main"), 1);
}

// An undefined handler that is passed explicitly is an error and not a missing argument. An object
// is accepted if it has handleEvent, which is then called with the object as this, hence 'obj'
// from this.tag. dispatchEvent given something that is no Event reports it in the same words as an
// Event whose native event has ended.
TEST_F(events_test, handlers_are_checked) {
    const script_case cases[] = {
        {"main.on('click', 5)", "TypeError: 5 is not an event handler"},
        {"main.on('click', '.x', undefined)", "TypeError: undefined is not an event handler"},
        {"main.addEventListener('click', 5)", "TypeError: 5 is not an event handler for click"},
        {"main.on('click', {})", "TypeError: [object Object] is not an event handler"},
        {"main.on('click', {handleEvent(e) { log.push(this.tag) }, tag: 'obj'});"
         " main.dispatchEvent(new Event('click')); log.join()", "obj"},
        {"main.dispatchEvent({})", "TypeError: Event was deleted"},
        {"main.timer(Symbol(), () => {})", "TypeError: int expected"},
    };
    check(cases);
}

TEST_F(events_test, global_subscriptions_need_a_view_and_go_with_their_owner) {
    run("main.onGlobalEvent('my-ev', () => {}); outer.onGlobalEvent('my-ev', () => {})");
    EXPECT_EQ(w->subscriptions.size(), 2);
    // A name that does not match changes nothing, and the call below removes main's record but not
    // the one outer made for the same event.
    run("main.offGlobalEvent('other')");
    EXPECT_EQ(w->subscriptions.size(), 2);
    run("main.offGlobalEvent('my-ev')");
    EXPECT_EQ(w->subscriptions.size(), 1);
    // The handle keeps the element alive after it leaves the tree, since it is still passed to the
    // window below.
    tool::handle<html::element> el(by_id("outer"));
    el->remove(true, w.get());
    w->on_element_removing(el);
    EXPECT_EQ(w->subscriptions.size(), 0);

    // The script's value is the message from its catch block, because run_without_view does not
    // catch.
    EXPECT_EQ(run_without_view("try { Element.create('div').onGlobalEvent('x', () => {}) } catch (e) { e.message }"),
              "element is not in DOM");
}

// Each delivery adds one to depth and then dispatches again. The dispatch made by the 33rd handler
// throws, that handler catches it, and all levels unwind normally. The second case reaches 33
// again, which it could not if the first had left levels counted.
TEST_F(events_test, nested_dispatches_stop_at_a_cycle) {
    const script_case cases[] = {
        {"var depth = 0, error = ''; main.on('my-ev', () => { ++depth;"
         " try { main.dispatchEvent(new Event('my-ev')) } catch (e) { error = e.name + ': ' + e.message } });"
         " main.dispatchEvent(new Event('my-ev')); [depth, error].join()", "33,RangeError: cyclic event"},
        {"depth = 0; main.dispatchEvent(new Event('my-ev')); depth", "33"},
    };
    check(cases);
    // The view's count must return to zero even after the throw, or later events would meet the
    // limit too early.
    EXPECT_EQ(w->event_dispatch_depth, 0);
}

// Posting the same function twice runs it once, unless the second argument is false, which keeps
// both posts of g. The three arrows in the loop are different objects made from one piece of
// source, and they too shrink to one call. f is an ordinary function so that this can be the
// element, whose id goes into the log.
TEST_F(events_test, posted_functions_coalesce_by_origin) {
    run("var n = {f: 0, g: 0, c: 0}; const f = function () { ++n.f; log.push(this.id) };"
        " main.post(f); main.post(f);"
        " const g = () => ++n.g; main.post(g, false); main.post(g, false);"
        " for (let i = 0; i < 3; ++i) main.post(() => ++n.c)");
    // Posting runs nothing by itself; the calls wait for run_idle().
    EXPECT_EQ(run("n.f + n.g + n.c"), "0");
    w->run_idle();
    EXPECT_EQ(run("[n.f, n.g, n.c, log.join()].join()"), "1,2,1,main");
    // Only behavior events are posted.
    int queued = w->posted_events.size();
    // postEvent returns false here and also for the event accepted below, so the answer does not
    // tell them apart. The queue length shows that the mouse event was dropped.
    EXPECT_EQ(run("main.postEvent(new Event('mousedown'))"), "false");
    EXPECT_EQ(w->posted_events.size(), queued);
    EXPECT_EQ(run("main.on('my-ev', () => log.push('posted')); main.postEvent(new Event('my-ev'))"), "false");
    EXPECT_EQ(run("log.includes('posted')"), "false");
    w->run_idle();
    EXPECT_EQ(run("log.includes('posted')"), "true");
}

// The second timer call with f replaces the first instead of adding to it, so one timer with the
// later interval remains. Returning true keeps it going: within 450 ms it fires at 200 and 400.
TEST_F(events_test, element_timers_are_one_per_function_origin) {
    run("var ticks = 0; var f = () => { ++ticks; return true };"
        " main.timer(100, f); main.timer(200, f)");
    // Must stop the test on failure, as the next line indexes the first timer.
    ASSERT_EQ(w->timers.size(), 1);
    EXPECT_EQ(w->timers[0].interval, 200u);
    w->advance(450);
    EXPECT_EQ(run("ticks"), "2");
    // An interval of zero removes the timer of that function, so ticks stays at 2.
    run("main.timer(0, f)");
    w->advance(1000);
    EXPECT_EQ(run("ticks"), "2");
    // 1 is not the boolean true, so the timer ends after its first call, though 100 ms would hold
    // several.
    run("var once = 0; main.timer(10, () => { ++once; return 1 })");
    w->advance(100);
    EXPECT_EQ(run("once"), "1");
}

// click() tells whether the event was handled, so a handler that only logs gives false. A command
// that nobody answers yields undefined and not false.
TEST_F(events_test, click_and_commands) {
    const script_case cases[] = {
        {"main.on('click', () => log.push('click')); [main.click(), log.join()]", "false,click"},
        {"main.execCommand('')", "undefined"},
        {"main.queryCommand('copy')", "undefined"},
        {"main.on('exec:paint', () => true); main.on('check:paint', () => true); main.execCommand('paint')", "true"},
    };
    check(cases);
    tool::handle<default_action> taker(new default_action());
    by_id("btn")->attach_behavior(*w, taker.get());
    // The behavior takes the click before the button's script handler sees it. main still has a
    // logging handler from the first case, so the empty log also shows that the click did not
    // travel up to it.
    EXPECT_EQ(run("log = []; btn.on('click', () => log.push('click')); [btn.click(), log.join()]"), "true,");

    EXPECT_EQ(run_without_view("String(Element.create('div').queryCommand('copy'))"), "undefined");
}

// Options do not always read back unchanged: button 2 gives 4 in buttons and 3 in button. Built-in
// type names are folded, so 'mouse-down' and 'MouseDown' both become mousedown, while a custom
// name such as My-Ev keeps its case. Empty places in the joined results are undefined or null
// values, or empty strings.
TEST_F(events_test, the_event_constructor) {
    // The doubled backslashes let the script parser, not the C++ one, read the escape. That
    // character takes two UTF-16 units, so a key cut to one unit would fail the comparison.
    const script_case cases[] = {
        {"const m = new Event('mousedown', {button: 2}); [m.buttons, m.button, m.cancelable, m.bubbles].join()",
         "4,3,false,true"},
        {"new Event()", "TypeError: expecting event type name"},
        {"new Event(5)", "TypeError: expecting event type name"},
        {"new Event('focus')", "TypeError: unsupported event type"},
        {"new Event('exec:copy')", "TypeError: unsupported event type"},
        {"const c = new CustomEvent('my-ev', {detail: 5}); [c.type, c.detail, c instanceof Event].join()",
         "my-ev,5,true"},
        {"new Event('my-ev', {data: [1, 2]}).data.join('+')", "1+2"},
        {"[new Event('my-ev').bubbles, new Event('my-ev', {bubbles: true}).bubbles].join()", "false,true"},
        {"const k = new Event('keydown', {code: 'KeyA', shiftKey: true});"
         " [k.type, k.keyCode > 0, k.code, k.shiftKey, k.key, k.char].join()", "keydown,true,KeyA,true,,"},
        {"const kp = new Event('keypress', {key: '\\u{1F600}'}); [kp.key === '\\u{1F600}', kp.keyCode].join()",
         "true,"},
        {"[new Event('mouse-down').type, new Event('MouseDown').type, new Event('My-Ev').type].join()",
         "mousedown,mousedown,My-Ev"},
        {"String(Object.prototype.toString.call(new Event('click')))", "[object Event]"},
        {"typeof Event.keyState('no')", "undefined"},
        {"typeof Event.keyState('ShiftLeft')", "boolean"},
        {"[new Event('wheel').deltaMode, new Event('click').deltaMode].join()", "1,"},
        {"class Mine extends Event {}; new Mine('my-ev') instanceof Mine", "true"},
    };
    check(cases);
}

// The log reads as the event's path: 1 on the way down to the target, 2 at the target, 3 on the
// way back up. In the case with k1 and k2 the newer subscription runs first, so k1, though
// subscribed earlier, receives the newest Event object and can still be read afterwards.
TEST_F(events_test, phases_and_kept_events) {
    const script_case cases[] = {
        {"outer.on('~mousedown', e => log.push('o' + e.eventPhase));"
         " outer.on('mousedown', e => log.push('o' + e.eventPhase));"
         " b.on('mousedown', e => log.push('b' + e.eventPhase + (e.target === b) + (e.currentTarget === b)));"
         " [b.dispatchEvent(new Event('mousedown')), log.join()].join(' ')", "true o1,b2truetrue,o3"},
        // The newest Event object of an ended event keeps a copy; an older one
        // has none.
        {"var k1, k2; p.on('keydown', e => { k1 = e }); p.on('keydown', e => { k2 = e });"
         " p.dispatchEvent(new Event('keydown', {code: 'KeyB'})); 0", "0"},
        {"[k1.type, k1.target === p, k1.keyCode > 0].join()", "keydown,true,true"},
        {"k2.type", "TypeError: Event was deleted"},
    };
    check(cases);
}

TEST_F(events_test, mouse_input_through_the_view_reaches_script) {
    // On an element with no behavior of its own: a button's takes its mouse
    // presses, and its ancestors' handlers do not see them.
    run("p.on('mousedown', e => { log.push('down:' + e.target.id + ':' + e.buttons) });"
        " outer.onmousedown = e => { log.push('parent:' + e.currentTarget.id) }");
    html::element* target = by_id("p");
    // The last argument is what the script sees as e.buttons, giving "down:p:1".
    html::event_mouse e(target, 4, target->view_pos(*w), 1);
    w->send_mouse_event(target, e);
    // Unlike a behavior event, a mouse event also reaches the onmousedown property of an ancestor.
    EXPECT_EQ(run("log.join()"), "down:p:1,parent:outer");
}

// A behavior that asks its element for something gives a map and reads the
// handler's answers from it afterwards (the virtual list's item requests).
TEST_F(events_test, a_handler_writes_into_the_data_its_sender_reads) {
    // Comparing e.data with d checks that reading the property twice gives the same object. Were
    // it a new copy each time, the answers would not reach the sender.
    run("main.on('change', e => { const d = e.data; d.answer = d.asked * 2; e.data.again = e.data === d; return true })");
    html::element* el = by_id("main");
    html::event_behavior e(el, el, html::CHANGE, 0);
    // The sender makes the map before sending, and the handler adds keys to it; 21 asked gives 42
    // below.
    e.data = tool::value::make_map();
    e.data.set_item("asked", tool::value(21));
    EXPECT_TRUE(w->send_behavior_event(e));
    EXPECT_EQ(e.data.get_item("answer").get_int(), 42);
    EXPECT_TRUE(e.data.get_item("again").get_bool());
}

TEST_F(events_test, wheel_deltas_and_their_limits) {
    // One 32-bit value carries both deltas, -120 in the upper half and 240 in the lower. The casts
    // turn -120 into 0xFF88 before the shift, giving 0xFF8800F0. Script reads the upper half as
    // deltaX, and the lower half with its sign turned as deltaY, -240.
    html::event_mouse wheel(by_id("main"), 6, {}, (uint32_t(uint16_t(int16_t(-120))) << 16) | 240);
    wheel.alts = 0x40;
    // The Event object refers to the local wheel, which therefore has to live until the last
    // script has run.
    qjs::hvalue obj(qjs::wrap_event(ctx, &wheel));
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    // Setting the property takes over one reference, so a copy is handed in and obj keeps its own.
    JS_SetPropertyStr(ctx, global.get(), "wheel", obj.copy());
    // Writes are clamped to 16 signed bits and NaN becomes 0. deltaY is stored with its sign
    // turned, which moves its limits: 1e9 is held as -32768 and reads back as 32768, one more than
    // deltaX can reach.
    const script_case cases[] = {
        {"[wheel.deltaX, wheel.deltaY, wheel.deltaMode, wheel.deltaZ].join()", "-120,-240,0,"},
        {"wheel.deltaX = 1e9; wheel.deltaY = NaN; [wheel.deltaX, wheel.deltaY].join()", "32767,0"},
        {"wheel.deltaX = -1e9; wheel.deltaY = 1e9; [wheel.deltaX, wheel.deltaY].join()", "-32768,32768"},
    };
    check(cases);
}

// The 300-character name must survive whole both in the member lookup and in the Event
// constructor; a cut on either side would leave the log empty.
TEST_F(events_test, class_member_names_are_read_whole) {
    std::string name(300, 'n');
    std::string src = "log = []; class Long extends Element { ['on " + name + "']() { log.push('long') } }"
                      " Object.setPrototypeOf(p, Long.prototype); p.dispatchEvent(new Event('" + name +
                      "')); log.join()";
    EXPECT_EQ(run(src.c_str()), "long");
}

} // namespace
} // namespace xdomjs_test
