// The debugger hooks: the breakpoint callback, the call stack, a frame's
// variables and the call-site id, read through the C interface.
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "engine/quickjs/engine_fixture.h"

namespace {

// (line, kind) of each breakpoint callback
std::vector<std::pair<int, int>> stops;
// what the native function "probe" does when a script calls it
std::function<JSValue(JSContext*)> on_probe;

// Handed to the engine as a plain function pointer, so it records into the file-level list. In
// these tests kind 0 is a line stop in debugger mode and kind 1 a debugger statement. Scripts run
// on to their normal result after the returned 0.
int record_stop(JSContext*, JSAtom, int line, const uint8_t*, int kind) {
    stops.emplace_back(line, kind);
    return 0;
}

// A C function cannot capture, so on_probe supplies the behaviour a test wants. Its result goes
// straight back to the script: a lambda that returns JS_EXCEPTION makes the script's call throw.
JSValue probe(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return on_probe ? on_probe(ctx) : JS_UNDEFINED;
}

// stops and on_probe outlive a single test, so SetUp resets both. TearDown empties on_probe before
// the engine goes, because its lambda refers to locals of a test body that has already returned.
class debugger : public engine {
protected:
    void SetUp() override {
        engine::SetUp();
        stops.clear();
        on_probe = nullptr;
        set_global("probe", JS_NewCFunction(ctx, probe, "probe", 0));
    }
    void TearDown() override {
        on_probe = nullptr;
        engine::TearDown();
    }
    // Runs pending jobs after the script until none is left or one fails, so code after an await
    // has executed before the caller looks at its results.
    std::string run_file(JSContext* c, const char* src) {
        JSValue v = JS_Eval(c, src, strlen(src), "d.js", JS_EVAL_TYPE_GLOBAL);
        JSContext* job_ctx = nullptr;
        while (JS_ExecutePendingJob(rt, &job_ctx) > 0) {}
        return text(v);
    }
    // JSON text of a value (taking its reference)
    std::string json(JSValue v) {
        // Stringify does not take the reference, hence the free below. JSON leaves out properties
        // that are undefined or functions, which the expected texts rely on.
        std::string out = text(JS_JSONStringify(ctx, v, JS_UNDEFINED, JS_UNDEFINED));
        JS_FreeValue(ctx, v);
        return out;
    }
    std::vector<int> lines_of_kind(int kind, int from, int to) {
        std::vector<int> out;
        for (auto [line, k] : stops)
            if (k == kind && line >= from && line <= to)
                out.push_back(line);
        return out;
    }
};

const char* three_lines = "function f() {\n"
                          "    var a = 1;\n"
                          "    var b = 2;\n"
                          "    return a + b;\n"
                          "}\n"
                          "f();\n";

} // namespace

TEST_F(debugger, debugger_mode_stops_once_per_line) {
    JS_SetBreakpointHandler(ctx, record_stop);
    JS_SetDebuggerMode(ctx, 1);
    EXPECT_EQ(run_file(ctx, three_lines), "3");
    EXPECT_EQ(lines_of_kind(0, 2, 4), (std::vector<int>{2, 3, 4}));

    stops.clear();
    JS_SetDebuggerMode(ctx, 0);
    EXPECT_EQ(run_file(ctx, three_lines), "3");
    EXPECT_TRUE(stops.empty());
}

// Inside the callback, the backtrace and the call-stack item tell the line
// of the stop itself, at top level as in a function.
TEST_F(debugger, a_stop_reports_its_own_line) {
    // (event line, backtrace line, call-stack line) of each stop
    static std::vector<std::tuple<int, int, int>> seen;
    seen.clear();
    // The handler cannot capture, so seen is static. Entry 0 of the backtrace and level 0 of the
    // call stack both mean the innermost frame, the one that stopped.
    JS_SetBreakpointHandler(ctx, [](JSContext* c, JSAtom, int line, const uint8_t* pc, int kind) {
        if (kind != 0) return 0;
        JSValue trace = js_debugger_build_backtrace(c, pc);
        JSValue top = JS_GetPropertyUint32(c, trace, 0);
        int traced = -1;
        JS_ToInt32(c, &traced, JS_GetPropertyStr(c, top, "lineno"));
        JS_FreeValue(c, top);
        JS_FreeValue(c, trace);
        JSCallStackItem item{};
        JS_GetCallStackItem(c, 0, &item);
        JS_FreeValue(c, item.function_name);
        JS_FreeValue(c, item.file_name);
        seen.emplace_back(line, traced, item.line_no);
        return 0;
    });
    JS_SetDebuggerMode(ctx, 1);
    EXPECT_EQ(run_file(ctx, "// a comment\n"
                            "\n"
                            "var a = 1;\n"
                            "function f(x) {\n"
                            "    var y = x + 1;\n"
                            "    return y * 2;\n"
                            "}\n"
                            "a = f(a);\n"
                            "a;\n"),
              "4");
    std::vector<int> lines;
    for (auto [line, traced, item] : seen) {
        lines.push_back(line);
        EXPECT_EQ(traced, line);
        EXPECT_EQ(item, line);
    }
    EXPECT_EQ(lines, (std::vector<int>{3, 8, 5, 6, 9}));
}

// Debugger mode is not switched on here, so the one stop expected per script, of kind 1, comes
// from the statement itself.
TEST_F(debugger, debugger_statement_stops_in_every_mode) {
    JS_SetBreakpointHandler(ctx, record_stop);
    struct { const char* src; int line; } cases[] = {
        {"var a = 1;\ndebugger;\n", 2},
        {"var a = 1; debugger;\n", 1}, // its own line, not the next
        {"function g() {\n  var a = 1;\n  debugger\n}\ng()", 3},
    };
    for (const auto& c : cases) {
        stops.clear();
        run_file(ctx, c.src);
        EXPECT_EQ(stops, (std::vector<std::pair<int, int>>{{c.line, 1}})) << c.src;
    }
    JS_SetBreakpointHandler(ctx, nullptr);
    stops.clear();
    run_file(ctx, "debugger;");
    EXPECT_TRUE(stops.empty());
}

TEST_F(debugger, a_call_from_another_context_does_not_stop) {
    JSContext* other = JS_NewContext(rt);
    JS_SetBreakpointHandler(other, record_stop);
    JS_SetDebuggerMode(other, 1);
    const char* src = "(function () {\n debugger;\n return 1;\n})";
    JSValue f = JS_Eval(other, src, strlen(src), "o.js", JS_EVAL_TYPE_GLOBAL);
    ASSERT_TRUE(JS_IsFunction(other, f));
    set_global("g", JS_DupValue(ctx, f));
    // Evaluating the source in other, with debugger mode on, can record stops of its own; they
    // must not count for the call from ctx.
    stops.clear();
    EXPECT_EQ(run("g()"), "1");
    EXPECT_TRUE(stops.empty());
    JSValue r = JS_Call(other, f, JS_UNDEFINED, 0, nullptr);
    EXPECT_FALSE(stops.empty());
    JS_FreeValue(other, r);
    JS_FreeValue(other, f);
    JS_FreeContext(other);
}

TEST_F(debugger, call_stack_items_and_backtrace) {
    JSCallStackItem native{}, script{}, beyond{};
    int depth = 0, at_native = 0, stack_depth = 0;
    std::string backtrace;
    on_probe = [&](JSContext* c) {
        at_native = JS_GetCallStackItem(c, 0, &native);
        depth = JS_GetCallStackItem(c, 1, &script);
        // 77 is a marker: if it survives, a level beyond the end of the stack leaves the item
        // untouched.
        beyond.line_no = 77;
        JS_GetCallStackItem(c, 99, &beyond);
        stack_depth = js_debugger_stack_depth(c);
        backtrace = json(js_debugger_build_backtrace(c, nullptr));
        return JS_UNDEFINED;
    };
    run_file(ctx, "function outer() {\n  probe();\n}\nouter();\n");
    // The return value is the stack depth, whichever of the two levels is asked for.
    EXPECT_EQ(at_native, depth);
    EXPECT_EQ(depth, stack_depth);
    EXPECT_EQ(native.is_native, 1);
    EXPECT_EQ(text(native.function_name), "probe");
    EXPECT_TRUE(JS_IsUndefined(native.file_name));
    EXPECT_EQ(native.line_no, -1);
    EXPECT_EQ(script.is_native, 0);
    EXPECT_EQ(text(script.function_name), "outer");
    EXPECT_EQ(text(script.file_name), "d.js");
    EXPECT_EQ(script.function_line_no, 1);
    EXPECT_EQ(script.line_no, 2);
    EXPECT_EQ(beyond.line_no, 77);
    // Just the start of the backtrace is compared, but the trailing comma requires a further entry
    // after outer, for the global code.
    std::string innermost = "[{\"id\":0,\"name\":\"(native)\"},"
                            "{\"id\":1,\"name\":\"outer\",\"filename\":\"d.js\",\"lineno\":2},";
    EXPECT_EQ(backtrace.substr(0, innermost.size()), innermost);
}

TEST_F(debugger, local_and_closure_variables) {
    std::vector<std::string> seen;
    on_probe = [&](JSContext* c) {
        seen.push_back(json(js_debugger_local_variables(c, 1)));
        seen.push_back(json(js_debugger_closure_variables(c, 1)));
        return JS_UNDEFINED;
    };
    // A probe call adds two entries, locals then closure variables, for level 1, the script
    // function that called probe. tdz fills 0 and 1, inner 2 and 3, and af, resumed by a pending
    // job, 4 and 5.
    run_file(ctx, "var o = { tag: 't', async af(x) { let y = x + 1; await null; probe(); } };\n"
                  "o.af(1);\n"
                  "function tdz(a) { probe(); let z = 1; return z; }\n"
                  "tdz(5);\n"
                  "function maker() { let c = 3; let d; return function inner() { probe(); return c + d; }; }\n"
                  "maker()();\n");
    ASSERT_EQ(seen.size(), 6u);
    // the async function stops after the others, in its resumed frame
    EXPECT_EQ(seen[0], "{\"a\":5}");
    EXPECT_EQ(seen[3], "{\"c\":3}");
    EXPECT_EQ(seen[4], "{\"this\":{\"tag\":\"t\"},\"x\":1,\"y\":2}");

    std::string with_exception;
    on_probe = [&](JSContext* c) {
        // Throwing leaves the exception pending while the variables are read; returning ex then
        // hands it to the script's catch.
        JSValue ex = JS_ThrowTypeError(c, "pending");
        JSValue vars = js_debugger_local_variables(c, 0);
        with_exception = text(JS_GetPropertyStr(c, vars, "<exception>"));
        JS_FreeValue(c, vars);
        return ex;
    };
    EXPECT_EQ(run("try { probe() } catch (e) { e.message }"), "pending");
    EXPECT_EQ(with_exception, "TypeError: pending");
}

TEST_F(debugger, call_site_ids_tell_call_expressions_apart) {
    std::vector<uint64_t> ids;
    on_probe = [&](JSContext* c) {
        ids.push_back(JS_GetCallSiteID(c));
        return JS_UNDEFINED;
    };
    run_file(ctx, "function h() { for (let i = 0; i < 2; i++) probe(); probe(); }\nh();\n");
    ASSERT_EQ(ids.size(), 3u);
    // Both loop passes go through one call expression, while the third call is another expression
    // in the same function. The lower 32 bits tell the two expressions apart; the upper 32 are the
    // same within h and not zero.
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(uint32_t(ids[0]), uint32_t(ids[2]));
    EXPECT_EQ(ids[0] >> 32, ids[2] >> 32);
    EXPECT_NE(ids[0] >> 32, 0u);
    ids.clear();
    JSValue f = global("probe");
    // Called straight from C, probe has no script frame above it, and the id is 0.
    JS_FreeValue(ctx, JS_Call(ctx, f, JS_UNDEFINED, 0, nullptr));
    JS_FreeValue(ctx, f);
    EXPECT_EQ(ids, (std::vector<uint64_t>{0}));
}
