#pragma once
// WebSocket clients (RFC 6455) over the pipe connections. Once connected the
// client writes the upgrade request with a fresh random key, reads the
// server's "101" answer (in as many pieces as it comes) and checks its
// Sec-WebSocket-Accept; from then on it reads frames, assembles fragmented
// messages, answers pings and the server's close, and sends masked frames.
//
// tool::async::websocket_connection and http::websocket_connection behave the
// same; only the class names they answer differ. The script WebSocket class
// derives from the latter and connects it to the URL's host and port, with TLS
// for "wss".
#include "tool/async/pipe_connection.h"
#include "tool/url.h"

namespace tool::async {

class websocket_connection : public pipe_connection {
public:
    enum opcode_t : unsigned {
        op_continuation = 0,
        op_text = 1,
        op_binary = 2,
        op_close = 8,
        op_ping = 9,
        op_pong = 10,
    };

    // A frame or a message longer than this closes the connection with an error.
    static constexpr unsigned long long max_message = 64ull << 20;
    // A handshake answer longer than this fails the connection.
    static constexpr int max_handshake = 16384;

    websocket_connection(dispatch* d, const tool::url& endpoint);

    // The handshake succeeded.
    virtual void on_connect() {}
    // A whole text message.
    virtual void on_text(wchars text) {}
    // A whole binary message.
    virtual void on_data(bytes data) {}
    // The connection has closed.
    virtual void on_close() {}
    virtual void on_error(chars text) {}

    // Frames the payload as one message (masked) and sends it. False, sending
    // nothing, unless the handshake is done and the connection is open.
    bool send_message(bytes payload, opcode_t op);
    // Closes once every message sent so far has been written (at once when
    // none waits); nothing more is sent or delivered meanwhile.
    void close_after_writes();
    // A close is under way: asked for, or answering the server's.
    bool is_closing() const { return closing_after_write || get_state() == closing; }

    void handle_connect() override;
    void handle_read(bytes data) override;
    void handle_write() override;
    void handle_close() override { on_close(); }
    void handle_error(int code) override;

    bool has_class_name(chars name) const override;

    // The Sec-WebSocket-Accept value that answers `key`.
    static string accept_value(chars key);

    tool::url url;

protected:
    // Gathers the server's answer until its blank line, then checks it.
    void handle_initial_read(bytes data);

private:
    void parse_frames();
    void frame(bool fin, unsigned op, bytes payload);
    void control(unsigned op, bytes payload);
    void deliver(unsigned op, bytes payload);
    void unexpected(unsigned op);
    void fail_with(chars text); // reports and closes
    void flush();

    unsigned message_opcode = 0;     // of the fragmented message being assembled; 0 when none
    array<unsigned char> message;    // its payload so far
    array<unsigned char> input;      // received bytes not yet consumed
    array<unsigned char> output;     // framed bytes not yet handed to the pipe
    bool mask = true;                // a client masks every frame
    bool writing = false;            // writes handed to the pipe have not all completed
    bool handshake = false;          // the server's 101 has been read
    bool closing_after_write = false; // the close frame is answered: close once it is written
    int writes_in_flight = 0;
    string key; // the Sec-WebSocket-Key sent
};

} // namespace tool::async

namespace http {

class websocket_connection : public tool::async::websocket_connection {
public:
    using tool::async::websocket_connection::websocket_connection;
    bool has_class_name(tool::chars name) const override;
};

} // namespace http
