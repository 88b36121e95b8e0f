/*
 * Drives a WebSocket client against scripted servers on the loopback interface. Each server
 * session writes raw bytes, takes the client's frames apart and leaves its findings in locals of
 * the test. The client's callbacks record what arrived, while the test steps this thread's queue
 * until a condition holds. What a session stored may be read only once the client has seen the
 * close that follows it, or after the server object is gone. The cases cover the handshake, the
 * length forms, masking, fragments, control frames and errors.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "fake_pump.h"
#include "servers.h"
#include "tool/codecs.h"
#include "tool/debug.h"
#include "tool/net/websocket.h"
#include "tool/stream.h"
#include "tool/utf8.h"

using namespace tool;
using namespace tool::async::test_steps;
using net_test::read_exactly;
using net_test::read_until;
using net_test::tcp_server;

namespace {

// Records each callback in plain fields, which the tests poll between steps of the queue.
struct ws_client : http::websocket_connection {
    using http::websocket_connection::websocket_connection;
    bool connected = false;
    bool closed = false;
    std::vector<std::string> texts, datas, errors;
    void on_connect() override { connected = true; }
    // Texts are kept as UTF-8, so the expected values can be written as byte strings.
    void on_text(wchars t) override { texts.push_back(tool::utf8(t).c_str()); }
    void on_data(bytes b) override { datas.emplace_back(reinterpret_cast<const char*>(b.start), b.length); }
    void on_close() override { closed = true; }
    void on_error(chars e) override { errors.emplace_back(e.start, e.length); }
    // The length goes along explicitly, so a payload may contain zero bytes.
    bool send(const std::string& s, opcode_t op = op_text) {
        return send_message(bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()), op);
    }
};

// A frame as the server writes it.
std::string frame(unsigned op, const std::string& payload, bool fin = true, const char* mask = nullptr) {
    // The top bit marks the final fragment and the low bits hold the opcode: frame(1, "hi") starts
    // with 0x81 0x02, and with fin false with 0x01 0x02.
    std::string f(1, char((fin ? 0x80 : 0) | op));
    unsigned char bit = mask ? 0x80 : 0;
    if (payload.size() < 126)
        f += char(bit | payload.size());
    else {
        // Code 126 announces a 16-bit length, high byte first: 300 bytes give 0x01 0x2C. The
        // 64-bit form is not written here, so a payload must stay within 65535 bytes.
        f += char(bit | 126);
        f += char(payload.size() >> 8), f += char(payload.size() & 0xFF);
    }
    if (!mask) return f + payload;
    // The mask must point to four bytes; they are sent in front of the payload and then repeat
    // over it.
    f.append(mask, 4);
    for (size_t i = 0; i < payload.size(); ++i) f += char(payload[i] ^ mask[i % 4]);
    return f;
}

// A frame as the client wrote it.
struct client_frame {
    unsigned first = 0;    // FIN and opcode
    unsigned code = 0;     // the length code of the second byte
    bool masked = false;
    unsigned long long length = 0;
    std::string payload;   // unmasked
};

client_frame read_frame(const tcp_server::reader& read) {
    client_frame f;
    std::string h = read_exactly(read, 2);
    // At the end of the stream the frame stays all zero, so a check of its first byte fails
    // instead of the session blocking.
    if (h.size() < 2) return f;
    f.first = (unsigned char)h[0];
    f.masked = (unsigned char)h[1] & 0x80;
    f.code = (unsigned char)h[1] & 0x7F;
    // Up to 125 the code is the length itself; for 126 and 127 the field read below replaces it.
    f.length = f.code;
    size_t extra = f.code == 126 ? 2 : f.code == 127 ? 8 : 0;
    if (extra) {
        std::string l = read_exactly(read, extra);
        f.length = 0;
        // The high byte comes first: 00 00 00 00 00 01 00 00 becomes 65536.
        for (char c : l) f.length = f.length << 8 | (unsigned char)c;
    }
    // A key of four zeros leaves an unmasked payload unchanged under the XOR below.
    std::string key = f.masked ? read_exactly(read, 4) : std::string(4, '\0');
    f.payload = read_exactly(read, size_t(f.length));
    for (size_t i = 0; i < f.payload.size(); ++i) f.payload[i] ^= key[i % 4];
    return f;
}

std::string header_value(const std::string& head, const std::string& name) {
    // The leading line break ties the name to the start of a line, so it cannot match inside
    // another value. Line break, colon and space are the 4 skipped after the name. The name's case
    // must match.
    size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

// The accept value is computed from the key in this very request, since the client refuses one
// that does not belong to its key.
std::string answer(const std::string& request) {
    std::string accept = tool::async::websocket_connection::accept_value(
                             chars(header_value(request, "Sec-WebSocket-Key").c_str()))
                             .c_str();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Binds each test to this thread's task queue and drains it afterwards, so that work left by one
// test does not run inside the next.
struct websocket : ::testing::Test {
    async::dispatch* d = async::dispatch::local();
    void SetUp() override { setup_debug_output(nullptr, nullptr); }
    void TearDown() override { net_test::drain(d); }
    handle<ws_client> open(int port, const char* path = "/chat?q=1") {
        std::string u = "ws://127.0.0.1:" + std::to_string(port) + path;
        // The URL supplies the request path and the Host header; the address to connect to is
        // passed separately. Nothing is reported until the test steps the queue.
        handle<ws_client> c(new ws_client(d, tool::url(chars(u.c_str()))));
        c->connect(chars("127.0.0.1"), port, false);
        return c;
    }
};

} // namespace

// The key and its answer are the example pair of the WebSocket standard, which makes this check
// independent of the client's own handshake.
TEST(websocket_accept, answers_the_key) {
    EXPECT_EQ(tool::async::websocket_connection::accept_value("dGhlIHNhbXBsZSBub25jZQ=="),
              string("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

TEST_F(websocket, the_handshake_is_read_in_pieces_with_a_fresh_key) {
    std::vector<std::string> requests;
    std::vector<client_frame> got;
    tcp_server server(
        [&](auto write, auto read, int) {
            std::string rq = read_until(read, "\r\n\r\n");
            requests.push_back(rq);
            std::string a = answer(rq);
            // The answer comes in three pieces, the last with a frame behind it.
            write(a.substr(0, 5));
            // The first cut falls right after "HTTP/" and the second, at 45, inside the Upgrade
            // header after "we". The pauses make it likely that the client reads the pieces
            // separately.
            pause_ms(30);
            write(a.substr(5, 40));
            pause_ms(30);
            // Bytes behind the blank line already belong to the first frame; a client that dropped
            // them with the header would never report "hi".
            write(a.substr(45) + frame(1, "hi"));
            got.push_back(read_frame(read));
        },
        2);
    for (int i = 0; i < 2; ++i) {
        auto c = open(server.port());
        ASSERT_TRUE(step_until(d, [&] { return c->texts.size() == 1; }));
        EXPECT_TRUE(c->connected);
        EXPECT_EQ(c->texts[0], "hi");
        EXPECT_TRUE(c->send("hello"));
        // The session stores the client's frame before it hangs up, so both vectors are complete
        // for this round once the close is seen.
        ASSERT_TRUE(step_until(d, [&] { return c->closed; })); // the server hangs up after one frame
        EXPECT_TRUE(c->errors.empty());
        EXPECT_FALSE(c->send("late"));
    }
    ASSERT_EQ(requests.size(), 2u);
    std::string key = header_value(requests[0], "Sec-WebSocket-Key");
    // The whole request is compared, so the order and spelling of the headers are fixed as well.
    // Just the key is taken from the request itself.
    EXPECT_EQ(requests[0], "GET /chat?q=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                               "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The key must decode to 16 bytes and differ between the two connections.
    array<unsigned char> nonce;
    mem_stream_o<unsigned char> out(nonce);
    base64_decode(chars(key.c_str()), out);
    EXPECT_EQ(nonce.size(), 16);
    EXPECT_NE(header_value(requests[1], "Sec-WebSocket-Key"), key);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, "hello");
}

TEST_F(websocket, sent_frames_are_masked_with_the_length_in_the_right_form) {
    // Sizes on both sides of each limit: 125 is the last to fit the second byte, 126 the first
    // with a 16-bit length, 65535 the last of those and 65536 the first with 64 bits.
    static const struct {
        size_t size;
        unsigned code;
    } cases[] = {{125, 125}, {126, 126}, {65535, 126}, {65536, 127}};
    std::vector<client_frame> got;
    tcp_server server([&](auto write, auto read, int) {
        write(answer(read_until(read, "\r\n\r\n")));
        for (size_t i = 0; i < std::size(cases); ++i) got.push_back(read_frame(read));
    });
    auto c = open(server.port());
    ASSERT_TRUE(step_until(d, [&] { return c->connected; }));
    std::vector<std::string> sent;
    for (const auto& k : cases) {
        sent.emplace_back(k.size, '\0');
        // The bytes change with position and size, so a shifted or wrongly masked payload cannot
        // pass. For size 125 they begin 125, 156, 187.
        for (size_t i = 0; i < k.size; ++i) sent.back()[i] = char(i * 31 + k.size);
        EXPECT_TRUE(c->send(sent.back(), ws_client::op_binary));
    }
    ASSERT_TRUE(step_until(d, [&] { return c->closed; }));
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        // 0x82 is the final bit with opcode 2, a binary message in a single frame.
        EXPECT_EQ(got[i].first, 0x82u) << cases[i].size;
        EXPECT_TRUE(got[i].masked) << cases[i].size;
        EXPECT_EQ(got[i].code, cases[i].code) << cases[i].size;
        EXPECT_EQ(got[i].length, cases[i].size) << cases[i].size;
        // Comparing inside EXPECT_TRUE keeps a failure from printing payloads of up to 64 KB.
        EXPECT_TRUE(got[i].payload == sent[i]) << cases[i].size;
    }
}

TEST_F(websocket, messages_arrive_whole_and_in_order_and_the_close_is_answered) {
    // The session's thread writes these three, so they are read only after the inner block has
    // destroyed the server.
    client_frame pong, close_answer;
    bool hung_up = false;
    {
        tcp_server server([&](auto write, auto read, int) {
            write(answer(read_until(read, "\r\n\r\n")));
            // A fragmented text with a ping between its fragments.
            write(frame(1, "Hel", false) + frame(9, "abc") + frame(0, "lo ", false));
            pause_ms(20);
            // This fragment has the final bit and completes "Hel", "lo " and "w\xC3\xB6rld" into
            // one text. The ping in between must not disturb the collected part.
            write(frame(0, "w\xC3\xB6rld"));
            pong = read_frame(read);
            // A frame byte by byte, then two frames in one write, then a masked one.
            for (char ch : frame(2, std::string("\0\1\2", 3))) {
                // Five writes, 82 03 00 01 02, so the header arrives split as well as the payload.
                write(std::string(1, ch));
                pause_ms(5);
            }
            write(frame(1, "a") + frame(1, "b"));
            // The client unmasks a server's frame too: the "m" travels as 0x7C, which is 0x6D ^
            // 0x11.
            write(frame(1, "m", true, "\x11\x22\x33\x44"));
            // A close frame with code 1000, high byte first, and a reason. The literal is split
            // because the hex escape would otherwise take in the "b" of "bye".
            write(frame(8, "\x03\xE8" "bye"));
            close_answer = read_frame(read);
            // An empty read is the end of the stream: the client closes the connection after its
            // answer.
            hung_up = read(1).empty();
        });
        auto c = open(server.port());
        ASSERT_TRUE(step_until(d, [&] { return c->closed; }));
        EXPECT_TRUE(c->errors.empty());
        EXPECT_EQ(c->texts, (std::vector<std::string>{"Hello w\xC3\xB6rld", "a", "b", "m"}));
        EXPECT_EQ(c->datas, (std::vector<std::string>{std::string("\0\1\2", 3)}));
    } // the client hangs up first: what the server read is complete once it has stopped
    // 0x8A is the final bit with opcode 10, a pong, which must return the ping's payload.
    EXPECT_EQ(pong.first, 0x8Au);
    EXPECT_TRUE(pong.masked);
    EXPECT_EQ(pong.payload, "abc");
    EXPECT_EQ(close_answer.first, 0x88u);
    EXPECT_TRUE(close_answer.masked);
    // The answer repeats the code but not the reason.
    EXPECT_EQ(close_answer.payload, "\x03\xE8");
    EXPECT_TRUE(hung_up);
}

TEST_F(websocket, errors_are_reported_and_close_the_connection) {
    // 0x82 0x7F and a 64-bit length near 2^64: refused before any payload.
    const std::string huge = std::string("\x82\x7F", 2) + std::string(8, '\xFF');
    static const std::string bad_accept =
        "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n";
    // Opcode 3 has no meaning, opcode 0 finds no message to continue, and opcode 2 breaks into an
    // unfinished text. The last two cases fail in the handshake, so no frame follows.
    const struct {
        std::string handshake; // the server's answer; empty: a good one
        std::string then;
        std::string error;     // "%p" stands for the port
    } cases[] = {
        {"", frame(1, "\xFF\xFE"), "invalid utf-8 sequence"},
        {"", frame(3, "x"), "unexpected websocket message, opcode 3 (0x3)"},
        {"", frame(0, "x"), "unexpected websocket message, opcode 0 (0x0)"},
        {"", frame(1, "a", false) + frame(2, "b"), "unexpected websocket message, opcode 2 (0x2)"},
        {"", huge, "websocket message too large"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "",
         "got bad status connecting to ws://127.0.0.1:%p/chat: HTTP/1.1 404 Not Found"},
        {bad_accept, "", "bad Sec-WebSocket-Accept connecting to ws://127.0.0.1:%p/chat"},
    };
    for (const auto& k : cases) {
        bool hung_up = false;
        {
            tcp_server server([&](auto write, auto read, int) {
                std::string rq = read_until(read, "\r\n\r\n");
                write(k.handshake.empty() ? answer(rq) : k.handshake);
                write(k.then);
                hung_up = read(1).empty();
            });
            auto c = open(server.port(), "/chat");
            ASSERT_TRUE(step_until(d, [&] { return c->closed; })) << k.error;
            std::string error = k.error;
            if (size_t at = error.find("%p"); at != std::string::npos)
                error.replace(at, 2, std::to_string(server.port()));
            // Exactly one error per failure; a second report during the close would fail here.
            EXPECT_EQ(c->errors, std::vector<std::string>{error});
            EXPECT_TRUE(c->texts.empty() && c->datas.empty()) << k.error;
            EXPECT_FALSE(c->send("after")) << k.error;
            // on_connect runs only for a good handshake, so a frame error comes after it and a
            // handshake error replaces it.
            EXPECT_EQ(c->connected, k.handshake.empty()) << k.error;
        } // the server has seen the end of the connection
        EXPECT_TRUE(hung_up) << k.error;
    }
}
