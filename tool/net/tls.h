#pragma once
// The TLS stream adapter: lets a libuv TCP handle speak TLS as a client, with
// mbed TLS doing the protocol. mbed TLS never touches the socket: it reads and
// writes through a pair of in-memory ring buffers (the SBIO pair); bytes from
// the network are written into one end and mbed TLS reads them from the other,
// and the records mbed TLS writes are taken out of the pair and written to the
// socket with libuv. Plain functions over plain structures, libuv style.
//
// Certificates are verified against the system's trust store (the
// ca-certificates bundle); a certificate that does not verify fails the
// handshake, and the reason goes to the debug output.
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <uv.h>

// ---- the BIO pair ----------------------------------------------------------

enum { SBIO_TYPE_MEM = 4, SBIO_TYPE_PAIR = 5 };

// One end of a pair. Each end writes into its own buffer and reads from its
// peer's. note: both positions return to 0 whenever the reader has taken all
// that was written; a writer that reaches the buffer's end stays there and
// wraps to 0 only on its next write, so a write position of 0 always means
// "nothing written since the last wrap" and equal positions other than 0 mean
// a full buffer.
struct SBIO {
    SBIO* next;    // chain walked by SBIO_free_all
    SBIO* peer;
    unsigned char* buf;
    int size;
    int wpos;      // where this end writes next into its own buffer
    int rpos;      // where the peer reads next from this end's buffer
    int pending;   // type 4 only
    int type;
};

SBIO* SSL_SBIO_new(int type);
int SBIO_set_write_buf_size(SBIO* b, int size);
int SBIO_make_bio_pair(SBIO* a, SBIO* b);
int SBIO_ctrl_pending(SBIO* b);
int SBIO_nread0(SBIO* b, unsigned char** out);
int SBIO_nread(SBIO* b, unsigned char** out, int wanted);
int SBIO_nwrite(SBIO* b, unsigned char** out, int wanted);
int SBIO_read(SBIO* b, unsigned char* dst, int n);
int SBIO_write(SBIO* b, const unsigned char* src, int n);
int SBIO_reset(SBIO* b);
int SBIO_free(SBIO* b);
int SBIO_free_all(SBIO* b);
// mbed TLS's send and receive callbacks over an end.
int SBIO_net_send(void* ctx, const unsigned char* buf, size_t len);
int SBIO_net_recv(void* ctx, unsigned char* buf, size_t len);

// ---- the stream ------------------------------------------------------------

struct tls_trust; // the shared, parsed trust store

// The mbed TLS state of one stream.
struct tls_engine {
    SBIO* net_end; // the network side: arriving bytes are written here
    SBIO* tls_end; // the side mbed TLS reads and writes
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctr_drbg;
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config conf;
    tls_trust* trust; // counted
    bool ready;       // set up without error
};

struct uv_tls_s;
typedef struct uv_tls_s uv_tls_t;
// Plaintext: a count and the bytes, or a negative code (UV_EOF at the end) and null.
typedef void (*uv_tls_read_cb)(uv_tls_t* s, long n, const char* data);
typedef void (*uv_tls_close_cb)(uv_tls_t* s);

enum {
    TLS_FRESH = 0,
    TLS_HANDSHAKE = 1,
    TLS_DONE = 2,    // tested as a bit
    TLS_CLOSING = 4,
    TLS_FAILED = 8,  // the handshake failed and was reported
};

struct uv_tls_s {
    uv_tcp_t skt;        // first: the stream passes for its TCP handle
    tls_engine tls_eng;
    void* data;          // the owner's
    int oplvl;           // TLS_* state
    uv_tls_read_cb rd_cb;
    uv_tls_close_cb close_cb;
    uv_connect_cb con_cb;
    uv_connect_t* con_req;
    uv_connect_t tcp_req; // the TCP connect under the handshake
    char* host;          // for diagnostics
};

// Initialises the TCP handle on the loop and the engine. 0 or a negative code.
int uv_tls_init(uv_loop_t* loop, uv_tls_t* s);
// Sets up the session for `host` and connects the TCP handle to `addr` (IPv4
// or IPv6, copied by its own family); `cb` gets 0 once the handshake is done,
// or a negative code (libuv's or mbed TLS's) when the connect or the
// handshake fails. Answers 0 or a negative code.
int uv_tls_connect(uv_connect_t* req, uv_tls_t* s, const char* host, const struct sockaddr* addr, uv_connect_cb cb);
// Stores the plaintext read callback; reading itself started with the connect.
int uv_tls_read(uv_tls_t* s, uv_tls_read_cb cb);
// Encrypts the buffer and writes the records; `cb` runs with `req` once all
// of them are written. The encrypted bytes live until then.
int uv_tls_write(uv_write_t* req, uv_tls_t* s, const uv_buf_t* buf, uv_write_cb cb);
// Frees the pair and closes the TCP handle; `cb` runs once it is closed, after
// the engine has been released.
int uv_tls_close(uv_tls_t* s, uv_tls_close_cb cb);
uv_stream_t* uv_tls_get_stream(uv_tls_t* s);
int uv_tls_shutdown(uv_tls_t* s);

namespace tool::async {
struct tls_stream_ops;
}

namespace tool::net {

// The streams as the pipe connections use them (tool/async/pipe_tls.h).
const async::tls_stream_ops* tls_ops();

// Replaces the trust store with the certificates of a PEM file (null: the
// system's bundle again). Streams set up later use it. False when the file
// holds no usable certificate; the store is then left as it was.
bool set_trust_file(const char* path);

} // namespace tool::net
