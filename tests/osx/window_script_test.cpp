// Script windows on the headless desktop: new Window makes real platform
// windows, which scripts close, load, move, size and change the state of.
#include <gtest/gtest.h>
#include <glib.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/window_class.h"
#include "html/dom/document.h"
#include "osx/view.h"
#include "osx/window.h"
#include "osx/window_params.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "tool/value.h"
#include "xgl/application.h"
#include "xgl/window.h"

namespace {

// A frame whose document may refuse to go.
class refusing_view : public xgl::window {
public:
    using xgl::window::window;
    bool ask_unload(html::document* d, int reason) override { return may_unload && xgl::window::ask_unload(d, reason); }
    bool may_unload = true;
};

class script_windows : public ::testing::Test {
protected:
    void SetUp() override {
        desk = new desktop::headless();
        desktop::use(desk.get());
        app = new xgl::application();
        saved_maker = osx::create_window_processor;
        osx::create_window_processor = [](const html::window_params& p) -> osx::view* { return new refusing_view(p); };
    }
    void TearDown() override {
        for (;;) {
            tool::handle<osx::view> v;
            for (auto& e : html::view::all.elements())
                if ((v = dynamic_cast<osx::view*>(e.get()))) break;
            if (!v || !v->native_window()) break;
            v->native_window()->close(true);
        }
        osx::create_window_processor = saved_maker;
        desktop::use(nullptr);
    }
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

    tool::handle<desktop::headless> desk;
    tool::handle<xgl::application> app;
    osx::view* (*saved_maker)(const html::window_params&) = nullptr;
};

constexpr char page[] = "<html><body></body></html>";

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

} // namespace
