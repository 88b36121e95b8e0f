/*
 * Runs a TLS client connection against small servers in the same process and checks the bytes
 * exchanged, the error codes and the debug messages. A test puts a certificate in the trust file
 * or leaves it out, connects, and steps the loop until the client reports its close; only then
 * does it read what the client recorded. The trust file and the captured debug text are shared by
 * the whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "servers.h"
#include "tool/async/dispatch.h"
#include "tool/async/pipe_connection.h"
#include "tool/async/stepping.h"
#include "tool/debug.h"
#include "tool/net/http_client.h"
#include "tool/net/tls.h"

using namespace tool;
using namespace tool::async;
using namespace tool::async::test_steps;

namespace {

std::u16string debug_text;

// Appends to what is there, so a search also finds a phrase that was delivered over several calls.
void capture(void*, unsigned, unsigned, const char16_t* text, unsigned length) { debug_text.append(text, length); }

bool debug_has(const char* what) {
    std::u16string w;
    // Widens byte by byte, which is right for ASCII phrases only.
    for (const char* p = what; *p; ++p) w += char16_t(*p);
    return debug_text.find(w) != std::u16string::npos;
}

// Records each callback for the test to read after the close, and plays the client's part of the
// exchange.
struct client : pipe_connection {
    using pipe_connection::pipe_connection;
    std::string received;
    std::vector<int> errors;
    bool connected = false, closed = false;
    void handle_connect() override { connected = true; }
    void handle_read(bytes data) override {
        received.append(reinterpret_cast<const char*>(data.start), data.length);
        // Compares all that has arrived so far, so a greeting split over several reads still
        // counts. The server sends nothing more until it has the reply, so the text is exactly
        // "hello" at one point and "ping" goes out once.
        if (received == "hello") send(bytes(reinterpret_cast<const unsigned char*>("ping"), 4));
    }
    void handle_error(int code) override { errors.push_back(code); }
    void handle_close() override { closed = true; }
};

struct tls_fixture : ::testing::Test {
    net_test::certificate cert;
    std::string trust_path;
    void SetUp() override {
        tool::net::init();
        debug_text.clear();
        setup_debug_output(nullptr, capture);
    }
    void TearDown() override {
        if (!trust_path.empty()) unlink(trust_path.c_str());
        // Drops the process-wide trust file, so a later test does not accept this test's
        // certificate.
        tool::net::set_trust_file(nullptr);
    }
    void trust(const net_test::certificate& c) {
        // Holds one path at a time: a caller that trusts a second certificate has to unlink the
        // first file before, as the loop over the hosts does.
        trust_path = net_test::temp_file(c.cert_pem);
        ASSERT_TRUE(tool::net::set_trust_file(trust_path.c_str()));
    }
};

} // namespace

// The server greets right after the handshake, so its first record may come
// with the handshake's last flight: it must be read without waiting for more.
TEST_F(tls_fixture, handshake_and_bytes_both_ways) {
    for (const char* host : {"127.0.0.1", "::1"}) {
        debug_text.clear();
        net_test::certificate c = net_test::make_certificate(host);
        trust(c);
        std::string server_got;
        net_test::tls_server server(c, host, [&](auto write, auto read) {
            write("hello");
            server_got = read(16);
            write("pong");
        });
        if (!server.listening()) {
            EXPECT_STREQ(host, "::1") << "no loopback address to listen on";
            continue; // a machine without IPv6
        }
        dispatch* d = dispatch::local();
        handle<client> cl(new client(d));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(cl->connect(chars(host), server.port(), true));
        // The result is kept and asserted only after the output is fetched, as a failing ASSERT
        // leaves the test at once and the capture would stay on.
        bool done = step_until(d, [&] { return cl->closed; });
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(done) << host;
        EXPECT_TRUE(cl->connected);
        EXPECT_EQ(cl->received, "hellopong");
        EXPECT_EQ(server_got, "ping");
        // The message is evaluated only when the check fails, so there is a first error whenever
        // it is read.
        EXPECT_TRUE(cl->errors.empty()) << cl->errors[0];
        EXPECT_EQ(out, ""); // progress goes to the debug output only
        EXPECT_TRUE(debug_has("Seeding the random number generator... ok"));
        EXPECT_TRUE(debug_has("handshake with"));
        unlink(trust_path.c_str());
        trust_path.clear();
    }
}

TEST_F(tls_fixture, an_untrusted_certificate_fails_the_connection) {
    net_test::certificate c = net_test::make_certificate("127.0.0.1");
    tool::net::set_trust_file(nullptr); // the system's store knows nothing of it
    net_test::tls_server server(c, "127.0.0.1", [](auto write, auto) { write("never"); });
    dispatch* d = dispatch::local();
    handle<client> cl(new client(d));
    ASSERT_TRUE(cl->connect("127.0.0.1", server.port(), true));
    ASSERT_TRUE(step_until(d, [&] { return cl->closed; }));
    // A TCP connection alone does not count as connected: the certificate is checked first, and
    // the server's "never" does not reach the client.
    EXPECT_FALSE(cl->connected);
    ASSERT_EQ(cl->errors.size(), 1u);
    EXPECT_EQ(cl->errors[0], MBEDTLS_ERR_X509_CERT_VERIFY_FAILED);
    EXPECT_EQ(cl->received, "");
    EXPECT_TRUE(debug_has("the certificate of 127.0.0.1 does not verify"));
}

TEST_F(tls_fixture, a_server_that_ends_the_handshake_is_reported) {
    // Without a certificate of its own the server gives up in the middle of the handshake.
    net_test::tls_server server(net_test::certificate{}, "127.0.0.1", [](auto, auto) {});
    dispatch* d = dispatch::local();
    handle<client> cl(new client(d));
    ASSERT_TRUE(cl->connect("127.0.0.1", server.port(), true));
    ASSERT_TRUE(step_until(d, [&] { return cl->closed; }));
    ASSERT_EQ(cl->errors.size(), 1u);
    // mbedTLS error codes are negative; which of them a broken handshake gives is left open.
    EXPECT_LT(cl->errors[0], 0);
    EXPECT_FALSE(cl->connected);
    EXPECT_TRUE(debug_has("TLS: "));
}
