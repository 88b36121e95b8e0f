#pragma once
// The system HTTP client: the loading pump's default network client. It hands
// each request to libcurl, which follows redirects, speaks TLS and picks the
// proxy from the system's settings (the proxy environment) by itself. libcurl
// runs through its multi interface: its sockets and timers are watched on the
// libuv loop of the thread that starts the request, so the transfer's data and
// completion arrive there, on the same thread, as the task queue is stepped.
//
// One transfer engine per thread carries every transfer started on it; it
// outlives its last transfer a few seconds so that the next request to the
// same server can reuse the connection. A transfer reads for a slice of a
// turn of the loop at most, then pauses until the next turn: a fast server
// cannot hold the thread's timers and input for as long as its body takes.
#include <atomic>
#include "tool/net/http_request.h"

namespace tool {
class url;
}

namespace html {

class osx_inet_client : public tool::net::http_client {
public:
    ~osx_inet_client() override;

    // Starts the request on the calling thread's transfer engine (once
    // libcurl is in: it is first opened on the worker pool). A GET sends
    // its parameters in the query; a URL without a host fails with 0.
    void exec(tool::net::http_request* rq) override;
    // Ends the transfer of a request given up on this thread, closing its
    // connection.
    void abort(tool::net::http_request* rq) override;
    // Cancels the transfers of this client started on the calling thread:
    // their requests fail with 0. Those of other threads finish on their own;
    // those waiting for libcurl to open fail with 0 when it is in.
    void stop();

    // Transfers started and not yet completed, on every thread.
    int transfers_in_progress() const { return transfers.load(std::memory_order_acquire); }

    // How long a thread's transfer engine keeps its connections after its last
    // transfer, in milliseconds.
    static unsigned idle_timeout_ms;
    // How long a transfer's body is read in one turn of the loop, in
    // microseconds (at least one piece is read a turn).
    static unsigned receive_slice_us;

private:
    friend class curl_engine;
    void start(const tool::handle<tool::net::http_request>& rq, const tool::url& u);

    std::atomic<int> transfers{0};
    std::atomic<unsigned> stops{0};
};

} // namespace html
