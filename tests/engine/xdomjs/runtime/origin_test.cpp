// Origins among documents of lower trust: a network page (origin A, one
// loopback port) reaches the documents, globals, shared values, responses and
// script source of its own origin and nothing of another (origin B, a second
// port), by any road; and every request of such a page keeps to the one
// origin rule: no header a browser keeps to itself, and nothing a browser
// would not send plainly reaches another origin without a preflight that
// allows it.
#include <algorithm>
#include <string>
#include <vector>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/frame.h"
#include "html/dom/selector_context.h"
#include "html/view/headless_window.h"
#include "html/view/pump.h"
#include "servers.h"
#include "tool/async/stepping.h"
#include "tool/net/http_client.h"

namespace origin_test {
namespace {

using xdomjs_test::document_test_over;

class origin_window : public html_test::headless_window_over<qjs::xview> {
public:
    origin_window() {
        dispatch_behavior_events = true;
        deliver_element_timers = true;
    }
};

// A 7 by 5 pixel PNG.
const std::string png("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x07\x00\x00\x00"
                      "\x05\x08\x06\x00\x00\x00\x89\x9a\xf6\xd8\x00\x00\x00\x12\x49\x44\x41\x54\x78\xda\x63\xf8\xcf"
                      "\xc0\xf0\x1f\x17\x66\x18\x00\x49\x00\xc0\xdb\x45\xbb\xfd\xe8\xe5\xf2\x00\x00\x00\x00\x49"
                      "\x45\x4e\x44\xae\x42\x60\x82",
                      75);

// Whether the request's line begins with `head` ("GET /page "), its
// target taken without the scheme and host the client may send.
bool asks(const std::string& rq, const std::string& head) {
    const size_t space = rq.find(' ');
    if (space == std::string::npos) return false;
    std::string target = rq.substr(space + 1, rq.find(' ', space + 1) - space);
    if (const size_t scheme = target.find("://"); scheme != std::string::npos)
        target = target.substr(std::min(target.size(), target.find('/', scheme + 3)));
    const std::string line = rq.substr(0, space + 1) + target;
    return line.compare(0, head.size(), head) == 0;
}

net_test::reply answer(const std::string& body, const std::string& type, const std::string& more = "") {
    return net_test::reply{net_test::response("200 OK", body, "Content-Type: " + type + "\r\n" + more)};
}

class origins : public document_test_over<origin_window> {
protected:
    void SetUp() override {
        document_test_over<origin_window>::SetUp();
        tool::net::init();
        internal = html::pump::use_internal_http_client;
        html::pump::use_internal_http_client = true;
        html::ctl_factory::add(new html::behavior::frame_ctl_factory());
    }
    void TearDown() override {
        for (int i = 0; i < 20; ++i) tool::async::dispatch::local()->run_posted();
        html::pump::use_internal_http_client = internal;
        qjs::hruntime::current().clear_shares();
        w->stop();
        document_test_over<origin_window>::TearDown();
        html::ctl_factory::remove(tool::chars("frame"));
    }
    // The context of the document in the frame found by the path of frame
    // ids from the window's document; null until it has one.
    JSContext* frame_context(std::vector<const char*> path) {
        html::element* at = w->doc();
        for (const char* id : path) {
            const tool::ustring selector(("#" + std::string(id)).c_str());
            html::element* f = at ? html::find_first(w.get(), at, selector.chars(), false, false) : nullptr;
            at = f ? html::behavior::frame_ctl::root(f) : nullptr;
        }
        qjs::context* c = at ? qjs::context::inst(static_cast<html::document*>(at)) : nullptr;
        return c ? c->ctx : nullptr;
    }
    // Runs the view and the jobs until `src` answers other than "undefined"
    // in the frame's context: its text.
    std::string until(std::vector<const char*> path, const std::string& src) {
        std::string got;
        JSContext* mine = ctx;
        tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
            w->commit_update(false);
            w->advance(2);
            w->run_idle();
            qjs::run_script_jobs();
            ctx = frame_context(path);
            got = ctx ? eval_text(src.c_str()) : "undefined";
            ctx = mine;
            return got != "undefined";
        });
        return got;
    }
    std::string printed() {
        std::string all;
        for (const std::string& l : out->lines) all += l + "\n";
        return all;
    }
    bool internal = false;
};

// B's page keeps its mark in its text, its global and its share; its script
// and JSON hold it too. It shares nothing with other origins.
net_test::reply origin_b(const std::string& rq) {
    if (asks(rq, "GET /b.htm "))
        return answer("<html><body><p>B-MARK-page</p><script>var bMark = 'B-MARK-global';"
                      "Window.share.bMark = 'B-MARK-share';</script></body></html>",
                      "text/html");
    if (asks(rq, "GET /script.js "))
        return answer("var leaked = 'B-MARK-source'; throw new Error('B-MARK-thrown')", "text/javascript");
    if (asks(rq, "GET /data.json ")) return answer("{\"m\": \"B-MARK-json\"}", "application/json");
    if (asks(rq, "GET /pic.png ")) return answer(png, "image/png");
    return net_test::reply{net_test::response("404 Not Found", "no")};
}

// What A's page walks: from its global, its document and elements, its
// window, the windows and the share, every object its getters answer,
// breadth first and bounded; each string met, and each error a road throws,
// is searched for a mark. Then the roads that take a call (loads, imports,
// requests). `found` lists "road -> mark".
const char reach_walk[] = R"js(
const found = [];
// (The marks are put together: this page's own text must not hold them.)
const marks = [['B-' + 'MARK', 'origin B'], ['A2-' + 'MARK', 'origin A']];
const marked = (road, v) => { const s = String(v); for (const [m, who] of marks) if (s.includes(m)) found.push(road + ' -> ' + who); };
const walk = (roots, limit) => {
  const seen = new Set(), queue = [];
  const meet = (road, v) => {
    if (typeof v == 'string') return marked(road, v);
    if (v === null || (typeof v != 'object' && typeof v != 'function') || seen.has(v)) return;
    seen.add(v); queue.push([road, v]);
  };
  for (const [road, o] of roots) meet(road, o);
  for (let i = 0; i < queue.length && seen.size < limit; ++i) {
    const [road, o] = queue[i];
    const names = new Set();
    for (let p = o; p && p !== Object.prototype && p !== Function.prototype; p = Object.getPrototypeOf(p))
      for (const n of Object.getOwnPropertyNames(p)) names.add(n);
    for (const n of names) {
      if (n == 'constructor' || n == 'caller' || n == 'arguments' || n == 'prototype') continue;
      let v; try { v = o[n]; } catch (e) { marked(road + '.' + n + ' threw', e && e.message); continue; }
      meet(road + '.' + n, v);
    }
  }
  return seen.size;
};
const sleep = ms => new Promise(ok => setTimeout(ok, ms));
const roads = async (B) => {
  const tries = [
    ['import()', () => import(B + '/script.js')],
    ['@ostrel.import', async () => (await import('@ostrel')).import(B + '/script.js')],
    ['@ostrel.compileFile', async () => String.fromCharCode(...new Uint8Array((await import('@ostrel')).compileFile(B + '/script.js')))],
    ['fetch', async () => (await fetch(B + '/data.json')).text()],
    ['Image.load', async () => { const i = await Graphics.Image.load(B + '/pic.png'); return 'pixels ' + i.width + 'x' + i.height + ' ' + marks[0][0]; }],
    ['include', async () => { const d = document.getElementById('inc'); d.innerHTML = '<include src="' + B + '/b.htm"></include>';
      await sleep(50); return d.innerHTML; }],
    ['loadHtml under B\'s address', async () => { const f = document.getElementById('text');
      f.frame.loadHtml('<p>mine</p><script>var mine = 1</' + 'script>', B + '/b.htm');
      return f.frame.document && f.frame.document.globalThis.fetch ? (await (await f.frame.document.globalThis.fetch(B + '/data.json')).text()) : 'no'; }],
  ];
  for (const [road, f] of tries) {
    try { marked(road, await f()); } catch (e) { marked(road + ' threw', e && e.message); }
  }
};
const reach = async (B) => {
  const roots = [['globalThis', globalThis], ['document', document], ['Window.this', Window.this],
    ['Window.all', Window.all], ['Window.share', Window.share]];
  for (const el of document.querySelectorAll('*')) roots.push(['#' + (el.id || el.tagName), el]);
  const objects = walk(roots, 40000);
  await roads(B);
  return (objects > 100 ? 'walked' : 'walked only ' + objects) + '\n' + found.join('\n');
};
)js";

// Origin A's page holds a frame of B and one of its own origin (A2), and a
// frame it fills with markup of its own under B's address: the walk meets A2's
// marks by its getters and nothing of B's by any road, while B's own frame
// reads its own share.
TEST_F(origins, a_network_page_reaches_its_own_origin_and_nothing_of_another) {
    net_test::http_server b([](const std::string& rq, int) { return origin_b(rq); });
    const std::string B = "http://127.0.0.1:" + std::to_string(b.port());
    const std::string a_page = "<html><body><div id=inc></div><frame id=cb style='behavior:frame' src='" + B + "/b.htm'></frame>"
                               "<frame id=ca style='behavior:frame' src='/a2.htm'></frame><frame id=text style='behavior:frame'></frame><script>" +
                               std::string(reach_walk) + "</script></body></html>";
    net_test::http_server a([&](const std::string& rq, int) {
        if (asks(rq, "GET /a.htm ")) return answer(a_page, "text/html");
        if (asks(rq, "GET /a2.htm "))
            return answer("<html><body><p>A2-MARK-page</p><script>var aMark = 'A2-MARK-global';"
                          "Window.share.aMark = 'A2-MARK-share';</script></body></html>",
                          "text/html");
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    load("<html style='display:block'><body><frame id=fa style='behavior:frame' src='http://127.0.0.1:" + std::to_string(a.port()) +
         "/a.htm'></frame></body></html>");
    // Both frames have run.
    EXPECT_EQ(until({"fa", "cb"}, "Window.share.bMark"), "B-MARK-share");
    EXPECT_EQ(until({"fa", "ca"}, "Window.share.aMark"), "A2-MARK-share");
    JSContext* mine = ctx;
    ctx = frame_context({"fa"});
    EXPECT_EQ(eval_text(("reach('" + B + "').then(r => Window.share.reached = r), 'started'").c_str()), "started");
    ctx = mine;
    const std::string reached = until({"fa"}, "Window.share.reached");
    EXPECT_EQ(reached.substr(0, 7), "walked\n") << reached;
    EXPECT_EQ(reached.find("origin B"), std::string::npos) << reached;
    // Its own origin's frame it reaches: its document, its global, its share.
    for (const char* road : {"#ca.firstElementChild.globalThis.aMark -> origin A", "Window.share.aMark -> origin A",
                             "#ca.textContent -> origin A"})
        EXPECT_NE(reached.find(road), std::string::npos) << road << " in\n" << reached;
    // Nor what it reported: B's errors said nothing of B.
    EXPECT_EQ(printed().find("B-MARK"), std::string::npos) << printed();
}

// A script of another origin that the page runs (as a browser runs a
// `<script src>` of a CDN) reports its uncaught error as "Script error.":
// its message and stack would hand out its text. One of the page's own
// origin reports its own.
TEST_F(origins, another_origins_script_errors_are_reported_without_their_text) {
    net_test::http_server b([](const std::string& rq, int) { return origin_b(rq); });
    const std::string B = "http://127.0.0.1:" + std::to_string(b.port());
    net_test::http_server a([&](const std::string& rq, int) {
        if (asks(rq, "GET /a.htm "))
            return answer("<html><body><script src='" + B + "/script.js'></script><script src='/own.js'></script>"
                          "<script>Window.share.ran = typeof leaked;</script></body></html>",
                          "text/html");
        if (asks(rq, "GET /own.js ")) return answer("throw new Error('A-OWN-thrown')", "text/javascript");
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    load("<html style='display:block'><body><frame id=fa style='behavior:frame' src='http://127.0.0.1:" +
         std::to_string(a.port()) + "/a.htm'></frame></body></html>");
    // B's script ran in the page, as a browser runs it.
    EXPECT_EQ(until({"fa"}, "Window.share.ran"), "string");
    const std::string all = printed();
    EXPECT_NE(all.find("Script error."), std::string::npos) << all;
    EXPECT_EQ(all.find("B-MARK"), std::string::npos) << all;
    EXPECT_NE(all.find("A-OWN-thrown"), std::string::npos) << all;
}

} // namespace
} // namespace origin_test

namespace origin_test {
namespace {

// The requests a server saw, those whose request line begins with `head`.
std::vector<std::string> seen(net_test::http_server& s, const std::string& head) {
    std::vector<std::string> out;
    for (const std::string& rq : s.requests())
        if (asks(rq, head)) out.push_back(rq);
    return out;
}

bool has_line(const std::string& rq, const std::string& line) { return rq.find("\r\n" + line + "\r\n") != std::string::npos; }

// A page's requests by every road that takes a Request (fetch, an image's
// load): the headers a page may not set never leave; to another origin a
// request a browser would not send plainly goes only after a preflight the
// server answers allowing it, else it fails saying so; a plain one goes at
// once, and so does any to the page's own origin.
TEST_F(origins, requests_keep_to_the_origin_rule_on_every_road) {
    std::string A;
    net_test::http_server b([&](const std::string& rq, int) {
        const std::string allow = "Access-Control-Allow-Origin: " + A + "\r\n";
        if (asks(rq, "OPTIONS /allowing "))
            return net_test::reply{net_test::response("204 No Content", "", allow +
                                   "Access-Control-Allow-Methods: PUT\r\nAccess-Control-Allow-Headers: X-Api-Key\r\n")};
        if (asks(rq, "OPTIONS ")) return net_test::reply{net_test::response("204 No Content", "")};
        if (asks(rq, "PUT /allowing ")) return answer("put-ok", "text/plain", allow);
        if (asks(rq, "POST /plain ")) return answer(png, "image/png", "Access-Control-Allow-Origin: *\r\n");
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    const std::string B = "http://127.0.0.1:" + std::to_string(b.port());
    const std::string forged = "'Cookie': 'sid=forged', 'Host': 'bank.example', 'Origin': 'http://trusted.example'";
    const std::string page = "<html><body><script>(async () => {\n"
        "const B = '" + B + "', out = [];\n"
        "const t = async (name, f) => { try { out.push(name + ': ' + await f()); } catch (e) { out.push(name + ': ' + (e.message || e)); } };\n"
        "await t('put', async () => (await fetch(B + '/refusing', {method: 'PUT', headers: {'X-Api-Key': 'k'}, body: 'x'})).status);\n"
        "await t('json post', async () => (await fetch(B + '/refusing', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'})).status);\n"
        "await t('put allowed', async () => (await fetch(B + '/allowing', {method: 'PUT', headers: {'X-Api-Key': 'k', " + forged + "}, body: 'x'})).text());\n"
        "await t('image post', async () => { await Graphics.Image.load(new Request(B + '/refusing', {method: 'POST',"
        "  headers: {'Content-Type': 'application/json', " + forged + "}, body: '{}'})); return 'loaded'; });\n"
        "await t('image plain post', async () => { const i = await Graphics.Image.load(new Request(B + '/plain', {method: 'POST',"
        "  headers: {'Content-Type': 'text/plain', " + forged + "}, body: 'hello'})); return i.width + 'x' + i.height; });\n"
        "await t('own put', async () => (await fetch('/own', {method: 'PUT', headers: {'X-Api-Key': 'k'}, body: 'x'})).text());\n"
        "Window.share.sent = out.join('\\n');\n"
        "})()</script></body></html>";
    net_test::http_server a([&](const std::string& rq, int) {
        if (asks(rq, "GET /a.htm ")) return answer(page, "text/html");
        if (asks(rq, "PUT /own ")) return answer("own-ok", "text/plain");
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    A = "http://127.0.0.1:" + std::to_string(a.port());
    load("<html style='display:block'><body><frame id=fa style='behavior:frame' src='" + A + "/a.htm'></frame></body></html>");
    const std::string refused = "another origin (" + B + ") allows no such request from " + A;
    const std::string fetch = "fetch " + B + "/refusing: " + refused;
    EXPECT_EQ(until({"fa"}, "Window.share.sent"), "put: " + fetch + "\njson post: " + fetch +
                                                      "\nput allowed: put-ok\nimage post: " + refused +
                                                      "\nimage plain post: 7x5\nown put: own-ok");
    // What B received: the refused requests' preflights only; the allowed
    // one after its preflight; the plain one at once; none forged.
    EXPECT_TRUE(seen(b, "PUT /refusing").empty());
    EXPECT_TRUE(seen(b, "POST /refusing").empty());
    EXPECT_EQ(seen(b, "OPTIONS /refusing").size(), 3u);
    const std::vector<std::string> put = seen(b, "PUT /allowing "), options = seen(b, "OPTIONS /allowing ");
    ASSERT_EQ(put.size(), 1u);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_TRUE(has_line(options[0], "Access-Control-Request-Method: PUT")) << options[0];
    EXPECT_TRUE(has_line(options[0], "Access-Control-Request-Headers: x-api-key")) << options[0];
    const std::vector<std::string> plain = seen(b, "POST /plain ");
    ASSERT_EQ(plain.size(), 1u);
    for (const std::string& rq : {put[0], plain[0]}) {
        EXPECT_TRUE(has_line(rq, "Origin: " + A)) << rq;
        EXPECT_TRUE(has_line(rq, "Host: 127.0.0.1:" + std::to_string(b.port()))) << rq;
        for (const char* no : {"sid=forged", "bank.example", "trusted.example"}) EXPECT_EQ(rq.find(no), std::string::npos) << rq;
    }
    EXPECT_TRUE(seen(b, "OPTIONS /plain").empty());
    EXPECT_TRUE(seen(a, "OPTIONS ").empty());
    EXPECT_EQ(seen(a, "PUT /own ").size(), 1u);
}

} // namespace
} // namespace origin_test

namespace origin_test {
namespace {

// A network page's fonts keep to the origin rule as a browser's do: its own
// origin's font is taken; another origin's only when that server shares it,
// asked for in the page's origin's name.
TEST_F(origins, a_font_of_another_origin_needs_that_servers_consent) {
    std::string A;
    net_test::http_server b([&](const std::string& rq, int) {
        if (asks(rq, "GET /shared.ttf ")) return answer("font", "font/ttf", "Access-Control-Allow-Origin: " + A + "\r\n");
        if (asks(rq, "GET /private.ttf ")) return answer("font", "font/ttf");
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    const std::string B = "http://127.0.0.1:" + std::to_string(b.port());
    const std::string page = "<html><head><style>@font-face { font-family: Shared; src: url(" + B + "/shared.ttf) }\n"
                             "@font-face { font-family: Private; src: url(" + B + "/private.ttf) }\n"
                             "@font-face { font-family: Own; src: url(/own.ttf) }</style></head>"
                             "<body><script>Window.share.ready = 'ready'</script></body></html>";
    net_test::http_server a([&](const std::string& rq, int) {
        if (asks(rq, "GET /a.htm ")) return answer(page, "text/html");
        if (asks(rq, "GET /own.ttf ")) return answer("font", "font/ttf");
        return net_test::reply{net_test::response("404 Not Found", "no")};
    });
    A = "http://127.0.0.1:" + std::to_string(a.port());
    load("<html style='display:block'><body><frame id=fa style='behavior:frame' src='" + A + "/a.htm'></frame></body></html>");
    EXPECT_EQ(until({"fa"}, "Window.share.ready"), "ready");
    // Each font came (its data, or nothing of it): it was installed or not.
    auto told = [&](const std::string& url) {
        const std::string all = printed();
        return all.find(url + " is not available") != std::string::npos ||
               all.find("failed to install font at (" + A + "/a.htm") != std::string::npos;
    };
    tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] {
        w->run_idle();
        tool::async::dispatch::local()->run_posted();
        return printed().find("/private.ttf is not available") != std::string::npos && seen(a, "GET /own.ttf ").size() == 1 &&
               seen(b, "GET /shared.ttf ").size() == 1 && told(A + "/own.ttf") && told(B + "/shared.ttf");
    });
    const std::string all = printed();
    EXPECT_NE(all.find(B + "/private.ttf is not available"), std::string::npos) << all;
    EXPECT_EQ(all.find(B + "/shared.ttf is not available"), std::string::npos) << all;
    EXPECT_EQ(all.find(A + "/own.ttf is not available"), std::string::npos) << all;
    for (const char* font : {"GET /shared.ttf ", "GET /private.ttf "}) {
        const std::vector<std::string> rq = seen(b, font);
        ASSERT_EQ(rq.size(), 1u) << font;
        EXPECT_TRUE(has_line(rq[0], "Origin: " + A)) << rq[0];
    }
}

} // namespace
} // namespace origin_test
