#include "html/view/request.h"
#include <climits>
#include "html/dom/document.h"
#include "html/view/pump.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"
#include "tool/environment.h"
#include "tool/gzip.h"

namespace html {

using tool::chars;
using tool::string;

size_t request::inflation_floor = size_t(1) << 20;
size_t request::inflation_ratio = 64;
size_t request::document_inflation_limit = size_t(256) << 20;

request::request(chars u, int type) : http_request(u), data_type(type), started(unsigned(tool::get_ticks())) {}

request::~request() {
    release_decoded();
    delete decoder;
}

bool request::accept_content_type(const char* content_type) { return verify_content_type(this, content_type); }

void request::done_with_success(unsigned s) {
    if (abandoned()) return; // completed already, when it was given up
    status = s;
    succeeded = s - 200u < 100u;
    if (!finish_decoding()) return;
    complete();
}

void request::done_with_failure(unsigned s) {
    if (abandoned()) return;
    status = s;
    succeeded = false;
    release_decoded();
    complete();
}

void request::complete() {
    done.exchange(1);
    pump* p = owner.ptr();
    if (!p) return;
    tool::handle<request> self(this);
    p->post_function(
        [self] {
            if (pump* o = self->owner.ptr()) o->dispatch_request(self);
        },
        tool::async::waiting::no);
}

void request::refuse(const string& why) {
    failure = why;
    succeeded = false;
    data.clear();
    encoded_head.clear();
    release_decoded();
    abandoned_flag.store(true, std::memory_order_release);
    tool::debug_printf(0, 1, "HTTP: %s: %s\n", url.c_str(), why.c_str());
    complete();
}

void request::release_decoded() {
    if (html::element* el = decoded_by.ptr()) {
        auto* d = static_cast<document*>(el);
        d->decoded_in_flight -= std::min(d->decoded_in_flight, counted_decoded);
    }
    counted_decoded = 0;
    decoded_by = nullptr;
}

void request::response_restarts() {
    http_request::response_restarts();
    release_decoded();
    delete std::exchange(decoder, nullptr);
    decoding = not_decided;
    encoded_head.clear();
    received = 0;
}

// Content codings are tokens: "gzip" and "GZIP" are the same coding. A body
// whose first bytes do not inflate stays as received, header included; one
// that breaks off later, or is cut short, fails the request.
bool request::finish_decoding() {
    if (decoding != inflating) return true;
    release_decoded();
    tool::inflater::result r = decoder->feed(tool::bytes(), data, SIZE_MAX);
    if (r == tool::inflater::end) {
        remove_header(response_headers, "Content-Encoding");
        return true;
    }
    if (decoder->produced() == 0) {
        data.take(encoded_head);
        return true;
    }
    refuse(r == tool::inflater::damaged ? "the response's encoded content is damaged"
                                        : "the response's encoded content is cut short");
    return false;
}

void request::data_chunk_arrived(tool::bytes chunk) {
    if (abandoned()) return;
    received += chunk.length;
    if (decoding == not_decided && chunk.length) {
        string coding = find_header(response_headers, "Content-Encoding");
        bool gzip = tool::equal_ignore_case(coding.chars(), "gzip");
        bool deflate = tool::equal_ignore_case(coding.chars(), "deflate");
        decoding = gzip || deflate ? inflating : as_received;
        // Some servers send "deflate" in the gzip wrapper: either is taken.
        if (decoding == inflating) decoder = new tool::inflater(deflate);
        if (html::element* el = element.ptr()) decoded_by = el->doc();
    }
    if (decoding != inflating) {
        data.push(chunk);
    } else {
        size_t bound = inflation_floor + inflation_ratio * received;
        size_t room = bound;
        document* d = static_cast<document*>(decoded_by.ptr());
        if (d) {
            size_t others = d->decoded_in_flight - std::min(d->decoded_in_flight, counted_decoded);
            room = std::min(room, document_inflation_limit - std::min(document_inflation_limit, others));
        }
        // Until the first byte comes out the body may turn out not to be
        // encoded at all: what came is kept as received meanwhile.
        bool head = decoder->produced() == 0;
        if (head) encoded_head.push(chunk);
        size_t before = size_t(data.size());
        tool::inflater::result r = decoder->feed(chunk, data, room);
        if (decoder->produced()) encoded_head.clear();
        if (d) {
            d->decoded_in_flight += size_t(data.size()) - before;
            counted_decoded += size_t(data.size()) - before;
        }
        if (r == tool::inflater::too_large) {
            string why;
            if (room < bound)
                why.format("the document's responses inflate past %u KiB in all",
                           unsigned(std::min<size_t>(document_inflation_limit >> 10, UINT_MAX)));
            else
                why.format("the response inflates past its bound (%u KiB from %u KiB received)",
                           unsigned(std::min<size_t>(bound >> 10, UINT_MAX)),
                           unsigned(std::min<size_t>((received + 1023) >> 10, UINT_MAX)));
            refuse(why);
            return;
        }
        if (r == tool::inflater::damaged) {
            if (decoder->produced() == 0) { // not encoded after all: kept as received
                data.take(encoded_head);
                decoding = as_received;
            } else {
                refuse("the response's encoded content is damaged");
                return;
            }
        } else if (head && decoder->produced() == 0 && encoded_head.size() > (1 << 20)) {
            refuse("the response's encoded content is damaged");
            return;
        }
    }
    pump* p = owner.ptr();
    if (!p || !progress_callbacks || progress_pending.load() != 0) return;
    progress_pending.exchange(1);
    tool::handle<request> self(this);
    unsigned so_far = unsigned(received);
    unsigned total = expected_length > 0 ? unsigned(expected_length) : 0;
    p->post_function(
        [self, so_far, total] {
            // Chunks that came after this was queued: the latest length counts.
            unsigned now = std::max(so_far, unsigned(self->received));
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
    release_decoded();
    // The transfer on its way stops: its connection is closed now, not when
    // the whole body has been sent.
    bool on_its_way = !abandoned_flag.exchange(true, std::memory_order_acq_rel);
    if (pump* p = owner.ptr()) {
        if (on_its_way && p->client) p->client->abort(this);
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
