#pragma once
// The server's side of a WebSocket for the tests' tcp_server sessions: the
// handshake's answer and the client's frames, read one at a time.
#include <string>
#include "servers.h"
#include "tool/net/websocket.h"

namespace net_test {

// One frame of the client (masked); opcode 0xFF at the end of the stream.
struct websocket_frame {
    unsigned op = 0xFF;
    std::string payload;
};

inline websocket_frame read_websocket_frame(const tcp_server::reader& read) {
    websocket_frame f;
    std::string head = read_exactly(read, 2);
    if (head.size() < 2) return f;
    f.op = unsigned(head[0]) & 0x0F;
    size_t n = unsigned(head[1]) & 0x7F;
    if (n == 126 || n == 127) {
        std::string ext = read_exactly(read, n == 126 ? 2 : 8);
        n = 0;
        for (char c : ext) n = (n << 8) | (unsigned char)c;
    }
    std::string mask = read_exactly(read, 4);
    f.payload = read_exactly(read, n);
    for (size_t i = 0; i < f.payload.size() && mask.size() == 4; ++i) f.payload[i] ^= mask[i % 4];
    return f;
}

// The server's "101 Switching Protocols" to the client's upgrade request.
inline std::string websocket_handshake_answer(const std::string& request) {
    const std::string name = "Sec-WebSocket-Key: ";
    size_t at = request.find(name) + name.size();
    std::string key = request.substr(at, request.find("\r\n", at) - at);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           std::string(tool::async::websocket_connection::accept_value(tool::chars(key.c_str())).c_str()) + "\r\n\r\n";
}

// A short text message from the server (unmasked, under 126 bytes).
inline std::string websocket_text(const std::string& text) { return std::string(1, char(0x81)) + char(text.size()) + text; }

} // namespace net_test
