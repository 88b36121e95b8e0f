#pragma once
// A script context of the thread's runtime over a recording view (or none),
// with every class a context registers and the drawing value classes (Color,
// Rect, Point, Size) under a plain `Graphics` object (fakes.cpp).
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/fake_view.h"
#include "tool/value.h"

namespace xdomjs_test {

// Defines a plain global `Graphics` object holding Color, Rect, Point and
// Size (Color is a global too).
void add_graphics_values(JSContext* ctx);
// Registers the fake Image class in the runtime (once).
void register_fake_classes(JSRuntime* rt);

// A recording view whose posted work runs when the test runs its idle pass.
// A script and the text of its result, for tables of cases.
struct script_case {
    const char* src;
    const char* out;
};

class script_view : public html_test::fake_view {
public:
    bool post(tool::handle<tool::functor> f, bool only_once) override { return html::view::post(f, only_once); }
};

class script_test : public ::testing::Test {
protected:
    void SetUp() override {
        view = new script_view();
        make_context(view.get());
    }
    void TearDown() override {
        holder = nullptr; // the document's context handle letting go
        view = nullptr;
        JS_RunGC(qjs::hruntime::current().runtime);
    }
    void make_context(html::view* v) {
        cx = new qjs::context(v, nullptr);
        holder = cx->ctx;
        ctx = cx->ctx;
        add_graphics_values(ctx);
    }

    // Runs a global script; the completion value with its reference.
    qjs::hvalue eval(const char* src) {
        return qjs::hvalue(JS_Eval(ctx, src, std::strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
    }
    // The script's value as an engine value (an exception as its error string).
    tool::value unwrap(const char* src) {
        qjs::hvalue v = eval(src);
        return qjs::conv<tool::value>::unwrap(ctx, v.raw());
    }
    // The text of a script value.
    std::string text(JSValueConst v) { return tool::string(qjs::to_wstring(ctx, v)).c_str(); }
    // The engine value wrapped, then read back by a script function of it.
    std::string script_text(const tool::value& v, const char* fn = "x => String(x)") {
        qjs::hvalue f = eval(fn);
        qjs::hvalue arg(qjs::conv<tool::value>::wrap(ctx, v));
        JSValueConst a = arg.get();
        qjs::hvalue r(JS_Call(ctx, f.get(), JS_UNDEFINED, 1, &a));
        return text(r.get());
    }
    // Runs the view's posted work until `done` or about 5 s.
    template <typename F> void pump_until(F done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            view->on_idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    tool::handle<script_view> view;
    qjs::context* cx = nullptr;
    qjs::hcontext holder;
    JSContext* ctx = nullptr;
};

} // namespace xdomjs_test
