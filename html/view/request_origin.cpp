/*
 * Keeps a page's request within its origin, both before sending and once it has completed.
 * keep_to_origin_named writes the origin into the request's reader_origin and cleans its headers;
 * the response side reads that field, and an empty one means no restriction. For a request that
 * sent_plainly turns down, preflight_for builds the question, preflight_allows judges the answer
 * and preflight_refusal words the failure. origin_rule comes last and edits the completed request
 * in place, hiding single headers or wiping the whole response.
 */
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

// Only spaces and tabs are cut. The length is tested before each index, so a string of nothing but
// blanks ends up empty instead of being read past its end.
chars blank_trimmed(chars s) {
    while (s.length && (s[0] == ' ' || s[0] == '\t')) s = s.sub(1);
    while (s.length && (s.last() == ' ' || s.last() == '\t')) s = s.sub(0, s.length - 1);
    return s;
}

// Calls `f` with each trimmed item of a comma-separated list; stops at true.
template <typename F> bool any_list_item(chars list, F f) {
    // For "a, ,b" `f` sees "a" and "b": the blank item is skipped. After the last comma-free item
    // the list becomes empty, which ends the loop.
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

// origin_shares and origin_rule both take the response's URL from here, so they judge the same
// origin. preflight_refusal uses the request's own URL instead.
string final_url(const request* rq) { return rq->content_url.is_empty() ? rq->url : rq->content_url; }

} // namespace

bool forbidden_method(chars m) { return same_name(m, "CONNECT") || same_name(m, "TRACE") || same_name(m, "TRACK"); }

bool forbidden_request_header(chars name, chars value) {
    static const char* const names[] = {
        "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method",
        "Connection", "Content-Length", "Cookie", "Cookie2", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin",
        "Referer", "Set-Cookie", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via"};
    for (const char* n : names)
        if (same_name(name, n)) return true;
    // The length is tested first, so a name shorter than the prefix is never cut beyond its end.
    // The bare prefix itself matches too.
    auto starts = [&](const char* prefix) {
        size_t n = strlen(prefix);
        return name.length >= n && same_name(name.sub(0, n), prefix);
    };
    if (starts("Proxy-") || starts("Sec-")) return true;
    // These names are forbidden only for what they carry: "X-HTTP-Method-Override: GET, trace" is
    // refused for its second item, while "PATCH" passes.
    if (same_name(name, "X-HTTP-Method") || same_name(name, "X-HTTP-Method-Override") || same_name(name, "X-Method-Override"))
        return any_list_item(value, [](chars m) { return forbidden_method(m); });
    return false;
}

// The survivors are gathered in a second list, which then replaces the first, so nothing is erased
// from the list while it is walked.
void drop_forbidden_headers(request* rq) {
    header_list kept;
    for (const auto& it : rq->request_headers)
        if (!forbidden_request_header(it.key.chars(), it.value.chars())) kept[it.key] = it.value;
    rq->request_headers = std::move(kept);
}

namespace {

// Compared as written, unlike forbidden_method: "get" is not simple and needs a preflight.
bool simple_method(chars m) { return m == chars("GET") || m == chars("HEAD") || m == chars("POST"); }

// A header the engine sets itself, or one a page's request may carry to
// another origin without asking.
bool plain_header(chars name, chars value) {
    // Forbidden headers count as plain because drop_forbidden_headers has already removed those
    // the page set; what is left of them comes from the engine. Judging a request before that step
    // would let the page's own ones pass unasked.
    if (same_name(name, "Origin") || same_name(name, "User-Agent") || forbidden_request_header(name, value)) return true;
    if (same_name(name, "Accept") || same_name(name, "Accept-Language") || same_name(name, "Content-Language"))
        return true;
    if (!same_name(name, "Content-Type")) return false;
    int semi = value.index_of(';');
    // Parameters do not count: "text/plain; charset=utf-8" is cut to "text/plain" and passes,
    // while "application/json" makes the request ask first.
    chars essence = blank_trimmed(semi < 0 ? value : value.sub(0, size_t(semi)));
    return same_name(essence, "application/x-www-form-urlencoded") || same_name(essence, "multipart/form-data") ||
           same_name(essence, "text/plain");
}

} // namespace

bool sent_plainly(const request* rq) {
    if (!simple_method(rq->method.chars())) return false;
    for (const auto& it : rq->request_headers)
        if (!plain_header(it.key.chars(), it.value.chars())) return false;
    return true;
}

tool::handle<request> preflight_for(const request* rq, const string& origin) {
    tool::handle<request> pre = new request(rq->url.chars(), RT_DATA_RAW);
    pre->method = "OPTIONS";
    pre->request_headers["Origin"] = origin;
    pre->request_headers["Access-Control-Request-Method"] = rq->method;
    string names;
    for (const auto& it : rq->request_headers) {
        // The same filter as in preflight_allows: the server is asked about exactly the headers
        // that its answer is later checked for. Changing one without the other would refuse
        // headers never asked about.
        if (plain_header(it.key.chars(), it.value.chars())) continue;
        string name = it.key;
        // Names go out in lower case, joined by a comma without a space: "X-A" and "X-B" become
        // "x-a,x-b". The answer is matched in any case, so this does not affect the later check.
        name.to_lower();
        if (!names.is_empty()) names += ",";
        names += name;
    }
    if (!names.is_empty()) pre->request_headers["Access-Control-Request-Headers"] = names;
    return pre;
}

// `why` must come in empty: the first three tests report only through it, and text left from an
// earlier call would be taken for a refusal.
bool preflight_allows(const request* pre, const request* rq, const string& origin, string& why) {
    const header_list& h = pre->response_headers;
    string allow = string(blank_trimmed(find_header(h, "Access-Control-Allow-Origin").chars()));
    // With credentials "*" loses its special meaning in the origin, method and header lists, and
    // each must be named outright.
    const bool wildcard = !rq->with_credentials;
    // The first test that fails chooses the message. A status of 204 passes and 304 does not, and
    // even a 2xx counts only when the transfer itself succeeded.
    if (!pre->succeeded || pre->status < 200 || pre->status > 299) why = "its preflight failed";
    else if (!(allow == origin || (wildcard && allow == "*"))) why = "its preflight names no such origin";
    else if (rq->with_credentials &&
             blank_trimmed(find_header(h, "Access-Control-Allow-Credentials").chars()) != chars("true"))
        why = "its preflight allows no credentials";
    if (!why.is_empty()) return false;
    string methods = find_header(h, "Access-Control-Allow-Methods");
    // Methods match in their exact case, so a listed "put" does not allow "PUT"; header names
    // below match in any case.
    if (!simple_method(rq->method.chars()) &&
        !any_list_item(methods.chars(), [&](chars m) { return m == rq->method.chars() || (wildcard && m == chars("*")); })) {
        why.format("its preflight allows no %s", rq->method.c_str());
        return false;
    }
    string names = find_header(h, "Access-Control-Allow-Headers");
    for (const auto& it : rq->request_headers) {
        if (plain_header(it.key.chars(), it.value.chars())) continue;
        if (!any_list_item(names.chars(), [&](chars n) {
                return same_name(n, it.key.c_str()) || (wildcard && n == chars("*"));
            })) {
            why.format("its preflight allows no header \"%s\"", it.key.c_str());
            return false;
        }
    }
    return true;
}

// origin_rule rebuilds this text and compares it with the request's failure to recognise a refused
// preflight. The caller must therefore store it unchanged and pass the request's reader_origin, or
// the message is replaced by the general one.
string preflight_refusal(const request* rq, const string& origin) {
    string why;
    why.format("another origin (%s) allows no such request from %s", url_origin(rq->url.chars()).c_str(), origin.c_str());
    return why;
}

void keep_to_origin(request* rq, chars page_url) { keep_to_origin_named(rq, url_origin(page_url)); }

void keep_to_origin_named(request* rq, const string& origin) {
    rq->reader_origin = origin;
    // This must run before "Origin" is set below: that name is forbidden itself and would be
    // dropped again.
    drop_forbidden_headers(rq);
    bool leaves = url_origin(rq->url.chars()) != rq->reader_origin;
    // A GET to the page's own origin goes without "Origin"; a POST there, or any request to
    // another origin, carries it.
    if (leaves || (rq->method != "GET" && rq->method != "HEAD")) rq->request_headers["Origin"] = rq->reader_origin;
}

void keep_to_origin_of(request* rq, const document* d) {
    // With no document, or a local one, reader_origin is left as it was, and origin_rule leaves
    // the response alone if that is empty.
    if (d && !(document_features(d) & LOCAL_ORIGIN)) keep_to_origin_named(rq, document_origin(d));
}

bool origin_shares(const request* rq) {
    if (rq->reader_origin.is_empty()) return true;
    string from = final_url(rq);
    if (from.chars().starts_with(chars("data:")) || url_origin(from.chars()) == rq->reader_origin) return true;
    string allow = string(blank_trimmed(find_header(rq->response_headers, "Access-Control-Allow-Origin").chars()));
    // The allowed origin is compared as a whole, so a header listing two origins matches neither.
    // With credentials the second header must read exactly "true"; "True" is refused.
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
    // The page's own origin and "data:" URLs keep all their other headers; only the cookie headers
    // above are gone.
    if (from.chars().starts_with(chars("data:")) || url_origin(from.chars()) == rq->reader_origin) return;
    if (origin_shares(rq)) {
        // Another origin's headers: the harmless ones and those it exposes.
        string exposed = find_header(rq->response_headers, "Access-Control-Expose-Headers");
        // "*" exposes everything only without credentials; with them it is merely a header name
        // that matches nothing else.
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
    // Logged before the fields are reset, since the line prints the status and failure about to be
    // lost. A failure that already equals `why` was reported by an earlier call and is not logged
    // again.
    if (rq->failure != why)
        tool::debug_printf(0, 1, "HTTP: %s: not shared with %s (status %u%s%s)\n", from.c_str(),
                           rq->reader_origin.c_str(), rq->status, rq->failure.is_empty() ? "" : ", ", rq->failure.c_str());
    // A network error such as a refused connection is overwritten, so that it looks like any
    // unshared response. Two failures survive: the preflight's refusal, which tells only of
    // origins, and the one of a URL that is not a network one.
    if (rq->failure.is_empty() ||
        (is_network_url(from.chars()) && rq->failure != preflight_refusal(rq, rq->reader_origin)))
        rq->failure = why;
    // Every field that could tell of the response is reset. reader_origin stays set here, unlike
    // in the shared case, so the request remains restricted.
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
