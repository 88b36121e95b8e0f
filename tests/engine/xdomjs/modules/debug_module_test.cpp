// "@debug": handlers for exceptions and console lines, breakpoints and the
// step modes, the stopped frames, element ids, style reports and sublimated
// values, through script.
#include <cstring>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/script_fixture.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/buttons.h"
#include "html/dom/document.h"
#include "html/view/event.h"

namespace xdomjs_test {
namespace {

// Evaluates small scripts against the debugger module in a live document and compares the
// completion values, turned into text, with expected strings. Setup imports the module
// asynchronously, drains the job queue and leaves the module and three elements as script globals,
// which the tests then use by name. Handlers under test record what they were given in global
// arrays that a later script reads back, while ordinary console output is looked up in the
// fixture's captured lines. A second fixture at the end uses a window with script support, so that
// a stop begins in a listener called during idle work and not in a direct evaluation.
class debug_module : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<html><head><style>#main { color: red; width: 10px }</style></head><body>"
             "<div id=main><p>x</p></div><ul><li key=k>a</li><li key=\"it's\">b</li></ul></body></html>");
        static const char src[] =
            "import('@debug').then(d => { Object.assign(globalThis, {dbg: d,"
            " main: document.$('#main'), li: document.$('li'), li2: document.$('li:last-child')}); })";
        // import() answers a promise, so this evaluation alone defines none of the globals; its
        // then callback runs in the job loop below. The length passed leaves out the array's
        // terminating zero.
        qjs::hvalue r(JS_Eval(ctx, src, sizeof src - 1, "file:///app/t.js", JS_EVAL_TYPE_GLOBAL));
        JSContext* job_ctx = nullptr;
        // The loop ends when the queue is empty (0) and also when a job throws (negative), so its
        // end does not prove that the import worked.
        while (JS_ExecutePendingJob(JS_GetRuntime(ctx), &job_ctx) > 0) {}
        // Both halves matter: dbg comes from the module and main from the document. A fatal check
        // here keeps a test from running with missing globals and failing somewhere less clear.
        ASSERT_EQ(eval_text("typeof dbg.setBreakpoints + ' ' + typeof main"), "function object");
    }
    // The completion value as text; a thrown error as "Name: message".
    std::string run(const char* src, const char* file = "<test>") {
        // Global evaluation keeps let and const names for the rest of the test, and declaring one
        // twice is a SyntaxError; that is why scripts within one test use different names. The
        // file name counts too: breakpoints are matched against it, so the default keeps helper
        // scripts apart from the code being stopped.
        qjs::hvalue v(JS_Eval(ctx, src, std::strlen(src), file, JS_EVAL_TYPE_GLOBAL));
        if (!JS_IsException(v.raw())) return text(v.get());
        // Taking the exception also clears it from the context, so the next script in the same
        // test starts with none pending.
        qjs::hvalue e(JS_GetException(ctx));
        return text(qjs::hvalue(JS_GetPropertyStr(ctx, e.get(), "name")).get()) + ": " +
               text(qjs::hvalue(JS_GetPropertyStr(ctx, e.get(), "message")).get());
    }
    // The rows run in order in one context, so a later row may use a global that an earlier one
    // set. A mismatch prints its source and the remaining rows still run.
    template <size_t N> void check(const script_case (&cases)[N]) {
        for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    }
    // Looks for a substring in everything captured since the fixture started. Nothing is cleared
    // between calls, so a false answer covers the whole test so far.
    bool output_has(const std::string& part) {
        for (const std::string& l : out->lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(debug_module, both_names_set_the_one_exception_handler_and_true_keeps_the_report_quiet) {
    // Each setter returns the handler it replaces. The first call finds none, the second, under
    // the other spelling, gets a back, and the third gets b back while removing it, so both
    // spellings share one slot.
    EXPECT_EQ(run("const a = () => 1, b = () => 2;"
                  "[String(dbg.setUnhandledExeceptionHandler(a)), dbg.setUnhandledExceptionHandler(b) === a,"
                  " dbg.setUnhandledExeceptionHandler(undefined) === b].join()"),
              "undefined,true,true");

    // The handler records each message but answers true for one of them, which separates being
    // called from silencing the report.
    run("globalThis.seen = []; dbg.setUnhandledExceptionHandler(e => { seen.push(e.message); return e.message == 'quiet'; })");
    for (const char* message : {"quiet", "loud"}) {
        // Throwing through the engine's C interface leaves the error pending with no script to
        // catch it, which is the state report_exception works from. The message goes in as an
        // argument and not as the format.
        JS_ThrowTypeError(ctx, "%s", message);
        qjs::xcontext(ctx).report_exception();
    }
    EXPECT_EQ(run("seen.join()"), "quiet,loud");
    EXPECT_FALSE(output_has("quiet"));
    EXPECT_TRUE(output_has("loud"));
}

TEST_F(debug_module, a_console_output_handler_answering_true_consumes_the_line) {
    // The recorded entry joins the three arguments with colons. The text is trimmed so that
    // surrounding white space, such as a line end, does not enter the comparison.
    EXPECT_EQ(run("globalThis.got = []; const h = (s, v, t) => { got.push(s + ':' + v + ':' + t.trim()); return t.startsWith('eat'); };"
                  "String(dbg.setConsoleOutputHandler(h))"),
              "undefined");
    run("console.log('eat me'); console.warn('keep me')");
    // The first number is the same for both calls; the second tells console.log (0) from
    // console.warn (1). The handler sees both lines, although it consumes just the one whose text
    // starts with "eat".
    EXPECT_EQ(run("got.join()"), "3:0:eat me,3:1:keep me");
    EXPECT_FALSE(output_has("eat me"));
    EXPECT_TRUE(output_has("keep me"));
    // Passing null removes the handler and hands back the old one, hence "function".
    EXPECT_EQ(run("typeof dbg.setConsoleOutputHandler(null)"), "function");
    // The context stays the view's console: without a function it passes on.
    run("console.log('plain')");
    EXPECT_TRUE(output_has("plain"));
}

// inner's and outer's lines, for stops by line number.
constexpr char program[] = "function inner(k) {\n"  // 1
                           "  let q = k + 1;\n"     // 2
                           "  return q * 2;\n"      // 3
                           "}\n"                    // 4
                           "function outer() {\n"   // 5
                           "  let a = inner(1);\n"  // 6
                           "  return a;\n"          // 7
                           "}\n"                    // 8
                           "outer();\n"             // 9
                           "outer();\n";            // 10

TEST_F(debug_module, breakpoints_and_step_modes) {
    JS_SetDebuggerMode(ctx, 1);
    static const struct {
        int line;
        const char* answers; // what the handler answers at each stop, then 0
        const char* stops;
    } cases[] = {
        {6, "[]", "6,6"},       // run: once per pass
        {6, "[1, 0, 1]", "6,2,6,2"}, // step into the called function, run
        {6, "[1, 1, 0]", "6,2,3,6"},
        {6, "[3, 0]", "6,7,6"}, // step over the call
        {2, "[2, 0]", "2,7,2"}, // step out to the caller
        {9, "[1, 1, 1, 1, 1, 1, 0]", "9,6,2,3,7,10,6"},
        {4, "[]", ""}, // no code on that line
    };
    for (const auto& c : cases) {
        // Both arrays are made anew for each row. shift() on an empty list gives undefined, which
        // becomes 0, so a row ends running and no step mode carries over into the scripts that
        // read the results.
        std::string setup = "globalThis.stops = []; globalThis.answers = " + std::string(c.answers) +
                            "; dbg.setBreakpointHandler((f, l) => { stops.push(l); return answers.shift() ?? 0; });"
                            "dbg.setBreakpoints([{filename: 'bp.js', lineno: " +
                            std::to_string(c.line) + "}]); 0";
        // The trailing 0 gives the setup a known completion value; anything else means that it
        // threw, and the row's stops would mean nothing.
        ASSERT_EQ(run(setup.c_str()), "0");
        // The last outer() yields (1 + 1) * 2 = 4, however often the script was stopped on the
        // way.
        EXPECT_EQ(run(program, "bp.js"), "4");
        EXPECT_EQ(run("stops.join()"), c.stops) << c.line << " " << c.answers;
        // Removing the handler drops the breakpoints as well, so the next row begins with just its
        // own line.
        run("dbg.setBreakpointHandler(null)");
    }
}

TEST_F(debug_module, what_stops_besides_breakpoints) {
    JS_SetDebuggerMode(ctx, 1);
    // The second argument names a file whose code is passed over. A breakpoint is set in that file
    // on purpose, to show that the exemption wins over it.
    run("globalThis.stops = []; dbg.setBreakpointHandler((f, l) => { stops.push(f + ':' + l); return 0; }, 'peer.js');"
        "dbg.setBreakpoints([{filename: 'peer.js', lineno: 1}, {filename: 'a.js', lineno: 1}])");
    // A debugger statement stops even when the last stop asked to run on;
    // the peer's code never stops.
    EXPECT_EQ(run("let x = 1;\nx++; debugger;\nx", "a.js"), "2");
    EXPECT_EQ(run("let y = 1;\ndebugger;\ny", "peer.js"), "1");
    // No breakpoint names b.js, so this stop comes from the statement alone. It stands after an
    // empty line and an indent, which checks that the reported line is still 3.
    EXPECT_EQ(run("0;\n\n  debugger;\n", "b.js"), "0");
    EXPECT_EQ(run("stops.join()"), "a.js:1,a.js:2,b.js:3");

    // Stepping on from a debugger statement inside a function, in a script
    // and in a module.
    static const char priced[] = "function price(items) {\n  let total = 0;\n  debugger;\n"
                                 "  for (const i of items) total += i;\n  return total;\n}\nprice([1, 2]);\n";
    // The handler counts its own stops: after the first and second the length is 1 and 2, so it
    // steps, and at the third it is 3, so it runs on. This handler replaces the earlier one
    // without passing null, so the breakpoint in a.js stays set for the throwing handler further
    // down.
    run("stops.length = 0; dbg.setBreakpointHandler((f, l) => { stops.push(l); return stops.length < 3 ? 1 : 0; })");
    EXPECT_EQ(run(priced, "c.js"), "3");
    EXPECT_EQ(run("stops.splice(0).join()"), "3,4,5");
    // The same source as a module, in its own scope. The jobs are drained before the stops are
    // read, so that work the module leaves to the queue is done by then.
    qjs::hvalue module(JS_Eval(ctx, priced, sizeof priced - 1, "m.js", JS_EVAL_TYPE_MODULE));
    JSContext* job_ctx = nullptr;
    while (JS_ExecutePendingJob(JS_GetRuntime(ctx), &job_ctx) > 0) {}
    EXPECT_EQ(run("stops.join()"), "3,4,5");

    // A handler that throws is reported; the script goes on.
    run("stops.length = 0; dbg.setBreakpointHandler(() => { throw new Error('handler broke'); })");
    EXPECT_EQ(run("let z = 1;\nz + 1", "a.js"), "2");
    EXPECT_TRUE(output_has("handler broke"));

    // Without a handler the breakpoints are gone too.
    run("dbg.setBreakpointHandler(null); dbg.setBreakpointHandler((f, l) => { stops.push(l); })");
    EXPECT_EQ(run("let w = 1;\nw", "a.js"), "1");
    EXPECT_EQ(run("stops.join()"), "");
    EXPECT_EQ(run("dbg.setBreakpoints([{filename: 'a.js', lineno: Symbol()}])"), "TypeError: int expected");
}

// A handler that closes the document (its context torn down) ends the
// stepping; the stopped script runs on to its end on an engine context
// that its own code keeps.
TEST_F(debug_module, a_handler_may_close_the_document) {
    // Static, because the callback is passed as a plain C function pointer and its lambda can
    // capture nothing.
    static serving_window* window;
    static int stops;
    window = w.get();
    // Reset by hand, since a static keeps its value if the test is repeated in one process.
    stops = 0;
    auto close = [](JSContext*, JSValueConst, int, JSValueConst*) -> JSValue {
        ++stops;
        // This lets go of the document's script context while that context is still running the
        // handler, with the stopped script below it on the stack.
        window->doc()->script_context = nullptr;
        return JS_UNDEFINED;
    };
    JS_SetDebuggerMode(ctx, 1);
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    JS_SetPropertyStr(ctx, global.get(), "closeDocument", JS_NewCFunction(ctx, close, "closeDocument", 0));
    // Released early so that the test holds no reference into the context when the handler lets it
    // go, and no destructor uses it afterwards.
    global.clear();
    run("dbg.setBreakpointHandler(() => { closeDocument(); return 1; });"
        "dbg.setBreakpoints([{filename: 'bp.js', lineno: 2}])");
    static const char src[] = "let n = 1;\nn += 1;\nn += 1;\nn * 10";
    // Evaluated directly and not through run(), which would go on to use the context to turn the
    // result into text.
    JSValue r = JS_Eval(ctx, src, sizeof src - 1, "bp.js", JS_EVAL_TYPE_GLOBAL);
    ctx = nullptr; // may be gone with the script
    // Reading the tag and the integer needs no context, and an integer holds no reference to
    // release. The value is (1 + 1 + 1) * 10 = 30, so all the lines after the stop ran.
    EXPECT_EQ(JS_VALUE_GET_TAG(r), JS_TAG_INT);
    EXPECT_EQ(JS_VALUE_GET_INT(r), 30);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(window->doc()->script_context);
}

TEST_F(debug_module, the_stopped_frames) {
    JS_SetDebuggerMode(ctx, 1);
    // The handler removes itself, so the first of the two passes is the one recorded. While it
    // runs, its own frame is number 0 and the stopped function is number 1; the bt argument leaves
    // the handler out, so there the stopped function comes first.
    run("dbg.setBreakpoints([{filename: 'bp.js', lineno: 3}]);"
        "dbg.setBreakpointHandler((f, l, bt) => { globalThis.at = {f, l, bt, top: dbg.callStackAt(0),"
        " stopped: dbg.callStackAt(1), past: dbg.callStackAt(1000), vars: dbg.frameVariables(1)};"
        " dbg.setBreakpointHandler(null); })");
    run(program, "bp.js");
    static const script_case cases[] = {
        {"[at.f, at.l, at.bt[0].name, at.bt[0].filename, at.bt[0].lineno, at.bt[1].name].join()",
         "bp.js,3,inner,bp.js,3,outer"},
        {"Object.keys(at.stopped).join()", "isNative,functionName,functionLineNo,fileName,lineNo"},
        {"const s = at.stopped; [s.isNative, s.functionName, s.functionLineNo, s.fileName, s.lineNo].join()",
         "false,inner,1,bp.js,3"},
        {"[at.top.isNative, at.top.fileName].join()", "false,<test>"},
        {"String(at.past)", "undefined"},
        {"Object.keys(at.vars).join()", "local,closure,global"},
        {"const p = at.vars.local.properties; [p.k, p.q].join()", "1,2"},
        {"[at.vars.global.type, 'properties' in at.vars.global].join()", "Object,false"},
        {"dbg.frameVariables(Symbol())", "TypeError: int expected"},
    };
    check(cases);
}

TEST_F(debug_module, element_ids_and_lookups) {
    // An id is a selector path: an element with an id or key attribute is named by it, others by
    // position. The second item's key contains a quote, so its row checks that the path finds the
    // element again and not how it is escaped. The row that highlights null relies on the one
    // before it and shows that null clears the highlight; join() prints the empty result as
    // nothing.
    static const script_case cases[] = {
        {"dbg.getUIDofElement(main)", "html>body:nth-child(2)>div#main:nth-child(1)"},
        {"dbg.getUIDofElement(li)", "html>body:nth-child(2)>ul:nth-child(2)>li[key='k']"},
        {"dbg.getElementByUID(dbg.getUIDofElement(main)) === main", "true"},
        {"dbg.getElementByUID(dbg.getUIDofElement(li2)) === li2", "true"},
        {"dbg.getElementByUID('html') === document", "true"},
        {"String(dbg.getElementByUID('nosuch'))", "null"},
        {"dbg.getUIDofElement()", ""},
        {"dbg.getUIDofElement({})", "TypeError: Element expected"},
        {"dbg.elementNodes(main).length", "1"},
        {"String(dbg.elementNodes(null))", "null"},
        {"dbg.nodeParent(main) === document.body && dbg.nodeParent(main.firstChild) === main", "true"},
        {"String(dbg.nodeParent(null))", "null"},
        {"dbg.highlightElement(main) && dbg.highlightedElement() === main", "true"},
        {"[dbg.highlightElement(null), dbg.highlightedElement()].join()", "false,"},
        {"const id = dbg.containerId(); typeof id + (id !== 0n)", "biginttrue"},
        {"[dbg.objectKind([]), dbg.objectKind(main), dbg.objectKind(1), dbg.objectKind('s')].join()",
         "Array,Element,integer,string"},
    };
    check(cases);
}

TEST_F(debug_module, style_rules_of_an_element) {
    // The values come from the #main rule in the page loaded at setup. Used values are in computed
    // form, so the colour written as red is read as rgb(255,0,0), and a call without an element
    // gives null.
    static const script_case cases[] = {
        {"Object.keys(dbg.getStyleRulesOfElement(main)).join()", "appliedStyleRules,usedStyleProperties"},
        {"dbg.getStyleRulesOfElement(main).usedStyleProperties.color", "rgb(255,0,0)"},
        {"dbg.getStyleRulesOfElement(main).usedStyleProperties.width", "10px"},
        {"JSON.stringify(dbg.getStyleRulesOfElement(main).appliedStyleRules).includes('10px')", "true"},
        {"String(dbg.getStyleRulesOfElement())", "null"},
    };
    check(cases);
}

TEST_F(debug_module, sublimated_values) {
    // Objects become a summary with a numeric reference, and the second argument adds their parts
    // at once. Simple values, a BigFloat included, come back as they are, while a BigDecimal or a
    // symbol is summarised. A getter that throws does not break the summary: the thrown value 7
    // stands in the property's place. An unknown reference gives undefined, one of the wrong type
    // throws.
    static const script_case cases[] = {
        {"const s = dbg.sublimatedValue([1, 2, 3], true);"
         "[Object.keys(s), s.type, s.length, typeof s.reference, s.elements].join()",
         "type,length,reference,elements,Array,3,bigint,1,2,3"},
        {"Object.keys(dbg.sublimatedValue([1, 2, 3])).join()", "type,length,reference"},
        {"const n = dbg.sublimatedValue({a: 1, b: 2}); [Object.keys(n), n.length].join()",
         "type,reference,caption,length,2"},
        {"[dbg.sublimatedValue(5), dbg.sublimatedValue('x'), dbg.sublimatedValue(null),"
         " dbg.sublimatedValue(2n), dbg.sublimatedValue()].join()",
         "5,x,,2,"},
        {"const b = BigFloat(1) / 4; [dbg.sublimatedValue(b) === b, dbg.sublimatedValue(BigDecimal(1)).type].join()",
         "true,BigDecimal"},
        {"const f = dbg.sublimatedValue(Symbol('s')); [f.type, f.caption].join()", "symbol,Symbol(s)"},
        {"const e = dbg.sublimatedValue({get x() { throw 7; }}, true); e.properties.x", "7"},
        {"const p = {k: 'v'}; dbg.sublimatedValueElements(dbg.sublimatedValue(p).reference).k", "v"},
        {"String(dbg.sublimatedValueElements(12345n))", "undefined"},
        {"dbg.sublimatedValueElements('x')", "TypeError: int64 expected"},
    };
    check(cases);
}

TEST_F(debug_module, expanded_objects_and_evicted_references) {
    // The count in the last row: the first object takes one place, summarising it again adds none,
    // and 199 more make 200, so it is still found. One further object pushes it out. The lookup
    // just before that did not renew it, so age since entry decides and not last use. The script
    // still holds the object, so its loss is not garbage collection.
    static const script_case cases[] = {
        {"globalThis.o = dbg.sublimatedValue({a: 1, b: 'x'}, true); Object.keys(o).join()",
         "type,reference,caption,properties,length"},
        {"[o.type, o.caption, o.length, o.properties.a, o.properties.b].join()", "Object,Object,2,1,x"},
        // References answer the parts later, until 200 newer objects evict them.
        {"(() => { const first = {k: 4}, r = dbg.sublimatedValue(first).reference;"
         " const before = dbg.sublimatedValueElements(r).k;"
         " dbg.sublimatedValue(first);" // no second entry
         " for (let i = 0; i < 199; ++i) dbg.sublimatedValue({});"
         " const kept = dbg.sublimatedValueElements(r) !== undefined;"
         " dbg.sublimatedValue({});"
         " return before + ',' + kept + ',' + dbg.sublimatedValueElements(r); })()",
         "4,true,undefined"},
    };
    check(cases);
}

TEST_F(debug_module, nested_values_are_not_expanded) {
    // Expansion goes one level deep: the inner object keeps its type and its length of 1, but its
    // parts have to be asked for separately.
    EXPECT_EQ(run("const n = dbg.sublimatedValue({b: {c: 2}}, true).properties.b; [n.type, n.length, 'properties' in n].join()"),
              "Object,1,false");
}

TEST_F(debug_module, sublimated_print) {
    // Text between %O marks, with %s and %d filled in, is gathered into one string, and each %O
    // becomes an entry of its own. So '%O and %O!' gives four entries: the array, " and ", "x" and
    // "!". Arguments left over after the format are appended one by one, and when the first value
    // is no string there is no format and each value is an entry.
    static const script_case cases[] = {
        {"const p = dbg.sublimatedPrint(['%d items %O', 2, {}]); [p.length, p[0], p[1].type].join('|')",
         "2|2 items |Object"},
        {"const q = dbg.sublimatedPrint(['%O and %O!', [1], 'x']); [q.length, q[0].type, q[1], q[2], q[3]].join('|')",
         "4|Array| and |x|!"},
        {"const u = dbg.sublimatedPrint(['%s=%d', 'a', 1, [7], 8]); [u.length, u[0], u[1].type, u[2]].join('|')",
         "3|a=1|Array|8"},
        {"const w = dbg.sublimatedPrint([1, 'two', {}]); [w[0], w[1], w[2].type].join('|')", "1|two|Object"},
        {"dbg.sublimatedPrint(['only']).join()", "only"},
        {"dbg.sublimatedPrint('x')", "TypeError: Array expected"},
        {"dbg.sublimatedPrint(['%*d', Symbol(), 1])", "TypeError: int expected"},
    };
    check(cases);
}

// The debugger of a page in a script-enabled window: its module is loaded
// from a file and its code runs from clicks that the view delivers.
class debug_page : public document_test_over<serving_window_over<qjs::xview>> {
protected:
    void SetUp() override {
        document_test_over::SetUp();
        // The clicks below are posted as behaviour events, so this is switched on before any page
        // is loaded.
        w->dispatch_behavior_events = true;
    }
    void TearDown() override {
        // Stops the view first, so that what it holds of the script state goes before the base
        // fixture takes the rest down.
        w->stop();
        document_test_over::TearDown();
    }
    std::string log_text() {
        // String() makes a missing log read as "undefined", which differs from the empty text of
        // an empty array.
        qjs::hvalue v = eval("String(globalThis.log)");
        return text(v.get());
    }
    // The click a button's behaviour posts when it is pressed and released,
    // delivered by the view.
    void click(const char16_t* id) {
        html::element* el = w->doc()->find_by_id(tool::wchars(id), true, false);
        ASSERT_TRUE(el);
        w->post_behavior_event(html::event_behavior(el, el, html::behavior::BUTTON_CLICK, 0), false);
        // Posting just queues the event. Idle work is repeated until none is left, so the
        // listener, with all its stops, has finished when this returns.
        while (w->run_idle()) {}
    }
};

// Step from a listener of the second button of a bar steps on through the
// stopped function and back into its callers; Run stops only at the
// debugger statement.
TEST_F(debug_page, stepping_from_a_click_listener) {
    // Switched on before the page is loaded, so the module is compiled and run in this mode from
    // its start.
    w->set_debug_mode(true);
    // The key is the address that src=m.js resolves to beside the page. The line numbers are part
    // of the test: the handler itself compares with 13, so a line added or removed above that
    // point changes both the script and the expected stops.
    w->files["file:///app/m.js"] =
        "import { setBreakpointHandler } from '@debug';\n"                                    // 1
        "function price(items) {\n"                                                           // 2
        "  let total = 0;\n"                                                                  // 3
        "  debugger;\n"                                                                       // 4
        "  for (const i of items) total += i;\n"                                              // 5
        "  return total;\n"                                                                   // 6
        "}\n"                                                                                 // 7
        "let stepping = false;\n"                                                             // 8
        "setBreakpointHandler((f, l) => { log.push(l); return stepping && l != 13 ? 1 : 0; });\n" // 9
        "function go(step) {\n"                                                               // 10
        "  stepping = step; log.push(step ? 'step' : 'run');\n"                            // 11
        "  const sum = price([1, 2]);\n"                                                      // 12
        "  log.push('=' + sum);\n"                                                            // 13
        "}\n"                                                                                 // 14
        "document.$('#run').addEventListener('click', () => go(false));\n"
        "document.$('#step').addEventListener('click', () => go(true));\n"
        "globalThis.log = [];\n";
    load("<html><body><p><button #run>Run</button><button #step>Step</button></p>"
         "<script type=module src=m.js></script></body></html>");
    // The module's last line creates the log, so empty text shows that it loaded and ran to its
    // end.
    ASSERT_EQ(log_text(), "");
    static const struct {
        const char16_t* button;
        const char* stops;
    } cases[] = {
        {u"step", "step,4,5,6,13,=3"},
        {u"run", "run,4,=3"},
        {u"step", "step,4,5,6,13,=3"},
    };
    for (const auto& c : cases) {
        // Empties the array in place, so the module goes on pushing into the same log.
        eval("log.length = 0");
        click(c.button);
        EXPECT_EQ(log_text(), c.stops) << tool::string(tool::wchars(c.button)).c_str();
    }
}

} // namespace
} // namespace xdomjs_test
