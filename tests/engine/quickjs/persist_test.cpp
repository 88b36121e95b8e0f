// The persistence record of objects and the storage hooks, with a fake
// storage that records the calls the engine makes.
#include <string>
#include <thread>
#include <vector>
#include "engine/quickjs/engine_fixture.h"

namespace {

// The fake storage: a placeholder array loads as [1, 2, 3], any other
// placeholder as { a: 1, b: 2, ro: 7 } with "ro" read-only.
struct fake_storage {
    JSContext* ctx = nullptr;
    bool refuse = false;
    int loads = 0;
    int persistable_calls = 0;
    // What the free hook saw: the status and the text of property "a".
    std::vector<std::pair<uint32_t, std::string>> freed;
};
fake_storage* storage = nullptr;

int fake_is_persistable(JSValueConst) {
    ++storage->persistable_calls;
    return !storage->refuse;
}

int fake_load(JSContext* ctx, JSValueConst obj) {
    ++storage->loads;
    js_set_persistent_status(obj, 3);
    if (JS_IsArray(ctx, obj)) {
        for (uint32_t i = 0; i < 3; ++i)
            JS_DefinePropertyValueUint32(ctx, obj, i, JS_NewInt32(ctx, int32_t(i + 1)), JS_PROP_C_W_E);
    } else {
        JS_DefinePropertyValueStr(ctx, obj, "a", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, obj, "b", JS_NewInt32(ctx, 2), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, obj, "ro", JS_NewInt32(ctx, 7), JS_PROP_ENUMERABLE);
    }
    return 1;
}

// Reads only own properties: when the collector frees a cycle, the objects
// on the prototype chain may be gone already.
void fake_free(JSRuntime* rt, JSValueConst obj) {
    if (JSContext* ctx = storage->ctx) {
        uint32_t status = js_is_persistent(obj, nullptr, nullptr);
        JSPropertyDescriptor desc;
        JSAtom a = JS_NewAtom(ctx, "a");
        std::string text;
        if (JS_GetOwnProperty(ctx, &desc, obj, a) == 1) {
            const char* s = JS_ToCString(ctx, desc.value);
            text = s ? s : "";
            JS_FreeCString(ctx, s);
            JS_FreeValue(ctx, desc.value);
            JS_FreeValue(ctx, desc.getter);
            JS_FreeValue(ctx, desc.setter);
        }
        JS_FreeAtom(ctx, a);
        storage->freed.emplace_back(status, text);
    }
    js_set_persistent_rt(rt, obj, nullptr, 0, 0);
}

class persist : public engine {
protected:
    void SetUp() override {
        engine::SetUp();
        fake.ctx = ctx;
        storage = &fake;
        js_is_persistable = fake_is_persistable;
        js_load_persistent_object = fake_load;
        js_free_persistent_object = fake_free;
    }
    void TearDown() override {
        fake.ctx = nullptr; // the context goes before the runtime
        engine::TearDown();
        js_is_persistable = nullptr;
        js_load_persistent_object = nullptr;
        js_free_persistent_object = nullptr;
        storage = nullptr;
    }
    // Makes global "p" a persistent object of the given kind and status.
    void make(const char* literal, uint32_t status) {
        JSValue v = eval(literal);
        ASSERT_EQ(js_set_persistent(ctx, v, &fake, 42, status), 1);
        set_global("p", v);
    }
    uint32_t status() {
        JSValue p = global("p");
        uint32_t s = js_is_persistent(p, nullptr, nullptr);
        JS_FreeValue(ctx, p);
        return s;
    }
    fake_storage fake;
};

} // namespace

TEST_F(persist, reads_load_a_placeholder_once) {
    const char* reads[] = {"p.a + p.b", "Object.keys(p).join()", "JSON.stringify(p)",
                           "Object.getOwnPropertyDescriptor(p, 'b').value", "'a' in p"};
    const char* expect[] = {"3", "a,b,ro", "{\"a\":1,\"b\":2,\"ro\":7}", "2", "true"};
    for (size_t i = 0; i < std::size(reads); ++i) {
        fake.loads = 0;
        make("({})", 1);
        EXPECT_EQ(run(reads[i]), expect[i]) << reads[i];
        EXPECT_EQ(fake.loads, 1) << reads[i];
        EXPECT_EQ(status(), 3u) << reads[i];
    }
}

// A placeholder read in one walk of its own data is loaded first, as any
// read loads it.
TEST_F(persist, own_data_properties_of_a_placeholder_load_it) {
    make("({})", 1);
    JSValue p = global("p");
    JSAtom atoms[4];
    JSValue values[4];
    ASSERT_EQ(JS_GetOwnDataProperties(ctx, p, atoms, values, 4), 3);
    EXPECT_EQ(fake.loads, 1);
    EXPECT_EQ(status(), 3u);
    EXPECT_EQ(JS_VALUE_GET_INT(values[2]), 7); // "ro"
    for (int i = 0; i < 3; ++i) {
        JS_FreeAtom(ctx, atoms[i]);
        JS_FreeValue(ctx, values[i]);
    }
    JS_FreeValue(ctx, p);
}

TEST_F(persist, record_fields_and_status_zero) {
    JSValue plain = eval("({})");
    void* where = nullptr;
    uint32_t oid = 0;
    EXPECT_EQ(js_is_persistent(plain, &where, &oid), 0u);
    EXPECT_EQ(js_set_persistent(ctx, plain, &fake, 0, 0), 0);
    EXPECT_EQ(js_set_persistent(ctx, plain, &fake, 9, 3), 1);
    EXPECT_EQ(js_is_persistent(plain, &where, &oid), 3u);
    EXPECT_EQ(where, &fake);
    EXPECT_EQ(oid, 9u);
    EXPECT_EQ(*js_get_persistent_oid_ref(plain), 9u);
    // the record leaves the object's opaque pointer, which embedders read, alone
    void* opaque = &fake;
    JS_GetClassID(plain, &opaque);
    EXPECT_EQ(opaque, nullptr);
    fake.refuse = true;
    EXPECT_EQ(js_is_persistent(plain, &where, &oid), 0u);
    fake.refuse = false;
    EXPECT_EQ(js_set_persistent(ctx, plain, &fake, 9, 0), 0);
    EXPECT_EQ(js_is_persistent(plain, nullptr, nullptr), 0u);
    JS_FreeValue(ctx, plain);
    EXPECT_TRUE(fake.freed.empty());
}

TEST_F(persist, a_failing_assignment_still_marks_modified) {
    make("({})", 1);
    EXPECT_EQ(run("p.ro"), "7");
    EXPECT_EQ(status(), 3u);
    EXPECT_EQ(run("p.ro = 5; p.ro"), "7");
    EXPECT_EQ(status(), 4u);
}

TEST_F(persist, slice_reads_and_splice_writes) {
    make("[]", 1);
    EXPECT_EQ(run("p.slice(1).join()"), "2,3");
    EXPECT_EQ(status(), 3u);
    EXPECT_EQ(run("p.splice(0, 1).join() + '|' + p.join()"), "1|2,3");
    EXPECT_EQ(status(), 4u);
    EXPECT_EQ(fake.loads, 1);
}

// Every change loads a placeholder first and leaves the object modified, the
// writes that bypass the generic property set included.
TEST_F(persist, every_change_loads_then_marks_modified) {
    struct { const char* change; const char* after; } cases[] = {
        {"p[0] = 9", "9,2,3"},
        {"p[3] = 4", "1,2,3,4"},
        {"p.x = 1", "1,2,3"},
        {"p.length = 1", "1"},
        {"delete p[2]", "1,2,"},
        {"Object.defineProperty(p, 0, {value: 5})", "5,2,3"},
        {"p.fill(0)", "0,0,0"},
        {"p.copyWithin(0, 1)", "2,3,3"},
        {"p.push(4)", "1,2,3,4"},
        {"p.unshift(0)", "0,1,2,3"},
        {"p.pop()", "1,2"},
        {"p.shift()", "2,3"},
        {"p.reverse()", "3,2,1"},
        {"p.sort((x, y) => y - x)", "3,2,1"},
        {"p.splice(1, 1)", "1,3"},
    };
    for (uint32_t start : {1u, 3u}) {
        for (const auto& c : cases) {
            fake.loads = 0;
            make(start == 1 ? "[]" : "[1, 2, 3]", start);
            run(c.change);
            EXPECT_EQ(fake.loads, start == 1 ? 1 : 0) << c.change;
            EXPECT_EQ(status(), 4u) << c.change << " from " << start;
            EXPECT_EQ(run("p.join()"), c.after) << c.change;
        }
    }
}

TEST_F(persist, freeing_lets_the_storage_see_the_properties) {
    make("({a: 'kept'})", 4);
    run("p = undefined");
    ASSERT_EQ(fake.freed.size(), 1u);
    EXPECT_EQ(fake.freed[0].first, 4u);
    EXPECT_EQ(fake.freed[0].second, "kept");
    // an object in a cycle is freed by the collector
    make("({a: 'cycle'})", 4);
    run("p.self = p; p = undefined");
    JS_RunGC(rt);
    ASSERT_EQ(fake.freed.size(), 2u);
    EXPECT_EQ(fake.freed[1].second, "cycle");
}

// An object that never had a record, or lost it, answers "none" to every
// accessor instead of reading through a missing record.
TEST_F(persist, an_object_without_a_record) {
    JSValue plain = eval("({a: 1})");
    js_set_persistent_status(plain, 4);
    EXPECT_EQ(js_is_persistent(plain, nullptr, nullptr), 0u);
    EXPECT_EQ(js_get_persistent_oid_ref(plain), nullptr);
    ASSERT_EQ(js_set_persistent(ctx, plain, &fake, 5, 3), 1);
    ASSERT_EQ(js_set_persistent(ctx, plain, &fake, 5, 0), 0);
    js_set_persistent_status(plain, 1);
    EXPECT_EQ(js_is_persistent(plain, nullptr, nullptr), 0u);
    EXPECT_EQ(js_get_persistent_oid_ref(plain), nullptr);
    JS_FreeValue(ctx, plain);
    EXPECT_EQ(fake.loads, 0);
    // the object's own flag answers; the embedder's hook is not asked
    EXPECT_EQ(fake.persistable_calls, 0);
}

// Thousands of records made, released and freed in an interleaved order, for
// plain objects and for arrays, across a collection: each object keeps finding
// its own id and storage, and released or freed objects leave nothing behind.
TEST_F(persist, many_records_keep_their_own_ids) {
    const uint32_t n = 5000;
    fake_storage other;
    for (const char* make_all : {"globalThis.all = Array.from({length: 5000}, (_, i) => ({a: i}))",
                                 "globalThis.all = Array.from({length: 5000}, (_, i) => [i])"}) {
        JSValue all = eval(make_all);
        fake.freed.clear();
        auto item = [&](uint32_t i) { return JS_GetPropertyUint32(ctx, all, i); };
        for (uint32_t i = 0; i < n; ++i) {
            JSValue o = item(i);
            ASSERT_EQ(js_set_persistent(ctx, o, i % 2 ? &fake : &other, i + 1, 3), 1);
            JS_FreeValue(ctx, o);
        }
        for (uint32_t i = 0; i < n; i += 3) {
            JSValue o = item(i);
            js_set_persistent(ctx, o, nullptr, 0, 0);
            JS_FreeValue(ctx, o);
        }
        run("for (let i = 0; i < all.length; i += 5) all[i] = null");
        JS_RunGC(rt);
        size_t freed_with_record = 0;
        for (uint32_t i = 0; i < n; i += 5) freed_with_record += i % 3 != 0;
        EXPECT_EQ(fake.freed.size(), freed_with_record) << make_all;
        for (uint32_t i = 0; i < n; ++i) {
            if (i % 5 == 0) continue;
            JSValue o = item(i);
            void* where = nullptr;
            uint32_t oid = 0;
            uint32_t status = js_is_persistent(o, &where, &oid);
            if (i % 3 == 0) {
                EXPECT_EQ(status, 0u) << i;
            } else {
                EXPECT_EQ(status, 3u) << i;
                EXPECT_EQ(oid, i + 1) << i;
                EXPECT_EQ(where, i % 2 ? static_cast<void*>(&fake) : &other) << i;
                ASSERT_NE(js_get_persistent_oid_ref(o), nullptr) << i;
                EXPECT_EQ(*js_get_persistent_oid_ref(o), i + 1) << i;
            }
            JS_FreeValue(ctx, o);
        }
        JS_FreeValue(ctx, all);
        // new objects take the freed ones' memory: each binds its own record
        JSValue fresh = eval(make_all);
        for (uint32_t i = 0; i < n; i += 7) {
            JSValue o = JS_GetPropertyUint32(ctx, fresh, i);
            EXPECT_EQ(js_is_persistent(o, nullptr, nullptr), 0u) << i;
            js_set_persistent(ctx, o, &other, n + i, 4);
            EXPECT_EQ(*js_get_persistent_oid_ref(o), n + i) << i;
            JS_FreeValue(ctx, o);
        }
        JS_FreeValue(ctx, fresh);
    }
    EXPECT_EQ(fake.loads, 0);
}

namespace {
int always_persistable(JSValueConst) { return 1; }
} // namespace

// Two runtimes bind, read, release and free records at the same time on two
// threads, plain objects and arrays alike; each sees only its own records.
TEST(persist_threads, two_runtimes_keep_their_records_apart) {
    js_is_persistable = always_persistable;
    auto work = [](uint32_t base, int* faults) {
        JSRuntime* rt = JS_NewRuntime();
        JSContext* ctx = JS_NewContext(rt);
        const char* src = "globalThis.all = Array.from({length: 4000}, (_, i) => i % 2 ? {} : [])";
        JSValue global = JS_GetGlobalObject(ctx);
        JSValue all = JS_Eval(ctx, src, strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL);
        for (int round = 0; round < 20; ++round) {
            for (uint32_t i = 0; i < 4000; ++i) {
                JSValue o = JS_GetPropertyUint32(ctx, all, i);
                uint32_t oid = base + round * 4000 + i;
                js_set_persistent_rt(rt, o, faults, oid, 3);
                void* where = nullptr;
                uint32_t seen = 0;
                if (js_is_persistent(o, &where, &seen) != 3 || seen != oid || where != faults) ++*faults;
                if (i % 2) js_set_persistent_rt(rt, o, nullptr, 0, 0);
                JS_FreeValue(ctx, o);
            }
            // the rest go with the objects: new ones replace them
            JS_FreeValue(ctx, JS_Eval(ctx, src, strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
            JS_FreeValue(ctx, all);
            all = JS_GetPropertyStr(ctx, global, "all");
        }
        JS_FreeValue(ctx, all);
        JS_FreeValue(ctx, global);
        JS_FreeContext(ctx);
        JS_FreeRuntime(rt);
    };
    int faults[2] = {0, 0};
    std::thread a(work, 1u, &faults[0]), b(work, 1000000u, &faults[1]);
    a.join();
    b.join();
    js_is_persistable = nullptr;
    EXPECT_EQ(faults[0], 0);
    EXPECT_EQ(faults[1], 0);
}
