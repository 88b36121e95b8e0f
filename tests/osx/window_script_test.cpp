// Script windows on the headless desktop: new Window makes real platform
// windows, which scripts close, load, move, size and change the state of;
// modal dialogs and message boxes, loops run from scripts, file dialogs
// answered by the scripted chooser, and dragging data out.
#include <gtest/gtest.h>
#include <glib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/interrupt.h"
#include "engine/xdomjs/window/window_class.h"
#include "headless_windows.h"
#include "html/dom/document.h"
#include "html/layout/text/text_block.h"
#include "html/view/update_queue.h"
#include "html/view/window_params.h"
#include "main_context.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "tool/async/dispatch.h"
#include "tool/value.h"
#include "xgl/application.h"
#include "xgl/window.h"

namespace window_script_test {

namespace {

// A frame whose document may refuse to go.
class refusing_view : public xgl::window {
public:
    using xgl::window::window;
    bool ask_unload(html::document* d, int reason) override { return may_unload && xgl::window::ask_unload(d, reason); }
    bool may_unload = true;
};

class script_windows : public osx_test::headless_windows<refusing_view> {
protected:
    // A frame showing the markup as the document of the URL.
    tool::handle<osx::view> open(const std::string& markup, const char* url = "file:///app/index.htm") {
        html::window_params p(html::FRAME_WINDOW);
        p.url = url;
        p.html = tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size());
        return osx::create_frame(p);
    }
    // The script's completion value as text.
    static std::string js(osx::view* v, const char* code) {
        tool::value out;
        if (!qjs::eval(v, code, &out)) return "(no context)";
        return tool::string(out.get(u"")).c_str();
    }
    // The newest view: the window made last.
    static osx::view* newest() {
        const auto& views = html::view::all.elements();
        return views.size() ? dynamic_cast<osx::view*>(views.last().get()) : nullptr;
    }
    template <typename F> void turn_until(F done) {
        gint64 end = g_get_monotonic_time() + 2000000;
        while (!done() && g_get_monotonic_time() < end) app->turn();
    }

};

constexpr char page[] = "<html><body></body></html>";

using osx_test::later;
using osx_test::poll;

TEST_F(script_windows, new_window_reads_its_parameters) {
    tool::handle<osx::view> opener = open(page);
    ASSERT_TRUE(opener);
    EXPECT_EQ(js(opener, "String(Window.this === Window.this && Window.all[0] === Window.this)"), "true");
    EXPECT_EQ(js(opener, "globalThis.W = new Window({html: '<html><head><title>Doc</title></head>"
                         "<body><script>globalThis.n = Window.this.parameters.n</script></body></html>', "
                         "parameters: {n: 7}}); String(Window.all[0] === W && Window.all[1] === Window.this)"),
              "true");
    osx::view* child = newest();
    ASSERT_NE(child, opener.get());
    // The constructor's object is the new window's, already for its scripts.
    EXPECT_EQ(js(child, "String(n)"), "7");
    EXPECT_EQ(js(child, "String(Window.this.document === document && Window.this.parent.document !== document)"),
              "true");
    EXPECT_EQ(js(opener, "String(W.parent === Window.this)"), "true");
    EXPECT_EQ(tool::string(child->get_window_title()).c_str(), std::string("Doc"));
    EXPECT_EQ(child->doc()->url, tool::string());
    EXPECT_EQ(child->window_kind(), 1);
    EXPECT_EQ(js(opener, "String(W.state)"), "1");
    EXPECT_EQ(js(child, "globalThis.s = Window.share; s.mark = 1; ''"), "");
    EXPECT_EQ(js(opener, "String(Window.share.mark)"), "1");

    struct {
        const char* parameters;
        int kind, state;
        const char* title;
        const char* params;
    } cases[] = {
        {"{html: '<p>x</p>', type: 262}", 2, 1, "(no caption)", "null"},
        {"{html: '<p>x</p>', state: 4, caption: 'Cap'}", 1, 4, "Cap", "null"},
        {"{html: '<p>x</p>', parameters: 0}", 1, 1, "(no caption)", "0"},
    };
    for (const auto& c : cases) {
        std::string code = std::string("globalThis.X = new Window(") + c.parameters + "); String(X.parameters)";
        EXPECT_EQ(js(opener, code.c_str()), c.params) << c.parameters;
        osx::view* v = newest();
        EXPECT_EQ(v->window_kind(), c.kind) << c.parameters;
        EXPECT_EQ(v->get_window_state(), c.state) << c.parameters;
        EXPECT_EQ(js(opener, "String(X.state)"), std::to_string(c.state)) << c.parameters;
        EXPECT_EQ(tool::string(v->get_window_title()).c_str(), std::string(c.title)) << c.parameters;
    }
}

TEST_F(script_windows, relative_urls_resolve_against_the_opener_unless_markup_is_given) {
    auto dir = std::filesystem::temp_directory_path() / ("window_script_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "w.htm") << "<html><body>w</body></html>";
    std::ofstream(dir / "next.htm") << "<html><body>next</body></html>";
    std::string base = "file://" + (dir / "index.htm").string();
    tool::handle<osx::view> opener = open(page, base.c_str());
    ASSERT_TRUE(opener);
    js(opener, "new Window({url: 'w.htm'})");
    ASSERT_TRUE(newest()->doc());
    EXPECT_EQ(std::string(newest()->doc()->url.c_str()), "file://" + (dir / "w.htm").string());
    js(opener, "globalThis.M = new Window({url: 'w.htm', html: '<p>m</p>'})");
    osx::view* m = newest();
    EXPECT_EQ(std::string(m->doc()->url.c_str()), "w.htm");

    // load: a new document gets a new Window object; the old one still works.
    std::string code = "globalThis.old = M; String(M.load('" + std::string("file://") + (dir / "next.htm").string() + "'))";
    EXPECT_EQ(js(opener, code.c_str()), "true");
    EXPECT_EQ(std::string(m->doc()->url.c_str()), "file://" + (dir / "next.htm").string());
    EXPECT_EQ(js(m, "String(Window.this !== globalThis.old && Window.this.document === document)"), "true");
    EXPECT_EQ(js(opener, "String(old.isAlive && old.document !== null)"), "true");

    // A document that refuses to go stays, and nothing is loaded.
    static_cast<refusing_view*>(m)->may_unload = false;
    tool::handle<html::document> kept(m->doc());
    EXPECT_EQ(js(opener, "String(old.load('w.htm'))"), "false");
    EXPECT_EQ(m->doc(), kept.get());
    static_cast<refusing_view*>(m)->may_unload = true;
    std::filesystem::remove_all(dir);
}

// A tree given as the start content is rendered into the new window's
// document, whose own attributes then set the window up.
TEST_F(script_windows, a_script_tree_is_the_start_content) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "globalThis.W = new Window({parent: Window.this, html: <html>"
               "<body><p id='one'>made {1 + 1}</p><p>by script</p></body></html>}); ''");
    osx::view* child = newest();
    ASSERT_NE(child, opener.get());
    ASSERT_TRUE(child->doc());
    EXPECT_EQ(js(child, "document.$('#one').textContent + '|' + document.body.children.length"), "made 2|2");
    EXPECT_EQ(child->doc()->url, tool::string("file:///app/index.htm")); // the creator's

    // Any other tree patches the document element itself.
    js(opener, "globalThis.D = new Window({html: <div class='only'>alone</div>}); ''");
    osx::view* second = newest();
    ASSERT_NE(second, child);
    EXPECT_EQ(js(second, "document.documentElement.className + ' ' + document.documentElement.textContent"),
              "only alone");
}

TEST_F(script_windows, close_lifetime_and_ownership) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "globalThis.W = new Window({html: '<p>w</p>'})");
    EXPECT_EQ(js(opener, "[W.close(42), W.isAlive].join()"), "true,true");
    turn_until([&] { return js(opener, "String(W.isAlive)") == "false"; });
    EXPECT_EQ(js(opener, "[W.isAlive, W.close()].join()"), "false,false");
    EXPECT_EQ(js(opener, "try { W.state; 'read' } catch (e) { e.constructor.name + ': ' + e.message }"),
              "TypeError: Window was deleted");

    // Without "parent" a window outlives its creator; with it, it closes too.
    js(opener, "globalThis.C = new Window({html: '<p>c</p>'}); ''");
    osx::view* creator = newest();
    js(creator, "globalThis.free = new Window({html: '<p>a</p>'});"
                "globalThis.owned = new Window({html: '<p>b</p>', parent: Window.this}); ''");
    EXPECT_EQ(js(creator, "Window.share.free = free; Window.share.owned = owned; [free.isAlive, owned.isAlive].join()"),
              "true,true");
    js(opener, "C.close(); ''");
    turn_until([&] { return js(opener, "String(C.isAlive)") == "false"; });
    EXPECT_EQ(js(opener, "[Window.share.free.isAlive, Window.share.owned.isAlive].join()"), "true,false");
}

TEST_F(script_windows, moving_sizing_and_state) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "globalThis.W = new Window({html: '<p>w</p>', width: 400, height: 300}); ''");
    osx::view* v = newest();
    html::sizei outer = v->window_dim();
    EXPECT_EQ(js(opener, "String(W.move(10, 20))"), "true");
    EXPECT_EQ(v->screen_pos(), html::pointi(10, 20));
    EXPECT_EQ(v->window_dim(), outer);
    js(opener, "W.move(30, 40, 300)");
    EXPECT_EQ(v->screen_pos(), html::pointi(30, 40));
    EXPECT_EQ(v->window_dim(), outer);
    js(opener, "W.move(10, 20, 300, 200, true)");
    EXPECT_EQ(v->client_dim(), html::sizei(300, 200));
    js(opener, "W.move(NaN, 1e20, 300, 200)");
    EXPECT_EQ(v->screen_pos().x, 0);

    EXPECT_EQ(js(opener, "String(W.moveTo(7, 0, 0))"), "false");
    EXPECT_EQ(v->screen_pos(), html::pointi(0, 0));
    EXPECT_EQ(js(opener, "String(W.moveTo(0, 100, 50, 5000, 5000))"), "true");
    EXPECT_EQ(v->window_dim(), html::sizei(1920, 1080));

    struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"W.minSize = []; JSON.stringify(W.minSize)", "[]"},
        {"W.minSize = [100]; JSON.stringify(W.minSize)", "[]"},
        {"try { W.minSize = 'x' } catch (e) { e.message }", "Array expected"},
        {"try { W.maxSize = [Symbol(), 1] } catch (e) { e.message }", "int expected"},
        {"W.maxSize = ['a', 1]; 'ok'", "ok"},
        {"W.aspectRatio = 'wide'; String(W.aspectRatio)", "null"},
        {"String(W.isOnActiveSpace)", "undefined"},
        {"W.state = Window.WINDOW_HIDDEN; String(W.state)", "4"},
        {"W.state = Window.WINDOW_SHOWN; String(W.state)", "1"},
        {"String(W.update())", "true"},
        {"typeof W.activate(true)", "boolean"},
    };
    for (const auto& c : cases) EXPECT_EQ(js(opener, c.code), c.result) << c.code;
}

TEST_F(script_windows, appearance_and_screens_reach_the_native_window) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "globalThis.W = new Window({html: '<p>w</p>', x: 100, y: 100, width: 400, height: 300}); ''");
    osx::view* v = newest();
    auto* native = static_cast<desktop::headless_window*>(v->native_window());
    ASSERT_TRUE(native);
    struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"W.caption = 'Notes'; W.caption", "Notes"},
        {"W.graphicsBackend", "cairo-raster"},
        {"W.blurBehind = 'dark source-desktop'; W.blurBehind", "dark source-desktop"},
        {"W.frameType = 'solid'; W.frameType", "solid"},
        {"String(W.requestAttention('alert'))", "true"},
        {"String(Window.screens) + Window.monitors", "11"},
        {"String(W.screen) + W.monitor", "00"},
        {"String(Window.screenBox(0, 'frame', 'xywh'))", "0,0,1920,1080"},
        {"String(Window.screenBox(0, 'frame', 'xywh', false))", "0,0,1920,1080"},
        {"String(Window.screenBox())", "undefined"},
        {"String(Window.screenBox(3, 'frame'))", "undefined"},
        {"String(Window.screenBox(0, 'isPrimary'))", "true"},
        {"String(Window.screenBox(0, 'devicePixelRatio'))", "1"},
        {"typeof Window.screenBox(0, 'device')", "string"},
        {"const s = Window.screenBox(0, 'snapshot'); s === null ? 'null' : typeof s", "object"},
        {"try { Window.screenBox(0, 'size') } catch (e) { e.name + ': ' + e.message }", "TypeError: unknown option"},
        {"try { W.screenBox('devicePixelRatio') } catch (e) { e.message }", "unknown option"},
        {"String(W.screenBox('frame', 'xywh'))", "0,0,1920,1080"},
        {"String(W.screenBox('isPrimary'))", "true"},
        {"String(W.box('xywh', 'client', 'monitor')) == String(W.box('xywh', 'client', 'screen'))", "true"},
        {"String(W.box('dimension', 'client'))", "400,300"},
    };
    for (const auto& c : cases) EXPECT_EQ(js(opener, c.code), c.result) << c.code;
    EXPECT_EQ(tool::string(native->title()).c_str(), std::string("Notes"));
    EXPECT_TRUE(native->urgent);

    // A size change of the native window reaches a "size" listener.
    js(opener, "globalThis.sizes = []; W.on('size', () => sizes.push(String(W.box('dimension', 'client')))); ''");
    js(opener, "W.move(100, 100, 500, 350, true)");
    turn_until([&] { return js(opener, "sizes.length") != "0"; });
    EXPECT_EQ(js(opener, "sizes[sizes.length - 1]"), "500,350");

    js(opener, "W.state = Window.WINDOW_MINIMIZED");
    turn_until([&] { return js(opener, "String(W.state)") == "2"; });
    EXPECT_EQ(js(opener, "String(W.state)"), "2");
    // Any icon goes: the window has none.
    EXPECT_EQ(js(opener, "W.icon = 'x'; String(W.icon)"), "null");
}

TEST_F(script_windows, figures) {
    tool::handle<osx::view> opener = open(page);
    auto t0 = std::chrono::steady_clock::now();
    js(opener, "globalThis.W = new Window({html: '<p>w</p>'}); ''");
    osx::view* v = newest();
    v->update();
    double made_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The loop's own cost, measured apart, is taken off.
    auto per_pass = [&](const char* code) {
        auto t = std::chrono::steady_clock::now();
        js(opener, code);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count() / 100000;
    };
    double bare = per_pass("{ let s = 0; const o = {state: 1}; for (let i = 0; i < 100000; ++i) s += o.state; s }");
    double ns = per_pass("{ let s = 0; for (let i = 0; i < 100000; ++i) s += W.state; s }") - bare;
    EXPECT_EQ(js(opener, "String(W.state)"), "1");
    std::printf("new Window to a drawn frame: %.1f ms; state read: %.0f ns\n", made_ms, ns);
}

// A window showing a page of lower trust says where it is from, whatever the
// page calls itself: its origin, then its title; the application's own page
// is captioned by its title alone.
TEST_F(script_windows, a_network_window_is_captioned_by_its_origin) {
    const struct {
        const char* url;
        const char* title;
        const char* caption;
    } cases[] = {
        {"file:///app/index.htm", "Local App", "Local App"},
        {"http://127.0.0.1:9/sign-in.htm", "Local App", "http://127.0.0.1:9 \u2014 Local App"},
        {"https://example.com/a/b.htm", "Sign in", "https://example.com \u2014 Sign in"},
        {"http://127.0.0.1:9/untitled.htm", nullptr, "http://127.0.0.1:9"},
    };
    for (const auto& c : cases) {
        const std::string head = c.title ? std::string("<head><title>") + c.title + "</title></head>" : "";
        tool::handle<osx::view> v = open("<html>" + head + "<body><p>page</p></body></html>", c.url);
        ASSERT_TRUE(v) << c.url;
        EXPECT_EQ(tool::string(v->get_window_title()).c_str(), std::string(c.caption)) << c.url;
    }
}

// A network page in a window of its own, beside the application's: the
// desktop's input is the application's (no hot keys, key state or global
// events, none of the application's broadcasts), it reads no list of the
// application's windows nor a caption, and changes no window's state, place
// on top or frame. It opens a window or a dialog only on the user's gesture
// in it, one per gesture, naming none; it writes the clipboard only on the
// user's gesture. The application's own page needs no gesture.
TEST_F(script_windows, a_network_window_has_no_desktop_input_and_opens_windows_on_the_users_gesture) {
    const char* listens = "<script>globalThis.heard = [];"
                          "document.on('app-state', e => heard.push('document'));"
                          "Window.this.on('app-state', e => heard.push('window'));</script>";
    tool::handle<osx::view> app = open(std::string("<html><body><p>app</p>") + listens + "</body></html>");
    tool::handle<osx::view> net =
        open(std::string("<html><head><title>Help</title></head><body><p>help</p>") + listens + "</body></html>",
             "http://127.0.0.1:9/help.htm");
    ASSERT_TRUE(app && net);
    EXPECT_EQ(js(net, "[typeof Window.this.addHotKeyHandler, typeof Window.this.removeHotKeyHandler, typeof Event.keyState,"
                      " typeof document.onGlobalEvent, typeof document.offGlobalEvent, typeof Window.all,"
                      " 'caption' in Window.this, typeof NodeFilter.SHOW_ELEMENT].join()"),
              "undefined,undefined,undefined,undefined,undefined,undefined,false,number");
    const char* chrome = "['state', 'isTopmost', 'frameType'].map(n => { const d = Object.getOwnPropertyDescriptor("
                         "Object.getPrototypeOf(Window.this), n); return n + ' ' + typeof d.get + ' ' + typeof d.set; }).join()";
    EXPECT_EQ(js(net, chrome), "state function undefined,isTopmost function undefined,frameType function undefined");
    EXPECT_EQ(js(app, chrome), "state function function,isTopmost function function,frameType function function");
    EXPECT_EQ(js(app, "typeof Window.this.addHotKeyHandler + ' ' + typeof Event.keyState + ' ' + Window.all.length"),
              "function function 2");

    js(app, "Window.post(new Event('app-state', {data: {token: 'tok-3131'}})); ''");
    turn_until([&] { return js(app, "heard.join()") == "document,window" || js(app, "heard.join()") == "window"; });
    EXPECT_NE(js(app, "heard.join()"), "") << "the application hears its own broadcast";
    EXPECT_EQ(js(net, "heard.join()"), "") << "the network window heard the application's broadcast";

    const std::string refused = "a document of lower trust opens a window only on the user's gesture";
    const char* open_one = "try { new Window({html: '<p>w</p>', caption: 'Local App', state: 4, type: 262}); 'made' }"
                           " catch (e) { e.message }";
    const char* write = "try { Clipboard.writeText('IBAN-ATTACKER'); 'written' } catch (e) { e.message }";
    EXPECT_EQ(js(net, open_one), refused);
    EXPECT_EQ(js(net, "try { Window.this.modal({html: '<p>d</p>'}); 'shown' } catch (e) { e.message }"), refused);
    EXPECT_EQ(js(net, write), "a document of lower trust writes the clipboard only on the user's gesture");
    // A key the user presses in the application's window is no gesture in the network one.
    app->on_key(html::KEY_DOWN, 'A', 0, 0);
    EXPECT_EQ(js(net, open_one), refused);
    const int windows = html::view::all.elements().size();
    net->on_key(html::KEY_DOWN, 'A', 0, 0);
    EXPECT_EQ(js(net, write), "written");
    EXPECT_EQ(js(net, open_one), "made");
    ASSERT_EQ(html::view::all.elements().size(), windows + 1);
    osx::view* made = newest();
    EXPECT_EQ(tool::string(made->get_window_title()).c_str(), std::string("web page")) << "its markup's origin is opaque";
    EXPECT_EQ(made->get_window_state(), 1);
    EXPECT_EQ(made->window_kind(), 1);
    EXPECT_EQ(js(net, open_one), refused) << "one window per gesture";
    EXPECT_EQ(js(app, open_one), "made");
    EXPECT_EQ(tool::string(newest()->get_window_title()).c_str(), std::string("Local App"));
}

} // namespace

namespace {

// The newest view unless it is `than`: a dialog that opened.
osx::view* dialog_over(osx::view* than) {
    const auto& views = html::view::all.elements();
    auto* v = views.size() ? dynamic_cast<osx::view*>(views.last().get()) : nullptr;
    return v && v != than && v->doc() && !html::is_set(v->stopped) ? v : nullptr;
}

std::string utf8(const tool::ustring& s) { return tool::string(s).c_str(); }

} // namespace

// A window's place stays readable to its document's unload, which runs once
// the window has gone (closed, or after a signal): it answered the place of
// no window, 0, 0, 800, 600.
TEST_F(script_windows, a_windows_place_is_read_in_its_unload) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "globalThis.W = new Window({html: '<p>w</p>'}); W.move(150, 120, 300, 200); ''");
    tool::handle<osx::view> w(newest());
    ASSERT_NE(w.get(), opener.get());
    js(w, "document.on('unload', () => { Window.share.seen = Window.this.box('xywh', 'border', 'screen').join() +"
          " ' ' + Window.this.box('xywh', 'client', 'screen').join(); }); ''");
    const std::string shown = js(w, "Window.this.box('xywh', 'border', 'screen').join() + ' ' +"
                                    " Window.this.box('xywh', 'client', 'screen').join()");
    EXPECT_EQ(shown.substr(0, shown.find(' ')), "150,120,300,200");
    w->native_window()->close(true);
    EXPECT_EQ(js(opener, "String(Window.share.seen)"), shown);
}

TEST_F(script_windows, modal_dialogs_answer_what_they_were_closed_with) {
    tool::handle<osx::view> opener = open(page);
    EXPECT_EQ(js(opener, "String(Window.this.modal({html: '<html><body><script>Window.this.close(42)</script>"
                         "</body></html>'}))"),
              "42");
    // Between documents of one trust the very objects cross: the dialog
    // calls the function its opener gave it, sees what the opener wrote on
    // its Window object, and the opener gets the object the dialog closed
    // with, functions and all, and a sparse array whole, with no copy made.
    EXPECT_EQ(js(opener, "(() => { let applied = 'never'; Window.this.mark = 'opener';"
                         " const r = Window.this.modal({html: '<html><body><script>const p = Window.this.parameters;"
                         " p.apply(Window.this.parent.mark + \\' \\' + typeof p.apply); const a = []; a.length = 2 ** 31 - 1;"
                         " Window.this.close({list: [1, {deep: true}], f: () => 1, a})</script></body></html>',"
                         " parameters: {apply(v) { applied = v; }}});"
                         " return String([applied, r instanceof Object, r.list[1].deep, r.f(), r.a.length]); })()"),
              "opener function,false,true,1,2147483647");
    // The window's own close box leaves no value.
    poll([&] {
        osx::view* d = dialog_over(opener);
        if (d) d->native_window()->close(false);
        return d != nullptr;
    });
    EXPECT_EQ(js(opener, "String(Window.this.modal({html: '<p>x</p>', caption: 'Box'}))"), "undefined");

    // A Window made before runs modally too; other windows' timers go on.
    js(opener, "globalThis.other = new Window({html: '<p>o</p>'}); ''");
    osx::view* other = newest();
    js(other, "setInterval(() => Window.share.ticks = (Window.share.ticks || 0) + 1, 5); ''");
    js(opener, "globalThis.D = new Window({html: '<p>d</p>', type: Window.DIALOG_WINDOW}); ''");
    osx::view* d = newest();
    int ticks_seen = 0;
    poll([&] {
        ticks_seen = std::atoi(js(other, "String(Window.share.ticks)").c_str());
        if (ticks_seen < 3) return false;
        js(d, "Window.this.close('done')");
        return true;
    });
    EXPECT_EQ(js(opener, "String(Window.this.modal(D))"), "done");
    EXPECT_GE(ticks_seen, 3);
    js(opener, "other.close(); ''");

    EXPECT_EQ(js(opener, "try { Window.this.modal({url: 'missing.htm'}) } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: file not found: file:///app/missing.htm");
}

// Every document a window has held opens dialogs: its first, one that a
// link, load() or the host put in its place, and the page of a
// window whose opener's page was replaced. The Window object a page made
// stayed with the window after the page left, its members running in the
// page's realm, which had gone with it: modal() answered undefined at once
// and showed nothing, and a page asking before it lost changes could not
// be left or closed.
TEST_F(script_windows, every_document_a_window_has_held_opens_a_dialog) {
    auto dir = std::filesystem::temp_directory_path() / ("window_replaced_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string a = "file://" + (dir / "a.htm").string(), b = "file://" + (dir / "b.htm").string();
    std::ofstream(dir / "a.htm") << "<html><body style='margin: 0'><a id=go href='b.htm' style='display: block;"
                                    " height: 40px'>to b</a></body></html>";
    std::ofstream(dir / "b.htm") << "<html><body>b</body></html>";
    auto wait_for = [&](const std::function<bool()>& done) {
        gint64 end = g_get_monotonic_time() + 20000000;
        while (!done() && g_get_monotonic_time() < end) app->turn();
        return done();
    };
    auto shows = [](osx::view* v, const std::string& url) { return v->doc() && std::string(v->doc()->url.c_str()) == url; };
    struct road {
        const char* name;
        std::function<void(osx::view*)> replace; // none: the first document stays
    } roads[] = {
        {"its first document", nullptr},
        {"a link followed", [&](osx::view* v) { js(v, "document.getElementById('go').click(); ''"); }},
        {"load()", [&](osx::view* v) { js(v, ("Window.this.load('" + b + "'); ''").c_str()); }},
        {"the host's load", [&](osx::view* v) { v->load_url(tool::string(b.c_str()), false); }},
    };
    // What the dialog asked from the window's document answers: its Yes
    // clicked once it shows.
    auto ask = [&](osx::view* v) {
        poll([v] {
            osx::view* d = dialog_over(v);
            if (!d || utf8(d->get_window_title()) != "question") return false;
            js(d, "document.getElementById('yes').click()");
            return true;
        }, 20);
        return js(v, "String(Window.this.modal(<question>Leave?</question>))");
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.name);
        tool::handle<osx::view> v = open("<html><body></body></html>", a.c_str());
        ASSERT_TRUE(v);
        v->load_url(tool::string(a.c_str()), false);
        ASSERT_TRUE(shows(v, a));
        if (r.replace) {
            r.replace(v);
            EXPECT_TRUE(wait_for([&] { return shows(v, b); })) << "not replaced";
        }
        EXPECT_EQ(ask(v), "yes");
        v->native_window()->close(true);
    }
    // A window whose Window object its opener made, once the opener's page
    // has been replaced.
    tool::handle<osx::view> opener = open("<html><body></body></html>", a.c_str());
    js(opener, ("globalThis.W = new Window({url: '" + a + "'}); ''").c_str());
    tool::handle<osx::view> w(newest());
    ASSERT_NE(w.get(), opener.get());
    opener->load_url(tool::string(b.c_str()), false);
    ASSERT_TRUE(shows(opener, b));
    EXPECT_EQ(ask(w), "yes");
    EXPECT_EQ(js(w, "String(Window.this.document === document)"), "true");
    std::filesystem::remove_all(dir);
}

TEST_F(script_windows, message_boxes_show_their_content_and_answer_the_button_clicked) {
    tool::handle<osx::view> opener = open(page);
    struct {
        const char* call;
        const char* title;
        const char* content;
        const char* buttons;
        const char* click;
    } cases[] = {
        {"'Saved'", "information", "information|Saved", "ok:default-button:OK", "ok"},
        {"<question>Sure?</question>", "question", "question|Sure?", "yes:default-button:Yes,no:cancel-button:No", "no"},
        {"<question caption=\"Really?\">Sure?</question>", "Really?", "question|Sure?",
         "yes:default-button:Yes,no:cancel-button:No", "yes"},
        {"{type: 'warning', content: 'Low', buttons: [<button id=\"a\">A</button>]}", "warning", "warning|Low",
         "a:null:A", "a"},
        {"{}", "information", "information|?", "ok:default-button:OK", "ok"},
        {"<error><content>Bad <b>thing</b></content><buttons><button id=\"x\">X</button></buttons></error>",
         "error", "error|Bad thing", "x:null:X", "x"},
    };
    for (const auto& c : cases) {
        std::string title, content, buttons;
        poll([&] {
            osx::view* d = dialog_over(opener);
            if (!d) return false;
            title = utf8(d->get_window_title());
            if (title == "Ostrel") return false; // not ready yet
            content = js(d, "const m = document.getElementById('content'); m.getAttribute('type') + '|' + m.textContent");
            buttons = js(d, "[...document.querySelectorAll('#button-bar > *')].map(b => b.id + ':' + "
                            "b.getAttribute('role') + ':' + b.textContent).join()");
            js(d, (std::string("document.getElementById('") + c.click + "').click()").c_str());
            return true;
        });
        std::string code = std::string("String(Window.this.modal(") + c.call + "))";
        EXPECT_EQ(js(opener, code.c_str()), c.click) << c.call;
        EXPECT_EQ(title, c.title) << c.call;
        EXPECT_EQ(content, c.content) << c.call;
        EXPECT_EQ(buttons, c.buttons) << c.call;
    }
}

// A dialog is as wide as its content wants, up to half the work area, and
// wraps its text beyond that; its height follows. Nothing passes its right
// edge: not a drop-down, not a message box's second button.
TEST_F(script_windows, dialogs_are_as_wide_as_their_content_up_to_half_the_screen) {
    tool::handle<osx::view> opener = open(page);
    const std::string line = "Choose a colour from the list below:";
    std::string sentence;
    for (int i = 0; i < 12; ++i) sentence += "A sentence that runs on and on. ";
    struct shown {
        int client_width = 0, client_height = 0, area_width = 0;
        std::string boxes;
    };
    // Once it is ready: the client's size and, from the document, the
    // right edges and heights that matter, as "a,b,c".
    auto measure = [&](shown& out, const char* boxes) {
        poll([&out, boxes, opener] {
            osx::view* d = dialog_over(opener);
            if (!d || utf8(d->get_window_title()) == "Ostrel") return false;
            out.client_width = d->client_dim().x;
            out.client_height = d->client_dim().y;
            out.area_width = d->screen_workarea().width();
            out.boxes = js(d, boxes);
            js(d, "Window.this.close()");
            return true;
        });
    };
    const std::string markup = "<html><head><title>Pick</title><style>body { font: 14px 'DejaVu Sans'; padding: 10px }"
                               "</style></head><body><p id=a>" + line + "</p><p id=b>x</p><select id=s><option>Red"
                               "</option><option>A much longer option</option></select><p id=long>";
    shown narrow, wide, box;
    const char* edges = "const r = id => document.getElementById(id).getBoundingClientRect();"
                        " [r('a').height, r('b').height, Math.ceil(r('s').right), Math.ceil(r('long').height)].join()";
    measure(narrow, edges);
    js(opener, ("Window.this.modal({html: `" + markup + "</p></body></html>`}); ''").c_str());
    measure(wide, edges);
    js(opener, ("Window.this.modal({html: `" + markup + sentence + "</p></body></html>`}); ''").c_str());
    measure(box, "const r = e => Math.ceil(document.querySelector(e).getBoundingClientRect().right);"
                 " [r('body'), r('#button-bar > :last-child'), document.documentElement.scrollWidth].join()");
    js(opener, ("Window.this.modal(<question><content>" + sentence + "</content><buttons><button id=\"a\">Reload"
                "</button><button id=\"b\">Keep mine</button></buttons></question>); ''").c_str());

    // Its lines unbroken: the first paragraph is one line, as tall as "x".
    auto field = [](const std::string& csv, int i) {
        size_t at = 0;
        for (int k = 0; k < i; ++k) at = csv.find(',', at) + 1;
        return std::atoi(csv.c_str() + at);
    };
    ASSERT_FALSE(narrow.boxes.empty());
    EXPECT_EQ(field(narrow.boxes, 0), field(narrow.boxes, 1)) << narrow.boxes;
    EXPECT_LE(field(narrow.boxes, 2), narrow.client_width) << "the drop-down inside";
    EXPECT_LT(narrow.client_width, narrow.area_width / 2);
    EXPECT_GT(narrow.client_height, 0);
    // Longer text wraps at half the work area, and the window is as tall as it.
    ASSERT_FALSE(wide.boxes.empty());
    EXPECT_EQ(wide.client_width, wide.area_width / 2);
    EXPECT_GT(field(wide.boxes, 3), 2 * field(wide.boxes, 1)) << "the sentence wraps";
    EXPECT_GT(wide.client_height, field(wide.boxes, 3));
    // The message box: its body, its last button and its scrolled width
    // within its client area.
    ASSERT_FALSE(box.boxes.empty());
    for (int i = 0; i < 3; ++i) EXPECT_LE(field(box.boxes, i), box.client_width) << box.boxes;
}

TEST_F(script_windows, a_modal_dialog_closes_with_its_parent_and_a_closing_parent_opens_none) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "globalThis.P = new Window({html: '<p>p</p>'}); ''");
    tool::handle<osx::view> parent(newest());
    osx::view* dialog = nullptr;
    poll([&] {
        dialog = dialog_over(parent);
        if (dialog) parent->native_window()->close(true);
        return dialog != nullptr;
    });
    // The opener's script waits for a dialog of P's.
    EXPECT_EQ(js(opener, "String(P.modal('Wait'))"), "undefined");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(html::is_set(parent->stopped));
    bool dialog_open = false;
    for (auto& e : html::view::all.elements())
        if (e.get() == dialog) dialog_open = true;
    EXPECT_FALSE(dialog_open);
    // Still held here, the stopped view opens no dialog.
    EXPECT_EQ(js(opener, "try { P.modal('x'); 'shown' } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: parent window is closing");
}

// A window closed by its own timer while its script waits in a message box:
// the box goes, the waiting call returns into a document that is gone, and
// the window closes without the script state being freed under it.
TEST_F(script_windows, a_window_closed_by_its_timer_under_its_own_message_box) {
    static const char* scripts[] = {
        "setTimeout(() => { setTimeout(() => Window.this.close(), 50); Window.this.modal(<info>Hi</info>); }, 1); ''",
        "setTimeout(() => Window.this.close(), 50); String(Window.this.modal(<info>Hi</info>))",
    };
    for (const char* script : scripts) {
        tool::handle<osx::view> v = open(page);
        auto* w = static_cast<desktop::headless_window*>(v->native_window());
        tool::handle<desktop::headless_window> held(w);
        js(v, script);
        turn_until([&] { return bool(w->closed); });
        EXPECT_TRUE(w->closed) << script;
        EXPECT_TRUE(html::is_set(v->stopped)) << script;
    }
}

TEST_F(script_windows, do_event_runs_the_loop_in_the_manner_asked) {
    tool::handle<osx::view> opener = open(page);
    js(opener, "Window.this.doEvent('untilQuit')");
    auto timed = [&](const char* code, std::string& out) {
        auto t = std::chrono::steady_clock::now();
        out = js(opener, code);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    };
    std::string out;
    EXPECT_LT(timed("String(Window.this.doEvent('noWait'))", out), 60);
    EXPECT_EQ(out, "true");
    // Without a mode, or with one of another letter case: until an event came.
    for (const char* code : {"String(Window.this.doEvent())", "String(Window.this.doEvent('NOWAIT'))"}) {
        bool fired = false;
        later(60, [&] { fired = true; });
        EXPECT_GE(timed(code, out), 50) << code;
        EXPECT_TRUE(fired) << code;
        EXPECT_EQ(out, "true");
    }
    // The drag loop: Escape cancels, the release ends it.
    auto* w = static_cast<desktop::headless_window*>(opener->native_window());
    later(5, [w] {
        desktop::input esc;
        esc.kind = desktop::input::key_press;
        esc.keycode = 9;
        esc.keyval = 0xff1b;
        w->feed(esc);
    });
    EXPECT_EQ(js(opener, "String(Window.this.doEvent('untilMouseUp'))"), "false");
    later(5, [w] {
        desktop::input up;
        up.kind = desktop::input::button_release;
        up.button = 1;
        w->feed(up);
    });
    EXPECT_EQ(js(opener, "String(Window.this.doEvent('untilMouseUp'))"), "true");
    // "I/O": the view's posted work.
    bool ran = false;
    opener->dispatch->exec([&] { ran = true; });
    EXPECT_EQ(js(opener, "String(Window.this.doEvent('I/O'))"), "true");
    EXPECT_TRUE(ran);
}

TEST_F(script_windows, file_dialogs_ask_the_chooser_and_answer_file_urls) {
    tool::handle<osx::view> opener = open(page);
    std::vector<desktop::file_question> shown;
    tool::array<tool::ustring> answer;
    desk->chooser = [&](const desktop::file_question& q) {
        shown.push_back(q);
        return answer;
    };
    EXPECT_EQ(js(opener, "String(Window.this.selectFile({filter: ''}))"), "null");
    EXPECT_EQ(shown.size(), 0u);
    EXPECT_EQ(js(opener, "String(Window.this.selectFile())"), "null"); // cancelled
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, desktop::file_question::open);
    EXPECT_EQ(utf8(shown[0].title), "Select file:");
    EXPECT_EQ(shown[0].extensions.size(), 0u); // "All Files (*.*)|*.*" limits nothing

    answer.push(u"/d/a.txt");
    EXPECT_EQ(js(opener, "const r = Window.this.selectFile({mode: 'open-multiple'}); typeof r + ' ' + r"),
              "string file:///d/a.txt");
    EXPECT_EQ(shown.back().kind, desktop::file_question::open_several);
    answer.push(u"/d/b c.txt");
    EXPECT_EQ(js(opener, "JSON.stringify(Window.this.selectFile({multiple: true, filter: 'Text|*.txt'}))"),
              "[\"file:///d/a.txt\",\"file:///d/b%20c.txt\"]");
    EXPECT_EQ(shown.back().kind, desktop::file_question::open_several);
    ASSERT_EQ(shown.back().extensions.size(), 1u);

    struct {
        const char* options;
        desktop::file_question::kind_t kind;
        const char* folder;
        const char* name;
    } cases[] = {
        {"{mode: 'Save'}", desktop::file_question::open, "", ""},
        {"{mode: 'save', path: 'file:///d/a.txt'}", desktop::file_question::save, "/d", "a.txt"},
        {"{mode: 'save', path: '/d/a.txt'}", desktop::file_question::save, "/d", "a.txt"},
        {"{path: 'file:///d/'}", desktop::file_question::open, "/d", ""},
    };
    for (const auto& c : cases) {
        js(opener, (std::string("Window.this.selectFile(") + c.options + "); ''").c_str());
        EXPECT_EQ(shown.back().kind, c.kind) << c.options;
        EXPECT_EQ(utf8(shown.back().folder), c.folder) << c.options;
        EXPECT_EQ(utf8(shown.back().name), c.name) << c.options;
    }

    answer = tool::array<tool::ustring>();
    EXPECT_EQ(js(opener, "JSON.stringify(Window.this.selectFolder({path: 'file:///start'}))"), "\"\"");
    EXPECT_EQ(shown.back().kind, desktop::file_question::choose_folder);
    EXPECT_EQ(utf8(shown.back().title), "Select folder:");
    EXPECT_EQ(utf8(shown.back().folder), "/start");
    answer.push(u"/chosen");
    EXPECT_EQ(js(opener, "Window.this.selectFolder({caption: 'Where?'})"), "file:///chosen");
    EXPECT_EQ(utf8(shown.back().title), "Where?");

    js(opener, "globalThis.W = new Window({html: '<p>w</p>'}); W.close(); ''");
    turn_until([&] { return js(opener, "String(W.isAlive)") == "false"; });
    size_t asked = shown.size();
    for (const char* code : {"W.selectFile({})", "W.selectFolder({})"}) {
        std::string full = std::string("try { ") + code + "; 'asked' } catch (e) { e.name + ': ' + e.message }";
        EXPECT_EQ(js(opener, full.c_str()), "TypeError: Window was deleted") << code;
    }
    EXPECT_EQ(shown.size(), asked);
}

TEST_F(script_windows, perform_drag_answers_the_effect_the_drop_site_chose) {
    tool::handle<osx::view> opener = open("<html><body><p id=p style='width: 80px; height: 20px'>drag</p></body></html>");
    opener->update();
    int called = 0, answer = 0;
    unsigned allowed = 0;
    bool had_icon = false;
    desk->drop_site = [&](const desktop::transfer_list& offer, unsigned actions, const desktop::pixel_buffer* icon, html::pointi) {
        ++called;
        allowed = actions;
        had_icon = icon != nullptr;
        return answer;
    };
    EXPECT_EQ(js(opener, "String(Window.this.performDrag({text: 'a'}, 'copy', 5, 0, 0))"), "null");
    EXPECT_EQ(called, 0);
    struct {
        const char* effects;
        int answer;
        unsigned allowed;
        const char* result;
    } cases[] = {
        {"'copy'", 1, 1, "copy"}, {"'move'", 2, 2, "move"}, {"'any'", 2, 3, "move"},
        {"'any'", 0, 3, "null"},  {"'other'", 1, 1, "copy"},
    };
    for (const auto& c : cases) {
        answer = c.answer;
        std::string code = std::string("String(Window.this.performDrag({text: 'a'}, ") + c.effects +
                           ", document.getElementById('p'), 0, 0))";
        EXPECT_EQ(js(opener, code.c_str()), c.result) << c.effects << " " << c.answer;
        EXPECT_EQ(allowed, c.allowed) << c.effects;
        EXPECT_TRUE(had_icon);
    }
    EXPECT_EQ(called, int(std::size(cases)));

    // An image is carried at the point given.
    html::pointi hot_spot;
    desk->drop_site = [&](const desktop::transfer_list&, unsigned, const desktop::pixel_buffer* icon, html::pointi hot) {
        had_icon = icon != nullptr;
        hot_spot = hot;
        return 1;
    };
    had_icon = false;
    EXPECT_EQ(js(opener, "String(Window.this.performDrag({text: 'a'}, 'copy', new Graphics.Image(10, 10, g => {}), 3, 4))"),
              "copy");
    EXPECT_TRUE(had_icon);
    EXPECT_EQ(hot_spot, html::pointi(3, 4));
    desk->drop_site = nullptr;
}

TEST_F(script_windows, a_script_hot_key_is_grabbed_by_its_x11_code_and_runs_its_handler) {
    tool::handle<osx::view> v = open(page);
    ASSERT_TRUE(v);
    constexpr unsigned ctrl_alt = desktop::input::control | desktop::input::alt;
    const std::string id = js(v, "globalThis.hits = 0;"
                                 " String(Window.this.addHotKeyHandler('Ctrl+Alt+K', () => { ++hits; }))");
    ASSERT_NE(id, "0");
    ASSERT_EQ(desk->key_grabs.size(), 1);
    EXPECT_EQ(desk->key_grabs[0].keycode, 45u); // K
    EXPECT_EQ(desk->key_grabs[0].modifiers, ctrl_alt);
    EXPECT_TRUE(desk->press_key(45, ctrl_alt));
    EXPECT_TRUE(desk->press_key(45, ctrl_alt));
    EXPECT_EQ(js(v, "String(hits)"), "2");
    EXPECT_EQ(js(v, ("String(Window.this.removeHotKeyHandler(" + id + "n))").c_str()), "true");
    EXPECT_TRUE(desk->key_grabs.is_empty());

    // A key another program holds is not had; closing lets the keys go.
    desk->held_elsewhere.push(desktop::headless::key_grab{45, ctrl_alt});
    EXPECT_EQ(js(v, "String(Window.this.addHotKeyHandler('Ctrl+Alt+K', () => {}))"), "0");
    EXPECT_NE(js(v, "String(Window.this.addHotKeyHandler('Ctrl+Alt+L', () => {}))"), "0");
    EXPECT_EQ(desk->key_grabs.size(), 1);
    v->native_window()->close(true);
    EXPECT_TRUE(desk->key_grabs.is_empty());
}

TEST_F(script_windows, modal_figures) {
    tool::handle<osx::view> opener = open(page);
    desk->draws_frames = true;
    using clock = std::chrono::steady_clock;
    clock::time_point first;
    bool framed = false;
    poll([&] {
        osx::view* d = dialog_over(opener);
        if (!d || !d->native_window()) return false;
        if (!framed && static_cast<desktop::headless_window*>(d->native_window())->pixels) {
            first = clock::now();
            framed = true;
        }
        if (!framed) return false;
        js(d, "document.getElementById('ok').click()");
        return true;
    });
    clock::time_point t0 = clock::now();
    EXPECT_EQ(js(opener, "String(Window.this.modal('Saved'))"), "ok");
    desk->draws_frames = false;
    ASSERT_TRUE(framed);
    std::printf("modal to the message box's first frame: %.1f ms\n",
                std::chrono::duration<double, std::milli>(first - t0).count());
}

// ---- the loop and busy scripts

namespace {

class console_record : public html::view_debug_output {
public:
    void output(unsigned, unsigned, tool::wchars text) override { all += tool::string(tool::ustring(text)).c_str(); }
    int count(const char* what) const {
        int n = 0;
        for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
        return n;
    }
    std::string all;
};

double ms_between(gint64 a, gint64 b) { return (b - a) / 1000.0; }

// Plays a user who acts from outside while the loop may be busy; when the
// script has not stopped by the bound, stops it so that the test ends.
struct outside_user {
    template <typename F>
    explicit outside_user(F act)
        : outside_user(
              [] {
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  return true;
              },
              act) {}
    // Acts once `ready` answers true; never when it answers false.
    template <typename R, typename F> outside_user(R ready, F act) : user([this, ready, act] {
        if (!ready()) return;
        acted_at = g_get_monotonic_time();
        act();
        for (int i = 0; i < 400 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) qjs::request_stop(qjs::stop_request::quit);
    }) {}
    ~outside_user() {
        done = true;
        user.join();
    }
    std::atomic<gint64> acted_at{0};
    std::atomic<bool> done{false};
    std::thread user;
};

} // namespace

// After a busy stretch, the timers that came due fire by due time, ties in
// the order they were started.
TEST_F(script_windows, overdue_timers_fire_by_due_time) {
    tool::handle<osx::view> v = open(page);
    ASSERT_TRUE(v);
    js(v, "globalThis.order = []; setTimeout(() => order.push('late'), 100);"
          "setTimeout(() => order.push('early'), 5); setTimeout(() => order.push('tie'), 5);"
          "setTimeout(() => order.push('middle'), 50);"
          "{ const t = Date.now(); while (Date.now() - t < 200) {} } ''");
    turn_until([&] { return js(v, "String(order.length)") == "4"; });
    EXPECT_EQ(js(v, "order.join()"), "early,tie,middle,late");
}

// A close button pressed while a script runs for ever stops the script
// within a second, says so once, and the window closes.
TEST_F(script_windows, a_close_request_stops_a_busy_script_and_the_window_closes) {
    tool::handle<osx::view> v = open(page);
    ASSERT_TRUE(v);
    auto* out = new console_record();
    v->set_host_output(out); // where reports go
    auto* w = static_cast<desktop::headless_window*>(v->native_window());
    tool::handle<desktop::headless_window> held(w);
    js(v, "globalThis.caught = 0; setTimeout(() => { for (;;) { try { for (;;) {} } catch (e) { ++caught; } } }, 1); ''");
    gint64 stopped_at = 0;
    {
        outside_user user([&] { w->press_close_button(); });
        gint64 end = g_get_monotonic_time() + 6000000;
        while (!w->closed && g_get_monotonic_time() < end) {
            app->turn();
            if (!stopped_at && user.acted_at) stopped_at = g_get_monotonic_time();
        }
        ASSERT_TRUE(user.acted_at);
        EXPECT_LT(ms_between(user.acted_at, stopped_at), 1000.0);
    }
    EXPECT_TRUE(w->closed);
    EXPECT_EQ(out->count("interrupted"), 1) << out->all;
}

// A close button of another window leaves a busy script running: its request
// waits for the loop. Pressing the busy window's own button stops the script
// (once), and then both windows close.
TEST_F(script_windows, a_close_request_stops_only_its_own_windows_script) {
    tool::handle<osx::view> idle = open(page), busy = open(page);
    ASSERT_TRUE(idle && busy);
    auto* out = new console_record();
    busy->set_host_output(out);
    auto* wi = static_cast<desktop::headless_window*>(idle->native_window());
    auto* wb = static_cast<desktop::headless_window*>(busy->native_window());
    tool::handle<desktop::headless_window> held_i(wi), held_b(wb);
    js(busy, "setTimeout(() => { for (;;) {} }, 1); ''");
    gint64 stopped_at = 0;
    std::atomic<gint64> own_pressed_at{0};
    {
        outside_user user([&] {
            wi->press_close_button();
            // Long enough for several polls of the busy script.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            own_pressed_at = g_get_monotonic_time();
            wb->press_close_button();
        });
        gint64 end = g_get_monotonic_time() + 6000000;
        while (!(wi->closed && wb->closed) && g_get_monotonic_time() < end) {
            app->turn();
            if (!stopped_at && user.acted_at) stopped_at = g_get_monotonic_time();
        }
        ASSERT_TRUE(own_pressed_at);
        EXPECT_GE(stopped_at, own_pressed_at.load()) << "stopped by the other window's request";
        EXPECT_LT(ms_between(own_pressed_at, stopped_at), 1000.0);
    }
    EXPECT_TRUE(wi->closed);
    EXPECT_TRUE(wb->closed);
    EXPECT_EQ(out->count("interrupted"), 1) << out->all;
}

// A signal ends the loop also while a script waits in a message box: the
// nested loop ends with it.
TEST_F(script_windows, sigterm_ends_the_loop_under_a_message_box) {
    tool::handle<osx::view> v = open(page);
    ASSERT_TRUE(v);
    js(v, "globalThis.answer = 'none'; setTimeout(() => { answer = String(Window.this.modal('Wait')); }, 1); ''");
    int code = 0;
    {
        outside_user user([] { kill(getpid(), SIGTERM); });
        code = app->run();
        ASSERT_TRUE(user.acted_at);
        EXPECT_LT(ms_between(user.acted_at, g_get_monotonic_time()), 1000.0);
    }
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(js(v, "answer"), "undefined");
}

namespace {

// A loopback listener that takes connections and never answers: a fetch of
// its URL waits until it gives up.
struct silent_server {
    silent_server() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/never";
    }
    ~silent_server() { close(fd); }
    // Whether a client connected within 5 s (the request is on its way).
    bool asked() {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 5000) == 1;
    }
    int fd = -1;
    std::string url;
};

} // namespace

// A script's waiting fetch holds the loop; the close button and a signal end
// it all the same: the wait gives up, the script stops as a busy one does
// (no catch sees it), and the window closes or the loop ends.
TEST_F(script_windows, a_close_or_a_signal_ends_a_waiting_fetch) {
    for (bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "close button");
        silent_server server;
        ASSERT_FALSE(server.url.empty());
        tool::handle<osx::view> v = open(page);
        ASSERT_TRUE(v);
        auto* out = new console_record();
        v->set_host_output(out);
        auto* w = static_cast<desktop::headless_window*>(v->native_window());
        tool::handle<desktop::headless_window> held(w);
        js(v, ("globalThis.after = 'none'; setTimeout(() => { try { fetch('" + server.url +
               "', {sync: true}); after = 'returned'; } catch (e) { after = 'caught'; } }, 1); ''")
                  .c_str());
        gint64 ended_at = 0;
        int code = 0;
        {
            outside_user user([&] { return server.asked(); }, [&] {
                if (by_signal) kill(getpid(), SIGTERM);
                else w->press_close_button();
            });
            if (by_signal) code = app->run();
            else {
                gint64 end = g_get_monotonic_time() + 8000000;
                while (!w->closed && g_get_monotonic_time() < end) app->turn();
            }
            ended_at = g_get_monotonic_time();
            ASSERT_TRUE(user.acted_at) << "the fetch never reached the server";
            // Far below the minute the fetch would wait, with room for a busy machine.
            EXPECT_LT(ms_between(user.acted_at, ended_at), 3000.0);
        }
        if (by_signal) EXPECT_EQ(code, 128 + SIGTERM);
        else EXPECT_TRUE(w->closed);
        EXPECT_EQ(out->count("interrupted"), 1) << out->all;
        if (by_signal) {
            EXPECT_EQ(js(v, "after"), "none");
            w->close(true);
        }
    }
}

// A script that parses a huge markup holds the loop: the parse asks whether
// the window was asked to close, drops the rest of the markup when so, and
// the window closes once the loop turns.
TEST_F(script_windows, a_close_waiting_cuts_a_huge_parse_short) {
    tool::handle<osx::view> v = open(page);
    ASSERT_TRUE(v);
    auto* w = static_cast<desktop::headless_window*>(v->native_window());
    tool::handle<desktop::headless_window> held(w);
    js(v, "globalThis.made = () => String(document.body.children.length); ''");
    w->press_close_button(); // waits for the loop, which does not turn until the parse is over
    js(v, "document.body.innerHTML = '<p>x</p>'.repeat(100000); ''");
    EXPECT_LT(std::stoi(js(v, "made()")), 100000);
    turn_until([&] { return w->closed; });
    EXPECT_TRUE(w->closed);
}

// A window asked to close does not lay out a huge text first: the text's
// analysis gives way and leaves its flow empty, the close handler runs and
// the window closes. A page that keeps its window open gets the text laid
// out whole once the request is answered.
TEST_F(script_windows, a_close_waiting_gives_up_a_huge_text_layout) {
    constexpr int words = 200000; // a million characters: shaped far longer than one asking lasts
    for (bool stays : {false, true}) {
        SCOPED_TRACE(stays ? "the page keeps its window" : "the window closes");
        tool::handle<osx::view> v = open(page);
        ASSERT_TRUE(v);
        auto* out = new console_record();
        v->set_host_output(out);
        auto* w = static_cast<desktop::headless_window*>(v->native_window());
        tool::handle<desktop::headless_window> held(w);
        js(v, stays ? "Window.this.on('closerequest', e => { console.log('close asked'); e.preventDefault(); }); ''"
                    : "Window.this.on('closerequest', () => console.log('close asked')); ''");
        w->press_close_button(); // waits for the loop
        js(v, ("document.body.innerText = 'word '.repeat(" + std::to_string(words) + "); ''").c_str());
        tool::handle<html::element> body(v->doc()->get_body());
        ASSERT_TRUE(body);
        body->check_layout(*v);
        auto chars = [&] {
            const html::text_block::layout_data* f = html::text_block::data_of(*body);
            return f ? f->chars.size() : -1;
        };
        EXPECT_EQ(chars(), 0);
        gint64 end = g_get_monotonic_time() + 30000000;
        auto done = [&] { return stays ? out->count("close asked") == 1 && chars() > 0 : w->closed; };
        while (!done() && g_get_monotonic_time() < end) {
            app->turn(10);
            // As a paint does: what waits in the queue is laid out.
            if (stays) v->get_update_queue()->update(*v);
        }
        EXPECT_EQ(out->count("close asked"), 1) << out->all;
        if (stays) {
            EXPECT_FALSE(w->closed);
            EXPECT_EQ(chars(), 5 * words - 1); // the last space collapses away
            w->close(true);
        } else {
            EXPECT_TRUE(w->closed);
        }
    }
}

// A huge tree holds the window while it is styled and laid out (a page of
// the network can make one). A signal sent meanwhile ends the loop within a
// second, not after the whole tree: the styling gives way. A close pressed
// meanwhile closes the window, and the page's close handlers run. (Closing
// then tells every element of the tree and frees it: that takes its time.)
TEST_F(script_windows, a_close_or_a_signal_cuts_the_styling_of_a_huge_tree_short) {
    struct built_record : console_record {
        void output(unsigned a, unsigned b, tool::wchars text) override {
            console_record::output(a, b, text);
            if (all.find("built") != std::string::npos) built = true;
        }
        std::atomic<bool> built{false};
    };
    for (bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "close button");
        qjs::clear_quit(); // the stop an outside user made when the window closed slowly
        tool::handle<osx::view> v = open(page);
        ASSERT_TRUE(v);
        auto* out = new built_record();
        v->set_host_output(out);
        auto* w = static_cast<desktop::headless_window*>(v->native_window());
        tool::handle<desktop::headless_window> held(w);
        // Some hundred levels deep, then a hundred thousand elements: each
        // styled looks up through all the levels above it.
        js(v, "Window.this.on('closerequest', () => console.log('close asked'));"
              "document.on('unload', () => console.log('unloaded'));"
              "setTimeout(() => { let e = document.body;"
              "  for (let i = 0; i < 480; ++i) { const d = document.createElement('div'); e.append(d); e = d; }"
              "  for (let i = 0; i < 150000; ++i) e.append(document.createElement('div'));"
              "  console.log('built'); }, 1); ''");
        gint64 ended_at = 0, acted_at = 0;
        int code = 0;
        {
            outside_user user(
                [&] {
                    // Acts in any case, so that the loop ends.
                    for (int i = 0; i < 6000 && !out->built; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return true;
                },
                [&] {
                    if (by_signal) kill(getpid(), SIGTERM);
                    else w->press_close_button();
                });
            if (by_signal) code = app->run();
            else {
                gint64 end = g_get_monotonic_time() + 60000000;
                while (!w->closed && g_get_monotonic_time() < end) app->turn(10);
            }
            ended_at = g_get_monotonic_time();
            ASSERT_TRUE(out->built) << "the tree was never built";
            // (A close button waits for the loop to turn: its handlers then
            // run at once, but the turn may end with other long work first.)
            if (by_signal) EXPECT_LT(ms_between(user.acted_at, ended_at), 1000.0);
        }
        if (by_signal) {
            EXPECT_EQ(code, 128 + SIGTERM);
            w->close(true); // as a program closes it after a signal: without asking
        } else {
            EXPECT_TRUE(w->closed);
            EXPECT_EQ(out->count("close asked"), 1) << out->all;
        }
        EXPECT_EQ(out->count("unloaded"), 1) << out->all;
    }
}

// SIGINT and SIGTERM end the loop with 128 + the signal's number, through a
// busy script as through an idle loop; the next run goes on as usual.
TEST_F(script_windows, sigint_and_sigterm_end_the_loop_and_a_busy_script) {
    tool::handle<osx::view> v = open(page);
    ASSERT_TRUE(v);
    for (int sig : {SIGINT, SIGTERM}) {
        for (bool busy : {true, false}) {
            if (busy) js(v, "setTimeout(() => { for (;;) {} }, 1); ''");
            int code = 0;
            gint64 ended_at = 0;
            {
                outside_user user([sig] { kill(getpid(), sig); });
                code = app->run();
                ended_at = g_get_monotonic_time();
                ASSERT_TRUE(user.acted_at);
                EXPECT_LT(ms_between(user.acted_at, ended_at), 1000.0) << sig << " busy " << busy;
            }
            EXPECT_EQ(code, 128 + sig) << "busy " << busy;
        }
    }
    EXPECT_EQ(js(v, "String(1 + 1)"), "2");
}

// The opener hears of a window's end once: its "close" handler runs one time
// for each close, whatever closes the window (a script, the user's close
// box), with the window still alive inside it and gone after it. The
// window's own page hears it once too.
TEST_F(script_windows, an_openers_close_handler_runs_once) {
    tool::handle<osx::view> opener = open(page);
    for (const char* how : {"script", "close box"}) {
        SCOPED_TRACE(how);
        js(opener, "globalThis.heard = []; globalThis.W = new Window({html: '<p>w</p>'});"
                   "W.on('close', () => heard.push('close:' + W.isAlive)); ''");
        osx::view* w = newest();
        ASSERT_NE(w, opener.get());
        js(w, "Window.share.own = 0; document.on('close', () => ++Window.share.own); ''");
        if (how[0] == 's') js(opener, "W.close(); ''");
        else w->native_window()->close(false);
        turn_until([&] { return js(opener, "String(W.isAlive)") == "false"; });
        EXPECT_EQ(js(opener, "String(W.isAlive)"), "false");
        EXPECT_EQ(js(opener, "heard.join()"), "close:true");
        EXPECT_EQ(js(opener, "String(Window.share.own)"), "1") << "the window's own page";
    }
}

} // namespace window_script_test
