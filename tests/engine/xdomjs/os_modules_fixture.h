#pragma once
// A document's script context with the built-in modules "@path", "@url",
// "@env" and "@process" imported into globals (path, url, env, proc, and
// their "node:" names), and a runner for tables of script cases.
#include <string>
#include "document_fixture.h"
#include "script_fixture.h"

namespace xdomjs_test {

// Imports the modules into globals of the context; "" when that worked,
// else the error.
inline std::string import_os_modules(JSContext* ctx) {
    static const char src[] =
        "globalThis.imported = Promise.all(['@path', 'node:path', '@url', 'node:url', '@env', '@process',"
        "  'node:process'].map(n => import(n))).then(([path, node_path, url, node_url, env, proc, node_proc]) => {"
        "  Object.assign(globalThis, {path, node_path, url, node_url, env, proc, node_proc,"
        "    linked: {title: node_proc.title, argv: node_proc.argv}}); return ''; }, e => String(e));";
    JSValue r = JS_Eval(ctx, src, sizeof src - 1, "file:///app/imports.js", JS_EVAL_TYPE_GLOBAL);
    JSContext* job_ctx = nullptr;
    while (JS_ExecutePendingJob(JS_GetRuntime(ctx), &job_ctx) > 0) {}
    std::string error;
    if (JS_IsException(r)) {
        qjs::hvalue e(JS_GetException(ctx));
        error = tool::string(qjs::to_wstring(ctx, e.get())).c_str();
    } else {
        qjs::hvalue result(JS_PromiseResult(ctx, r));
        error = JS_PromiseState(ctx, r) == JS_PROMISE_FULFILLED ? tool::string(qjs::to_wstring(ctx, result.get())).c_str()
                                                              : "not imported";
    }
    JS_FreeValue(ctx, r);
    return error;
}

// The completion value as text; a thrown value as "throw " and its text.
inline std::string run_case(JSContext* ctx, const char* src) {
    qjs::hvalue v(JS_Eval(ctx, src, std::strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
    if (!JS_IsException(v.raw())) return tool::string(qjs::to_wstring(ctx, v.get())).c_str();
    qjs::hvalue e(JS_GetException(ctx));
    return "throw " + std::string(tool::string(qjs::to_wstring(ctx, e.get())).c_str());
}

class os_modules : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<p>x</p>");
        ASSERT_EQ(import_os_modules(ctx), "");
    }
    std::string run(const char* src) { return run_case(ctx, src); }
    template <size_t N> void run_all(const script_case (&cases)[N]) {
        for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    }
};

// A context without view and document, with the modules imported.
class windowless_modules : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        holder = nullptr;
        make_context(nullptr);
        ASSERT_EQ(import_os_modules(ctx), "");
    }
};

} // namespace xdomjs_test
