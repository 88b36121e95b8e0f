// Native assets as script objects, and native libraries.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "engine/xdomjs/runtime/bootstrap_context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
#include "sdk/ostrel.h"
#include "tool/value.h"

namespace {

// The cast lays a tool::value over the caller's VALUE, so both must share one layout; assigning
// through the reference writes the caller's own slot.
tool::value& val(VALUE* v) { return *reinterpret_cast<tool::value*>(v); }

// A counted asset whose passport is "Foo" (or none): method m (2 parameters)
// answers its argument count, fail fails; property p stores a value, and
// fails for "bad" (with an error text) and "plain" (without); ro is read
// only; the item getter answers "extra"; next counts 1, 2, 3.
struct test_asset : eom_asset_t {
    // Starts at one for the fixture's own hold. Release only counts down and deletes nothing, so
    // an asset can be a plain member of the fixture.
    long refs = 1;
    // Advanced only by a.next() calls that pass no state, and never reset.
    int steps = 0;
    tool::value p = tool::value(1);
    // Read on each passport call, so a test can take the passport away while a script still holds
    // one of its methods.
    bool with_passport = true;
    static long add_ref(eom_asset_t* a) { return ++static_cast<test_asset*>(a)->refs; }
    static long release(eom_asset_t* a) { return --static_cast<test_asset*>(a)->refs; }
    static bool query(eom_asset_t*, const char*, void**) { return false; }
    static eom_passport_t* passport(eom_asset_t* a);
    static const eom_asset_class_t table;
    explicit test_asset(bool passport = true) : with_passport(passport) { isa = &table; }
};
const eom_asset_class_t test_asset::table = {add_ref, release, query, passport};

uint64_t atom(const char* name) { return qjs::hruntime::current().symbol_of(tool::chars(name)); }

bool m(eom_asset_t*, UINT argc, VALUE*, VALUE* out) {
    val(out) = tool::value(int(argc));
    return true;
}
bool fail(eom_asset_t*, UINT, VALUE*, VALUE*) { return false; }
// Serves both p and ro, so ro reads whatever p holds.
bool get_p(eom_asset_t* a, VALUE* out) {
    val(out) = static_cast<test_asset*>(a)->p;
    return true;
}
bool set_p(eom_asset_t* a, VALUE* in) {
    tool::value& v = val(in);
    // The error text goes back through the input slot: the value is overwritten with an error
    // string, which the script sees as "TypeError: bad value". For "plain" the slot stays as it
    // came, and the message is the general "setting property 'p'". Neither refusal changes p.
    if (v.is_string() && tool::string(v.get_chars()) == tool::chars("bad")) {
        v = tool::value(tool::ustring(u"bad value"), tool::value::STRING_ERROR);
        return false;
    }
    if (v.is_string() && tool::string(v.get_chars()) == tool::chars("plain")) return false;
    static_cast<test_asset*>(a)->p = v;
    return true;
}
bool item(eom_asset_t*, const VALUE* key, VALUE* out) {
    const tool::value& k = *reinterpret_cast<const tool::value*>(key);
    // Refusing a key makes the read undefined, as for a.zz. The key "extra" is readable, yet
    // "'extra' in a" is false, because the passport does not declare it.
    if (!k.is_string() || tool::string(k.get_chars()) != tool::chars("extra")) return false;
    val(out) = tool::value(7);
    return true;
}
// A loop's iterator hands its own state (the count so far); a call of
// a.next() hands none and the asset counts for itself.
bool next(eom_asset_t* a, void* state, VALUE* out) {
    if (state) {
        tool::value& s = val(static_cast<VALUE*>(state));
        // A state that holds no integer yet counts as 0. States 0, 1 and 2 yield 1, 2 and 3, each
        // written back as the new state; at 3 the loop ends.
        const int done = s.get_int(0);
        if (done == 3) return false;
        val(out) = tool::value(done + 1);
        s = tool::value(done + 1);
        return true;
    }
    auto* t = static_cast<test_asset*>(a);
    if (t->steps == 3) return false;
    val(out) = tool::value(++t->steps);
    return true;
}

eom_passport_t* test_asset::passport(eom_asset_t* a) {
    static eom_property_def_t properties[2];
    static eom_method_def_t methods[2];
    static eom_passport_t p;
    // The passport is static because callers keep a pointer to it after the return. It is filled
    // on the first call, when a runtime can supply the atoms, and a set name marks it as done.
    if (!p.name) {
        properties[0] = {0, atom("p"), get_p, set_p};
        // Without a setter, assigning fails with "property 'ro' is read-only".
        properties[1] = {0, atom("ro"), get_p, nullptr};
        // The 2 is the script function's length and also caps the arguments: a.m(1, 2, 3, 4)
        // answers 2, while a.m() answers 0.
        methods[0] = {0, atom("m"), 2, m};
        methods[1] = {0, atom("fail"), 0, fail};
        p = {0, atom("Foo"), properties, 2, methods, 2, item, nullptr, next};
    }
    return static_cast<test_asset*>(a)->with_passport ? &p : nullptr;
}

class asset_script : public ::testing::Test {
protected:
    void SetUp() override {
        c = new qjs::bootstrap_context(nullptr);
        set("a", &foo);
        set("n", &bare);
    }
    void TearDown() override {
        // The context goes before the counts are checked, since script objects may hold references
        // until then. A count other than 1 afterwards means an unbalanced add_ref or release.
        c->destroy();
        qjs::hruntime& rt = qjs::hruntime::current();
        rt.add_ref();
        rt.release();
        EXPECT_EQ(foo.refs, 1);
        EXPECT_EQ(bare.refs, 1);
    }
    void set(const char* name, test_asset* a) {
        qjs::hvalue global(JS_GetGlobalObject(c->ctx));
        // JS_SetPropertyStr takes over the wrapper's reference, so only the global object needs an
        // hvalue to free it.
        JS_SetPropertyStr(c->ctx, global.get(), name, qjs::wrap_asset(c->ctx, a));
    }
    std::string eval(const char* src) {
        // The product is 0, so the source runs as a global script, not a module. Top-level let and
        // const therefore outlast one eval, and cases sharing a context need distinct names.
        qjs::hvalue r(JS_Eval(c->ctx, src, std::strlen(src), "<test>", JS_EVAL_TYPE_MODULE * 0));
        if (JS_IsException(r.raw()))
            return "throws " + text(qjs::hvalue(JS_GetException(c->ctx)).get());
        return text(r.get());
    }
    std::string text(JSValueConst v) { return tool::string(qjs::to_wstring(c->ctx, v)).c_str(); }

    test_asset foo, bare{false};
    qjs::bootstrap_context* c = nullptr;
};

} // namespace

TEST_F(asset_script, shows_the_passport) {
    static const struct {
        const char* src;
        const char* out;
    } cases[] = {
        {"a.m(1, 2, 3, 4) + ',' + a.m() + ',' + a.m.length", "2,0,2"},
        {"const f = a.m, g = a.m; [f === g, f.call(a, 1), g.call(a, 1, 2)].join()", "false,1,2"},
        {"['m' in a, 'p' in a, 'ro' in a, 'extra' in a, 'next' in a, 'zz' in a].join()",
         "true,true,true,false,false,false"},
        {"[a.p, a.extra, a.zz].join()", "1,7,"},
        {"let s = []; for (const x of a) s.push(x); s.join()", "1,2,3"},
        // Every loop starts afresh from its own state.
        {"let t = []; for (const x of a) t.push(x); for (const x of a) t.push(x); t.join()", "1,2,3,1,2,3"},
        {"[a.next().value, a.next().value].join()", "1,2"},
        {"String(a) + ' ' + String(n) + ' ' + `${a}`", "[asset Foo] [asset] [asset Foo]"},
        {"a.fail()", "throws TypeError: method Foo::fail"},
        {"a.p = 5; a.p", "5"},
        {"'use strict'; a.p = 'bad'", "throws TypeError: bad value"},
        {"a.p = 'plain'", "throws TypeError: setting property 'p'"},
        {"a.ro = 1", "throws TypeError: property 'ro' is read-only"},
        {"a.m = 1", "throws TypeError: 'm' is a method"},
        {"a.zz = 1", "throws TypeError: cannot set property 'zz'"},
        {"n.x = 1", "throws TypeError: cannot set property 'x'"},
        {"[typeof n.x, Asset.typeOf(a), Asset.typeOf(n), Asset.instanceOf(a, 'Foo'), Asset.instanceOf(a, 'Fo'),"
         "Asset.instanceOf(n, 'Asset'), Asset.instanceOf({}, 'Foo')].join()",
         "undefined,Foo,Asset,true,false,false,false"},
        {"Asset.typeOf({})", "throws TypeError: Asset expected"},
        {"a.m.call({})", "throws TypeError: Asset expected"},
        {"new Asset()", "throws TypeError: illegal constructor"},
        {"Asset.length + ' ' + Asset.typeOf.length + Asset.instanceOf.length", "2 12"},
    };
    // The cases share one context and run in order: a.p must be read as 1 before a later case
    // stores 5.
    for (const auto& k : cases) EXPECT_EQ(eval(k.src), k.out) << k.src;
}

// A passport-less asset's method (read before the passport went) answers
// undefined, never the empty value.
TEST_F(asset_script, a_method_without_passport_answers_undefined) {
    eval("globalThis.f = a.m");
    foo.with_passport = false;
    EXPECT_EQ(eval("typeof f.call(a, 1)"), "undefined");
    foo.with_passport = true;
}

namespace {
// Stores just the number; the type and unit that the library passes are ignored.
UINT int_data_set(VALUE* v, INT n, UINT, UINT) {
    val(v) = tool::value(int(n));
    return 0;
}
} // namespace

TEST_F(asset_script, loads_native_libraries_from_its_folder) {
    OSTREL_API table{};
    table.ValueIntDataSet_api = int_data_set;
    const OSTREL_API* before = html::view::plugin_api;
    // The table is a local, so the old pointer must be put back before the test returns.
    html::view::plugin_api = &table;
    static const struct {
        const char* src;
        const char* out;
    } cases[] = {
        {"loadLibrary('test_library')", "42"},
        {"loadLibrary('test_library_empty')", "null"},
        {"loadLibrary('missing')", "null"},
        {"loadLibrary('../tests/test_library')", "null"},
        {"loadLibrary('/tmp/test_library')", "null"},
        {"loadLibrary('a\\\\b')", "null"},
    };
    for (const auto& k : cases) {
        // The import settles in a later job, so the result is parked in the global r and read once
        // the jobs have run. String() turns a null answer into "null".
        std::string src = std::string("import('@ostrel').then(o => globalThis.r = String(o.") + k.src + "))";
        eval(src.c_str());
        while (JS_IsJobPending(qjs::hruntime::current().runtime)) qjs::heartbeat();
        EXPECT_EQ(eval("r"), k.out) << k.src;
    }
    html::view::plugin_api = before;
}

