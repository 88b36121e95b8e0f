#pragma once
// A document's script context over the recording headless window: the
// document is parsed from markup at file:///app/index.htm, the window's data
// road answers from a table of URLs (no files, no network), and its output
// lines are recorded. The registration functions of other subsystems are
// faked in registration_fakes.cpp, which records their calls.
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/view/headless_window.h"
#include "html/view/request.h"

namespace xdomjs_test {

// The registrations that ran, by function name, in order.
extern std::vector<std::string> registrations;
// Set: the storage module's registration throws.
extern bool fail_storage_registration;

// Output lines as "subsystem:severity text".
class recorded_output : public html::view_debug_output {
public:
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        lines.push_back(std::to_string(subsystem) + ":" + std::to_string(severity) + " " + tool::string(text).c_str());
    }
    std::vector<std::string> lines;
};

// A window whose data road serves `files`; a URL in `failing` completes as a
// failed request with an error page, one in `unserved` is not served at all,
// any other completes as not found.
template <class Base> class serving_window_over : public html_test::headless_window_over<Base> {
public:
    bool fetch_request_data(html::request* rq, bool wait) override {
        std::string url = rq->url.c_str();
        fetched.push_back(url);
        if (unserved.count(url)) return false;
        auto f = files.find(url);
        bool failed = f == files.end();
        std::string body = failed ? (failing.count(url) ? failing[url] : std::string()) : f->second;
        rq->data.clear();
        for (char c : body) rq->data.push((unsigned char)c);
        rq->succeeded = !failed;
        rq->status = failed ? 404 : 200;
        rq->done.store(1);
        return true;
    }
    int fetches(const std::string& url) const {
        int n = 0;
        for (const std::string& f : fetched) n += f == url;
        return n;
    }
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> failing;
    std::map<std::string, bool> unserved;
    std::vector<std::string> fetched;
};
using serving_window = serving_window_over<html::view>;

template <class W> class document_test_over : public ::testing::Test {
protected:
    void SetUp() override {
        registrations.clear();
        w = new W();
        w->init_media_vars();
        w->set_host_output(out.get());
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& l : out->lines) std::printf("output: %s", l.c_str());
        // The document leaves as a view unloading it lets it go: its context
        // first, then it strays, and its elements let go of their script
        // objects (each keeps the other alive; a kept one keeps the runtime
        // from being freed at exit).
        if (tool::handle<html::document> d = w->doc()) {
            d->script_context = nullptr;
            d->stray(w.get());
        }
        w->set_host_output(nullptr);
        w = nullptr;
        JS_RunGC(qjs::hruntime::current().runtime);
    }
    // Parses the markup as the window's document and makes its context.
    void load(const std::string& markup, const char* url = "file:///app/index.htm") {
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()),
                     tool::string(url));
        ASSERT_TRUE(w->doc());
        cx = qjs::context::create(w.get(), w->doc());
        ctx = cx->ctx;
        if (!keep_load_output) out->lines.clear(); // the parser's diagnostics
    }
    // Runs a global script; the completion value.
    qjs::hvalue eval(const char* src) {
        return qjs::hvalue(JS_Eval(ctx, src, std::strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
    }
    std::string text(JSValueConst v) { return tool::string(qjs::to_wstring(ctx, v)).c_str(); }
    std::string eval_text(const char* src) {
        qjs::hvalue v = eval(src);
        return text(v.raw());
    }
    // Runs the pending jobs of the runtime, turn after turn, as the loop
    // does: rejections left without a handler are reported at the end.
    void run_jobs() {
        while (qjs::run_script_jobs()) {}
    }
    // The pending exception's text, taken out ("" when none).
    std::string pending_error() {
        qjs::hvalue e(JS_GetException(ctx));
        return JS_IsUninitialized(e.raw()) || JS_IsNull(e.raw()) ? std::string() : text(e.raw());
    }

    tool::handle<recorded_output> out{new recorded_output()};
    tool::handle<W> w;
    qjs::context* cx = nullptr;
    JSContext* ctx = nullptr;
    bool keep_load_output = false; // what loading reported stays in `out`
};
using document_test = document_test_over<serving_window>;

} // namespace xdomjs_test
