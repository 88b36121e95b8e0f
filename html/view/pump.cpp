/*
 * Sends a view's requests through an HTTP client made on first need, cancels them when the view
 * stops, and prepares or judges what they carry. A request passes through `send`, which picks the
 * client, fills in the user agent, enters the request in the pump's list and hands it over; `stop`
 * later walks that list. The composer writes a form body into a request beforehand, and the
 * content type check reads the answer's header. The user agent is shared by the whole process
 * under its own mutex.
 */
#include "html/view/pump.h"
#include "html/view/request.h"
#include <sys/utsname.h>
#include "tool/environment.h"
#include "tool/text.h"
#include "tool/version.h"
#include "tool/utf8.h"
#include "tool/wildcard.h"

namespace html {

bool pump::use_internal_http_client = false;
uint32_t pump::max_http_data_length = 128;

pump::~pump() = default;

void pump::stop() {
    tool::critical_section cs(guard);
    // Held while the list is walked: cancelling ends requests, which edits
    // the list, and a dispatch may let go of a request still to be cancelled.
    tool::array<tool::handle<request>> live;
    // The list holds weak handles: a slot whose request is already gone yields null and is
    // skipped.
    for (auto& w : requests)
        if (request* rq = w.ptr()) live.push(rq);
    // Must run before `client` is let go, since `cancel` aborts a transfer through the pump's
    // client.
    for (request* rq : live) rq->cancel();
    active = false;
    client = nullptr;
    requests.clear();
}

namespace {

tool::mutex& user_agent_guard() {
    static tool::mutex m;
    return m;
}

// The caller holds `user_agent_guard` for as long as it uses the returned reference.
tool::string& user_agent_text() {
    static tool::string s;
    return s;
}

tool::string os_version_name() {
    struct utsname u {};
    // On failure the name is empty, and its place between the semicolons of the user agent stays
    // empty.
    if (uname(&u) != 0) return tool::string();
    return tool::string(u.release);
}

} // namespace

tool::string pump::get_user_agent() {
    tool::critical_section cs(user_agent_guard());
    tool::string& ua = user_agent_text();
    // Built once and kept; setting an empty text brings this default back at the next call.
    if (ua.is_empty()) {
        tool::ustring lang, country;
        tool::environment::used_lang_country(lang, country);
        tool::string os = os_version_name();
        tool::string l = tool::utf8(lang.chars());
        tool::string version;
        version.format("%u.%u.%u.%u", module_version(0), module_version(1), module_version(2), module_version(3));
        ua.format("Ostrel.JS/%s (%s;%s;%s)", version.c_str(), tool::environment::platform_name(), os.c_str(),
                  l.c_str());
    }
    return ua;
}

void pump::set_user_agent(tool::chars text) {
    tool::critical_section cs(user_agent_guard());
    user_agent_text() = tool::string(text);
}

namespace {

// A quote, CR or LF in a name would end the header line or the quoted text.
void append_quoted_name(tool::array<unsigned char>& out, tool::chars name) {
    for (char c : name) {
        const char* esc = c == '"' ? "%22" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : nullptr;
        // Each escape is three characters long, so a"b goes out as a%22b.
        if (esc) out.push(tool::bytes((const unsigned char*)esc, 3));
        else out.push((unsigned char)c);
    }
}

void append(tool::array<unsigned char>& out, tool::chars text) {
    out.push(tool::bytes((const unsigned char*)text.start, text.length));
}

} // namespace

// Discards any body the request had. The request must outlive the composer and be sent only after
// the composer is gone, because the destructor still writes to its data.
pump::multipart_composer::multipart_composer(request* r) : rq(r) {
    boundary = tool::string("----------ostrel-") + tool::unique_id();
    rq->data.clear();
    rq->mime_type = tool::string().format("multipart/form-data; boundary=%s", boundary.c_str());
}

pump::multipart_composer::~multipart_composer() {
    auto& d = rq->data;
    append(d, "--");
    append(d, boundary.chars());
    append(d, "--\r\n\r\n");
}

// "--", the boundary, the disposition line up to the end of the quoted name.
static void open_part(tool::array<unsigned char>& d, const tool::string& boundary, tool::chars name) {
    append(d, "--");
    append(d, boundary.chars());
    append(d, "\r\nContent-Disposition: form-data; name=\"");
    append_quoted_name(d, name);
}

void pump::multipart_composer::add(tool::chars name, tool::wchars text) {
    auto& d = rq->data;
    open_part(d, boundary, name);
    // `open_part` leaves the quoted name open, so the text starts with the closing quote; the file
    // variant does the same and goes on with the file name.
    append(d, "\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n");
    append(d, tool::utf8(text).chars());
    append(d, "\r\n");
}

void pump::multipart_composer::add(tool::chars name, tool::bytes bytes, tool::chars file_name, tool::chars mime) {
    auto& d = rq->data;
    open_part(d, boundary, name);
    append(d, "\"; filename=\"");
    append_quoted_name(d, file_name);
    append(d, "\"\r\nContent-Type: ");
    append(d, mime.length ? mime : tool::chars("application/octet-stream"));
    append(d, "\r\n\r\n");
    d.push(bytes);
    append(d, "\r\n");
}

bool pump::send(request* rq) {
    inet_client* c = open_internet();
    if (!c) {
        rq->done_with_failure(0xFFFFFFFFu);
        return false;
    }
    // The clients add no user agent of their own: the view's requests carry
    // the process's unless they name one.
    if (find_header(rq->request_headers, "User-Agent").is_empty())
        rq->request_headers["User-Agent"] = get_user_agent();
    // Comes before `exec`, so that completion finds an owner to be queued to and `stop` finds the
    // request in the list.
    rq->start(this);
    // Lets `data_chunk_arrived` move the decoding of a large body to the worker pool.
    rq->through_client = true;
    tool::handle<inet_client> hold(c); // the client outlives a stop of the pump during exec
    c->exec(rq);
    // True tells only that the client took the request; its outcome arrives through the completion
    // calls.
    return true;
}

inet_client* pump::open_internet() {
    return use_internal_http_client ? open_internet_internal() : open_internet_system();
}

inet_client* pump::open_internet_internal() {
    // Both makers fill the same field, so a client already made is returned whatever the option
    // says now; a change counts once `stop` has let the client go.
    if (!client && internal_client_maker) client = internal_client_maker();
    return client;
}

inet_client* pump::open_internet_system() {
    if (!client && system_client_maker) client = system_client_maker();
    return client;
}

namespace {

// The casts keep `isspace` defined for bytes above 127, which a signed char would pass as
// negative.
tool::chars trim(tool::chars s) {
    while (s.length && isspace((unsigned char)s[0])) s = s.sub(1);
    while (s.length && isspace((unsigned char)s.last())) s = s.sub(0, s.length - 1);
    return s;
}

bool like(tool::chars text, const char* pattern) { return tool::wildcard_match(text, pattern) == 0; }

} // namespace

bool verify_content_type(request* rq, const char* content_type) {
    rq->mime_type = content_type ? content_type : "";
    tool::chars all = rq->mime_type.chars(), type = all, params;
    int semi = all.index_of(';');
    if (semi >= 0) {
        type = all.sub(0, size_t(semi));
        // "text/html; charset=utf-8" splits into type "text/html" and params "charset=utf-8",
        // which makes the encoding "utf-8".
        params = trim(all.sub(size_t(semi) + 1));
    }
    type = trim(type);
    // Runs ahead of the checks below, so the charset is recorded even when the type is then turned
    // down.
    if (like(params, "charset=*")) rq->encoding = params.sub(size_t(params.index_of('=')) + 1);
    if (type.length == 0) return true;
    switch (rq->data_type) {
    case RT_DATA_HTML:
    case RT_DATA_STYLE:
        return like(type, "text/*") || type == tool::chars("application/zip") ||
               type == tool::chars("application/xhtml+xml") || type == tool::chars("application/x-zip-compressed");
    case RT_DATA_IMAGE: return like(type, "image/*");
    case RT_DATA_CURSOR: return like(type, "image/*") || like(type, "application/*");
    case RT_DATA_SCRIPT:
        return like(type, "text/*") || type == tool::chars("application/json") || like(type, "application/*script");
    // Raw data, fonts and sounds take whatever type the server names.
    default: return true;
    }
}

} // namespace html
