// Window-less script applications: the bootstrap context's globals and
// loading, the application object, qjs::run and the heartbeat.
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "engine/xdomjs/runtime/bootstrap_context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "gool/application.h"
#include "gool/graphics.h"
#include "gool/path.h"
#include "tool/debug.h"
#include "tool/environment.h"

namespace xdomjs_test {
extern std::vector<std::string> registrations;
}

namespace {

// Script output (subsystem 3) as lines, while the sink is installed.
struct output_sink {
    output_sink() { tool::setup_debug_output(this, record); }
    ~output_sink() { tool::setup_debug_output(nullptr, tool::default_debug_printer); }
    static void record(void* param, unsigned, unsigned, const char16_t* text, unsigned length) {
        std::string line = tool::string(tool::wchars(text, length)).c_str();
        while (!line.empty() && line.back() == '\n') line.pop_back();
        static_cast<output_sink*>(param)->lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A loader over a table of URLs.
qjs::url_loader table_loader(std::map<std::string, std::string> files) {
    return [files](tool::chars url, tool::array<unsigned char>& out) {
        auto it = files.find(std::string(url.start, url.length));
        if (it == files.end()) return false;
        out.push(reinterpret_cast<const unsigned char*>(it->second.data()), int(it->second.size()));
        return true;
    };
}

std::string text_of(JSContext* ctx, JSValueConst v) { return tool::string(qjs::to_wstring(ctx, v)).c_str(); }

std::string eval_text(JSContext* ctx, const char* src) {
    qjs::hvalue r(JS_Eval(ctx, src, std::strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
    if (JS_IsException(r.raw())) return "throws " + text_of(ctx, qjs::hvalue(JS_GetException(ctx)).get());
    return text_of(ctx, r.get());
}

int live_objects() {
    JSRuntime* rt = qjs::hruntime::current().runtime;
    JS_RunGC(rt);
    JSMemoryUsage usage;
    JS_ComputeMemoryUsage(rt, &usage);
    return int(usage.obj_count);
}

// A file of the executable's folder for the test's life.
struct home_file {
    home_file(const char* name, const std::string& text) : path(::get_home(name).c_str()) {
        std::ofstream(path) << text;
    }
    ~home_file() { std::remove(path.c_str()); }
    std::string path;
};

// An application whose loop runs heartbeats until a quit request; made
// and let go by the test, so no other test sees it.
class loop_application : public gool::application {
public:
    // A quit posted before the run ends it at once; a run that nothing ends
    // gives up after 2 s, answering -999.
    int run() override {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!quit && std::chrono::steady_clock::now() < end) qjs::heartbeat();
        if (!quit) return -999;
        quit = false;
        return code;
    }
    void post_quit(int c) override { code = c, quit = true; }
    // The host's handle table is not this application's to shut down.
    void final_release() override {}
    bool backend_available() override { return false; }
    tool::handle<gool::font> create_font(const tool::ustring&, float, unsigned, bool, gool::FONT_RENDERING) override {
        return {};
    }
    void clear_font_cache() override {}
    tool::ustring get_supported_font_family(tool::wchars f) override { return tool::ustring(f); }
    bool install_font(const tool::ustring&, int, bool, tool::bytes) override { return false; }
    bool get_used_font(tool::handle<gool::font>&, tool::wchars, const gool::font*, tool::wchars,
                       gool::WRITING_SCRIPT, unsigned) override {
        return false;
    }
    void get_system_font(tool::ustring&, int&, unsigned&, bool&) override {}
    tool::handle<gool::path> create_path() override { return {}; }
    tool::handle<gool::graphics> create_bitmap_graphics(html::iwindow*, gool::bitmap*, gool::argb) override { return {}; }
    tool::handle<gool::graphics> create_bitmap_bits_graphics(gool::bitmap*, gool::argb, bool) override { return {}; }
    html::view* create_frame(const html::window_params&) override { return nullptr; }
    html::view* create_dialog(const html::window_params&) override { return nullptr; }
    bool init_font(gool::font*) override { return false; }

    bool quit = false;
    int code = 0;
};

tool::handle<loop_application> test_app;

} // namespace

TEST(bootstrap_context, registers_the_window_less_set_and_globals) {
    xdomjs_test::registrations.clear();
    auto* c = new qjs::bootstrap_context(nullptr);
    const std::vector<std::string> faked = {"js_init_module_storage @storage"};
    EXPECT_EQ(xdomjs_test::registrations, faked);
    EXPECT_EQ(c->pdoc(), nullptr);
    EXPECT_EQ(c->pview(), nullptr);
    EXPECT_EQ(eval_text(c->ctx, "typeof Intl.NumberFormat + (1).toLocaleString.length"), "function0");
    EXPECT_EQ(eval_text(c->ctx, "[typeof Element, typeof Graphics, typeof location, typeof setTimeout, "
                                "typeof document, typeof data].join()"),
              "undefined,undefined,undefined,undefined,undefined,undefined");
    EXPECT_EQ(eval_text(c->ctx, "[typeof Window, typeof URL, typeof Asset, typeof Reactor, "
                                "typeof console, typeof Length, typeof navigator].join()"),
              "function,function,function,object,object,function,object");
    EXPECT_EQ(eval_text(c->ctx, "[typeof BigFloat, typeof BigDecimal, typeof Operators, "
                                "String(BigFloat(2) ** 0.5)].join()"),
              "function,function,function,1.414213562373095048801688724209698");
    EXPECT_EQ(eval_text(c->ctx, "Object.keys(application).length + ' ' + application.start.length + "
                                "application.run.length + application.quit.length"),
              "0 101");
    EXPECT_EQ(eval_text(c->ctx, "[devicePixelRatio, typeof printf, typeof scanf, typeof loadScript, "
                                "typeof evalModule, typeof loadScriptModule].join()"),
              "1,function,function,function,function,function");
    // Nothing to be modal for without a window.
    EXPECT_EQ(eval_text(c->ctx, "String(Window.prototype.modal.call(null, 'Saved'))"), "undefined");
    EXPECT_EQ(eval_text(c->ctx, "evalModule('1')"), "throws TypeError: no document");
    EXPECT_EQ(eval_text(c->ctx, "loadScriptModule('x.js')"), "throws TypeError: no document");
    EXPECT_EQ(eval_text(c->ctx, "application.start('bogus') + ' ' + application.start()"), "false false");
    c->destroy();
}

TEST(bootstrap_context, start_names_the_graphics_layer) {
    int before = gool::application::requested_gfx_layer;
    EXPECT_TRUE(qjs::application_init(tool::chars("opengl")));
    EXPECT_EQ(gool::application::requested_gfx_layer, 5);
    EXPECT_TRUE(qjs::application_init(tool::chars("raster")));
    EXPECT_EQ(gool::application::requested_gfx_layer, 1);
    EXPECT_FALSE(qjs::application_init(tool::chars("Raster")));
    EXPECT_EQ(gool::application::requested_gfx_layer, 1);
    gool::application::requested_gfx_layer = before;
}

// The loader first, then "home://" inside the executable's folder, then
// files; relative imports of the start script go the same way.
TEST(bootstrap_context, loads_the_start_script_and_its_imports) {
    output_sink out;
    home_file lib("bootstrap_test_lib.js", "export const answer = 41 + 1;\n");
    home_file main("bootstrap_test_main.js",
                   "import {answer} from './bootstrap_test_lib.js';\nconsole.log('home', answer);\n");
    EXPECT_EQ(qjs::run("home://bootstrap_test_main.js", nullptr), qjs::retval);
    std::string absolute = "home://" + main.path;
    qjs::run(absolute.c_str(), nullptr);
    std::string file = "file://" + main.path;
    qjs::run(file.c_str(), nullptr);
    // Loader bytes win over the file of the same URL.
    qjs::run("home://bootstrap_test_main.js",
             table_loader({{"home://bootstrap_test_main.js", "console.log('loader', 42);"}}));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"home 42", "home 42", "home 42", "loader 42"}));

    out.lines.clear();
    auto* c = new qjs::bootstrap_context(nullptr);
    EXPECT_FALSE(c->load_script("home://bootstrap_test_missing.js"));
    EXPECT_FALSE(c->load_script("http://127.0.0.1:1/x.js"));
    EXPECT_TRUE(out.lines.empty());
    c->destroy();
}

TEST(bootstrap_context, reports_a_failing_start_script) {
    output_sink out;
    auto* c = new qjs::bootstrap_context(table_loader({{"app://x/bad.js", "throw new Error('boom');"},
                                                       {"app://x/syntax.js", "let = ;"}}));
    EXPECT_FALSE(c->load_script("app://x/bad.js"));
    EXPECT_FALSE(c->load_script("app://x/syntax.js"));
    c->destroy();
    ASSERT_GE(out.lines.size(), 2u);
    EXPECT_NE(out.lines[0].find("boom"), std::string::npos);
    EXPECT_NE(out.lines.back().find("SyntaxError"), std::string::npos);
}

// A window-less script fails (exit 1) on a rejection nobody handled, reported
// once; one it awaits and catches, or handles a moment later, is no failure.
TEST(bootstrap_context, only_an_unhandled_rejection_fails_the_script) {
    static const struct {
        const char* source;
        int code;
        const char* lines;
    } cases[] = {
        {"try { await (async () => { throw new Error('x'); })(); } catch (e) { console.log('caught'); }", 0, "caught|"},
        {"const p = Promise.reject(new Error('later')); await null; p.catch(() => console.log('handled'));", 0,
         "handled|"},
        {"Promise.reject(new Error('nobody')); console.log('ran');", 1,
         "ran|Unhandled rejection:Error: nobody|"},
    };
    for (const auto& c : cases) {
        output_sink out;
        qjs::retval = 0;
        EXPECT_EQ(qjs::run("app://x/main.js", table_loader({{"app://x/main.js", c.source}})), c.code) << c.source;
        std::string lines;
        for (const std::string& l : out.lines)
            if (l.rfind("    ", 0) != 0) lines += l + "|"; // not the stack's lines
        EXPECT_EQ(lines, c.lines) << c.source;
    }
}

// A script that imports modules, leaves jobs and a cycle behind and never
// runs the loop: the run answers retval and leaves nothing of the context.
TEST(bootstrap_context, a_run_without_loop_leaves_nothing) {
    output_sink out;
    int before = live_objects();
    qjs::retval = 0;
    int code = qjs::run("app://x/main.js",
                        table_loader({{"app://x/main.js", "import {f} from './lib.js'; import * as o from '@ostrel';"
                                                        "globalThis.keep = {f, o}; keep.self = keep;"
                                                        "Promise.resolve().then(() => console.log('never'));"
                                                        "console.log(typeof Element, typeof Window);"
                                                        "application.start('bogus') || console.log('nostart');"},
                                      {"app://x/lib.js", "export function f() { return f; }"}}));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"undefined function", "nostart"}));
    EXPECT_LE(live_objects(), before);
}

// application.run runs the loop until quit; jobs run in its heartbeats.
TEST(bootstrap_context, run_answers_the_code_of_quit) {
    output_sink out;
    if (gool::app()) GTEST_SKIP() << "an application exists already";
    // Made on the first run, as a host's factory does.
    qjs::application_factory = [] {
        test_app = new loop_application();
        return static_cast<gool::application*>(test_app.get());
    };
    // The first quit comes before the application exists: the run that makes it answers its code.
    static const struct {
        const char* quit;
        int code;
        bool early;
    } cases[] = {{"application.quit(7)", 7, true}, {"application.quit(3)", 3}, {"application.quit()", 0},
                 {"application.quit(-2147483648)", 0}, {"application.quit(-5)", -5}, {"application.quit(9)", 9, true}};
    for (const auto& k : cases) {
        std::string src = k.early ? std::string(k.quit) + "; console.log('ran', application.run());"
                                  : "Promise.resolve().then(() => console.log(" + std::string(k.quit) +
                                        ")); console.log('ran', application.run());";
        EXPECT_EQ(qjs::run("app://x/main.js", table_loader({{"app://x/main.js", src}})), k.code) << k.quit;
        EXPECT_EQ(out.lines.back(), "ran " + std::to_string(k.code)) << k.quit;
    }
    qjs::application_factory = nullptr;
    test_app = nullptr;
    EXPECT_EQ(gool::app(), nullptr);
    qjs::retval = 0;
}

// A beat drains the jobs, those they queue included, within its time slice;
// a throwing job is reported and the next still runs.
TEST(heartbeat, drains_the_jobs_within_a_time_slice) {
    output_sink out;
    auto* c = new qjs::bootstrap_context(nullptr);
    qjs::heartbeat(); // whatever an earlier test left
    eval_text(c->ctx, "globalThis.n = 0; for (let i = 0; i < 25; ++i) Promise.resolve().then(() => ++n);"
                      "globalThis.chain = 0; let p = Promise.resolve(0);"
                      "for (let i = 0; i < 300; i++) p = p.then(x => x + 1); p.then(v => chain = v);");
    // Ten jobs a beat would take 33 beats; a loaded machine may cut a slice short.
    int beats = 1;
    while (qjs::heartbeat() && beats < 40) ++beats;
    EXPECT_LE(beats, 8);
    EXPECT_EQ(eval_text(c->ctx, "n + ' ' + chain"), "25 300");
    // A job that outlasts the slice leaves the next one for the next beat.
    const std::string slow = "globalThis.second = false;"
                             "Promise.resolve().then(() => { const t = Date.now(); while (Date.now() - t < " +
                             std::to_string(qjs::job_slice_ms + 4) + ") {} });"
                             "Promise.resolve().then(() => { second = true; });";
    eval_text(c->ctx, slow.c_str());
    EXPECT_TRUE(qjs::heartbeat());
    EXPECT_EQ(eval_text(c->ctx, "second"), "false");
    EXPECT_FALSE(qjs::heartbeat());
    EXPECT_EQ(eval_text(c->ctx, "second"), "true");

    out.lines.clear();
    eval_text(c->ctx, "globalThis.after = false;"
                      "Promise.resolve().then(() => { throw new Error('job failed'); });"
                      "Promise.resolve().then(() => { after = true; });");
    qjs::heartbeat();
    EXPECT_EQ(eval_text(c->ctx, "after"), "true");
    ASSERT_FALSE(out.lines.empty());
    EXPECT_NE(out.lines[0].find("job failed"), std::string::npos);
    c->destroy();
}

// An upper bound of an empty beat (the test build is not optimised).
TEST(heartbeat, figures) {
    qjs::hruntime::current();
    for (int i = 0; i < 100; ++i) qjs::heartbeat();
    const int n = 20000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) qjs::heartbeat();
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
    std::printf("figures: empty heartbeat %.0f ns\n", ns);
}
