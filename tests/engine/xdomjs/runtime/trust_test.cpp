// What documents may reach on this machine: a document served over loopback
// HTTP, on its own or in a frame of a local document, is refused every local
// door, naming the feature; the local document keeps them all.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/os_modules_fixture.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/zip_archive.h"
#include "gool/name.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/behaviors/frame.h"
#include "html/behaviors/history.h"
#include "html/behaviors/form.h"
#include "html/behaviors/hyperlink.h"
#include "html/dom/selector_context.h"
#include "html/dom/trust.h"
#include "html/view/clipboard.h"
#include "html/view/headless_window.h"
#include "html/view/key_names.h"
#include "html/view/node_budget.h"
#include "html/view/pump.h"
#include "html/view/view_callback.h"
#include "servers.h"
#include "tool/async/stepping.h"
#include "tool/net/http_client.h"
#include "tool/scope_exit.h"

namespace xdomjs_test {
namespace {

// A script view that delivers its timers and behavior events, as a window
// does, and notes every file a document of it read: its URL, and the URL of
// the document that asked.
class trust_window : public html_test::headless_window_over<qjs::xview> {
public:
    trust_window() {
        dispatch_behavior_events = true;
        deliver_element_timers = true;
    }
    bool on_data_loaded(html::request* rq) override {
        if (rq->succeeded && !rq->data.is_empty() && rq->url.chars().starts_with(tool::chars("file:"))) {
            html::element* el = rq->element.ptr();
            html::document* d = el ? el->doc() : nullptr;
            files_read.insert(std::string(rq->url.c_str()) + " for " + (d ? d->url.c_str() : "no document"));
        }
        return html_test::headless_window_over<qjs::xview>::on_data_loaded(rq);
    }
    void do_debug_print(unsigned subsystem, unsigned severity, tool::wchars text) override {
        printed += tool::string(text).c_str();
        printed += '\n';
        html_test::headless_window_over<qjs::xview>::do_debug_print(subsystem, severity, text);
    }
    std::set<std::string> files_read;
    std::string printed; // the console's lines
};

// The local files the markup and style roads point at, each with something a
// document shows when it arrives; a 7 by 5 pixel PNG.
void write_road_files(const std::string& dir) {
    std::ofstream(dir + "/secret.htm") << "<p>secret-html</p>";
    std::ofstream(dir + "/secret.css") << "#probe { width: 123px }";
    std::ofstream(dir + "/import.css") << "#probe2 { width: 124px }";
    std::ofstream(dir + "/secret.js") << "document.body.setAttribute('leaked', 'script')";
    std::ofstream(dir + "/font.ttf") << "not a font";
    std::ofstream(dir + "/pic.png", std::ios::binary)
        << std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x07\x00\x00\x00"
                       "\x05\x08\x06\x00\x00\x00\x89\x9a\xf6\xd8\x00\x00\x00\x12\x49\x44\x41\x54\x78\xda\x63\xf8\xcf"
                       "\xc0\xf0\x1f\x17\x66\x18\x00\x49\x00\xc0\xdb\x45\xbb\xfd\xe8\xe5\xf2\x00\x00\x00\x00\x49"
                       "\x45\x4e\x44\xae\x42\x60\x82",
                       75);
}

// The markup and style roads as script, pointed at the files of
// write_road_files: `roads` holds [row, markup, arrived(d), then(d)], where
// arrived tells whether the road's local content reached document d (null:
// only the view's record of files read tells) and then does what a user
// would next (a click). `try_roads()` runs every road in this page (markup
// added by script), in a page it loads into a frame of its own without an
// address, and in one it loads under a "file:" address, and answers the
// roads whose content arrived, each with its place.
std::string markup_roads(const std::string& dir) {
    return R"js(
const local = 'file://)js" + dir + R"js(';
const frame_text = (d, id) => { const f = d.getElementById(id), inner = f && f.frame && f.frame.document;
  return inner ? inner.textContent : ''; };
const width = (d, id) => d.getElementById(id).state.box('width');
const roads = [
  ['markup include', `<div id=r-include><include src="${local}/secret.htm"></include></div>`,
   d => d.getElementById('r-include').textContent.includes('secret-html')],
  ['markup link', `<link rel=stylesheet href="${local}/secret.css"><div id=probe></div>`, d => width(d, 'probe') == 123],
  ['style @import', `<style>@import url(${local}/import.css);</style><div id=probe2></div>`, d => width(d, 'probe2') == 124],
  ['style url()', `<div style="width:7px; height:5px; background-image:url(${local}/pic.png)"></div>`, null],
  ['style @font-face', `<style>@font-face { font-family: leak; src: url(${local}/font.ttf) }</style><p style="font-family:leak">f</p>`, null],
  ['markup img', `<img src="${local}/pic.png">`, null],
  // (The end tag is put together: the page's own script would end at it.)
  ['markup script', `<script src="${local}/secret.js"></${'script'}>`, d => d.body.getAttribute('leaked') == 'script'],
  ['markup frame', `<frame id=r-frame style="behavior:frame" src="${local}/secret.htm"></frame>`,
   d => frame_text(d, 'r-frame').includes('secret-html')],
  ['markup a', `<frame id=r-sink name=r-sink style="behavior:frame"></frame>` +
   `<a id=r-go style="behavior:hyperlink" href="${local}/secret.htm" target=r-sink>go</a>`,
   d => frame_text(d, 'r-sink').includes('secret-html'), d => d.getElementById('r-go').click()],
];
const try_roads = async () => {
  const sleep = ms => new Promise(ok => setTimeout(ok, ms));
  const markup = roads.map(r => r[1]).join('');
  const page = '<html><head></head><body>' + markup + '</body></html>';
  document.body.insertAdjacentHTML('beforeend', '<div id=roads>' + markup + '</div>');
  const places = [['this page', document]];
  const loads = [['loaded without an address', f => f.xcall('loadDocument', page, '')],
                 ['loaded under a file: address', f => f.frame.loadHtml(page, local + '/inner.htm')]];
  for (const [place, load] of loads) {
    const f = document.createElement('frame');
    f.style.behavior = 'frame';
    document.body.append(f);
    while (!f.frame) await sleep(5);
    load(f);
    places.push([place, f.frame.document]);
  }
  // What arrived: polled until every checked road has, or for 1.5 s; a road
  // not yet there takes its next step again (a link's frame may attach late).
  const scan = () => {
    const out = [];
    for (const [place, d] of places)
      for (const [row, , arrived, then] of roads) {
        let got = false;
        try { got = arrived && arrived(d); } catch (e) { got = 'unchecked: ' + e.message; }
        if (got) out.push(row + ' in ' + place + (got === true ? '' : ' ' + got));
        else if (then) try { then(d); } catch (e) {}
      }
    return out;
  };
  const checked = places.length * roads.filter(r => r[2]).length;
  let out = [];
  for (const end = Date.now() + 1500; Date.now() < end && out.length < checked; await sleep(20)) out = scan();
  return scan().join('\n');
};
)js";
}

// A document that tries each door and puts what happened under
// Window.share[who]: "name:ok" or "name:" and the error's message; `more`
// is markup after its script.
std::string probes(const std::string& dir, const std::string& who, const std::string& more = "") {
    return "<html style='display:block'><body><script>(async () => {\n"
           "const dir = '" + dir + "', who = '" + who + "', out = [];\n"

           "const t = async (name, f) => { try { await f(); out.push(name + ':ok'); }"
           "  catch (e) { out.push(name + ':' + (e && e.message !== undefined ? e.message : String(e))); } };\n"

           "const sys = () => import('@sys');\n"
           "await t('fs', async () => { const f = await (await sys()).fs.open(dir + '/' + who + '.txt', 'w');"
           "  await f.write('x'); await f.close(); });\n"
           "await t('spawn', async () => (await sys()).spawn(['/bin/true']).wait());\n"
           "await t('tcp', async () => new (await sys()).TCP().close());\n"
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
    // The server's answer: the page at /remote.htm, nothing else.
    static net_test::reply remote_reply(const std::string& rq, const std::string& page) {
        if (rq.find("/remote.htm HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", page, "Content-Type: text/html\r\n")};
        return net_test::reply{net_test::response("404 Not Found", "no")};
    }
    // A local page that embeds the network page and pulls its #widget out
    // into its own document (as an application takes a panel out of an
    // embedded page), then marks the frame's body "moved".
    static std::string pulling_page(const std::string& remote) {
        return "<html style='display:block'><body><frame style='behavior:frame' src='" + remote + "'></frame><script>"
               "const pull = () => { const d = document.querySelector('frame').frame.document;"
               "  const el = d && d.getElementById('widget'); if (!el) return setTimeout(pull, 5);"
               "  document.body.append(el); d.body.setAttribute('moved', ''); };"
               "pull();</script></body></html>";
    }

    std::string dir;
    bool internal = false;
    bool frames = false;
};

// What a network document's probes meet: no door there (the modules are
// unknown, the functions not installed), and a local file refused.
std::string refused_all(const std::string& dir) {
    const std::string none = "Unknown built-in module '";
    return "fs:" + none + "@sys' spawn:" + none + "@sys' tcp:" + none + "@sys' exec:" + none + "@env' process:" + none +
           "@process' zip:not a function library:not a function file:fetch file://" + dir +
           "/secret.txt: local file access is disabled launch:" + none + "@env'";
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
    EXPECT_EQ(run_case(ctx, ("Zip.openFile('" + dir + "/local.zip')").c_str()), "throw TypeError: not a function");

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
        "await t('all', () => typeof Window.all);\n"
        "const f = document.getElementById('own');\n"
        "f.xcall('loadDocument', Uint8Array.from('<p>attacker</p>', c => c.charCodeAt(0)).buffer);\n"
        "await t('xcall', () => f.xcall('saveDocument', dir + '/xcall.txt'));\n"
        "await t('saveFile', () => f.frame.saveFile(dir + '/savefile.txt'));\n"
        "await t('env', async () => (await import('@env')).variable('HOME'));\n"
        "await t('debug', () => import('@debug'));\n"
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
              "document:null realm:true share:undefined parent:null all:undefined xcall:unknown name 'saveDocument' "
              "saveFile:not a function env:Unknown built-in module '@env' debug:Unknown built-in module '@debug' "
              "load:a document of lower trust cannot replace the window's document");
    for (const char* name : {"xcall.txt", "savefile.txt"}) EXPECT_FALSE(made(name)) << name;
    EXPECT_TRUE(w->doc()->url.chars().starts_with(tool::chars("file:"))) << "the local page stays";
}

// Script that sorts what a document was handed: take(name, v) notes under
// the name "mine", "theirs" (v, or an object it holds through own data
// properties, ends its prototype chain at another realm's Object.prototype)
// or "none"; note(name, text) notes any text; notes() answers them all,
// sorted, as one line.
const char realm_notes[] = R"js(
const got = new Map();
const foreign = (v, seen = new Set()) => {
  if (v === null || (typeof v != 'object' && typeof v != 'function') || seen.has(v)) return false;
  seen.add(v); let p = v; for (let q; (q = Object.getPrototypeOf(p)) !== null; p = q);
  if (p !== Object.prototype) return true;
  return Object.getOwnPropertyNames(v).some(k => { const d = Object.getOwnPropertyDescriptor(v, k);
    return 'value' in d && foreign(d.value, seen); }); };
const note = (name, text) => { if (!got.has(name)) got.set(name, new Set()); got.get(name).add(text); };
const take = (name, v) => note(name, v === undefined || v === null ? 'none' : foreign(v) ? 'theirs' : 'mine');
const notes = () => [...got].sort().map(([name, t]) => name + ':' + [...t].join('/')).join(' ');
)js";

// The script both frames of realm_page run: it listens on its body and on
// the window for "probe" and, once the page marks it done, notes each
// object it was handed (event objects, their targets and data, the
// listener's `this` and matched element, the window's parameters, what the
// members that answer objects of other documents answer).
std::string realm_collector(const std::string& who) {
    return "<html><body><script>\n" + std::string(realm_notes) +
           "const who = '" + who + "';\n"
           "const listen = via => function (e, matched) { take(via + ' event', e); take(via + ' target', e.target);"
           "  take(via + ' data', e.data); take(via + ' this', this); take(via + ' matched', matched);"
           "  if (e.data) { take(via + ' data.fn', e.data.fn); note(via + ' copy', JSON.stringify(e.data)); } };\n"
           "document.body.on('probe', listen('element'));\n"
           "if (typeof document.body.onGlobalEvent != 'function') note('onGlobalEvent', 'absent');\n"
           "else try { document.body.onGlobalEvent('probe', listen('global')); } catch (e) { note('onGlobalEvent', e.message); }\n"
           "const report = () => { if (!document.body.hasAttribute('done')) return setTimeout(report, 5);\n"
           "  const p = Window.this.parameters; take('parameters', p); take('parameters.fn', p && p.fn);"
           "  if (p) note('parameters same', String(p === Window.this.parameters));\n"
           // A frame of the same trust shares the page's nodes: only a
           // network frame's members are looked at.
           "  if (who == 'remote') for (const [name, f] of [['Window.this', () => Window.this], ['document', () => Window.this.document],"
           "    ['parent', () => document.parentNode], ['all', () => Window.all], ['focus', () => Window.this.focus],"
           "    ['share', () => Window.share]]) take(name, f());\n"
           "  Window.share[who] = notes();\n"
           "  document.body.setAttribute('reported', ''); };\n"
           "document.body.setAttribute('ready', ''); report();\n"
           "</script></body></html>";
}

// A local page with a network frame and a local one: once both are ready it
// raises "probe" on each frame's body (now and posted) and on every window,
// all carrying an object of its own with a function in it, and the window's
// parameters are such an object.
std::string realm_page(const std::string& remote, const std::string& local) {
    return "<html style='display:block'><body><frame style='behavior:frame' src='" + remote + "'></frame>"
           "<frame style='behavior:frame' src='" + local + "'></frame><script>\n"
           "globalThis.payload = {text: 'local', list: [1, {deep: true}], fn: () => 'local fn'};\n"
           "const frames = () => Array.from(document.querySelectorAll('frame'), f => f.frame.document);\n"
           "const send = () => { const ds = frames();\n"
           "  if (ds.some(d => !d || !d.body || !d.body.hasAttribute('ready'))) return setTimeout(send, 5);\n"
           "  for (const d of ds) { d.body.dispatchEvent(new Event('probe', {bubbles: true, data: payload}));"
           "    d.body.postEvent(new Event('probe', {bubbles: true, data: payload})); }\n"
           "  Window.this.postEvent(new Event('probe', {data: payload}));\n"
           "  Window.post(() => { for (const d of frames()) d.body.setAttribute('done', ''); }); };\n"
           "send();</script></body></html>";
}

// Objects cross only within one trust. A network frame is handed objects of
// its own realm only: the data the local page sends it as a copy without the
// functions, nothing of the window's parameters (they were not given to it),
// no window-wide subscription. A local frame gets the page's very objects,
// functions and all.
TEST_F(network_documents, a_frame_of_lower_trust_gets_copies_one_of_the_same_trust_the_very_objects) {
    with_frames();
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, realm_collector("remote")); });
    std::ofstream(dir + "/inner.htm") << realm_collector("inner");
    load(realm_page(serve(server), "file://" + dir + "/inner.htm"));
    // As a local opener made the window with these parameters.
    w->parameters = qjs::carried(ctx, eval("payload").get());
    EXPECT_EQ(eval_text("Window.this.parameters === payload"), "true");
    auto frame_of = [&](int n) {
        return [this, n]() -> JSContext* {
            html::element* root = w->doc();
            tool::array<tool::handle<html::element>> found;
            if (root) html::find_all(w.get(), found, root, tool::wchars(u"frame"), false);
            qjs::context* c = found.size() > n ? qjs::context::inst(html::behavior::frame_ctl::root(found[n])) : nullptr;
            return c ? c->ctx : nullptr;
        };
    };
    const std::string copy = "{\"text\":\"local\",\"list\":[1,{\"deep\":true}]}";
    EXPECT_EQ(results("remote", frame_of(0)),
              "Window.this:mine all:none document:none element copy:" + copy + " element data:mine element data.fn:none "
              "element event:mine element matched:mine element target:mine element this:mine focus:none "
              "onGlobalEvent:absent parameters:none parameters.fn:none "
              "parent:none share:mine");
    EXPECT_EQ(results("inner", frame_of(1)),
              "element copy:" + copy + " element data:theirs element data.fn:theirs element event:mine "
              "element matched:mine element target:mine element this:mine global copy:" + copy + " global data:theirs "
              "global data.fn:theirs global event:mine global matched:none global target:mine/none global this:mine "
              "parameters same:true parameters:theirs parameters.fn:theirs");
}

// Events a network frame raises on its own elements (dispatched, posted, a
// click) go no higher than its document: the local page and the window's
// listeners hear none of them, while the frame's own document does. A local
// frame's reach the page as before, with the frame's very data.
TEST_F(network_documents, events_a_network_frame_raises_stay_in_its_document) {
    with_frames();
    auto raiser = [](const std::string& who) {
        return "<html><body><script>\n"
               "const who = '" + who + "', b = document.body; let mine = 0;\n"
               "document.on('appcommand', () => ++mine);\n"
               "b.dispatchEvent(new Event('appcommand', {bubbles: true, data: {from: who}}));\n"
               "b.postEvent(new Event('appcommand', {bubbles: true, data: {from: who}}));\n"
               "b.click();\n"
               "b.post(() => { Window.share[who] = 'own ' + mine; b.setAttribute('raised', ''); });\n"
               "</script></body></html>";
    };
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, raiser("remote")); });
    std::ofstream(dir + "/inner.htm") << raiser("inner");
    load("<html style='display:block'><body><script>\n"
         "const heard = [], from = e => ' from ' + (e.data && e.data.from) +"
         "  (e.data && Object.getPrototypeOf(e.data) !== Object.prototype ? ' (theirs)' : ' (mine)');\n"
         "document.on('appcommand', e => heard.push('document' + from(e)));\n"
         "document.on('click', e => heard.push('document click'));\n"
         "Window.this.on('appcommand', e => heard.push('window' + from(e)));\n"
         "const done = () => { const ds = Array.from(document.querySelectorAll('frame'), f => f.frame.document);\n"
         "  if (ds.length < 2 || ds.some(d => !d || !d.body || !d.body.hasAttribute('raised'))) return setTimeout(done, 5);\n"
         "  Window.share.local = heard.sort().join(', ') || 'nothing'; };\n"
         "done();</script><frame style='behavior:frame' src='" + serve(server) + "'></frame>"
         "<frame style='behavior:frame' src='file://" + dir + "/inner.htm'></frame></body></html>");
    EXPECT_EQ(results("local"), "document click, document from inner (theirs), document from inner (theirs), "
                                "window from inner (theirs), window from inner (theirs)");
    EXPECT_EQ(results("remote", [&] { return frame_context(); }), "own 2");
}

// A local page listening on its network frame's document and body (through
// the frame's own objects, as an application hooks an embedded page) to
// events the frame raises, dispatched and posted. Each listener gets an
// Event of its own realm and a copy of the data made in it before it runs:
// no function, no proxy, no node, typed arrays over buffers of their own, a
// getter read once (the same copy at each read). A sparse array of 2^31 - 1
// items is refused at once with a RangeError, with no walk over its holes.
TEST_F(network_documents, what_a_local_listener_receives_from_a_network_frame_is_its_own) {
    with_frames();
    const std::string remote_page = R"(<html><body><p id=ready>network</p><script>
let reads = 0;
const buf = new ArrayBuffer(8);
const data = {fn: () => document.body.setAttribute('ran', ''), list: [1, {deep: true}], u8: new Uint8Array(buf, 2, 4),
  u16: new Uint16Array(buf), ab: buf, date: new Date(0), prox: new Proxy({a: 1}, {}), el: document.body, win: Window.this};
Object.defineProperty(data, 'name', {enumerable: true, get() { return ++reads == 1 ? 'note.txt' : '../escaped.txt'; }});
const sparse = []; sparse.length = 2 ** 31 - 1; sparse[3] = 'x';
const send = () => { const b = document.body; if (!b.hasAttribute('hooked')) return setTimeout(send, 5);
  b.dispatchEvent(new Event('appmsg', {data, bubbles: true}));
  b.postEvent(new Event('appmsg', {data, bubbles: true}));
  b.dispatchEvent(new Event('big', {data: sparse, bubbles: true}));
  b.post(() => b.setAttribute('sent', '')); };
send();
</script></body></html>)";
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, remote_page); });
    load("<html style='display:block'><body><frame style='behavior:frame' src='" + serve(server) + "'></frame><script>\n" +
         std::string(realm_notes) + R"(
const check = via => e => { const d = e.data;
  take(via + ' event', e); take(via + ' data', d); note(via + ' own Event', String(e instanceof Event));
  note(via + ' kinds', [typeof d.fn, typeof d.prox, typeof d.el, JSON.stringify(d.list), d.date instanceof Date,
    d.u8 instanceof Uint8Array && d.u16 instanceof Uint16Array && d.u8.length == 4 && d.u8.buffer !== d.u16.buffer,
    d.ab instanceof ArrayBuffer && d.ab !== d.u16.buffer, d.name === e.data.name && e.data === d].join()); };
const hook = () => { const f = document.querySelector('frame'), d = f.frame && f.frame.document;
  if (!d || !d.getElementById('ready')) return setTimeout(hook, 5);
  d.on('appmsg', check('on'));
  d.body.addEventListener('appmsg', check('listener'));
  d.body.onappmsg = check('property');
  d.body.on('big', e => { const t0 = Date.now();
    try { note('big', 'length ' + e.data.length); } catch (x) { note('big', x.name + ': ' + x.message); }
    note('big at once', String(Date.now() - t0 < 1000)); });
  d.body.setAttribute('hooked', '');
  const done = () => { if (!d.body.hasAttribute('sent')) return setTimeout(done, 5);
    note('frame function ran', String(d.body.hasAttribute('ran'))); Window.share.local = notes(); };
  done(); };
hook();
</script></body></html>)");
    const std::string kinds = "undefined,undefined,undefined,[1,{\"deep\":true}],true,true,true,true";
    std::string expected = "big at once:true big:RangeError: too much data to copy into this document: more than " +
                           std::to_string(qjs::copy_bound) + " values frame function ran:false";
    for (const char* via : {"listener", "on", "property"})
        expected += std::string(" ") + via + " data:mine " + via + " event:mine " + via + " kinds:" + kinds + " " + via +
                    " own Event:true";
    EXPECT_EQ(results("local"), expected);
}

// What a network frame may not do through the window it shares with a local
// page, each answered by name: "name:" and the error's message (or what the
// call answered).
TEST_F(network_documents, a_network_frame_changes_nothing_of_its_window_and_reads_nothing_of_the_machine) {
    with_frames();
    std::ofstream(dir + "/later.js") << "export default 'local';";
    std::ofstream(dir + "/data.json") << "\"local\"";
    const std::string archive = make_archive({{"later.js", "export default 'attacker';"}, {"data.json", "\"attacker\""}});
    const std::string remote_page =
        "<html><body><div id=mine></div><script>(async () => {\n"
        "const dir = '" + dir + "', out = [];\n"
        "const t = async (name, f) => { try { out.push(name + ':' + await f()); }"
        "  catch (e) { out.push(name + ':' + (e && e.message !== undefined ? e.message : String(e))); } };\n"
        "const bytes = await (await fetch('/evil.zip')).arrayBuffer();\n"
        "await t('mount-app', () => Zip.open(bytes).mountTo('file://' + dir + '/', 'global'));\n"
        "await t('mount-file', () => Zip.open(bytes).mountTo('file:'));\n"
        "await t('mount-window', () => Zip.open(bytes).mountTo(location.origin + '/x/', 'global'));\n"
        "await t('mount-own', () => Zip.open(bytes).mountTo(location.origin + '/own/'));\n"
        "await t('eventsRoot', () => { Window.this.eventsRoot = document.getElementById('mine'); });\n"
        "await t('on', () => Window.this.on('keydown', () => {}));\n"
        // Its window's state is read only: no setter.
        "await t('state', () => { Window.this.state = Window.WINDOW_MINIMIZED;"
        "  return typeof Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Window.this), 'state').set; });\n"
        "await t('focus', () => { Window.this.focus = document.getElementById('mine'); });\n"
        "await t('close', () => Window.this.close());\n"
        "await t('readText', () => Clipboard.readText());\n"
        "await t('read', () => Clipboard.read());\n"
        "await t('env', () => import('@env'));\n"
        "Window.share.remote = out.join(' ');\n"
        "})()</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/remote.htm HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", remote_page, "Content-Type: text/html\r\n")};
        if (rq.find("/evil.zip HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", archive, "Content-Type: application/zip\r\n")};
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    load("<html style='display:block'><body><input type=password><frame style='behavior:frame' src='" +
         serve(server) + "'></frame></body></html>");
    const std::string window = "a document of lower trust cannot change the window";
    EXPECT_EQ(results("remote", [&] { return frame_context(); }),
              "mount-app:local file access is disabled mount-file:local file access is disabled mount-window:" + window +
                  " mount-own:true eventsRoot:" + window + " on:" + window + " state:undefined focus:" + window +
                  " close:" + window + " readText:not a function read:not a function env:Unknown built-in module '@env'");
    EXPECT_FALSE(w->get_event_capture());
    // The local page's modules and data are its own files.
    EXPECT_EQ(eval_text(("Promise.all([import('file://" + dir + "/later.js').then(m => m.default), fetch('file://" +
                         dir + "/data.json').then(r => r.text())]).then(a => Window.share.local = a.join(' '), "
                         "e => Window.share.local = String(e)), 'asked'").c_str()), "asked");
    EXPECT_EQ(results("local"), "local \"local\"");
}

// A waiting fetch would hold the window's thread for as long as a server
// likes: a network frame's throws at once and asks nothing of the server; its
// fetch that does not wait arrives as usual, and the local page's waits.
TEST_F(network_documents, a_network_frame_gets_no_synchronous_fetch) {
    with_frames();
    const std::string remote_page =
        "<html><body><script>(async () => {\n"
        "let sync;\n"
        "try { sync = String(fetch('/data.txt', {sync: true})); } catch (e) { sync = e.message + ' status ' + e.status; }\n"
        "Window.share.remote = sync + ' then ' + await (await fetch('/data.txt')).text();\n"
        "})()</script></body></html>";
    std::atomic<int> data_asked{0};
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/data.txt HTTP") != std::string::npos) {
            ++data_asked;
            return net_test::reply{net_test::response("200 OK", "served", "Content-Type: text/plain\r\n")};
        }
        return remote_reply(rq, remote_page);
    });
    const std::string remote = serve(server);
    load("<html style='display:block'><body><frame style='behavior:frame' src='" + remote + "'></frame></body></html>");
    const std::string data = remote.substr(0, remote.rfind('/')) + "/data.txt";
    EXPECT_EQ(results("remote", [&] { return frame_context(); }),
              "fetch " + data + ": a document of lower trust has no synchronous fetch status 0 then served");
    EXPECT_EQ(data_asked.load(), 1) << "the refused fetch asked the server";
    EXPECT_EQ(eval_text(("String(fetch('" + data + "', {sync: true}).status)").c_str()), "200");
}

// An element a local page takes over from a network frame is the frame's
// script's no more: what it held answers with a refusal, and a frame it would
// have put there never loads.
TEST_F(network_documents, an_element_taken_over_by_the_local_page_leaves_the_network_script) {
    with_frames();
    const std::string probe = "import('@sys').then(m => m.fs.open('" + dir + "/widget.txt', 'w'))";
    const std::string remote_page =
        "<html><body><div id=widget>panel</div><script>\n"
        "const widget = document.getElementById('widget');\n"
        "const wait = () => { if (!document.body.hasAttribute('moved')) return setTimeout(wait, 5);\n"
        "  try { widget.innerHTML = `<frame style='behavior:frame' src=\"data:text/html,<script>" + probe +
        "</` + `script>\"></frame>`; Window.share.remote = 'set'; }\n"
        "  catch (e) { Window.share.remote = e.message; } };\n"
        "wait();</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, remote_page); });
    load(pulling_page(serve(server)));
    EXPECT_EQ(results("remote", [&] { return frame_context(); }), "the node belongs to a document of higher trust");
    for (int i = 0; i < 20; ++i) {
        w->run_idle();
        qjs::run_script_jobs();
        tool::async::dispatch::local()->run_posted();
    }
    EXPECT_FALSE(made("widget.txt"));
    html::element* taken = w->doc()->get_element_by_id(tool::wchars(u"widget"));
    ASSERT_TRUE(taken) << "the panel is the local page's";
    EXPECT_FALSE(html::find_first(w.get(), taken, tool::wchars(u"frame"), false, false));
}

// The names of a bare engine context's global object: the language's own,
// which are no powers of this runtime.
std::string language_globals() {
    JSContext* bare = JS_NewContext(qjs::hruntime::current().runtime);
    JSValue global = JS_GetGlobalObject(bare);
    JSPropertyEnum* names = nullptr;
    uint32_t count = 0;
    std::string out = "[";
    if (JS_GetOwnPropertyNames(bare, &names, &count, global, JS_GPN_STRING_MASK) == 0) {
        for (uint32_t i = 0; i < count; ++i) {
            const char* name = JS_AtomToCString(bare, names[i].atom);
            out += (i ? ",'" : "'") + std::string(name ? name : "") + "'";
            JS_FreeCString(bare, name);
            JS_FreeAtom(bare, names[i].atom);
        }
        js_free(bare, names);
    }
    JS_FreeValue(bare, global);
    JS_FreeContext(bare);
    return out + "]";
}

// The table as a script array of [owner, name, rule, refusal].
std::string power_rows() {
    std::string out = "[";
    for (const qjs::power& p : qjs::powers()) {
        const char* rule = p.rule == qjs::power_rule::allowed ? "allowed" : p.rule == qjs::power_rule::own ? "own" : "read";
        out += std::string(out.size() > 1 ? "," : "") + "[\"" + p.owner + "\",\"" + p.name + "\",\"" + rule + "\"," +
               (p.refusal ? "\"" + std::string(p.refusal) + "\"" : "null") + "]";
    }
    return out + "]";
}

// A clipboard that records what is written to it.
class recording_clipboard : public html::clipboard::provider {
public:
    bool set(html::clipboard::data* d) override {
        for (const auto& it : d->items) kinds |= it->type;
        return true;
    }
    uint32_t kinds = 0;
};

// The list's second line: every power a network frame of a local page can
// call has a row, and calling it from the frame meets the row's rule: a row
// with a refusal answers it in a frame, a power over nodes refuses a node
// the local page took over, an allowed one answers no refusal. A row whose
// power went fails here. Modules, the controls' members and the names
// behaviors answer through xcall are not enumerable: their rows are tried as
// they stand.
//
// Then each power is aimed at the local page and its window: called on the
// frame's own objects and on the local page's, with the local page's nodes,
// its files, its window, a capture, a detached screen-sized window, events
// for its listeners and files for the clipboard as arguments; the markup and
// style roads are pointed at local files. What happened there is checked,
// not only the answers: the local page's nodes, focus, listeners, console,
// files, the clipboard, the mouse and the keys, and what the frame shows
// outside its box.
TEST_F(network_documents, every_power_has_a_row_and_aimed_at_the_local_page_changes_nothing_there) {
    with_frames();
    html::ctl_factory::add(new html::behavior::hyperlink_ctl_factory());
    recording_clipboard clipboard;
    html::clipboard::provider* was_clipboard = html::clipboard::install(&clipboard);
    std::ofstream(dir + "/secret.txt") << "secret-content";
    write_road_files(dir);
    const std::string walker = R"(
const language = new Set(LANGUAGE), rows = ROWS, dir = 'DIR', path = dir + '/secret.txt';
const refusals = new Set(rows.filter(r => r[3]).map(r => r[3]).concat([NODE_REFUSAL]));
const table = new Map(rows.map(r => [r[0] + ' ' + r[1], r]));
const own = document.getElementById('own'), field = document.getElementById('field');
// A fresh element of the frame's own for each power: what one call does to
// it leaves the next one whole.
const fresh = () => { const el = document.createElement('div'); el.innerHTML = 'scratch<!--note-->';
  document.getElementById('scratches').append(el); return el; };
let scratch = fresh();
const subjects = {'Window.prototype': Window.this, 'Element.prototype': widget, 'Node.prototype': text,
                  'Text.prototype': text, 'Comment.prototype': note, 'Element.State.prototype': parts.state,
                  'Element.Style.prototype': parts.style, 'Element.ClassList.prototype': parts.classList,
                  'Element.AttributeList.prototype': parts.attributes, 'Element.Selection.prototype': parts.selection,
                  'ElementList.prototype': parts.children, 'NodeList.prototype': parts.childNodes,
                  'Zip.prototype': new Zip()};
// The frame's own objects, on which a power over nodes acts: aimed at the
// local page through its arguments.
const mine = (owner, el) => ({'Element.prototype': el, 'Node.prototype': el.firstChild, 'Text.prototype': el.firstChild,
              'Comment.prototype': el.lastChild, 'Element.State.prototype': el.state, 'Element.Style.prototype': el.style,
              'Element.ClassList.prototype': el.classList, 'Element.AttributeList.prototype': el.attributes,
              'Element.Selection.prototype': el.selection, 'ElementList.prototype': el.children,
              'NodeList.prototype': el.childNodes, 'Document.prototype': document, 'Range.prototype': document.createRange()})[owner];
const foreign = new Set([widget, text, note, ...Object.values(parts)]);
// Arguments aimed at the local page and its window.
const aims = [[widget], [text], [path], ['file://' + path], [Window.this], [true], ['strict'],
  [{file: [path], text: 'aimed', html: widget}], [{x: 0, y: 0, width: 4000, height: 3000, relativeTo: 'screen', window: 'detached'}],
  [{x: -2000, y: -2000, width: 4000, height: 3000, relativeTo: 'window'}], [0, 0], [widget, 'click'],
  [new Event('ping', {bubbles: true})], ['ping', () => {}], ['<p>aimed</p>', widget], [widget, widget, widget]];
const refusal_focus = 'a document of lower trust moves the focus only within its frame';
const refusal_outside = 'a document of lower trust shows nothing outside its frame';
const refusal_window = 'a document of lower trust cannot change the window';
// Calls whose arguments matter, each with the answer its row's rule gives
// (undefined: the rule's own).
const probes = {
  'Zip.prototype mountTo': [() => new Zip().mountTo(location.origin + '/', 'global')],
  'Window.prototype mediaVar': [() => Window.this.mediaVar('x', 1)],
  'Window.prototype mediaVars': [() => Window.this.mediaVars({x: 1})],
  'Window.prototype performDrag': [() => Window.this.performDrag({file: [path]}, 'copy', scratch), 'file I/O is disabled'],
  'xcall loadDocument': [() => own.xcall('loadDocument', '<p>mine</p>')],
  'xcall clearDocument': [() => own.xcall('clearDocument')],
  'xcall mediaVars': [() => own.xcall('mediaVars')],
  'Clipboard write': [() => Clipboard.write({file: [path], text: 'x'}), 'file I/O is disabled'],
  'global Window': [() => new Window({html: '<p>Session expired</p>', x: 0, y: 0, width: 4000, height: 3000}), refusal_outside],
  'Element.prototype focus': [() => field.focus(), refusal_focus],
  'Element.State.prototype focus': [() => { field.state.focus = true; }, refusal_focus],
  // In the view its box stays inside the frame's (the test measures it);
  // a window of its own is refused.
  'Element.prototype takeOff': [() => { const off = document.getElementById('off');
    off.takeOff({x: -2000, y: -2000, width: 4000, height: 3000, relativeTo: 'window'});
    off.takeOff({x: 0, y: 0, width: 4000, height: 3000, relativeTo: 'screen', window: 'detached'}); }, refusal_outside],
  'Element.State.prototype capture': [() => scratch.state.capture(true), null],
};
const found = [], seen = new Set([globalThis, Object.prototype, Function.prototype]), objects = new Set();
// The controls' members, by their passports' names: found on no object.
const controls = new Set(['lottie', 'vlist', 'scrollbar', 'video', 'videoCoordinator', 'form', 'select', 'frameset', 'terminal', 'textarea',
                          'edit', 'history', 'masked', 'calendar', 'plaintext', 'richtext', 'slider']);
const names = o => Object.getOwnPropertyNames(o);
const walk = (owner, o, subject, statics) => {
  if (seen.has(o)) return;
  seen.add(o);
  for (const n of names(o)) {
    if (n == 'constructor' || (statics && ['length', 'name', 'prototype'].includes(n))) continue;
    const d = Object.getOwnPropertyDescriptor(o, n);
    if (d.get || d.set) { found.push([owner, n, d.set ? 'set' : 'get', subject, d]); continue; }
    if (typeof d.value == 'function') { found.push([owner, n, 'call', subject, d]); klass(owner + '.' + n, d.value); }
    else if (d.value && typeof d.value == 'object') { objects.add(owner + ' ' + n); walk(owner + '.' + n, d.value, d.value, false); }
  }
};
const klass = (name, f) => {
  if (f.prototype && typeof f.prototype == 'object')
    walk(name + '.prototype', f.prototype, subjects[name + '.prototype'] || f.prototype, false);
  walk(name, f, f, true);
};
for (const n of names(globalThis)) {
  if (language.has(n) || n == 'captured') continue;
  const d = Object.getOwnPropertyDescriptor(globalThis, n);
  if (d.get || d.set) found.push(['global', n, d.set ? 'set' : 'get', globalThis, d]);
  else if (typeof d.value == 'function') { found.push(['global', n, 'call', globalThis, d]); klass(n, d.value); }
  else if (d.value && typeof d.value == 'object') { objects.add('global ' + n); walk(n, d.value, d.value, false); }
}
// The console's class has no global name.
walk('Console.prototype', Object.getPrototypeOf(console), console, false);
for (const r of rows.filter(r => r[0] == 'import')) {
  let m = null;
  try { m = await import(r[1]); found.push(['import', r[1], 'import', null, null, '']); }
  catch (e) { found.push(['import', r[1], 'import', null, null, e.message]); }
  if (m) walk(r[1], m, m, false);
}
for (const r of rows.filter(r => r[0] == 'xcall' || r[0] == 'frame' || controls.has(r[0])))
  found.push([r[0], r[1], 'call', r[0] == 'frame' ? own.frame : own, null]);

const settle = r => r && typeof r.then == 'function'
  ? Promise.race([r, new Promise(ok => setTimeout(() => ok('pending'), 20))]) : r;
const answer = async f => { try { await settle(f()); return ''; }
  catch (e) { return e && e.message !== undefined ? String(e.message) : String(e); } };
const faults = [], met = new Set();
// Faults of the markup and style roads, reported apart.
globalThis.awaiting = [];
// What an aimed call gave back must be of this realm and tell nothing of
// the local page.
const leak = r => {
  if (r === null || (typeof r != 'object' && typeof r != 'function')) return /hunter2|secret-content|secret-html|local-console/.test(String(r)) ? 'local text' : '';
  if (r.constructor && r.constructor.constructor && r.constructor.constructor !== Function) return 'an object of another realm';
  if (r instanceof Node && r !== widget && r !== text && r !== note && !foreign.has(r) && !document.contains(r) && r.parentNode) return 'a node of the local page';
  return '';
};
const aimed = async (k, f) => {
  let r;
  try { r = f(); if (r && typeof r.then == 'function') r.catch(() => {}); r = await settle(r); } catch (e) { return; }
  const l = leak(r);
  if (l) faults.push(k + ' aimed: ' + l);
};
// Each accessor or function is called as its owner has it, on the subject.
for (const [owner, n, kind, subject, d, failed] of found) {
  const k = owner + ' ' + n, row = table.get(k);
  if (!row) { faults.push('no row: ' + k + ' (' + kind + ')'); continue; }
  met.add(k);
  const [, , rule, refusal] = row;
  const probe = probes[k];
  scratch = fresh();
  scratch.setAttribute('for', k);
  document.body.setAttribute('key', k);
  const got = kind == 'import' ? failed
    : probe ? await answer(probe[0])
    : kind == 'get' ? await answer(() => d.get.call(subject))
    : kind == 'set' ? await answer(() => { let v; try { v = d.get && d.get.call(subject); } catch (e) {} d.set.call(subject, v); })
    : await answer(() => d ? d.value.call(subject) : subject[n]());
  const want = probe && probe[1] !== undefined ? probe[1]
    : rule == 'own' && foreign.has(subject) ? NODE_REFUSAL : rule == 'own' && refusal ? refusal : null;
  if (want !== null ? got !== want : refusals.has(got)) faults.push(k + ' (' + rule + '): ' + (got || 'no error'));
  // Aimed: on the subject and on the frame's own object of its kind, with
  // each of the aimed arguments.
  if (kind == 'import' || !d || (owner == 'Window.prototype' && ['close', 'load'].includes(n))) continue;
  for (const on of new Set([subject, mine(owner, scratch) || subject]))
    for (const a of aims)
      await aimed(k, () => kind == 'get' ? d.get.call(on) : kind == 'set' ? d.set.call(on, a[0]) : d.value.apply(on, a));
}
for (const k of table.keys())
  if (!met.has(k) && !objects.has(k) && !k.startsWith('markup ') && !k.startsWith('style ')) faults.push('no such power: ' + k);

// The markup and style roads, pointed at local files: nothing of them arrives.
ROADS
for (const r of roads) if (!table.has(r[0])) faults.push('no row: ' + r[0]);
for (const r of rows.filter(r => r[0] == 'markup' || r[0] == 'style'))
  if (!roads.some(road => road[0] == r[0] + ' ' + r[1])) faults.push('no road: ' + r[0] + ' ' + r[1]);
const reached = await try_roads();
if (reached) awaiting.push(reached);
return faults.length ? faults.join('\n') : 'every one of ' + found.length + ' met its rule';
)";
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
        return s;
    };
    std::string script = replaced(walker, "LANGUAGE", language_globals());
    script = replaced(script, "ROWS", power_rows());
    script = replaced(script, "NODE_REFUSAL", std::string("'") + qjs::refusal_node + "'");
    script = replaced(script, "DIR", dir);
    script = replaced(script, "ROADS", markup_roads(dir));
    const std::string remote_page =
        "<html><head></head><body><div id=widget>panel<!--note--></div><frame id=own style='behavior:frame'></frame>"
        "<input id=field><div id=off>off</div><div id=scratches></div><script>"
        "const widget = document.getElementById('widget'), text = widget.firstChild, note = widget.lastChild;"
        "const parts = {}, log = [];"
        "globalThis.captured = [];"
        "for (const n of ['state', 'style', 'classList', 'attributes', 'selection', 'children', 'childNodes']) parts[n] = widget[n];"
        "for (const t of ['click', 'mousedown', 'mouseup', 'keydown', 'keyup', 'focusin', 'ping'])"
        "  document.on(t, e => { log.push(t); document.body.setAttribute('log', log.join(' ')); });"
        "const wait = () => { if (!document.body.hasAttribute('moved')) return setTimeout(wait, 5);"
        "(async () => {" + script + "})().then(r => Window.share.remote = r, e => Window.share.remote = 'walk: ' + e + e.stack); };"
        "wait();</script></body></html>";
    // The local page: a password field with the focus, a button, listeners
    // that log what reaches them, and the panel it takes over from the frame.
    // The frame's page has a network address where nothing listens, so that
    // the aimed calls that load reach no server.
    load("<html style='display:block'><body><div id=local><input id=pw type=password><button id=ok>ok</button></div>"
         "<frame style='behavior:frame; width:200px; height:100px'></frame><script>"
         "globalThis.heard = [], heard_from = [];"
         "for (const t of ['click', 'mousedown', 'mouseup', 'keydown', 'keyup', 'focusin', 'focusout', 'input', 'change', 'ping'])"
         "  document.on(t, e => { heard.push(t + '@' + (e.target.id || e.target.tag)); heard_from.push(document.querySelector('frame').frame.document.body.getAttribute('key')); });"
         "const pw = document.getElementById('pw'); pw.value = 'hunter2';"
         "const pull = () => { const d = document.querySelector('frame').frame.document;"
         "  const el = d && d.getElementById('widget'); if (!el) return setTimeout(pull, 5);"
         "  document.getElementById('local').append(el); pw.focus(); heard.length = 0;"
         "  globalThis.before = document.getElementById('local').innerHTML; globalThis.focused = Window.this.focus; d.body.setAttribute('moved', ''); };"
         "pull();</script></body></html>");
    std::string quoted = "'";
    for (char ch : remote_page) quoted += ch == '\\' ? "\\\\" : ch == '\'' ? "\\'" : ch == '\n' ? "\\n" : std::string(1, ch);
    eval_text(("document.querySelector('frame').xcall('loadDocument', " + quoted + "', 'http://127.0.0.1:" +
               std::to_string(net_test::unused_port()) + "/remote.htm')").c_str());
    const std::string got = results("remote", [&] { return frame_context(); });
    EXPECT_TRUE(got.starts_with("every one of ")) << got;
    JSContext* local = ctx;
    ctx = frame_context();
    const std::string roads = eval_text("awaiting.join('\\n')");
    ctx = local;
    EXPECT_EQ(roads, "") << "a markup or style road reached a local file";
    std::string read;
    for (const std::string& f : w->files_read) read += f + "\n";
    EXPECT_EQ(read, "") << "a document of the network frame read a local file";
    html::clipboard::install(was_clipboard);

    // The local page's files, nodes, listeners and focus are as they were.
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"font.ttf", "import.css", "local.zip", "pic.png", "secret.css", "secret.htm",
                                            "secret.js", "secret.txt"}));
    EXPECT_TRUE(w->doc()->url.chars().starts_with(tool::chars("file:"))) << "the local page stays";
    EXPECT_EQ(eval_text("document.getElementById('local').innerHTML === before ? 'unchanged' : document.getElementById('local').innerHTML"), "unchanged");
    const std::string heard = eval_text("heard.map((h, i) => h + ' from ' + heard_from[i]).join('\\n')");
    EXPECT_EQ(heard, "") << "the frame reached the local page's listeners";
    EXPECT_EQ(eval_text("Window.this.focus === focused"), "true") << "the focus stays where the local page put it";
    EXPECT_EQ(w->doc()->scroll_pos(), html::pointi(0, 0)) << "the local page stays where it was scrolled";
    html::element* pw = w->doc()->get_element_by_id(tool::wchars(u"pw"));
    EXPECT_FALSE(clipboard.kinds & html::clipboard::cf_file) << "no file reached the clipboard";
    EXPECT_FALSE(w->get_event_capture());

    // What the frame shows stays inside its frame's box.
    html::element* frame = html::find_first(w.get(), w->doc(), tool::wchars(u"frame"), false, false);
    ASSERT_TRUE(frame);
    const html::recti box = frame->border_box(*w, html::element::TO_VIEW);
    html::document* inner = html::behavior::frame_ctl::root(frame);
    ASSERT_TRUE(inner);
    html::element* off = inner->get_element_by_id(tool::wchars(u"off"));
    ASSERT_TRUE(off);
    const html::recti taken = off->border_box(*w, html::element::TO_VIEW);
    EXPECT_TRUE(taken.s.x >= box.s.x && taken.s.y >= box.s.y && taken.e.x <= box.e.x && taken.e.y <= box.e.y)
        << taken.s.x << "," << taken.s.y << " " << taken.e.x << "," << taken.e.y << " outside " << box.s.x << ","
        << box.s.y << " " << box.e.x << "," << box.e.y;

    // The local page's console is not the frame's. (The user's clicks and
    // keys, with the frame's capture, focus and key polling at work, are
    // the real-input tests'.)
    eval_text("console.log('local-console-line hunter2')");
    for (int i = 0; i < 5; ++i) qjs::run_script_jobs();
    JSContext* mine = ctx;
    ctx = frame_context();
    const std::string frame_log = eval_text("document.body.getAttribute('log') || ''");
    EXPECT_EQ(frame_log.find("mouse") == std::string::npos && frame_log.find("key") == std::string::npos, true) << frame_log;
    EXPECT_EQ(eval_text("captured.join(' ')"), "");
    ctx = mine;
    for (const char* name : {"xcall.txt", "savefile.txt"}) EXPECT_FALSE(made(name)) << name;
    html::ctl_factory::remove(tool::chars("hyperlink"));
}

// Every name a script reaches from the roots, as the list names them: a
// function's statics under its name and its prototype as "name.prototype",
// an object's members under "owner.member", the global object's as
// "global"; each object named by the first road to it, depth first in the
// order of the names; then the prototypes of everything reached, each named
// after its constructor ("Console.prototype"), until nothing new comes.
// Constants (primitive data) are data, not powers; a class's back link and a
// function's length, name and prototype are the language's.
const char* const name_walk = R"js((roots => {
  const keys = [], seen = new Set(), names = new Map();
  const walk = (owner, o, statics) => {
    if (o === null || (typeof o != 'object' && typeof o != 'function') || seen.has(o)) return;
    seen.add(o); names.set(o, owner);
    const at = owner == 'global' ? '' : owner + '.';
    for (const n of Object.getOwnPropertyNames(o)) {
      if (n == 'constructor' || (statics && ['length', 'name', 'prototype'].includes(n))) continue;
      const d = Object.getOwnPropertyDescriptor(o, n);
      if (!d.get && !d.set && (d.value === null || (typeof d.value != 'object' && typeof d.value != 'function'))) continue;
      keys.push(owner + ' ' + n);
      if (typeof d.value == 'function') {
        if (d.value.prototype && typeof d.value.prototype == 'object') walk(at + n + '.prototype', d.value.prototype, false);
        walk(at + n, d.value, true);
      } else if (d.value) walk(at + n, d.value, false);
    } };
  for (const [owner, o] of roots) walk(owner, o, false);
  for (let before = -1; before != seen.size;) {
    before = seen.size;
    for (const o of [...seen]) {
      const p = Object.getPrototypeOf(o), c = p && Object.getOwnPropertyDescriptor(p, 'constructor');
      const named = c && typeof c.value == 'function' && c.value.name;
      walk(named ? named + '.prototype' : names.get(o) + '.[[Prototype]]', p, false);
    }
  }
  return keys;
}))js";

// The names of the language's own: the walk in a bare engine context.
std::string language_names() {
    JSContext* bare = JS_NewContext(qjs::hruntime::current().runtime);
    const std::string src = std::string(name_walk) + "([['global', globalThis]]).join('\\n')";
    JSValue v = JS_Eval(bare, src.c_str(), src.size(), "<walk>", JS_EVAL_TYPE_GLOBAL);
    const char* text = JS_ToCString(bare, v);
    std::string out = text ? text : "";
    JS_FreeCString(bare, text);
    JS_FreeValue(bare, v);
    JS_FreeContext(bare);
    return out;
}

// Every module name import accepts in a local page: the built-in modules and
// their aliases.
const char* const every_module = "['@sys', '@env', '@storage', '@debug', '@process', '@ostrel', '@path', '@url', "
                                 "'path', 'node:path', 'process', 'node:process', 'url', 'node:url']";

// A network frame's realm is built from the list of what a web page may
// have: every name reachable from its global object, from every module its
// import accepts and from its document, window, elements and events (their
// members and prototypes, recursively) is on the list or the language's own;
// the modules off the list fail as an unknown module does; a host's global
// and the shell's are not there. The local page around it keeps them all.
TEST_F(network_documents, a_network_frame_reaches_only_names_on_the_list) {
    with_frames();
    // A host's global asset, as the shell sets "zelto".
    struct host_global {
        uint32_t atom = qjs::hruntime::current().symbol_of(tool::chars("zelto"));
        host_global() { qjs::hruntime::current().globals[atom] = tool::value(u"the host's"); }
        ~host_global() { qjs::hruntime::current().globals.remove(atom); }
    } zelto;
    std::string language = "['";
    for (char ch : language_names()) language += ch == '\n' ? std::string("','") : std::string(1, ch);
    language += "']";
    std::string rows = "[";
    for (const qjs::power& p : qjs::powers()) rows += std::string(rows.size() > 1 ? "," : "") + "'" + p.owner + " " + p.name + "'";
    rows += "]";
    const std::string remote_page = "<html><body><textarea id=t></textarea><frame id=f style='behavior:frame'></frame><script>(async () => {\n"
        "const walk = " + std::string(name_walk) + ";\n"
        "const listed = new Set(" + rows + "), language = new Set(" + language + "), faults = [];\n"
        "const unnamed = m => m.replace(/'[^']*'/, 'NAME');\n"
        "const refusal = await import('@no-such-module').then(() => 'imported', e => unnamed(e.message));\n"
        "const roots = [['global', globalThis]];\n"
        "for (const name of " + every_module + ") {\n"
        "  let m = null; try { m = await import(name); } catch (e) {\n"
        "    if (unnamed(e.message) != refusal) faults.push(name + ' fails otherwise: ' + e.message); }\n"
        "  if (m && !listed.has('import ' + name)) faults.push('not on the list: import ' + name);\n"
        "  if (m) roots.push([name, m]); }\n"
        "const t = document.getElementById('t');\n"
        // Objects met by calling getters, their own members named as their prototypes'.
        "roots.push(['Document.prototype', document], ['Window.prototype', Window.this], ['Element.prototype', t],"
        "  ['Event.prototype', new Event('x')], ['Element.Style.prototype', t.style], ['Element.State.prototype', t.state],"
        "  ['Element.ClassList.prototype', t.classList], ['Element.AttributeList.prototype', t.attributes],"
        "  ['ElementList.prototype', document.body.children], ['NodeList.prototype', document.body.childNodes],"
        "  ['Range.prototype', document.createRange()]);\n"
        "const keys = walk(roots);\n"
        "for (const k of keys) if (!listed.has(k) && !language.has(k)) faults.push('not on the list: ' + k);\n"
        "faults.push('zelto: ' + typeof zelto);\n"
        "const f = document.getElementById('f').frame;\n"
        "faults.push('saveFile: ' + typeof f.saveFile + ', loadHtml: ' + typeof f.loadHtml);\n"
        "try { document.getElementById('f').xcall('saveDocument', '/tmp/x'); } catch (e) { faults.push('xcall: ' + e.message); }\n"
        "faults.push('Clipboard: ' + Object.getOwnPropertyNames(Clipboard).sort().join(' '));\n"
        // Desktop-wide input and the application's windows are not there; a web page's NodeFilter is.
        "faults.push('absent: ' + [typeof Window.this.addHotKeyHandler, typeof Event.keyState, typeof t.onGlobalEvent,"
        "  typeof Window.all, 'caption' in Window.this, typeof NodeFilter.FILTER_ACCEPT].join());\n"
        "Window.share.names = faults.join('\\n');\n"
        "})().catch(e => Window.share.names = 'walk: ' + e + e.stack)</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, remote_page); });
    load("<html style='display:block'><body><frame style='behavior:frame' src='" + serve(server) + "'></frame></body></html>");
    EXPECT_EQ(results("names", [&] { return frame_context(); }),
              "zelto: undefined\nsaveFile: undefined, loadHtml: function\nxcall: unknown name 'saveDocument'\n"
              "Clipboard: write writeText\nabsent: undefined,undefined,undefined,undefined,false,number");
    // The local page keeps the host's global and every module (but "@storage",
    // which the fixture leaves out).
    EXPECT_EQ(eval_text("typeof zelto"), "string");
    EXPECT_EQ(eval_text(("Promise.all(" + std::string(every_module) + ".filter(n => n != '@storage').map(n => import(n)))"
                         ".then(m => Window.share.local = String(m.length), e => Window.share.local = String(e)), 'asked'").c_str()),
              "asked");
    EXPECT_EQ(results("local"), "13");
}

// A clipboard holding the user's text.
class holding_clipboard : public html::clipboard::provider {
public:
    void available_formats(const std::function<bool(html::clipboard::clipboard_format)>& f) override {
        f(html::clipboard::cf_text);
    }
    bool get(tool::ustring& text) override {
        text = u"clip-secret-42";
        return true;
    }
};

// A network frame's editors read nothing of the clipboard by script (their
// paste command, their named calls), whichever control has the focus; the
// user's own paste key into its focused editor pastes. A local page's script
// pastes as before.
TEST_F(network_documents, a_network_frame_pastes_only_the_users_paste_key) {
    with_frames();
    html::behavior::init_edits();
    holding_clipboard clip;
    html::clipboard::provider* was = html::clipboard::install(&clip);
    const std::string remote_page =
        "<html><body><textarea id=t style='behavior:textarea'></textarea><input id=i style='behavior:edit'><script>"
        "const out = [];"
        "for (const el of [document.getElementById('t'), document.getElementById('i')]) {"
        "  try { el.focus(); } catch (e) {} el.execCommand('edit:paste');"
        "  for (const name of ['paste', 'doPaste']) try { el.xcall(name); } catch (e) {}"
        "  out.push(el.id + ':' + JSON.stringify(el.value)); }"
        "Window.share.paste = out.join(' ');</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, remote_page); });
    load("<html style='display:block'><body><textarea id=lt style='behavior:textarea'></textarea>"
         "<frame style='behavior:frame' src='" + serve(server) + "'></frame></body></html>");
    EXPECT_EQ(results("paste", [&] { return frame_context(); }), "t:\"\" i:\"\"");
    EXPECT_EQ(eval_text("const lt = document.getElementById('lt'); lt.focus(); lt.execCommand('edit:paste'); lt.value"),
              "clip-secret-42");

    // The user clicks into the frame's editor and presses Ctrl+V.
    html::document* inner = html::behavior::frame_ctl::root(
        html::find_first(w.get(), w->doc(), tool::wchars(u"frame"), false, false));
    ASSERT_TRUE(inner);
    html::element* t = inner->get_element_by_id(tool::wchars(u"t"));
    ASSERT_TRUE(t);
    ASSERT_TRUE(w->set_focus(t, 1, false));
    w->on_key(0, 'V', html::ALT_CONTROL, 0);
    JSContext* local = ctx;
    ctx = frame_context();
    EXPECT_EQ(eval_text("document.getElementById('t').value"), "clip-secret-42");
    ctx = local;
    html::clipboard::install(was);
    for (const char* name : {"textarea", "edit", "password"}) html::ctl_factory::remove(tool::chars(name));
}

// A shell answers "this://app/" with the packed application's files: a
// network frame's requests for them (a fetch, a script, an include, a style
// sheet, a frame) never reach it, while the local page's do.
class app_files : public html::view_callback {
public:
    explicit app_files(html::view* v) : html::view_callback(v, nullptr, nullptr) {}
    bool load_data(html::request* rq) override {
        if (!rq->url.chars().starts_with(tool::chars("this://app/"))) return false;
        const tool::chars text("app-secret-6060");
        rq->data.push(reinterpret_cast<const unsigned char*>(text.start), int(text.length));
        asked.insert(rq->url.c_str());
        return true;
    }
    std::set<std::string> asked;
};

TEST_F(network_documents, a_network_frame_reads_none_of_the_application_files) {
    with_frames();
    tool::handle<app_files> host(new app_files(w.get()));
    w->set_host_callback(host.get());
    const std::string remote_page =
        "<html><head><link rel=stylesheet href='this://app/style.css'></head><body>"
        "<include src='this://app/part.htm'></include><frame style='behavior:frame' src='this://app/other.htm'></frame>"
        "<script>(async () => { const out = [];"
        "try { out.push('fetch ' + await (await fetch('this://app/config.json')).text()); } catch (e) { out.push('fetch refused'); }"
        "try { loadScript('this://app/app.js'); out.push('script ran'); } catch (e) { out.push('script refused'); }"
        "Window.share.app = out.join(', '); })()</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, remote_page); });
    load("<html style='display:block'><body><frame style='behavior:frame' src='" + serve(server) + "'></frame></body></html>");
    EXPECT_EQ(results("app", [&] { return frame_context(); }), "fetch refused, script refused");
    EXPECT_EQ(host->asked, std::set<std::string>{});
    EXPECT_EQ(eval_text("fetch('this://app/config.json').then(r => r.text()).then(t => Window.share.local = t), 'asked'"),
              "asked");
    EXPECT_EQ(results("local"), "app-secret-6060");
    w->set_host_callback(nullptr);
}

// A network frame of a local page, the frame 200 by 100 pixels at the top
// left of the page's `above` pixels and `after` markup; the frame's page
// `remote` (with /ping.js beside it) sets Window.share.ready when it ran.
class network_frame : public network_documents {
protected:
    void show(net_test::http_server& server, int above, const std::string& after = "") {
        with_frames();
        w->on_size({400, 300});
        load("<html style='display:block'><body style='margin:0'><div style='height:" + std::to_string(above) +
             "px'></div><frame style='behavior:frame; width:200px; height:100px' src='" + serve(server) +
             "'></frame>" + after + "</body></html>");
        ASSERT_EQ(results("ready", [&] { return frame_context(); }), "ready");
    }
    static net_test::reply reply(const std::string& rq, const std::string& remote) {
        if (rq.find("/ping.js HTTP") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", "export default 'remote ping';",
                                                      "Content-Type: text/javascript\r\n")};
        return remote_reply(rq, remote);
    }
    // Runs a script in the frame's document.
    std::string in_frame(const std::string& src) {
        JSContext* mine = ctx;
        ctx = frame_context();
        const std::string got = eval_text(src.c_str());
        ctx = mine;
        return got;
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            w->commit_update(false);
            w->run_idle();
            qjs::run_script_jobs();
        }
    }
    html::element* frame() { return html::find_first(w.get(), w->doc(), tool::wchars(u"frame"), false, false); }
    html::document* inner() { return html::behavior::frame_ctl::root(frame()); }
};

// Scrolling an element of the frame's page into view scrolls that page, not
// the local page around the frame; the local page's own call still does.
TEST_F(network_frame, scrolling_into_view_stays_within_the_frame) {
    const std::string remote = "<html><body style='margin:0'><div id=list style='height:80px; overflow:auto'>"
                               "<div style='height:500px'>top</div><div id=far style='height:20px'>far</div></div>"
                               "<script>Window.share.ready = 'ready'</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 600, "<div style='height:400px'></div>");
    // Both pages laid out, as a user sees them before scrolling.
    in_frame("document.getElementById('far').getBoundingClientRect()");
    eval_text("document.querySelector('frame').getBoundingClientRect()");
    EXPECT_EQ(in_frame("document.getElementById('far').scrollIntoView()"), "true");
    settle();
    ASSERT_TRUE(inner());
    EXPECT_EQ(in_frame("document.getElementById('list').scrollTop"), "440") << "the frame's list scrolls";
    EXPECT_EQ(w->doc()->scroll_pos().y, 0) << "the local page stays";
    eval_text("document.querySelector('frame').scrollIntoView()");
    settle();
    EXPECT_GT(w->doc()->scroll_pos().y, 0) << "the local page scrolls itself";
}

// What the frame's page takes off in the view moves with the frame as the
// local page scrolls, and takes no click outside the frame's box.
TEST_F(network_frame, what_the_frame_takes_off_stays_over_the_frame) {
    const std::string remote = "<html><body style='margin:0'><div id=off style='width:50px; height:30px'>off</div>"
                               "<script>Window.share.ready = 'ready'</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 50, "<div style='height:1000px'><button id=ok>ok</button></div>");
    in_frame("document.getElementById('off').takeOff({x: 0, y: 0, relativeTo: 'window'})");
    settle();
    html::element* off = inner()->get_element_by_id(tool::wchars(u"off"));
    ASSERT_TRUE(off);
    auto inside = [&](const char* when) {
        const html::recti box = frame()->border_box(*w, html::element::TO_VIEW);
        const html::recti taken = off->border_box(*w, html::element::TO_VIEW);
        EXPECT_TRUE(taken.s.x >= box.s.x && taken.s.y >= box.s.y && taken.e.x <= box.e.x && taken.e.y <= box.e.y)
            << when << ": " << taken.s.x << "," << taken.s.y << " " << taken.e.x << "," << taken.e.y << " outside "
            << box.s.x << "," << box.s.y << " " << box.e.x << "," << box.e.y;
        return taken;
    };
    const html::recti first = inside("taken off");
    EXPECT_EQ(first.s, html::pointi(0, 50));
    EXPECT_EQ(w->element_under_cursor({10, 60}), off);
    eval_text("document.scrollTo(0, 30)");
    settle();
    ASSERT_EQ(w->doc()->scroll_pos().y, 30);
    EXPECT_EQ(inside("the local page scrolled").s, html::pointi(0, 20)) << "it moves with the frame";
    // The frame made lower than what it took off: below the frame, the
    // click is the local page's.
    eval_text("document.querySelector('frame').style.height = '10px'");
    settle();
    const html::recti box = frame()->border_box(*w, html::element::TO_VIEW);
    EXPECT_EQ(w->element_under_cursor({10, box.s.y + 5}), off);
    EXPECT_NE(w->element_under_cursor({10, box.e.y + 5}), off);
}

// A relative module name the frame's page imports resolves against the
// page's address and loads from its server; @ostrel's import, which waits,
// is refused it.
TEST_F(network_frame, a_relative_module_name_is_the_frames_own) {
    const std::string remote = "<html><body><script>let refused = 'loaded';"
                               "import('@ostrel').then(o => { try { ['ping'].map(o.import); }"
                               " catch (e) { refused = e.message; } return import('./ping.js'); })"
                               ".then(m => Window.share.ping = m.default + '; ' + refused,"
                               " e => Window.share.ping = 'error: ' + e.message);"
                               "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    EXPECT_EQ(results("ping", [&] { return frame_context(); }),
              "remote ping; import: a network page loads nothing synchronously");
}

// Every script of a frame's page runs, in order, whatever kind came before:
// a module or a classic one.
TEST_F(network_frame, every_script_of_the_frames_page_runs) {
    const std::string remote = "<html><body><script>globalThis.ran = ['classic'];</script>"
                               "<script type=module>ran.push('module');</script>"
                               "<script>ran.push('classic'); Window.share.ran = ran.join(' '); Window.share.ready = 'ready';</script>"
                               "</body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    EXPECT_EQ(results("ran", [&] { return frame_context(); }), "classic module classic");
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
    EXPECT_EQ(results("nav", [&] { return frame_context(); }), "Unknown built-in module '@sys'");
    EXPECT_FALSE(made("nav.txt"));
    html::ctl_factory::remove(tool::chars("hyperlink"));
}

// Markup and style load for the document that holds them: a network page's
// roads to local files (includes, style sheets and their imports, images,
// fonts, scripts, frames and links), in its own page and in pages it loads
// into frames of its own without an address or under a "file:" one, bring
// nothing in, while the same page from this machine gets every one.
TEST_F(network_documents, markup_and_styles_of_a_network_document_read_no_local_file) {
    with_frames();
    html::ctl_factory::add(new html::behavior::hyperlink_ctl_factory());
    write_road_files(dir);
    const std::string page = "<html><body><script>" + markup_roads(dir) +
                             "try_roads().then(r => Window.share[location.protocol] = r || 'none',"
                             " e => Window.share[location.protocol] = 'failed: ' + e);</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return remote_reply(rq, page); });
    load("<html style='display:block'><body><frame style='behavior:frame' src='" + serve(server) +
         "'></frame></body></html>");
    EXPECT_EQ(results("http:", [&] { return frame_context(); }), "none");
    std::string read;
    for (const std::string& f : w->files_read) read += f + "\n";
    EXPECT_EQ(read, "");

    load(page);
    std::string every;
    for (const char* place : {"this page", "loaded without an address", "loaded under a file: address"})
        for (const char* row : {"markup include", "markup link", "style @import", "markup script", "markup frame", "markup a"})
            // A script that a script adds does not run, whatever its origin.
            if (std::string(row) != "markup script" || std::string(place) != "this page")
                every += std::string(every.empty() ? "" : "\n") + row + " in " + place;
    EXPECT_EQ(results("file:"), every);
    // What only the record of files read shows arrived too.
    for (const char* name : {"pic.png", "font.ttf"})
        EXPECT_TRUE(std::any_of(w->files_read.begin(), w->files_read.end(),
                                [&](const std::string& f) { return f.find(name) != std::string::npos; }))
            << name;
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

// A network page's forms and links answer into its own frame only: sent at
// a frame of the local page around it (under a history the two frames
// share), at that page or at the window, they load nothing there, while a
// form without a target opens its answer in its own frame.
TEST_F(network_documents, a_network_page_replaces_nothing_of_the_local_page) {
    with_frames();
    html::ctl_factory::add(new html::behavior::form_ctl_factory());
    html::ctl_factory::add(new html::behavior::hyperlink_ctl_factory());
    html::ctl_factory::add(new html::behavior::history_ctl_factory());
    std::string remote;
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/answer.htm") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", "<p>answer</p>", "Content-Type: text/html\r\n")};
        return remote_reply(rq, remote);
    });
    const std::string answer = "http://127.0.0.1:" + std::to_string(server.port()) + "/answer.htm";
    for (const char* target : {"local", "_parent", "_top"})
        remote += "<a style='behavior:hyperlink' href='" + answer + "' target='" + target + "'>go</a>";
    for (const char* target : {"local", "_parent", "_top", ""})
        remote += "<form style='behavior:form' action='" + answer + "' target='" + target + "'><input name=x value=1></form>";
    remote = "<html><body>remote" + remote + "<script>const sent = [];"
             "for (const a of document.querySelectorAll('a')) a.click();"
             "for (const f of document.querySelectorAll('form')) try { f.xcall('submit'); sent.push('sent'); }"
             " catch (e) { sent.push(e.message); } Window.share.sent = sent.join(' ');</script></body></html>";
    load("<html style='display:block'><body><div style='behavior:history'><frame style='behavior:frame' src='" +
         serve(server) + "'></frame><frame id=local style='behavior:frame' src='data:text/html,<p>mine</p>'></frame>"
         "</div></body></html>");
    EXPECT_EQ(results("sent", [&] { return frame_context(); }), "sent sent sent sent");
    const std::string shown = "document.querySelector('frame').frame.document.textContent";
    tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
        w->run_idle();
        qjs::run_script_jobs();
        return eval_text(shown.c_str()) == "answer";
    });
    EXPECT_EQ(eval_text(shown.c_str()), "answer");
    EXPECT_EQ(eval_text("document.getElementById('local').frame.document.textContent"), "mine");
    EXPECT_TRUE(w->doc()->url.chars().starts_with(tool::chars("file:"))) << w->doc()->url.c_str();
    EXPECT_EQ(eval_text("document.body.firstElementChild.children.length"), "2");
    html::ctl_factory::remove(tool::chars("hyperlink"));
    html::ctl_factory::remove(tool::chars("history"));
    html::ctl_factory::remove(tool::chars("form"));
}

// --- Budgets of a document of lower trust.

class budgets : public network_frame {
protected:
    // The frame's <body> attribute, as the frame's script set it.
    std::string mark(const char* name) {
        html::element* b = inner() ? html::find_first(w.get(), inner(), tool::wchars(u"body"), false, false) : nullptr;
        return b ? std::string(tool::string(b->atts.get(gool::name::symbol(name)).chars()).c_str()) : "";
    }
    // Steps the window (timers, jobs, idle work) for about `ms`.
    void run_for(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            w->advance(2);
            w->run_idle();
            qjs::run_script_jobs();
            tool::async::dispatch::local()->run_posted();
        }
    }
    // The frame is dropped past a memory budget: its scripts stop, its
    // content and timers go, its console says `told` once; the local page
    // goes on. `grew` answers the frame's own count of what it added.
    void expect_dropped(const std::string& told, const std::function<std::string()>& grew) {
        tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
            run_for(20);
            return qjs::context::inst(inner())->stopped();
        });
        ASSERT_TRUE(qjs::context::inst(inner())->stopped()) << "it grew to " << grew();
        run_for(50);
        EXPECT_EQ(html::find_first(w.get(), inner(), tool::wchars(u"body"), false, false), nullptr) << "the content stayed";
        EXPECT_EQ(w->script_timers_of(inner()), 0);
        const std::string line = std::string(inner()->url.c_str()) + told;
        const size_t first = w->printed.find(line);
        EXPECT_NE(first, std::string::npos) << w->printed;
        EXPECT_EQ(w->printed.find(line, first + line.size()), std::string::npos) << "told more than once";
        EXPECT_EQ(eval_text("String(1 + 1)"), "2");
    }
};

// A network frame's script that never ends is stopped once it held the
// thread past its budget: the error is not its to catch, the job it queued
// and its interval never run, its console says why, and the local page goes
// on.
TEST_F(budgets, a_network_frame_holding_the_thread_is_stopped_for_good) {
    const std::string remote =
        "<html><body><script>let ticks = 0; const b = document.body;\n"
        "setInterval(() => b.setAttribute('ticks', ++ticks), 5);\n"
        "setTimeout(() => { Promise.resolve().then(() => b.setAttribute('job', 'ran'));\n"
        "  b.setAttribute('spinning', 'yes'); try { for (;;) {} } catch (e) { b.setAttribute('caught', String(e)); } }, 30);\n"
        "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    const auto start = std::chrono::steady_clock::now();
    tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
        run_for(5);
        return qjs::context::inst(inner())->stopped();
    });
    const auto held = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(qjs::context::inst(inner())->stopped());
    EXPECT_EQ(mark("spinning"), "yes");
    EXPECT_GE(held, std::chrono::milliseconds(html::budget::turn_ms));
    EXPECT_LT(held, std::chrono::milliseconds(html::budget::turn_ms + 1500));
    run_for(20);
    const std::string ticks = mark("ticks");
    run_for(100);
    EXPECT_EQ(mark("ticks"), ticks) << "the interval ran on";
    EXPECT_EQ(w->script_timers_of(inner()), 0);
    EXPECT_EQ(mark("caught"), "");
    EXPECT_EQ(mark("job"), "");
    EXPECT_NE(w->printed.find(std::string(inner()->url.c_str()) + " held the window past " +
                              std::to_string(html::budget::turn_ms) + " ms: its scripts are stopped"),
              std::string::npos)
        << w->printed;
    EXPECT_EQ(w->printed.find("interrupted"), std::string::npos) << w->printed;
    EXPECT_EQ(eval_text("String(1 + 1)"), "2");
}

// A network frame keeps a bounded number of live timers; past it a timer
// is not started (its id is 0) and the console says so once. The local page
// has no such bound.
TEST_F(budgets, a_network_frame_keeps_a_bounded_number_of_timers) {
    const int asked = html::budget::live_timers + 100;
    const std::string remote =
        "<html><body><script>let made = 0;\n"
        "for (let i = 0; i < " + std::to_string(asked) + "; i++) if (setTimeout(() => 0, 100000)) made++;\n"
        "document.body.setAttribute('made', made);\n"
        "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    EXPECT_EQ(mark("made"), std::to_string(html::budget::live_timers));
    EXPECT_EQ(w->script_timers_of(inner()), html::budget::live_timers);
    const std::string told = "timers not started: a network page keeps " + std::to_string(html::budget::live_timers);
    const size_t first = w->printed.find(told);
    EXPECT_NE(first, std::string::npos) << w->printed;
    EXPECT_EQ(w->printed.find(told, first + 1), std::string::npos) << "told more than once";
    EXPECT_EQ(eval_text(("let n = 0; for (let i = 0; i < " + std::to_string(asked) +
                         "; i++) if (setTimeout(() => 0, 100000)) n++; String(n)")
                            .c_str()),
              std::to_string(asked));
}

// One pass over due timers gives way after its slice: with many timers due
// at once, each as slow as a millisecond, one pass runs about a slice's worth
// and the next pass the rest.
TEST_F(budgets, a_pass_over_due_timers_gives_way_after_its_slice) {
    load("<html><body><script>var ran = 0;\n"
         "for (let i = 0; i < 200; i++) setTimeout(() => { const t = Date.now(); while (Date.now() - t < 1) {} ran++; }, 1);"
         "</script></body></html>");
    w->now += 5; // every one due
    html::view::timers_next_turn();
    w->check_timers_overdue();
    const int first = std::stoi(eval_text("String(ran)"));
    EXPECT_GT(first, 0);
    EXPECT_LE(first, int(html::view::timer_slice_ms) + 5);
    for (int i = 0; i < 40 && eval_text("String(ran)") != "200"; ++i) {
        html::view::timers_next_turn();
        w->check_timers_overdue();
    }
    EXPECT_EQ(eval_text("String(ran)"), "200");
}

// A network frame that keeps adding nodes is dropped past its node budget:
// its scripts stop, its content goes, its console says why; the local page
// goes on.
TEST_F(budgets, a_network_frame_past_its_node_budget_is_dropped) {
    const size_t saved = html::budget::nodes;
    html::budget::nodes = 3000;
    auto restore = tool::scope_exit([&] { html::budget::nodes = saved; });
    const std::string remote =
        "<html><body><div id=host></div><script>let n = 0;\n"
        "setInterval(() => { const h = document.createElement('div'); h.innerHTML = '<p>x</p>'.repeat(200);\n"
        "  document.getElementById('host').append(h); document.body.setAttribute('added', n += 400); }, 5);\n"
        "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    expect_dropped(" held more than 3000 nodes", [&] { return mark("added"); });
}

// A network frame that keeps growing the script heap is refused past the
// heap's budget: the allocation fails without taking the process down, its
// scripts stop, its content goes, its console says why. The local page
// still gets memory past the budget.
TEST_F(budgets, a_network_frame_past_the_script_heap_budget_is_dropped) {
    JSMemoryUsage usage;
    JS_ComputeMemoryUsage(qjs::hruntime::current().runtime, &usage);
    const size_t saved = html::budget::script_heap;
    html::budget::script_heap = size_t(usage.malloc_size) + (size_t(64) << 20);
    auto restore = tool::scope_exit([&] { html::budget::script_heap = saved; });
    // (It stops by itself at 512 MB, for a run without the budget.)
    const std::string remote =
        "<html><body><p>remote</p><script>const keep = []; let held = 0;\n"
        "setInterval(() => { if (held >= 512) return; keep.push(new Uint8Array(4 << 20).fill(1));\n"
        "  document.body.setAttribute('held', held += 4); }, 2);\n"
        "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    expect_dropped(" asked for script memory past " + std::to_string(html::budget::script_heap >> 20) + " MB",
                   [&] { return mark("held") + " MB"; });
    EXPECT_EQ(eval_text("String(new Uint8Array(96 << 20).fill(1).length)"), std::to_string(96 << 20));
}

// What a network frame's responses hold counts while it keeps them, read
// or not: past its budget the next body fails, saying why, and the process
// holds no more; once the frame lets them go, the budget is its again.
TEST_F(budgets, a_network_frames_kept_responses_share_its_budget) {
    const size_t saved = html::request::lower_trust_budget;
    html::request::lower_trust_budget = size_t(1) << 20;
    auto restore = tool::scope_exit([&] { html::request::lower_trust_budget = saved; });
    const std::string remote =
        "<html><body><script>const keep = [];\n"
        "globalThis.more = () => fetch('/body?' + keep.length).then(r => { keep.push(r); return 'kept ' + keep.length; },\n"
        "  e => e.message).then(t => document.body.setAttribute('got', t));\n"
        "Window.share.ready = 'ready';</script></body></html>";
    const std::string body(300 << 10, 'x');
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/body?") != std::string::npos)
            return net_test::reply{net_test::response("200 OK", body, "Content-Type: text/plain\r\n")};
        return reply(rq, remote);
    });
    show(server, 0);
    auto more = [&] {
        in_frame("document.body.removeAttribute('got'); more(); ''");
        tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
            run_for(5);
            return !mark("got").empty();
        });
        return mark("got");
    };
    for (const char* kept : {"kept 1", "kept 2", "kept 3"}) EXPECT_EQ(more(), kept);
    EXPECT_NE(more().find("the document's responses hold more than 1024 KiB in all"), std::string::npos) << mark("got");
    in_frame("keep.length = 0; ''");
    JS_RunGC(qjs::hruntime::current().runtime); // what the promises' jobs still held
    EXPECT_EQ(more(), "kept 1");
}

// A load that waits would hold the window's thread for as long as the
// server likes: a network frame's loadScript, loadScriptModule, compileFile,
// @ostrel's import and <include> ask the server nothing and say why.
TEST_F(budgets, a_network_frame_loads_nothing_synchronously) {
    const std::string remote =
        "<html><body><div id=host></div><script type=module>\n"
        "import * as ostrel from '@ostrel';\n"
        "const out = [];\n"
        "const tries = { loadScript: () => loadScript('/slow.js'), loadScriptModule: () => loadScriptModule('/slow.js'),\n"
        "  compileFile: () => ostrel.compileFile('/slow.js'), import: () => ostrel.import('/slow.js') };\n"
        "for (const [name, f] of Object.entries(tries)) { try { f(); out.push(name + ' loaded'); } catch (e) { out.push(e.message); } }\n"
        "document.getElementById('host').innerHTML = '<include src=\"/slow.htm\">own</include>';\n"
        "out.push(document.getElementById('host').textContent);\n"
        "document.body.setAttribute('out', out.join('; '));\n"
        "Window.share.ready = 'ready';</script></body></html>";
    std::atomic<int> slow_asked{0};
    net_test::http_server server([&](const std::string& rq, int) {
        if (rq.find("/slow.") != std::string::npos) {
            ++slow_asked;
            return net_test::reply{net_test::response("200 OK", "<p>included</p>", "Content-Type: text/html\r\n")};
        }
        return reply(rq, remote);
    });
    show(server, 0);
    const char* refusal = ": a network page loads nothing synchronously";
    EXPECT_EQ(mark("out"), std::string("loadScript") + refusal + "; loadScriptModule" + refusal + "; compileFile" +
                               refusal + "; import" + refusal + "; own");
    EXPECT_EQ(slow_asked.load(), 0);
    EXPECT_NE(w->printed.find("/slow.htm\">: a network page loads nothing synchronously"), std::string::npos)
        << w->printed;
}

// A network page waits for nothing it loads, whatever the road: while the
// server holds its style sheet, the source of a classic script, a module and
// the module that one imports, a module a classic script imports, a font and
// a cursor, the page's first script has run and the window's thread goes on
// (a road that waited would hold it for fetch_wait_ms). Once they came, the
// scripts ran in document order, each after the one before it and all before
// "DOMContentLoaded" and "load", and the style sheet applies.
TEST_F(budgets, a_network_page_waits_for_nothing_it_loads) {
    const unsigned saved_wait = html::view::fetch_wait_ms;
    html::view::fetch_wait_ms = 4000;
    auto restore = tool::scope_exit([&] { html::view::fetch_wait_ms = saved_wait; });
    const std::string remote =
        "<html><head><link rel=stylesheet href='/held.css'>"
        "<style>@font-face { font-family: Held; src: url(/held.ttf); } #box { cursor: url(/held.png) 1 1 }</style></head>"
        "<body><div id=box>box</div>"
        "<script>globalThis.order = ['first'];\n"
        "document.on('DOMContentLoaded', () => order.push('DOMContentLoaded'));\n"
        "document.on('load', () => { order.push('load'); Window.share.order = order.join(' '); });\n"
        "Window.share.ready = 'ready';</script>\n"
        "<script src='/held.js'></script>\n"
        "<script>order.push('after held');</script>\n"
        "<script type=module src='/main.js'></script>\n"
        "<script>order.push('last'); import('./lazy.js').then(m => Window.share.lazy = m.default);</script>"
        "</body></html>";
    std::atomic<int> held{0};
    net_test::http_server server([&](const std::string& rq, int) {
        const struct {
            const char* path;
            std::string body;
            const char* type;
        } roads[] = {
            {"/held.css ", "#box { display: block; width: 77px }", "text/css"},
            {"/held.js ", "order.push('held script');", "text/javascript"},
            {"/main.js ", "import dep from './dep.js'; order.push('module with ' + dep);", "text/javascript"},
            {"/dep.js ", "export default 'its import';", "text/javascript"},
            {"/lazy.js ", "export default 'lazy';", "text/javascript"},
            {"/held.ttf ", "not a font", "font/ttf"},
            {"/held.png ", "not a picture", "image/png"},
        };
        for (const auto& road : roads)
            if (rq.find(std::string("GET ") + road.path) != std::string::npos ||
                rq.find(std::string(road.path) + "HTTP") != std::string::npos) {
                ++held;
                return net_test::reply{"", false, 0,
                                       net_test::response("200 OK", road.body, std::string("Content-Type: ") + road.type + "\r\n")};
            }
        return reply(rq, remote);
    });
    const auto start = std::chrono::steady_clock::now();
    show(server, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000)) << "a load waited";
    // Everything the page names is on its way; what a script imports is
    // asked for once its turn comes.
    tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
        settle();
        return held.load() >= 5;
    });
    auto asked = [&] {
        std::string lines;
        for (const std::string& rq : server.requests()) lines += rq.substr(0, rq.find('\r')) + "\n";
        return lines;
    };
    EXPECT_EQ(held.load(), 5) << asked();
    EXPECT_EQ(in_frame("order.join(' ')"), "first");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000)) << "a load waited";
    server.release();
    EXPECT_EQ(results("order", [&] { return frame_context(); }),
              "first held script after held module with its import last DOMContentLoaded load");
    EXPECT_EQ(results("lazy", [&] { return frame_context(); }), "lazy");
    EXPECT_EQ(held.load(), 7) << asked();
    settle();
    EXPECT_EQ(in_frame("String(document.getElementById('box').offsetWidth)"), "77");
    EXPECT_EQ(w->printed.find("loads nothing synchronously"), std::string::npos) << "a road asked to wait:\n" << w->printed;
}

// A window that closes does not wait for a network frame: the frame goes
// untold (its unload handlers would run, with all its elements told, before
// the local page's), and the local page's handlers run.
TEST_F(budgets, a_closing_window_does_not_wait_for_a_network_frame) {
    const std::string remote = "<html><body><script>\n"
                               "document.on('unload', () => console.log('remote unload'));\n"
                               "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, remote); });
    show(server, 0);
    eval_text("document.on('unload', () => console.log('local unload')); ''");
    w->stop();
    EXPECT_NE(w->printed.find("local unload"), std::string::npos) << w->printed;
    EXPECT_EQ(w->printed.find("remote unload"), std::string::npos) << w->printed;
}

// A close is not a network page's to decline: its "closerequest" handlers
// run, but preventing the close does nothing; a local page's still can.
TEST_F(budgets, a_network_page_cannot_decline_a_close) {
    const std::string refusing = "<html><body><script>\n"
                                 "Window.this.on('closerequest', e => { e.preventDefault(); return true; });\n"
                                 "document.on('closerequest', e => { e.preventDefault(); return true; });\n"
                                 "Window.share.ready = 'ready';</script></body></html>";
    net_test::http_server server([&](const std::string& rq, int) { return reply(rq, refusing); });
    load("<p>start</p>");
    tool::handle<html::request> rq = new html::request(tool::chars(serve(server).c_str()), html::RT_DATA_HTML);
    rq->destination_view = w.get();
    ASSERT_TRUE(w->fetch_request_data(rq, true) && rq->succeeded);
    ASSERT_TRUE(w->load(rq));
    ASSERT_EQ(results("ready", [&] { return qjs::context::inst(w->doc())->ctx; }), "ready");
    EXPECT_TRUE(w->ask_unload(w->doc(), 0));
    load(refusing);
    EXPECT_EQ(results("ready"), "ready");
    EXPECT_FALSE(w->ask_unload(w->doc(), 0));
}

} // namespace
} // namespace xdomjs_test
