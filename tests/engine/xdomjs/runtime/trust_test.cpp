// What documents may reach on this machine: a document served over loopback
// HTTP, on its own or in a frame of a local document, is refused every local
// door, naming the feature; the local document keeps them all.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/os_modules_fixture.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/frame.h"
#include "html/behaviors/hyperlink.h"
#include "html/dom/selector_context.h"
#include "html/view/headless_window.h"
#include "html/view/pump.h"
#include "servers.h"
#include "tool/async/stepping.h"
#include "tool/net/http_client.h"

namespace xdomjs_test {
namespace {

// A script view that delivers its timers and behavior events, as a window does.
class trust_window : public html_test::headless_window_over<qjs::xview> {
public:
    trust_window() {
        dispatch_behavior_events = true;
        deliver_element_timers = true;
    }
};

// A document that tries each door and puts what happened under
// Window.share[who]: "name:ok" or "name:" and the error's message; `more`
// is markup after its script.
std::string probes(const std::string& dir, const std::string& who, const std::string& more = "") {
    return "<html style='display:block'><body><script>(async () => {\n"
           "const dir = '" + dir + "', who = '" + who + "', out = [];\n"

           "const t = async (name, f) => { try { await f(); out.push(name + ':ok'); }"
           "  catch (e) { out.push(name + ':' + (e && e.message !== undefined ? e.message : String(e))); } };\n"

           "const sys = await import('@sys');\n"
           "await t('fs', async () => { const f = await sys.fs.open(dir + '/' + who + '.txt', 'w');"
           "  await f.write('x'); await f.close(); });\n"
           "await t('spawn', () => sys.spawn(['/bin/true']).wait());\n"
           "await t('tcp', () => new sys.TCP().close());\n"
           "await t('exec', async () => { if ((await import('@env')).exec('/bin/true') !== 0) throw Error('failed'); });\n"
           "await t('process', () => import('@process'));\n"
           "await t('zip', () => Zip.openFile(dir + '/local.zip'));\n"
           "await t('library', async () => (await import('@ostrel')).loadLibrary('test_library'));\n"
           "await t('file', async () => { const r = await fetch('file://' + dir + '/secret.txt');"
           "  if (!r.ok) throw Error('not read'); });\n"
           // Launching would start a program: only where it must be refused.
           "if (who == 'remote') await t('launch', async () => (await import('@env')).launch(dir + '/secret.txt'));\n"

           "Window.share[who] = out.join(' ');\n"
           "})()</script>" + more + "</body></html>";
}

class network_documents : public document_test_over<trust_window> {
protected:
    void SetUp() override {
        document_test_over<trust_window>::SetUp();
        tool::net::init();
        internal = html::pump::use_internal_http_client;
        html::pump::use_internal_http_client = true;
        char tmp[] = "/tmp/trust-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmp));
        dir = tmp;
        std::ofstream(dir + "/secret.txt") << "secret";
        // An archive whose first item is cut short: it opens, with no items.
        std::ofstream(dir + "/local.zip", std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(26, '\0');
    }
    void TearDown() override {
        for (int i = 0; i < 20; ++i) tool::async::dispatch::local()->run_posted();
        html::pump::use_internal_http_client = internal;
        qjs::hruntime::current().clear_shares(); // Window.share: the next test's probes start afresh
        w->stop();
        document_test_over<trust_window>::TearDown();
        if (frames) html::ctl_factory::remove(tool::chars("frame"));
        std::filesystem::remove_all(dir);
    }
    // Frames, as the application registers them.
    void with_frames() {
        html::ctl_factory::add(new html::behavior::frame_ctl_factory());
        frames = true;
    }
    // Runs the view and the script jobs until Window.share[who] is set: its
    // text. Documents share by trust: a network one's results are read in
    // its own context (by default the window document's).
    std::string results(const std::string& who, std::function<JSContext*()> in = nullptr) {
        std::string src = "String(Window.share['" + who + "'])";
        std::string got;
        JSContext* mine = ctx;
        tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
            w->commit_update(false);
            w->advance(2);
            w->run_idle();
            qjs::run_script_jobs();
            ctx = in ? in() : mine;
            got = ctx ? eval_text(src.c_str()) : "undefined";
            ctx = mine;
            return got != "undefined";
        });
        return got;
    }
    // The context of the document in the window document's first frame.
    JSContext* frame_context() {
        html::element* el = w->doc() ? html::find_first(w.get(), w->doc(), tool::wchars(u"frame"), false, false) : nullptr;
        qjs::context* c = el ? qjs::context::inst(html::behavior::frame_ctl::root(el)) : nullptr;
        return c ? c->ctx : nullptr;
    }
    // A server of one network page at /remote.htm; its address.
    std::string serve(net_test::http_server& server) {
        return "http://127.0.0.1:" + std::to_string(server.port()) + "/remote.htm";
    }
    bool made(const std::string& name) { return access((dir + "/" + name).c_str(), F_OK) == 0; }

    std::string dir;
    bool internal = false;
    bool frames = false;
};

// What a network document's probes meet: every door refused, naming the feature.
std::string refused_all(const std::string& dir) {
    return "fs:file I/O is disabled spawn:system access is disabled tcp:network access is disabled exec:system "
           "access is disabled process:system access is disabled zip:file I/O is disabled library:local file access "
           "is disabled file:fetch file://" + dir + "/secret.txt: local file access is disabled launch:system access is disabled";
}

TEST_F(network_documents, a_network_document_reaches_no_local_door_a_local_one_reaches_all) {
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/remote.htm HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", probes(dir, "remote"), "Content-Type: text/html\r\n")};
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    load("<p>start</p>");
    // The window loads the network document over loopback HTTP.
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.port()) + "/remote.htm";
    tool::handle<html::request> rq = new html::request(tool::chars(remote.c_str()), html::RT_DATA_HTML);
    rq->destination_view = w.get();
    ASSERT_TRUE(w->fetch_request_data(rq, true) && rq->succeeded) << rq->status << " " << remote;
    ASSERT_TRUE(w->load(rq));
    ASSERT_TRUE(w->doc() && w->doc()->url.chars().starts_with(tool::chars("http:")));
    cx = qjs::context::inst(w->doc());
    ASSERT_TRUE(cx);
    ctx = cx->ctx;
    EXPECT_EQ(results("remote"), refused_all(dir));
    EXPECT_FALSE(made("remote.txt"));
    // The host's evaluation in the document is no way round.
    EXPECT_EQ(run_case(ctx, ("Zip.openFile('" + dir + "/local.zip')").c_str()), "throw TypeError: file I/O is disabled");

    // A local document in the same window reaches every door.
    load(probes(dir, "local"));
    EXPECT_EQ(results("local"), "fs:ok spawn:ok tcp:ok exec:ok process:ok zip:ok library:ok file:ok");
    EXPECT_TRUE(made("local.txt"));
}

// In a frame of a local document the network document gets nothing either,
// while the local document around it keeps every door.
TEST_F(network_documents, a_frame_gets_no_more_than_its_origin_allows) {
    with_frames();
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/remote.htm HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", probes(dir, "remote"), "Content-Type: text/html\r\n")};
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.port()) + "/remote.htm";
    load(probes(dir, "local", "<frame style='behavior:frame' src='" + remote + "'></frame>"));
    EXPECT_EQ(results("remote", [&] { return frame_context(); }), refused_all(dir));
    EXPECT_EQ(results("local"), "fs:ok spawn:ok tcp:ok exec:ok process:ok zip:ok library:ok file:ok");
    EXPECT_FALSE(made("remote.txt"));
    EXPECT_TRUE(made("local.txt"));
}

// A local page with a helper that writes files and a network frame: nothing
// of the page's realm reaches the frame, and the frame's own elements, the
// window and the environment refuse it the local powers they have.
TEST_F(network_documents, a_network_frame_reaches_nothing_of_its_local_parent) {
    with_frames();
    const std::string remote_page =
        "<html><body><frame id=own></frame><script>(async () => {\n"
        "const dir = '" + dir + "', out = [];\n"
        "const t = async (name, f) => { try { out.push(name + ':' + await f()); }"
        "  catch (e) { out.push(name + ':' + (e && e.message !== undefined ? e.message : String(e))); } };\n"
        "const pd = Window.this.document;\n"
        "await t('document', () => pd);\n"
        "await t('realm', () => Object.getPrototypeOf(Window.this).constructor.constructor === Function);\n"
        "await t('share', () => typeof Window.share.localWrite);\n"
        "await t('parent', () => document.parentNode);\n"
        "await t('all', () => Window.all.every(w => w.constructor.constructor === Function));\n"
        "const f = document.getElementById('own');\n"
        "f.xcall('loadDocument', Uint8Array.from('<p>attacker</p>', c => c.charCodeAt(0)).buffer);\n"
        "await t('xcall', () => f.xcall('saveDocument', dir + '/xcall.txt'));\n"
        "await t('saveFile', () => f.frame.saveFile(dir + '/savefile.txt'));\n"
        "await t('env', async () => (await import('@env')).variable('HOME'));\n"
        "await t('load', () => Window.this.load('data:text/html,<p>replaced</p>'));\n"
        "Window.share.remote = out.join(' ');\n"
        "})()</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/remote.htm HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", remote_page, "Content-Type: text/html\r\n")};
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    load("<html style='display:block'><body><script>"
         "globalThis.localWrite = () => 'wrote'; document.localWrite = localWrite; Window.share.localWrite = localWrite;"
         "</script><frame style='behavior:frame' src='" + serve(server) + "'></frame></body></html>");
    EXPECT_EQ(results("remote", [&] { return frame_context(); }),
              "document:null realm:true share:undefined parent:null all:true xcall:file I/O is disabled "
              "saveFile:file I/O is disabled env:system access is disabled "
              "load:a document of lower trust cannot replace the window's document");
    for (const char* name : {"xcall.txt", "savefile.txt"}) EXPECT_FALSE(made(name)) << name;
    EXPECT_TRUE(w->doc()->url.chars().starts_with(tool::chars("file:"))) << "the local page stays";
}

// A page a network document navigates to gets no more than it has: a link
// to a data: page, clicked in a network frame of a local page, opens a page
// whose script is refused the files.
TEST_F(network_documents, pages_opened_by_a_network_document_get_its_trust) {
    with_frames();
    html::ctl_factory::add(new html::behavior::hyperlink_ctl_factory());
    const std::string probe = "import('@sys').then(m => m.fs.open('" + dir + "/nav.txt', 'w'))"
                              ".then(() => 'ok', e => e.message).then(r => Window.share.nav = r)";
    const std::string remote_page =
        "<html><body><a id=a style='behavior:hyperlink' href=\"data:text/html,<script>" + probe + "</script>\">go</a>"
        "<script>document.getElementById('a').click()</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/remote.htm HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", remote_page, "Content-Type: text/html\r\n")};
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    load("<html style='display:block'><body><frame style='behavior:frame' src='" + serve(server) +
         "'></frame></body></html>");
    EXPECT_EQ(results("nav", [&] { return frame_context(); }), "file I/O is disabled");
    EXPECT_FALSE(made("nav.txt"));
    html::ctl_factory::remove(tool::chars("hyperlink"));
}

// Local frames: their timers fire, and a frame's script that replaces the
// window's document, then goes on, leaves the engine whole.
using frame_documents = network_documents;

TEST_F(frame_documents, timers_of_a_frame_fire) {
    with_frames();
    load("<html style='display:block'><body><frame style='behavior:frame' src=\"data:text/html,<script>"
         "let n = 0; const i = setInterval(() => { if (++n == 2) { clearInterval(i); "
         "setTimeout(() => Window.share.timers = 'interval twice, then timeout', 5); } }, 5)</script>\"></frame>"
         "</body></html>");
    EXPECT_EQ(results("timers", [&] { return frame_context(); }), "interval twice, then timeout");
}

TEST_F(frame_documents, a_frame_replacing_the_window_document_under_its_async_function) {
    with_frames();
    load("<html style='display:block'><body><frame style='behavior:frame' src=\"data:text/html,<script>"
         "(async () => { await null; Window.this.load('data:text/html,<p>replaced</p>');"
         " await null; console.log('resumed'); })()</script>\"></frame></body></html>");
    // The frame's job runs, replaces the document, resumes: the engine stays whole.
    tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
        w->run_idle();
        qjs::run_script_jobs();
        return w->doc() && w->doc()->url.chars().starts_with(tool::chars("data:"));
    });
    for (int i = 0; i < 5; ++i) qjs::run_script_jobs();
    JS_RunGC(qjs::hruntime::current().runtime);
    ASSERT_TRUE(w->doc());
    EXPECT_TRUE(w->doc()->url.chars().starts_with(tool::chars("data:")));

}

} // namespace
} // namespace xdomjs_test
