/*
 * Tests synchronous import of modules, including ones that wait at top level. A loader compiles
 * sources from an in-memory table, and modules are started by name from C++, by a script through
 * importSync, or directly from source text. Outcomes are compared as text, with "!" marking an
 * exception, so a rejected or never-settling module shows up as an error.
 */
#include <map>
#include "engine/quickjs/engine_fixture.h"

// Modules come from a table of sources; a native function "importSync"
// imports a module synchronously on behalf of the calling script.
namespace {
const std::map<std::string, std::string> sources = {
    { "a.js", "export const x = 1;" },
    { "tla.js", "await Promise.resolve(); export const y = 2;" },
    { "rejects.js", "await Promise.resolve(); throw new Error('boom');" },
    { "never.js", "await new Promise(() => {}); export const z = 3;" },
    { "dir/b.js", "export const b = 'dir-b';" },
    { "dir/main.js", "globalThis.got = importSync('./b.js').b;" },
    { "bad.js", "export const = ;" },
};

JSModuleDef* load(JSContext* ctx, const char* name, void*) {
    auto it = sources.find(name);
    if (it == sources.end()) {
        // A null result needs a pending exception to explain it; the importer receives this one.
        JS_ThrowReferenceError(ctx, "no module %s", name);
        return nullptr;
    }
    JSValue m = JS_Eval(ctx, it->second.c_str(), it->second.size(), name,
                        JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(m)) return nullptr;
    auto* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
    // The context keeps its own hold on a compiled module, so def outlives this reference.
    JS_FreeValue(ctx, m);
    return def;
}

JSValue import_sync(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    const char* name = JS_ToCString(ctx, argv[0]);
    if (!name) return JS_EXCEPTION;
    JSValue ns = JS_ImportModuleSync(ctx, name);
    JS_FreeCString(ctx, name);
    // Null means failure with an exception pending, which a native function reports through the
    // exception marker.
    return JS_IsNull(ns) ? JS_EXCEPTION : ns;
}
} // namespace

class quickjs_modules : public engine {
protected:
    void SetUp() override {
        engine::SetUp();
        // With no normalizer given, the engine's default rules resolve relative names.
        JS_SetModuleLoaderFunc(rt, nullptr, load, nullptr);
        set_global("importSync", JS_NewCFunction(ctx, import_sync, "importSync", 1));
    }
    std::string import(const char* name) {
        JSValue ns = JS_ImportModuleSync(ctx, name);
        if (JS_IsNull(ns)) {
            EXPECT_TRUE(JS_HasException(ctx));
            return text(JS_EXCEPTION);
        }
        // set_global takes over ns, so it is not freed here.
        set_global("ns", ns);
        return run("JSON.stringify(ns)");
    }
    std::string eval_module(const char* src) {
        JSValue r = JS_Eval2(ctx, src, strlen(src), "m.js", JS_EVAL_TYPE_MODULE, 1);
        return text(r);
    }
};

TEST_F(quickjs_modules, import_waits_for_top_level_await) {
    EXPECT_EQ(import("a.js"), R"({"x":1})");
    EXPECT_EQ(import("tla.js"), R"({"y":2})");
    EXPECT_EQ(import("rejects.js"), "!Error: boom");
    EXPECT_EQ(import("never.js"), "!TypeError: the module is still waiting after all pending jobs ran");
    EXPECT_EQ(import("missing.js"), "!ReferenceError: no module missing.js");
    // Thirteen characters cover just "!SyntaxError:", leaving the message open.
    EXPECT_EQ(import("bad.js").substr(0, 13), "!SyntaxError:");
}

TEST_F(quickjs_modules, import_resolves_against_the_calling_script) {
    // main.js exports nothing, hence "{}". Its './b.js' must resolve to dir/b.js, as the table has
    // no b.js.
    EXPECT_EQ(import("dir/main.js"), "{}");
    EXPECT_EQ(run("got"), "dir-b");
}

TEST_F(quickjs_modules, eval2_runs_a_module_to_its_end) {
    EXPECT_EQ(eval_module("await null; globalThis.done = 1;"), "undefined");
    EXPECT_EQ(run("done"), "1");
    EXPECT_EQ(eval_module("await Promise.reject(new RangeError('late'));"), "!RangeError: late");
    EXPECT_EQ(eval_module("await new Promise(() => {});"), "!TypeError: the module is still waiting after all pending jobs ran");
    // tla.js awaits before exporting y = 2, so y2 = 4 shows that the dependency finished first.
    EXPECT_EQ(eval_module("import { y } from 'tla.js'; globalThis.y2 = y * 2;"), "undefined");
    EXPECT_EQ(run("y2"), "4");
}
