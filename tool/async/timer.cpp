#include "tool/async/timer.h"
#include <uv.h>
#include <utility>
#include "tool/async/dispatch.h"
#include "tool/async/guarded.h"

namespace tool::async {

static_assert(sizeof(uv_timer_t) <= 160 && alignof(uv_timer_t) <= 8);

timer::timer(dispatch* d, unsigned ms, std::function<void()> cb) : entity(d), callback(std::move(cb)) {
    uv_loop_t* l = loop(); // wakes the main thread
    if (!l) {              // a queue that is gone or shut down never fires
        closing = closed = true;
        return;
    }
    uv_timer_init(l, handle());
    handle()->data = this;
    uv_timer_start(handle(), fired, ms, 0);
}

timer::~timer() = default;

uv_timer_t* timer::handle() { return reinterpret_cast<uv_timer_t*>(storage); }
const uv_timer_t* timer::handle() const { return reinterpret_cast<const uv_timer_t*>(storage); }

bool timer::is_live() const { return !closing && uv_is_active(reinterpret_cast<const uv_handle_t*>(handle())); }

void timer::stop() {
    if (!closing) close();
}

void timer::close() {
    closing = true;
    uv_close(reinterpret_cast<uv_handle_t*>(handle()), closed_cb);
}

void timer::closed_cb(uv_handle_t* h) { static_cast<timer*>(h->data)->closed = true; }

void timer::fired(uv_timer_t* h) {
    auto* t = static_cast<timer*>(h->data);
    if (t->closing) return;
    // A fired one-shot handle is closed at once; the timer stays whole until
    // the reaping after the close, so the callback may drop its last reference.
    t->close();
    run_guarded(t->callback, "a timer callback");
}

} // namespace tool::async
