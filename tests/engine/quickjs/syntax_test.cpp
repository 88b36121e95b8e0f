/*
 * Feeds short scripts to the engine and compares the text of each result with the expected one,
 * mostly from tables. run_as serves scripts that need their own file name or flags; the fixture's
 * run puts "!" before an error that escapes the script. Hooks are installed before the code that
 * uses them, because the parser calls them while it compiles. Rows share one context, so globals
 * and hooks set earlier stay in force for later checks.
 */
#include <climits>
#include <cmath>
#include "engine/quickjs/engine_fixture.h"

// Compile-time keywords, tuples, translatable strings and number literals
// with units.
namespace {

using quickjs_syntax = engine;

// An exception is taken out of the context and turned to text like any result, with no mark before
// it. JS_ToCString gives null when the conversion itself throws, hence "<no text>".
std::string run_as(JSContext* ctx, const char* src, const char* file, int flags) {
    JSValue v = JS_Eval(ctx, src, strlen(src), file, flags);
    if (JS_IsException(v)) v = JS_GetException(ctx);
    const char* s = JS_ToCString(ctx, v);
    std::string out = s ? s : "<no text>";
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, v);
    return out;
}

// __FUNC__ gives the name written in the function's own syntax: a function expression assigned to
// f is still "<anonymous>", and an arrow inside outer() does not take over outer's name.
TEST_F(quickjs_syntax, compile_time_keywords) {
    const char* file = "file:///a/b/c.js?x=/y";
    static const struct { const char* src; const char* out; } cases[] = {
        { "__FILE__", "file:///a/b/c.js?x=/y" },
        { "__DIR__", "file:///a/b/" },
        { "function foo() { return __FUNC__ } foo()", "foo" },
        { "({ m() { return __FUNC__ } }).m()", "m" },
        { "({ get g() { return __FUNC__ } }).g", "g" },
        { "new (class { k() { return __FUNC__ } })().k()", "k" },
        { "(() => __FUNC__)()", "<anonymous>" },
        { "var f = function () { return __FUNC__ }; f()", "<anonymous>" },
        { "function outer() { return (() => __FUNC__)() } outer()", "<anonymous>" },
        { "__FUNC__", "<script>" },
        { "eval('__FUNC__')", "<eval>" },
        { "var l = __LINE__\n;\nl", "2" },
        { "\n\n__LINE__;", "3" },
        { "({ __FILE__: 1 }).__FILE__ + [1].__LINE__", "NaN" },  // property names stay free
        { "try { eval('var __DIR__ = 1') } catch (e) { e.name }", "SyntaxError" },
    };
    for (auto& c : cases) EXPECT_EQ(run_as(ctx, c.src, file, JS_EVAL_TYPE_GLOBAL), c.out) << c.src;
    // The only slash follows the #, so the name has no directory part and __DIR__ is empty.
    EXPECT_EQ(run_as(ctx, "__DIR__", "noslash#a/b", JS_EVAL_TYPE_GLOBAL), "");

    // At the top of a module.
    run_as(ctx, "globalThis.m = __FUNC__", "mod.js", JS_EVAL_TYPE_MODULE);
    EXPECT_EQ(run("m"), "<module>");
}

TEST_F(quickjs_syntax, tuples) {
    // The tag is no element: [foo: 1, 2] has length 2. The conditional [a ? b : c] must stay an
    // array of one element, 2. In the row tagged x, two holes take places 0 and 1, 3 is at 2 and
    // the spread fills 3 and 4, so the length is 5.
    static const struct { const char* src; const char* out; } cases[] = {
        { "var t = [foo: 1, 2]; [t.length, t.tag, Array.isTuple(t), JSON.stringify(t)].join()",
          "2,foo,true,[1,2]" },
        { "var d = Object.getOwnPropertyDescriptor([x: 1], 'tag'); d.writable && d.enumerable && d.configurable",
          "true" },
        { "var e = [foo:]; e.length + e.tag + Array.isTuple(e)", "0footrue" },
        { "var a = 1, b = 2, c = 3, o = [a ? b : c]; o.length + ':' + o[0] + ':' + Array.isTuple(o)",
          "1:2:false" },
        { "var h = [x /* c */\n : , , 3, ...[4, 5]]; [h.length, h.tag, h[2], h[4]].join()", "5,x,3,5" },
        { "try { eval('[\\\\u0061: 1]') } catch (e) { e.name }", "SyntaxError" },  // escaped names are no tag
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

TEST_F(quickjs_syntax, translatable_strings) {
    run("JSX_translateText = (t, k, kind) => t + kind + ':' + k + ':' + JSX_translationFileName");
    // The hook got the text hi, the kind 2 and the key null, and read the file name of the code
    // being compiled.
    EXPECT_EQ(run("eval('@\"hi\"')"), "hi2:null:<input>");
    EXPECT_EQ(run("JSX_translationFileName"), "");
    EXPECT_EQ(run("eval('\\n\\n@\"x\"'); JSX_translationLineNo"), "3");
    EXPECT_EQ(run("try { eval('@5') } catch (e) { e.name + ': ' + e.message }"),
              "SyntaxError: string literal expected");
    EXPECT_EQ(run("try { eval('@`x`') } catch (e) { e.message }"), "string literal expected");
    run("JSX_translateText = () => { throw new RangeError('boom') }");
    EXPECT_EQ(run("try { eval('@\"x\"') } catch (e) { e.name + ': ' + e.message }"), "RangeError: boom");
    // Without a hook the string stays.
    EXPECT_EQ(run("try { JSX_translateText = undefined } catch (e) { e.name }"), "TypeError");
    // The refused undefined has still taken out the throwing hook; if it had stayed, this eval
    // would end in RangeError.
    EXPECT_EQ(run("eval('@\"plain\"')"), "plain");
}

TEST_F(quickjs_syntax, translation_context) {
    EXPECT_EQ(run("eval('/*@ctx*/'); JSX_translationContext"), "ctx");
    EXPECT_EQ(run("eval('/*@*/'); JSX_translationContext"), "");
    std::string long_context = "eval('/*@" + std::string(300, 'a') + "*/'); JSX_translationContext.length";
    EXPECT_EQ(run(long_context.c_str()), "255");
    // Without a text hook a context set in a function outlives it...
    EXPECT_EQ(run("eval('/*@outer*/ function f() { /*@inner*/ }'); JSX_translationContext"), "inner");
    // ...with one it ends with the function.
    run("JSX_translateText = (t) => t");
    EXPECT_EQ(run("eval('/*@outer*/ var g = () => { /*@inner*/ }'); JSX_translationContext"), "outer");
    EXPECT_EQ(run("eval('/*@outer*/ ({ m() { /*@inner*/ } })'); JSX_translationContext"), "outer");

    // A context comment just after a function is read with the function's
    // last token, yet belongs to the code after it.
    run("JSX_translateText = (t) => JSX_translationContext + ':' + t");
    // The hook puts the context in force before the text, so a result tells which comment governed
    // the literal. In the last row the literal inside f gives inner:x and the one after it
    // after:y, joined to inner:xafter:y.
    static const struct { const char* src; const char* out; } cases[] = {
        { "/*@before*/ function f() { return 1; } /*@after*/ @'x'", "after:x" },
        { "/*@before*/ function f() { return 1; } ; /*@after*/ @'x'", "after:x" },
        { "/*@before*/ function f() { /*@inner*/ } @'x'", "before:x" },
        { "/*@before*/ var g = () => 1 /*@after*/ ; @'x'", "after:x" },
        { "/*@before*/ var h = function () {} /*@after*/, k = @'x'; k", "after:x" },
        { "/*@before*/ ({ m() {} /*@after*/, n: @'x' }).n", "after:x" },
        { "function f() { /*@inner*/ return @'x' } /*@after*/ f() + @'y'", "inner:xafter:y" },
    };
    for (auto& c : cases) {
        std::string src = std::string("eval(\"") + c.src + "\")";
        EXPECT_EQ(run(src.c_str()), c.out) << c.src;
    }
}

TEST_F(quickjs_syntax, hook_accessors) {
    EXPECT_EQ(run("var d = Object.getOwnPropertyDescriptor(globalThis, 'JSX_translateNode');"
                  "[typeof d.get, typeof d.set, d.enumerable, d.configurable].join()"),
              "function,function,false,true");
    EXPECT_EQ(run("typeof Object.getOwnPropertyDescriptor(globalThis, 'JSX_translationLineNo').set"), "undefined");
    EXPECT_EQ(run("var tags = {p: 1}; JSX_translateTags = tags; JSX_translateTags === tags"), "true");
    // A refused value empties the slot and throws a real TypeError.
    EXPECT_EQ(run("try { JSX_translateTags = null } catch (e) { (e instanceof TypeError) + ': ' + e.message }"),
              "true: a function or an object is expected");
    EXPECT_EQ(run("typeof JSX_translateTags"), "undefined");
}

// The unit hook of the tests: "px" gives a Length object holding the number
// in thousandths, saturated to the 32-bit range; "bad" throws.
int px_units(JSContext* ctx, const char** cursor, JSValue* result, double number) {
    // The hook returns 0 to decline, with the cursor untouched, or 1 to take the unit, with
    // *result filled. An error counts as taken: the exception is pending and *result is
    // JS_EXCEPTION, so the script gets the RangeError and not an invalid literal.
    if (!strncmp(*cursor, "bad", 3)) {
        JS_ThrowRangeError(ctx, "bad unit");
        *result = JS_EXCEPTION;
        return 1;
    }
    if (strncmp(*cursor, "px", 2)) return 0;
    // The limits are tested on the double, before the cast, because converting an out-of-range
    // double to int32_t is undefined: 1e10px is 1e13 thousandths and becomes 2147483647.
    double thousandths = std::round(number * 1000);
    int32_t v = thousandths >= INT32_MAX ? INT32_MAX
              : thousandths <= INT32_MIN ? INT32_MIN : int32_t(thousandths);
    JSValue obj = JS_NewObject(ctx);
    JS_SetPropertyStr(ctx, obj, "px", JS_NewInt32(ctx, v));
    *result = obj;
    *cursor += 2;
    return 1;
}

TEST_F(quickjs_syntax, unit_literals) {
    JS_SetUnitsFactory(rt, px_units);
    // The number is read in full before the hook sees px, so 0x10px is 16 times 1000. The object
    // is made once, at compile time, which is why two calls of f return the same one. Number and
    // parseFloat do not know px.
    static const struct { const char* src; const char* out; } cases[] = {
        { "JSON.stringify([10px, 1.5px, 0x10px, 1e3px, 1_000px, .5px])",
          R"j([{"px":10000},{"px":1500},{"px":16000},{"px":1000000},{"px":1000000},{"px":500}])j" },
        { "10px.px", "10000" },
        { "1e10px.px", "2147483647" },
        { "typeof 10n + 10n", "bigint10" },
        { "10%3 === 1", "true" },
        { "1e3", "1000" },
        { "function f() { return 10px } f() === f()", "true" },
        { "JSX = (t, a) => a.w.px; <a w=5px/>", "5000" },
        { "Number('10px') + ':' + parseFloat('10px') + ':' + JSON.stringify(JSON.parse('[1]'))", "NaN:10:[1]" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    static const struct { const char* src; const char* out; } errors[] = {
        { "10pxa", "SyntaxError: invalid number literal" },
        { "10q", "SyntaxError: invalid number literal" },
        { "1e", "SyntaxError: invalid number literal" },
        { "1em", "SyntaxError: invalid number literal" },
        { "10bad", "RangeError: bad unit" },
    };
    for (auto& c : errors) EXPECT_EQ(run(c.src), "!" + std::string(c.out)) << c.src;

    // The hook belongs to the runtime, not to one context. With it gone px is an error again,
    // while the n suffix, the engine's own, still works.
    JS_SetUnitsFactory(rt, nullptr);
    EXPECT_EQ(run("10px"), "!SyntaxError: invalid number literal");
    EXPECT_EQ(run("10n + ''"), "10");
}

// The suffixes l and m make big float and big decimal literals in contexts
// that have those classes, after the unit hook has declined the letter.
TEST_F(quickjs_syntax, big_number_literals) {
    EXPECT_EQ(run("1.5l"), "!SyntaxError: invalid number literal");
    EXPECT_EQ(run("1.5m"), "!SyntaxError: invalid number literal");
    JS_AddIntrinsicBigFloat(ctx);
    JS_AddIntrinsicBigDecimal(ctx);
    JS_SetUnitsFactory(rt, px_units);
    // 0x1.8p1l is 1.5 times 2, that is 3, and -2_500e-3l is -2.5. Hex is taken for l but refused
    // for m, and a leading zero as in 010l is refused.
    static const struct { const char* src; const char* out; } cases[] = {
        { "[0.1l + 0.2l, 1l / 3l, 0x1.8p1l, -2_500e-3l].join()",
          "0.30000000000000000000000000000000004,0.3333333333333333333333333333333333,3,-2.5" },
        { "[0.1m + 0.2m, 1.50m, 2m ** 3m].join()", "0.3,1.5,8" },
        { "Object.prototype.toString.call(1l) + Object.prototype.toString.call(1m)",
          "[object BigFloat][object BigDecimal]" },
        { "JSON.stringify(2px)", R"j({"px":2000})j" },
        { "1lx", "!SyntaxError: invalid number literal" },
        { "0x10m", "!SyntaxError: invalid number literal" },
        { "010l", "!SyntaxError: invalid number literal" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

} // namespace
