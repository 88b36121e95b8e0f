#include "html/view/request.h"
#include "html/view/pump.h"
#include "tool/async/dispatch.h"
#include "tool/environment.h"
#include "tool/gzip.h"

namespace html {

using tool::chars;
using tool::string;

request::request(chars u, int type) : http_request(u), data_type(type), started(unsigned(tool::get_ticks())) {}

bool request::accept_content_type(const char* content_type) { return verify_content_type(this, content_type); }

void request::done_with_success(unsigned s) {
    status = s;
    succeeded = s - 200u < 100u;
    complete();
}

void request::done_with_failure(unsigned s) {
    status = s;
    succeeded = false;
    complete();
}

void request::complete() {
    done.exchange(1);
    decode_content();
    pump* p = owner.ptr();
    if (!p) return;
    tool::handle<request> self(this);
    p->post_function(
        [self] {
            if (pump* o = self->owner.ptr()) o->dispatch_request(self);
        },
        tool::async::waiting::no);
}

// Content codings are tokens: "gzip" and "GZIP" are the same coding. A body
// that does not inflate stays as received, header included.
void request::decode_content() {
    string coding = find_header(response_headers, "Content-Encoding");
    bool gzip = tool::equal_ignore_case(coding.chars(), "gzip");
    bool deflate = tool::equal_ignore_case(coding.chars(), "deflate");
    if ((!gzip && !deflate) || data.is_empty()) return;
    // A body that inflates past this is a decompression bomb, not a resource.
    constexpr size_t limit = size_t(1) << 30;
    tool::array<unsigned char> out;
    bool ok = gzip ? tool::gzip_uncompress(data.items(), out, limit)
                   : tool::gzip(false, data.items(), out, true, limit);
    if (!ok && deflate) { // some servers send "deflate" in the gzip wrapper
        out.clear();
        ok = tool::gzip_uncompress(data.items(), out, limit);
    }
    if (!ok) return;
    data.take(out);
    remove_header(response_headers, "Content-Encoding");
}

void request::data_chunk_arrived(tool::bytes chunk) {
    data.push(chunk);
    pump* p = owner.ptr();
    if (!p || !progress_callbacks || progress_pending.load() != 0) return;
    progress_pending.exchange(1);
    tool::handle<request> self(this);
    unsigned received = unsigned(data.size());
    unsigned total = expected_length > 0 ? unsigned(expected_length) : 0;
    p->post_function(
        [self, received, total] {
            // Chunks that came after this was queued: the latest length counts.
            unsigned now = std::max(received, unsigned(self->data.size()));
            for (request_callback* c = self->progress_callbacks; c; c = c->next)
                if (c->on_progress) c->on_progress(self, now, total);
            self->progress_pending.exchange(0);
        },
        tool::async::waiting::no);
}

void request::cancel() {
    if (consumed == 1) return;
    status = 0;
    succeeded = false;
    done.exchange(1);
    if (pump* p = owner.ptr()) {
        // Held across the dispatch: it may drop the last other reference.
        tool::handle<request> hold(this);
        p->dispatch_request(hold);
        owner = nullptr;
    }
}

void request::set_callback(std::function<bool(request*)> f) {
    tool::handle<request_callback> c = new request_callback();
    c->on_done = std::move(f);
    c->next = callbacks;
    callbacks = c;
}

void request::set_progress_callback(std::function<bool(request*, unsigned, unsigned)> f) {
    tool::handle<request_callback> c = new request_callback();
    c->on_progress = std::move(f);
    c->next = progress_callbacks;
    progress_callbacks = c;
}

bool request::run_callbacks() {
    tool::handle<request_callback> chain = callbacks;
    callbacks = nullptr;
    for (request_callback* c = chain; c; c = c->next)
        if (c->on_done && c->on_done(this)) {
            consumed = 1;
            return true;
        }
    return false;
}

static bool add_once(tool::array<html::element*>& list, html::element* el) {
    for (html::element* e : list)
        if (e == el) return false;
    list.push(el);
    return true;
}

bool request::add_recipient(html::element* el) { return add_once(recipients, el); }

bool request::add_requester(html::element* el) { return add_once(requesters, el); }

string request::effective_url() const {
    if (content_url.is_empty() || content_url == url) return url;
    int hash = url.index_of('#');
    if (hash < 0 || content_url.index_of('#') >= 0) return content_url;
    return content_url + url.chars().sub(size_t(hash));
}

void request::start(pump* p) {
    if (!p || owner.ptr()) return;
    owner = p;
    for (auto& w : p->requests)
        if (w.is_null()) {
            w = this;
            return;
        }
    p->requests.push(tool::weak_handle<request>(this));
}

void request::end() {
    pump* p = owner.ptr();
    if (!p) return;
    for (int i = 0; i < p->requests.size(); ++i)
        if (p->requests[i].ptr() == this) {
            p->requests.remove(i);
            return;
        }
}

} // namespace html
