/*
 * Carries HTTP requests over pipe connections, driven by callbacks. exec() picks an idle
 * connection or makes one, and fetch() attaches the request and connects; handle_connect() then
 * writes it, and handle_read() feeds the answer to the parser, whose callbacks fill the request
 * and end in finish() or redirect(). rq is the state they share: it is set while a request is in
 * progress and emptied before completion is reported, so code tests it again after a call that may
 * have completed it. One timer bounds the peer's silence, another the wait for reuse.
 */
#include "tool/net/http_client.h"
#include <uv.h>
#include "tool/async/dispatch.h"
#include "tool/async/pipe_tls.h"
#include "tool/async/timer.h"
#include "tool/content_coding.h"
#include "tool/debug.h"
#include "tool/environment.h"
#include "tool/net/system_http.h"
#include "tool/net/tls.h"

namespace http {

using tool::bytes;
using tool::chars;
using tool::string;

// These are read when a timer is armed, so a changed value applies from the next arming on.
unsigned http_connection::connect_timeout_ms = 30000;
unsigned http_connection::response_timeout_ms = 60000;
unsigned http_connection::idle_timeout_ms = 5000;

namespace {

http_connection* of(http_parser* p) { return static_cast<http_connection*>(p->data); }
chars text(const char* at, size_t n) { return chars(at, n); }

// Other 3xx codes, such as 304, are not followed: the sender gets them as the answer.
bool is_redirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_http_scheme(const string& protocol) { return protocol == "http" || protocol == "https"; }

void append(tool::array<unsigned char>& out, chars s) {
    out.push(bytes(reinterpret_cast<const unsigned char*>(s.start), s.length));
}

} // namespace

// The entries are positional and must keep the order of the fields in http_parser_settings. A
// nonzero result stops the parser with an error, except from on_headers_complete, where 1 means
// that no body follows.
const http_parser_settings http_connection::parser_settings = {
    [](http_parser* p) { return of(p)->on_message_begin(); },
    nullptr, // on_url: responses have none
    [](http_parser* p, const char* at, size_t n) { return of(p)->on_status(text(at, n)); },
    [](http_parser* p, const char* at, size_t n) { return of(p)->on_header_field(text(at, n)); },
    [](http_parser* p, const char* at, size_t n) { return of(p)->on_header_value(text(at, n)); },
    [](http_parser* p) { return of(p)->on_headers_complete(); },
    [](http_parser* p, const char* at, size_t n) {
        return of(p)->on_body(bytes(reinterpret_cast<const unsigned char*>(at), n));
    },
    [](http_parser* p) { return of(p)->on_message_complete(); },
    [](http_parser*) { return 0; }, // chunk header: bodies arrive de-chunked
    [](http_parser*) { return 0; }, // chunk complete
};

// The address of the static is the type's identity; its value is never read.
const void* http_connection::marker() {
    static const char m = 0;
    return &m;
}

// ---- choosing a connection --------------------------------------------------

void inet_client_internal::abort(tool::net::http_request* r) {
    tool::async::dispatch* d = tool::async::dispatch::local();
    if (!d) return;
    // Searches the calling thread's queue alone, so a request carried by another thread is not
    // found and nothing happens.
    tool::async::entity* found = d->find([r](tool::async::entity* e) {
        return e->is_of_type(http_connection::marker()) &&
               static_cast<http_connection*>(static_cast<tool::async::pipe_connection*>(e))->carries(r);
    });
    if (found) static_cast<http_connection*>(static_cast<tool::async::pipe_connection*>(found))->stop();
}

void inet_client_internal::exec(tool::net::http_request* r) {
    // Keeps the request alive until exec() returns, even if fetch() fails it at once.
    tool::handle<tool::net::http_request> hold(r);
    tool::async::dispatch* d = tool::async::dispatch::local();
    tool::url u(r->url.chars());
    tool::async::entity* found = d->find([&u](tool::async::entity* e) {
        // Must come before the static casts, which check nothing: the queue holds other kinds of
        // entities too.
        if (!e->is_of_type(http_connection::marker())) return false;
        auto* c = static_cast<http_connection*>(static_cast<tool::async::pipe_connection*>(e));
        return c->is_idle() && c->serves(u);
    });
    http_connection* c = found ? static_cast<http_connection*>(static_cast<tool::async::pipe_connection*>(found))
                               : new http_connection(d);
    c->fetch(hold);
}

http_connection::http_connection(tool::async::dispatch* d) : pipe_connection(d) {
    http_parser_init(&parser, HTTP_RESPONSE);
    parser.data = this;
}

http_connection::~http_connection() = default;

bool http_connection::is_idle() const {
    // A live idle timer is the mark of a reusable connection: arm_idle() sets it after a
    // keep-alive response and fetch() takes it away. A connection still being made has none, so it
    // is not picked.
    const tool::async::timer* t = idle_timer.ptr();
    return t && t->is_live() && !rq && get_state() == connected;
}

bool http_connection::serves(const tool::url& u) const {
    return u.protocol == url.protocol && u.hostname == url.hostname && u.port == url.port;
}

// ---- starting a request -----------------------------------------------------

void http_connection::reset_message() {
    status_text.clear();
    status_code = 0;
    content_length = 0;
    keep_alive = false;
    response_started = false;
    value_seen = false;
    header_name.clear();
    header_value.clear();
}

void http_connection::fetch(tool::handle<tool::net::http_request> r) {
    // Starts the parser afresh, so that an error or a half-read message from the previous exchange
    // does not carry over.
    http_parser_init(&parser, HTTP_RESPONSE);
    parser.data = this;
    output.clear();
    reset_message();
    // The idle timer's callback closes the connection without looking at rq, so left running it
    // would cut off the new request.
    if (tool::async::timer* t = idle_timer.ptr()) t->stop(); // a reused connection is no longer idle
    idle_timer.reset();
    rq = r;
    const string& target = rq->content_url.is_empty() ? rq->url : rq->content_url;
    tool::url u(target.chars());
    // A redirect's target is the server's own URL: the parameters went with the first request.
    if (rq->content_url.is_empty()) add_query_parameters(u, *rq);
    if (u.hostname.is_empty() || !is_http_scheme(u.protocol)) {
        tool::debug_printf(0, 1, "HTTP: cannot load %s\n", target.c_str());
        finish(0, false);
        return;
    }
    // Both tests are needed: connected_once stays true after the stream has closed.
    reused = connected_once && get_state() == connected;
    if (reused) {
        url = u;
        // No connect event will come on an open stream, so the request is written from here.
        handle_connect();
        return;
    }
    bool secure = u.protocol == "https";
    if (u.port <= 0) u.port = secure ? 443 : 80;
    url = u;
    // Armed before connect(), so that an error reported from within that call finds the timer and
    // stops it.
    arm_wait(connect_timeout_ms);
    connect(url.hostname.chars(), url.port, secure);
}

// ---- writing the request ------------------------------------------------------

string form_encode(const tool::net::http_request& rq) {
    string body;
    for (const tool::net::request_param& p : rq.parameters) {
        // Each pair adds at least its "=", so the body is empty only before the first one.
        // Parameters a=1 and b with no value give "a=1&b=".
        if (!body.is_empty()) body += '&';
        body += tool::url::escape_param(p.name.chars());
        body += '=';
        body += tool::url::escape_param(p.value.chars());
    }
    return body;
}

void add_query_parameters(tool::url& u, const tool::net::http_request& rq) {
    if (rq.method != "GET" || rq.parameters.is_empty()) return;
    // With "x=1" in the URL and a parameter a=2 the query becomes "x=1&a=2".
    if (!u.params.is_empty()) u.params += '&';
    u.params += form_encode(rq);
}

void prepare_request_headers(tool::net::http_request& rq) {
    tool::net::header_list& h = rq.request_headers;
    h["Accept-Encoding"] = tool::content_decoder::accepted;
    if (rq.method == "GET") return;
    if (tool::net::find_header(h, "Content-Type").is_empty())
        h["Content-Type"] = rq.mime_type.is_empty() ? string("application/x-www-form-urlencoded;charset=utf-8")
                                                    : rq.mime_type;
    // The same field later records the type of the response, so the type of the upload must not
    // stay in it.
    rq.mime_type.clear();
    // A body that is already there wins over the parameters. This also keeps a body restored for a
    // redirect from being encoded again.
    if (rq.data.is_empty() && !rq.parameters.is_empty()) append(rq.data, form_encode(rq).chars());
    if (!rq.data.is_empty()) h["Content-Length"] = string().format("%d", rq.data.size());
}

void http_connection::handle_connect() {
    connected_once = true;
    if (!rq) return;
    // Replaces the connect time-out: from here on the wait is for the server's answer.
    arm_wait(response_timeout_ms);
    string head;
    head.format("%s %s HTTP/1.1\r\n", rq->method.c_str(), url.compose(false, true).c_str());
    bool bracket = url.hostname.index_of(':') >= 0; // an IPv6 literal
    head += "Host: ";
    if (bracket) head += '[';
    head += url.hostname;
    if (bracket) head += ']';
    // A port is named only when it is not the scheme's own: host ::1 with port 8080 gives "Host:
    // [::1]:8080", while port 80 under http is left out.
    if (url.port > 0 && url.port != url.default_port) head += string().format(":%d", url.port);
    head += "\r\n";
    prepare_request_headers(*rq);
    for (const auto& it : rq->request_headers) {
        head += it.key;
        head += ": ";
        head += it.value;
        head += "\r\n";
    }
    head += "\r\n";
    append(output, head.chars());
    handle_write();
    if (!rq) return; // the write failed at once and completed the request
    // The body is kept: a 307 or 308 redirect sends it again.
    upload.take(rq->data);
    output.push(upload.items());
    handle_write();
}

void http_connection::handle_write() {
    if (output.is_empty()) return;
    send(output.items());
    output.size(0);
}

// ---- reading the response -----------------------------------------------------

void http_connection::handle_read(bytes data) {
    // Only the deadline moves; the running timer is not touched. When it fires, wait_expired()
    // sees the time left and arms it for the rest.
    if (rq) wait_deadline = tool::get_msec_ticks() + wait_ms; // still talking
    // The callbacks run inside this call and may complete the request, detach it or stop the
    // connection, hence the fresh tests of rq below.
    size_t n = http_parser_execute(&parser, &parser_settings, reinterpret_cast<const char*>(data.start), data.length);
    if (tool::handle<tool::net::http_request> next = std::move(refetch)) {
        fetch(next); // a redirect carried on here; what followed its response is dropped
        return;
    }
    // Tested before the parser's error: on_body() stops the parser for an abandoned request, which
    // would otherwise be reported as a malformed response.
    if (rq && rq->abandoned()) { // given up while its body arrived
        stop();
        return;
    }
    if (HTTP_PARSER_ERRNO(&parser) != HPE_OK || parser.upgrade || n != data.length) {
        if (rq) {
            tool::debug_printf(0, 1, "HTTP: malformed response from %s: %s\n", url.compose(false, true).c_str(),
                               http_errno_description(HTTP_PARSER_ERRNO(&parser)));
            rq->failure = "the server's response is malformed";
            finish(520, false);
        }
        stop();
    }
}

void http_connection::handle_close() {
    stop_timers();
    if (!rq) return;
    // The end of the stream completes a body delimited by the close, and
    // fails one cut short.
    http_parser_execute(&parser, &parser_settings, nullptr, 0);
    if (!rq) return;
    if (tool::handle<tool::net::http_request> next = std::move(refetch)) {
        fetch(next);
        return;
    }
    if (retry_elsewhere()) return;
    rq->failure = response_started ? "the connection closed before the response was complete"
                                   : "the connection closed without an answer";
    finish(response_started ? 520 : 0, false);
}

// A kept-alive connection the server closed just as it was reused: nothing of
// the request was answered, so it goes again on a fresh connection, once.
// POST is not repeated: the server may have acted on it.
bool http_connection::retry_elsewhere() {
    if (!rq || !reused || response_started || rq->method == "POST") return false;
    // Moved out, so that the close of this connection finds no request to fail. The new connection
    // has never connected, so its fetch() leaves reused false and a second failure is reported
    // rather than retried.
    tool::handle<tool::net::http_request> r = std::move(rq);
    stop_timers();
    r->data = upload;
    auto* c = new http_connection(get_dispatch());
    c->connected_once = false;
    c->fetch(r);
    return true;
}

void http_connection::handle_error(int code) {
    // The retry comes first, so a stale connection's error does not reach the sender when the
    // request can go again.
    if (!rq || retry_elsewhere()) return;
    // For example, -0x2700 is -9984 and takes the else branch, while libuv's UV_EOF, -4095, is
    // still given to uv_strerror().
    if (code > -4096) { // mbed TLS codes lie below; the TLS adapter reports those itself
        rq->failure = uv_strerror(code);
        tool::debug_printf(0, 1, "HTTP: %s: %s\n", url.compose(false, true).c_str(), uv_strerror(code));
    } else {
        // MBEDTLS_ERR_X509_CERT_VERIFY_FAILED
        rq->failure = code == -0x2700 ? "TLS: the server's certificate does not verify" : "TLS: the handshake failed";
    }
    finish(0, false);
}

int http_connection::on_message_begin() {
    reset_message();
    // From here on the request is not retried, and a close before its end is reported as 520
    // instead of 0.
    response_started = true;
    return 0;
}

int http_connection::on_status(chars t) {
    status_text = t;
    return 0;
}

void http_connection::store_header() {
    if (rq && !header_name.is_empty())
        rq->response_headers[header_name] =
            string(chars(reinterpret_cast<const char*>(header_value.head()), size_t(header_value.size())));
    header_name.clear();
    header_value.size(0);
    value_seen = false;
}

int http_connection::on_header_field(chars t) {
    // The parser may split names and values anywhere. "Content-" and "Length", then "1" and "2",
    // are gathered as Content-Length: 12, and stored when the next name begins.
    if (value_seen) store_header(); // a new field after a value
    header_name += t;               // a field in pieces is joined
    return 0;
}

int http_connection::on_header_value(chars t) {
    value_seen = true;
    append(header_value, t);
    return 0;
}

int http_connection::on_headers_complete() {
    // No further name follows the last header to trigger its storing, so it is stored here.
    if (value_seen || !header_name.is_empty()) store_header();
    status_code = parser.status_code;
    content_length = parser.content_length;
    keep_alive = http_should_keep_alive(&parser) != 0;
    // A response to HEAD announces a body it does not carry.
    return rq && rq->method == "HEAD" ? 1 : 0;
}

int http_connection::on_body(bytes data) {
    if (!rq) return 0;
    rq->data_chunk_arrived(data);
    return rq->abandoned() ? 1 : 0; // the rest is not read
}

int http_connection::on_message_complete() {
    if (!rq) return 0;
    // An interim response (103 and the like) is followed by the real one.
    if (status_code >= 100 && status_code < 200 && status_code != 101) return 0;
    // Three outcomes: not followed, the redirect itself is the answer; followed elsewhere, this
    // connection lets go of the request; followed here, it waits in refetch, and the connection
    // must neither go idle nor close.
    bool followed = false, same = false;
    if (is_redirect(status_code)) {
        string location = tool::net::find_header(rq->response_headers, "Location");
        if (!location.is_empty()) followed = redirect(location, same);
    }
    if (!followed) {
        // Even a 404 goes this way, as a complete answer; done_with_success() judges the status.
        finish(status_code, true);
    } else if (!same) {
        rq = nullptr; // another connection carries it on
        stop_timers();
    }
    if (same) return 0;
    if (keep_alive)
        arm_idle();
    else
        stop();
    return 0;
}

// ---- redirects ----------------------------------------------------------------

bool http_connection::redirect(const string& location, bool& same_object) {
    same_object = false;
    if (rq->redirect_count++ > 4) return false; // five are followed, the sixth response is the answer
    // The location may be relative, so it is resolved against the URL just fetched. The tests that
    // can refuse the redirect come before the headers and body are changed, leaving the response
    // whole as the answer.
    string target = tool::combine_url(url.compose(false, true), location);
    tool::url to(target.chars());
    if (to.hostname.is_empty() || !is_http_scheme(to.protocol)) return false;
    tool::net::http_request* r = rq;
    if (to.hostname != url.hostname) { // credentials stay with the host they were meant for
        tool::net::remove_header(r->request_headers, "Authorization");
        tool::net::remove_header(r->request_headers, "Cookie");
    }
    // The response body gathered so far belongs to the redirect, not to the next request.
    r->response_restarts();
    // A POST answered 302 goes on as a GET without its body; a PUT answered 302 is repeated as a
    // PUT with it. HEAD stays HEAD in all cases.
    bool to_get = (status_code == 303 && r->method != "HEAD") ||
                  ((status_code == 301 || status_code == 302) && r->method == "POST");
    if (to_get) {
        r->method = "GET";
        tool::net::remove_header(r->request_headers, "Content-Type");
        tool::net::remove_header(r->request_headers, "Content-Length");
    } else {
        // Must follow response_restarts(), which empties data.
        r->data = upload; // 307 and 308 (and 301/302 after other methods) send the original again
    }
    r->content_url = target;
    if (keep_alive && get_state() == connected && serves(to)) {
        same_object = true;
        // fetch() starts the parser afresh, and the parser is still running the callback that led
        // here; handle_read() picks the request up.
        refetch = rq; // after the parser has returned
        rq = nullptr;
        return true;
    }
    auto* c = new http_connection(get_dispatch());
    c->fetch(rq);
    return true;
}

// ---- completion, time-outs and stopping ------------------------------------------

void http_connection::finish(unsigned status, bool success) {
    // A completion call that leads back into this connection finds rq empty, so it can neither
    // complete the request twice nor stop it.
    tool::handle<tool::net::http_request> r = std::move(rq); // detached first: completes once
    if (tool::async::timer* t = wait_timer.ptr()) t->stop();
    wait_timer.reset();
    wait_ms = 0;
    if (!r) return;
    if (success)
        r->done_with_success(status);
    else
        r->done_with_failure(status);
}

void http_connection::arm_wait(unsigned ms) {
    wait_ms = ms;
    wait_deadline = tool::get_msec_ticks() + ms;
    if (tool::async::timer* t = wait_timer.ptr()) t->stop();
    // The timer's callback may run after the connection is gone; the weak handle is then null and
    // nothing is done.
    tool::weak_handle<http_connection> self(this);
    wait_timer = new tool::async::timer(get_dispatch(), ms, [self] {
        if (http_connection* c = self.ptr()) c->wait_expired();
    });
}

void http_connection::wait_expired() {
    wait_timer.reset();
    if (!rq) return;
    // With a wait of 60000 armed at 0 and data at 20000, the deadline is 80000. The timer fires at
    // 60000, finds 20000 left and is armed for that.
    long long left = wait_deadline - tool::get_msec_ticks();
    if (left > 0) { // the peer spoke meanwhile: wait for the rest
        unsigned ms = wait_ms;
        arm_wait(unsigned(left));
        // arm_wait() has stored the remainder; the full wait is put back, since the next read
        // extends the deadline by it and the failure text names it.
        wait_ms = ms;
        return;
    }
    tool::debug_printf(0, 1, "HTTP: %s: no answer in %u ms\n", url.compose(false, true).c_str(), wait_ms);
    rq->failure.format("no answer in %u ms", wait_ms);
    finish(0, false);
    stop();
}

void http_connection::arm_idle() {
    if (tool::async::timer* t = idle_timer.ptr()) t->stop();
    tool::weak_handle<http_connection> self(this);
    idle_timer = new tool::async::timer(get_dispatch(), idle_timeout_ms, [self] {
        if (http_connection* c = self.ptr()) c->stop();
    });
}

void http_connection::stop_timers() {
    if (tool::async::timer* t = idle_timer.ptr()) t->stop();
    if (tool::async::timer* t = wait_timer.ptr()) t->stop();
    idle_timer.reset();
    wait_timer.reset();
    wait_ms = 0;
}

void http_connection::stop() {
    stop_timers();
    refetch = nullptr;
    // Comes before the close, so that handle_close() finds no request to retry or fail again.
    if (rq) finish(0, false); // nobody is left waiting
    pipe_connection::stop();
}

} // namespace http

namespace tool::net {

// Until this has run both makers are null pointers. Each call of a maker creates a new client.
void init() {
    async::set_tls_stream_ops(tls_ops());
    internal_client_maker = []() -> http_client* { return new http::inet_client_internal; };
    system_client_maker = []() -> http_client* { return new html::osx_inet_client; };
}

} // namespace tool::net
