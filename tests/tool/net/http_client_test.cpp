/*
 * Runs the HTTP client against small servers on the local machine and checks both sides: the
 * request text each server received and the status, body and headers left in the request object. A
 * test builds a request with make() and hands it to run(), where fake_pump sends it and steps this
 * thread's task queue until the completion arrives, checking that it comes once. Timeouts, the
 * choice of client and the trusted certificates are static state, so they have to be put back
 * between tests. The last two tests need no server and look at the pump and the request alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>
#include "html/view/pump.h"
#include "html/view/request.h"
#include "fake_pump.h"
#include "servers.h"
#include "tool/async/dispatch.h"
#include "tool/async/stepping.h"
#include "tool/debug.h"
#include "tool/gzip.h"
#include "tool/net/http_client.h"
#include "tool/net/tls.h"

namespace http_client_test {

using namespace tool;
using namespace tool::async::test_steps;
using net_test::reply;
using net_test::response;

namespace {

using net_test::body_of;
using net_test::fake_pump;

// d is the queue of the calling thread, the same one that fake_pump steps, so client work moves on
// only while a test is inside run() or drain().
struct http_fixture : ::testing::Test {
    fake_pump pump;
    async::dispatch* d = async::dispatch::local();

    // The pump test at the end switches the internal client off and leaves it off, so it is
    // switched on for each test here.
    void SetUp() override {
        tool::net::init();
        html::pump::use_internal_http_client = true;
        setup_debug_output(nullptr, nullptr);
    }
    // Draining first stops whatever is still on the queue, such as connections kept for reuse, so
    // none carries over into the next test. Only then are the timeouts, which some tests shorten,
    // set back.
    void TearDown() override {
        net_test::drain(d);
        http::http_connection::idle_timeout_ms = 5000;
        http::http_connection::response_timeout_ms = 60000;
    }
    std::string url(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
    handle<html::request> make(const std::string& u, const char* method = "GET") {
        return net_test::make_request(u, method);
    }
    handle<html::request> run(handle<html::request> rq) { return pump.run(rq); }
};

// Header lines passed in must each bring their own \r\n.
reply ok(const std::string& body = "ok", const std::string& headers = "") { return {response("200 OK", body, headers)}; }

} // namespace

// The client adds no User-Agent, Accept or Connection header of its own.
TEST_F(http_fixture, get_sends_exactly_the_request_line_host_and_encodings) {
    net_test::http_server server([](const std::string&, int) { return ok(); });
    auto rq = pump.run_alone(make(url(server.port(), "/x")));
    std::string p = std::to_string(server.port());
    ASSERT_EQ(server.requests().size(), 1u);
    std::string sent = server.requests()[0];
    // Comparing the whole text makes an additional header fail the test. The request line carries
    // the full URL, not just the path; the servers below rely on that or accept both forms.
    EXPECT_EQ(sent, "GET http://127.0.0.1:" + p + "/x HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                        "\r\nAccept-Encoding: gzip, deflate\r\n\r\n");
    EXPECT_TRUE(rq->succeeded);
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "ok");
}

// The user agent is the pump's: it sets it on the requests it sends, unless
// the request names its own.
TEST_F(http_fixture, the_pump_sends_the_user_agent) {
    net_test::http_server server([](const std::string&, int) { return ok(); });
    run(make(url(server.port(), "/a")));
    auto own = make(url(server.port(), "/b"));
    // Written in lower case on purpose: the pump has to recognise the name whatever its case, and
    // the client sends it as spelled.
    own->request_headers["user-agent"] = "own";
    run(own);
    ASSERT_EQ(server.requests().size(), 2u);
    std::string ua = html::pump::get_user_agent().c_str();
    std::string first = server.requests()[0], second = server.requests()[1];
    EXPECT_NE(first.find("\r\nUser-Agent: " + ua + "\r\n"), std::string::npos) << first;
    // This search is case-sensitive, so it would find the pump's header but not the request's own.
    EXPECT_EQ(second.find("User-Agent"), std::string::npos) << second;
    EXPECT_NE(second.find("\r\nuser-agent: own\r\n"), std::string::npos) << second;
}

TEST_F(http_fixture, post_sends_parameters_form_encoded) {
    net_test::http_server server([](const std::string&, int) { return ok(); });
    auto rq = make(url(server.port(), "/form"), "POST");
    rq->parameters.push({u"a", u"1"});
    rq->parameters.push({u"b", u"x y"});
    run(rq);
    ASSERT_EQ(server.requests().size(), 1u);
    std::string sent = server.requests()[0];
    EXPECT_NE(sent.find("\r\nContent-Type: application/x-www-form-urlencoded;charset=utf-8\r\n"), std::string::npos);
    // a=1 is 3 bytes, & is 1 and b=x%20y is 7, together 11. The next line takes these and the 4
    // bytes of the blank line before them, 15 in all.
    EXPECT_NE(sent.find("\r\nContent-Length: 11\r\n"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.size() - 15), "\r\n\r\na=1&b=x%20y");
    // A GET sends its parameters in the query, after the URL's own.
    auto get = make(url(server.port(), "/q"));
    get->parameters.push({u"a", u"1"});
    get->parameters.push({u"b", u"x y"});
    run(get);
    // The URL has no query yet, so the parameters start with ?; the next request already has one
    // and continues it with &.
    EXPECT_NE(server.requests().back().find("/q?a=1&b=x%20y HTTP/1.1\r\n"), std::string::npos) << server.requests().back();
    auto more = make(url(server.port(), "/q?z=0"));
    more->parameters.push({u"a", u"1"});
    run(more);
    EXPECT_NE(server.requests().back().find("/q?z=0&a=1 HTTP/1.1\r\n"), std::string::npos) << server.requests().back();
}

TEST_F(http_fixture, a_relative_redirect_is_followed) {
    net_test::http_server server([](const std::string& rq, int) {
        if (rq.find(" /start ") != std::string::npos || rq.find("/start HTTP") != std::string::npos)
            return reply{response("302 Found", "moved", "Location: /y\r\n"), true};
        return ok("there");
    });
    auto rq = run(make(url(server.port(), "/start")));
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "there"); // the redirect's own body is gone
    // The Location held only a path, so scheme, host and port come from the URL that was asked
    // for.
    EXPECT_EQ(rq->effective_url(), string(url(server.port(), "/y").c_str()));
    EXPECT_EQ(rq->redirect_count, 1);
}

TEST_F(http_fixture, six_redirects_in_a_row_complete_with_the_last_status) {
    net_test::http_server server([](const std::string&, int) {
        // The counter lives across calls, so each redirect leads to a new address, /r1, /r2 and so
        // on, and not back to one already seen.
        static int n = 0;
        return reply{response("302 Found", "", "Location: /r" + std::to_string(++n) + "\r\n")};
    });
    auto rq = run(make(url(server.port(), "/r0")));
    EXPECT_EQ(rq->status, 302u);
    EXPECT_FALSE(rq->succeeded);
    // The first request plus five followed redirects make six. The sixth 302 is not followed but
    // handed back as the final answer, which is why its status is 302 and the request did not
    // succeed.
    EXPECT_EQ(server.requests().size(), 6u);
}

TEST_F(http_fixture, redirect_methods_and_bodies) {
    static const struct {
        const char* status;
        const char* method_after;
        bool body_after;
    } cases[] = {
        {"303 See Other", "GET", false},
        {"302 Found", "GET", false},
        {"301 Moved Permanently", "GET", false},
        {"307 Temporary Redirect", "POST", true},
        {"308 Permanent Redirect", "POST", true},
    };
    for (const auto& c : cases) {
        net_test::http_server server([&c](const std::string& rq, int) {
            if (rq.find("/from HTTP") != std::string::npos)
                return reply{response(c.status, "redirect-body", "Location: /to\r\n")};
            return ok();
        });
        auto rq = make(url(server.port(), "/from"), "POST");
        const char body[] = "payload";
        // The length 7 leaves out the terminating zero. The same data member later receives the
        // response body.
        rq->data.push(reinterpret_cast<const unsigned char*>(body), 7);
        run(rq);
        auto seen = server.requests();
        ASSERT_EQ(seen.size(), 2u) << c.status;
        EXPECT_EQ(seen[1].substr(0, seen[1].find(' ')), c.method_after) << c.status;
        // Because sent and received bodies share one member, the redirect's body must be kept out
        // of it, or it would be sent on as the payload of the next request.
        EXPECT_EQ(seen[1].find("redirect-body"), std::string::npos) << c.status;
        EXPECT_EQ(seen[1].find("payload") != std::string::npos, c.body_after) << c.status;
        // A request turned into a GET loses its length header together with its body.
        EXPECT_EQ(seen[1].find("Content-Length") != std::string::npos, c.body_after) << c.status;
        EXPECT_EQ(rq->status, 200u);
    }
}

TEST_F(http_fixture, credentials_stay_with_their_host) {
    net_test::http_server server([](const std::string& rq, int) {
        // 2130706433 is 127.0.0.1 written as one number: another host name, the same server.
        if (rq.find("/same HTTP") != std::string::npos)
            return reply{response("302 Found", "", "Location: /other\r\n")};
        if (rq.find("/other HTTP") != std::string::npos && rq.find("2130706433") == std::string::npos) {
            std::string port = rq.substr(rq.find("127.0.0.1:") + 10);
            port = port.substr(0, port.find('/'));
            return reply{response("302 Found", "", "Location: http://2130706433:" + port + "/last\r\n")};
        }
        return ok();
    });
    auto rq = make(url(server.port(), "/same"));
    rq->request_headers["Authorization"] = "Basic eDp5";
    rq->request_headers["Cookie"] = "k=v";
    run(rq);
    auto seen = server.requests();
    // The chain is /same, then /other on the same host, then /last under the other host name, so
    // one run covers keeping and dropping the credentials.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[1].find("Authorization: Basic eDp5"), std::string::npos); // same host: kept
    EXPECT_NE(seen[1].find("Cookie: k=v"), std::string::npos);
    EXPECT_EQ(seen[2].find("Authorization"), std::string::npos); // another host: dropped
    EXPECT_EQ(seen[2].find("Cookie"), std::string::npos);
    EXPECT_EQ(rq->status, 200u);
}

TEST_F(http_fixture, keep_alive_connections_are_reused_for_the_same_server_only) {
    net_test::http_server a([](const std::string&, int) { return ok(); });
    net_test::http_server b([](const std::string&, int) { return ok(); });
    run(make(url(a.port(), "/1")));
    run(make(url(a.port(), "/2")));
    // Two requests over one connection: the second found the first one's connection still open.
    EXPECT_EQ(a.connections(), 1);
    EXPECT_EQ(a.requests().size(), 2u);
    run(make(url(b.port(), "/3"))); // same host, another port
    // The new port needs a connection of its own; sending to the host's open one would have
    // reached the wrong server.
    EXPECT_EQ(b.connections(), 1);
    EXPECT_EQ(b.requests().size(), 1u);
}

// The idle timer of a reused connection must not cut its next response short.
TEST_F(http_fixture, a_reused_connection_is_no_longer_idle) {
    http::http_connection::idle_timeout_ms = 150;
    net_test::http_server server([](const std::string& rq, int) {
        reply r = ok();
        // The 400 ms delay is well over the idle limit of 150 ms, so a timer left running from the
        // first request would fire while this reply is awaited.
        if (rq.find("/slow") != std::string::npos) r.delay_ms = 400;
        return r;
    });
    run(make(url(server.port(), "/fast")));
    auto rq = run(make(url(server.port(), "/slow")));
    // Without this check the test could pass on a fresh connection, where no idle timer had been
    // started.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "ok");
}

TEST_F(http_fixture, a_body_delimited_by_the_close_completes) {
    net_test::http_server server([](const std::string&, int) {
        // The reply has neither a length nor chunks, so only the close tells the client that the
        // body is complete.
        return reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", true};
    });
    auto rq = run(make(url(server.port(), "/c")));
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "until the end");
}

TEST_F(http_fixture, failures) {
    // Status 520 stands for a server that answered with something unusable; status 0, further
    // down, for getting no response at all.
    net_test::http_server bad([](const std::string&, int) { return reply{"NOT HTTP AT ALL\r\n\r\n"}; });
    auto malformed = run(make(url(bad.port(), "/m")));
    EXPECT_EQ(malformed->status, 520u);
    EXPECT_FALSE(malformed->succeeded);

    net_test::http_server cut([](const std::string&, int) {
        // 100 bytes are announced and 5 arrive before the close, so the short body must not pass
        // for a complete one.
        return reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", true};
    });
    EXPECT_EQ(run(make(url(cut.port(), "/cut")))->status, 520u);

    auto refused = run(make(url(net_test::unused_port(), "/r")));
    EXPECT_EQ(refused->status, 0u);
    EXPECT_FALSE(refused->succeeded);

    // The URL has no host to connect to, and the request still has to complete like the others.
    EXPECT_EQ(run(make("http:///nohost"))->status, 0u);
}

TEST_F(http_fixture, a_silent_server_times_out_once) {
    http::http_connection::response_timeout_ms = 200;
    // An empty reply sends nothing, so only the response timeout, cut to 200 ms above, can end the
    // request. run() keeps stepping the queue afterwards and would notice a second completion.
    net_test::http_server server([](const std::string&, int) { return reply{}; });
    auto rq = run(make(url(server.port(), "/silent")));
    EXPECT_EQ(rq->status, 0u);
    EXPECT_FALSE(rq->succeeded);
}

TEST_F(http_fixture, encoded_bodies_are_decoded) {
    static const struct {
        const char* coding;
        bool zlib;
    } cases[] = {{"gzip", false}, {"deflate", true}, {"GZIP", false}};
    // The text shrinks a lot when packed, so a body left undecoded could not be mistaken for it.
    const std::string plain(3000, 'z');
    for (const auto& c : cases) {
        array<unsigned char> packed;
        ASSERT_TRUE(tool::gzip(true, bytes(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()),
                               packed, c.zlib));
        std::string body(reinterpret_cast<const char*>(packed.head()), size_t(packed.size()));
        std::string coding = c.coding;
        // The handler refers to body and coding, which are declared before the server and so
        // outlive it.
        net_test::http_server server([&](const std::string&, int) {
            return ok(body, "Content-Encoding: " + coding + "\r\n");
        });
        auto rq = run(make(url(server.port(), "/z")));
        EXPECT_EQ(body_of(*rq), plain) << c.coding;
        // The header goes once the body is decoded, since it no longer describes the data; a later
        // reader would otherwise try to unpack plain text.
        EXPECT_TRUE(html::find_header(rq->response_headers, "Content-Encoding").is_empty()) << c.coding;
    }
}

TEST_F(http_fixture, https_through_the_tls_stream) {
    net_test::certificate cert = net_test::make_certificate("127.0.0.1");
    std::string trust = net_test::temp_file(cert.cert_pem);
    // The certificate is made for this test, so it has to be trusted before the client connects.
    ASSERT_TRUE(tool::net::set_trust_file(trust.c_str()));
    std::string got;
    net_test::tls_server server(cert, "127.0.0.1", [&](auto write, auto read) {
        // One read may return just part of the request, so reading goes on until the blank line
        // that ends the headers. An empty read leaves the loop, which would otherwise not end.
        while (got.find("\r\n\r\n") == std::string::npos) {
            std::string s = read(4096);
            if (s.empty()) break;
            got += s;
        }
        write(response("200 OK", "secret", "Connection: close\r\n"));
    });
    auto rq = run(make("https://127.0.0.1:" + std::to_string(server.port()) + "/s"));
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "secret");
    EXPECT_EQ(got.substr(0, got.find("\r\n")), "GET https://127.0.0.1:" + std::to_string(server.port()) + "/s HTTP/1.1");
    // The trust file is shared by the whole process and about to be deleted, so the setting is
    // cleared first.
    tool::net::set_trust_file(nullptr);
    unlink(trust.c_str());
}

TEST(pump, without_a_client_the_request_fails_at_once) {
    fake_pump p;
    html::pump::use_internal_http_client = false;
    // With the internal client off and no maker for a system one, the pump has nothing to send
    // with. The maker is kept here and put back at the end.
    auto maker = std::exchange(html::pump::system_client_maker, nullptr);
    handle<html::request> rq(new html::request("http://127.0.0.1/", html::RT_DATA_RAW));
    EXPECT_FALSE(p.send(rq));
    // All bits set, so this failure can be told from the status 0 of a connection that failed.
    EXPECT_EQ(rq->status, 0xFFFFFFFFu);
    EXPECT_TRUE(rq->is_done());
    html::pump::system_client_maker = maker;
}

TEST(request, completion_and_content_types) {
    static const struct {
        unsigned status;
        bool succeeded;
    } statuses[] = {{199, false}, {200, true}, {299, true}, {300, false}};
    for (const auto& s : statuses) {
        html::request rq("http://h/", html::RT_DATA_RAW);
        // The request lives on the stack. A reference of its own keeps the count above zero, so a
        // handle released during the calls does not delete it.
        rq.add_ref();
        // Success is 200 to 299, and the rows sit on either side of both ends.
        rq.done_with_success(s.status);
        EXPECT_EQ(rq.succeeded, s.succeeded) << s.status;
    }
    static const struct {
        int type;
        const char* content_type;
        bool ok;
        const char* encoding;
    } types[] = {
        {html::RT_DATA_HTML, "text/html; charset=UTF-8", true, "UTF-8"},
        {html::RT_DATA_HTML, "application/zip", true, ""},
        {html::RT_DATA_HTML, "application/Zip", false, ""},
        {html::RT_DATA_SCRIPT, "image/png", false, ""},
        {html::RT_DATA_SCRIPT, "application/javascript", true, ""},
        {html::RT_DATA_IMAGE, "", true, ""},
        {html::RT_DATA_IMAGE, nullptr, true, ""},
    };
    // For an image an empty or absent content type is accepted. The encoding comes from the
    // charset parameter and stays empty when there is none.
    for (const auto& t : types) {
        html::request rq("http://h/", t.type);
        rq.add_ref();
        EXPECT_EQ(html::verify_content_type(&rq, t.content_type), t.ok) << t.content_type;
        EXPECT_EQ(rq.encoding, string(t.encoding));
    }
    html::request rq("http://h/a#top", html::RT_DATA_RAW);
    rq.add_ref();
    EXPECT_EQ(rq.effective_url(), string("http://h/a#top"));
    // The content's address replaces the URL, but #top, which belongs to the original request, is
    // carried over to it.
    rq.content_url = "http://h/b";
    EXPECT_EQ(rq.effective_url(), string("http://h/b#top"));
}

} // namespace http_client_test
