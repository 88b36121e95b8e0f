#include <gtest/gtest.h>
#include <sys/resource.h>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdlib>
#include <string>
#include <thread>
#include "fake_pump.h"
// libuv's terminal header names macros that the style values use as unit names.
#undef VMIN
#undef VMAX
#include "html/dom/document.h"
#include "servers.h"
#include "tool/debug.h"
#include "tool/gzip.h"
#include "tool/net/http_client.h"
#include "tool/net/system_http.h"
#include <zlib.h>

namespace system_http_test {

using namespace tool;
using namespace tool::async::test_steps;
using net_test::body_of;
using net_test::reply;
using net_test::response;

namespace {

struct system_http : ::testing::Test {
    net_test::fake_pump pump;
    async::dispatch* d = async::dispatch::local();

    void SetUp() override {
        tool::net::init();
        html::pump::use_internal_http_client = false;
        setup_debug_output(nullptr, nullptr);
        // The tests talk to their own servers only, never through a proxy of the environment.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
    }
    void TearDown() override {
        net_test::drain(d);
        html::osx_inet_client::idle_timeout_ms = 5000;
    }
    std::string url(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
    handle<html::request> run(handle<html::request> rq) { return pump.run(rq); }
    html::osx_inet_client* client() { return static_cast<html::osx_inet_client*>(pump.open_internet()); }
};

reply ok(const std::string& body = "ok", const std::string& headers = "") { return {response("200 OK", body, headers)}; }

std::string request_line(const std::string& rq) { return rq.substr(0, rq.find("\r\n")); }

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// `mib` MiB of zeros as gzip, packed piece by piece: the process never holds them.
std::string packed_zeros(int mib) {
    std::string packed;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return packed;
    static unsigned char zeros[1 << 20], out[1 << 16];
    for (int i = 0; i <= mib; ++i) {
        z.next_in = zeros;
        z.avail_in = i < mib ? sizeof zeros : 0;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            deflate(&z, i < mib ? Z_NO_FLUSH : Z_FINISH);
            packed.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return packed;
}

// The CPU time of the calling thread, in milliseconds.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

TEST_F(system_http, a_get_sends_its_parameters_in_the_query) {
    static const struct {
        const char* path;
        const char* target;
    } cases[] = {
        {"/q", "GET /q?a=1&b=x%20y HTTP/1.1"},
        {"/q?x=1", "GET /q?x=1&a=1&b=x%20y HTTP/1.1"},
    };
    net_test::http_server server([](const std::string&, int) { return ok("body", "X-Tag: t\r\n"); });
    for (const auto& c : cases) {
        auto rq = net_test::make_request(url(server.port(), c.path));
        rq->parameters.push({u"a", u"1"});
        rq->parameters.push({u"b", u"x y"});
        run(rq);
        std::string sent = server.requests().back();
        EXPECT_EQ(request_line(sent), c.target);
        EXPECT_NE(sent.find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos);
        EXPECT_NE(sent.find(std::string("\r\nUser-Agent: ") + html::pump::get_user_agent().c_str() + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(sent.find("Content-Length"), std::string::npos);
        EXPECT_TRUE(rq->succeeded);
        EXPECT_EQ(rq->status, 200u);
        EXPECT_EQ(body_of(*rq), "body");
        EXPECT_EQ(rq->expected_length, 4);
        EXPECT_EQ(html::find_header(rq->response_headers, "X-Tag"), string("t"));
    }
}

TEST_F(system_http, a_post_sends_its_body_with_one_length) {
    net_test::http_server server([](const std::string&, int) { return ok(); });
    auto form = net_test::make_request(url(server.port(), "/form"), "POST");
    form->parameters.push({u"a", u"1"});
    form->parameters.push({u"b", u"x y"});
    run(form);
    std::string sent = server.requests().back();
    EXPECT_EQ(request_line(sent), "POST /form HTTP/1.1");
    EXPECT_NE(sent.find("\r\nContent-Type: application/x-www-form-urlencoded;charset=utf-8\r\n"), std::string::npos);
    EXPECT_EQ(count(sent, "Content-Length"), 1u);
    EXPECT_NE(sent.find("\r\nContent-Length: 11\r\n"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.size() - 15), "\r\n\r\na=1&b=x%20y");
    EXPECT_EQ(body_of(*form), "ok"); // the upload made way for the answer

    // A body larger than a socket write, with a type of its own, goes as it is.
    auto put = net_test::make_request(url(server.port(), "/put"), "PUT");
    std::string big(200000, 'p');
    put->data.push(reinterpret_cast<const unsigned char*>(big.data()), big.size());
    put->request_headers["Content-Type"] = "text/plain";
    put->request_headers["User-Agent"] = "own"; // a requester's own agent stays
    run(put);
    sent = server.requests().back();
    EXPECT_EQ(request_line(sent), "PUT /put HTTP/1.1");
    EXPECT_EQ(count(sent, "User-Agent"), 1u);
    EXPECT_NE(sent.find("\r\nUser-Agent: own\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\r\nContent-Type: text/plain\r\n"), std::string::npos);
    EXPECT_EQ(sent.find("Expect"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), big);
    EXPECT_EQ(put->status, 200u);
}

TEST_F(system_http, after_redirects_the_request_names_the_final_url) {
    net_test::http_server server([](const std::string& rq, int) {
        if (request_line(rq) == "GET /start HTTP/1.1") return reply{response("302 Found", "moved", "Location: /mid\r\n")};
        if (request_line(rq) == "GET /mid HTTP/1.1")
            return reply{response("301 Moved Permanently", "", "Location: /final\r\nX-Mid: 1\r\n")};
        return ok("there");
    });
    auto rq = run(net_test::make_request(url(server.port(), "/start#top")));
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "there"); // the redirects' own bodies are not kept
    EXPECT_EQ(rq->redirect_count, 2);
    EXPECT_EQ(rq->effective_url(), string(url(server.port(), "/final#top").c_str()));
    EXPECT_TRUE(html::find_header(rq->response_headers, "X-Mid").is_empty());
}

TEST_F(system_http, a_content_type_the_request_does_not_take_fails_with_2) {
    net_test::http_server server([](const std::string&, int) {
        return ok(std::string(10000, '<'), "Content-Type: text/html\r\n");
    });
    auto rq = run(net_test::make_request(url(server.port(), "/img"), "GET", html::RT_DATA_IMAGE));
    EXPECT_EQ(rq->status, 2u);
    EXPECT_FALSE(rq->succeeded);
    EXPECT_TRUE(rq->data.is_empty());
    auto fine = run(net_test::make_request(url(server.port(), "/page"), "GET", html::RT_DATA_HTML));
    EXPECT_EQ(fine->status, 200u);
    EXPECT_EQ(fine->mime_type, string("text/html"));
}

TEST_F(system_http, large_bodies_arrive_whole) {
    std::string body;
    for (int i = 0; i < 100000; ++i) body += char('a' + i * 7 % 26);
    std::string chunked;
    for (size_t at = 0; at < body.size(); at += 5000) {
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", std::min<size_t>(5000, body.size() - at));
        chunked += size + body.substr(at, 5000) + "\r\n";
    }
    chunked += "0\r\n\r\n";
    net_test::http_server server([&](const std::string& rq, int) {
        if (request_line(rq) == "GET /chunked HTTP/1.1")
            return reply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked};
        return ok(body);
    });
    for (const char* path : {"/sized", "/chunked"}) {
        auto rq = run(net_test::make_request(url(server.port(), path)));
        EXPECT_EQ(rq->status, 200u) << path;
        EXPECT_TRUE(body_of(*rq) == body) << path;
    }
}

TEST_F(system_http, a_response_without_a_body_completes_with_its_status) {
    static const struct {
        const char* method;
        const char* answer;
        unsigned status;
    } cases[] = {
        {"GET", "HTTP/1.1 204 No Content\r\nX-Tag: t\r\n\r\n", 204},
        {"GET", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Tag: t\r\n\r\n", 200},
        {"HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Tag: t\r\n\r\n", 200},
    };
    for (const auto& c : cases) {
        std::string answer = c.answer;
        net_test::http_server server([&](const std::string&, int) { return reply{answer}; });
        auto rq = run(net_test::make_request(url(server.port(), "/e"), c.method));
        EXPECT_EQ(rq->status, c.status) << c.answer;
        EXPECT_TRUE(rq->succeeded) << c.answer;
        EXPECT_EQ(html::find_header(rq->response_headers, "X-Tag"), string("t")) << c.answer;
        EXPECT_TRUE(rq->data.is_empty());
    }
}

TEST_F(system_http, failures) {
    EXPECT_EQ(run(net_test::make_request("http:///nohost"))->status, 0u);

    auto refused = run(net_test::make_request(url(net_test::unused_port(), "/r")));
    EXPECT_EQ(refused->status, 7u); // libcurl's "could not connect"
    EXPECT_FALSE(refused->succeeded);

    net_test::http_server bad([](const std::string&, int) { return reply{"NOT HTTP AT ALL\r\n\r\n", true}; });
    auto malformed = run(net_test::make_request(url(bad.port(), "/m")));
    EXPECT_FALSE(malformed->succeeded);
    EXPECT_NE(malformed->status, 0u);

    // Certificates are verified: a self-signed one fails the request.
    net_test::certificate cert = net_test::make_certificate("127.0.0.1");
    net_test::tls_server tls(cert, "127.0.0.1", [](auto, auto) {});
    auto untrusted = run(net_test::make_request("https://127.0.0.1:" + std::to_string(tls.port()) + "/s"));
    EXPECT_EQ(untrusted->status, 60u); // libcurl's "peer certificate cannot be authenticated"
    EXPECT_FALSE(untrusted->succeeded);
}

TEST_F(system_http, a_request_names_its_proxy) {
    net_test::http_server proxy([](const std::string&, int) { return ok("via proxy"); });
    auto rq = net_test::make_request("http://far.invalid/page");
    rq->proxy_host = "127.0.0.1";
    rq->proxy_port = proxy.port();
    run(rq);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(request_line(proxy.requests()[0]), "GET http://far.invalid/page HTTP/1.1");
    EXPECT_EQ(body_of(*rq), "via proxy");
}

TEST_F(system_http, transfers_are_counted_and_run_side_by_side) {
    net_test::http_server server([](const std::string&, int) { return ok(); });
    handle<html::request> rqs[3];
    for (auto& rq : rqs) {
        rq = net_test::make_request(url(server.port(), "/p"));
        pump.send(rq);
    }
    EXPECT_EQ(client()->transfers_in_progress(), 3);
    EXPECT_TRUE(step_until(d, [&] { return pump.dispatched.size() == 3; }));
    for (auto& rq : rqs) EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(client()->transfers_in_progress(), 0);

    // After the last transfer the connection is kept a while for the next one.
    run(net_test::make_request(url(server.port(), "/again")));
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_LE(server.connections(), 3);
}

TEST_F(system_http, stop_cancels_the_transfers_of_its_thread) {
    net_test::http_server server([](const std::string&, int) {
        reply r = ok();
        r.delay_ms = 1500;
        return r;
    });
    auto rq = net_test::make_request(url(server.port(), "/slow"));
    pump.send(rq);
    step_until(d, [&] { return server.requests().size() == 1; });
    EXPECT_EQ(client()->transfers_in_progress(), 1);
    client()->stop();
    EXPECT_EQ(client()->transfers_in_progress(), 0);
    EXPECT_TRUE(step_until(d, [&] { return pump.dispatched.size() == 1; }));
    EXPECT_EQ(rq->status, 0u);
    EXPECT_FALSE(rq->succeeded);
}

// Both clients: the system's (the default) and the engine's own.
struct either_client : system_http {
    void use(bool internal) {
        net_test::drain(d);
        html::pump::use_internal_http_client = internal;
        pump.client = nullptr;
    }
    void TearDown() override {
        system_http::TearDown();
        html::request::inflation_floor = size_t(1) << 20;
        html::request::inflation_ratio = 64;
        html::request::document_inflation_limit = size_t(256) << 20;
        html::request::inline_inflation = size_t(256) << 10;
        html::request::inflation_turn = size_t(4) << 20;
    }
};

// A cancelled download stops at once: the server sees its connection closed
// long before the body is sent, and the request is dispatched once, aborted.
TEST_F(either_client, abort_closes_the_connection) {
    for (bool internal : {false, true}) {
        use(internal);
        constexpr size_t body = size_t(50) << 20;
        std::atomic<size_t> sent{0};
        std::atomic<bool> closed{false};
        net_test::tcp_server server([&](auto write, auto read, int) {
            net_test::read_until(read, "\r\n\r\n");
            write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n");
            const std::string chunk(64 << 10, 'x');
            while (sent < body) {
                if (!write(chunk)) {
                    closed = true;
                    return;
                }
                sent += chunk.size();
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // about 12 MB a second
            }
        });
        auto rq = net_test::make_request(url(server.port(), "/big"));
        pump.send(rq);
        ASSERT_TRUE(step_until(d, [&] { return rq->received >= (256u << 10); })) << internal;
        const size_t at_cancel = sent.load();
        rq->cancel();
        EXPECT_EQ(pump.dispatched.size(), 1u);
        EXPECT_EQ(rq->status, 0u);
        EXPECT_TRUE(step_until(d, [&] { return closed.load(); })) << internal;
        EXPECT_LT(sent.load(), body / 2) << internal;
        EXPECT_LT(sent.load() - at_cancel, size_t(4) << 20) << internal << ": sent after the abort";
        for (int i = 0; i < 20; ++i) d->run_posted();
        EXPECT_EQ(pump.dispatched.size(), 1u) << "completes once";
        pump.dispatched.clear();
    }
}

// An encoded body inflates as it arrives, within a bound relative to what was
// received: a bomb fails its request with a message, holding no more than the
// bound meanwhile; a damaged or cut stream fails; a body that is not encoded
// after all stays as received.
TEST_F(either_client, encoded_bodies_inflate_within_their_bound) {
    html::request::inflation_floor = size_t(1) << 20;
    html::request::inflation_ratio = 16;
    auto packed = [](const std::string& plain) {
        array<unsigned char> out;
        EXPECT_TRUE(tool::gzip(true, bytes(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()), out));
        return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
    };
    const std::string bomb = packed_zeros(128);
    std::string text = "<p>";
    for (unsigned i = 0; text.size() < 300000; ++i) text += std::to_string(i * 7919u % 100003u) + ' ';
    const std::string zipped = packed(text);
    std::string damaged = zipped;
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    const std::string cut = zipped.substr(0, zipped.size() - 100);
    const struct {
        const char* name;
        const std::string* body;
        const char* failure; // empty: succeeds
        const std::string* result;
    } cases[] = {
        {"bomb", &bomb, "the response inflates past its bound (", nullptr},
        {"text", &zipped, "", &text},
        {"damaged", &damaged, "damaged", nullptr},
        {"cut", &cut, "cut short", nullptr},
        {"not encoded", &text, "", &text},
    };
    // Inflated on the loop's thread, and on the worker pool past the first KiB.
    for (auto [internal, inline_bytes] : {std::pair{false, SIZE_MAX}, {true, SIZE_MAX}, {false, size_t(1) << 10}, {true, size_t(1) << 10}}) {
        use(internal);
        html::request::inline_inflation = inline_bytes;
        html::request::inflation_turn = size_t(64) << 10;
        for (const auto& c : cases) {
            std::string body = *c.body;
            net_test::http_server server([&](const std::string&, int) {
                return ok(body, "Content-Encoding: gzip\r\nContent-Type: text/plain\r\n");
            });
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            auto rq = run(net_test::make_request(url(server.port(), "/z")));
            getrusage(RUSAGE_SELF, &after);
            std::string what = std::string(c.name) + (internal ? " (engine's client" : " (system's client") +
                               (inline_bytes == SIZE_MAX ? ", inline)" : ", on the worker)");
            EXPECT_NE(std::string(rq->failure.c_str()).find(c.failure), std::string::npos) << what << ": " << rq->failure.c_str();
            EXPECT_EQ(rq->succeeded, !*c.failure) << what;
            if (c.result) EXPECT_EQ(body_of(*rq), *c.result) << what;
            else EXPECT_EQ(rq->data.size(), 0) << what;
            EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 48 << 10) << what << ": KiB more at the peak";
            pump.dispatched.clear();
        }
    }
}

// The responses a document has on the way share one bound: while one is
// half in, another that would take them past it fails; the first, alone
// within it, completes.
TEST_F(either_client, a_document_s_responses_share_a_bound) {
    html::request::document_inflation_limit = 400 << 10;
    std::string text;
    for (unsigned i = 0; text.size() < (300u << 10); ++i) text += std::to_string(i * 7919u % 100003u) + ' ';
    array<unsigned char> out;
    ASSERT_TRUE(tool::gzip(true, bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size()), out));
    const std::string zipped(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                             std::to_string(zipped.size()) + "\r\n\r\n";
    for (bool internal : {false, true}) {
        use(internal);
        std::atomic<bool> go_on{false};
        net_test::tcp_server slow([&](auto write, auto read, int) {
            net_test::read_until(read, "\r\n\r\n");
            write(head + zipped.substr(0, zipped.size() * 3 / 4));
            for (int i = 0; i < 500 && !go_on; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            write(zipped.substr(zipped.size() * 3 / 4));
        });
        net_test::http_server whole([&](const std::string&, int) { return ok(zipped, "Content-Encoding: gzip\r\n"); });
        tool::handle<html::document> doc = new html::document(tool::string("http://127.0.0.1/"));
        auto first = net_test::make_request(url(slow.port(), "/first"));
        first->element = doc.get();
        pump.send(first);
        ASSERT_TRUE(step_until(d, [&] { return first->data.size() > (200 << 10); })) << internal;
        auto second = net_test::make_request(url(whole.port(), "/second"));
        second->element = doc.get();
        run(second);
        EXPECT_NE(std::string(second->failure.c_str()).find("the document's responses inflate past 400 KiB"),
                  std::string::npos)
            << internal << ": " << second->failure.c_str();
        go_on = true;
        EXPECT_TRUE(step_until(d, [&] { return first->is_done(); })) << internal;
        EXPECT_TRUE(first->succeeded) << internal << ": " << first->failure.c_str();
        EXPECT_EQ(body_of(*first), text) << internal;
        EXPECT_EQ(doc->decoded_in_flight, 0u) << internal;
        pump.dispatched.clear();
    }
}

// A body that inflates far past what was sent (32 MiB from 32 KiB) does so on the worker pool:
// no turn of the loop spends long on it, by the loop thread's own CPU time,
// and the body arrives whole.
TEST_F(either_client, a_large_body_inflates_beside_the_loop) {
    html::request::inflation_ratio = 2048;
    constexpr size_t size = size_t(32) << 20;
    const std::string zipped = packed_zeros(32);
    for (bool internal : {false, true}) {
        use(internal);
        net_test::http_server server([&](const std::string&, int) { return ok(zipped, "Content-Encoding: gzip\r\n"); });
        auto rq = net_test::make_request(url(server.port(), "/zeros"));
        pump.send(rq);
        double longest = 0;
        for (int i = 0; i < 20000 && pump.dispatched.empty(); ++i) {
            double t0 = thread_cpu_ms();
            d->run_posted();
            longest = std::max(longest, thread_cpu_ms() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(pump.dispatched.size(), 1u) << internal;
        EXPECT_TRUE(rq->succeeded) << internal << ": " << rq->failure.c_str();
        ASSERT_EQ(size_t(rq->data.size()), size) << internal;
        EXPECT_EQ(std::count(rq->data.begin(), rq->data.end(), 0), std::ptrdiff_t(size)) << internal;
        EXPECT_LT(longest, 150.0) << internal << ": ms of the loop thread's CPU in one turn";
        rq->data.clear();
        pump.dispatched.clear();
    }
}

// A request given up while the worker inflates its body completes once, at
// once, and the worker's turn ends without it.
TEST_F(either_client, a_request_given_up_during_a_turn) {
    html::request::inflation_ratio = 4096;
    const std::string zipped = packed_zeros(512);
    for (bool internal : {false, true}) {
        use(internal);
        net_test::http_server server([&](const std::string&, int) { return ok(zipped, "Content-Encoding: gzip\r\n"); });
        for (bool cancel : {true, false}) {
            auto rq = net_test::make_request(url(server.port(), "/zeros"));
            tool::handle<html::document> doc = new html::document(tool::string("http://127.0.0.1/"));
            rq->element = doc.get();
            pump.send(rq);
            ASSERT_TRUE(step_until(d, [&] { return doc->decoded_in_flight > html::request::inline_inflation; }));
            if (cancel) rq->cancel();
            else rq->response_restarts(); // a redirect's body dropped
            EXPECT_EQ(doc->decoded_in_flight, 0u) << internal;
            EXPECT_EQ(rq->data.size(), 0) << internal;
            if (cancel) EXPECT_EQ(pump.dispatched.size(), 1u) << internal;
            else rq->cancel();
            for (int i = 0; i < 50; ++i) d->run_posted();
            EXPECT_EQ(pump.dispatched.size(), 1u) << internal;
            EXPECT_EQ(doc->decoded_in_flight, 0u) << internal;
            pump.dispatched.clear();
        }
    }
}

} // namespace system_http_test
