#pragma once
// html::request: one fetch of one resource on behalf of a view. It carries the
// URL and what is sent, collects what is received (bytes, headers, status,
// content type), and on completion travels back to the view that started it:
// the completion is queued to that view, so its consumers run on its thread.
//
// Consumers: completion callbacks (newest first; the first that answers true
// consumes the data) and progress callbacks (at most one notification queued).
#include <atomic>
#include <functional>
#include "tool/array.h"
#include "tool/net/http_request.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace html {

class request;
class pump;
class element;

// The read side of a request, as scripts see it.
class response {
public:
    virtual ~response() = default;
    virtual request* get_request() = 0;
};

// Header names and values in the order they were set or received.
using header_list = tool::net::header_list;
using tool::net::find_header;
using tool::net::remove_header;
using request_param = tool::net::request_param;

// The kinds of resources (the host API's resource types).
enum resource_type : int {
    RT_DATA_HTML = 0,
    RT_DATA_IMAGE = 1,
    RT_DATA_STYLE = 2,
    RT_DATA_CURSOR = 3,
    RT_DATA_SCRIPT = 4,
    RT_DATA_RAW = 5,
    RT_DATA_FONT = 6,
    RT_DATA_SOUND = 7,
};

// One link of a request's completion or progress chain.
class request_callback : public tool::resource {
public:
    std::function<bool(request*)> on_done;
    std::function<bool(request*, unsigned received, unsigned total)> on_progress;
    tool::handle<request_callback> next; // the head before this one
};

class request : public tool::net::http_request, public tool::weakable, public response {
public:
    request(tool::chars url, int data_type);
    ~request() override;

    request* get_request() override { return this; }

    // Records the status and completes: success is a status from 200 to 299.
    // A body the response says is encoded is decoded first; one whose
    // coding cannot be undone, or that is damaged or cut short, fails.
    void done_with_success(unsigned status) override;
    // Records the code as the status and completes as failed.
    void done_with_failure(unsigned status) override;
    // Appends received bytes. A body with a Content-Encoding is decoded as
    // it arrives: every coding listed, in turn (tool/content_coding.h). One
    // in a coding that cannot be undone, or that breaks off, fails the
    // request with a message in `failure`, and the client closes the
    // connection; so does one that takes a document of lower trust past its
    // budget. Once a body sent through a client has decoded past
    // `inline_inflation` bytes, the rest decodes on the loop's worker pool,
    // a turn of at most `inflation_turn` bytes at a time, and its completion
    // waits for the last turn.
    void data_chunk_arrived(tool::bytes chunk) override;
    void response_restarts() override;
    // What the request finally loads: the content URL when set and different
    // (with the requested URL's fragment carried over), else the URL.
    tool::string effective_url() const override;
    // verify_content_type (pump.h).
    bool accept_content_type(const char* content_type) override;

    // Enters the request in the pump's list unless a live owner has it already.
    void start(pump* p);
    // Leaves the owner's list.
    void end();

    bool is_done() const { return done.load(std::memory_order_acquire) != 0; }

    // Cancels a request nobody consumed yet: status 0, done, dispatched at
    // once to the owner, which then lets it go; a transfer on its way is
    // closed.
    void cancel();
    // Makes the function the head of the completion / progress chain.
    void set_callback(std::function<bool(request*)> f);
    void set_progress_callback(std::function<bool(request*, unsigned, unsigned)> f);
    // Runs the completion chain (taken out of the request), newest first; the
    // first that answers true ends it and sets consumed = 1.
    bool run_callbacks();
    bool is_consumed() const { return consumed == 1; }
    // Enters the element (null: the view itself) in `recipients` once; true when new.
    bool add_recipient(html::element* el);
    // Enters the element in `requesters` once; true when new.
    bool add_requester(html::element* el);

    // The URL, what is sent and what is received: http_request.
    tool::weak_handle<pump> owner;
    int data_type;         // resource_type
    tool::string encoding; // the charset of the received content type
    std::atomic<long long> done{0};
    bool succeeded = false;

    unsigned started = 0;  // tick at construction
    unsigned finished = 0; // reported as it is
    tool::weak_handle<pump> destination_view; // the view whose road serves the request
    tool::weak_handle<html::element> element;     // the element (or document) that asked
    tool::weak_handle<html::element> second_element;
    tool::weak_handle<html::element> counted_in; // the document whose pending counts hold the request
    tool::handle<request_callback> callbacks;
    tool::handle<request_callback> progress_callbacks;
    std::atomic<long long> progress_pending{0};
    int consumed = 255;    // 1 once a consumer took the data
    bool synchronous = false; // the caller waits for the data itself
    tool::array<html::element*> recipients; // identities only, never dereferenced
    tool::array<html::element*> requesters; // the elements that answer for it; identities only
    int no_cache = 255;
    int host_delayed = 255; // 1: the host will deliver the data later
    // The features (html/dom/trust.h) of the document or script that asked
    // for a page: no local file is read for one without LOCAL_ORIGIN, and
    // the page gets no more. -1: the requesting element's document decides.
    int features_cap = -1;
    // The origin of the page whose script asked, when that page is of
    // lower trust (request_origin.h); empty: the asker reads what it gets.
    tool::string reader_origin;
    bool with_credentials = false; // fetch's credentials: "include"
    // A style sheet whose data arrives later is parsed by its document with
    // these: the origin key and media text of its @import, and the sheets
    // whose imports led to it (so that a cycle is refused then too).
    tool::string origin_key;
    tool::ustring media;
    tool::array<tool::string> importers;
    bool host_told = false; // the host's data-loaded notification ran (it runs once)
    int delivered = 255;    // 1 once the requesting document's handler for its kind ran
    size_t received = 0;    // body bytes as they came over the wire
    // The body as text, decoded ahead of its reading off the window's thread
    // by the script binding that reads it, in that binding's form; let go
    // with the request.
    tool::handle<tool::resource> prepared_text;

    // What the responses of a document of lower trust (one from the
    // network, or a request it started) hold in all, decoded or as received,
    // on their way and kept (a response the page holds, read or not): past
    // it a body fails with a clear error. The application's own documents
    // read what they ask for.
    static size_t lower_trust_budget;
    static size_t inline_inflation;
    static size_t inflation_turn;
    bool through_client = false; // sent by a pump: its data arrives on its thread's running task queue

private:
    void complete();
    // Reads the Content-Encoding and the budget when the first bytes come:
    // false when the request failed.
    bool start_decoding();
    // Ends the decoding when the body is complete: false when it failed.
    bool finish_decoding();
    // Fails the request now with `why`, abandoning what is still to come.
    void refuse(const tool::string& why);
    // Fails it for the decoder's result: damaged, cut short, or past the budget.
    void refuse_decoding(int result);
    // Hands the bytes counted in the requesting document back.
    void release_decoded();
    // The room the body may still grow by: what the document's other
    // responses leave of the budget (SIZE_MAX when it has none).
    size_t body_room() const;
    // Adds to and takes from what the requesting document counts of this body.
    void count_decoded(size_t added, size_t removed);
    // The room the body should have for `more` bytes: past a MiB it
    // doubles, or takes the announced length at once, so that a large body
    // is copied a few times at most, and keeps a byte for a terminator (0:
    // no growth of its own is needed).
    size_t body_capacity(size_t more) const;
    // Hands what has come and not yet been decoded to the worker pool.
    void start_inflation_turn();
    void end_inflation_turn();
    // Stops the worker's turn under way and drops the decoding.
    void drop_inflation();

    struct inflation; // the decoder and the worker's turn (request.cpp)
    enum : unsigned char { not_decided, inflating, as_received } decoding = not_decided;
    inflation* decoder = nullptr;
    bool finish_pending = false; // the body is complete; its last turn is under way
    bool budgeted = false;       // for a document of lower trust
    size_t counted_decoded = 0;              // bytes counted in `decoded_by`
    tool::weak_handle<html::element> decoded_by; // the document that counts them
};

} // namespace html
