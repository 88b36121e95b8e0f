#include "html/view/request_origin.h"
#include <cstring>
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "tool/debug.h"
#include "tool/url.h"

namespace html {

using tool::chars;
using tool::string;

namespace {

bool same_name(chars a, const char* b) { return tool::equal_ignore_case(a, chars(b)); }

chars blank_trimmed(chars s) {
    while (s.length && (s[0] == ' ' || s[0] == '\t')) s = s.sub(1);
    while (s.length && (s.last() == ' ' || s.last() == '\t')) s = s.sub(0, s.length - 1);
    return s;
}

// Calls `f` with each trimmed item of a comma-separated list; stops at true.
template <typename F> bool any_list_item(chars list, F f) {
    while (list.length) {
        int comma = list.index_of(',');
        chars item = blank_trimmed(comma < 0 ? list : list.sub(0, size_t(comma)));
        if (item.length && f(item)) return true;
        list = comma < 0 ? chars() : list.sub(size_t(comma) + 1);
    }
    return false;
}

// What a page may read of another origin's response, whatever the server
// says: the headers the web platform deems harmless.
bool safelisted_response_header(chars name) {
    for (const char* n : {"Cache-Control", "Content-Language", "Content-Length", "Content-Type", "Expires",
                          "Last-Modified", "Pragma"})
        if (same_name(name, n)) return true;
    return false;
}

string final_url(const request* rq) { return rq->content_url.is_empty() ? rq->url : rq->content_url; }

} // namespace

string url_origin(chars text) {
    tool::url u;
    if (!u.parse(text) || u.hostname.is_empty() || u.protocol.is_empty()) return string("null");
    string r = u.protocol + "://";
    if (u.hostname.index_of(':') >= 0) r += string("[") + u.hostname + "]";
    else r += u.hostname;
    if (u.port > 0 && u.port != u.default_port) r += string().format(":%d", u.port);
    return r;
}

bool forbidden_method(chars m) { return same_name(m, "CONNECT") || same_name(m, "TRACE") || same_name(m, "TRACK"); }

bool forbidden_request_header(chars name, chars value) {
    static const char* const names[] = {
        "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method",
        "Connection", "Content-Length", "Cookie", "Cookie2", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin",
        "Referer", "Set-Cookie", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via"};
    for (const char* n : names)
        if (same_name(name, n)) return true;
    auto starts = [&](const char* prefix) {
        size_t n = strlen(prefix);
        return name.length >= n && same_name(name.sub(0, n), prefix);
    };
    if (starts("Proxy-") || starts("Sec-")) return true;
    if (same_name(name, "X-HTTP-Method") || same_name(name, "X-HTTP-Method-Override") || same_name(name, "X-Method-Override"))
        return any_list_item(value, [](chars m) { return forbidden_method(m); });
    return false;
}

void keep_to_origin(request* rq, chars page_url) {
    rq->reader_origin = url_origin(page_url);
    header_list kept;
    for (const auto& it : rq->request_headers)
        if (!forbidden_request_header(it.key.chars(), it.value.chars())) kept[it.key] = it.value;
    rq->request_headers = std::move(kept);
    bool leaves = url_origin(rq->url.chars()) != rq->reader_origin;
    if (leaves || (rq->method != "GET" && rq->method != "HEAD")) rq->request_headers["Origin"] = rq->reader_origin;
}

void keep_to_origin_of(request* rq, const document* d) {
    if (d && !(document_features(d) & LOCAL_ORIGIN)) keep_to_origin(rq, d->url.chars());
}

bool origin_shares(const request* rq) {
    if (rq->reader_origin.is_empty()) return true;
    string from = final_url(rq);
    if (from.chars().starts_with(chars("data:")) || url_origin(from.chars()) == rq->reader_origin) return true;
    string allow = string(blank_trimmed(find_header(rq->response_headers, "Access-Control-Allow-Origin").chars()));
    if (allow == rq->reader_origin)
        return !rq->with_credentials ||
               blank_trimmed(find_header(rq->response_headers, "Access-Control-Allow-Credentials").chars()) == chars("true");
    return allow == "*" && !rq->with_credentials;
}

void origin_rule(request* rq) {
    if (rq->reader_origin.is_empty()) return;
    // No page reads the cookies a server sets.
    remove_header(rq->response_headers, "Set-Cookie");
    remove_header(rq->response_headers, "Set-Cookie2");
    string from = final_url(rq);
    if (from.chars().starts_with(chars("data:")) || url_origin(from.chars()) == rq->reader_origin) return;
    if (origin_shares(rq)) {
        // Another origin's headers: the harmless ones and those it exposes.
        string exposed = find_header(rq->response_headers, "Access-Control-Expose-Headers");
        bool all = !rq->with_credentials && any_list_item(exposed.chars(), [](chars n) { return n == chars("*"); });
        if (!all) {
            header_list shown;
            for (const auto& it : rq->response_headers)
                if (safelisted_response_header(it.key.chars()) ||
                    any_list_item(exposed.chars(), [&](chars n) { return same_name(n, it.key.c_str()); }))
                    shown[it.key] = it.value;
            rq->response_headers = std::move(shown);
        }
        // Settled: a second look (loaded, then dispatched) must not take the
        // headers just hidden for a refusal.
        rq->reader_origin.clear();
        return;
    }
    // The page learns that it may not read it, and nothing else: not even
    // whether anybody answered (a listening port is news too); why goes to
    // the debug output. A local URL keeps the engine's own refusal.
    string origin = url_origin(from.chars());
    string why;
    why.format("another origin (%s) shares no response with %s", origin.c_str(), rq->reader_origin.c_str());
    if (rq->failure != why)
        tool::debug_printf(0, 1, "HTTP: %s: not shared with %s (status %u%s%s)\n", from.c_str(),
                           rq->reader_origin.c_str(), rq->status, rq->failure.is_empty() ? "" : ", ", rq->failure.c_str());
    if (rq->failure.is_empty() || is_network_url(from.chars())) rq->failure = why;
    rq->status = 0;
    rq->succeeded = false;
    rq->data.clear();
    rq->response_headers.clear();
    rq->mime_type.clear();
    rq->encoding.clear();
    rq->content_url.clear();
    rq->expected_length = 0;
}

} // namespace html
