/*
 * Speaks the client side of the WebSocket protocol over a pipe connection. Once the pipe connects,
 * an HTTP upgrade request goes out, and received bytes gather in `input` until the whole answer is
 * there and its accept value matches the key sent. After that the same buffer is cut into frames,
 * fragments are joined, and text reaches the owner as UTF-16 and binary data as bytes. Outgoing
 * frames are built in `output` and handed over by flush(), while a count of writes in flight
 * decides when a postponed close may happen.
 */
#include "tool/net/websocket.h"
#include <sys/random.h>
#include <uv.h>
#include <cstdlib>
#include <random>
#include "tool/checksums.h"
#include "tool/codecs.h"
#include "tool/stream.h"
#include "tool/utf8.h"

namespace tool::async {

namespace {

constexpr char accept_guid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Bytes no peer can predict: handshake keys and masking keys. Taken from the
// kernel a block at a time, so a frame costs no system call.
void random_bytes(unsigned char* out, size_t n) {
    // The pool is per thread, so it needs no lock. `used` starts at the end, which makes the first
    // call fill it. A 4-byte masking key takes 4 of the 256 bytes, so one fill serves 64 of them.
    thread_local unsigned char pool[256];
    thread_local size_t used = sizeof pool;
    for (size_t i = 0; i < n; ++i) {
        if (used == sizeof pool) {
            size_t got = 0;
            while (got < sizeof pool) {
                // getrandom may return fewer bytes than asked for, so the loop continues from
                // `got`; whatever it delivered before failing is kept and only the remainder comes
                // from random_device.
                ssize_t r = getrandom(pool + got, sizeof pool - got, 0);
                if (r <= 0) break;
                got += size_t(r);
            }
            if (got < sizeof pool) { // no getrandom: the C++ library's source
                std::random_device rd;
                for (size_t k = got; k < sizeof pool; ++k) pool[k] = (unsigned char)rd();
            }
            used = 0;
        }
        out[i] = pool[used++];
    }
}

string base64(bytes data) {
    array<char> text;
    mem_stream_o<char> out(text);
    base64_encode(data, out);
    return string(text.items());
}

// Returns a narrower view of the same characters, so the result lives no longer than what `s`
// points to.
chars trim(chars s) {
    while (s.length && (s[0] == ' ' || s[0] == '\t')) s.prune(1);
    while (s.length && (s.last() == ' ' || s.last() == '\t')) s = s.sub(0, s.length - 1);
    return s;
}

// Appends the low n bytes of v, highest first: 300 with n = 2 gives 0x01 0x2C.
void put_be(array<unsigned char>& out, unsigned long long v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push((unsigned char)(v >> (8 * i)));
}

} // namespace

websocket_connection::websocket_connection(dispatch* d, const tool::url& endpoint)
    : pipe_connection(d), url(endpoint) {}

bool websocket_connection::has_class_name(chars name) const {
    return name == chars("websocket_connection.tool") || pipe_connection::has_class_name(name);
}

// The hash runs over the key's base64 text, not over the 16 bytes it encodes. The 20-byte digest
// becomes 28 characters.
string websocket_connection::accept_value(chars k) {
    string text = string(k) + accept_guid;
    sha1digest d = sha1(bytes(reinterpret_cast<const unsigned char*>(text.c_str()), text.length()));
    return base64(bytes(d.bytes, sizeof d.bytes));
}

// ---- the handshake ------------------------------------------------------------

void websocket_connection::handle_connect() {
    unsigned char nonce[16];
    random_bytes(nonce, sizeof nonce);
    // Kept in the member because handle_initial_read derives the expected accept value from it.
    key = base64(bytes(nonce, sizeof nonce));
    string object = url.compose_object();
    if (object.is_empty()) object = "/";
    string head;
    head.format("GET %s HTTP/1.1\r\n", object.c_str());
    // The colons of an IPv6 address would be confused with the one before the port, hence the
    // brackets.
    bool bracket = url.hostname.index_of(':') >= 0; // an IPv6 literal
    const char* open = bracket ? "[" : "";
    const char* shut = bracket ? "]" : "";
    if (url.port != 0)
        head += string().format("Host: %s%s%s:%d\r\n", open, url.hostname.c_str(), shut, url.port);
    else
        head += string().format("Host: %s%s%s\r\n", open, url.hostname.c_str(), shut);
    head += "Upgrade: websocket\r\n";
    head += "Connection: Upgrade\r\n";
    head += string().format("Sec-WebSocket-Key: %s\r\n", key.c_str());
    head += "Sec-WebSocket-Version: 13\r\n";
    head += "\r\n";
    output.push(bytes(reinterpret_cast<const unsigned char*>(head.c_str()), head.length()));
    flush();
}

void websocket_connection::handle_read(bytes data) {
    if (!handshake)
        handle_initial_read(data);
    else
        input.push(data);
    // Tested again instead of joined to the else above: the call may just have completed the
    // handshake, and frames that arrived behind the answer would otherwise wait for the next read.
    if (handshake) parse_frames();
}

void websocket_connection::handle_initial_read(bytes data) {
    input.push(data);
    // `all`, `head`, `status` and `rest` are views into `input`, so it must stay unchanged until
    // the headers have been examined.
    chars all(reinterpret_cast<const char*>(input.head()), size_t(input.size()));
    int end = all.index_of(chars("\r\n\r\n"));
    if (end < 0) {
        if (input.size() > max_handshake) fail_with("data reading error");
        return; // the rest of the answer is on its way
    }
    // The last header keeps its own line end, so every search for "\r\n" in the loop below
    // succeeds.
    chars head = all.sub(0, size_t(end) + 2);
    chars status = head.sub(0, size_t(head.index_of(chars("\r\n"))));
    chars code = status.starts_with(chars("HTTP/1.1 ")) ? status.sub(9) : chars();
    // "HTTP/1.1 101 Switching Protocols" passes, as does a bare "101" after the version; "1010" is
    // refused by the test of the fourth character.
    if (code.length < 3 || std::atoi(string(code.sub(0, 3)).c_str()) != 101 || (code.length > 3 && code[3] != ' ')) {
        fail_with(string().format("got bad status connecting to %s: %s", url.compose().c_str(),
                                  string(status).c_str()));
        return;
    }
    string expected = accept_value(key), accept;
    for (chars rest = head.sub(status.length + 2); rest.length;) {
        int eol = rest.index_of(chars("\r\n"));
        chars line = rest.sub(0, size_t(eol));
        rest = rest.sub(size_t(eol) + 2);
        int colon = line.index_of(':');
        if (colon > 0 && equal_ignore_case(trim(line.sub(0, size_t(colon))), "Sec-WebSocket-Accept"))
            accept = trim(line.sub(size_t(colon) + 1));
    }
    // A missing header leaves `accept` empty, which fails here too. If the header is repeated, the
    // last one counts.
    if (accept != expected) {
        fail_with(string().format("bad Sec-WebSocket-Accept connecting to %s", url.compose().c_str()));
        return;
    }
    input = input.sub(end + 4, input.size()); // frames that came with the answer stay
    // Set before on_connect, since send_message refuses everything until then and the owner may
    // want to send from that callback.
    handshake = true;
    on_connect();
}

// ---- receiving ------------------------------------------------------------------

void websocket_connection::parse_frames() {
    size_t at = 0;
    // Both flags are checked each round because handling a frame can close the connection or start
    // a postponed close, after which no further frame is handled.
    while (get_state() == connected && !closing_after_write && size_t(input.size()) - at >= 2) {
        unsigned char* h = input.target().start + at;
        size_t have = size_t(input.size()) - at;
        bool fin = h[0] & 0x80, masked = h[1] & 0x80;
        unsigned op = h[0] & 0x0F, code = h[1] & 0x7F;
        // A masked frame with a 16-bit length has 2 + 2 + 4 = 8 header bytes.
        size_t header = 2 + (code == 126 ? 2 : code == 127 ? 8 : 0) + (masked ? 4 : 0);
        if (have < header) break;
        unsigned long long len = code;
        if (code == 126) len = unsigned(h[2]) << 8 | h[3];
        if (code == 127) {
            len = 0;
            for (int i = 0; i < 8; ++i) len = len << 8 | h[2 + i];
        }
        // Checked before waiting for the payload: a length near 2^64 must
        // neither wrap the sums below nor make the reader wait for ever.
        unsigned long long assembled = op == op_continuation ? (unsigned long long)message.size() : 0;
        // The limit covers the assembled message, so a continuation is added to what is already
        // held.
        if (len > max_message || assembled + len > max_message) {
            fail_with("websocket message too large");
            return;
        }
        // `at` still points to the frame's start, so its header is simply parsed again when more
        // bytes arrive.
        if (have - header < len) break;
        unsigned char* payload = h + header;
        // Unmasking changes the bytes in place and must happen once only, which is why it waits
        // until the whole payload is there.
        if (masked) {
            const unsigned char* k = h + header - 4;
            for (size_t i = 0; i < len; ++i) payload[i] ^= k[i & 3];
        }
        at += header + size_t(len);
        frame(fin, op, bytes(payload, size_t(len)));
    }
    if (get_state() != connected) {
        input.clear();
        return;
    }
    if (at) input = input.sub(int(at), input.size());
}

// Control frames may come between the fragments of a message; they never
// touch the message being assembled.
void websocket_connection::frame(bool fin, unsigned op, bytes payload) {
    if (op >= op_close) {
        control(op, payload);
        return;
    }
    if (op != op_continuation) {
        if (message_opcode != 0) { // a new message before the last one ended
            unexpected(op);
            return;
        }
        if (fin) {
            deliver(op, payload);
            return;
        }
        message_opcode = op;
        message = payload;
        return;
    }
    if (message_opcode == 0) { // a continuation of nothing
        unexpected(op);
        return;
    }
    message.push(payload);
    if (!fin) return;
    // The assembly state is reset before delivery, so the owner's callback runs with no message
    // open.
    array<unsigned char> whole;
    whole.take(message);
    unsigned whole_op = message_opcode;
    message_opcode = 0;
    deliver(whole_op, whole.items());
}

void websocket_connection::control(unsigned op, bytes payload) {
    switch (op) {
    case op_close: {
        // Answered with the status code it carries, then the connection closes
        // once the answer is written.
        bytes code = payload.length >= 2 ? payload.sub(0, 2) : bytes();
        // The flag is set after sending because send_message returns false once it is set.
        if (send_message(code, op_close))
            closing_after_write = true;
        else
            close();
        break;
    }
    case op_ping: send_message(payload, op_pong); break;
    case op_pong: break;
    default: unexpected(op);
    }
}

// Text is converted only when the message is complete, as a fragment may end in the middle of a
// UTF-8 sequence.
void websocket_connection::deliver(unsigned op, bytes payload) {
    switch (op) {
    case op_text: {
        array<char16_t> text;
        if (!u8::to_utf16(payload, text, true)) {
            fail_with("invalid utf-8 sequence");
            return;
        }
        on_text(text.items());
        break;
    }
    case op_binary: on_data(payload); break;
    default: unexpected(op);
    }
}

void websocket_connection::unexpected(unsigned op) {
    fail_with(string().format("unexpected websocket message, opcode %d (0x%x)", op, op));
}

// The error is reported before the close, so the owner learns the reason first.
void websocket_connection::fail_with(chars text) {
    on_error(text);
    close();
}

void websocket_connection::handle_error(int code) {
    // libuv's codes are negative; for zero or above the text is empty.
    on_error(code < 0 ? chars(uv_strerror(code)) : chars());
}

// ---- sending ----------------------------------------------------------------------

bool websocket_connection::send_message(bytes payload, opcode_t op) {
    // Frames before the handshake's answer would reach the server as part of
    // the upgrade request.
    if (!is_live() || !handshake || closing_after_write) return false;
    // Example: a masked payload of 300 bytes gets a second byte of 0x80 | 126 = 0xFE, then 0x01
    // 0x2C, the 4 key bytes and the payload.
    unsigned long long len = payload.length;
    output.push((unsigned char)(0x80 | op)); // messages go in one frame
    unsigned char bit = mask ? 0x80 : 0;
    if (len < 126)
        output.push((unsigned char)(bit | len));
    else if (len < 65536) {
        output.push((unsigned char)(bit | 126));
        put_be(output, len, 2);
    } else {
        output.push((unsigned char)(bit | 127));
        put_be(output, len, 8);
    }
    // An offset, not a pointer, because the pushes that follow can move the buffer. The payload is
    // masked in this copy, leaving the caller's bytes untouched.
    int from = output.size();
    if (mask) {
        unsigned char k[4];
        random_bytes(k, 4);
        output.push(k, 4);
        from += 4;
        output.push(payload);
        unsigned char* p = output.target().start + from;
        for (size_t i = 0; i < len; ++i) p[i] ^= k[i & 3];
    } else
        output.push(payload);
    flush();
    return true;
}

// With a write outstanding, the close is left to handle_write, and send_message accepts nothing
// more in the meantime.
void websocket_connection::close_after_writes() {
    if (get_state() == connected && writing) closing_after_write = true;
    else close();
}

void websocket_connection::flush() {
    if (output.is_empty()) return;
    writing = true;
    if (send(output.items()) > 0) ++writes_in_flight;
    output.size(0);
}

// A write has completed.
void websocket_connection::handle_write() {
    // The finished write is discounted before flush() can add a new one, so the count reaches zero
    // only when nothing is left in flight; only then may a postponed close go ahead.
    if (writes_in_flight > 0) --writes_in_flight;
    flush();
    if (writes_in_flight > 0) return;
    writing = false;
    if (closing_after_write) close();
}

} // namespace tool::async

namespace http {

bool websocket_connection::has_class_name(tool::chars name) const {
    return name == tool::chars("websocket_connection.http") || tool::async::pipe_connection::has_class_name(name);
}

} // namespace http
