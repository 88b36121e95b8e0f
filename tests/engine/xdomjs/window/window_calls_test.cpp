// The Window class and the one Window object of a script view, element
// objects, and calls from the engine into scripts: global functions, element
// methods, evaluated text, variables and element values.
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/script_fixture.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "sdk/eom_passport.h"

namespace xdomjs_test {
namespace {

// A script view that notes whether its Window object existed when
// "newdocument" went out, before any script of the document.
class window_view : public serving_window_over<qjs::xview> {
public:
    // Looks at window_object before passing the event on, so that the flag shows the state on
    // arrival and not what the base class makes of it.
    bool send_behavior_event(html::event_behavior& e) override {
        if (e.event_code() == 0xC0) object_at_start = JS_IsObject(window_object.get());
        return serving_window_over<qjs::xview>::send_behavior_event(e);
    }
    // Stays false both when the event never comes and when it comes too early, so a true value
    // proves the event and the order together.
    bool object_at_start = false;
};

class script_calls : public document_test_over<window_view> {
protected:
    // The view is stopped while the fixture is still whole; the base class takes the rest down
    // afterwards.
    void TearDown() override {
        w->stop();
        document_test_over::TearDown();
    }
    // Gives a bare pointer to an element of the loaded document. It adds no reference, so use it
    // only while the document keeps that element.
    html::element* find(const char16_t* selector) {
        return html::find_first(w.get(), w->doc(), tool::wchars(selector), false, false);
    }
    // Returns an std::string so that the characters are copied before the temporary tool::string
    // goes away.
    std::string value_text(const tool::value& v) { return tool::string(v.get(u"")).c_str(); }
    // Looks for the text anywhere within a captured line, so a prefix or a stack trace on the same
    // line does no harm.
    bool output_has(const std::string& text) {
        for (const std::string& l : out->lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(script_calls, the_window_object_is_made_before_the_first_script_and_only_once) {
    // The inline script stores what it sees while the page is loading; reading Window after the
    // load would not show whether it was there in time.
    load("<body><script>globalThis.seen = typeof Window</script></body>");
    EXPECT_TRUE(w->object_at_start);
    EXPECT_EQ(eval_text("seen"), "function");
    // Picks the numeric properties with upper-case names and pins their values and their order. A
    // new constant on Window therefore changes this text. Numbers repeat between states and window
    // types: WINDOW_FULL_SCREEN and FRAME_WINDOW are both 5.
    EXPECT_EQ(eval_text("Object.entries(Window).filter(([k, v]) => typeof v == 'number' && k == k.toUpperCase())"
                        ".map(([k, v]) => k + '=' + v).join()"),
              "WINDOW_STATE_NA=0,WINDOW_SHOWN_NA=0,WINDOW_SHOWN=1,WINDOW_MINIMIZED=2,WINDOW_MAXIMIZED=3,"
              "WINDOW_HIDDEN=4,WINDOW_FULL_SCREEN=5,FRAME_WINDOW=5,DIALOG_WINDOW=6,POPUP_WINDOW=2,TOOL_WINDOW=3");
    // Each call returns a reference of its own, which its hvalue releases. Equal object pointers
    // below show that the second call found the first object instead of making another.
    qjs::hvalue a(qjs::wrap_window(ctx, w.get())), b(qjs::wrap_window(ctx, w.get()));
    ASSERT_TRUE(JS_IsObject(a.get()));
    EXPECT_EQ(JS_VALUE_GET_PTR(a.get()), JS_VALUE_GET_PTR(b.get()));
    EXPECT_EQ(JS_VALUE_GET_PTR(a.get()), JS_VALUE_GET_PTR(w->window_object.get()));
    EXPECT_EQ(qjs::window_view_of(a.get()), w.get());
    // A null view gives the script null, not an exception.
    EXPECT_TRUE(JS_IsNull(qjs::hvalue(qjs::wrap_window(ctx, nullptr)).get()));
}

TEST_F(script_calls, window_parameters_refused_before_anything_is_made) {
    load("<body></body>");
    // Each row fails at a different check: no argument, an argument that is no object, neither
    // source given, an empty url, which counts as none, a parent of null, which is not read as "no
    // parent", and a type that cannot become an integer.
    struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"new Window()", "TypeError: invalid window creation parameters"},
        {"new Window(5)", "TypeError: invalid window creation parameters"},
        {"new Window({})", "TypeError: either url or html are required"},
        {"new Window({url: ''})", "TypeError: either url or html are required"},
        {"new Window({html: '<p>x</p>', parent: null})", "TypeError: Window was deleted"},
        {"new Window({url: 'w.htm', type: Symbol()})", "TypeError: int expected"},
    };
    for (const auto& c : cases) {
        // The evaluation itself has to end in an exception; only then is there an error text to
        // compare.
        qjs::hvalue r = eval(c.code);
        ASSERT_TRUE(JS_IsException(r.raw())) << c.code;
        EXPECT_EQ(pending_error(), c.error) << c.code;
    }
}

TEST_F(script_calls, window_statics_and_a_window_whose_view_is_gone) {
    load("<body></body>");
    EXPECT_EQ(eval_text("Window.this === Window.this && Window.this instanceof Window"), "true");
    // Compares the object pointers on the native side, so the script's Window.this is shown to be
    // the very object the view holds.
    EXPECT_EQ(JS_VALUE_GET_PTR(eval("Window.this").get()), JS_VALUE_GET_PTR(w->window_object.get()));
    EXPECT_EQ(eval_text("Window.share === Window.share && typeof Window.share"), "object");
    // t | 0 cuts a number to a signed 32-bit integer, so the comparison fails for a fraction such
    // as 1.5 and for anything from 2147483648 up.
    EXPECT_EQ(eval_text("let t = Window.ticks(); t === (t | 0)"), "true");
    EXPECT_EQ(eval_text("Array.isArray(Window.all)"), "true");
    EXPECT_EQ(eval_text("Window.this.parameters === null && Window.this.parent === null && "
                        "Window.this.document === document"),
              "true");

    // A weak handle does not keep the view alive, so it can show below that the view really went
    // while its script object stayed.
    tool::weak_handle<qjs::xview> gone;
    {
        tool::handle<window_view> other(new window_view());
        gone = other.get();
        qjs::hvalue obj(qjs::wrap_window(ctx, other.get()));
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        // copy adds a reference for the global property and obj keeps its own. The property holds
        // the script object beyond this block, when the view's last handle here is dropped.
        JS_SetPropertyStr(ctx, global.get(), "gone", obj.copy());
        EXPECT_EQ(eval_text("gone.isAlive"), "true");
        other->stop();
    }
    // If something still held the view, the checks below would test a living window, so the test
    // stops here.
    ASSERT_FALSE(gone.ptr());
    // These two answer false for a window that is gone, so a script can ask or close without a try
    // block. The members in the list below throw instead.
    EXPECT_EQ(eval_text("[gone.isAlive, gone.close(42)].join()"), "false,false");
    // Covers a getter, methods, a setter, a method called on a plain object, and a dead window
    // passed as an argument to a living one. All of them give the same error.
    for (const char* code : {"gone.state", "gone.move(1, 2)", "gone.mediaVar('x')", "gone.minSize = []",
                             "Window.prototype.load.call({}, 'x')", "gone.modal('x')", "Window.this.modal(gone)",
                             "gone.doEvent('noWait')", "gone.performDrag({text: 'a'}, 'copy', 5, 0, 0)"}) {
        qjs::hvalue r = eval(code);
        ASSERT_TRUE(JS_IsException(r.raw())) << code;
        EXPECT_EQ(pending_error(), "TypeError: Window was deleted") << code;
    }
}

// A behavior of the window itself with a named passport.
class shell_handler : public html::ctl {
public:
    // The name is looked up at every request, so the symbol comes from the runtime that is current
    // then. The result points into this object and is valid while the handler lives.
    eom_passport_t* asset_get_passport() override {
        passport.name = qjs::hruntime::current().symbol_of(tool::chars("shell"));
        return &passport;
    }
    eom_passport_t passport{};
};

TEST_F(script_calls, window_level_behaviors_are_own_properties_by_passport_name) {
    load("<body></body>");
    w->attach_behavior(new html::ctl()); // no passport: skipped
    w->attach_behavior(new shell_handler());
    // The name "shell" is answered when asked for but not listed: getOwnPropertyNames gives 0
    // entries while hasOwnProperty is true. An unknown name stays false, and methods of the
    // prototype such as move are still reached.
    EXPECT_EQ(eval_text("Object.getOwnPropertyNames(Window.this).length + ',' + "
                        "Object.prototype.hasOwnProperty.call(Window.this, 'shell') + ',' + "
                        "Object.prototype.hasOwnProperty.call(Window.this, 'other') + ',' + "
                        "typeof Window.this.move"),
              "0,true,false,function");
    // Releases the handlers here, while the document and the view still exist.
    w->detach_all_behaviors();
}

TEST_F(script_calls, media_variables_read_write_and_restyle_at_once) {
    load("<html><head><style>p { color: blue } @media (theme == \"dark\") { p { color: red } }</style></head>"
         "<body><p>x</p></body></html>");
    html::element* p = find(u"p");
    // Asks for the style anew at each call; a style pointer kept from before the change could show
    // the old colour.
    auto red = [&] { return p->get_style(*w)->color.to_argb() == gool::make_argb(255, 255, 0, 0); };
    EXPECT_FALSE(red());
    // The const W stays visible to later evaluations of this test, which use it without declaring
    // it again.
    EXPECT_EQ(eval_text("const W = Window.this; W.mediaVar('theme', 'dark'); W.mediaVar('theme')"), "dark");
    // No idle work runs between the write and this check, so mediaVar itself has to bring the
    // styles up to date.
    EXPECT_TRUE(red());
    // A name that was never set reads as undefined, yet after that read the name is found in
    // mediaVars(). Array elements are evaluated from left to right, so the read comes first.
    EXPECT_EQ(eval_text("[W.mediaVar('unknown') === undefined, 'unknown' in W.mediaVars()].join()"), "true,true");
    // An explicit undefined counts as no value: the call reads, and 'theme' keeps 'dark' instead
    // of being cleared.
    EXPECT_EQ(eval_text("W.mediaVar('theme', undefined)"), "dark");
    // The object form adds to the variables and does not replace them: theme is still there and
    // the new name a comes last.
    EXPECT_EQ(eval_text("W.mediaVars({a: 1}); const all = Object.keys(W.mediaVars());"
                        "[all.length > 3, all.indexOf('theme') >= 0, all[all.length - 1], W.mediaVars().a].join()"),
              "true,true,a,1");
    // The object form also changes a variable that exists, and it restyles at once as the single
    // form does.
    EXPECT_EQ(eval_text("W.mediaVars({theme: 'light'}); W.mediaVar('theme')"), "light");
    EXPECT_FALSE(red());
}

TEST_F(script_calls, an_element_has_one_object_and_a_strayed_one_none) {
    load("<body><p id=a>x</p></body>");
    html::element* p = find(u"#a");
    qjs::hvalue first(qjs::wrap_element(ctx, p)), second(qjs::wrap_element(ctx, p));
    ASSERT_TRUE(JS_IsObject(first.get()));
    EXPECT_EQ(JS_VALUE_GET_PTR(first.get()), JS_VALUE_GET_PTR(second.get()));

    // This element never belonged to a document; the flag is set by hand to put it in the strayed
    // state. Wrapping it must give null and no new script object.
    tool::handle<html::element> strayed(new html::element(html::tag::symbol(tool::chars("p"), true)));
    strayed->flags |= html::element::STRAYING;
    EXPECT_TRUE(JS_IsNull(qjs::hvalue(qjs::wrap_element(ctx, strayed.get())).get()));
}

TEST_F(script_calls, global_calls_and_evaluation_with_results_and_errors) {
    // The functions are declared with var and function so that they become properties of the
    // global object, where calls by name find them.
    load("<body><script>"
         "var app = { start() { return this === globalThis } };"
         "function add(a, b) { return a + b }"
         "function boom() { throw new Error('boom') }"
         "</script></body>");
    tool::value args[] = {tool::value(2), tool::value(3)};
    tool::value r;
    EXPECT_TRUE(qjs::call(w.get(), tool::chars("add"), 2, args, &r));
    EXPECT_EQ(r, tool::value(5));
    // A dotted path reaches the function inside app but does not bind app as its receiver: start
    // returns true only when this is the global object.
    EXPECT_TRUE(qjs::call(w.get(), tool::chars("app.start"), 0, nullptr, &r));
    EXPECT_EQ(r, tool::value(true)); // this is the global object, not app

    // The answer tells whether a function was found and called, not whether it succeeded. One that
    // throws still gives true, and the error arrives in r.
    EXPECT_TRUE(qjs::call(w.get(), tool::chars("boom"), 0, nullptr, &r));
    ASSERT_TRUE(r.is_error());
    // rfind with position 0 can match only at the very start, so the text has to begin with the
    // message and a line break.
    EXPECT_EQ(value_text(r).rfind("boom\n", 0), 0u) << value_text(r);
    EXPECT_NE(value_text(r).find("at boom"), std::string::npos); // the stack follows

    // 42 is a marker: a call that finds no function must leave the result as it was, which is
    // checked after both failures.
    r = tool::value(42);
    EXPECT_FALSE(qjs::call(w.get(), tool::chars("missing"), 0, nullptr, &r));
    EXPECT_FALSE(qjs::call(w.get(), tool::chars("app"), 0, nullptr, &r)); // no function
    EXPECT_EQ(r, tool::value(42));
    // A failed lookup must not leave an exception behind for the next script that runs.
    EXPECT_FALSE(JS_HasException(ctx));

    static const struct {
        const char* text;
        const char* out;
    } cases[] = {{"1+2", "3"}, {"", "undefined"}, {"'a' + 'b'", "ab"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(qjs::eval(w.get(), tool::chars(c.text), &r)) << c.text;
        // Undefined is spelled out because value_text gives an empty string for a value without
        // text, and that would look like an empty result.
        EXPECT_EQ(r.is_undefined() ? std::string("undefined") : value_text(r), c.out) << c.text;
    }
    EXPECT_TRUE(qjs::eval(w.get(), tool::chars("new Date(0)"), &r));
    EXPECT_EQ(r.type(), 6u);
    // Date(0) is the start of 1970 in UTC. The raw value is not zero there, so native dates count
    // from an earlier moment and the conversion has to add this distance.
    EXPECT_EQ(r.raw(), 116444736000000000ll);
    EXPECT_EQ(r.units(), 0x10u);
}

// Without a place for the result, what the script threw is reported and
// taken out: unrelated code never meets it.
TEST_F(script_calls, an_error_without_a_result_is_reported_not_left_pending) {
    load("<body><script>function boom() { throw new Error('unseen boom') }</script></body>");
    // With a null result pointer the error has nowhere to go, so it is written to the output. The
    // answer is still true, because the function was found.
    EXPECT_TRUE(qjs::call(w.get(), tool::chars("boom"), 0, nullptr, nullptr));
    EXPECT_FALSE(JS_HasException(ctx));
    EXPECT_TRUE(output_has("unseen boom"));
    EXPECT_TRUE(qjs::eval(w.get(), tool::chars("throw new Error('eval boom')"), nullptr));
    EXPECT_FALSE(JS_HasException(ctx));
    EXPECT_TRUE(output_has("eval boom"));
    // Shows that the context is still usable after both errors.
    EXPECT_EQ(eval_text("1 + 1"), "2");
}

TEST_F(script_calls, a_view_without_document_calls_nothing) {
    tool::handle<window_view> empty(new window_view());
    // 7 is a marker: all three calls answer false and must not write to r.
    tool::value r(7);
    EXPECT_FALSE(qjs::eval(empty.get(), tool::chars("1"), &r));
    EXPECT_FALSE(qjs::call(empty.get(), tool::chars("f"), 0, nullptr, &r));
    EXPECT_FALSE(empty->get_variable(tool::chars("x"), r));
    EXPECT_EQ(r, tool::value(7));
    empty->stop();
}

TEST_F(script_calls, element_methods_and_document_functions_from_the_host) {
    // The method returns -1 if this is anything but the element's own object, so 42 for the
    // argument 21 proves the receiver as well as the argument.
    load("<body><p id=a>x</p><script>"
         "const p = document.querySelector('#a');"
         "p.twice = function (n) { return this === p ? n * 2 : -1 };"
         "p.count = 3;"
         "var a = { b() { return 'global a.b' } };"
         "</script></body>");
    html::element* p = find(u"#a");
    tool::value arg(21), r;
    EXPECT_TRUE(ostrel_call_scripting_function(p, "twice", &arg, 1, r, true));
    EXPECT_EQ(r, tool::value(42));
    // Clears the 42 from the call before, so that it cannot pass for a later result.
    r = tool::value();
    EXPECT_FALSE(ostrel_call_scripting_function(p, "count", nullptr, 0, r, true)); // a number
    EXPECT_FALSE(ostrel_call_scripting_function(p, "a.b", nullptr, 0, r, true));   // one property name
    // The last argument chooses the lookup. With true the whole text is one property name of the
    // element, so "a.b" is not found; with false it is evaluated among the document's globals and
    // the function in a is called.
    EXPECT_TRUE(ostrel_call_scripting_function(p, "a.b", nullptr, 0, r, false));   // evaluated
    EXPECT_EQ(value_text(r), "global a.b");
    // Without an element there is no document to evaluate in, so the call answers false.
    EXPECT_FALSE(ostrel_call_scripting_function(nullptr, "a.b", nullptr, 0, r, false));
}

TEST_F(script_calls, variables_of_the_document_and_before_it) {
    // This view never loads a document, so the variable is kept in the runtime. The script of a
    // page loaded later in another view sees it as a global.
    tool::handle<window_view> early(new window_view());
    EXPECT_TRUE(early->set_variable(tool::chars("early_x"), tool::value(5)));
    early->stop();
    load("<body><script>globalThis.seen = early_x</script></body>");
    EXPECT_EQ(eval_text("seen"), "5");
    // The runtime's globals reach beyond one view, so early_x is removed here before it can turn
    // up in other documents.
    qjs::hruntime::current().globals.clear();

    EXPECT_TRUE(w->set_variable(tool::chars("answer"), tool::value(42)));
    tool::value r;
    EXPECT_TRUE(w->get_variable(tool::chars("answer"), r));
    EXPECT_EQ(r, tool::value(42));
    // An unset name also answers true, with undefined as its value. The answer therefore does not
    // tell whether the variable exists; look at the value for that.
    EXPECT_TRUE(w->get_variable(tool::chars("nothing_here"), r));
    EXPECT_TRUE(r.is_undefined());
}

TEST_F(script_calls, element_values_come_from_the_script_object_when_there_is_one) {
    // Gives the object of #a a prototype with value accessors. The id in the getter's result and
    // the global set by the setter show that both ran, and on the right element.
    load("<body><p id=a>text a</p><p id=b>text b</p><script>"
         "class Valued extends Element {"
         "  get value() { return 'from ' + this.id }"
         "  set value(v) { globalThis.written = v }"
         "}"
         "Object.setPrototypeOf(document.querySelector('#a'), Valued.prototype);"
         "</script></body>");
    html::element* a = find(u"#a");
    html::element* b = find(u"#b");
    tool::value r;
    EXPECT_TRUE(w->get_element_value(a, r, true));
    EXPECT_EQ(value_text(r), "from a");
    // The native value reaches the setter as its argument, and the setter leaves it in the global
    // that the next line reads.
    EXPECT_TRUE(w->set_element_value(a, tool::value(tool::ustring(u"new")), true));
    EXPECT_EQ(eval_text("written"), "new");

    // No script object: the native value, and no object is made for asking.
    ASSERT_FALSE(b->expando);
    // The native value is fetched separately as the measure: get_element_value must give the same
    // answer and the same value, whatever they are for a paragraph.
    tool::value native;
    r = tool::value();
    bool native_answer = w->get_element_native_value(b, native, true);
    EXPECT_EQ(w->get_element_value(b, r, true), native_answer);
    EXPECT_EQ(r, native) << value_text(r) << " / " << value_text(native);
    // The expando is the link to a script object; it must still be empty after the question.
    EXPECT_FALSE(b->expando);
}

} // namespace
} // namespace xdomjs_test
