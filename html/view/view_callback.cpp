/*
 * Turns engine events into C records for the host function and the host's answers back into
 * request state. An operation checks that a function is set, fills its record and passes it
 * through call, which stamps the code and window. load_data lends the request's bytes to the host;
 * when the host defers the answer, the request goes into one list shared by all views under a
 * mutex. take_from_host takes a request out when the host completes it, and release_host_requests
 * drops what a view has left there.
 */
#include "html/view/view_callback.h"
#include <cstddef>
#include "html/behaviors/ctl.h"
#include "html/dom/element.h"
#include "html/view/request.h"
#include "sdk/ostrel_notify.h"
#include <mutex>
#include "html/view/view.h"
#include "sh/handle_table.h"
#include "tool/url.h"

// The host reads these records by their C layout (x86-64).
static_assert(offsetof(OSTREL_CALLBACK_NOTIFICATION, hwnd) == 8);
static_assert(offsetof(OSTREL_LOAD_DATA, uri) == 16);
static_assert(offsetof(OSTREL_LOAD_DATA, outData) == 24);
static_assert(offsetof(OSTREL_LOAD_DATA, outDataSize) == 32);
static_assert(offsetof(OSTREL_LOAD_DATA, dataType) == 36);
static_assert(offsetof(OSTREL_LOAD_DATA, requestId) == 40);
static_assert(offsetof(OSTREL_LOAD_DATA, principal) == 48);
static_assert(offsetof(OSTREL_LOAD_DATA, initiator) == 56);
static_assert(offsetof(OSTREL_DATA_LOADED, data) == 24);
static_assert(offsetof(OSTREL_DATA_LOADED, dataSize) == 32);
static_assert(offsetof(OSTREL_DATA_LOADED, dataType) == 36);
static_assert(offsetof(OSTREL_DATA_LOADED, status) == 40);
static_assert(offsetof(OSTREL_POSTED_NOTIFICATION, wparam) == 16);
static_assert(offsetof(OSTREL_POSTED_NOTIFICATION, lparam) == 24);
static_assert(offsetof(OSTREL_POSTED_NOTIFICATION, result) == 32);
static_assert(offsetof(OSTREL_KEYBOARD_REQUEST, text) == 16);
static_assert(offsetof(OSTREL_INVALIDATE_RECT, left) == 16);
static_assert(offsetof(OSTREL_SET_CURSOR, cursorType) == 16);
static_assert(offsetof(OSTREL_SET_CURSOR, cursorUrl) == 24);

namespace html {

void* host_handle_of(node* n) {
    if (!n) return nullptr;
    if (void* h = n->host_handle()) return h;
    void* h = sh::create_handle(n, sh::TYPE_NODE);
    // A failed creation is not remembered, so the next call tries again.
    if (h) n->set_host_handle(h);
    return h;
}

void* host_handle_of(element* el) { return host_handle_of(static_cast<node*>(el)); }

node* node_of(const tool::value& v) { return dynamic_cast<node*>(v.get_resource()); }

element* element_of(const tool::value& v) {
    return as_element(node_of(v));
}

namespace {
struct held_request {
    view* v; // identity only
    tool::handle<request> rq;
};
// Guards held, whichever thread defers, completes or releases a request.
std::mutex held_guard;
tool::array<held_request> held;
} // namespace

void view_callback::hold_for_host(view* v, request* rq) {
    std::lock_guard<std::mutex> lock(held_guard);
    for (const held_request& h : held)
        if (h.rq.get() == rq) return; // one reference however often the host defers it
    held.push({v, rq});
}

// The identifier is only compared, not dereferenced, so one that is stale or belongs to another
// view's request just finds nothing.
tool::handle<request> view_callback::take_from_host(view* v, const void* id) {
    std::lock_guard<std::mutex> lock(held_guard);
    for (int i = 0; i < held.size(); ++i)
        if (held[i].v == v && held[i].rq.get() == id) {
            tool::handle<request> rq = std::move(held[i].rq);
            held.remove(i);
            return rq;
        }
    return nullptr;
}

void view_callback::release_host_requests(view* v) {
    tool::array<tool::handle<request>> released; // let go outside the lock
    {
        std::lock_guard<std::mutex> lock(held_guard);
        // Walked backwards so that removing an entry does not shift those still to be looked at.
        for (int i = held.size() - 1; i >= 0; --i)
            if (held[i].v == v) {
                released.push(std::move(held[i].rq));
                held.remove(i);
            }
    }
}

// Does not test fn: each operation does so before it builds its record. A null view gives a null
// window handle.
uint32_t view_callback::call(OSTREL_CALLBACK_NOTIFICATION* record, unsigned code) {
    record->code = code;
    record->hwnd = v ? v->native_handle() : nullptr;
    return fn(record, param);
}

bool view_callback::load_data(request* rq) {
    if (!fn) return false;
    // Saved and put back around the call, so a load nested inside it does not lose the outer
    // request.
    request* saved = v ? v->host_load_request : nullptr;
    if (v) v->host_load_request = rq;
    tool::ustring url = tool::url::unescape(rq->url.chars());
    tool::array<unsigned char> kept;
    // The request's own bytes move out for the call, so bytes found in rq->data afterwards must
    // have arrived during it.
    kept.take(rq->data);
    OSTREL_LOAD_DATA r{};
    r.uri = reinterpret_cast<const uint16_t*>(url.c_str());
    r.outData = kept.is_empty() ? nullptr : kept.head();
    r.outDataSize = unsigned(kept.size());
    r.dataType = unsigned(rq->data_type);
    r.requestId = rq;
    r.principal = host_handle_of(rq->element.ptr());
    r.initiator = host_handle_of(rq->second_element.ptr());
    uint32_t answer = call(&r.hdr, OSTREL_SC_LOAD_DATA);
    if (v) v->host_load_request = saved;
    // Tested before the data is looked at: the host has taken the request over, so what it left in
    // outData does not matter.
    if (answer == OSTREL_LOAD_MYSELF) {
        hold_for_host(v, rq);
        rq->host_delayed = 1;
        return false;
    }
    if (!rq->data.is_empty()) return true; // the host filled the request through the API
    const unsigned char* own = kept.is_empty() ? nullptr : kept.head();
    // outData still equal to own means the host put no buffer of its own there.
    if (r.outData && r.outDataSize && r.outData != own) {
        rq->data = tool::array<unsigned char>(tool::bytes(r.outData, r.outDataSize));
        return true;
    }
    // Nothing new came, so the request gets its own bytes back.
    rq->data.take(kept);
    switch (answer) {
    case OSTREL_LOAD_DEFAULT: return false;
    case OSTREL_LOAD_DISCARD: // the host has nothing to serve
        rq->failure = "not found";
        rq->cancel();
        return true;
    case OSTREL_LOAD_DELAYED:
        hold_for_host(v, rq);
        rq->host_delayed = 1;
        return false;
    // Any other answer goes by the size left in the record: 12 bytes offered and left untouched
    // count as data, while 0 lets loading go on.
    default: return r.outDataSize != 0;
    }
}

bool view_callback::data_loaded(request* rq) {
    if (!fn) return false;
    tool::ustring url = tool::url::unescape(rq->url.chars());
    static const unsigned char none = 0;
    OSTREL_DATA_LOADED r{};
    r.uri = reinterpret_cast<const uint16_t*>(url.c_str());
    // An empty body goes out as a non-null pointer with size 0, so null data with size 0 after the
    // call can only be the host's sign that it consumed the data.
    r.data = rq->data.is_empty() ? &none : rq->data.head();
    r.dataSize = unsigned(rq->data.size());
    r.dataType = unsigned(rq->data_type);
    r.status = rq->status;
    call(&r.hdr, OSTREL_SC_DATA_LOADED);
    return r.data == nullptr && r.dataSize == 0;
}

tool::handle<ctl> view_callback::create_behavior(element*, tool::chars) { return nullptr; }

void view_callback::post_notify(uint64_t wparam, uint64_t lparam) {
    if (!fn) return;
    OSTREL_POSTED_NOTIFICATION r{};
    r.wparam = wparam;
    r.lparam = lparam;
    call(&r.hdr, OSTREL_SC_POSTED_NOTIFICATION);
}

bool view_callback::request_keyboard(const tool::string& text) {
    if (!fn) return false;
    OSTREL_KEYBOARD_REQUEST r{};
    r.text = text.c_str();
    call(&r.hdr, OSTREL_SC_KEYBOARD_REQUEST);
    // True says only that the host was called; its answer is not looked at.
    return true;
}

void view_callback::invalidate_rect(const recti& rc) {
    if (!fn) return;
    OSTREL_INVALIDATE_RECT r{};
    r.left = rc.s.x;
    r.top = rc.s.y;
    r.right = rc.e.x;
    r.bottom = rc.e.y;
    call(&r.hdr, OSTREL_SC_INVALIDATE_RECT);
}

void view_callback::set_cursor(unsigned kind, const char* url) {
    if (!fn) return;
    OSTREL_SET_CURSOR r{};
    r.cursorType = kind;
    r.cursorUrl = url;
    call(&r.hdr, OSTREL_SC_SET_CURSOR);
}

void view_callback::graphics_critical_failure(view*) {
    if (!fn) return;
    OSTREL_CALLBACK_NOTIFICATION r{};
    call(&r, OSTREL_SC_GRAPHICS_CRITICAL_FAILURE);
}

// The view is not counted, so by now v must be null or still alive: call reads its window handle.
void view_callback::final_release() {
    if (!fn) return;
    OSTREL_CALLBACK_NOTIFICATION r{};
    call(&r, OSTREL_SC_ENGINE_DESTROYED);
}

} // namespace html
