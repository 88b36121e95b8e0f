// The request table: reading and completing html::request objects for hosts
// that serve or watch resource loading. Everything runs on the caller's
// thread; completion queues the delivery to the request's view itself.
#include "api/api_functions.h"
#include "html/view/request.h"
#include "tool/environment.h"
#include "tool/utf8.h"

namespace {

// Gives the host a table of C functions that read and complete a request behind an opaque handle.
// An entry checks the pointers it needs, turns the handle into the request with rq_of and works on
// its fields directly, returning 0 when done, 1 for a missing argument and 2 for an index past the
// end. Text mostly leaves through a receiver callback, and sibling entries share one helper that
// is told the field by a member pointer. Headers, type, encoding and chunks belong before
// RequestSetSucceeded or RequestSetFailed, because completion queues the delivery.
html::request* rq_of(HREQUEST rq) { return static_cast<html::request*>(rq); }

// The length passed on leaves out the terminator. Only the empty case is replaced by a literal, so
// any other text must come from a string that is itself NUL-terminated. Callers check the receiver
// for null first.
void send(UTF8_RECEIVER* receiver, void* param, tool::chars text) {
    // Receivers get a NUL-terminated text even when it is empty.
    receiver(text.length ? text.start : "", UINT(text.length), param);
}

void send(UTF16_RECEIVER* receiver, void* param, const tool::ustring& text) {
    receiver(text.c_str(), UINT(text.chars().length), param);
}

// The member pointer selects the string, so one body serves the URL, content URL, MIME type and
// proxy host. An empty field still calls the receiver, with length 0.
UINT text_of(HREQUEST rq, UTF8_RECEIVER* receiver, void* param, tool::string html::request::*field) {
    if (!rq || !receiver) return 1;
    send(receiver, param, (rq_of(rq)->*field).chars());
    return 0;
}

UINT RequestUse(HREQUEST rq) {
    if (!rq) return 1;
    rq_of(rq)->add_ref();
    return 0;
}

// Balances one RequestUse. The release may be the last one, so the host must not touch the handle
// afterwards unless it holds another reference.
UINT RequestUnUse(HREQUEST rq) {
    if (!rq) return 1;
    rq_of(rq)->release();
    return 0;
}

UINT RequestUrl(HREQUEST rq, UTF8_RECEIVER* receiver, void* param) {
    return text_of(rq, receiver, param, &html::request::url);
}

UINT RequestContentUrl(HREQUEST rq, UTF8_RECEIVER* receiver, void* param) {
    return text_of(rq, receiver, param, &html::request::content_url);
}

// Unlike the receiver-based getters this hands out a pointer into the request's own string. It
// stays valid only while the request lives and its method is unchanged.
UINT RequestGetRequestType(HREQUEST rq, const char** out) {
    if (!rq || !out) return 1;
    *out = rq_of(rq)->method.c_str();
    return 0;
}

UINT RequestGetRequestedDataType(HREQUEST rq, UINT* out) {
    if (!rq || !out) return 1;
    *out = UINT(rq_of(rq)->data_type);
    return 0;
}

UINT RequestGetReceivedDataType(HREQUEST rq, UTF8_RECEIVER* receiver, void* param) {
    return text_of(rq, receiver, param, &html::request::mime_type);
}

UINT RequestGetNumberOfParameters(HREQUEST rq, UINT* out) {
    if (!rq || !out) return 1;
    *out = UINT(rq_of(rq)->parameters.size());
    return 0;
}

// Serves names and values alike, chosen by the flag. With two parameters, n of 0 or 1 reaches the
// receiver, while n of 2 returns 2 without calling it.
UINT parameter(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param, bool value) {
    if (!rq || !receiver) return 1;
    const auto& list = rq_of(rq)->parameters;
    if (n >= UINT(list.size())) return 2;
    send(receiver, param, value ? list[int(n)].value : list[int(n)].name);
    return 0;
}

UINT RequestGetNthParameterName(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param) {
    return parameter(rq, n, receiver, param, false);
}

UINT RequestGetNthParameterValue(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param) {
    return parameter(rq, n, receiver, param, true);
}

// The end time is the finished field, which complete() stamps before it marks the request done.
// Read it together with the completion state.
UINT RequestGetTimes(HREQUEST rq, UINT* started, UINT* ended) {
    if (!rq || !started || !ended) return 1;
    *started = rq_of(rq)->started;
    *ended = rq_of(rq)->finished;
    return 0;
}

UINT header_count(HREQUEST rq, UINT* out, html::header_list html::request::*list) {
    if (!rq || !out) return 1;
    *out = UINT((rq_of(rq)->*list).size());
    return 0;
}

// Shared by request and response headers: the member pointer picks the list and the flag picks
// name or value. The index rule is that of parameter().
UINT header(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param, html::header_list html::request::*list,
            bool value) {
    if (!rq || !receiver) return 1;
    const html::header_list& h = rq_of(rq)->*list;
    if (n >= UINT(h.size())) return 2;
    const tool::string& text = value ? h.value(int(n)) : h.key(int(n));
    // The widened text is a temporary that dies when the receiver has returned, so the host has to
    // copy what it wants to keep.
    send(receiver, param, tool::ustring(tool::bytes(reinterpret_cast<const unsigned char*>(text.c_str()),
                                                    size_t(text.chars().length))));
    return 0;
}

UINT RequestGetNumberOfRqHeaders(HREQUEST rq, UINT* out) {
    return header_count(rq, out, &html::request::request_headers);
}
UINT RequestGetNthRqHeaderName(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param) {
    return header(rq, n, receiver, param, &html::request::request_headers, false);
}
UINT RequestGetNthRqHeaderValue(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param) {
    return header(rq, n, receiver, param, &html::request::request_headers, true);
}
UINT RequestGetNumberOfRspHeaders(HREQUEST rq, UINT* out) {
    return header_count(rq, out, &html::request::response_headers);
}
UINT RequestGetNthRspHeaderName(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param) {
    return header(rq, n, receiver, param, &html::request::response_headers, false);
}
UINT RequestGetNthRspHeaderValue(HREQUEST rq, UINT n, UTF16_RECEIVER* receiver, void* param) {
    return header(rq, n, receiver, param, &html::request::response_headers, true);
}

// The done test comes before the success flag, so a request still running reports pending rather
// than failure. The status number is copied in all three states.
UINT RequestGetCompletionStatus(HREQUEST rq, UINT* state, UINT* status) {
    if (!rq || !state || !status) return 1;
    const html::request* r = rq_of(rq);
    *state = !r->is_done() ? RS_PENDING : r->succeeded ? RS_SUCCESS : RS_FAILURE;
    *status = r->status;
    return 0;
}

UINT RequestGetProxyHost(HREQUEST rq, UTF8_RECEIVER* receiver, void* param) {
    return text_of(rq, receiver, param, &html::request::proxy_host);
}

UINT RequestGetProxyPort(HREQUEST rq, UINT* out) {
    if (!rq || !out) return 1;
    // The internal marker for "no proxy" is turned into 0, so hosts never see its value.
    const int port = rq_of(rq)->proxy_port;
    *out = port == html::request::no_proxy_port ? 0 : UINT(port);
    return 0;
}

// Completion: replaces the data when given, records the end time (so that
// hosts timing requests see when they ended) and completes.
UINT complete(HREQUEST rq, UINT status, const BYTE* data, UINT size, bool success) {
    if (!rq) return 1;
    html::request* r = rq_of(rq);
    // Null data leaves the request's present data alone, whereas a non-null pointer with size 0
    // replaces it with an empty array.
    if (data) r->data = tool::array<unsigned char>(tool::bytes(data, size));
    // The time must be stored before the done call, which queues the delivery: whoever is told of
    // the end may ask for the times at once.
    r->finished = unsigned(tool::get_ticks());
    if (success) r->done_with_success(status);
    else r->done_with_failure(status);
    return 0;
}

UINT RequestSetSucceeded(HREQUEST rq, UINT status, const BYTE* data, UINT size) {
    return complete(rq, status, data, size, true);
}

// A failure may carry data too, such as status 404 with the body of an error page.
UINT RequestSetFailed(HREQUEST rq, UINT status, const BYTE* data, UINT size) {
    return complete(rq, status, data, size, false);
}

// Null data is refused here even with size 0, unlike in the completing calls, where it means "keep
// what is there".
UINT RequestAppendDataChunk(HREQUEST rq, const BYTE* data, UINT size) {
    if (!rq || !data) return 1;
    rq_of(rq)->data_chunk_arrived(tool::bytes(data, size));
    return 0;
}

// Setting the same name twice leaves one entry with the second value. An empty value is stored as
// such and does not remove the header. Name and value must be NUL-terminated, as no lengths are
// passed.
UINT set_header(HREQUEST rq, const OSTREL_CHAR* name, const OSTREL_CHAR* value, html::header_list html::request::*list) {
    if (!rq || !name || !value) return 1;
    html::header_list& h = rq_of(rq)->*list;
    const tool::string key = tool::utf8(tool::wchars(name));
    // Assigning through the index keeps a name already present in its place.
    h.value(h.get_index(key, true)) = tool::utf8(tool::wchars(value));
    return 0;
}

UINT RequestSetRqHeader(HREQUEST rq, const OSTREL_CHAR* name, const OSTREL_CHAR* value) {
    return set_header(rq, name, value, &html::request::request_headers);
}

UINT RequestSetRspHeader(HREQUEST rq, const OSTREL_CHAR* name, const OSTREL_CHAR* value) {
    return set_header(rq, name, value, &html::request::response_headers);
}

UINT RequestSetReceivedDataType(HREQUEST rq, const char* type) {
    if (!rq || !type) return 1;
    rq_of(rq)->mime_type = type;
    return 0;
}

UINT RequestSetReceivedDataEncoding(HREQUEST rq, const char* encoding) {
    if (!rq || !encoding) return 1;
    rq_of(rq)->encoding = encoding;
    return 0;
}

UINT RequestGetData(HREQUEST rq, BYTES_RECEIVER* receiver, void* param) {
    if (!rq || !receiver) return 1;
    const auto& data = rq_of(rq)->data;
    // The receiver is called even when there is no data, with a null pointer and size 0, so the
    // head of an empty array is never taken.
    receiver(data.is_empty() ? nullptr : data.head(), UINT(data.size()), param);
    return 0;
}

// Entries are matched by position, so their order must be that of the members of
// OSTREL_REQUEST_API. Neighbours such as RequestUse and RequestUnUse have the same signature, and
// swapping them would compile without a word.
const OSTREL_REQUEST_API request_table = {
    &RequestUse,
    &RequestUnUse,
    &RequestUrl,
    &RequestContentUrl,
    &RequestGetRequestType,
    &RequestGetRequestedDataType,
    &RequestGetReceivedDataType,
    &RequestGetNumberOfParameters,
    &RequestGetNthParameterName,
    &RequestGetNthParameterValue,
    &RequestGetTimes,
    &RequestGetNumberOfRqHeaders,
    &RequestGetNthRqHeaderName,
    &RequestGetNthRqHeaderValue,
    &RequestGetNumberOfRspHeaders,
    &RequestGetNthRspHeaderName,
    &RequestGetNthRspHeaderValue,
    &RequestGetCompletionStatus,
    &RequestGetProxyHost,
    &RequestGetProxyPort,
    &RequestSetSucceeded,
    &RequestSetFailed,
    &RequestAppendDataChunk,
    &RequestSetRqHeader,
    &RequestSetRspHeader,
    &RequestSetReceivedDataType,
    &RequestSetReceivedDataEncoding,
    &RequestGetData,
};

} // namespace

// The table is a constant with static lifetime: every call returns the same pointer, and the host
// must not free it.
const OSTREL_REQUEST_API* OstrelRequestAPI_api(void) { return &request_table; }
