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
// Up to a quarter of a MiB inflates on the loop's thread, a millisecond or so:
// small bodies never wait for a worker. Past it a turn on the worker yields
// up to 4 MiB, so that the pool's threads turn over and the bytes the
// document reserves for a turn stay few.
size_t request::inline_inflation = size_t(256) << 10;
size_t request::inflation_turn = size_t(4) << 20;

// The decoder of an encoded body and, once it is large, its turns on the
// worker pool. During a turn the worker alone touches `decoder`, `output`,
// `taken` and `result`, and reads `input`; the loop's thread the rest, and those
// only between turns. The pool's hand-over orders the two sides: `stop` is
// all they touch at once.
struct request::inflation {
    explicit inflation(bool either_wrapper) : decoder(either_wrapper) {}

    tool::inflater decoder;
    bool offloaded = false; // the worker inflates from here on
    bool under_way = false; // a turn is on the worker
    bool orphaned = false;  // the request let go during a turn: the turn's end deletes this
    tool::handle<request> hold;          // the request, during a turn
    tool::array<unsigned char> waiting;  // what came during a turn: the next one's
    tool::array<unsigned char> input;    // encoded bytes for the turns, from `at` on
    size_t at = 0;
    tool::array<unsigned char> output;   // the body, moved out of the request for the turn
    size_t before = 0;   // the body's length when the turn began
    size_t limit = 0;    // what the body may inflate to in all
    size_t bound = 0;    // its own bound, and the bytes received it was made of, for the message
    size_t received = 0;
    size_t reserved = 0; // counted in the document for the turn
    size_t taken = 0;    // of `input` from `at`, used by the turn
    bool of_document = false; // `limit` is what the document's other responses leave
    tool::inflater::result result = tool::inflater::more;
    std::atomic<bool> stop{false};

    // On the worker: inflates at most `inflation_turn` bytes, looking at
    // `stop` every quarter of a MiB.
    void run(size_t turn) {
        constexpr size_t step = size_t(256) << 10;
        size_t given = 0;
        taken = 0;
        result = tool::inflater::paused;
        while (result == tool::inflater::paused && given < turn && !stop.load(std::memory_order_relaxed)) {
            size_t used = 0, had = size_t(output.size());
            result = decoder.feed(input.items().sub(at + taken), output, limit, std::min(step, turn - given), used);
            taken += used;
            given += size_t(output.size()) - had;
        }
    }
};

request::request(chars u, int type) : http_request(u), data_type(type), started(unsigned(tool::get_ticks())) {}

request::~request() {
    release_decoded();
    drop_inflation();
}

bool request::accept_content_type(const char* content_type) { return verify_content_type(this, content_type); }

void request::done_with_success(unsigned s) {
    if (abandoned()) return; // completed already, when it was given up
    status = s;
    succeeded = s - 200u < 100u;
    if (decoder && decoder->under_way) { // the last turn completes it
        finish_pending = true;
        return;
    }
    if (!finish_decoding()) return;
    complete();
}

void request::done_with_failure(unsigned s) {
    if (abandoned()) return;
    status = s;
    succeeded = false;
    release_decoded();
    drop_inflation();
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
    drop_inflation();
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
    drop_inflation();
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
    tool::inflater::result r = decoder->decoder.feed(tool::bytes(), data, SIZE_MAX);
    if (r == tool::inflater::end) {
        remove_header(response_headers, "Content-Encoding");
        return true;
    }
    if (decoder->decoder.produced() == 0) {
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
        if (decoding == inflating) decoder = new inflation(deflate);
        if (html::element* el = element.ptr()) decoded_by = el->doc();
    }
    if (decoding != inflating) {
        data.push(chunk);
    } else if (decoder->offloaded) {
        decoder->waiting.push(chunk);
        if (!decoder->under_way && !decoder->waiting.is_empty()) start_inflation_turn();
    } else {
        tool::inflater& dec = decoder->decoder;
        size_t bound = inflation_floor + inflation_ratio * received;
        bool of_document = false;
        size_t room = inflation_room(bound, of_document);
        // Until the first byte comes out the body may turn out not to be
        // encoded at all: what came is kept as received meanwhile.
        bool head = dec.produced() == 0;
        if (head) encoded_head.push(chunk);
        // Past its start a body sent through a client inflates on the worker
        // pool; the head, until a first byte comes out, stays here.
        size_t most = SIZE_MAX;
        if (through_client) most = std::max<size_t>(inline_inflation - std::min(inline_inflation, dec.produced()), head);
        size_t before = size_t(data.size()), taken = 0;
        tool::inflater::result r = dec.feed(chunk, data, room, most, taken);
        if (dec.produced()) encoded_head.clear();
        count_decoded(size_t(data.size()) - before, 0);
        if (r == tool::inflater::too_large) {
            refuse_inflated(bound, received, of_document);
            return;
        }
        if (r == tool::inflater::paused) {
            decoder->offloaded = true;
            decoder->waiting.push(chunk.sub(taken));
            start_inflation_turn();
        } else if (r == tool::inflater::damaged) {
            if (dec.produced() == 0) { // not encoded after all: kept as received
                data.take(encoded_head);
                decoding = as_received;
            } else {
                refuse("the response's encoded content is damaged");
                return;
            }
        } else if (head && dec.produced() == 0 && encoded_head.size() > (1 << 20)) {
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
    // Held for the whole call: the client's abort lets go of the reference
    // its transfer held, and the dispatch may drop the last other one.
    tool::handle<request> hold(this);
    status = 0;
    succeeded = false;
    done.exchange(1);
    release_decoded();
    drop_inflation();
    // The transfer on its way stops: its connection is closed now, not when
    // the whole body has been sent.
    bool on_its_way = !abandoned_flag.exchange(true, std::memory_order_acq_rel);
    if (pump* p = owner.ptr()) {
        if (on_its_way && p->client) p->client->abort(this);
        p->dispatch_request(hold);
        owner = nullptr;
    }
}

size_t request::inflation_room(size_t bound, bool& of_document) const {
    size_t room = bound;
    if (auto* d = static_cast<document*>(decoded_by.ptr())) {
        size_t others = d->decoded_in_flight - std::min(d->decoded_in_flight, counted_decoded);
        room = std::min(room, document_inflation_limit - std::min(document_inflation_limit, others));
    }
    of_document = room < bound;
    return room;
}

void request::count_decoded(size_t added, size_t removed) {
    auto* d = static_cast<document*>(decoded_by.ptr());
    if (!d) return;
    d->decoded_in_flight = d->decoded_in_flight + added - std::min(d->decoded_in_flight, removed);
    counted_decoded = counted_decoded + added - std::min(counted_decoded, removed);
}

void request::refuse_inflated(size_t bound, size_t from, bool of_document) {
    string why;
    if (of_document)
        why.format("the document's responses inflate past %u KiB in all",
                   unsigned(std::min<size_t>(document_inflation_limit >> 10, UINT_MAX)));
    else
        why.format("the response inflates past its bound (%u KiB from %u KiB received)",
                   unsigned(std::min<size_t>(bound >> 10, UINT_MAX)),
                   unsigned(std::min<size_t>((from + 1023) >> 10, UINT_MAX)));
    refuse(why);
}

void request::start_inflation_turn() {
    inflation& j = *decoder;
    // What the turns used goes once it is the larger part: each byte moves
    // at most once on average.
    if (j.at * 2 >= size_t(j.input.size())) {
        j.input = j.input.items().sub(j.at);
        j.at = 0;
    }
    // The two buffers trade places and keep their room: the pages the
    // arriving bytes are written to stay the same ones.
    if (j.input.is_empty()) {
        std::swap(j.input, j.waiting);
    } else {
        j.input.push(j.waiting.items());
        j.waiting.size(0);
    }
    j.received = received;
    j.bound = inflation_floor + inflation_ratio * received;
    j.limit = inflation_room(j.bound, j.of_document);
    // The document counts what the turn may add before it is made, so that
    // the turns of its responses together never pass its bound.
    j.reserved = std::min(inflation_turn, j.limit - std::min(j.limit, j.decoder.produced()));
    count_decoded(j.reserved, 0);
    j.before = size_t(data.size());
    j.output.take(data);
    j.under_way = true;
    j.hold = this;
    inflation* job = &j;
    const size_t turn = inflation_turn;
    auto ended = [job] {
        if (job->orphaned) {
            delete job;
            return;
        }
        tool::handle<request> rq = std::move(job->hold);
        rq->end_inflation_turn();
    };
    bool queued = tool::async::dispatch::local()->queue_work([job, turn] { job->run(turn); }, ended);
    if (!queued) { // the loop is gone: the turn runs here
        j.run(turn);
        tool::handle<request> hold = std::move(j.hold);
        end_inflation_turn();
    }
}

void request::end_inflation_turn() {
    inflation& j = *decoder;
    j.under_way = false;
    data.take(j.output);
    count_decoded(size_t(data.size()) - j.before, j.reserved);
    j.at += j.taken;
    if (j.result == tool::inflater::too_large || j.result == tool::inflater::damaged) {
        if (j.result == tool::inflater::too_large) refuse_inflated(j.bound, j.received, j.of_document);
        else refuse("the response's encoded content is damaged");
        // Outside the client's calls: its connection is closed now.
        if (pump* p = owner.ptr(); p && p->client) p->client->abort(this);
        return;
    }
    if (j.result == tool::inflater::end) { // what follows the stream is not inflated
        j.input.clear();
        j.at = 0;
        j.waiting.clear();
    } else if (j.result == tool::inflater::paused || !j.waiting.is_empty()) {
        start_inflation_turn();
        return;
    }
    if (std::exchange(finish_pending, false) && finish_decoding()) complete();
}

void request::drop_inflation() {
    finish_pending = false;
    inflation* j = std::exchange(decoder, nullptr);
    if (!j) return;
    if (!j->under_way) {
        delete j;
        return;
    }
    j->orphaned = true;
    j->stop.store(true, std::memory_order_relaxed);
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
