// Network from a document's script against servers on 127.0.0.1: fetch and
// its promise, the view's request notifications, WebSocket.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/modules/request.h"
#include "engine/xdomjs/os_modules_fixture.h"
#include "engine/xdomjs/window/xview.h"
#include "fake_pump.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/frame.h"
#include "html/view/headless_window.h"
#include "html/view/pump.h"
#include "servers.h"
#include "tool/net/http_client.h"
#include "tool/net/websocket.h"
#include "websocket_frames.h"

namespace xdomjs_test {
namespace {

using net_window = html_test::headless_window_over<qjs::xview>;

class network_script : public document_test_over<net_window> {
protected:
    void SetUp() override {
        document_test_over<net_window>::SetUp();
        tool::net::init();
        internal = html::pump::use_internal_http_client;
        html::pump::use_internal_http_client = true;
        load("<p>x</p>");
    }
    void TearDown() override {
        net_test::drain(d);
        html::pump::use_internal_http_client = internal;
        w->stop(); // the view's script state (its Window object)
        document_test_over<net_window>::TearDown();
    }
    void set_base(int port) {
        std::string src = "var base = 'http://127.0.0.1:" + std::to_string(port) + "'";
        run_case(ctx, src.c_str());
    }
    // Runs the queue, the view's idle work and the script jobs until `done`.
    template <typename F> bool step(F done) {
        return tool::async::test_steps::step_until(d, [&] {
            w->run_idle();
            run_jobs();
            return done();
        });
    }
    // The settled value of the promise the source evaluates to, as text;
    // "reject " and the reason's text for a rejection.
    std::string settle(const std::string& src) {
        qjs::hvalue p = eval(src.c_str());
        if (JS_IsException(p.raw())) return "throw " + pending_error();
        if (!step([&] { return JS_PromiseState(ctx, p.get()) != JS_PROMISE_PENDING; })) return "pending";
        qjs::hvalue v(JS_PromiseResult(ctx, p.get()));
        return (JS_PromiseState(ctx, p.get()) == JS_PROMISE_REJECTED ? "reject " : "") + text(v.get());
    }

    tool::async::dispatch* d = tool::async::dispatch::local();
    bool internal = false;
};

net_test::reply answer(const std::string& request, int) {
    auto is = [&](const char* path) { return request.find(std::string(path) + " HTTP") != std::string::npos; };
    if (is("/a.json"))
        return {net_test::response("200 OK", "{\"a\":[1,2]}", "Content-Type: application/json\r\n")};
    if (is("/slow")) return {net_test::response("200 OK", "late"), false, 400};
    if (is("/moved")) return {net_test::response("302 Found", "", "Location: /a.json\r\n")};
    return {net_test::response("404 Not Found", "no")};
}

TEST_F(network_script, fetch_settles_with_a_response) {
    net_test::http_server server(answer);
    set_base(server.port());
    EXPECT_EQ(run_case(ctx, "fetch(5)"), "throw TypeError: url or request expected");
    EXPECT_EQ(run_case(ctx, "fetch('a', {headers: 5})"), "throw TypeError: not an object");
    EXPECT_EQ(settle("fetch(base + '/a.json').then(r => [r.ok, r.status, r.mimeType, JSON.stringify(r.json()),"
                     " JSON.stringify(r.json()) === JSON.stringify(r.json()), r.redirected].join())"),
              "true,200,application/json,{\"a\":[1,2]},true,false");
    EXPECT_EQ(settle("fetch(base + '/missing').then(r => [r.ok, r.status, r.text()].join())"), "false,404,no");
    EXPECT_EQ(settle("fetch(base + '/moved').then(r => [r.redirected, r.url.endsWith('/a.json'), r.json().a].join())"),
              "true,true,1,2");
    // Answered by the script while it loads: 403 resolves, 0 rejects.
    EXPECT_EQ(settle("var q = new Request(base + '/slow'); var p = fetch(q); q.reject(); p.then(r => r.ok + ',' + r.status)"),
              "false,403");
    EXPECT_EQ(settle("var z = new Request(base + '/slow'); var pz = fetch(z); z.reject(0);"
                     " pz.then(() => 'resolved', e => [e instanceof Error, e.message.endsWith('/slow: aborted'),"
                     " e.response instanceof Response, e.response.aborted, e.status].join())"),
              "true,true,true,true,0");
    // A failure without an answer rejects with an Error that says why.
    EXPECT_EQ(settle("fetch('http://127.0.0.1:" + std::to_string(net_test::unused_port()) +
                     "/x').then(() => 'resolved', e => e.message.replace(/127.*x:/, 'url:'))"),
              "fetch http://url: connection refused");
    // Only the latest fetch of one request settles.
    EXPECT_EQ(settle("var t = new Request(base + '/a.json'), got = [];"
                     "fetch(t).then(() => got.push(1)); fetch(t).then(() => got.push(2)).then(() => got.join())"),
              "2");
    EXPECT_EQ(run_case(ctx, "got.join()"), "2");
}

TEST_F(network_script, a_synchronous_fetch_answers_the_response_or_false) {
    net_test::http_server server(answer);
    set_base(server.port());
    EXPECT_EQ(run_case(ctx, "var s = fetch(base + '/a.json', {sync: true}); [s instanceof Response, s.status, s.text()].join()"),
              "true,200,{\"a\":[1,2]}");
    EXPECT_EQ(run_case(ctx, "fetch(base + '/missing', {sync: true}).status"), "404");
    unsigned saved = html::view::fetch_wait_ms;
    html::view::fetch_wait_ms = 100;
    EXPECT_EQ(run_case(ctx, "fetch(base + '/slow', {sync: true})"), "false");
    html::view::fetch_wait_ms = saved;
}

TEST_F(network_script, the_window_hears_of_requests_and_may_answer_them) {
    net_test::http_server server(answer);
    set_base(server.port());
    run_case(ctx, "var seen = [];"
                  "Window.this.onrequestresponse = r => seen.push(r.url.replace(base, '') + ':' + r.status);"
                  "Window.this.onrequest = q => {"
                  "  if (q.url.endsWith('/virtual.json')) q.fulfill('{\"v\":1}', 'application/json');"
                  "  if (q.url.endsWith('/boom')) throw new Error('handler failed'); }");
    EXPECT_EQ(settle("fetch('virtual.json').then(r => r.status + ' ' + r.text())"), "200 {\"v\":1}");
    EXPECT_EQ(settle("fetch(base + '/boom').then(r => r.status)"), "404");
    EXPECT_EQ(settle("fetch(base + '/a.json').then(r => r.status)"), "200");
    EXPECT_EQ(run_case(ctx, "seen.join()"), "file:///app/virtual.json:200,/boom:404,/a.json:200");
    bool reported = false;
    for (const std::string& l : out->lines) reported |= l.find("handler failed") != std::string::npos;
    EXPECT_TRUE(reported);
}

// --- giving up a request ----------------------------------------------------------

// Where a request stands when it is given up: its connection still being
// made, the server holding its answer, half of its body arrived, answered.
enum class stage { queued, sent, receiving, done };

std::string stage_name(const ::testing::TestParamInfo<stage>& i) {
    static const char* const names[] = {"queued", "sent", "receiving", "done"};
    return names[int(i.param)];
}

const std::string whole = net_test::response("200 OK", "hello world");

// The answer in the stage: nothing yet (all of it held), the head and part
// of the body (the last 6 bytes held), or all of it.
net_test::reply held_in(stage s, const std::string& all = whole) {
    if (s == stage::done) return {all};
    if (s == stage::receiving) return {all.substr(0, all.size() - 6), false, 0, all.substr(all.size() - 6)};
    return {"", false, 0, all};
}

class give_up : public network_script, public ::testing::WithParamInterface<stage> {
protected:
    void SetUp() override {
        network_script::SetUp();
        html::ctl_factory::add(new html::behavior::frame_ctl_factory());
    }
    void TearDown() override {
        network_script::TearDown();
        html::ctl_factory::remove(tool::chars("frame"));
    }
    // Fetches `url` through a Request object `q` (else by its text alone, so
    // that the client holds the only reference); `log` tells how it settled.
    void start(const std::string& url, bool as_object = true) {
        std::string src = "var log = [], q = " + (as_object ? "new Request('" + url + "')" : "'" + url + "'") + ";"
                          "fetch(q).then(r => log.push('resolved ' + r.status + ' ' + r.text()),"
                          " e => log.push('rejected ' + e.message.replace(/^.*:\\d+\\//, '/')))";
        run_case(ctx, src.c_str());
    }
    // Steps until the window's request reached the stage on the server;
    // done is the fetch settled (by_log), else the request dispatched.
    bool reach(stage s, net_test::http_server& server, bool by_log = true) {
        auto first = [&] { return w->requests.is_empty() ? nullptr : w->requests[0].ptr(); };
        switch (s) {
        case stage::queued: return step([&] { return first() != nullptr; });
        case stage::sent: return step([&] { return server.holding() > 0; });
        case stage::receiving: return step([&] { return server.holding() > 0 && first() && first()->received > 0; });
        case stage::done:
            return step([&] { return by_log ? run_case(ctx, "log.length") == "1" : w->requests.is_empty(); });
        }
        return false;
    }
    // A page with a frame that loads /f.htm from the server.
    void load_framed(net_test::http_server& server) {
        load("<html style='display:block'><body><p>main</p><frame style='behavior:frame' src='http://127.0.0.1:" +
             std::to_string(server.port()) + "/f.htm'></frame></body></html>");
    }
    // The frame goes; what it asked for then arrives, and the page stays.
    void take_out_the_frame(net_test::http_server& server) {
        run_case(ctx, "document.$('frame').remove()");
        JS_RunGC(JS_GetRuntime(ctx));
        server.release();
        EXPECT_TRUE(step([&] { return w->requests.is_empty(); }));
        EXPECT_EQ(std::string(w->doc()->url.c_str()), "file:///app/index.htm");
        EXPECT_EQ(run_case(ctx, "document.documentElement.textContent"), "main");
    }
    std::string settled() {
        step([&] { return run_case(ctx, "log.length") != "0"; });
        return run_case(ctx, "log.join('|')");
    }
    // What the server holds was given up with the request: its connection closed.
    void expect_connection_closed(stage s, net_test::http_server& server) {
        if (s == stage::sent || s == stage::receiving)
            EXPECT_TRUE(step([&] { return server.closed_while_held() == 1; }));
        server.release(); // a connection the queued request made late gets its answer
        EXPECT_TRUE(step([&] { return w->requests.is_empty(); }));
    }
};

INSTANTIATE_TEST_SUITE_P(every_stage, give_up,
                         ::testing::Values(stage::queued, stage::sent, stage::receiving, stage::done), stage_name);

TEST_P(give_up, closing_the_window) {
    net_test::http_server server([&](const std::string&, int) { return held_in(GetParam()); });
    start("http://127.0.0.1:" + std::to_string(server.port()) + "/r", false);
    ASSERT_TRUE(reach(GetParam(), server));
    w->stop();
    EXPECT_TRUE(w->requests.is_empty());
    if (GetParam() == stage::sent || GetParam() == stage::receiving)
        EXPECT_TRUE(step([&] { return server.closed_while_held() == 1; }));
}

TEST_P(give_up, aborting_it) {
    net_test::http_server server([&](const std::string&, int) { return held_in(GetParam()); });
    start("http://127.0.0.1:" + std::to_string(server.port()) + "/r");
    ASSERT_TRUE(reach(GetParam(), server));
    run_case(ctx, "q.abort()");
    EXPECT_EQ(settled(), GetParam() == stage::done ? "resolved 200 hello world" : "rejected /r: aborted");
    expect_connection_closed(GetParam(), server);
    EXPECT_EQ(run_case(ctx, "log.length"), "1");
}

// The document that asked goes; its request ends without reaching the next one.
TEST_P(give_up, navigating_away) {
    net_test::http_server server([&](const std::string&, int) { return held_in(GetParam()); });
    start("http://127.0.0.1:" + std::to_string(server.port()) + "/r");
    ASSERT_TRUE(reach(GetParam(), server));
    load("<p>next</p>", "file:///app/next.htm");
    run_case(ctx, "var log = []");
    server.release();
    EXPECT_TRUE(step([&] { return w->requests.is_empty(); }));
    EXPECT_EQ(std::string(w->doc()->url.c_str()), "file:///app/next.htm");
    EXPECT_EQ(run_case(ctx, "document.documentElement.textContent + log.length"), "next0");
}

// A redirect followed: the request is given up while its second leg stands
// in the stage (queued: the redirect has arrived, the next connection is
// being made).
TEST_P(give_up, aborting_it_after_a_redirect) {
    net_test::http_server server([&](const std::string& rq, int) -> net_test::reply {
        if (rq.find("/r HTTP") != std::string::npos)
            return {net_test::response("302 Found", "", "Location: /r2\r\nConnection: close\r\n"), true};
        return held_in(GetParam());
    });
    start("http://127.0.0.1:" + std::to_string(server.port()) + "/r");
    if (GetParam() == stage::queued)
        ASSERT_TRUE(step([&] { return !w->requests.is_empty() && !w->requests[0].ptr()->content_url.is_empty(); }));
    else
        ASSERT_TRUE(reach(GetParam(), server));
    run_case(ctx, "q.abort()");
    EXPECT_EQ(settled(), GetParam() == stage::done ? "resolved 200 hello world" : "rejected /r: aborted");
    expect_connection_closed(GetParam(), server);
}

// The transfer fails in the stage (queued: nobody listens), and the failed
// request is given up again by its script and its window: it rejects once,
// saying why.
TEST_P(give_up, a_failed_transfer) {
    net_test::http_server server([&](const std::string&, int) -> net_test::reply {
        if (GetParam() == stage::done) return {whole, true};
        if (GetParam() == stage::receiving) return {whole.substr(0, whole.size() - 6), true};
        return {"", true};
    });
    int port = GetParam() == stage::queued ? net_test::unused_port() : server.port();
    start("http://127.0.0.1:" + std::to_string(port) + "/r");
    static const char* const why[] = {"rejected /r: connection refused",
                                      "rejected /r: the connection closed without an answer",
                                      "rejected /r: the connection closed before the response was complete",
                                      "resolved 200 hello world"};
    EXPECT_EQ(settled(), why[int(GetParam())]);
    run_case(ctx, "q.abort()");
    run_jobs();
    EXPECT_EQ(run_case(ctx, "log.length"), "1");
    EXPECT_TRUE(w->requests.is_empty());
    w->stop();
}

// A frame's document asks (its page, or its script's fetch) and the frame
// is taken out of the page: what arrives later loads nowhere, least of all
// in place of the window's document.
TEST_P(give_up, taking_out_a_frame_loading_its_page) {
    const std::string page = net_test::response("200 OK", "<p>in frame</p>", "Content-Type: text/html\r\n");
    net_test::http_server server([&](const std::string&, int) { return held_in(GetParam(), page); });
    load_framed(server);
    ASSERT_TRUE(reach(GetParam(), server, false));
    take_out_the_frame(server);
}

TEST_P(give_up, taking_out_a_frame_whose_script_fetches) {
    net_test::http_server server([&](const std::string& rq, int) -> net_test::reply {
        if (rq.find("/f.htm HTTP") != std::string::npos)
            return {net_test::response("200 OK", "<p>in frame</p><script>fetch('/r')</script>", "Content-Type: text/html\r\n")};
        return held_in(GetParam());
    });
    load_framed(server);
    // The frame's page has come when its fetch is the request on the way.
    ASSERT_TRUE(step([&] {
        return server.requests().size() == 2 ||
               (!w->requests.is_empty() && std::string(w->requests[0].ptr()->url.c_str()).ends_with("/r"));
    }));
    ASSERT_TRUE(reach(GetParam(), server, false));
    take_out_the_frame(server);
}

// --- the origin rule ----------------------------------------------------------------

// What a server answers at each path: "hidden" with the sharing headers the
// path names.
net_test::reply sharing(const std::string& rq, const std::string& page_origin, int other_port) {
    auto is = [&](const char* path) { return rq.find(std::string(path) + " HTTP") != std::string::npos; };
    std::string h = "Content-Type: text/plain\r\nX-Extra: 1\r\nSet-Cookie: sid=1\r\n";
    if (is("/star")) h += "Access-Control-Allow-Origin: *\r\n";
    if (is("/named")) h += "Access-Control-Allow-Origin: " + page_origin + "\r\n";
    if (is("/named-cred")) h += "Access-Control-Allow-Origin: " + page_origin + "\r\nAccess-Control-Allow-Credentials: true\r\n";
    if (is("/another")) h += "Access-Control-Allow-Origin: http://elsewhere.example\r\n";
    if (is("/exposed")) h += "Access-Control-Allow-Origin: *\r\nAccess-Control-Expose-Headers: X-Extra\r\n";
    if (is("/away"))
        return {net_test::response("302 Found", "", "Location: http://127.0.0.1:" + std::to_string(other_port) + "/plain\r\n")};
    if (is("/missing")) return {net_test::response("404 Not Found", "hidden 404", h)};
    return {net_test::response("200 OK", "hidden", h)};
}

// A page from the network reads its own origin's responses, another's only
// as that server shares them; a local page reads them all.
TEST_F(network_script, a_network_page_reads_only_what_its_origin_may) {
    int own_port = 0, other_port = 0;
    std::string page_origin;
    net_test::http_server own([&](const std::string& rq, int) { return sharing(rq, page_origin, other_port); });
    net_test::http_server other([&](const std::string& rq, int) { return sharing(rq, page_origin, other_port); });
    own_port = own.port();
    other_port = other.port();
    page_origin = "http://127.0.0.1:" + std::to_string(own_port);
    const std::string other_origin = "http://127.0.0.1:" + std::to_string(other_port);
    const std::string refused = "another origin (" + other_origin + ") shares no response with " + page_origin;
    const std::string read = "200 hidden content-type:true extra:false cookie:false";
    const std::string unheard = "http://127.0.0.1:" + std::to_string(net_test::unused_port());
    struct row {
        std::string url, options, seen;
    };
    const row rows[] = {
        {page_origin + "/plain", "{}", "200 hidden content-type:true extra:true cookie:false"},
        {page_origin + "/missing", "{}", "404 hidden 404 content-type:true extra:true cookie:false"},
        {other_origin + "/plain", "{}", refused},
        {other_origin + "/missing", "{}", refused},
        {"http://localhost:" + std::to_string(own_port) + "/plain", "{}",
         "another origin (http://localhost:" + std::to_string(own_port) + ") shares no response with " + page_origin},
        {other_origin + "/star", "{}", read},
        {other_origin + "/named", "{}", read},
        {other_origin + "/another", "{}", refused},
        {other_origin + "/exposed", "{}", "200 hidden content-type:true extra:true cookie:false"},
        {other_origin + "/star", "{credentials: 'include'}", refused},
        {other_origin + "/named", "{credentials: 'include'}", refused},
        {other_origin + "/named-cred", "{credentials: 'include'}", read},
        {page_origin + "/away", "{}", refused},
        // The application's files are refused before any host serves them.
        {"this://app/index.htm", "{}", "local file access is disabled"},
        // Nobody listens: the page learns no more than from a server that shares nothing.
        {unheard + "/x", "{}", "another origin (" + unheard + ") shares no response with " + page_origin},
    };
    load("<p>page</p>", (page_origin + "/page.htm").c_str());
    auto seen = [&](const row& r) {
        return settle("fetch('" + r.url + "', " + r.options +
                      ").then(r => [r.status, r.text(), 'content-type:' + ('Content-Type' in r.headers),"
                      " 'extra:' + ('X-Extra' in r.headers), 'cookie:' + ('Set-Cookie' in r.headers)].join(' '),"
                      " e => [e.message.slice(e.message.indexOf(': ') + 2), e.status, e.response.text(),"
                      " Object.keys(e.response.headers).length].join(' '))");
    };
    for (const row& r : rows) {
        std::string got = seen(r);
        if (r.seen.starts_with("200") || r.seen.starts_with("404")) EXPECT_EQ(got, r.seen) << r.url << " " << r.options;
        else EXPECT_EQ(got, r.seen + " 0  0") << r.url << " " << r.options; // no status, body or header
    }
    // What a local page asks for, it reads.
    load("<p>local</p>");
    EXPECT_EQ(seen({other_origin + "/plain", "{}", ""}), "200 hidden content-type:true extra:true cookie:true");
}

// The headers a browser keeps to itself are the engine's: a page's are
// dropped, the rest go out as set (to another origin once its preflight
// allows them); a local page's all go out.
TEST_F(network_script, a_network_page_sets_no_header_a_browser_keeps) {
    net_test::http_server server([](const std::string&, int) {
        return net_test::reply{net_test::response("200 OK", "ok", "Access-Control-Allow-Origin: *\r\n")};
    });
    net_test::http_server other([](const std::string& rq, int) {
        if (rq.starts_with("OPTIONS "))
            return net_test::reply{net_test::response("204 No Content", "", "Access-Control-Allow-Origin: *\r\n"
                "Access-Control-Allow-Headers: X-Requested-With, X-Method-Override, Authorization\r\n")};
        return net_test::reply{net_test::response("200 OK", "ok", "Access-Control-Allow-Origin: *\r\n")};
    });
    const std::string page_origin = "http://127.0.0.1:" + std::to_string(server.port());
    load("<p>page</p>", (page_origin + "/page.htm").c_str());
    const std::string headers =
        "{headers: {Host: 'bank.example', Cookie: 'sid=forged', Origin: 'file://', Referer: 'file:///home/u/a.htm',"
        " 'accept-encoding': 'identity', 'Content-Length': '99', Connection: 'close', 'Sec-Fetch-Site': 'none',"
        " 'Proxy-Authorization': 'Basic eA==', 'X-HTTP-Method-Override': 'GET, TRACE', DNT: '1', Via: 'x',"
        " 'X-Requested-With': 'kept', 'X-Method-Override': 'PATCH', Authorization: 'Bearer page'}}";
    EXPECT_EQ(settle("fetch('/echo', " + headers + ").then(r => r.text())"), "ok");
    EXPECT_EQ(settle("fetch('http://127.0.0.1:" + std::to_string(other.port()) + "/echo', " + headers +
                     ").then(r => r.text())"),
              "ok");
    EXPECT_EQ(run_case(ctx, "try { fetch('/echo', {method: 'trace'}) } catch (e) { e.message }"),
              "method 'TRACE' is forbidden");
    auto lines = [](const std::string& rq) {
        std::vector<std::string> out;
        for (size_t at = rq.find("\r\n") + 2, end; (end = rq.find("\r\n", at)) != std::string::npos && end > at;
             at = end + 2)
            out.push_back(rq.substr(at, end - at));
        return out;
    };
    const std::vector<std::string> kept = {"Host: 127.0.0.1:" + std::to_string(server.port()),
                                           "X-Requested-With: kept", "X-Method-Override: PATCH",
                                           "Authorization: Bearer page"};
    ASSERT_EQ(server.requests().size(), 1u);
    ASSERT_EQ(other.requests().size(), 2u);
    EXPECT_TRUE(other.requests()[0].starts_with("OPTIONS ")) << other.requests()[0];
    for (const std::string& l : lines(server.requests()[0])) {
        std::string name = l.substr(0, l.find(':'));
        bool engine = name == "User-Agent" || name == "Accept-Encoding";
        EXPECT_TRUE(engine || std::find(kept.begin(), kept.end(), l) != kept.end()) << l;
    }
    std::vector<std::string> to_other = lines(other.requests()[1]);
    EXPECT_NE(std::find(to_other.begin(), to_other.end(), "Origin: " + page_origin), to_other.end());
    EXPECT_EQ(std::count_if(to_other.begin(), to_other.end(), [](const std::string& l) { return l.starts_with("Host:"); }), 1);
    EXPECT_NE(std::find(to_other.begin(), to_other.end(), "Accept-Encoding: gzip, deflate"), to_other.end());

    // A local page's headers go out as it set them.
    load("<p>local</p>");
    net_test::http_server local([](const std::string&, int) { return net_test::reply{net_test::response("200 OK", "ok")}; });
    EXPECT_EQ(settle("fetch('http://127.0.0.1:" + std::to_string(local.port()) + "/', {headers: {Cookie: 'sid=mine',"
                     " Referer: 'file:///app/index.htm'}}).then(r => r.text())"),
              "ok");
    ASSERT_EQ(local.requests().size(), 1u);
    EXPECT_NE(local.requests()[0].find("\r\nCookie: sid=mine\r\n"), std::string::npos);
    EXPECT_NE(local.requests()[0].find("\r\nReferer: file:///app/index.htm\r\n"), std::string::npos);
}

// --- WebSocket -----------------------------------------------------------------

using frame = net_test::websocket_frame;
using net_test::read_websocket_frame;
using net_test::websocket_handshake_answer;

TEST_F(network_script, websocket_arguments) {
    static const script_case cases[] = {
        {"new WebSocket()", "throw SyntaxError: URL expected"},
        {"new WebSocket(5)", "throw SyntaxError: URL expected"},
        {"new WebSocket('http://x')", "throw SyntaxError: ws:// or wss:// URL schema is expected"},
        {"WebSocket.prototype.send.call({}, 'x')", "throw TypeError: WebSocket was deleted"},
        {"Object.getOwnPropertyDescriptor(WebSocket.prototype, 'readyState').get.call(WebSocket.prototype)",
         "throw TypeError: WebSocket was deleted"},
    };
    for (const script_case& c : cases) EXPECT_EQ(run_case(ctx, c.src), c.out) << c.src;
}

TEST_F(network_script, a_websocket_echoes_and_closes) {
    std::vector<frame> frames;
    net_test::tcp_server server([&](auto write, auto read, int) {
        write(websocket_handshake_answer(net_test::read_until(read, "\r\n\r\n")));
        for (frame f = read_websocket_frame(read); f.op != 0xFF; f = read_websocket_frame(read)) {
            frames.push_back(f);
            if (f.op == 1) write(net_test::websocket_text(f.payload));
        }
    });
    std::string src = "var log = []; (function () { const ws = new WebSocket('ws://127.0.0.1:" +
                      std::to_string(server.port()) +
                      "/echo'); log.push('state ' + ws.readyState + ' ' + String(ws));"
                      "ws.onopen = function () { log.push('open', this.bufferedAmount === 0n, this.send('hi')) };"
                      "ws.onmessage = function (e) {"
                      "  const b = new Uint8Array(16).map((_, i) => i);"
                      "  log.push('message ' + e.data, this.send(new Uint8Array(b.buffer, 4, 4)),"
                      "           this.send(new ArrayBuffer(4)), this.send(5), this.close(1000, 'x')) };"
                      "ws.onclose = function () { log.push('close', this.send('late')) };"
                      "})()";
    run_case(ctx, src.c_str());
    EXPECT_TRUE(step([&] {
        JS_RunGC(JS_GetRuntime(ctx)); // the socket is in no variable
        return run_case(ctx, "log.includes('close')") == "true";
    }));
    EXPECT_EQ(run_case(ctx, "log.join()"),
              "state 0 [object WebSocket],open,true,true,message hi,true,false,false,true,close,false");
    step([&] { return frames.size() >= 2; });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].op, 1u);
    EXPECT_EQ(frames[0].payload, "hi");
    EXPECT_EQ(frames[1].op, 2u);
    EXPECT_EQ(frames[1].payload, std::string("\4\5\6\7"));
}

// close() right after sends: every message sent goes out before the
// connection closes, a large one queued behind a small one too; meanwhile
// the socket is closing and sends no more.
TEST_F(network_script, a_close_right_after_sends_cuts_none) {
    std::mutex guard;
    std::vector<frame> frames;
    bool ended = false;
    net_test::tcp_server server([&](auto write, auto read, int) {
        write(websocket_handshake_answer(net_test::read_until(read, "\r\n\r\n")));
        for (frame f = read_websocket_frame(read); f.op != 0xFF; f = read_websocket_frame(read)) {
            std::lock_guard<std::mutex> lock(guard);
            frames.push_back(f);
        }
        std::lock_guard<std::mutex> lock(guard);
        ended = true;
    });
    std::string src = "var log = []; var ws = new WebSocket('ws://127.0.0.1:" + std::to_string(server.port()) + "/');"
                      "ws.onopen = () => { log.push(ws.send('a'), ws.send('x'.repeat(4 << 20)), ws.send('z'),"
                      "  ws.close(), ws.readyState, ws.send('late')) };"
                      "ws.onclose = () => log.push('close')";
    run_case(ctx, src.c_str());
    EXPECT_TRUE(step([&] { return run_case(ctx, "log.includes('close')") == "true"; }));
    EXPECT_EQ(run_case(ctx, "log.join()"), "true,true,true,true,2,false,close");
    EXPECT_TRUE(step([&] {
        std::lock_guard<std::mutex> lock(guard);
        return ended;
    }));
    std::lock_guard<std::mutex> lock(guard);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].payload, "a");
    EXPECT_EQ(frames[1].payload, std::string(4 << 20, 'x'));
    EXPECT_EQ(frames[2].payload, "z");
}

TEST_F(network_script, a_refused_handshake_is_an_error_event) {
    net_test::tcp_server server([&](auto write, auto read, int) {
        net_test::read_until(read, "\r\n\r\n");
        write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    });
    std::string src = "var log = []; var ws = new WebSocket('ws://127.0.0.1:" + std::to_string(server.port()) +
                      "/');"
                      "ws.onerror = e => { try { e.data } catch (x) { log.push(x instanceof TypeError, x.message) } };"
                      "ws.onclose = () => log.push('close')";
    run_case(ctx, src.c_str());
    EXPECT_TRUE(step([&] { return run_case(ctx, "log.includes('close')") == "true"; }));
    std::string log = run_case(ctx, "log.join('|')");
    EXPECT_EQ(log.rfind("true|got bad status connecting to", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 6), "|close") << log;
}

// arrayBuffer() answers a copy of the body, small or large: writing into it
// changes nothing the response reads after, as text or as another buffer.
TEST_F(network_script, array_buffer_answers_a_copy) {
    for (size_t size : {size_t(16), size_t(3) << 20}) {
        std::string body(size, 'x');
        body.front() = 'a';
        body.back() = 'z';
        net_test::http_server server([&](const std::string&, int) { return net_test::reply{net_test::response("200 OK", body)}; });
        set_base(server.port());
        std::string r = settle("fetch(base + '/b').then(r => { const a = new Uint8Array(r.arrayBuffer()); a[0] = 66; "
                               "a[a.length - 1] = 66; const t = r.text(), b = new Uint8Array(r.arrayBuffer()); "
                               "return [a.length, t.length, t[0], t[t.length - 1], b.length, b[0], b[b.length - 1]].join() })");
        const std::string n = std::to_string(size);
        EXPECT_EQ(r, n + "," + n + ",a,z," + n + ",97,122") << size;
    }
}

// A large text body is decoded on a worker before the page has its
// response, and text() takes that string as it is: the very string a whole
// decode gives, whatever the characters (a byte-order mark, two-, three- and
// four-byte sequences across the body's chunks and the decoder's eight-byte
// steps, malformed bytes). A later text() decodes again; a body whose type
// is not text gets nothing ahead.
TEST_F(network_script, a_large_text_body_reads_as_a_whole_decode) {
    struct body_case {
        const char* name;
        std::string piece; // repeated to 2 MiB and a bit, an odd length
        const char* type; // sent, and said by the path's extension too (the test's client reads no type)
        const char* path;
        bool ahead;
    };
    const body_case cases[] = {
        {"ascii", "{\"id\":1,\"v\":\"alpha\"}\n", "application/json", "/t.json", true},
        {"latin", "caf\xC3\xA9 cr\xC3\xA8me ", "text/plain; charset=utf-8", "/t.txt", true},
        {"wide", "\xE2\x82\xAC \xF0\x9F\x98\x80 \x80x \xC3y \xE2\x82z \xED\xA0\x80 \xFF.", "text/plain", "/t.txt", true},
        {"bytes", "\x89PNG\x0D\x0A\x1A\x0A\x01\xFF", "image/png", "/t.png", false},
    };
    for (const body_case& c : cases) {
        std::string body = "\xEF\xBB\xBF";
        while (body.size() < (size_t(2) << 20) + 5) body += c.piece;
        net_test::http_server server([&](const std::string&, int) {
            return net_test::reply{net_test::response("200 OK", body, std::string("Content-Type: ") + c.type + "\r\n")};
        });
        set_base(server.port());
        std::string get = std::string("fetch(base + '") + c.path + "').then(r => { globalThis.r = r; return r.status })";
        ASSERT_EQ(settle(get), "200") << c.name;
        html::request* rq = qjs::request_of(eval("r.request").get());
        ASSERT_NE(rq, nullptr);
        EXPECT_EQ(bool(rq->prepared_text), c.ahead) << c.name;
        eval("globalThis.first = r.text(); globalThis.again = r.text()");
        EXPECT_FALSE(rq->prepared_text) << c.name;
        qjs::hvalue whole(JS_NewStringLen(ctx, body.data(), body.size()));
        qjs::hvalue first = eval("first");
        EXPECT_TRUE(JS_StrictEq(ctx, first.get(), whole.get())) << c.name;
        EXPECT_EQ(text(eval("first === again && first.charCodeAt(0) === 0xFEFF").get()), "true") << c.name;
    }
}

// Loopback figures: the round trip of a 1 KB fetch and of a WebSocket echo,
// and the rate of a 10 MB fetch (printed; only the data is checked).
TEST_F(network_script, loopback_figures) {
    const std::string kb(1024, 'k'), big(10 << 20, 'b');
    net_test::http_server server([&](const std::string& rq, int) {
        return net_test::reply{net_test::response("200 OK", rq.find("/big ") != std::string::npos ? big : kb)};
    });
    set_base(server.port());
    auto timed = [&](const char* src, std::string& result) {
        auto t0 = std::chrono::steady_clock::now();
        result = settle(src);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::string r;
    double small_ms = timed("fetch(base + '/kb').then(r => r.arrayBuffer().byteLength)", r);
    EXPECT_EQ(r, "1024");
    double big_ms = timed("fetch(base + '/big').then(r => r.arrayBuffer().byteLength)", r);
    EXPECT_EQ(r, std::to_string(big.size()));

    net_test::tcp_server echo([&](auto write, auto read, int) {
        write(websocket_handshake_answer(net_test::read_until(read, "\r\n\r\n")));
        for (frame f = read_websocket_frame(read); f.op != 0xFF; f = read_websocket_frame(read))
            if (f.op == 1) write(net_test::websocket_text(f.payload));
    });
    std::string src = "var echoed = false, w = new WebSocket('ws://127.0.0.1:" + std::to_string(echo.port()) +
                      "/'); w.onmessage = () => { echoed = true; w.close() }";
    run_case(ctx, src.c_str());
    // send answers false until the handshake is done. Sent once only: the
    // echo closes the socket, and a second send would answer false.
    bool sent = false;
    ASSERT_TRUE(step([&] { return sent || (sent = run_case(ctx, "w.send('ping')") == "true"); }));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(step([&] { return run_case(ctx, "echoed") == "true"; }));
    double ws_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("[figures] 1 KB fetch %.2f ms, 10 MB fetch %.1f ms (%.0f MB/s), WebSocket echo %.2f ms\n", small_ms,
                big_ms, 10.0 / (big_ms / 1000.0), ws_ms);
}

} // namespace
} // namespace xdomjs_test
