/*
 * Runs TLS client connections over libuv TCP sockets, with mbed TLS doing the cryptography. mbed
 * TLS does not touch the socket: it uses one end of an in-memory buffer pair, and the code moves
 * bytes between the other end and the socket. Incoming bytes enter the pair, then pass through the
 * handshake or decryption to the owner's read callback; outgoing plaintext is encrypted into the
 * pair and flushed as socket writes. A stream is initialised, connected, then read and written,
 * and its memory must last until its close callback. Engines hold counted references to a trust
 * store that can be replaced under a mutex.
 */
#include "tool/net/tls.h"
#include <mbedtls/error.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include "tool/async/pipe_tls.h"
#include "tool/debug.h"
#include "tool/mutex.h"

// ---- the BIO pair ----------------------------------------------------------

namespace {

// 1 << 20 is 1048576 bytes for each direction, unless an end was given its own size before
// pairing.
constexpr int pair_buffer_size = 1 << 20;

// Bytes of the writer's buffer that its peer has not read yet, wrapped or not.
bool wrapped(const SBIO* w) { return w->wpos < w->rpos || (w->wpos == w->rpos && w->wpos != 0); }
// With size 10, rpos 7 and wpos 3 the buffer is wrapped and holds 10 - 7 + 3 = 6 bytes. Equal
// positions mean empty only at 0; at 4 and 4 it is full, with 10.
int unread(const SBIO* w) { return wrapped(w) ? w->size - w->rpos + w->wpos : w->wpos - w->rpos; }
// Only the part readable in one piece: 3 of the 6 bytes in the example above, because the rest
// starts again at the buffer's head.
int unread_run(const SBIO* w) { return wrapped(w) ? w->size - w->rpos : w->wpos - w->rpos; }

} // namespace

SBIO* SSL_SBIO_new(int type) {
    auto* b = static_cast<SBIO*>(std::calloc(1, sizeof(SBIO)));
    if (b) b->type = type;
    return b;
}

int SBIO_set_write_buf_size(SBIO* b, int size) {
    // Refused once paired, since the peer may hold pointers and positions into the old buffer.
    if (!b || b->type != SBIO_TYPE_PAIR || b->peer || size < 0) return -1;
    std::free(b->buf);
    // The extra byte keeps a size of 0 from asking malloc for nothing, which may answer null and
    // look like a failure.
    b->buf = static_cast<unsigned char*>(std::malloc(size_t(size) + 1));
    if (!b->buf) {
        b->size = 0;
        return -1;
    }
    b->size = size;
    b->wpos = b->rpos = 0;
    return 0;
}

int SBIO_make_bio_pair(SBIO* a, SBIO* b) {
    if (!a || !b || a == b || a->type != SBIO_TYPE_PAIR || b->type != SBIO_TYPE_PAIR || a->peer || b->peer)
        return -1;
    if (!a->buf && SBIO_set_write_buf_size(a, pair_buffer_size) < 0) return -1;
    if (!b->buf && SBIO_set_write_buf_size(b, pair_buffer_size) < 0) return -1;
    a->peer = b;
    b->peer = a;
    return 0;
}

// What can be read from an end lies in its peer's write buffer, so an end without a peer has
// nothing pending.
int SBIO_ctrl_pending(SBIO* b) {
    if (!b) return 0;
    if (b->type == SBIO_TYPE_MEM) return b->pending;
    if (b->type == SBIO_TYPE_PAIR && b->peer) return unread(b->peer);
    return 0;
}

// Shows the next run without consuming it; SBIO_nread is what moves the read position.
int SBIO_nread0(SBIO* b, unsigned char** out) {
    if (!b || !out || !b->peer) return 0;
    SBIO* w = b->peer;
    *out = w->buf + w->rpos;
    return unread_run(w);
}

// Hands out a pointer into the peer's buffer and counts the bytes as read at once, so the caller
// must copy them before the peer writes again. Answers -2 without a peer and -1 when nothing
// waits; a run that stops at the buffer's end gives fewer bytes than wanted.
int SBIO_nread(SBIO* b, unsigned char** out, int wanted) {
    if (!b || !out) return -1;
    if (!b->peer) return -2;
    SBIO* w = b->peer;
    *out = w->buf + w->rpos;
    if (wanted == 0) return 0;
    int run = unread_run(w);
    if (run <= 0 || wanted < 0) return -1;
    int n = wanted < run ? wanted : run;
    // Must be taken before rpos moves, because wrapped() compares the positions.
    bool was_wrapped = wrapped(w);
    w->rpos += n;
    if (was_wrapped) {
        if (w->rpos == w->size) w->rpos = 0; // the rest starts at the buffer's head
    } else if (w->rpos == w->wpos) {
        // Going back to 0 keeps equal non-zero positions free to mean "full", and gives the next
        // write the longest run.
        w->rpos = w->wpos = 0; // all taken
    }
    return n;
}

// Reserves room in this end's own buffer and advances wpos before any byte is there: the caller
// must fill all n bytes before the peer reads.
int SBIO_nwrite(SBIO* b, unsigned char** out, int wanted) {
    if (!b || !out) return 0;
    if (!b->peer) return -2;
    int at = b->wpos, room;
    if (wrapped(b))
        room = b->rpos - b->wpos;
    else if (b->wpos < b->size)
        room = b->size - b->wpos;
    else if (b->rpos > 0) { // at the end with the head already read: continue at 0
        // With size 10, wpos 10 and rpos 4, a request for 6 gets 4 bytes at 0; wpos becomes 4,
        // equal to rpos, and the buffer counts as full.
        at = 0;
        room = b->rpos;
    } else
        room = 0;
    *out = b->buf + at;
    if (wanted == 0) return 0;
    if (room <= 0 || wanted < 0) return -1;
    int n = wanted < room ? wanted : room;
    b->wpos = at + n;
    return n;
}

int SBIO_read(SBIO* b, unsigned char* dst, int n) {
    unsigned char* p = nullptr;
    int got = SBIO_nread(b, &p, n);
    if (got > 0) std::memcpy(dst, p, size_t(got));
    return got;
}

int SBIO_write(SBIO* b, const unsigned char* src, int n) {
    unsigned char* p = nullptr;
    int got = SBIO_nwrite(b, &p, n);
    if (got > 0) std::memcpy(p, src, size_t(got));
    return got;
}

int SBIO_reset(SBIO* b) {
    if (!b || b->type != SBIO_TYPE_PAIR) return -1;
    b->wpos = b->rpos = 0;
    return 0;
}

int SBIO_free(SBIO* b) {
    if (!b) return 0;
    // The surviving end loses its peer pointer, so its later reads and writes answer -2 instead of
    // using freed memory.
    if (b->peer && b->peer->peer == b) b->peer->peer = nullptr;
    std::free(b->buf);
    std::free(b);
    return 0;
}

int SBIO_free_all(SBIO* b) {
    while (b) {
        // Read before SBIO_free releases the block that holds it.
        SBIO* next = b->next;
        SBIO_free(b);
        b = next;
    }
    return 0;
}

int SBIO_net_send(void* ctx, const unsigned char* buf, size_t len) {
    int n = SBIO_write(static_cast<SBIO*>(ctx), buf, len > INT32_MAX ? INT32_MAX : int(len));
    // A full pair becomes "try again", which makes mbed TLS keep its record until flush_records
    // has drained the other end.
    return n > 0 ? n : MBEDTLS_ERR_SSL_WANT_WRITE;
}

int SBIO_net_recv(void* ctx, unsigned char* buf, size_t len) {
    int n = SBIO_read(static_cast<SBIO*>(ctx), buf, len > INT32_MAX ? INT32_MAX : int(len));
    // An empty pair means that more must arrive from the socket, not that the connection ended;
    // on_tcp_read reports the end.
    return n > 0 ? n : MBEDTLS_ERR_SSL_WANT_READ;
}

// ---- the trust store -------------------------------------------------------

struct tls_trust {
    // Starts at 1 for the creator. The current store keeps that reference, and each engine adds
    // its own.
    std::atomic<int> refs{1};
    mbedtls_x509_crt chain;
    int count = 0;
    tls_trust() { mbedtls_x509_crt_init(&chain); }
    ~tls_trust() { mbedtls_x509_crt_free(&chain); }
    void release() {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

namespace {

// A function-local static is constructed on first use, so the lock works even during static
// initialisation.
tool::mutex& trust_guard() {
    static tool::mutex m;
    return m;
}
tls_trust* current_trust = nullptr;

int count_certificates(const mbedtls_x509_crt* c) {
    int n = 0;
    // An initialised but unfilled chain still has its head node, with version 0, and so counts as
    // 0 certificates.
    for (; c && c->version != 0; c = c->next) ++n;
    return n;
}

// The certificates of a PEM bundle, or of every file of a folder; null when none parse.
tls_trust* load_trust(const char* path, bool folder) {
    auto* t = new tls_trust;
    int r = folder ? mbedtls_x509_crt_parse_path(&t->chain, path) : mbedtls_x509_crt_parse_file(&t->chain, path);
    // The count decides, not r: a positive r is the number of certificates that failed to parse,
    // and the others are still usable.
    t->count = count_certificates(&t->chain);
    if (t->count == 0) {
        delete t;
        return nullptr;
    }
    if (r > 0) tool::debug_printf(0, 2, "  . Loading the CA root certificates... ok (%d skipped)\n", r);
    return t;
}

tls_trust* system_trust() {
    if (tls_trust* t = load_trust("/etc/ssl/certs/ca-certificates.crt", false)) return t;
    if (tls_trust* t = load_trust("/etc/ssl/certs", true)) return t;
    tool::debug_printf(0, 1, "TLS: no trusted certificates in the system store (package ca-certificates); "
                             "no server certificate will verify\n");
    return new tls_trust; // empty: every verification fails
}

tls_trust* acquire_trust() {
    tool::critical_section cs(trust_guard());
    if (!current_trust) current_trust = system_trust();
    // Counted under the lock; otherwise set_trust_file could release the last reference between
    // reading the pointer and adding to it.
    current_trust->refs.fetch_add(1, std::memory_order_relaxed);
    return current_trust;
}

void report_mbedtls(const char* host, const char* what, int code) {
    char text[160];
    mbedtls_strerror(code, text, sizeof text);
    // Codes are negative and shown as mbed TLS writes them: -26880 prints as -0x6900.
    tool::debug_printf(0, 1, "TLS: %s %s failed: -0x%04x %s\n", what, host ? host : "", unsigned(-code), text);
}

} // namespace

namespace tool::net {

bool set_trust_file(const char* path) {
    // Loaded before the lock is taken, so file reading holds up no connection. A null path brings
    // back the system store; a file without certificates leaves the current store in place.
    tls_trust* t = path ? load_trust(path, false) : system_trust();
    if (!t) return false;
    tls_trust* old;
    {
        critical_section cs(trust_guard());
        old = current_trust;
        current_trust = t;
    }
    // Engines already using the old store hold their own references, so it is deleted only when
    // the last of them stops.
    if (old) old->release();
    return true;
}

} // namespace tool::net

// ---- the engine ------------------------------------------------------------

static int tls_engine_init(tls_engine* e) {
    // Leaves trust null and ready false, which tls_engine_stop and uv_tls_connect rely on when
    // seeding fails.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    mbedtls_ssl_init(&e->ssl);
    mbedtls_ssl_config_init(&e->conf);
    mbedtls_ctr_drbg_init(&e->ctr_drbg);
    mbedtls_entropy_init(&e->entropy);
    static const unsigned char personalisation[4] = {'o', 's', 't', 'r'};
    int r = mbedtls_ctr_drbg_seed(&e->ctr_drbg, mbedtls_entropy_func, &e->entropy, personalisation,
                                  sizeof personalisation);
    if (r != 0) {
        report_mbedtls(nullptr, "seeding the random number generator", r);
        return r;
    }
    tool::debug_printf(0, 2, "  . Seeding the random number generator... ok\n");
    e->trust = acquire_trust();
    // Set last: until then uv_tls_connect answers UV_EINVAL.
    e->ready = true;
    return 0;
}

static void tls_engine_stop(tls_engine* e) {
    mbedtls_ssl_free(&e->ssl);
    mbedtls_ssl_config_free(&e->conf);
    mbedtls_ctr_drbg_free(&e->ctr_drbg);
    mbedtls_entropy_free(&e->entropy);
    // Released after the configuration, which points into this chain.
    if (e->trust) e->trust->release();
    e->trust = nullptr;
}

// ---- writing records to the socket ------------------------------------------

namespace {

// One write of encrypted bytes; the bytes live until libuv is done with them.
struct tls_chunk {
    // Must stay the first member: chunk_written casts the request back to its chunk.
    uv_write_t req;
    uv_write_t* user; // the owner's request, completed with this chunk; may be null
    uv_write_cb cb;
    unsigned char data[1];
};

void chunk_written(uv_write_t* req, int status) {
    auto* c = reinterpret_cast<tls_chunk*>(req);
    if (c->cb) c->cb(c->user, status);
    std::free(c);
}

bool closing(const uv_tls_t* s) { return (s->oplvl & (TLS_CLOSING | TLS_FAILED)) != 0; }

// Moves every record waiting in the pair into one socket write; `cb` (when
// set) completes `user` with it, even when no byte was waiting. Answers 0 or a
// negative code.
int flush_records(uv_tls_t* s, uv_write_t* user = nullptr, uv_write_cb cb = nullptr) {
    int n = SBIO_ctrl_pending(s->tls_eng.net_end);
    // With a callback even an empty write is queued, so the completion comes from the loop, after
    // the chunks queued earlier.
    if (n <= 0 && !cb) return 0;
    if (n < 0) n = 0;
    auto* c = static_cast<tls_chunk*>(std::malloc(sizeof(tls_chunk) + size_t(n)));
    if (!c) return UV_ENOMEM;
    c->user = user;
    c->cb = cb;
    // The bytes may wrap around the pair's end: take every run.
    int got = 0;
    while (got < n) {
        int r = SBIO_read(s->tls_eng.net_end, c->data + got, n - got);
        if (r <= 0) break;
        got += r;
    }
    uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(c->data), unsigned(got));
    int r = uv_write(&c->req, reinterpret_cast<uv_stream_t*>(&s->skt), &b, 1, chunk_written);
    // The callback does not run for a write that was refused; the caller learns of it from the
    // return value alone.
    if (r < 0) std::free(c);
    return r;
}

void report_connect(uv_tls_t* s, int status) {
    uv_connect_cb cb = s->con_cb;
    // Cleared before the call, so a connect is reported once at most, whatever the callback does.
    s->con_cb = nullptr;
    if (cb) cb(s->con_req, status);
}

void fail_handshake(uv_tls_t* s, int code) {
    if (code == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED) {
        char info[512];
        uint32_t flags = mbedtls_ssl_get_verify_result(&s->tls_eng.ssl);
        int n = mbedtls_x509_crt_verify_info(info, sizeof info, "  ! ", flags);
        tool::debug_printf(0, 1, "TLS: the certificate of %s does not verify:\n%s", s->host ? s->host : "",
                           n > 0 ? info : "  ! unknown reason\n");
    } else {
        report_mbedtls(s->host, "handshake with", code);
    }
    // Set before the callback, so that writes made from inside it are already turned away by
    // closing().
    s->oplvl |= TLS_FAILED;
    report_connect(s, code < 0 ? code : UV_EPROTO);
}

// A failure once the stream is up goes to the plaintext reader.
void fail_stream(uv_tls_t* s, int code) {
    if (!(s->oplvl & TLS_DONE)) {
        fail_handshake(s, code);
        return;
    }
    s->oplvl |= TLS_FAILED;
    if (s->rd_cb) s->rd_cb(s, code, nullptr);
}

} // namespace

// One handshake step: 1 when the handshake was complete before it, 0 while
// it goes on or when this step completed it, -1 when it failed.
static int uv__tls_handshake(uv_tls_t* s) {
    if (s->oplvl & TLS_DONE) return 1;
    if (closing(s)) return -1;
    int r = mbedtls_ssl_handshake(&s->tls_eng.ssl);
    // Whatever the step produced must reach the socket, all of it.
    int f = flush_records(s);
    // WANT_READ and WANT_WRITE are the normal pauses of a handshake; the next step comes with the
    // next bytes from the server.
    if (r != 0 && r != MBEDTLS_ERR_SSL_WANT_READ && r != MBEDTLS_ERR_SSL_WANT_WRITE) {
        fail_handshake(s, r);
        return -1;
    }
    if (f < 0) {
        fail_handshake(s, f);
        return -1;
    }
    if (r != 0) {
        s->oplvl = TLS_HANDSHAKE;
        return 0;
    }
    // Set before reporting, so that the owner can call uv_tls_write from its connect callback.
    s->oplvl = TLS_DONE;
    tool::debug_printf(0, 2, "  . TLS handshake with %s... ok (%s)\n", s->host ? s->host : "",
                       mbedtls_ssl_get_ciphersuite(&s->tls_eng.ssl));
    report_connect(s, 0);
    return 0;
}

// Runs the handshake, then decrypts every record that is complete, into `buf`.
static void uv__tls_read(uv_tls_t* s, char* buf, size_t len) {
    if (uv__tls_handshake(s) < 0 || !(s->oplvl & TLS_DONE)) return;
    // Records that arrived with the end of the handshake are read at once.
    while (!closing(s)) {
        int r = mbedtls_ssl_read(&s->tls_eng.ssl, reinterpret_cast<unsigned char*>(buf), len);
        if (r > 0) {
            // The same buffer takes the next record, so the owner must use or copy the bytes
            // before returning. It may also close the stream here: libuv runs after_close later
            // from the loop, and the loop condition sees TLS_CLOSING.
            if (s->rd_cb) s->rd_cb(s, r, buf);
            continue;
        }
        if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE) break;
        if (r == 0 || r == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
            if (s->rd_cb) s->rd_cb(s, UV_EOF, nullptr);
        } else {
            report_mbedtls(s->host, "reading from", r);
            fail_stream(s, r);
        }
        return;
    }
    if (!closing(s)) {
        int f = flush_records(s);
        if (f < 0) fail_stream(s, f);
    }
}

static void alloc_cb(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
    // On failure the length is 0, which libuv passes to on_tcp_read as UV_ENOBUFS.
    buf->base = static_cast<char*>(std::malloc(suggested));
    buf->len = buf->base ? suggested : 0;
}

static void on_tcp_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
    auto* s = static_cast<uv_tls_t*>(stream->data);
    if (nread < 0 && !closing(s)) {
        if (!(s->oplvl & TLS_DONE)) {
            tool::debug_printf(0, 1, "TLS: %s ended the connection during the handshake\n", s->host ? s->host : "");
            s->oplvl |= TLS_FAILED;
            report_connect(s, nread == UV_EOF ? UV_ECONNRESET : int(nread));
        } else if (s->rd_cb)
            s->rd_cb(s, nread, nullptr);
    } else if (nread > 0 && !closing(s)) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(buf->base);
        long left = nread;
        while (left > 0 && !closing(s)) {
            // May take less than offered: with wpos at 1048000 only 576 bytes fit before the end,
            // and the next pass goes on at 0 if the head has been read.
            int w = SBIO_write(s->tls_eng.net_end, p, int(left));
            if (w <= 0) { // mbed TLS takes what it can before more arrives
                fail_stream(s, UV_ENOBUFS);
                break;
            }
            p += w;
            left -= w;
        }
        // The encrypted bytes are all in the pair by now, so their buffer is reused for the
        // plaintext.
        if (!closing(s)) uv__tls_read(s, buf->base, buf->len);
    }
    std::free(buf->base);
}

static void on_tcp_conn(uv_connect_t* req, int status) {
    auto* s = static_cast<uv_tls_t*>(req->data);
    // uv_close cancels a pending connect and libuv still calls here; the owner's connect callback
    // is not run in that case.
    if (s->oplvl & TLS_CLOSING) return; // closed while connecting
    if (status < 0) {
        report_connect(s, status);
        return;
    }
    int r = uv_read_start(reinterpret_cast<uv_stream_t*>(&s->skt), alloc_cb, on_tcp_read);
    if (r < 0) {
        report_connect(s, r);
        return;
    }
    uv__tls_handshake(s); // sends the client's first flight
}

int uv_tls_init(uv_loop_t* loop, uv_tls_t* s) {
    // Wipes every field, so anything the owner stores in the stream must be set afterwards.
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    int r = uv_tcp_init(loop, &s->skt);
    if (r < 0) return r;
    s->skt.data = s;
    tls_engine_init(&s->tls_eng); // a failure is reported by the connect
    return 0;
}

// A non-zero answer means that cb will not run. After 0 it runs once, when the handshake has
// completed or failed, unless the stream is closed first.
int uv_tls_connect(uv_connect_t* req, uv_tls_t* s, const char* host, const struct sockaddr* addr, uv_connect_cb cb) {
    tls_engine* e = &s->tls_eng;
    if (!e->ready || !host) return UV_EINVAL;
    if (!addr || (addr->sa_family != AF_INET && addr->sa_family != AF_INET6)) return UV_EAFNOSUPPORT;
    std::free(s->host);
    s->host = strdup(host);
    int r = mbedtls_ssl_config_defaults(&e->conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                        MBEDTLS_SSL_PRESET_DEFAULT);
    if (r != 0) {
        report_mbedtls(host, "setting up the session for", r);
        return r;
    }
    mbedtls_ssl_conf_authmode(&e->conf, MBEDTLS_SSL_VERIFY_REQUIRED);
    // Only the pointer is kept; the engine's reference keeps the chain alive if set_trust_file
    // swaps the store meanwhile.
    mbedtls_ssl_conf_ca_chain(&e->conf, &e->trust->chain, nullptr);
    mbedtls_ssl_conf_rng(&e->conf, mbedtls_ctr_drbg_random, &e->ctr_drbg);
    if ((r = mbedtls_ssl_setup(&e->ssl, &e->conf)) != 0) {
        report_mbedtls(host, "setting up the session for", r);
        return r;
    }
    if (!e->net_end) {
        e->tls_end = SSL_SBIO_new(SBIO_TYPE_PAIR);
        e->net_end = SSL_SBIO_new(SBIO_TYPE_PAIR);
        if (!e->tls_end || !e->net_end || SBIO_make_bio_pair(e->tls_end, e->net_end) < 0) return UV_ENOMEM;
    }
    mbedtls_ssl_set_bio(&e->ssl, e->tls_end, SBIO_net_send, SBIO_net_recv, nullptr);
    // The name is sent to the server and is also what its certificate must match, beyond having a
    // trusted issuer.
    if ((r = mbedtls_ssl_set_hostname(&e->ssl, host)) != 0) {
        report_mbedtls(host, "setting the server name", r);
        return r;
    }
    tool::debug_printf(0, 2, "  . Setting up the SSL/TLS structure for %s... ok\n", host);
    s->con_cb = cb;
    s->con_req = req;
    s->tcp_req.data = s;
    // libuv reads the address by its own family; nothing is cut to IPv4.
    r = uv_tcp_connect(&s->tcp_req, &s->skt, addr, on_tcp_conn);
    if (r < 0) s->con_cb = nullptr;
    return r;
}

int uv_tls_read(uv_tls_t* s, uv_tls_read_cb cb) {
    // Socket reading already runs since the TCP connect. Set this no later than in the connect
    // callback: records that came with the end of the handshake are decrypted right after it, and
    // plaintext without a callback is dropped.
    s->rd_cb = cb;
    return 0;
}

int uv_tls_write(uv_write_t* req, uv_tls_t* s, const uv_buf_t* buf, uv_write_cb cb) {
    if (!(s->oplvl & TLS_DONE) || closing(s)) return UV_ENOTCONN;
    auto* p = reinterpret_cast<const unsigned char*>(buf->base);
    size_t left = buf->len;
    while (left > 0) {
        // After a WANT code mbed TLS must be called again with the same arguments, which is why p
        // and left move only on success.
        int r = mbedtls_ssl_write(&s->tls_eng.ssl, p, left);
        if (r > 0) {
            p += r;
            left -= size_t(r);
            continue;
        }
        // The pair is full: drain it into socket writes and go on.
        if ((r == MBEDTLS_ERR_SSL_WANT_WRITE || r == MBEDTLS_ERR_SSL_WANT_READ) &&
            SBIO_ctrl_pending(s->tls_eng.net_end) > 0) {
            // These chunks carry no callback. libuv writes in order, so the final flush, which
            // carries cb, completes after them.
            int f = flush_records(s);
            if (f < 0) return f;
            continue;
        }
        report_mbedtls(s->host, "writing to", r);
        return r < 0 ? r : UV_EIO;
    }
    return flush_records(s, req, cb);
}

static void after_close(uv_handle_t* h) {
    auto* s = static_cast<uv_tls_t*>(h->data);
    tls_engine_stop(&s->tls_eng);
    std::free(s->host);
    s->host = nullptr;
    if (s->close_cb) s->close_cb(s); // may free the stream
}

static int uv__tls_close(uv_tls_t* s) {
    tls_engine* e = &s->tls_eng;
    // The pair can go at once, as TLS_CLOSING keeps later callbacks away from it; the engine
    // itself waits for after_close.
    SBIO_free_all(e->net_end);
    SBIO_free_all(e->tls_end);
    e->net_end = e->tls_end = nullptr;
    s->oplvl |= TLS_CLOSING;
    uv_close(reinterpret_cast<uv_handle_t*>(&s->skt), after_close);
    return 0;
}

int uv_tls_close(uv_tls_t* s, uv_tls_close_cb cb) {
    // A second close is ignored, and its callback is never called.
    if (s->oplvl & TLS_CLOSING) return 0;
    s->close_cb = cb;
    return uv__tls_close(s);
}

uv_stream_t* uv_tls_get_stream(uv_tls_t* s) { return reinterpret_cast<uv_stream_t*>(&s->skt); }

int uv_tls_shutdown(uv_tls_t*) { return 0; }

// ---- the operations the pipe connections call --------------------------------

namespace {

struct owned_stream {
    // Must stay first: the operations get a uv_tls_t pointer and cast it back to the owned_stream.
    uv_tls_t s;
    void (*owner_close)(uv_tls_t*);
};

void owned_closed(uv_tls_t* s) {
    auto* o = reinterpret_cast<owned_stream*>(s);
    // Called before the delete, so the owner can still read the stream's data pointer.
    if (o->owner_close) o->owner_close(s);
    delete o;
}

uv_tls_t* ops_create(uv_loop_t* loop, void* owner) {
    auto* o = new (std::nothrow) owned_stream{};
    if (!o) return nullptr;
    if (uv_tls_init(loop, &o->s) < 0) { // nothing was set up
        delete o;
        return nullptr;
    }
    // After uv_tls_init, which would have zeroed it. The socket's own data field points to the
    // stream instead.
    o->s.data = owner;
    return &o->s;
}

int ops_write(uv_write_t* req, uv_tls_t* s, const unsigned char* data, size_t n, uv_write_cb cb) {
    // uv_buf_t has no const form, but the bytes are only read, and are encrypted before the call
    // returns, so they need not outlive it.
    uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(const_cast<unsigned char*>(data)), unsigned(n));
    return uv_tls_write(req, s, &b, cb);
}

void ops_close(uv_tls_t* s, void (*cb)(uv_tls_t*)) {
    reinterpret_cast<owned_stream*>(s)->owner_close = cb;
    uv_tls_close(s, owned_closed);
}

const tool::async::tls_stream_ops stream_ops = {
    ops_create,
    uv_tls_connect,
    uv_tls_read,
    ops_write,
    ops_close,
    [](uv_tls_t* s) { return s->data; },
};

} // namespace

namespace tool::net {

const async::tls_stream_ops* tls_ops() { return &stream_ops; }

} // namespace tool::net
