/*
 * Sends real requests over loopback to servers started inside the test process, then checks what
 * went over the wire and what the request holds afterwards. A fake pump takes the engine's place:
 * a test sends a request, turns its thread's event loop until the pump lists the request as
 * dispatched, and reads status, headers and data. The first fixture works with the system's client
 * alone, the second repeats a test body over that client and the engine's own. Tuning values are
 * static members shared by the whole process, so tests shrink them to force a path and the
 * teardown puts them back.
 */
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
#include "tool/coding_samples.h"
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

// Ties one fake pump to the event loop of the test's own thread. Transfers advance only while that
// loop is turned, by run() or by the stepping calls, so a test decides how far a request gets
// before it looks.
struct system_http : ::testing::Test {
    net_test::fake_pump pump;
    async::dispatch* d = async::dispatch::local();

    void SetUp() override {
        tool::net::init();
        // client() casts to the system's client without a check, so the flag has to be false
        // before the pump opens one.
        html::pump::use_internal_http_client = false;
        setup_debug_output(nullptr, nullptr);
        // The tests talk to their own servers only, never through a proxy of the environment.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
    }
    void TearDown() override {
        // Transfers still under way are drained first, so none of them meets the restored values
        // halfway. The resets matter because the values are static: a slice of 0 µs left behind
        // would slow the next test down to a piece a turn.
        net_test::drain(d);
        html::osx_inet_client::idle_timeout_ms = 5000;
        html::osx_inet_client::receive_slice_us = 8000;
        html::request::inline_inflation = size_t(256) << 10;
    }
    // Adds no slash of its own, so `path` has to begin with one.
    std::string url(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
    handle<html::request> run(handle<html::request> rq) { return pump.run(rq); }
    // The cast is unchecked and holds only while the pump's client is the system's, which SetUp's
    // flag arranges.
    html::osx_inet_client* client() { return static_cast<html::osx_inet_client*>(pump.open_internet()); }
};

// `headers` is a run of whole lines, each with its own "\r\n", as the callers pass them.
reply ok(const std::string& body = "ok", const std::string& headers = "") { return {response("200 OK", body, headers)}; }

std::string request_line(const std::string& rq) { return rq.substr(0, rq.find("\r\n")); }

// The search resumes one character after a hit, not after the whole match, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// `mib` MiB of zeros as gzip, packed piece by piece: the process never holds them.
std::string packed_zeros(int mib) {
    std::string packed;
    z_stream z{};
    // A window of 15 bits plus 16 tells zlib to write a gzip header and trailer in place of its
    // own.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return packed;
    static unsigned char zeros[1 << 20], out[1 << 16];
    // Runs `mib` + 1 times: the first `mib` rounds feed 1 MiB of zeros each, and the last feeds
    // nothing and asks zlib to finish, which writes out what it still holds and the gzip trailer.
    for (int i = 0; i <= mib; ++i) {
        z.next_in = zeros;
        z.avail_in = i < mib ? sizeof zeros : 0;
        // A completely filled output buffer may mean that zlib has more to give, so the call is
        // repeated until some room is left over. Stopping after one call could lose packed bytes.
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
    // This clock stands still while the thread sleeps or waits for a processor, so it measures
    // work and not delay. For example, 2 s and 5,000,000 ns make 2005 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

TEST_F(system_http, a_get_sends_its_parameters_in_the_query) {
    // The second path already has a query, so the parameters must join it with "&" and not start
    // another with "?". A space goes out as %20.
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
        // The last request the server recorded is this one, since run() returns only once the
        // request is through and the cases go one after another.
        std::string sent = server.requests().back();
        EXPECT_EQ(request_line(sent), c.target);
        EXPECT_NE(sent.find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos);
        EXPECT_NE(sent.find(std::string("\r\nUser-Agent: ") + html::pump::get_user_agent().c_str() + "\r\n"),
                  std::string::npos);
        // The parameters travel in the URL, so there is no body and no length to announce.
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
    // The encoded form is "a=1", "&" and "b=x%20y": 3 + 1 + 7 = 11 bytes.
    EXPECT_NE(sent.find("\r\nContent-Length: 11\r\n"), std::string::npos);
    // The last 15 bytes are the 4 of the blank line and the 11 of the form, so the check also
    // shows that nothing follows the body.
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
    // libcurl can announce a large upload with "Expect: 100-continue" and hold the body back for
    // an interim answer, which would delay the upload.
    EXPECT_EQ(sent.find("Expect"), std::string::npos);
    // Skipping the 4 bytes of the blank line leaves the whole body, so equality rules out lost,
    // repeated and trailing bytes alike.
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), big);
    EXPECT_EQ(put->status, 200u);
}

TEST_F(system_http, after_redirects_the_request_names_the_final_url) {
    // Answers by the exact request line. A fragment sent along with "/start" would miss the first
    // comparison and get the final answer at once, leaving the redirect count at 0.
    net_test::http_server server([](const std::string& rq, int) {
        if (request_line(rq) == "GET /start HTTP/1.1") return reply{response("302 Found", "moved", "Location: /mid\r\n")};
        if (request_line(rq) == "GET /mid HTTP/1.1")
            return reply{response("301 Moved Permanently", "", "Location: /final\r\nX-Mid: 1\r\n")};
        return ok("there");
    });
    auto rq = run(net_test::make_request(url(server.port(), "/start#top")));
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(body_of(*rq), "there"); // the redirects' own bodies are not kept
    // One hop from /start to /mid and one from /mid to /final.
    EXPECT_EQ(rq->redirect_count, 2);
    // Neither Location has a fragment, so the "#top" of the first URL is carried over to the last.
    EXPECT_EQ(rq->effective_url(), string(url(server.port(), "/final#top").c_str()));
    // Only the final response's headers may remain; X-Mid came with the second redirect.
    EXPECT_TRUE(html::find_header(rq->response_headers, "X-Mid").is_empty());
}

TEST_F(system_http, a_content_type_the_request_does_not_take_fails_with_2) {
    net_test::http_server server([](const std::string&, int) {
        return ok(std::string(10000, '<'), "Content-Type: text/html\r\n");
    });
    // The server answers 200, but an image was asked for and text/html came. The request ends with
    // 2, which is no HTTP status, and keeps none of the 10000 bytes.
    auto rq = run(net_test::make_request(url(server.port(), "/img"), "GET", html::RT_DATA_IMAGE));
    EXPECT_EQ(rq->status, 2u);
    EXPECT_FALSE(rq->succeeded);
    EXPECT_TRUE(rq->data.is_empty());
    // The same answer passes for a request that takes HTML, so the failure above comes from the
    // type asked for and not from the response.
    auto fine = run(net_test::make_request(url(server.port(), "/page"), "GET", html::RT_DATA_HTML));
    EXPECT_EQ(fine->status, 200u);
    EXPECT_EQ(fine->mime_type, string("text/html"));
}

TEST_F(system_http, large_bodies_arrive_whole) {
    std::string body;
    // The remainder is taken before 'a' is added: i = 4 gives 28 % 26 = 2, so 'c'. Neighbouring
    // letters differ, so a lost or doubled byte shifts the rest and shows.
    for (int i = 0; i < 100000; ++i) body += char('a' + i * 7 % 26);
    std::string chunked;
    for (size_t at = 0; at < body.size(); at += 5000) {
        char size[16];
        // Chunk sizes are written in hexadecimal: 5000 becomes "1388". The 100000 bytes make 20
        // such chunks, and the minimum would shorten a last partial one.
        snprintf(size, sizeof size, "%zx\r\n", std::min<size_t>(5000, body.size() - at));
        chunked += size + body.substr(at, 5000) + "\r\n";
    }
    // A chunk of size 0 ends the body; without it the client could not tell that the response is
    // complete.
    chunked += "0\r\n\r\n";
    // The handler refers to `body` and `chunked`, which are declared before the server and so
    // outlive it.
    net_test::http_server server([&](const std::string& rq, int) {
        if (request_line(rq) == "GET /chunked HTTP/1.1")
            return reply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked};
        return ok(body);
    });
    for (const char* path : {"/sized", "/chunked"}) {
        auto rq = run(net_test::make_request(url(server.port(), path)));
        EXPECT_EQ(rq->status, 200u) << path;
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two bodies of
        // 100000 characters.
        EXPECT_TRUE(body_of(*rq) == body) << path;
    }
}

// A body read a slice of a turn at a time (here a piece a turn) arrives whole
// and in order over many turns of the loop, as sent or gzip-encoded (its
// blocks handed to the inflating worker as they fill).
TEST_F(system_http, a_body_read_in_slices_arrives_whole_and_in_order) {
    std::string body(size_t(3) << 20, ' '); // letters at random: it packs to more than a few pieces
    unsigned x = 1;
    // A linear congruential generator; the unsigned product wraps, which is well defined. The
    // shift drops the low bits, which repeat after short periods. The first step gives 1103527590,
    // shifted 16838, remainder 16, so the body begins with 'q'.
    for (char& c : body) c = char('a' + ((x = x * 1103515245u + 12345u) >> 16) % 26);
    const std::string zipped = coding_samples::gzip(body);
    net_test::http_server server([&](const std::string& rq, int) {
        return rq.find("GET /gz ") == 0 ? ok(zipped, "Content-Encoding: gzip\r\n") : ok(body);
    });
    html::osx_inet_client::receive_slice_us = 0;
    // With only 1 KiB left to the loop's thread, nearly the whole of the gzip body goes through
    // the worker.
    html::request::inline_inflation = 1 << 10;
    for (const char* path : {"/plain", "/gz"}) {
        auto rq = net_test::make_request(url(server.port(), path));
        pump.send(rq);
        int turns = 0;
        size_t had = 0;
        ASSERT_TRUE(step_until(d, [&] {
            // Counts the checks at which more bytes had come in since the one before. A body taken
            // in one go would count once, so a count above 8 shows that the loop got its turns in
            // between.
            turns += rq->received != had;
            had = rq->received;
            return !pump.dispatched.empty();
        })) << path;
        EXPECT_TRUE(rq->succeeded) << path << ": " << rq->failure.c_str();
        EXPECT_TRUE(body_of(*rq) == body) << path << ": " << rq->data.size() << " bytes";
        EXPECT_GT(turns, 8) << path << ": turns that received";
        // The wait ends when this list is not empty, so an entry left from the first path would
        // end the second wait before anything had arrived.
        pump.dispatched.clear();
    }
}

TEST_F(system_http, a_response_without_a_body_completes_with_its_status) {
    // The three ways to have no body: a status that forbids one, a length of 0, and HEAD, whose
    // answer announces 10 bytes that never follow. Waiting for those 10 would hang the request.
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
    // Without a host there is nothing to connect to; the status stays 0, unlike the libcurl codes
    // below.
    EXPECT_EQ(run(net_test::make_request("http:///nohost"))->status, 0u);

    auto refused = run(net_test::make_request(url(net_test::unused_port(), "/r")));
    EXPECT_EQ(refused->status, 7u); // libcurl's "could not connect"
    EXPECT_FALSE(refused->succeeded);

    net_test::http_server bad([](const std::string&, int) { return reply{"NOT HTTP AT ALL\r\n\r\n", true}; });
    auto malformed = run(net_test::make_request(url(bad.port(), "/m")));
    EXPECT_FALSE(malformed->succeeded);
    // Any code other than 0 will do; which one a malformed answer gets is left open.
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
    // Names under .invalid are reserved and never resolve, so an answer can only have come through
    // the proxy.
    auto rq = net_test::make_request("http://far.invalid/page");
    rq->proxy_host = "127.0.0.1";
    rq->proxy_port = proxy.port();
    run(rq);
    ASSERT_EQ(proxy.requests().size(), 1u);
    // A proxy is sent the whole URL in the request line where a server would get only the path, as
    // it has to learn the host from it.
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
    // The loop has not turned since the sends, so the three are counted from the moment they start
    // and none can have ended yet.
    EXPECT_EQ(client()->transfers_in_progress(), 3);
    EXPECT_TRUE(step_until(d, [&] { return pump.dispatched.size() == 3; }));
    for (auto& rq : rqs) EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(client()->transfers_in_progress(), 0);

    // After the last transfer the connection is kept a while for the next one.
    run(net_test::make_request(url(server.port(), "/again")));
    // Three side by side and one after them. At most three connections for four requests means
    // that at least one connection was used again.
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_LE(server.connections(), 3);
}

TEST_F(system_http, stop_cancels_the_transfers_of_its_thread) {
    net_test::http_server server([](const std::string&, int) {
        reply r = ok();
        // Holds the answer back for 1.5 s, so that stop() finds the transfer still waiting.
        r.delay_ms = 1500;
        return r;
    });
    auto rq = net_test::make_request(url(server.port(), "/slow"));
    pump.send(rq);
    // Waits until the server has the request, so what is stopped is a transfer in progress and not
    // one still connecting.
    step_until(d, [&] { return server.requests().size() == 1; });
    EXPECT_EQ(client()->transfers_in_progress(), 1);
    client()->stop();
    // The count falls to 0 within stop() itself; the request may be dispatched later, in a further
    // turn of the loop. It still has to be dispatched, or its owner would wait for good.
    EXPECT_EQ(client()->transfers_in_progress(), 0);
    EXPECT_TRUE(step_until(d, [&] { return pump.dispatched.size() == 1; }));
    EXPECT_EQ(rq->status, 0u);
    EXPECT_FALSE(rq->succeeded);
}

// Both clients: the system's (the default) and the engine's own.
struct either_client : system_http {
    void use(bool internal) {
        // What the earlier client has under way ends before the switch. The pump's client is
        // dropped last, as the pump would otherwise go on using one of the other kind.
        net_test::drain(d);
        html::pump::use_internal_http_client = internal;
        pump.client = nullptr;
    }
    void TearDown() override {
        // The base class drains the loop first, so the static limits below change only when no
        // transfer is left to read them.
        system_http::TearDown();
        html::request::lower_trust_budget = size_t(256) << 20;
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
        // Written by the server's thread and read by the test's, hence atomic. Both are declared
        // before the server, whose handler refers to them.
        std::atomic<size_t> sent{0};
        std::atomic<bool> closed{false};
        net_test::tcp_server server([&](auto write, auto read, int) {
            net_test::read_until(read, "\r\n\r\n");
            write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n");
            const std::string chunk(64 << 10, 'x');
            // 64 KiB every 5 ms makes 800 chunks and about 4 s for the 50 MiB, leaving ample time
            // to cancel in the middle. A failed write is how the server learns that the client has
            // hung up.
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
        // Waits for 256 KiB, so the cancel falls into a body that is already flowing.
        ASSERT_TRUE(step_until(d, [&] { return rq->received >= (256u << 10); })) << internal;
        const size_t at_cancel = sent.load();
        rq->cancel();
        // cancel() dispatches the request before it returns; no turn of the loop is needed.
        EXPECT_EQ(pump.dispatched.size(), 1u);
        EXPECT_EQ(rq->status, 0u);
        EXPECT_TRUE(step_until(d, [&] { return closed.load(); })) << internal;
        EXPECT_LT(sent.load(), body / 2) << internal;
        // 4 MiB is 64 chunks, or about 320 ms of sending: room for what the sockets buffer before
        // the server notices the close.
        EXPECT_LT(sent.load() - at_cancel, size_t(4) << 20) << internal << ": sent after the abort";
        // Gives a late completion twenty turns in which to show up as a second dispatch.
        for (int i = 0; i < 20; ++i) d->run_posted();
        EXPECT_EQ(pump.dispatched.size(), 1u) << "completes once";
        pump.dispatched.clear();
    }
}

// An encoded body decodes as it arrives, in every form servers send, or
// fails with a message that says why: never a success with encoded bytes. A
// request of lower trust stops at its budget, holding no more than that
// meanwhile; the application's own reads the same body whole.
TEST_F(either_client, encoded_bodies_decode_or_fail_clearly) {
    html::request::lower_trust_budget = size_t(8) << 20;
    using coding_samples::encoded;
    const std::string text = coding_samples::text(300000), half = text.substr(0, 123457), rest = text.substr(123457);
    // Each row has 36 bytes, so the loop stops at 138889 rows or 5,000,004 bytes. That is within
    // the 8 MiB budget: a high packing ratio alone must not fail a request.
    std::string row_csv; // a repeated row: 5 MB from a few KB
    while (row_csv.size() < 5000000) row_csv += "2024-01-01,alpha,beta,gamma,12.5,17\n";
    const std::string zeros = packed_zeros(32), gz = encoded("gzip", text);
    std::string damaged = gz;
    // The gzip trailer is 4 bytes of CRC and 4 of length, so the eighth byte from the end is the
    // first of the CRC. The data itself inflates without error and only the final check can
    // notice.
    damaged[damaged.size() - 8] ^= 0x55; // its check sum
    // `failure` and `result` together choose the checks: a text to compare with, a message to
    // expect, or, with neither, just the size of the 32 MiB of zeros.
    const struct {
        const char* name;
        const char* coding;
        std::string body;
        bool lower_trust;
        const char* failure; // empty: succeeds with `result`
        const std::string* result;
    } cases[] = {
        {"gzip", "gzip", gz, true, "", &text},
        {"two gzip members", "gzip", encoded("gzip", half) + encoded("gzip", rest), true, "", &text},
        {"junk after gzip", "gzip", gz + "JUNK", true, "", &text},
        {"zlib deflate", "deflate", encoded("zlib", text), true, "", &text},
        {"raw deflate", "deflate", encoded("raw", text), true, "", &text},
        {"br", "br", encoded("br", text), true, "", &text},
        {"zstd", "zstd", encoded("zstd", text), true, "", &text},
        {"gzip, gzip", "gzip, gzip", encoded("gzip", gz), true, "", &text},
        {"deflate, zstd", "Deflate, ZSTD", encoded("zstd", encoded("zlib", text)), true, "", &text},
        {"a repeated row", "gzip", encoded("gzip", row_csv), true, "", &row_csv},
        {"32 MiB of zeros, lower trust", "gzip", zeros, true, "the document's responses hold more than 8192 KiB in all", nullptr},
        {"32 MiB of zeros, local", "gzip", zeros, false, "", nullptr},
        {"compress", "compress", gz, true, "the response's content coding \"compress\" cannot be decoded", nullptr},
        {"gzip as br", "br", gz, true, "the response's encoded content (br) is damaged", nullptr},
        {"gzip as zstd", "zstd", gz, true, "the response's encoded content (zstd) is damaged", nullptr},
        {"one layer as two", "gzip, gzip", gz, true, "the response's encoded content (gzip, gzip) is damaged", nullptr},
        {"plain as gzip", "gzip", text, false, "the response's encoded content (gzip) is damaged", nullptr},
        {"damaged", "gzip", damaged, true, "the response's encoded content (gzip) is damaged", nullptr},
        {"cut", "gzip", gz.substr(0, gz.size() - 100), true, "the response's encoded content (gzip) is cut short", nullptr},
    };
    // Decoded on the loop's thread, and on the worker pool past the first KiB.
    for (auto [internal, inline_bytes] : {std::pair{false, SIZE_MAX}, {true, SIZE_MAX}, {false, size_t(1) << 10}, {true, size_t(1) << 10}}) {
        use(internal);
        // SIZE_MAX is a limit no body reaches, so such a round decodes entirely on the loop's
        // thread. The rounds with 1 KiB send the same cases to the worker, and both must give the
        // same results.
        html::request::inline_inflation = inline_bytes;
        html::request::inflation_turn = size_t(64) << 10;
        for (const auto& c : cases) {
            const std::string head = std::string("Content-Encoding: ") + c.coding + "\r\nContent-Type: text/plain\r\n";
            net_test::http_server server([&](const std::string&, int) { return ok(c.body, head); });
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            auto rq = net_test::make_request(url(server.port(), "/z"));
            // This is what makes the request one of lower trust; the cases that skip it are not
            // held to the 8 MiB.
            if (c.lower_trust) rq->features_cap = 0;
            run(rq);
            getrusage(RUSAGE_SELF, &after);
            std::string what = std::string(c.name) + (internal ? " (engine's client" : " (system's client") +
                               (inline_bytes == SIZE_MAX ? ", inline)" : ", on the worker)");
            EXPECT_EQ(rq->failure.c_str(), std::string(c.failure)) << what;
            EXPECT_EQ(rq->succeeded, !*c.failure) << what;
            if (c.result) EXPECT_TRUE(body_of(*rq) == *c.result) << what << ": " << rq->data.size() << " bytes";
            else if (*c.failure) EXPECT_EQ(rq->data.size(), 0) << what;
            else EXPECT_EQ(size_t(rq->data.size()), size_t(32) << 20) << what;
            // After a success the data is plain, so the header is gone and nobody decodes twice.
            // After a failure it stays and names the coding that could not be handled.
            if (*c.failure) EXPECT_NE(html::find_header(rq->response_headers, "Content-Encoding"), string()) << what;
            else EXPECT_EQ(html::find_header(rq->response_headers, "Content-Encoding"), string()) << what;
            // ru_maxrss is the highest use of the process so far and never falls, so the
            // difference shows only growth past the earlier peak. The limit, 48 << 10 = 49152 KiB,
            // is 48 MiB.
            if (c.lower_trust) EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 48 << 10) << what << ": KiB more at the peak";
            rq->data.clear();
            pump.dispatched.clear();
        }
    }
}

// The responses a document of lower trust has on the way or keeps share one
// budget, decoded or as received: while one is half in, another that would
// take them past it fails; the first, alone within it, completes, and counts
// while its request holds it. A local document's read what they ask for.
TEST_F(either_client, a_document_s_responses_share_a_budget) {
    html::request::lower_trust_budget = 400 << 10;
    std::string text;
    // Changing numbers ("0 7919 15838 ...") pack far less well than a repeated row, so three
    // quarters of the packed bytes inflate to well over the 200 KiB awaited below. The text ends
    // just past 300 KiB, within the 400 KiB budget when alone.
    for (unsigned i = 0; text.size() < (300u << 10); ++i) text += std::to_string(i * 7919u % 100003u) + ' ';
    const std::string zipped = coding_samples::gzip(text);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                             std::to_string(zipped.size()) + "\r\n\r\n";
    for (bool internal : {false, true}) {
        for (const char* origin : {"http://127.0.0.1/", "file:///tmp/app.htm"}) {
            const bool local = origin[0] == 'f';
            std::string what = std::string(internal ? "engine's client, " : "system's client, ") + origin;
            use(internal);
            std::atomic<bool> go_on{false};
            net_test::tcp_server slow([&](auto write, auto read, int) {
                net_test::read_until(read, "\r\n\r\n");
                write(head + zipped.substr(0, zipped.size() * 3 / 4));
                // Holds back the last quarter until the test allows it. The wait ends after 500
                // rounds of 10 ms, about 5 s, so an assertion that leaves the test early cannot
                // keep this thread looping for good.
                for (int i = 0; i < 500 && !go_on; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                write(zipped.substr(zipped.size() * 3 / 4));
            });
            // Sends the text unencoded, so the budget is also tested with bytes counted as
            // received.
            net_test::http_server whole([&](const std::string&, int) { return ok(text); });
            tool::handle<html::document> doc = new html::document(tool::string(origin));
            auto first = net_test::make_request(url(slow.port(), "/first"));
            first->element = doc.get();
            pump.send(first);
            // With more than 200 KiB held by the first request, the 300 KiB of the second would
            // make over 500 KiB and pass the limit of 400.
            ASSERT_TRUE(step_until(d, [&] { return first->data.size() > (200 << 10); })) << what;
            auto second = net_test::make_request(url(whole.port(), "/second"));
            second->element = doc.get();
            run(second);
            EXPECT_EQ(second->failure.c_str(), std::string(local ? "" : "the document's responses hold more than 400 KiB in all")) << what;
            if (local) EXPECT_EQ(body_of(*second), text) << what;
            go_on = true;
            EXPECT_TRUE(step_until(d, [&] { return first->is_done(); })) << what;
            EXPECT_TRUE(first->succeeded) << what << ": " << first->failure.c_str();
            EXPECT_EQ(body_of(*first), text) << what;
            // Only the first request's text is still counted: the failed second one has given back
            // its share. For a local document nothing is counted at all.
            EXPECT_EQ(doc->decoded_held, local ? 0u : text.size()) << what;
            pump.dispatched.clear();
        }
    }
}

// A body that inflates far past what was sent (32 MiB from 32 KiB) does so on the worker pool:
// no turn of the loop spends long on it, by the loop thread's own CPU time,
// and the body arrives whole.
TEST_F(either_client, a_large_body_inflates_beside_the_loop) {
    constexpr size_t size = size_t(32) << 20;
    const std::string zipped = packed_zeros(32);
    for (bool internal : {false, true}) {
        use(internal);
        net_test::http_server server([&](const std::string&, int) { return ok(zipped, "Content-Encoding: gzip\r\n"); });
        auto rq = net_test::make_request(url(server.port(), "/zeros"));
        pump.send(rq);
        double longest = 0;
        // Turns the loop by hand so that each turn can be timed. The bound of 20000 turns, at
        // least 20 s with the pauses, ends the test if the request never completes.
        for (int i = 0; i < 20000 && pump.dispatched.empty(); ++i) {
            double t0 = thread_cpu_ms();
            d->run_posted();
            // Only the work inside run_posted() is measured, and the pause comes after it.
            // Inflating 32 MiB on this thread would show up here as one long turn.
            longest = std::max(longest, thread_cpu_ms() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(pump.dispatched.size(), 1u) << internal;
        EXPECT_TRUE(rq->succeeded) << internal << ": " << rq->failure.c_str();
        ASSERT_EQ(size_t(rq->data.size()), size) << internal;
        // With the size checked just above, as many zeros as bytes means that the whole content is
        // right.
        EXPECT_EQ(std::count(rq->data.begin(), rq->data.end(), 0), std::ptrdiff_t(size)) << internal;
        EXPECT_LT(longest, 150.0) << internal << ": ms of the loop thread's CPU in one turn";
        rq->data.clear();
        pump.dispatched.clear();
    }
}

// A request given up while the worker inflates its body completes once, at
// once, and the worker's turn ends without it.
TEST_F(either_client, a_request_given_up_during_a_turn) {
    // 512 MiB takes long enough to inflate that the request can be given up while the worker is
    // still busy.
    const std::string zipped = packed_zeros(512);
    for (bool internal : {false, true}) {
        use(internal);
        net_test::http_server server([&](const std::string&, int) { return ok(zipped, "Content-Encoding: gzip\r\n"); });
        for (bool cancel : {true, false}) {
            auto rq = net_test::make_request(url(server.port(), "/zeros"));
            tool::handle<html::document> doc = new html::document(tool::string("http://127.0.0.1/"));
            rq->element = doc.get();
            pump.send(rq);
            // Once the document holds more than the loop's thread decodes by itself, the rest is
            // the worker's, so the request is now given up during its work.
            ASSERT_TRUE(step_until(d, [&] { return doc->decoded_held > html::request::inline_inflation; }));
            if (cancel) rq->cancel();
            else rq->response_restarts(); // a redirect's body dropped
            EXPECT_EQ(doc->decoded_held, 0u) << internal;
            EXPECT_EQ(rq->data.size(), 0) << internal;
            if (cancel) EXPECT_EQ(pump.dispatched.size(), 1u) << internal;
            else rq->cancel();
            // Gives a result the worker posts late fifty turns to arrive. It must add no data to
            // the document's count and cause no second dispatch.
            for (int i = 0; i < 50; ++i) d->run_posted();
            EXPECT_EQ(pump.dispatched.size(), 1u) << internal;
            EXPECT_EQ(doc->decoded_held, 0u) << internal;
            pump.dispatched.clear();
        }
    }
}

} // namespace system_http_test
