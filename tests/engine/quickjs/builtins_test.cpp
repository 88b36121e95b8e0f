/*
 * Checks what scripts get back from the array accessors, Array.isTuple, Number.morph, ArrayBuffer
 * comparison and Symbol.tag, then takes values through the C interface. Script results are
 * compared as text, so numbers, booleans and error names are checked alike. The serialisation
 * tests add the big-number intrinsics first, write a value or compiled code to bytes, release the
 * original and read the bytes back, so what is checked must come from the bytes.
 */
#include "engine/quickjs/engine_fixture.h"

using quickjs_builtins = engine;

// Rows share one fixture object, so a row that declares variables uses names of its own.
// Number.morph interpolates and stays between the ends: 10 + (20 - 10) * 0.5 is 15, while factors
// 2 and -1 give 20 and 10. In compare, 200 against 3 must come out positive, which signed bytes
// would get wrong, as 200 would read as -56.
TEST_F(quickjs_builtins, script_results) {
    static const struct { const char* src; const char* out; } cases[] = {
        // first and last
        { "[].first", "undefined" },
        { "[].last", "undefined" },
        { "[4, 5, 6].first + ',' + [4, 5, 6].last", "4,6" },
        { "var a = []; a.last = 5; a.length + ':' + a[0]", "1:5" },
        { "var b = []; b.first = 7; b.length + ':' + b[0]", "1:7" },
        { "var c = [1, 2]; c.first = 9; c.last = 8; c.join()", "9,8" },
        { "'use strict'; try { Object.freeze([1]).first = 2; 'no error' } catch (e) { e.name }", "TypeError" },
        { "try { Object.freeze([1]).last = 2; 'no error' } catch (e) { e.name }", "TypeError" },  // sloppy too
        { "Object.getOwnPropertyDescriptor(Array.prototype, 'first').get.call('xyz')", "x" },
        { "Array.prototype.__lookupGetter__('first').call({length: 2, 0: 'a', 1: 'b'})", "a" },
        { "Object.getOwnPropertyDescriptor(Array.prototype, 'last').enumerable", "false" },
        { "Object.keys([1, 2]).join()", "0,1" },
        // isTuple
        { "Array.isTuple([1])", "false" },
        { "var p = Object.create(Array.prototype); p.tag = 't'; var u = []; Object.setPrototypeOf(u, p); Array.isTuple(u)", "true" },
        { "Array.isTuple()", "false" },
        { "var r = Proxy.revocable([], {}); r.revoke(); try { Array.isTuple(r.proxy) } catch (e) { e.name }", "TypeError" },
        // morph
        { "Number.morph(10, 20, 0.5)", "15" },
        { "Number.morph(10, 20, 2)", "20" },
        { "Number.morph(10, 20, -1)", "10" },
        { "Number.morph(10, 20, NaN)", "NaN" },
        { "Number.morph('1', '3', '0.5')", "2" },
        { "Number.morph.length", "3" },
        // compare
        { "new ArrayBuffer(3).compare(new ArrayBuffer(4))", "-1" },
        { "new ArrayBuffer(4).compare(new ArrayBuffer(3))", "1" },
        { "new Uint8Array([1, 2]).buffer.compare(new Uint8Array([1, 2]).buffer)", "0" },
        { "new Uint8Array([1, 200]).buffer.compare(new Uint8Array([1, 3]).buffer) > 0", "true" },
        { "new ArrayBuffer(0).compare(new ArrayBuffer(0))", "0" },
        { "try { new ArrayBuffer(1).compare({}) } catch (e) { e.message }", "ArrayBuffer expected" },
        { "try { new ArrayBuffer(1).compare() } catch (e) { e.name + ': ' + e.message }", "TypeError: ArrayBuffer expected" },
        { "try { ArrayBuffer.prototype.compare.call(new SharedArrayBuffer(1), new ArrayBuffer(1)) } catch (e) { e.message }", "ArrayBuffer expected" },
        { "'compare' in SharedArrayBuffer.prototype", "false" },
        // Symbol.tag
        { "Symbol.tag.description", "Symbol.tag" },
        { "var d = Object.getOwnPropertyDescriptor(Symbol, 'tag'); d.writable || d.enumerable || d.configurable", "false" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

TEST_F(quickjs_builtins, detached_buffer_is_not_an_array_buffer) {
    JSValue buf = eval("new ArrayBuffer(2)");
    // A detached buffer has length 0, the same as the argument below, so a comparison of lengths
    // and bytes alone would report 0 for equal. The expected message shows that it is refused
    // instead.
    JS_DetachArrayBuffer(ctx, buf);
    set_global("detached", buf);
    EXPECT_EQ(run("try { detached.compare(new ArrayBuffer(0)) } catch (e) { e.message }"), "ArrayBuffer expected");
}

// Big-number literals are constants of compiled code: written with the
// bytecode and read back, they are values again, of their own kind.
TEST_F(quickjs_builtins, big_number_constants_travel_with_bytecode) {
    JS_AddIntrinsicBigFloat(ctx);
    JS_AddIntrinsicBigDecimal(ctx);
    const char* src = "[typeof 1.5l, 1.5l === BigFloat('1.5'), typeof 2.50m, 2.50m, 1.5l + 2n].join()";
    // Compiles without running, so the literals sit as constants in the function object that is
    // written out.
    JSValue fn = JS_Eval(ctx, src, strlen(src), "<bytecode>", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_FALSE(JS_IsException(fn));
    size_t size = 0;
    uint8_t* bytes = JS_WriteObject(ctx, &size, fn, JS_WRITE_OBJ_BYTECODE);
    JS_FreeValue(ctx, fn);
    ASSERT_NE(bytes, nullptr);
    fn = JS_ReadObject(ctx, bytes, size, JS_READ_OBJ_BYTECODE);
    // The bytes can go before the function runs, because reading without the ROM-data flag copies
    // what it needs.
    js_free(ctx, bytes);
    ASSERT_FALSE(JS_IsException(fn));
    // 2.50m prints as 2.5, and 1.5l + 2n mixes a big float with a BigInt to give 3.5.
    EXPECT_EQ(text(JS_EvalFunction(ctx, fn)), "bigfloat,true,bigdecimal,2.5,3.5");
}

// A big float serialised in a context that has BigFloat reads back there,
// and is refused by one that has not, without leaking what was read.
TEST_F(quickjs_builtins, big_numbers_need_their_class_to_be_read) {
    JS_AddIntrinsicBigFloat(ctx);
    JSValue v = eval("BigFloat(2) ** 0.5");
    size_t size = 0;
    uint8_t* bytes = JS_WriteObject(ctx, &size, v, 0);
    JS_FreeValue(ctx, v);
    ASSERT_NE(bytes, nullptr);
    // 34 significant digits come back, about twice what a double holds, so a value squeezed
    // through a double would not match.
    EXPECT_EQ(text(JS_ReadObject(ctx, bytes, size, 0)), "1.414213562373095048801688724209698");
    JSContext* plain = JS_NewContext(rt);
    JSValue r = JS_ReadObject(plain, bytes, size, 0);
    EXPECT_TRUE(JS_IsException(r));
    JSValue e = JS_GetException(plain);
    const char* msg = JS_ToCString(plain, e);
    EXPECT_STREQ(msg, "TypeError: BigFloat is not available in this context");
    JS_FreeCString(plain, msg);
    JS_FreeValue(plain, e);
    JS_FreeContext(plain);
    js_free(ctx, bytes);
}
