#pragma once
// The engine's own HTTP/1.1 client. One connection carries one request at a
// time: it writes the request text itself, parses the response with
// http-parser, hands the body to the http_request as it arrives, follows
// redirects, and stays open for reuse a few seconds after a keep-alive
// response. Connections are pipe connections on the calling thread's task
// queue (plain TCP for "http", TLS for "https"); the idle ones are found among
// the queue's entities, so there is no pool of their own. The body is not
// decoded here: the request decodes its content codings as it arrives.
#include <http_parser.h>
#include "tool/async/pipe_connection.h"
#include "tool/net/http_request.h"
#include "tool/url.h"
#include "tool/weak.h"

namespace tool::async {
class timer;
}

namespace http {

// The request's parameters form-encoded: name=value pairs joined by "&".
tool::string form_encode(const tool::net::http_request& rq);
// A GET's parameters travel in the query: appended after "&" when the URL
// already has one.
void add_query_parameters(tool::url& u, const tool::net::http_request& rq);
// Sets "Accept-Encoding" to gzip and deflate
// (tool::content_decoder::accepted); for methods other than GET also the
// content type (the form type when none is given), a form body from the
// parameters when there is no body, and "Content-Length". Both HTTP clients
// send what this prepares; neither adds a user agent (the pump does).
void prepare_request_headers(tool::net::http_request& rq);

class inet_client_internal : public tool::net::http_client {
public:
    // Takes an idle connection to the same scheme, host and port, or makes one, and fetches.
    void exec(tool::net::http_request* rq) override;
    // Closes the connection that carries the request.
    void abort(tool::net::http_request* rq) override;
};

class http_connection : public tool::async::pipe_connection, public tool::weakable {
public:
    explicit http_connection(tool::async::dispatch* d);
    ~http_connection() override;

    // Attaches the request and starts it: on this connection at once when it
    // is connected, else after connecting.
    void fetch(tool::handle<tool::net::http_request> rq);
    // Stops the timers and closes. A request still attached fails with 0.
    void stop() override;
    // Follows one redirect to `location`; answers whether it did, and through
    // `same_object` whether this connection carries it on.
    bool redirect(const tool::string& location, bool& same_object);

    // Waiting for reuse.
    bool is_idle() const;
    // The request in progress is `r`.
    bool carries(const tool::net::http_request* r) const { return rq.get() == r; }
    // The same scheme, host and port.
    bool serves(const tool::url& u) const;

    static const void* marker();
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker(); }
    tool::chars class_name() const override { return tool::chars("http_connection"); }

    // Time-outs, in milliseconds: the name lookup, connect and handshake; the
    // silence while a response is awaited or arrives; the idle wait for reuse.
    static unsigned connect_timeout_ms;
    static unsigned response_timeout_ms;
    static unsigned idle_timeout_ms;

    static const http_parser_settings parser_settings;

    // Parser callbacks.
    int on_message_begin();
    int on_status(tool::chars text);
    int on_header_field(tool::chars text);
    int on_header_value(tool::chars text);
    int on_headers_complete();
    int on_body(tool::bytes data);
    int on_message_complete();

protected:
    void handle_connect() override;
    void handle_read(tool::bytes data) override;
    void handle_write() override;
    void handle_close() override;
    void handle_error(int code) override;

private:
    void reset_message();
    void store_header();
    void finish(unsigned status, bool success); // completes and detaches the request
    void arm_wait(unsigned ms);
    void wait_expired();
    void arm_idle();
    void stop_timers();
    bool retry_elsewhere();

    tool::url url;
    bool connected_once = false; // the stream reached connected; later fetches write at once
    bool reused = false;         // the request in progress went out on an earlier connection
    tool::handle<tool::net::http_request> rq;
    tool::weak_handle<tool::async::timer> idle_timer;
    tool::weak_handle<tool::async::timer> wait_timer;
    long long wait_deadline = 0;       // ticks; reads push it on
    unsigned wait_ms = 0;
    tool::array<unsigned char> output; // request text not yet handed to the pipe
    tool::array<unsigned char> upload; // the body sent, for a redirect that resends it
    http_parser parser;
    tool::string status_text;
    unsigned status_code = 0;
    unsigned long long content_length = 0;
    bool keep_alive = false;
    bool response_started = false;
    bool value_seen = false; // the header being read has reached its value
    tool::string header_name;
    tool::array<unsigned char> header_value;
    tool::handle<tool::net::http_request> refetch; // a redirect carried on here, once the parser is done
};

} // namespace http

namespace tool::net {

// Installs the TLS streams into the pipe connections and the makers of both
// HTTP clients. Called once at start-up.
void init();

} // namespace tool::net
