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
#include "tool/string.h"

namespace html {

class request;
class document;

// "scheme://host[:port]", the port only when it is not the scheme's
// default; "null" for a URL without a host ("data:", "file:", "about:").
tool::string url_origin(tool::chars url);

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

// Whether the page the request is kept to may read its response as it
// stands: its own origin's, a "data:" URL's, or another origin's that the
// server shares. True for a request kept to no origin.
bool origin_shares(const request* rq);

// keep_to_origin for a request of the document's when the document came
// not from this machine (it lacks LOCAL_ORIGIN); nothing for others.
void keep_to_origin_of(request* rq, const document* d);

// On a completed request kept to an origin: a response of another origin
// that the server does not share becomes a failure without any of its
// content; one shared shows only the headers shared with it. Responses
// never show "Set-Cookie" to a page. Nothing for other requests.
void origin_rule(request* rq);

} // namespace html
