// The window-less bootstrap context, the global "application", the
// window-less run of a start script and the heartbeat of the thread's script
// runtime. The context's registrations are in context_classes.cpp.
#include "engine/xdomjs/runtime/bootstrap_context.h"
#include <chrono>
#include <climits>
#include <optional>
#include <utility>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "gool/application.h"
#include "gool/color.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"
#include "tool/environment.h"
#include "tool/mm_file.h"
#include "tool/url.h"

namespace qjs {

int retval = 0;
gool::application* (*application_factory)() = nullptr;

namespace {

// A "home://" URL names a file inside the executable's folder: its file URL.
// Other URLs stay as they are.
tool::string home_to_file(const tool::string& url) {
    if (!url.chars().starts_with(tool::chars("home://"))) return url;
    tool::chars rest = url.chars();
    rest.prune(7);
    tool::ustring path = tool::get_home_dir(tool::url::unescape(rest));
    return tool::url::path_to_file_url(path.chars());
}

// The bytes of a file URL (or a path); none for any other URL or a file
// that cannot be read.
tool::array<unsigned char> file_bytes(const tool::string& url) {
    tool::array<unsigned char> out;
    tool::url u(url.chars());
    if (!u.is_file()) return out;
    tool::ustring path = tool::url::unescape(u.path.chars());
    tool::mm_file file;
    if (file.open(path.c_str()) && file.length) out.push(file.data, int(file.length));
    return out;
}

// The bytes stay zero-terminated in memory, the length excludes the zero:
// the engine reads source up to a terminator.
void zero_terminate(tool::array<unsigned char>& data) {
    int n = data.size();
    data.push(0);
    data.size(n);
}


JSValue js_start(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        JSValueConst name = arg(argc, argv, 0);
        if (!JS_IsString(name)) return JS_FALSE;
        return JS_NewBool(ctx, application_init(conv<tool::string>::unwrap(ctx, name).chars()));
    });
}

JSValue js_run(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_NewInt32(ctx, application_run());
}

JSValue js_quit(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    int32_t code = 0;
    if (argc > 0 && JS_ToInt32(ctx, &code, argv[0]) < 0) return JS_EXCEPTION;
    return JS_NewBool(ctx, application_quit(code));
}

} // namespace

bootstrap_context::bootstrap_context(url_loader l) : context(window_less_tag{}), loader(std::move(l)) {}

tool::array<unsigned char> bootstrap_context::load_data(tool::string url) {
    tool::array<unsigned char> out;
    if (loader && loader(url.chars(), out) && !out.is_empty()) {
        zero_terminate(out);
        return out;
    }
    out = file_bytes(home_to_file(url));
    if (!out.is_empty()) zero_terminate(out);
    return out;
}

bool bootstrap_context::load_script(tool::string url) {
    tool::array<unsigned char> bytes;
    if (!loader || !loader(url.chars(), bytes) || bytes.is_empty()) {
        // Served from the file, the module is named by the file's URL, so
        // that its relative imports resolve in its folder.
        url = home_to_file(url);
        bytes = file_bytes(url);
    }
    if (bytes.is_empty()) return false;
    hvalue result;
    try {
        eval_source(result, tool::chars(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size())),
                    url.chars(), JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_BACKTRACE_BARRIER, 1);
    } catch (const exec_exception&) {
        report_exception();
        return false;
    }
    return true;
}

function_list Application_def() {
    static const JSCFunctionListEntry entries[] = {
        method("start", 1, js_start),
        method("run", 0, js_run),
        method("quit", 1, js_quit),
    };
    return {entries, 3};
}

bool application_init(tool::chars layer) {
    int level = gool::graphics_caps(layer);
    if (!level) return false;
    gool::application::requested_gfx_layer = level;
    return true;
}

namespace {
// A quit asked while no application existed yet, for the run that makes it.
std::optional<int> early_quit;
} // namespace

int application_run() {
    gool::application* a = gool::app();
    if (!a && application_factory) a = application_factory();
    if (!a) return early_quit ? retval = *std::exchange(early_quit, std::nullopt) : retval;
    if (early_quit) a->post_quit(*std::exchange(early_quit, std::nullopt));
    retval = a->run();
    return retval;
}

bool application_quit(int code) {
    if (code == INT_MIN) code = 0;
    if (gool::application* a = gool::app()) a->post_quit(code);
    else early_quit = code;
    return true;
}

int run(const tool::string& url, url_loader loader) {
    // The runtime stays in use while the context lives; letting go of it
    // afterwards drops the jobs the script left and collects the cycles
    // between its modules and functions, so the context goes with them.
    // A script that failed (it could not be loaded, or an exception or a
    // rejection went unhandled, also in the application loop it ran) fails
    // the process, whatever it stored as its exit code.
    hruntime& rt = hruntime::current();
    rt.add_ref();
    tool::handle<tool::async::dispatch> queue(tool::async::dispatch::local());
    bool failed = false;
    try {
        auto* c = new bootstrap_context(std::move(loader));
        const bool ran = c->load_script(url);
        rt.report_held_rejections(); // the jobs the script left do not run
        if (!ran && !c->uncaught_reports) tool::debug_printf(3, 2, "cannot run \"%s\": not found\n", url.c_str());
        failed = !ran || c->uncaught_reports > 0;
        c->destroy(); // the engine context's release deletes the object
    } catch (const std::exception& e) {
        tool::debug_printf(3, 2, "cannot run \"%s\": %s\n", url.c_str(), e.what());
        failed = true;
    }
    rt.release();
    // The objects the script left open (sockets, pipes, watchers) close
    // their handles as the runtime collects them, after the context that
    // held the thread's queue: the queue stays until its loop has finished
    // those closes, which free what the handles held.
    queue->run_posted();
    return failed ? 1 : retval;
}

bool run_script_jobs() {
    JSRuntime* rt = hruntime::runtime_here();
    if (!rt) return false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(job_slice_ms);
    while (JS_IsJobPending(rt)) {
        JSContext* job_ctx = nullptr;
        // A job of a context whose document went is stopped, not reported.
        auto report = [&] {
            context* c = context::inst(job_ctx);
            if (job_ctx && !(c && !c->ctx)) xcontext(job_ctx).report_exception();
            else if (job_ctx) JS_FreeValue(job_ctx, JS_GetException(job_ctx));
        };
        try {
            if (JS_ExecutePendingJob(rt, &job_ctx) < 0) report();
        } catch (const exec_exception&) {
            report();
        }
        hruntime::get(rt)->free_dying_contexts();
        if (std::chrono::steady_clock::now() >= end) break;
    }
    // The turn is over once no job is left: a rejection still without a
    // handler now has none.
    if (JS_IsJobPending(rt)) return true;
    hruntime::get(rt)->report_held_rejections();
    return JS_IsJobPending(rt);
}

bool heartbeat() {
    bool more = tool::async::dispatch::local()->run_posted();
    return run_script_jobs() || more;
}

} // namespace qjs
