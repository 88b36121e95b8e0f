#pragma once
// Requests as scripts describe them: an input (a URL text or a Request
// object) and options, turned into an html::request (request_class.cpp), and
// the Request and Response objects that show one request to scripts.
#include <functional>
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/resource.h"

namespace html {
class request;
}

namespace qjs {

class xcontext;

// Builds (from a text) or reuses (from a Request object) the request and
// applies the options: method, headers, cache, body. With `self` an object,
// the request becomes its native request. Throws om::type_error "wrong
// input", "not an object", "invalid header", "unsupported request body
// type", "cannot read file '%s'"; exec_exception when a getter threw.
tool::handle<html::request> request_ctor(JSContext* ctx, JSValueConst self, JSValueConst input, JSValueConst options);
// Appends the body to the request: a text as UTF-8, a buffer's or a view's
// bytes, a plain object as form parameters or, holding an open "@sys" file,
// as a multipart body.
void process_request_body(xcontext& c, html::request* rq, const hvalue& body);

// New Request / Response objects for the request (one reference each).
JSValue new_request_object(JSContext* ctx, html::request* rq);
JSValue new_response_object(JSContext* ctx, html::request* rq);
// The request behind a Request object; null for other values.
html::request* request_of(JSValueConst v);
// Decodes a large body that reads as text on a worker, for the next text()
// of its Response to take without a long turn; calls `then` on this thread
// once done. False, with `then` not called, when there is nothing to
// prepare (a small body, a type that is not text, a charset other than
// UTF-8) or no worker.
bool prepare_text(html::request* rq, std::function<void()> then);

} // namespace qjs
