#pragma once
// tool::async::pipe_connection: the engine's one stream connection, over a
// local named pipe, TCP, or TCP with TLS. It is an entity of a task queue: its
// handle lives on the queue's loop and every callback runs on the queue's
// thread. It connects or listens, reads into a buffer it hands to libuv, keeps
// one write in flight and queues the rest in order, and reports every event
// through virtual handlers (the base versions do nothing).
//
// tool::async::data_connection turns the byte stream into messages framed by
// a 4-byte big-endian length.
//
// Files: pipe_connection.cpp (connections), pipe_framing.cpp (framed messages).
#include "tool/array.h"
#include "tool/async/entity.h"
#include "tool/string.h"

struct addrinfo;

namespace tool::async {

class pipe_connection : public entity {
public:
    enum STATE : unsigned { none, resolving, listening, connecting, connected, closing, closed };
    enum KIND : unsigned { no_kind = 0, local_pipe = 1, tcp = 2, tcp_tls = 3 };

    explicit pipe_connection(dispatch* d);
    ~pipe_connection() override;

    void stop() override { close(); }
    bool is_live() const override { return state == listening || state == connecting || state == connected; }
    // note: a name lookup still running keeps the connection from being reaped.
    bool is_dead() const override { return (state == none || state == closed) && !lookup_pending; }
    virtual bool is_ready() const { return state == listening || state == connected; }
    virtual bool is_opened() const { return state == connecting || state == connected; }
    // Closes the stream; nothing in state none, closing or closed.
    virtual void close();

    virtual void handle_connect() {}
    virtual void handle_read(bytes data) {}
    // A write has completed.
    virtual void handle_write() {}
    virtual void handle_close() {}
    // A listening connection has a client waiting: build a connection and `accept` it.
    virtual void handle_accept() {}
    // A libuv error code (negative), or an mbed TLS one for TLS; `close` follows.
    virtual void handle_error(int code) {}

    // A local pipe "/tmp/ostrel-pipe-" + name. Names with "/", "\\", "..",
    // NUL, empty or too long are refused: handle_error(UV_EINVAL), false.
    bool connect(chars pipe_name);
    bool listen(chars pipe_name);
    // TCP, or TLS as a client. The host is looked up without blocking.
    bool connect(chars host, int port, bool tls);
    // TCP only; TLS streams serve no clients (handle_error(UV_ENOTSUP)).
    bool listen(chars host, int port, bool tls);
    // Takes the waiting client into `client`, which becomes connected.
    bool accept(pipe_connection* client);

    // Copies the bytes; written at once when no write is in flight, else
    // queued. Answers the count taken (0 when the write failed at once or
    // nothing can be written).
    int send(bytes data, int unused = 0);
    // The bytes of the write in flight (queued writes not counted).
    size_t write_buffer_size() const { return size_t(current.size()); }
    // Stores the state; `connected` starts reading.
    void set_state(STATE s);
    STATE get_state() const { return state; }
    KIND get_kind() const { return kind; }
    void set_kind(KIND k) { kind = k; }

protected:
    // Both report the error, then close.
    void fail(int code);

private:
    struct io; // the libuv handle, requests and callbacks
    friend struct io;
    bool init_stream(KIND k, uv_loop_s* loop);
    // Checks the name, opens the pipe handle and enters state `s`.
    bool open_pipe(chars pipe_name, STATE s);
    void start_lookup(chars host, int port, bool passive);
    void looked_up(int status, ::addrinfo* res);
    void connected_cb(int status);
    void written(int status);
    void on_read(long n, const char* data);
    void closed_cb();
    bool write_current();

    STATE state = none;
    KIND kind = no_kind;
    io* x;                        // allocated with the connection
    string host_name;             // for the TLS handshake
    bool lookup_pending = false;
    bool listening_lookup = false;
    array<unsigned char> current; // the write in flight
    array<unsigned char> read_buf;
    array<array<unsigned char>> queued;
    int queue_head = 0; // the next queued write
};

// "/tmp/ostrel-pipe-" + name, with no escaping.
string compose_pipe_name(chars name);
// Names that stay one file under /tmp and fit a socket address.
bool is_valid_pipe_name(chars name);

class data_connection : public pipe_connection {
public:
    explicit data_connection(dispatch* d) : pipe_connection(d) {}

    // A frame longer than this closes the connection with UV_EMSGSIZE.
    static constexpr unsigned max_frame = 256u << 20;

    // Frames the payload (4-byte big-endian length, then the bytes) and sends it.
    bool send_data(bytes payload);

    virtual void on_connect() {}
    // One whole message; an empty one is an empty slice.
    virtual void on_data(bytes message) {}
    // The output buffer is empty after a write.
    virtual void on_drain() {}
    virtual void on_close() {}
    virtual void on_error(int code) {}

    void handle_connect() override { on_connect(); }
    void handle_read(bytes data) override;
    void handle_write() override;
    void handle_close() override { on_close(); }
    void handle_error(int code) override { on_error(code); }

    bool has_class_name(chars name) const override;

    bool receiving = false;      // bytes of an unfinished message are buffered
    bool output_pending = false; // framed bytes wait to be handed to send
    bool sent = false;           // a whole message has been handed to send

private:
    array<unsigned char> input;
    array<unsigned char> output;
};

} // namespace tool::async
