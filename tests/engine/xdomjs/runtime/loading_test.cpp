// Loading into a document's context: import resolution, module loading and
// its failures, scripts and modules by URL, script elements, and running
// source. The window's data road answers from a table (document_fixture.h);
// one case reads real files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/runtime/script_loading.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/selector_context.h"
#include "tool/url.h"

namespace xdomjs_test {
namespace {

using script_loading = document_test;

// The resolver returns a string allocated by the engine, so it is copied before js_free. Null is
// shown as "<null>", which keeps it apart from any real URL in a failed comparison.
std::string resolve(JSContext* ctx, const char* base, const char* name) {
    char* r = qjs::module_url_resolver(ctx, base, name, nullptr);
    std::string out = r ? r : "<null>";
    js_free(ctx, r);
    return out;
}

// A relative name starts from the importing file. A bare name is looked for in a modules directory
// above that file, as pkg is found from /app/lib, and otherwise taken beside the importer, as
// lodash is. Built-in names get an "@" whether or not they were written with "node:".
TEST_F(script_loading, import_names_resolve_to_urls) {
    // The main entry "lib/core.cjs" still gets ".js" added, while an imported name such as
    // pkg.debounce, having a dot, is left as written. A package without a main entry and one whose
    // JSON is cut off both fall back to index.js.
    w->files["file:///app/modules/pkg/package.json"] = "{\"main\": \"lib/core.cjs\"}";
    w->files["file:///app/modules/dist/package.json"] = "{\"main\": \"dist/index\"}";
    w->files["file:///app/modules/plain/package.json"] = "{\"name\": \"plain\"}";
    w->files["file:///app/modules/broken/package.json"] = "{\"main\": ";
    load("<p>x</p>");
    static const struct {
        const char* base;
        const char* name;
        const char* url;
    } cases[] = {
        {"file:///app/main.js", "./util", "file:///app/util.js"},
        {"file:///app/main.js", "./util.mjs", "file:///app/util.mjs"},
        {"file:///app/modules/a/b.js", "lib/x", "file:///app/modules/lib/x.js"},
        {"file:///app/main.js", "lib/x", "file:///app/lib/x.js"},
        {"file:///app/main.js", "node:url", "@url"},
        {"file:///app/main.js", "url", "@url"},
        {"file:///app/main.js", "node:path", "@path"},
        {"file:///app/main.js", "process", "@process"},
        {"file:///app/main.js", "@sys", "@sys"},
        {"file:///app/lib/main.js", "pkg", "file:///app/modules/pkg/lib/core.cjs.js"},
        {"file:///app/main.js", "dist", "file:///app/modules/dist/dist/index.js"},
        {"file:///app/main.js", "plain", "file:///app/modules/plain/index.js"},
        {"file:///app/main.js", "broken", "file:///app/modules/broken/index.js"},
        {"file:///app/main.js", "lodash", "file:///app/lodash.js"},
        {"file:///app/main.js", "pkg.debounce", "file:///app/pkg.debounce"},
        {"file:///app/main.js", "data:text/javascript,1", "data:text/javascript,1"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(ctx, c.base, c.name), c.url) << c.name << " from " << c.base;
    EXPECT_EQ(pending_error(), ""); // a missing package file leaves nothing pending
}

TEST_F(script_loading, a_script_resolver_comes_first_for_bare_names) {
    load("<p>x</p>");
    qjs::hruntime& rt = qjs::hruntime::current();
    // The resolver logs its three arguments and shows its three outcomes: a URL for 'mine', an
    // error for 'bad', and undefined, which hands the name back to the ordinary rules.
    rt.module_resolver = eval("globalThis.asked = []; (name, doc, base) => { asked.push(name, doc, base); "
                              "if (name == 'bad') throw new Error('resolver'); return name == 'mine' ? 'file:///x/mine.js' "
                              ": undefined; }");
    EXPECT_EQ(resolve(ctx, "file:///app/lib/main.js", "mine"), "file:///x/mine.js");
    // The second and third arguments are directories, not files: that of the document and that of
    // the importing module, with main.js cut off.
    EXPECT_EQ(eval_text("asked.join()"), "mine,file:///app/,file:///app/lib/");
    EXPECT_EQ(resolve(ctx, "file:///app/lib/main.js", "other"), "file:///app/lib/other.js");
    EXPECT_TRUE(out->lines.empty());
    // A throwing resolver is reported; the ordinary rules apply.
    EXPECT_EQ(resolve(ctx, "file:///app/main.js", "bad"), "file:///app/bad.js");
    ASSERT_EQ(out->lines.size(), 1u);
    // The first 20 characters end with the newline after the message; the rest is left out of the
    // comparison.
    EXPECT_EQ(out->lines[0].substr(0, 20), "3:2 Error: resolver\n");
    // The runtime holds this function, not the document's context, so the case takes it out again
    // itself.
    rt.module_resolver.clear();
}

TEST_F(script_loading, modules_by_url_load_once_and_fail_alike_every_time) {
    // The counter goes up with each evaluation of the module, so "1" after two requests proves
    // that the second one was given the existing module.
    w->files["file:///app/m.js"] = "globalThis.runs = (globalThis.runs || 0) + 1; export const v = 42;";
    w->files["file:///app/builtin.js"] = "import '@nosuch';";
    w->files["file:///app/missing.js"] = "import './none.js';";
    // This URL fails but still delivers a body. The body must not be compiled, so the expected
    // error is an unknown module and not a syntax error in the HTML.
    w->failing["file:///app/error_page.js"] = "<html>Not found</html>";
    w->files["file:///app/syntax.js"] = "export const = ;";
    load("<p>x</p>");

    qjs::hvalue a = cx->load_script_module(tool::string("m.js"));
    qjs::hvalue b = cx->load_script_module(tool::string("file:///app/m.js"));
    EXPECT_TRUE(JS_IsObject(a.get()));
    // The relative and the absolute name lead to one and the same namespace object, since modules
    // are known by their resolved URL.
    EXPECT_TRUE(JS_StrictEq(ctx, a.get(), b.get()));
    EXPECT_EQ(eval_text("runs"), "1");
    qjs::hvalue v(JS_GetPropertyStr(ctx, a.get(), "v"));
    EXPECT_EQ(text(v.get()), "42");

    static const struct {
        const char* url;
        const char* error;
    } failures[] = {
        {"builtin.js", "ReferenceError: Unknown built-in module '@nosuch'"},
        {"missing.js", "ReferenceError: Unknown module 'file:///app/none.js'"},
        {"error_page.js", "ReferenceError: Unknown module 'file:///app/error_page.js'"},
    };
    for (const auto& f : failures) {
        for (int i = 0; i < 2; ++i) { // the second request fails with the same error
            qjs::hvalue r = cx->load_script_module(tool::string(f.url));
            EXPECT_TRUE(JS_IsException(r.raw())) << f.url;
            EXPECT_EQ(pending_error(), f.error) << f.url << " #" << i;
        }
    }
    // The failures so far reached the caller only as pending exceptions. The syntax error that
    // follows is both left pending and written to the output.
    EXPECT_TRUE(out->lines.empty());
    qjs::hvalue r = cx->load_script_module(tool::string("syntax.js"));
    EXPECT_TRUE(JS_IsException(r.raw()));
    EXPECT_EQ(pending_error().substr(0, 12), "SyntaxError:");
    ASSERT_EQ(out->lines.size(), 1u); // reported by the loader
    EXPECT_EQ(out->lines[0].substr(0, 16), "3:2 SyntaxError:");
    // An importing module fails with that error, told once.
    std::string importer = "import './syntax.js';";
    qjs::xview::run(w->doc(), tool::chars(importer.c_str(), importer.size()), tool::chars("file:///app/i.js"), true, 0);
    ASSERT_EQ(out->lines.size(), 2u);
    EXPECT_EQ(out->lines[1].substr(0, 16), "3:2 SyntaxError:");
}

// The result tells whether the script was run by this very call, not whether it is available: the
// second request returns false although the script has run.
TEST_F(script_loading, classic_scripts_by_url_load_once) {
    w->files["file:///app/lib.js"] = "globalThis.libs = (globalThis.libs || 0) + 1;";
    load("<p>x</p>");
    qjs::xcontext xc(ctx);
    EXPECT_TRUE(qjs::load_script(xc, tool::string("lib.js")));
    EXPECT_FALSE(qjs::load_script(xc, tool::string("lib.js")));
    EXPECT_EQ(eval_text("libs"), "1");
    EXPECT_EQ(w->fetches("file:///app/lib.js"), 1);
    try {
        qjs::load_script(xc, tool::string("none.js"));
        ADD_FAILURE() << "no error";
    } catch (const qjs::om::type_error& e) {
        EXPECT_EQ(std::string(e.message.c_str()), "script file not found");
    }
    // A missing file throws only on the first request. Its URL then counts as dealt with, so later
    // requests return false without fetching again, and false must not be read as "already run".
    EXPECT_FALSE(qjs::load_script(xc, tool::string("none.js")));
    EXPECT_EQ(w->fetches("file:///app/none.js"), 1);
    // A classic script's URL has no namespace to give.
    EXPECT_TRUE(cx->load_script_module(tool::string("lib.js")).is_nothing());
}

// Relative text replaces the last part of the base, here index.htm; a leading slash starts again
// from the root; text with its own scheme stays as it is.
TEST_F(script_loading, absolute_urls) {
    static const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"./x.js", "file:///app/x.js"},
        {"/home/me/x.js", "file:///home/me/x.js"},
        {"file:///elsewhere/x.js", "file:///elsewhere/x.js"},
        {"data:text/javascript,1", "data:text/javascript,1"},
        {"https://host.test/x.js", "https://host.test/x.js"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(qjs::absolute_url(tool::chars("file:///app/index.htm"), tool::chars(c.text)).c_str()),
                  c.url)
            << c.text;
}

TEST_F(script_loading, script_elements) {
    w->files["file:///app/a.js"] = "order.push('a');";
    w->files["file:///app/narrow.js"] = "order.push('narrow');";
    // The nine elements in order, by index: 0 sets up the log, 1 and 2 name the same file in two
    // ways, 3 has a type with a capital M and runs as a classic script, 4 is a real module, 5 has
    // a media that does not match, 6 is blank, 7 throws and 8 shows that loading went on.
    load("<html><head><script>globalThis.order = [];</script>\n"
         "<script src='a.js'></script><script src='./a.js'></script>\n"
         "<script type='Module'>order.push(this === globalThis ? 'classic' : 'module');</script>\n"
         "<script type='module'>order.push(this === undefined ? 'module' : 'classic');</script>\n"
         "<script media='nosuch' src='narrow.js'></script>\n"
         "<script> \t\n </script>\n"
         "<script>\n\nundefined_call();</script>\n"
         "<script>order.push('after');</script></head><body></body></html>");
    tool::array<tool::handle<html::element>> scripts;
    html::find_all(w.get(), scripts, w->doc(), tool::wchars(u"script"), false);
    ASSERT_EQ(scripts.size(), 9);
    // Elements run in document order, one per call. The module is not put off until the end: its
    // entry stands before 'after'.
    for (auto& el : scripts) cx->load_script_element(el);
    EXPECT_EQ(eval_text("order.join()"), "a,classic,module,after");
    // Both elements naming a.js resolve to one URL, so the file is fetched once and logged once.
    EXPECT_EQ(w->fetches("file:///app/a.js"), 1);
    EXPECT_EQ(w->fetches("file:///app/narrow.js"), 0);
    // The element skipped for its media is marked as processed too, although its file was never
    // fetched.
    EXPECT_TRUE(scripts[5]->flags & qjs::context::SCRIPT_PROCESSED);
    // The skipped element left its URL free.
    EXPECT_TRUE(qjs::load_script(*cx, tool::string("narrow.js")));
    // One line in all: the blank script and the skipped element say nothing, and only the throwing
    // script is reported.
    ASSERT_EQ(out->lines.size(), 1u);
    EXPECT_NE(out->lines[0].find("ReferenceError"), std::string::npos);
    // The element's line (8), and two more inside the script.
    EXPECT_NE(out->lines[0].find("file:///app/index.htm:10"), std::string::npos) << out->lines[0];
}

TEST_F(script_loading, a_rejected_module_is_an_uncaught_exception) {
    load("<p>x</p>");
    // The await comes first so that the module fails in a later job, after run has returned; the
    // error appears only once run_jobs has worked through the queue.
    std::string src = "await Promise.resolve(); throw new Error('late');";
    qjs::xview::run(w->doc(), tool::chars(src.c_str(), src.size()), tool::chars("file:///app/m.js"), true, 0);
    run_jobs();
    ASSERT_EQ(out->lines.size(), 1u);
    // The failure is written as an ordinary exception, without the "Unhandled rejection:" that
    // other rejected promises get.
    EXPECT_EQ(out->lines[0].substr(0, 16), "3:2 Error: late\n");

    qjs::xcontext xc(ctx);
    qjs::hvalue r = qjs::eval_module(xc, tool::string("export default 1 +;"), tool::string());
    // Source that does not compile gives undefined rather than an exception value; the error has
    // already been written to the output.
    EXPECT_TRUE(JS_IsUndefined(r.get()));
    ASSERT_EQ(out->lines.size(), 2u);
    EXPECT_NE(out->lines[1].find("file:///app/index.htm"), std::string::npos); // named after the document
}

// A document's module may wait for a later turn (a timer, a load): it is no
// error that its jobs ran out; it goes on when its wait ends, and a failure
// then is reported once as its exception.
TEST_F(script_loading, a_module_waiting_for_a_later_turn_goes_on_then) {
    load("<p>x</p>");
    // The promise's resolve function is stored as a global, so the test itself decides when the
    // wait ends.
    std::string src = "await new Promise(r => globalThis.go = r); globalThis.done = 'yes';";
    qjs::xview::run(w->doc(), tool::chars(src.c_str(), src.size()), tool::chars("file:///app/m.js"), true, 1);
    run_jobs();
    // The text after << is evaluated only when the expectation fails, that is when there is a
    // first line to show.
    EXPECT_TRUE(out->lines.empty()) << out->lines[0];
    eval("go()");
    // go() only queues the rest of the module; nothing after the await runs before the jobs do.
    run_jobs();
    EXPECT_EQ(eval_text("done"), "yes");
    EXPECT_TRUE(out->lines.empty());

    src = "await new Promise(r => globalThis.go = r); throw new Error('after the wait');";
    qjs::xview::run(w->doc(), tool::chars(src.c_str(), src.size()), tool::chars("file:///app/n.js"), true, 1);
    run_jobs();
    EXPECT_TRUE(out->lines.empty());
    eval("go()");
    run_jobs();
    ASSERT_EQ(out->lines.size(), 1u);
    EXPECT_EQ(out->lines[0].substr(0, 26), "3:2 Error: after the wait\n");
}

// A module awaiting what it catches reports nothing: the rejection held
// while modules evaluate goes when its handler comes.
TEST_F(script_loading, a_rejection_a_module_handles_is_not_reported) {
    load("<p>x</p>");
    // The pieces join into one line of source. f() rejects before the await has attached its
    // handler, so 'refused' is unhandled for a moment and must not be reported. The last promise
    // gets no handler at all and is the one that must be.
    std::string src = "const f = async () => { throw new Error('refused'); };"
                      "try { await f(); } catch (e) { globalThis.caught = e.message; }"
                      "await Promise.resolve(); Promise.reject(new Error('nobody'));";
    qjs::xview::run(w->doc(), tool::chars(src.c_str(), src.size()), tool::chars("file:///app/m.js"), true, 0);
    run_jobs();
    EXPECT_EQ(eval_text("caught"), "refused");
    ASSERT_EQ(out->lines.size(), 2u);
    EXPECT_EQ(out->lines[0], "3:2 Unhandled rejection:Error: nobody\n");
}

// A rejection is reported only when no handler is attached by the end of
// the job turn, in classic scripts as in modules: an `await` in a `try`
// attaches its handler a moment after the awaited function threw. One that
// nobody handles is reported once, to the script's handler as to the output.
TEST_F(script_loading, a_rejection_is_reported_only_when_unhandled_at_the_end_of_the_turn) {
    load("<p>x</p>");
    // The handler logs every error it is given and returns false; the output is expected to carry
    // the same errors all the same.
    cx->unhandled_exception_handler = eval("globalThis.got = []; (e, rejected) => { got.push(String(e)); return false; }");
    // The last field lists the expected reports, each closed by a bar. In the second row the
    // handler is attached one job later, yet still in the same turn, so nothing is reported. In
    // the third, finally() passes the rejection on to a new promise, and still only one report may
    // come.
    static const struct {
        const char* source;
        bool module;
        const char* reported;
    } cases[] = {
        {"(async () => { try { await (async () => { throw new Error('x'); })(); } catch (e) {} r.push('caught'); })();",
         false, ""},
        {"var p = Promise.reject(new Error('later')); Promise.resolve().then(() => p.catch(() => r.push('caught')));",
         false, ""},
        {"Promise.reject(new Error('nobody')).finally(() => r.push('settled'));", false, "Error: nobody|"},
        {"(async () => { throw new Error('thrown'); })(); r.push('ran');", false, "Error: thrown|"},
        {"try { await (async () => { throw new Error('x'); })(); } catch (e) { r.push('caught'); }", true, ""},
        {"await null; Promise.reject(new Error('in a module')); r.push('ran');", true, "Error: in a module|"},
    };
    for (const auto& c : cases) {
        out->lines.clear();
        // The log, the handler's list and the output are all emptied, so that each row is judged
        // alone.
        eval("globalThis.r = []; got.length = 0;");
        qjs::xview::run(w->doc(), tool::chars(c.source), tool::chars(c.module ? "file:///app/m.js" : "file:///app/c.js"),
                        c.module, 1);
        run_jobs();
        std::string reported;
        // Only lines starting with the 24 characters of the prefix count. Dropping these and the
        // closing newline, 25 in all, leaves the error's text: "3:2 Unhandled rejection:Error:
        // nobody" with its newline becomes "Error: nobody|".
        for (const std::string& l : out->lines)
            if (l.rfind("3:2 Unhandled rejection:", 0) == 0) reported += l.substr(24, l.size() - 25) + "|";
        EXPECT_EQ(reported, c.reported) << c.source;
        // join puts bars only between entries, so one is added at the end when there is anything
        // to compare. Equal texts mean that the handler got each error as often as the output did.
        EXPECT_EQ(eval_text("got.join('|')") + (reported.empty() ? "" : "|"), reported) << c.source;
        EXPECT_NE(eval_text("r.join()"), "") << c.source; // the script went on
    }
}

TEST_F(script_loading, files_through_the_window_road) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("ostrel_scripts_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "lib.js") << "globalThis.fromFile = 'yes';";
    std::ofstream(dir / "util.js") << "export const u = 'util';";
    std::ofstream(dir / "main.js") << "import { u } from './util'; export const m = u + '!';";
    // No index.htm is written: its URL serves only as the base for the relative names below.
    tool::string doc_url = tool::url::path_to_file_url(tool::chars((dir / "index.htm").c_str()));
    tool::handle<html_test::headless_window> plain(new html_test::headless_window());
    plain->set_host_output(out.get());
    plain->load_html(tool::bytes(reinterpret_cast<const unsigned char*>("<p>x</p>"), 8), doc_url);
    qjs::context* c = qjs::context::create(plain.get(), plain->doc());
    EXPECT_TRUE(c->load_script(tool::string("lib.js")));
    // main.js imports './util' without an extension, so reading "util!" proves that ".js" was
    // added and that the imported file was found on disk next to it.
    qjs::hvalue ns = c->load_script_module(tool::string("main.js"));
    qjs::hvalue m(JS_GetPropertyStr(c->ctx, ns.get(), "m"));
    EXPECT_EQ(tool::string(qjs::to_wstring(c->ctx, m.get())), tool::string("util!"));
    qjs::hvalue missing = c->load_script_module(tool::string("nothing.js"));
    EXPECT_TRUE(JS_IsException(missing.raw()));
    // The failed load left its error pending; it is dropped so that it does not stay in the
    // context through the teardown.
    qjs::drop_exception(c->ctx);
    for (const std::string& l : out->lines) EXPECT_EQ(l.substr(0, 4), "0:1 ") << l; // only the view's own

    // The document lets go of its context while the value handles above still exist; these are
    // released only at the end of the scope, after this point. The output is then detached from
    // the window, which was only lent it.
    plain->doc()->script_context = nullptr;
    plain->set_host_output(nullptr);
    fs::remove_all(dir);
}

} // namespace
} // namespace xdomjs_test
