/*
 * Pins down the C interface of the script engine as its host uses it: evaluation, arrays, property
 * access, atoms, contexts, serialised objects and prepared strings. Most tests build a value from
 * script source through the fixture's runtime and context, call one C function on it, and compare
 * the answer with what a script would see. Two groups make runtimes with their own allocators, to
 * watch block sizes or to count memory. Ownership runs through everything: values, atoms and
 * buffers handed out must be freed here unless a call took them over, and a raised exception must
 * be fetched before the next check for one.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>
#include "engine/quickjs/engine_fixture.h"

using quickjs_api = engine;

namespace {
// Fetches the pending exception, which also clears it, and returns its stack as text. The marker
// itself holds no reference and needs no freeing.
std::string stack_of(JSContext* ctx, JSValue exception_marker) {
    EXPECT_TRUE(JS_IsException(exception_marker));
    JSValue err = JS_GetException(ctx);
    JSValue stack = JS_GetPropertyStr(ctx, err, "stack");
    JS_FreeValue(ctx, err);
    const char* s = JS_ToCString(ctx, stack);
    // The conversion may fail and give null, which a std::string must not be built from.
    std::string out = s ? s : "";
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, stack);
    return out;
}
} // namespace

TEST_F(quickjs_api, eval2_counts_lines_from_the_first_line) {
    const char* later = "\n\nthrow new Error('x')";
    // The throw stands after two line breaks, so with a first line of 100 it is reported at 102.
    std::string s = stack_of(ctx, JS_Eval2(ctx, later, strlen(later), "f.js", JS_EVAL_TYPE_GLOBAL, 100));
    EXPECT_NE(s.find("f.js:102"), std::string::npos) << s;
    const char* first = "throw new Error('x')";
    s = stack_of(ctx, JS_Eval2(ctx, first, strlen(first), "f.js", JS_EVAL_TYPE_GLOBAL, 100));
    EXPECT_NE(s.find("f.js:100"), std::string::npos) << s;
    // Syntax errors count lines in the same way: the stray bracket is on the second line, 10 + 1 =
    // 11.
    const char* bad = "\n)";
    s = stack_of(ctx, JS_Eval2(ctx, bad, strlen(bad), "f.js", JS_EVAL_TYPE_GLOBAL, 10));
    EXPECT_NE(s.find("f.js:11"), std::string::npos) << s;
}

TEST_F(quickjs_api, top_level_functions_are_named_by_their_kind) {
    EXPECT_NE(run("new Error().stack").find("at <script>"), std::string::npos);
    // Direct and indirect eval run in different scopes but carry the same name in the stack.
    EXPECT_NE(run("eval('new Error().stack')").find("at <eval>"), std::string::npos);
    EXPECT_NE(run("(0, eval)('new Error().stack')").find("at <eval>"), std::string::npos);
    // Evaluating a module does not give back the value of its last expression, so the stack is
    // left in a global for the next line to read.
    JS_FreeValue(ctx, eval("globalThis.s = new Error().stack", JS_EVAL_TYPE_MODULE));
    EXPECT_NE(run("s").find("at <module>"), std::string::npos) << run("s");
}

TEST_F(quickjs_api, fast_arrays) {
    JSValue a = JS_NewFastArray(ctx, 0, nullptr);
    set_global("a", a);
    // An array made with no items must still be able to grow, both by push and by storing at its
    // length.
    EXPECT_EQ(run("a.push(1); a.length"), "1");
    EXPECT_EQ(run("a[a.length] = 2; a.length"), "2");

    JSValue three[] = { JS_NewInt32(ctx, 1), JS_NewInt32(ctx, 2), JS_NewInt32(ctx, 3) };
    JSValue b = JS_NewFastArray(ctx, 3, three);
    JSValue* items = nullptr;
    uint32_t count = 0;
    // The pointer leads into the array's own storage, so it is good only while the array lives and
    // does not change its size.
    EXPECT_TRUE(JS_GetFastArray(ctx, b, &items, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(JS_VALUE_GET_INT(items[2]), 3);
    JS_FreeValue(ctx, b);

    // Without values: undefined items of the length asked, for the host to
    // fill in place; the array then behaves as one made from the values.
    JSValue c = JS_NewFastArray(ctx, 3, nullptr);
    ASSERT_TRUE(JS_GetFastArray(ctx, c, &items, &count));
    EXPECT_EQ(count, 3u);
    // Writing straight into the slot is fine here because undefined holds no reference that would
    // have to be freed first.
    items[1] = JS_NewInt32(ctx, 5);
    set_global("c", c);
    // The unfilled items are present and undefined, not holes. push returns the new length 4, and
    // join writes undefined as empty text, which gives ",5,,6".
    EXPECT_EQ(run("[c.length, typeof c[0], c[1], 1 in c, c.push(6), c.join()].join('|')"), "3|undefined|5|true|4|,5,,6");

    JSValue o = eval("({})");
    // 7 is a marker: a refusal must leave the count unwritten.
    count = 7;
    EXPECT_FALSE(JS_GetFastArray(ctx, o, &items, &count));
    EXPECT_EQ(count, 7u);
    JS_FreeValue(ctx, o);
}

namespace {
// Blocks of exactly the size asked, with no usable size to report: the
// engine then adds no room of the allocator's to an array's capacity, and
// the blocks it asks for follow its own growth steps whatever was allocated
// before. The opaque value is the largest block asked for.
void note_size(JSMallocState* s, size_t n) {
    // The state's opaque pointer is the size_t given to JS_NewRuntime2, so each runtime reports to
    // its own counter.
    auto* largest = static_cast<size_t*>(s->opaque);
    *largest = std::max(*largest, n);
}
void* exact_malloc(JSMallocState* s, size_t n) {
    note_size(s, n);
    return malloc(n);
}
void exact_free(JSMallocState*, void* p) { free(p); }
void* exact_realloc(JSMallocState* s, void* p, size_t n) {
    // The engine expects a resize to zero to free the block and give null, while the C library's
    // own behaviour for size 0 varies.
    if (n == 0) {
        free(p);
        return nullptr;
    }
    note_size(s, n);
    return realloc(p, n);
}
} // namespace

// An array grows by half its capacity at a time, as in the unpatched engine:
// 10,001 items stored one by one take 12,138 slots, however they are stored.
// A larger step costs every script that builds a long array.
TEST(quickjs_arrays, grow_by_half_their_capacity) {
    // The last entry, the usable-size function, is null, so the engine cannot learn of spare room
    // in a block.
    static const JSMallocFunctions exact = { exact_malloc, exact_free, exact_realloc, nullptr };
    // The three sources reach the same length by different routes: a fill of a preset length,
    // push, and storing by index.
    for (const char* fill : { "new Array(n).fill(false)",
                              "var a = []; for (var i = 0; i < n; i++) a.push(i); a",
                              "var a = []; for (var i = 0; i < n; i++) a[i] = i; a" }) {
        size_t largest = 0;
        JSRuntime* rt = JS_NewRuntime2(&exact, &largest);
        JSContext* ctx = JS_NewContext(rt);
        std::string src = std::string("var n = 10001; ") + fill + ".length";
        JSValue v = JS_Eval(ctx, src.data(), src.size(), "<test>", JS_EVAL_TYPE_GLOBAL);
        int32_t length = 0;
        EXPECT_EQ(JS_ToInt32(ctx, &length, v), 0) << fill;
        EXPECT_EQ(length, 10001) << fill;
        // Each step multiplies the capacity by 3/2 and rounds down: 5395 gives 8092, still short
        // of 10001, and 8092 gives 12138. The array's block is the largest that the run asks for,
        // so the largest request shows the final capacity.
        EXPECT_EQ(largest, 12138 * sizeof(JSValue)) << fill;
        JS_FreeValue(ctx, v);
        // The value goes before its context and the context before the runtime, since each needs
        // the next in order to be freed.
        JS_FreeContext(ctx);
        JS_FreeRuntime(rt);
    }
}

// In these cases an array is a tuple when its prototype carries a tag, and a proxy counts as plain
// when its target does.
TEST_F(quickjs_api, tuples_and_plain_objects) {
    static const struct { const char* src; int tuple; bool plain; } cases[] = {
        { "var t = [1]; Object.setPrototypeOf(t, Object.assign(Object.create(Array.prototype), {tag: 'p'})); t", 1, false },
        { "[1]", 0, false },
        { "({})", 0, true },
        { "new Proxy([], {})", 0, false },
        { "new Proxy({}, {})", 0, true },
        { "new Map()", 0, false },
    };
    for (auto& c : cases) {
        // The first case also leaves its array in the global t, which the tag check after the loop
        // reads.
        JSValue v = eval(c.src);
        EXPECT_EQ(JS_IsTuple(ctx, v), c.tuple) << c.src;
        EXPECT_EQ(!!JS_IsObjectPlain(ctx, v), c.plain) << c.src;
        JS_FreeValue(ctx, v);
    }
    JSValue t = global("t");
    EXPECT_EQ(text(JS_GetTupleTag(ctx, t)), "p");
    JS_FreeValue(ctx, t);

    JSValue revoked = eval("var r = Proxy.revocable([], {}); r.revoke(); r.proxy");
    // Asking about a revoked proxy throws, so the answer has a third value, -1. Using it directly
    // as a condition would read the error as yes.
    EXPECT_EQ(JS_IsTuple(ctx, revoked), -1);
    EXPECT_TRUE(JS_HasException(ctx));
    // The first error is taken out here, so that the next check can only see the one raised by
    // JS_IsObjectPlain.
    JS_FreeValue(ctx, JS_GetException(ctx));
    // This function has no separate error answer: false comes with a pending exception, which the
    // caller has to look for.
    EXPECT_FALSE(JS_IsObjectPlain(ctx, revoked));
    EXPECT_TRUE(JS_HasException(ctx));  // the revoked-proxy error stays pending
    JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeValue(ctx, revoked);
}

// The one-walk read of an object's own data gives what the list of names
// and a read of each would give, or refuses the object as a whole.
TEST_F(quickjs_api, own_data_properties_match_the_names_and_reads) {
    // Each case gives the expected pairs or "refused", with room for 8 properties unless it says
    // otherwise. With room for 2, an object of three properties is refused as a whole and not cut
    // short, while one of exactly two is read.
    static const struct { const char* src; const char* expect; int max = 8; } cases[] = {
        { "({a: 1, b: 'x', c: {d: 2}})", "a=1 b=x c=[object Object]" },
        { "var o = {a: 1, b: 2, c: 3}; delete o.b; o.d = 4; o", "a=1 c=3 d=4" },
        { "var o = {a: 1, [Symbol('s')]: 2}; Object.defineProperty(o, 'h', {value: 3, enumerable: false}); o", "a=1" },
        { "Object.defineProperty({a: 1}, 'g', {get() { return 2 }, enumerable: false})", "a=1" },
        { "new (class P { constructor() { this.x = 1 } })", "x=1" },
        { "({})", "" },
        { "({a: 1, get g() { return 2 }})", "refused" },
        { "({a: 1, 1: 'one'})", "refused" },
        { "[1, 2]", "refused" },
        { "new Proxy({a: 1}, {})", "refused" },
        { "new Map([[1, 2]])", "refused" },
        { "({a: 1, b: 2, c: 3})", "refused", 2 },
        { "({a: 1, b: 2})", "a=1 b=2", 2 },
    };
    for (auto& c : cases) {
        JSValue obj = eval(c.src);
        // Both arrays hold eight entries, the largest max in the table, so the call cannot write
        // past them.
        JSAtom atoms[8];
        JSValue values[8];
        // Gives the number of properties read, or a negative number for a refusal. After a refusal
        // there is nothing to free, so the loop below does not run.
        int n = JS_GetOwnDataProperties(ctx, obj, atoms, values, c.max);
        std::string got = n < 0 ? "refused" : "";
        for (int i = 0; i < n; ++i) {
            const char* name = JS_AtomToCString(ctx, atoms[i]);
            got += (i ? " " : "") + std::string(name) + "=" + text(values[i]); // text frees the value
            JS_FreeCString(ctx, name);
            JS_FreeAtom(ctx, atoms[i]);
        }
        EXPECT_EQ(got, c.expect) << c.src;
        if (n >= 0) { // the same names, in the same order, as the general list
            JSPropertyEnum* tab = nullptr;
            uint32_t count = 0;
            ASSERT_EQ(JS_GetOwnPropertyNames(ctx, &tab, &count, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY), 0);
            EXPECT_EQ(count, uint32_t(n)) << c.src;
            for (uint32_t i = 0; i < count; ++i) {
                // The guard keeps a longer general list from reading entries that were never
                // filled. The atoms were released above, but here they are only compared as
                // numbers, and the object still holds the names.
                if (i < uint32_t(n)) EXPECT_EQ(tab[i].atom, atoms[i]) << c.src;
                JS_FreeAtom(ctx, tab[i].atom);
            }
            js_free(ctx, tab);
        }
        JS_FreeValue(ctx, obj);
    }
    JSAtom atom;
    JSValue value;
    // A value that is no object is refused too, without touching the output.
    EXPECT_EQ(JS_GetOwnDataProperties(ctx, JS_NewInt32(ctx, 1), &atom, &value, 1), -1);
}

// An object takes a model's properties in one step only when the outcome is
// what defining the names in turn would give; after that it and the model
// change apart.
TEST_F(quickjs_api, own_data_properties_set_from_a_model) {
    // The names are what the caller wants to set, parted by spaces; taken says whether the
    // one-step path may be used. The model must match them in count and order and have only
    // ordinary data properties, and the object must be empty, extensible and share the model's
    // prototype.
    static const struct { const char* obj; const char* model; const char* names; bool taken; } cases[] = {
        { "({})", "({a: 0, b: 0})", "a b", true },
        { "var P = {}; Object.create(P)", "Object.create(P, {a: {value: 0, writable: true, enumerable: true, configurable: true}})", "a", true },
        { "({})", "({})", "", true },
        { "({x: 1})", "({a: 0})", "a", false },              // the object has a property already
        { "({})", "({b: 0, a: 0})", "a b", false },           // names in another order
        { "({})", "({a: 0})", "a b", false },                 // another count
        { "({})", "({a: 0, get b() { return 1 }})", "a b", false },
        { "({})", "Object.defineProperty({a: 0}, 'b', {value: 0, enumerable: false, writable: true, configurable: true})", "a b", false },
        { "Object.create(null)", "({a: 0})", "a", false },    // another prototype
        { "({})", "var m = {a: 0, b: 0, c: 0}; delete m.c; m", "a b", false },
        { "Object.preventExtensions({})", "({a: 0})", "a", false },
        { "[]", "({a: 0})", "a", false },
        { "({})", "[0]", "0", false },
    };
    for (auto& c : cases) {
        JSValue obj = eval(c.obj), model = eval(c.model);
        ASSERT_FALSE(JS_IsException(obj) || JS_IsException(model)) << c.obj << " " << c.model;
        std::vector<JSAtom> atoms;
        std::vector<JSValue> values;
        std::string names = c.names;
        // Splits at the spaces. For "a b" the names start at 0 and 2, and the next start, 4, ends
        // the loop. An empty string gives no names, which tests the call with a count of 0.
        for (size_t at = 0; at < names.size();) {
            size_t end = std::min(names.find(' ', at), names.size());
            atoms.push_back(JS_NewAtomLen(ctx, names.data() + at, end - at));
            values.push_back(JS_NewString(ctx, ("v" + names.substr(at, end - at)).c_str()));
            at = end + 1;
        }
        int r = JS_SetOwnDataProperties(ctx, obj, model, atoms.data(), values.data(), int(atoms.size()));
        EXPECT_EQ(r == 0, c.taken) << c.obj << " " << c.model;
        // On success the object owns the values. On a refusal they still belong to the caller and
        // have to be freed here, or they would leak.
        if (r != 0)
            for (JSValue v : values) JS_FreeValue(ctx, v); // not taken
        // The atoms are only borrowed by the call, so they are freed whatever it answered.
        for (JSAtom a : atoms) JS_FreeAtom(ctx, a);
        JS_FreeValue(ctx, obj);
        JS_FreeValue(ctx, model);
    }

    set_global("obj", JS_NewObject(ctx));
    set_global("other", JS_NewObject(ctx));
    ASSERT_EQ(run("var model = {a: 0, b: 0}; 1"), "1");
    JSValue model = global("model");
    JSAtom atoms[2] = { JS_NewAtom(ctx, "a"), JS_NewAtom(ctx, "b") };
    for (const char* name : { "obj", "other" }) {
        JSValue target = global(name);
        // Fresh values are made for each target because a successful call takes them, while the
        // atoms serve both rounds.
        JSValue values[2] = { JS_NewString(ctx, name), JS_NewInt32(ctx, 2) };
        ASSERT_EQ(JS_SetOwnDataProperties(ctx, target, model, atoms, values, 2), 0);
        JS_FreeValue(ctx, target);
    }
    // The model keeps its zeros: it lends the names and their layout, not its values.
    EXPECT_EQ(run("JSON.stringify([obj, other, model])"), R"([{"a":"obj","b":2},{"a":"other","b":2},{"a":0,"b":0}])");
    // After the shared start, each object is changed in a different way: one gains and loses a
    // property, the other is written to and frozen. None of it may show in another object.
    EXPECT_EQ(run("obj.c = 3; delete obj.a; other.b = 5; Object.freeze(other); JSON.stringify([obj, other, model])"),
        R"([{"b":2,"c":3},{"a":"other","b":5},{"a":0,"b":0}])");
    // Tests the other direction: the model can still gain z, and neither the freezing nor the new
    // name crosses over.
    EXPECT_EQ(run("model.z = 1; Object.isFrozen(other) && !Object.isFrozen(model) && !('z' in other) && Object.keys(model).join()"),
        "a,b,z");
    JS_FreeAtom(ctx, atoms[0]);
    JS_FreeAtom(ctx, atoms[1]);
    JS_FreeValue(ctx, model);
}

// Two closures from one function literal have the same origin even though they are different
// objects. Two literals with equal text do not, and neither do bound functions, generators from
// separate literals or plain numbers.
TEST_F(quickjs_api, functions_of_same_origin) {
    static const struct { const char* src; bool same; } cases[] = {
        { "var mk = () => () => 1; [mk(), mk()]", true },
        { "[function () { return 1 }, function () { return 1 }]", false },
        { "[Math.max, Math.min]", true },          // native functions of one realm
        { "var f = function () {}; [f.bind(null), f.bind(null)]", false },
        { "[function* () {}, function* () {}]", false },
        { "[1, 1]", false },
    };
    for (auto& c : cases) {
        JSValue pair = eval(c.src);
        JSValue a = JS_GetPropertyUint32(ctx, pair, 0), b = JS_GetPropertyUint32(ctx, pair, 1);
        // The C function answers with an int, and the double negation turns any non-zero answer
        // into true for the comparison.
        EXPECT_EQ(!!JS_AreFunctionsOfSameOrigin(ctx, a, b), c.same) << c.src;
        JS_FreeValue(ctx, a);
        JS_FreeValue(ctx, b);
        JS_FreeValue(ctx, pair);
    }
}

// Only classes and constructors written in script give a name; plain objects, built-in classes and
// primitives give undefined.
TEST_F(quickjs_api, user_class_names) {
    static const struct { const char* src; const char* name; } cases[] = {
        { "({})", "undefined" },
        { "new (class Foo {})", "Foo" },
        { "function Bar() {}; new Bar", "Bar" },
        { "new Map()", "undefined" },
        { "5", "undefined" },
    };
    for (auto& c : cases) {
        JSValue v = eval(c.src);
        EXPECT_EQ(text(JS_GetUserObjectClassName(ctx, v)), c.name) << c.src;
        JS_FreeValue(ctx, v);
    }
    // An arrow function cannot be a constructor, so it has no class name either.
    JSValue arrow = eval("() => 1");
    EXPECT_EQ(text(JS_GetUserClassName(ctx, arrow)), "undefined");
    JS_FreeValue(ctx, arrow);
}

TEST_F(quickjs_api, dates_keep_their_time_value) {
    // A Date made in script drops the fraction of its time value, while this call keeps 1.5 as
    // given.
    JSValue d = JS_NewDate(ctx, 1.5);
    double t = 0;
    EXPECT_TRUE(JS_IsDate(ctx, d, &t));
    EXPECT_EQ(t, 1.5);
    JSValue proto = JS_GetPrototypeOfDate(ctx);
    JSValue dproto = JS_GetPrototype(ctx, d);
    // The prototype handed out must be the very object that dates use, so identity is compared and
    // not just contents.
    EXPECT_TRUE(JS_AreTheSame(ctx, proto, dproto));
    JS_FreeValue(ctx, proto);
    JS_FreeValue(ctx, dproto);
    JS_FreeValue(ctx, d);

    JSValue invalid = eval("new Date(NaN)");
    // An invalid date is still a date: the answer is true and the NaN is in the time value, so
    // callers have to check both.
    EXPECT_TRUE(JS_IsDate(ctx, invalid, &t));
    EXPECT_TRUE(std::isnan(t));
    JS_FreeValue(ctx, invalid);
    JSValue obj = eval("({})");
    EXPECT_FALSE(JS_IsDate(ctx, obj, &t));
    JS_FreeValue(ctx, obj);
}

TEST_F(quickjs_api, numbers_keep_their_observable_kind) {
    JSValue i = JS_NewFloat64(ctx, 3.0);
    // A whole number that fits is stored as an integer, so host code must not expect the float tag
    // after JS_NewFloat64.
    EXPECT_EQ(JS_VALUE_GET_TAG(i), JS_TAG_INT);
    JSValue mz = JS_NewFloat64(ctx, -0.0);
    // Minus zero has to stay a float, because an integer zero has no sign and 1 / x would change
    // from -Infinity to Infinity.
    EXPECT_EQ(JS_VALUE_GET_TAG(mz), JS_TAG_FLOAT64);
    EXPECT_TRUE(std::signbit(JS_VALUE_GET_FLOAT64(mz)));
    // A NaN with extra bits set. It must come out as the plain NaN, so that the bits of a host's
    // number cannot be mistaken for something else.
    uint64_t payload = 0x7ff8000000001234ull;
    double odd_nan;
    memcpy(&odd_nan, &payload, sizeof odd_nan);
    JSValue n = JS_NewFloat64(ctx, odd_nan);
    double back = JS_VALUE_GET_FLOAT64(n), canonical = NAN;
    // The bytes are compared because a NaN is never equal to itself.
    EXPECT_EQ(memcmp(&back, &canonical, sizeof back), 0);
    // An ordinary fraction, the largest double and the smallest positive one must all come back
    // unchanged.
    for (double d : { 1.5, DBL_MAX, 4.9406564584124654e-324 }) {
        double r = 0;
        JS_ToFloat64(ctx, &r, JS_NewFloat64(ctx, d));
        EXPECT_EQ(r, d);
    }
}

TEST_F(quickjs_api, read_object_reports_what_is_left) {
    JSValue v = eval("({a: [1, 'two', 3.5], b: {c: null}})");
    size_t len = 0;
    uint8_t* buf = JS_WriteObject(ctx, &len, v, 0);
    JS_FreeValue(ctx, v);
    ASSERT_NE(buf, nullptr);
    std::vector<uint8_t> bytes(buf, buf + len);
    js_free(ctx, buf);
    // Seven bytes of other data are added after the object, so the reader has to stop by itself
    // and report 7 left.
    bytes.resize(len + 7, 0xEE);

    size_t rest = 0;
    JSValue back = JS_ReadObject2(ctx, bytes.data(), bytes.size(), 0, &rest);
    EXPECT_EQ(rest, 7u);
    set_global("back", back);
    EXPECT_EQ(run("JSON.stringify(back)"), R"({"a":[1,"two",3.5],"b":{"c":null}})");

    // Every truncation, and a flipped byte at every place, fails cleanly or
    // reads some value; none crashes.
    for (size_t cut = 0; cut < len; ++cut) {
        JSValue r = JS_ReadObject2(ctx, bytes.data(), cut, 0, &rest);
        EXPECT_TRUE(JS_IsException(r)) << cut;
        // Even after a failure the count of bytes left must make sense: it cannot exceed what was
        // given.
        EXPECT_LE(rest, cut);
        JS_FreeValue(ctx, JS_GetException(ctx));
    }
    for (size_t at = 0; at < len; ++at) {
        // The copy leaves out the seven added bytes, so each flip falls inside the object's own
        // data.
        std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + len);
        bad[at] ^= 0x5A;
        JSValue r = JS_ReadObject2(ctx, bad.data(), bad.size(), 0, &rest);
        // Either outcome is accepted, but each leaves something to free: the pending exception or
        // the value that was read.
        if (JS_IsException(r)) JS_FreeValue(ctx, JS_GetException(ctx));
        else JS_FreeValue(ctx, r);
    }
}

// A read that fails part way frees everything it made: the runtime holds as
// many allocations after each failed read of a cut-short value as before.
TEST_F(quickjs_api, a_failed_read_frees_what_it_read) {
    // The values cover what a read may have half built: big integers, strings, nested arrays and
    // objects, boxed values, typed arrays with their buffers, and compiled code.
    static const struct { const char* src; int flags; } values[] = {
        { "7n ** 30n", 0 },
        { "-(2n ** 200n)", 0 },
        { "'text'.repeat(9) + '\\u2028'", 0 },
        { "[1, 'two', [3.5], {four: 4n ** 40n, five: null}]", 0 },
        { "({a: {b: [true, 'x']}, c: new Date(5), d: Object(7n ** 30n), e: Object('s')})", 0 },
        { "[new Uint16Array([1, 2, 3]), new ArrayBuffer(9), new Float64Array(new ArrayBuffer(24), 8)]", 0 },
        { "(function () { const b = 12345678901234567890123n; return [b, `t${b}`, {k: 'v'}] })",
          JS_EVAL_FLAG_COMPILE_ONLY },
    };
    for (const auto& v : values) {
        // With the compile-only flag the source is not run, so the value is the compiled code
        // itself; it needs the bytecode flags for both writing and reading.
        JSValue val = eval(v.src, JS_EVAL_TYPE_GLOBAL | v.flags);
        ASSERT_FALSE(JS_IsException(val)) << v.src;
        int rw = v.flags ? JS_WRITE_OBJ_BYTECODE : 0, rd = v.flags ? JS_READ_OBJ_BYTECODE : 0;
        size_t len = 0;
        uint8_t* buf = JS_WriteObject(ctx, &len, val, rw);
        JS_FreeValue(ctx, val);
        ASSERT_NE(buf, nullptr) << v.src;
        std::vector<uint8_t> bytes(buf, buf + len);
        js_free(ctx, buf);

        // The complete bytes must read well first; otherwise the failures below would say nothing
        // about the cuts.
        JSValue whole = JS_ReadObject(ctx, bytes.data(), len, rd);
        EXPECT_FALSE(JS_IsException(whole)) << v.src;
        JS_FreeValue(ctx, whole);
        for (size_t cut = 0; cut < len; ++cut) {
            JSMemoryUsage before, after;
            // Collecting before each of the two counts keeps objects that only refer to each other
            // from being counted as leaks.
            JS_RunGC(rt);
            JS_ComputeMemoryUsage(rt, &before);
            JSValue r = JS_ReadObject(ctx, bytes.data(), cut, rd);
            EXPECT_TRUE(JS_IsException(r)) << v.src << " cut at " << cut;
            // The error object has its own allocations and must be freed before the second count.
            JS_FreeValue(ctx, JS_GetException(ctx));
            JS_RunGC(rt);
            JS_ComputeMemoryUsage(rt, &after);
            EXPECT_EQ(after.malloc_count, before.malloc_count) << v.src << " cut at " << cut;
        }
    }
}

// The ninth native error stands on the global object under its own name, and
// what the C interface throws is an instance of that global.
TEST_F(quickjs_api, assertion_error_is_the_ninth_native_error_and_a_global) {
    // The fixture's text marks a thrown error with a leading "!". The error's name is "Assertion
    // failed", so its text is the name, a colon and the formatted message.
    EXPECT_EQ(text(JS_ThrowAssertionError(ctx, "%d", 5)), "!Assertion failed: 5");
    JS_ThrowAssertionError(ctx, "%s", "x");
    JSValue global = JS_GetGlobalObject(ctx);
    // Storing the exception as a property hands over the reference, so it is not freed here.
    JS_SetPropertyStr(ctx, global, "thrown", JS_GetException(ctx));
    JS_FreeValue(ctx, global);
    EXPECT_EQ(run("thrown instanceof Error && thrown.name"), "Assertion failed");
    // The name contains a space, so a script can reach the constructor only through brackets.
    EXPECT_EQ(run("thrown instanceof globalThis['Assertion failed']"), "true");
    EXPECT_EQ(run("thrown.constructor === globalThis['Assertion failed']"), "true");
    EXPECT_EQ(run("new globalThis['Assertion failed']('m') + ''"), "Assertion failed: m");
}

TEST_F(quickjs_api, classes_atoms_and_lengths) {
    JSValue plain = eval("({})");
    EXPECT_EQ(text(JS_GetClassName(ctx, JS_GetClassID(plain, nullptr))), "Object");
    JS_FreeValue(ctx, plain);
    JSValue m = eval("new Map()");
    void* opaque = reinterpret_cast<void*>(1);
    EXPECT_NE(JS_GetClassID(m, &opaque), 0u);
    JS_FreeValue(ctx, m);
    // Class id 0 means that the value is no object.
    EXPECT_EQ(JS_GetClassID(JS_NewInt32(ctx, 1), nullptr), 0u);

    JSAtom index_text = JS_NewAtomLenRT(rt, "12", 2);
    JSAtom index_number = JS_NewAtomLen(ctx, "12", 2);
    // The same characters give two different atoms, so comparing atoms would miss a match between
    // them. As an array index and as text both still mean 12.
    EXPECT_NE(index_text, index_number);  // interned as a string, not as the number 12
    uint32_t idx = 0;
    EXPECT_TRUE(JS_AtomIsArrayIndex(ctx, &idx, index_text));
    EXPECT_EQ(idx, 12u);
    JS_FreeAtom(ctx, index_number);
    EXPECT_EQ(text(JS_AtomToValue(ctx, index_text)), "12");
    // Duplicating gives the same atom with one more reference, which is why it is freed twice
    // below.
    EXPECT_EQ(JS_DupAtomRT(rt, index_text), index_text);
    JS_FreeAtomRT(rt, index_text);
    JS_FreeAtomRT(rt, index_text);
    JSAtom sym = JS_NewAtomSymbolLenRT(rt, "desc", 4);
    JSValue sv = JS_AtomToValue(ctx, sym);
    EXPECT_TRUE(JS_IsSymbol(sv));
    JS_FreeValue(ctx, sv);
    char buf[8];
    // The runtime-only call needs no context, and for a symbol it gives the description.
    EXPECT_STREQ(JS_AtomGetStrRT(rt, buf, sizeof buf, sym), "desc");
    JS_FreeAtomRT(rt, sym);

    int64_t len = -1;
    // The length is converted as the language does it for array-likes: the string '4.7' becomes
    // the number 4.7 and is cut to 4.
    JSValue arr = eval("({length: '4.7'})");
    EXPECT_EQ(JS_GetPropertyLength(ctx, &len, arr), 0);
    EXPECT_EQ(len, 4);
    JS_FreeValue(ctx, arr);
    JSValue thrower = eval("({get length() { throw 1 }})");
    EXPECT_EQ(JS_GetPropertyLength(ctx, &len, thrower), -1);
    // On an error the length is set to 0, not left at the earlier 4.
    EXPECT_EQ(len, 0);
    JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeValue(ctx, thrower);
}

namespace {
JSContext* seen_caller;
// A native function that notes which context the calling script runs in; this can differ from the
// one the function was made in.
JSValue record_caller(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    seen_caller = JS_GetCallerContext(ctx);
    return JS_UNDEFINED;
}
} // namespace

TEST_F(quickjs_api, caller_context_and_realm) {
    JSContext* other = JS_NewContext(rt);
    JSValue fn = JS_NewCFunction(ctx, record_caller, "record", 0);
    // A function belongs to the realm it was created in, whoever calls it.
    EXPECT_TRUE(JS_IsFunctionOfThisRealm(ctx, fn));
    EXPECT_FALSE(JS_IsFunctionOfThisRealm(other, fn));
    JSValue other_global = JS_GetGlobalObject(other);
    // Setting the property takes over fn, so it is not freed separately. From here on the function
    // made in ctx is a global of the other context.
    JS_SetPropertyStr(other, other_global, "record", fn);
    JS_FreeValue(other, other_global);
    JS_FreeValue(other, JS_Eval(other, "record()", 8, "<o>", 0));
    // The caller's context is the one running the script, not ctx, where the function was made.
    EXPECT_EQ(seen_caller, other);

    JSValue script_fn = eval("(function () {})");
    EXPECT_TRUE(JS_IsFunctionOfThisRealm(ctx, script_fn));
    EXPECT_FALSE(JS_IsFunctionOfThisRealm(other, script_fn));
    JS_FreeValue(ctx, script_fn);
    EXPECT_EQ(JS_GetCallerContextRT(rt), nullptr);  // no frame is running
    JS_FreeContext(other);
}

namespace {
int finaliser_calls;
std::string finaliser_saw;
// Reads a global through the dying context. That works only if the finaliser runs before the
// global object is torn down.
void on_context_free(JSRuntime*, JSContext* ctx) {
    ++finaliser_calls;
    JSValue g = JS_GetGlobalObject(ctx);
    JSValue v = JS_GetPropertyStr(ctx, g, "marker");
    const char* s = JS_ToCString(ctx, v);
    finaliser_saw = s ? s : "";
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, v);
    JS_FreeValue(ctx, g);
}
} // namespace

TEST_F(quickjs_api, context_finaliser_runs_once_with_the_global_alive) {
    finaliser_calls = 0;
    JSContext* c = JS_NewContext(rt);
    JS_SetContextFinalizer(c, on_context_free);
    JS_FreeValue(c, JS_Eval(c, "globalThis.marker = 'alive'", 27, "<c>", 0));
    // With a second reference the first JS_FreeContext only counts down; the finaliser must wait
    // for the last one.
    JS_DupContext(c);
    JS_FreeContext(c);
    EXPECT_EQ(finaliser_calls, 0);
    JS_FreeContext(c);
    EXPECT_EQ(finaliser_calls, 1);
    EXPECT_EQ(finaliser_saw, "alive");
}

TEST_F(quickjs_api, cleanup_leaves_the_runtime_usable) {
    // Leaves two things behind at once: a promise job that has not run, and an uncaught exception.
    JS_FreeValue(ctx, eval("Promise.resolve().then(() => { globalThis.ran = 1 }); throw 1"));
    EXPECT_TRUE(JS_HasException(ctx));
    JS_CleanupRuntime(rt);
    EXPECT_FALSE(JS_HasException(ctx));
    EXPECT_EQ(JS_IsJobPending(rt), 0);
    // The job was dropped and not run, so ran was never set.
    EXPECT_EQ(run("globalThis.JSX === undefined && typeof ran"), "undefined");
    EXPECT_EQ(run("[1, 2].map(x => x * 2).join()"), "2,4");
}

// Compiled code is trusted input (only our own bytecode is read back), but
// a cut-short buffer must still fail cleanly.
TEST_F(quickjs_api, truncated_bytecode_fails_to_read_without_crashing) {
    const char* src = "function f(a, b) { return [a + b, `t${a}`, /x+/g, {k: b}] }; f(1, 2)";
    JSValue fn = JS_Eval(ctx, src, strlen(src), "b.js", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_FALSE(JS_IsException(fn));
    size_t len = 0;
    uint8_t* buf = JS_WriteObject(ctx, &len, fn, JS_WRITE_OBJ_BYTECODE);
    JS_FreeValue(ctx, fn);
    ASSERT_NE(buf, nullptr);
    std::vector<uint8_t> bytes(buf, buf + len);
    js_free(ctx, buf);

    // Starts at 1, so that reading 0 shows the call wrote it and that all bytes were used.
    size_t rest = 1;
    JSValue back = JS_ReadObject2(ctx, bytes.data(), bytes.size(), JS_READ_OBJ_BYTECODE, &rest);
    EXPECT_EQ(rest, 0u);
    // Running the code takes over back. With a = 1 and b = 2 the array holds 3, t1, the pattern
    // and an object, joined by commas.
    EXPECT_EQ(text(JS_EvalFunction(ctx, back)), "3,t1,/x+/g,[object Object]");

    for (size_t cut = 0; cut < len; ++cut) {
        JSValue r = JS_ReadObject2(ctx, bytes.data(), cut, JS_READ_OBJ_BYTECODE, &rest);
        EXPECT_TRUE(JS_IsException(r)) << cut;
        JS_FreeValue(ctx, JS_GetException(ctx));
    }
}

namespace {
// The library's own accounting, on malloc: a prepared block counts in the
// runtime only once the runtime takes it.
void* counted_malloc(JSMallocState* s, size_t n) {
    // Nothing is allocated past the limit; the engine turns the null into an out-of-memory error.
    if (s->malloc_size + n > s->malloc_limit) return nullptr;
    void* p = malloc(n);
    if (!p) return nullptr;
    s->malloc_count++;
    // Counts the real size of the block plus 8 for the allocator's own bookkeeping. Freeing must
    // subtract exactly the same amount, or the total would drift.
    s->malloc_size += malloc_usable_size(p) + 8;
    return p;
}
void counted_free(JSMallocState* s, void* p) {
    if (!p) return;
    s->malloc_count--;
    s->malloc_size -= malloc_usable_size(p) + 8;
    free(p);
}
void* counted_realloc(JSMallocState* s, void* p, size_t n) {
    // Resizing null is an allocation, and asking for zero bytes at the same time gives null
    // without allocating.
    if (!p) return n ? counted_malloc(s, n) : nullptr;
    if (n == 0) {
        counted_free(s, p);
        return nullptr;
    }
    // The old size is read before the resize, because the block may move and the old pointer is
    // then no longer valid.
    size_t old = malloc_usable_size(p);
    p = realloc(p, n);
    // The number of blocks and their overhead stay the same, so only the difference in size
    // counts. If the resize fails, the old block and the totals remain as they were.
    if (p) s->malloc_size += malloc_usable_size(p) - old;
    return p;
}
size_t counted_usable(const void* p) { return malloc_usable_size(const_cast<void*>(p)); }
const JSMallocFunctions counted = { counted_malloc, counted_free, counted_realloc, counted_usable };

// Replaces the fixture's runtime with one on the counting allocator. Strings are prepared with the
// same function table, because the runtime that takes a block later frees it with its own
// functions.
class prepared_strings : public engine {
protected:
    void SetUp() override {
        rt = JS_NewRuntime2(&counted, nullptr);
        ctx = JS_NewContext(rt);
    }
    // The prepared string equals the one JS_NewStringLen makes of the bytes.
    void expect_same(const std::string& bytes) {
        JSValue whole = JS_NewStringLen(ctx, bytes.data(), bytes.size());
        JSValue prepared = JS_NewPreparedString(ctx, JS_PrepareStringLen(&counted, bytes.data(), bytes.size()));
        EXPECT_TRUE(JS_StrictEq(ctx, whole, prepared)) << escaped(bytes);
        JS_FreeValue(ctx, whole);
        JS_FreeValue(ctx, prepared);
    }
    // Writes bytes outside printable ASCII as hex, so a failing case can be copied from the
    // message back into source.
    static std::string escaped(const std::string& bytes) {
        std::string out;
        char hex[8];
        for (unsigned char b : bytes) {
            if (b >= 0x20 && b < 0x7F) out += char(b);
            else snprintf(hex, sizeof hex, "\\x%02X", b), out += hex;
        }
        return out;
    }
};
} // namespace

// A text prepared off the runtime's thread reads as JS_NewStringLen reads
// it: the same units, U+FFFD and skipped bytes for malformed sequences, the
// byte-order mark kept, surrogate pairs above the BMP.
TEST_F(prepared_strings, read_utf8_as_a_whole_decode_does) {
    // The cases cover characters of one to four bytes, a byte-order mark, stray and missing
    // continuation bytes, overlong forms, a lone surrogate and a value above the Unicode range.
    // The last two put characters beside eight-byte blocks of ASCII.
    static const char* const cases[] = {
        "", "plain ascii", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80!", "\xEF\xBB\xBF" "bom",
        "\x80" "A", "ab\x80\x80\x80" "cd", "\xC3" "A", "\xE2\x82x", "tail \xE2\x82", "\xF0\x9F\x98", "\xC0\xAF",
        "\xED\xA0\x80", "\xF4\x90\x80\x80 beyond", "\xF8\x88\x80\x80\x80z", "\xFC\x84\x80\x80\x80\x80z", "\xFF\xFE",
        "12345678\xC3\xA9" "12345678", "1234567\xE2\x82\xAC" "0123456789abcdef",
    };
    for (const char* c : cases) expect_same(c);
    // Runs of ASCII of every length around the eight-byte steps between
    // bytes that start, continue or break sequences.
    static const unsigned char odd[] = { 0x80, 0xBF, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0xF4, 0xF8, 0xFF, 0xED };
    // The fixed seed gives the same 2000 strings on every run, so a failure can be repeated.
    unsigned seed = 7;
    // Takes higher bits of the state, since the low bits of such a generator repeat in short
    // cycles.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int i = 0; i < 2000; ++i) {
        std::string bytes;
        for (int n = int(next() % 12); n > 0; --n) {
            // Runs of 0 to 19 letters fall short of, meet and pass the eight-byte and sixteen-byte
            // marks.
            bytes.append(next() % 20, 'a');
            bytes += char(odd[next() % sizeof odd]);
        }
        expect_same(bytes);
    }
}

// A malformed sequence reads as one U+FFFD for its own bytes: the byte
// after it, when it starts a character, is kept (a Windows-1252 quote read
// as UTF-8 took the first letter of the word after it).
TEST_F(prepared_strings, a_malformed_sequence_takes_only_its_own_bytes) {
    // Each pair has the malformed bytes and well-formed text that must read the same; EF BF BD is
    // U+FFFD in UTF-8. Three stray continuation bytes in a row give a single U+FFFD, while FF and
    // FE give one each.
    static const std::pair<const char*, const char*> cases[] = {
        {"\x80" "A", "\xEF\xBF\xBD" "A"},
        {"\x93" "Hello\x94", "\xEF\xBF\xBD" "Hello\xEF\xBF\xBD"},
        {"ab\x80\x80\x80" "cd", "ab\xEF\xBF\xBD" "cd"},
        {"\xE2\x82x", "\xEF\xBF\xBD" "x"},
        {"\xC3\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [bad, good] : cases) {
        JSValue read = JS_NewStringLen(ctx, bad, strlen(bad));
        JSValue expected = JS_NewStringLen(ctx, good, strlen(good));
        EXPECT_TRUE(JS_StrictEq(ctx, read, expected)) << escaped(bad);
        JS_FreeValue(ctx, read);
        JS_FreeValue(ctx, expected);
        // The prepared route has to agree on the same bytes, not only the direct one.
        expect_same(bad);
    }
}

// The runtime counts a prepared block once it takes it and lets go of it
// as of any string; one past the memory limit is freed with an error, and
// one no runtime took is freed on its own (any thread may prepare).
TEST_F(prepared_strings, count_in_the_runtime_that_takes_them) {
    std::string big(3 << 20, 'x');
    // Puts one accented letter, two bytes long, at position 1,048,576. The text is then 3,145,728
    // bytes but 3,145,727 characters, and the letter reads as code 233.
    big.replace(1 << 20, 2, "\xC3\xA9");
    JSPreparedString* ps = nullptr;
    // Preparing needs only the allocator's functions and no runtime, so it can run on another
    // thread. The join comes before the pointer is used.
    std::thread([&] { ps = JS_PrepareStringLen(&counted, big.data(), big.size()); }).join();
    ASSERT_NE(ps, nullptr);
    set_global("s", JS_NewPreparedString(ctx, ps));
    EXPECT_EQ(run("[s.length, s.charCodeAt(1 << 20), s[0], s[s.length - 1]].join()"), "3145727,233,x,x");

    JSMemoryUsage before, taken, after;
    JS_ComputeMemoryUsage(rt, &before);
    JSValue s = JS_NewPreparedString(ctx, JS_PrepareStringLen(&counted, big.data(), big.size()));
    JS_ComputeMemoryUsage(rt, &taken);
    // The characters all fit in one byte each, so the block holds at least one byte fewer than the
    // source.
    EXPECT_GE(taken.malloc_size - before.malloc_size, int64_t(big.size() - 1));
    // Exactly one block more means the prepared block itself was taken and not copied.
    EXPECT_EQ(taken.malloc_count, before.malloc_count + 1);
    JS_FreeValue(ctx, s);
    JS_ComputeMemoryUsage(rt, &after);
    EXPECT_EQ(after.malloc_size, before.malloc_size);
    EXPECT_EQ(after.malloc_count, before.malloc_count);

    // The limit leaves room for 1 MiB more while the block needs about 3, so the runtime must
    // refuse it. The refused block is freed by the call.
    JS_SetMemoryLimit(rt, size_t(before.malloc_size) + (1 << 20));
    EXPECT_EQ(text(JS_NewPreparedString(ctx, JS_PrepareStringLen(&counted, big.data(), big.size()))), "!InternalError: out of memory");
    // Lifts the limit again so that the rest of the test and the teardown can allocate.
    JS_SetMemoryLimit(rt, SIZE_MAX);
    // A prepared string that no runtime takes must be freed by its maker; null is accepted, so a
    // failed preparation needs no check.
    JS_FreePreparedString(JS_PrepareStringLen(&counted, big.data(), big.size()));
    JS_FreePreparedString(nullptr);
}
