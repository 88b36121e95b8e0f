#pragma once
// What the HTTP clients see of a request and what they offer to its sender.
// The clients fill an http_request: they read what is sent, write what is
// received and complete it; the document view's request implements it and
// its pump sends through an http_client.
#include <atomic>
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool::net {

// Header names and values in the order they were set or received.
using header_list = tool::dictionary<tool::string, tool::string>;

// The value of the header whose name equals `name` ignoring case; empty when absent.
inline tool::string find_header(const header_list& h, tool::chars name) {
    for (const auto& it : h)
        if (tool::equal_ignore_case(it.key.chars(), name)) return it.value;
    return tool::string();
}

// Removes every header whose name equals `name` ignoring case; the rest keep their order.
inline bool remove_header(header_list& h, tool::chars name) {
    bool found = false;
    for (const auto& it : h)
        if (tool::equal_ignore_case(it.key.chars(), name)) found = true;
    if (!found) return false;
    header_list kept;
    for (const auto& it : h)
        if (!tool::equal_ignore_case(it.key.chars(), name)) kept[it.key] = it.value;
    h = std::move(kept);
    return true;
}

struct request_param {
    tool::ustring name;
    tool::ustring value;
    bool operator==(const request_param&) const = default;
};

class http_request : public tool::resource {
public:
    // Records the status and completes: success is a status from 200 to 299.
    virtual void done_with_success(unsigned status) = 0;
    // Records the code as the status and completes as failed.
    virtual void done_with_failure(unsigned status) = 0;
    // Appends received bytes.
    virtual void data_chunk_arrived(tool::bytes chunk) = 0;
    // What the request finally loads: the content URL when set, else the URL.
    virtual tool::string effective_url() const = 0;
    // Records the received content type (null: empty) and answers whether it
    // suits what was asked for.
    virtual bool accept_content_type(const char* content_type) = 0;
    // A response was dropped (a redirect's): the next one starts afresh.
    virtual void response_restarts() {
        data.clear();
        response_headers.clear();
    }
    // The sender wants no more of the response (it was cancelled, or its body
    // passed a bound) and has completed it itself: the client closes the
    // connection as soon as it sees this, and its completion calls do nothing.
    bool abandoned() const { return abandoned_flag.load(std::memory_order_acquire); }

    tool::string url;
    tool::string content_url; // where the data really came from: a followed redirect's target
    tool::string method = "GET";
    tool::array<request_param> parameters;
    header_list request_headers;
    header_list response_headers;
    tool::array<unsigned char> data; // the body to send; then the bytes received
    tool::string mime_type;          // the received content type; also the type of a body to send
    unsigned status = 0;
    // Why it failed without an answer, in the client's words ("SSL
    // certificate problem: self-signed certificate", "not found" for what
    // the host would not serve); empty otherwise.
    tool::string failure;
    int redirect_count = 0; // redirects followed so far
    tool::string proxy_host;       // the system client's proxy for this request; empty: the system's settings
    int proxy_port = no_proxy_port;
    long long expected_length = 0; // the response's Content-Length, when it gives one
    static constexpr int no_proxy_port = -2147483647 - 1;

protected:
    explicit http_request(tool::chars u) : url(u) {}
    std::atomic<bool> abandoned_flag{false};
};

// An HTTP client: sends the request and reports through its completion calls.
class http_client : public tool::resource {
public:
    virtual void exec(http_request* rq) = 0;
    // Closes the connection of an abandoned request now, when this thread
    // carries it; its completion calls are not made.
    virtual void abort(http_request*) {}
};

// The clients' makers, installed by init() (http_client.h) from the network
// library, which builds above the view that sends through them.
inline http_client* (*internal_client_maker)() = nullptr;
inline http_client* (*system_client_maker)() = nullptr;

} // namespace tool::net
