#include <cmath>
#include <string>
#include "engine/quickjs/engine_fixture.h"

// A script class whose instances {v: number} add, compare, negate and
// increment through an operator set on their prototype.
namespace {
double v_of(JSContext* ctx, JSValueConst o) {
    double d = NAN;
    if (!JS_IsObject(o)) {
        JS_ToFloat64(ctx, &d, o);
        return d;
    }
    JSValue v = JS_GetPropertyStr(ctx, o, "v");
    JS_ToFloat64(ctx, &d, v);
    JS_FreeValue(ctx, v);
    return d;
}
JSValue make_vec(JSContext* ctx, double v) {
    JSValue g = JS_GetGlobalObject(ctx);
    JSValue ctor = JS_GetPropertyStr(ctx, g, "Vec");
    JSValue arg = JS_NewFloat64(ctx, v);
    JSValue r = JS_CallConstructor(ctx, ctor, 1, &arg);
    JS_FreeValue(ctx, ctor);
    JS_FreeValue(ctx, g);
    return r;
}
JSValue vec_add(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return make_vec(ctx, v_of(ctx, argv[0]) + v_of(ctx, argv[1]));
}
JSValue vec_eq(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return JS_NewBool(ctx, v_of(ctx, argv[0]) == v_of(ctx, argv[1]));
}
JSValue vec_less(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return JS_NewBool(ctx, v_of(ctx, argv[0]) < v_of(ctx, argv[1]));
}
JSValue vec_neg(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return make_vec(ctx, -v_of(ctx, argv[0]));
}
JSValue vec_inc(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return make_vec(ctx, v_of(ctx, argv[0]) + 1);
}
// The kinds of the operands the set's function got.
JSValue vec_kinds(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    std::string s = std::string(JS_IsObject(argv[0]) ? "object" : JS_IsNumber(argv[0]) ? "number" : "other") + "," +
                    (JS_IsObject(argv[1]) ? "object" : JS_IsNumber(argv[1]) ? "number" : "other");
    return JS_NewString(ctx, s.c_str());
}
JSValue vec_throw(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_ThrowRangeError(ctx, "no division");
}

const JSCFunctionListEntry vec_ops[] = {
    JS_CFUNC_DEF("+", 2, vec_add),
    JS_CFUNC_DEF("==", 2, vec_eq),
    JS_CFUNC_DEF("<", 2, vec_less),
    JS_CFUNC_DEF("neg", 1, vec_neg),
    JS_CFUNC_DEF("++", 1, vec_inc),
    JS_CFUNC_DEF("/", 2, vec_throw),
    JS_CFUNC_DEF("-", 2, vec_kinds),
};
} // namespace

class quickjs_operators : public engine {
protected:
    void SetUp() override {
        engine::SetUp();
        JS_FreeValue(ctx, eval("globalThis.Vec = function Vec(v) { this.v = v }; "
                               "Vec.prototype.toString = function () { return 'Vec(' + this.v + ')' }"));
        JSValue ctor = global("Vec");
        JSValue proto = JS_GetPropertyStr(ctx, ctor, "prototype");
        EXPECT_EQ(JS_SetOperatorsList(ctx, proto, vec_ops, sizeof vec_ops / sizeof vec_ops[0]), 0);
        JS_FreeValue(ctx, proto);
        JS_FreeValue(ctx, ctor);
    }
};

TEST_F(quickjs_operators, objects_with_a_set_dispatch_to_it) {
    static const struct { const char* src; const char* out; } cases[] = {
        { "var a = new Vec(1), b = new Vec(2); String(a + b)", "Vec(3)" },
        { "String(a + 10)", "Vec(11)" },
        { "String(10 + a)", "Vec(11)" },                 // the right operand's set serves too
        { "var s = new Vec(0); s += a; s += a; String(s)", "Vec(2)" },
        { "[a == new Vec(1), a == b, a != b, a != new Vec(1)].join()", "true,false,true,false" },
        { "[a < b, a > b, a <= b, a >= b, a <= new Vec(1), a >= new Vec(1)].join()", "true,false,true,false,true,true" },
        { "String(-a)", "Vec(-1)" },
        { "var c = new Vec(5); var old = c++; String(old) + ' ' + String(c)", "Vec(5) Vec(6)" },
        { "var d = new Vec(5); String(++d)", "Vec(6)" },
        { "try { a / b } catch (e) { e.name + ': ' + e.message }", "RangeError: no division" },
        { "a === new Vec(1)", "false" },                  // strict equality is never overloaded
        // a number, string or boolean beside a set reaches it: converted to a
        // number for numeric operators, as it is for + == <
        { "a - '3'", "object,number" },
        { "true - a", "number,object" },
        { "a - b", "object,object" },
        { "String(a + 'x')", "Vec(NaN)" },
        { "String(a + '5')", "Vec(6)" },
        { "[a == 1, a == '1', 2 > a, a > '0'].join()", "true,true,true,true" },
        // operators the sets lack are errors
        { "try { a * 1 } catch (e) { e.name + ': ' + e.message }", "TypeError: operator *: no function defined" },
        { "try { 1 % a } catch (e) { e.message }", "operator %: no function defined" },
        { "try { a >>> b } catch (e) { e.message }", "operator >>>: no function defined" },
        { "try { ~a } catch (e) { e.name + ': ' + e.message }", "TypeError: no overloaded operator ~" },
        { "try { +a } catch (e) { e.message }", "no overloaded operator pos" },
        { "var e1 = new Vec(1); try { e1-- } catch (e) { e.message }", "no overloaded operator --" },
        { "(function () { var l = new Vec(1); try { --l } catch (e) { return e.message } })()", "no overloaded operator --" },
        // null, undefined, big ints and objects without a set leave the usual meaning
        { "a + null", "Vec(1)null" },
        { "a + {}", "Vec(1)[object Object]" },
        { "[a == null, a != undefined].join()", "false,true" },
        // primitives and objects without a set are unchanged
        { "1 + 2", "3" },
        { "'a' + 'b' + 1", "ab1" },
        { "String(2n ** 64n + 1n)", "18446744073709551617" },
        { "({ valueOf() { return 4 } }) + 1", "5" },
        { "[1] + 1", "11" },
        { "({ valueOf() { return 1 } }) < ({ valueOf() { return 2 } })", "true" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

// x++ and x-- on values without a set, in a runtime that has sets: numbers
// step as numbers, other values are converted first, and the old value is
// the converted one.
TEST_F(quickjs_operators, plain_values_step_beside_sets) {
    static const struct { const char* src; const char* out; } cases[] = {
        { "var i = 5, o = i++; [o, i].join()", "5,6" },
        { "var m = 2147483647, o = m++; [o, m].join()", "2147483647,2147483648" },
        { "var m2 = -2147483648; m2--; m2", "-2147483649" },
        { "(function () { let f = 1.5; const o = f--; return [o, f].join() })()", "1.5,0.5" },
        { "var z = -0, o = z--; [Object.is(o, -0), z].join()", "true,-1" },
        { "var s = '5', o = s++; [typeof o, o, s].join()", "number,5,6" },
        { "var w = 'x'; w++; w", "NaN" },
        { "var t = true, n = null, u; t++; n--; u++; [t, n, u].join()", "2,-1,NaN" },
        { "var g = 2n ** 64n, o = g++; [o, g].join()", "18446744073709551616,18446744073709551617" },
        { "(function () { let k = 0n; k--; k--; return String(k) })()", "-2" },
        { "var v = { valueOf() { return 7 } }, o = v++; [o, v].join()", "7,8" },
        { "var y = Symbol(); try { y++ } catch (e) { e.name }", "TypeError" },
        { "(function () { let c = 0; for (let i = 0; i < 5; i++) c += i; return c })()", "10" },
        // mixed numbers beside a set: the fast path for two floats, then the rest
        { "[1.5 * 2.5, 7 % 2.5, 2 ** 0.5 * 2 ** 0.5 > 1.99, 2n ** 3n * -1n].join()", "3.75,2,true,-8" },
        { "var a = new Vec(1); a - 1.5", "object,number" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

TEST_F(quickjs_operators, invalid_sets_and_targets) {
    static const JSCFunctionListEntry bad[] = { JS_PROP_INT32_DEF("+", 1, JS_PROP_C_W_E) };
    JSValue target = eval("({})");
    EXPECT_EQ(JS_SetOperatorsList(ctx, target, bad, 1), -1);
    EXPECT_EQ(text(JS_GetException(ctx)), "TypeError: operator '+': not a function");
    set_global("t", target);
    EXPECT_EQ(run("Object.getOwnPropertySymbols(t).length"), "0");

    EXPECT_EQ(JS_SetOperatorsList(ctx, JS_NewInt32(ctx, 1), vec_ops, 1), 0);
    EXPECT_FALSE(JS_HasException(ctx));

    // A second set on the same prototype is refused: the first stays.
    JSValue ctor = global("Vec");
    JSValue proto = JS_GetPropertyStr(ctx, ctor, "prototype");
    EXPECT_EQ(JS_SetOperatorsList(ctx, proto, vec_ops, 1), -1);
    JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeValue(ctx, proto);
    JS_FreeValue(ctx, ctor);
    EXPECT_EQ(run("String(new Vec(1) + new Vec(1))"), "Vec(2)");
}

TEST_F(quickjs_operators, dispatch_can_be_turned_off_per_context) {
    JS_EnableBignumExt(ctx, 0);
    EXPECT_EQ(run("String(new Vec(1) + 1)"), "Vec(1)1");
    JS_AddIntrinsicOperators(ctx);
    JS_EnableBignumExt(ctx, 1);
    EXPECT_EQ(run("String(new Vec(1) + 1)"), "Vec(2)");
}

// Until a runtime makes its first operator set, arithmetic on objects skips
// looking for one; objects used that way before the set exists dispatch to
// it once it is made.
TEST_F(engine, a_set_made_late_serves_objects_used_before_it) {
    EXPECT_EQ(run("globalThis.Vec = function Vec(v) { this.v = v }; "
                  "Vec.prototype.toString = function () { return 'Vec(' + this.v + ')' }; "
                  "var a = new Vec(1), b = a; "
                  "[String(a + 1), a == null, a == b, a < b].join()"),
              "Vec(1)1,false,true,false");
    JSValue ctor = global("Vec");
    JSValue proto = JS_GetPropertyStr(ctx, ctor, "prototype");
    EXPECT_EQ(JS_SetOperatorsList(ctx, proto, vec_ops, sizeof vec_ops / sizeof vec_ops[0]), 0);
    JS_FreeValue(ctx, proto);
    JS_FreeValue(ctx, ctor);
    EXPECT_EQ(run("[String(a + 1), a == new Vec(1), String(-a)].join()"), "Vec(2),true,Vec(-1)");
    EXPECT_EQ(run("var old = b++; String(old) + ' ' + String(b)"), "Vec(1) Vec(2)");
}
