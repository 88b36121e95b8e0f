#pragma once
// Requests of a page keep to its origin. A document that did not come from
// this machine asks as a web page does: it reads the responses of its own
// origin (scheme, host and port), another origin's only when that server
// shares them ("Access-Control-Allow-Origin" naming the page's origin or "*",
// the latter only for a request without credentials), and it sets none of the
// headers a browser keeps to itself ("Host", "Cookie", "Origin", "Referer",
// ...): those are dropped and the request carries the engine's own. A
// response not shared fails with a message, and the page sees nothing of it:
// no body, no status, no headers. The application's own files and
// "this://app/" are no page's origin.
#include "html/dom/trust.h" // url_origin
#include "tool/string.h"
#include "tool/resource.h"

namespace html {

class request;
class document;

// A header a page may not set: the forbidden request headers of the web
// platform, names beginning with "Proxy-" or "Sec-", and the method
// overrides that name a forbidden method.
bool forbidden_request_header(tool::chars name, tool::chars value);

// CONNECT, TRACE and TRACK, in any case.
bool forbidden_method(tool::chars method);

// Makes the request one the page at `page_url` may send: the headers it may
// not set are dropped, "Origin" names the page's origin when the request
// leaves it (or is not a GET or HEAD), and the request remembers the origin
// for origin_rule.
void keep_to_origin(request* rq, tool::chars page_url);
// The same for a page of the given origin.
void keep_to_origin_named(request* rq, const tool::string& origin);

// Whether the page the request is kept to may read its response as it
// stands: its own origin's, a "data:" URL's, or another origin's that the
// server shares. True for a request kept to no origin.
bool origin_shares(const request* rq);

// keep_to_origin for a request of the document's, with the document's
// origin (html::document_origin), when the document came not from this
// machine (it lacks LOCAL_ORIGIN); nothing for others. Every road by which
// such a document reads what it asks for (fetch, includes, scripts and
// modules it reads the source of) keeps its request so.
void keep_to_origin_of(request* rq, const document* d);

// Drops from the request every header a page may not set.
void drop_forbidden_headers(request* rq);

// Whether a browser sends the request to another origin plainly, without
// asking first: GET, HEAD or POST, and no header of its own but Accept,
// Accept-Language, Content-Language and a Content-Type of a form or plain
// text (those the engine sets itself do not count).
bool sent_plainly(const request* rq);

// The OPTIONS request that asks the server whether a page of `origin` may
// send `rq` ("Access-Control-Request-Method" and "-Headers").
tool::handle<request> preflight_for(const request* rq, const tool::string& origin);

// Whether the preflight's answer allows the request for a page of `origin`:
// a success naming the origin (or "*" without credentials), the method
// (unless GET, HEAD or POST) and every header the page set; else `why`
// tells what it lacked.
bool preflight_allows(const request* pre, const request* rq, const tool::string& origin, tool::string& why);

// What a request refused for its preflight fails with: "another origin
// (B) allows no such request from A"; origin_rule keeps it.
tool::string preflight_refusal(const request* rq, const tool::string& origin);

// On a completed request kept to an origin: a response of another origin
// that the server does not share becomes a failure without any of its
// content; one shared shows only the headers shared with it. Responses
// never show "Set-Cookie" to a page. Nothing for other requests.
void origin_rule(request* rq);

} // namespace html
