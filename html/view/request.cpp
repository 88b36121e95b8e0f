#include "html/view/request.h"
#include <algorithm>
#include <climits>
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/pump.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"
#include "tool/environment.h"
#include "tool/heap_pages.h"
#include "tool/content_coding.h"

namespace html {

using tool::chars;
using tool::string;

size_t request::lower_trust_budget = size_t(256) << 20;
// Up to a quarter of a MiB decodes on the loop's thread, a millisecond or so:
// small bodies never wait for a worker. Past it a turn on the worker yields
// up to 4 MiB, so that the pool's threads turn over and the bytes the
// document reserves for a turn stay few.
size_t request::inline_inflation = size_t(256) << 10;
size_t request::inflation_turn = size_t(4) << 20;

// The decoder of an encoded body and, once it is large, its turns on the
// worker pool. During a turn the worker alone touches `decoder`, `output`
// and `result`; the loop's thread the rest, and those only between turns.
// The pool's hand-over orders the two sides: `stop` is all they touch at once.
struct request::inflation {
    explicit inflation(chars codings) : decoder(codings) {}

    tool::content_decoder decoder;
    bool offloaded = false; // the worker decodes from here on
    bool under_way = false; // a turn is on the worker
    bool orphaned = false;  // the request let go during a turn: the turn's end deletes this
    tool::handle<request> hold;          // the request, during a turn
    tool::array<unsigned char> waiting;  // what came and is not yet given to the decoder
    size_t waiting_room = 0;             // the room `waiting` is given
    tool::array<unsigned char> output;   // the body, moved out of the request for the turn
    size_t before = 0;   // the body's length when the turn began
    size_t reserved = 0; // what the turn may add, counted in the document before it
    size_t capacity = 0; // the room the body grows to first (0: none)
    bool over = false;   // the turn went past `reserved`
    tool::content_decoder::result result = tool::content_decoder::more;
    std::atomic<bool> stop{false};

    // Decodes at most `most` bytes into `out` in steps of a quarter of a
    // MiB, looking at `stop` between them; `over` when more than `room` came.
    void run(tool::array<unsigned char>& out, size_t most, size_t room) {
        constexpr size_t step = size_t(256) << 10;
        // One byte past the room tells that the body would pass it.
        if (room < most) most = room + 1;
        size_t given = 0;
        result = tool::content_decoder::paused;
        while (result == tool::content_decoder::paused && given < most && !stop.load(std::memory_order_relaxed)) {
            size_t had = size_t(out.size());
            result = decoder.run(out, std::min(step, most - given));
            given += size_t(out.size()) - had;
        }
        over = given > room;
    }
};

namespace {

// Moves the bytes into a block of `cap` bytes marked for huge pages: filled,
// it faults 2 MiB at a time.
void grow_block(tool::array<unsigned char>& body, size_t cap) {
    if (cap <= body.capacity()) return;
    tool::array<unsigned char> bigger;
    try {
        bigger.reserve_exact(cap);
    } catch (const std::bad_alloc&) {
        return; // the ordinary growth tries for less
    }
    tool::advise_huge_pages(bigger.head(), cap);
    bigger.push(body.items());
    body.take(bigger);
}

} // namespace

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
    release_decoded();
    drop_inflation();
    abandoned_flag.store(true, std::memory_order_release);
    tool::debug_printf(0, 1, "HTTP: %s: %s\n", url.c_str(), why.c_str());
    complete();
}

void request::release_decoded() {
    if (html::element* el = decoded_by.ptr()) {
        auto* d = static_cast<document*>(el);
        d->decoded_held -= std::min(d->decoded_held, counted_decoded);
    }
    counted_decoded = 0;
    decoded_by = nullptr;
}

void request::response_restarts() {
    http_request::response_restarts();
    release_decoded();
    drop_inflation();
    decoding = not_decided;
    received = 0;
}

bool request::start_decoding() {
    string coding = find_header(response_headers, "Content-Encoding");
    html::element* el = element.ptr();
    document* d = el ? el->doc() : nullptr;
    budgeted = (d && !(document_features(d) & LOCAL_ORIGIN)) || !(features_cap & LOCAL_ORIGIN);
    if (budgeted) decoded_by = d;
    decoder = new inflation(coding.chars());
    if (decoder->decoder.is_identity()) {
        drop_inflation();
        decoding = as_received;
        return true;
    }
    decoding = inflating;
    if (decoder->decoder.unsupported().is_empty()) return true;
    refuse(string().format("the response's content coding \"%s\" cannot be decoded",
                           decoder->decoder.unsupported().c_str()));
    return false;
}

// A body that came whole stays counted while the request holds it (a
// Response the page keeps unread, or reads again): the budget is for what
// the document's responses hold, not only for those on their way.
bool request::finish_decoding() {
    if (decoding != inflating) return true;
    inflation& j = *decoder;
    j.decoder.give(j.waiting);
    j.decoder.close();
    size_t before = size_t(data.size());
    j.run(data, SIZE_MAX, body_room());
    count_decoded(size_t(data.size()) - before, 0);
    if (j.over || j.result != tool::content_decoder::end) {
        refuse_decoding(j.over ? -1 : j.result);
        return false;
    }
    remove_header(response_headers, "Content-Encoding");
    drop_inflation();
    return true;
}

void request::refuse_decoding(int result) {
    string why;
    if (result < 0)
        why.format("the document's responses hold more than %u KiB in all",
                   unsigned(std::min<size_t>(lower_trust_budget >> 10, UINT_MAX)));
    else
        why.format("the response's encoded content (%s) is %s",
                   find_header(response_headers, "Content-Encoding").c_str(),
                   result == tool::content_decoder::cut ? "cut short" : "damaged");
    refuse(why);
}

void request::data_chunk_arrived(tool::bytes chunk) {
    if (abandoned()) return;
    received += chunk.length;
    if (decoding == not_decided && chunk.length && !start_decoding()) return;
    if (decoding == as_received) {
        if (chunk.length > body_room()) {
            refuse_decoding(-1);
            return;
        }
        grow_block(data, body_capacity(chunk.length));
        data.push(chunk);
        count_decoded(chunk.length, 0);
    } else if (decoding == inflating && decoder->offloaded) {
        decoder->waiting.push(chunk);
        if (!decoder->under_way) start_inflation_turn();
    } else if (decoding == inflating) {
        inflation& j = *decoder;
        j.decoder.give(chunk);
        // Past its start a body sent through a client decodes on the worker pool.
        size_t most = SIZE_MAX;
        if (through_client) most = inline_inflation - std::min(inline_inflation, j.decoder.produced());
        size_t before = size_t(data.size());
        j.run(data, most, body_room());
        count_decoded(size_t(data.size()) - before, 0);
        if (j.over || j.result == tool::content_decoder::damaged) {
            refuse_decoding(j.over ? -1 : j.result);
            return;
        }
        if (j.result == tool::content_decoder::paused) {
            j.offloaded = true;
            // The body as sent, when it is announced, or a few MiB.
            constexpr size_t least = size_t(1) << 20, most = size_t(64) << 20, unknown = size_t(8) << 20;
            j.waiting_room = std::clamp(expected_length > 0 ? size_t(expected_length) : unknown, least, most);
            start_inflation_turn();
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

size_t request::body_room() const {
    if (!budgeted) return SIZE_MAX;
    auto* d = static_cast<document*>(decoded_by.ptr());
    size_t held = d ? d->decoded_held : counted_decoded;
    return lower_trust_budget - std::min(lower_trust_budget, held);
}

void request::count_decoded(size_t added, size_t removed) {
    if (!budgeted) return;
    counted_decoded = counted_decoded + added - std::min(counted_decoded, removed);
    if (auto* d = static_cast<document*>(decoded_by.ptr()))
        d->decoded_held = d->decoded_held + added - std::min(d->decoded_held, removed);
}

size_t request::body_capacity(size_t more) const {
    constexpr size_t large = size_t(1) << 20, most_announced = size_t(1) << 30;
    const size_t had = size_t(data.size()), need = had + more;
    if (need <= data.capacity() || need < large) return 0;
    size_t cap = std::max(need, data.capacity() * 2);
    if (decoding == as_received && expected_length > 0)
        cap = std::max(cap, std::min(size_t(expected_length), most_announced));
    if (budgeted) cap = std::min(cap, std::max(need, had + body_room()));
    // And a byte past it: the terminator a JSON parse of the body writes
    // there then moves no copy of the body.
    return cap + 1;
}

void request::start_inflation_turn() {
    inflation& j = *decoder;
    // What came waits until the decoder has used what it holds: then its
    // block is handed over whole, not copied, and the spent one takes what
    // comes next. Both get the room of the body as sent, so that receiving
    // touches no fresh memory once they have been filled.
    if (!j.decoder.pending()) j.decoder.give(j.waiting);
    if (j.waiting.capacity() < j.waiting_room) grow_block(j.waiting, j.waiting_room);
    // The document counts what the turn may add before it is made, so that
    // the turns of its responses together never pass its budget.
    size_t room = body_room();
    j.reserved = std::min(inflation_turn, room);
    count_decoded(j.reserved, 0);
    j.capacity = body_capacity(j.reserved);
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
    // A large body grows on the worker too: its copy is no turn of the loop.
    auto work = [job, turn] {
        grow_block(job->output, job->capacity);
        job->run(job->output, turn, job->reserved);
    };
    bool queued = tool::async::dispatch::local()->queue_work(work, ended);
    if (!queued) { // the loop is gone: the turn runs here
        work();
        tool::handle<request> hold = std::move(j.hold);
        end_inflation_turn();
    }
}

void request::end_inflation_turn() {
    inflation& j = *decoder;
    j.under_way = false;
    data.take(j.output);
    count_decoded(size_t(data.size()) - j.before, j.reserved);
    if (j.over || j.result == tool::content_decoder::damaged) {
        refuse_decoding(j.over ? -1 : j.result);
        // Outside the client's calls: its connection is closed now.
        if (pump* p = owner.ptr(); p && p->client) p->client->abort(this);
        return;
    }
    if (j.result == tool::content_decoder::end) { // what follows the body is not decoded
        j.waiting.clear();
    } else if (j.result == tool::content_decoder::paused || !j.waiting.is_empty()) {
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
