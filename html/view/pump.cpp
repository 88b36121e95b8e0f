#include "html/view/pump.h"
#include "html/view/request.h"
#include "tool/wildcard.h"

namespace html {

bool pump::use_internal_http_client = false;
uint32_t pump::max_http_data_length = 128;
inet_client* (*pump::internal_client_maker)() = nullptr;
inet_client* (*pump::system_client_maker)() = nullptr;

pump::~pump() = default;

bool pump::send(request* rq) {
    inet_client* c = open_internet();
    if (!c) {
        rq->done_with_failure(0xFFFFFFFFu);
        return false;
    }
    rq->start(this);
    tool::handle<inet_client> hold(c); // the client outlives a stop of the pump during exec
    c->exec(this, rq);
    return true;
}

inet_client* pump::open_internet() {
    return use_internal_http_client ? open_internet_internal() : open_internet_system();
}

inet_client* pump::open_internet_internal() {
    if (!client && internal_client_maker) client = internal_client_maker();
    return client;
}

inet_client* pump::open_internet_system() {
    if (!client && system_client_maker) client = system_client_maker();
    return client;
}

namespace {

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
        params = trim(all.sub(size_t(semi) + 1));
    }
    type = trim(type);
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
    default: return true;
    }
}

} // namespace html
