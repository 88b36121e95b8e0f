/*
 * Drives one stream connection through its states, over a libuv pipe or TCP handle or the
 * installed TLS operations. Static callbacks find their connection through the data pointer of the
 * request or handle, or through owner() for TLS. A client passes through connecting to connected,
 * where reading starts; a listener stays in listening and hands clients over in accept; host names
 * add resolving before either. Most failures meet in fail, which reports and then closes, and
 * closed_cb completes the close. Lookup, connect, read and write callbacks check the state because
 * they can arrive after a close has begun.
 */
#include "tool/async/pipe_connection.h"
#include <signal.h>
#include <sys/un.h>
#include <uv.h>
#include <atomic>
#include <cstring>
#include "tool/async/dispatch.h"
#include "tool/async/pipe_tls.h"
#include "tool/text.h"

namespace tool::async {

namespace {

constexpr char pipe_prefix[] = "/tmp/ostrel-pipe-";
constexpr int backlog = 16;

std::atomic<const tls_stream_ops*> tls_ops{nullptr};

} // namespace

// The release store pairs with the acquire load below: a thread that sees the pointer also sees
// the table filled in before it was installed.
void set_tls_stream_ops(const tls_stream_ops* ops) { tls_ops.store(ops, std::memory_order_release); }
const tls_stream_ops* get_tls_stream_ops() { return tls_ops.load(std::memory_order_acquire); }

string compose_pipe_name(chars name) { return string(chars(pipe_prefix)) + name; }

bool is_valid_pipe_name(chars name) {
    // Leaves space for the prefix and the closing NUL: with Linux's 108-byte sun_path, 108 - 1 -
    // 17 gives names of up to 90 bytes.
    constexpr size_t room = sizeof(sockaddr_un::sun_path) - 1 - (sizeof pipe_prefix - 1);
    if (name.length == 0 || name.length > room) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == 0) return false;
    return name.index_of(chars("..")) < 0;
}

struct pipe_connection::io {
    // Both handle types begin with the same stream fields, so data may be set through h.tcp and
    // stream() may cast the union, whichever member is in use.
    union {
        uv_pipe_t pipe;
        uv_tcp_t tcp;
    } h;
    uv_tls_s* tls = nullptr; // the TLS stream of kind 3
    uv_connect_t conn;
    uv_write_t write;
    uv_getaddrinfo_t lookup;

    uv_stream_t* stream() { return reinterpret_cast<uv_stream_t*>(&h); }

    static pipe_connection* of(void* data) { return static_cast<pipe_connection*>(data); }

    static void on_lookup(uv_getaddrinfo_t* req, int status, addrinfo* res) { of(req->data)->looked_up(status, res); }
    static void on_connect(uv_connect_t* req, int status) { of(req->data)->connected_cb(status); }
    static void on_write(uv_write_t* req, int status) { of(req->data)->written(status); }
    static void on_connection(uv_stream_t* server, int status) {
        pipe_connection* c = of(server->data);
        if (c->state != listening) return;
        if (status < 0)
            c->fail(status);
        else
            c->handle_accept();
    }
    static void on_alloc(uv_handle_t* h, size_t suggested, uv_buf_t* buf) {
        pipe_connection* c = of(h->data);
        // The same buffer serves each read and on_read empties it afterwards, so a handler must
        // copy the bytes it wants to keep.
        c->read_buf.size((long long)suggested);
        buf->base = reinterpret_cast<char*>(c->read_buf.head());
        buf->len = c->read_buf.size();
    }
    static void on_read(uv_stream_t* s, ssize_t n, const uv_buf_t* buf) { of(s->data)->on_read(n, buf->base); }
    static void on_tls_read(uv_tls_s* s, long n, const char* data) {
        of(get_tls_stream_ops()->owner(s))->on_read(n, data);
    }
    static void on_closed(uv_handle_t* h) { of(h->data)->closed_cb(); }
    static void on_tls_closed(uv_tls_s* s) { of(get_tls_stream_ops()->owner(s))->closed_cb(); }
};

// A write to a stream the peer has closed must come back as an error, not end
// the process with SIGPIPE; a handler the program installed itself is kept.
static void ignore_sigpipe() {
    static const bool done = [] {
        struct sigaction old {};
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

pipe_connection::pipe_connection(dispatch* d) : entity(d), x(new io) {
    ignore_sigpipe();
    std::memset(static_cast<void*>(&x->h), 0, sizeof x->h);
    x->h.tcp.data = this;
    x->conn.data = x->write.data = x->lookup.data = this;
}

// libuv uses the memory in x until the close callback has run, which is why is_dead waits for the
// state closed.
pipe_connection::~pipe_connection() { delete x; }

void pipe_connection::fail(int code) {
    // The handler runs first and still sees the state in which the failure happened. If it closes
    // the connection itself, the close below does nothing.
    handle_error(code);
    close();
}

bool pipe_connection::init_stream(KIND k, uv_loop_s* l) {
    // An entity without a dispatch has no loop. Refusing it here is also what lets start_lookup
    // use get_dispatch() without a test.
    if (!l) {
        handle_error(UV_EINVAL);
        return false;
    }
    int r = 0;
    if (k == local_pipe)
        r = uv_pipe_init(l, &x->h.pipe, 0);
    else if (k == tcp)
        r = uv_tcp_init(l, &x->h.tcp);
    else {
        const tls_stream_ops* ops = get_tls_stream_ops();
        x->tls = ops ? ops->create(l, this) : nullptr;
        r = ops ? (x->tls ? 0 : UV_ENOMEM) : UV_ENOTSUP;
    }
    // Reported without closing: the state is still none and kind is unchanged, so there is no open
    // stream for close to act on.
    if (r < 0) {
        handle_error(r);
        return false;
    }
    x->h.tcp.data = this;
    kind = k;
    return true;
}

bool pipe_connection::open_pipe(chars pipe_name, STATE s) {
    // A connection opens once. The state closed is not none either, so connecting again takes a
    // new object.
    if (state != none || !is_valid_pipe_name(pipe_name)) {
        handle_error(state != none ? UV_EISCONN : UV_EINVAL);
        return false;
    }
    if (!init_stream(local_pipe, loop())) return false;
    state = s;
    return true;
}

bool pipe_connection::connect(chars pipe_name) {
    if (!open_pipe(pipe_name, connecting)) return false;
    // uv_pipe_connect returns nothing: true here means only that the attempt has started, and a
    // missing listener is reported later through connected_cb.
    uv_pipe_connect(&x->conn, &x->h.pipe, compose_pipe_name(pipe_name).c_str(), io::on_connect);
    return true;
}

bool pipe_connection::listen(chars pipe_name) {
    if (!open_pipe(pipe_name, listening)) return false;
    int r = uv_pipe_bind(&x->h.pipe, compose_pipe_name(pipe_name).c_str());
    if (r >= 0) r = uv_listen(x->stream(), backlog, io::on_connection);
    // open_pipe has already entered listening, so fail really closes the handle instead of
    // returning early as it would in state none.
    if (r < 0) {
        fail(r);
        return false;
    }
    return true;
}

bool pipe_connection::connect(chars host, int port, bool tls) {
    if (state != none) {
        handle_error(UV_EISCONN);
        return false;
    }
    if (!init_stream(tls ? tcp_tls : tcp, loop())) return false;
    // Kept because the TLS handshake needs the name only after the lookup, when the caller's slice
    // may be gone.
    host_name = string(host);
    listening_lookup = false;
    start_lookup(host, port, false);
    // start_lookup fails through fail, which leaves the state resolving; the test turns that into
    // false.
    return state == resolving;
}

bool pipe_connection::listen(chars host, int port, bool tls) {
    if (state != none || tls) { // TLS streams are clients only
        handle_error(state != none ? UV_EISCONN : UV_ENOTSUP);
        return false;
    }
    if (!init_stream(tcp, loop())) return false;
    listening_lookup = true;
    start_lookup(host, port, true);
    return state == resolving;
}

void pipe_connection::start_lookup(chars host, int port, bool passive) {
    state = resolving;
    addrinfo hints{};
    // A listener binds an IPv4 address, while a client takes either family.
    hints.ai_family = passive ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    int_to_chars port_text(port);
    // libuv copies the host, port and hints, so these temporaries may end with the call.
    int r = uv_getaddrinfo(get_dispatch()->get_loop(), &x->lookup, io::on_lookup, string(host).c_str(),
                           port_text.c_str(), &hints);
    if (r < 0) {
        fail(r);
        return;
    }
    // Set only when a callback is sure to come, since nothing but looked_up clears it and is_dead
    // waits for that.
    lookup_pending = true;
}

void pipe_connection::looked_up(int status, addrinfo* res) {
    // Cleared before any return, also for a cancelled lookup; otherwise the connection could never
    // be reaped.
    lookup_pending = false;
    if (state != resolving) { // closed while looking up
        if (res) uv_freeaddrinfo(res);
        return;
    }
    if (status < 0) {
        if (res) uv_freeaddrinfo(res);
        fail(status);
        return;
    }
    if (!res) {
        close();
        return;
    }
    // Only the first address in the list is tried; if it fails, the connection fails.
    int r;
    if (listening_lookup) {
        r = uv_tcp_bind(&x->h.tcp, res->ai_addr, 0);
        uv_freeaddrinfo(res);
        if (r >= 0) r = uv_listen(x->stream(), backlog, io::on_connection);
        if (r >= 0) state = listening;
    } else {
        if (kind == tcp_tls)
            r = get_tls_stream_ops()->connect(&x->conn, x->tls, host_name.c_str(), res->ai_addr, io::on_connect);
        else
            r = uv_tcp_connect(&x->conn, &x->h.tcp, res->ai_addr, io::on_connect);
        uv_freeaddrinfo(res);
        if (r >= 0) state = connecting;
    }
    if (r < 0) fail(r);
}

void pipe_connection::connected_cb(int status) {
    if (state != connecting) return; // closed meanwhile
    if (status < 0) {
        fail(status);
        return;
    }
    set_state(connected);
    // Starting to read can fail and close the connection inside set_state, so the state is checked
    // again before the connection is announced.
    if (state == connected) handle_connect();
}

bool pipe_connection::accept(pipe_connection* client) {
    if (state != listening || !client || client->state != none) return false;
    // libuv requires both handles on one loop, so the client must be built on the listener's
    // dispatch.
    if (!client->init_stream(kind == local_pipe ? local_pipe : tcp, client->loop())) return false;
    // Needed before uv_accept: close ignores a connection in state none and would leave the new
    // handle open on failure.
    client->state = connecting;
    int r = uv_accept(x->stream(), client->x->stream());
    if (r < 0) {
        client->close();
        // A failed accept ends the listener as well as the client.
        fail(r);
        return false;
    }
    client->set_state(connected);
    return true;
}

void pipe_connection::set_state(STATE s) {
    state = s;
    if (s != connected) return;
    int r = kind == tcp_tls ? get_tls_stream_ops()->read(x->tls, io::on_tls_read)
                            : uv_read_start(x->stream(), io::on_alloc, io::on_read);
    if (r < 0) fail(r);
}

void pipe_connection::on_read(long n, const char* data) {
    if (state != connected) return;
    // A count of 0 means that libuv has nothing to read for now, so it matches no branch.
    if (n == UV_EOF)
        close(); // the end of the stream is no error
    else if (n < 0)
        fail(int(n));
    else if (n > 0)
        handle_read(bytes(reinterpret_cast<const unsigned char*>(data), size_t(n)));
    read_buf.size(0);
}

int pipe_connection::send(bytes data, int) {
    if (data.length == 0 || state == closing || state == closed || state == none) return 0;
    // A non-empty current marks the single write request as busy. Sends of 5, 3 and 2 bytes put 5
    // in flight and queue the others, yet each answers its full length; a later failure shows only
    // through handle_error.
    if (!current.is_empty()) {
        queued.push(array<unsigned char>(data));
        return int(data.length);
    }
    current = data;
    return write_current() ? int(data.length) : 0;
}

bool pipe_connection::write_current() {
    int r;
    if (kind == tcp_tls)
        r = get_tls_stream_ops()->write(&x->write, x->tls, current.head(), size_t(current.size()), io::on_write);
    else {
        // libuv copies the buffer descriptor but not the bytes, so current must stay unchanged
        // until written runs.
        uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(current.head()), unsigned(current.size()));
        r = uv_write(&x->write, x->stream(), &b, 1, io::on_write);
    }
    if (r >= 0) return true;
    // A write refused at once gets no callback, so current is emptied here; left full, it would
    // look like a write still in flight.
    current.clear();
    fail(r);
    return false;
}

void pipe_connection::written(int status) {
    if (state == closing || state == closed) { // cancelled by the close
        current.clear();
        queued.clear();
        queue_head = 0;
        return;
    }
    if (status < 0) {
        current.clear();
        fail(status);
        return;
    }
    handle_write(); // sends from here join the queue: the finished bytes are still current
    current.size(0);
    // handle_write may have closed the connection, and then nothing more may be written.
    if (state != connected || queue_head >= queued.size()) return;
    // The queue is consumed from the front without moving the rest each time.
    current.take(queued[queue_head++]);
    // With three queued writes queue_head goes 1, 2, 3, and at 3 the queue and the index start
    // over. Until then used slots stay in place.
    if (queue_head == queued.size()) {
        queued.size(0);
        queue_head = 0;
    }
    write_current();
}

void pipe_connection::close() {
    if (state == none || state == closing || state == closed) return;
    // Set before uv_close, whose cancelled connect and write callbacks then find the closing state
    // and start nothing new.
    state = closing;
    if (kind == tcp_tls)
        get_tls_stream_ops()->close(x->tls, io::on_tls_closed);
    else
        uv_close(reinterpret_cast<uv_handle_t*>(&x->h), io::on_closed);
    // Cancelling fails if the lookup is already running; looked_up then comes later, frees the
    // result, and until then lookup_pending keeps the connection from being reaped.
    if (lookup_pending) uv_cancel(reinterpret_cast<uv_req_t*>(&x->lookup));
}

void pipe_connection::closed_cb() {
    handle<pipe_connection> hold(this); // the handler may drop the last other reference
    x->tls = nullptr;                   // freed by the adapter once this returns
    handle_close();
    // Set after the handler, so is_dead stays false while it runs and the connection cannot be
    // reaped under it. hold lets go after this, when the state is final.
    state = closed;
    current.clear();
    queued.clear();
    queue_head = 0;
}

} // namespace tool::async
