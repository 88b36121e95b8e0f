#pragma once
// The TLS client stream as the pipe connections see it. The stream itself (a
// libuv TCP handle with mbed TLS on top, tool/net/tls.h) lives in the network
// library, which builds above this one; it installs these operations once
// (tool::net::init). Until then a TLS connect fails with UV_ENOTSUP.
#include <cstddef>

struct uv_loop_s;
struct uv_connect_s;
struct uv_write_s;
struct uv_tls_s;
struct sockaddr;

namespace tool::async {

struct tls_stream_ops {
    // A new stream on the loop whose owner is `owner`; null when it cannot be set up.
    uv_tls_s* (*create)(uv_loop_s* loop, void* owner);
    // Connects to `addr` and runs the handshake for `host` (server name and
    // certificate check); `cb` gets 0 once the handshake is done, else a
    // negative code. Answers 0 or a negative code.
    int (*connect)(uv_connect_s* req, uv_tls_s* s, const char* host, const sockaddr* addr,
                   void (*cb)(uv_connect_s*, int));
    // Plaintext arrives through `cb`: a count of bytes, or a negative code
    // (UV_EOF at the end of the stream).
    int (*read)(uv_tls_s* s, void (*cb)(uv_tls_s*, long, const char*));
    // Encrypts and writes; the bytes are copied, `cb` runs once they are written.
    int (*write)(uv_write_s* req, uv_tls_s* s, const unsigned char* data, size_t n, void (*cb)(uv_write_s*, int));
    // Closes; `cb` runs once the TCP handle is closed, and the stream is freed after it returns.
    void (*close)(uv_tls_s* s, void (*cb)(uv_tls_s*));
    void* (*owner)(uv_tls_s* s);
};

// Installs the operations; `ops` must outlive its use: pass a static.
void set_tls_stream_ops(const tls_stream_ops* ops);
const tls_stream_ops* get_tls_stream_ops();

} // namespace tool::async
