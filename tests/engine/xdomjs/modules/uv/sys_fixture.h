#pragma once
// A script context of the thread's runtime with "@sys" imported into the
// globals `sys` and `fs`, a temporary folder in the global `dir` (removed
// afterwards), and runners of asynchronous script bodies that drive the
// thread's loop themselves.
#include <stdlib.h>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/script_fixture.h"
#include "tool/async/dispatch.h"
#include "tool/environment.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include <uv.h>

namespace xdomjs_test {

// Runs the thread's task queue, its loop and the script jobs until the
// promise settles or about 20 s pass; its text: the value as String(), a
// rejection as "reject " and the error's errno (or its text).
inline std::string settle(JSContext* ctx, JSValue promise) {
    JSRuntime* rt = JS_GetRuntime(ctx);
    JSContext* job_ctx = nullptr;
    uv_loop_s* loop = tool::async::dispatch::local()->get_loop();
    for (int i = 0; i < 20000; ++i) {
        tool::async::dispatch::local()->run_posted();
        while (JS_ExecutePendingJob(rt, &job_ctx) > 0) {}
        if (JS_PromiseState(ctx, promise) != JS_PROMISE_PENDING) break;
        // Requests under way complete by themselves: wait for the next one
        // as the heartbeat's loop would; else give events time to come.
        if (loop && loop->active_reqs.count) uv_run(loop, UV_RUN_ONCE);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string out = "pending";
    if (JS_PromiseState(ctx, promise) != JS_PROMISE_PENDING) {
        qjs::hvalue v(JS_PromiseResult(ctx, promise));
        out = tool::string(qjs::to_wstring(ctx, v.get())).c_str();
    }
    JS_FreeValue(ctx, promise);
    return out;
}

// The body of an async function, run to its end.
inline std::string run_async(JSContext* ctx, const std::string& body) {
    std::string src = "(async () => {" + body +
                      "})().then(v => String(v), e => 'reject ' + (e && e.errno !== undefined ? e.errno : String(e)))";
    JSValue p = JS_Eval(ctx, src.c_str(), src.size(), "<test>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(p)) {
        qjs::hvalue e(JS_GetException(ctx));
        return "throw " + std::string(tool::string(qjs::to_wstring(ctx, e.get())).c_str());
    }
    return settle(ctx, p);
}

// Drives the loop a little, for events that may or may not come.
inline void pump_loop(JSContext* ctx, int ms) {
    JSContext* job_ctx = nullptr;
    for (int i = 0; i < ms; ++i) {
        tool::async::dispatch::local()->run_posted();
        while (JS_ExecutePendingJob(JS_GetRuntime(ctx), &job_ctx) > 0) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A fresh temporary folder, removed with what it holds.
struct temp_folder {
    std::string path;
    temp_folder() {
        std::string tpl = (std::filesystem::temp_directory_path() / "ostrel-sys-XXXXXX").string();
        path = mkdtemp(tpl.data()) ? tpl : std::string();
    }
    ~temp_folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Imports "@sys" into globals `sys` and `fs` and sets `dir`; "ok" when done.
inline std::string import_sys(JSContext* ctx, const std::string& dir) {
    return run_async(ctx, "globalThis.dir = '" + dir +
                              "'; globalThis.sys = await import('@sys'); globalThis.fs = sys.fs;"
                              " globalThis.txt = b => String.fromCharCode(...new Uint8Array(b)); return 'ok';");
}

// A context without view and document, all runtime features on.
class sys_module : public script_test {
protected:
    void SetUp() override {
        saved_features = runtime_features;
        runtime_features = 15;
        script_test::SetUp();
        holder = nullptr;
        make_context(nullptr);
        ASSERT_FALSE(tmp.path.empty());
        ASSERT_EQ(import_sys(ctx, tmp.path), "ok");
    }
    void TearDown() override {
        script_test::TearDown();
        runtime_features = saved_features;
    }
    std::string run(const std::string& body) { return run_async(ctx, body); }
    std::string at(const char* name) const { return tmp.path + "/" + name; }

    int saved_features = 0;
    temp_folder tmp;
};

} // namespace xdomjs_test
