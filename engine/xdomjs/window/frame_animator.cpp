// Animation frames of a document's script context: requestAnimationFrame
// and cancelAnimationFrame, and the animator the view steps.
#include "engine/xdomjs/window/frame_animator.h"
#include <utility>
#include "engine/xdomjs/runtime/context.h"
#include "html/dom/document.h"

namespace qjs {

namespace {
// Identity, not equality: two closures made from the same source text are different objects and
// count as two requests.
bool same_function(JSValueConst a, JSValueConst b) {
    return JS_VALUE_GET_TAG(a) == JS_VALUE_GET_TAG(b) && JS_VALUE_GET_PTR(a) == JS_VALUE_GET_PTR(b);
}
} // namespace

// Only the pending list is searched for the function. Requested twice before a step, it keeps its
// place and its first key; a callback that requests itself while it runs is in the running list by
// then, so it gets a new key and waits for the next step.
int64_t context::request_animation_frame(const hvalue& fn) {
    if (frame_animator)
        for (const script_frame_animator::frame_request& r : frame_animator->pending)
            if (same_function(r.fn.get(), fn.get())) return r.key;
    html::view* v = pview();
    html::document* d = pdoc();
    // A context without a document on a view has no frames to wait for.
    if (!v || !d) return 0;
    int64_t key = ++frame_keys;
    if (!frame_animator) {
        tool::handle<script_frame_animator> a(new script_frame_animator(this));
        frame_animator = a;
        // When the view refuses the animator, the field must be emptied again: a later request
        // would otherwise queue into an animator that nothing steps.
        if (!v->add_animation(d, a.get())) {
            frame_animator = nullptr;
            return 0;
        }
    }
    frame_animator->pending.push({fn, key});
    return key;
}

// Reaches only callbacks whose step has not begun. Once a step has taken the list over, the key is
// not found and the callback still runs.
bool context::cancel_animation_frame(int64_t key) {
    if (!frame_animator) return false;
    tool::array<script_frame_animator::frame_request>& pending = frame_animator->pending;
    for (int i = 0; i < pending.size(); ++i)
        if (pending[i].key == key) {
            pending.remove(i);
            return true;
        }
    return false;
}

void context::drop_animation_frames() {
    // Moving the handle out empties the field first, while the local handle keeps the animator
    // alive until the view has removed it.
    tool::handle<script_frame_animator> a = std::move(frame_animator);
    if (!a) return;
    a->leave();
    tool::handle<html::view> v = view_handle();
    if (html::document* d = pdoc(); v && d) v->remove_animation(d, a.get());
}

uint32_t script_frame_animator::step(html::view&, html::element*, uint32_t now) {
    if (pending.is_empty() || !owner || !owner->ctx) return 0;
    // The running list was emptied by the step before, so the swap leaves pending empty and
    // requests made by the callbacks gather there for the next step.
    std::swap(running, pending);
    tool::handle<script_frame_animator> hold(this);
    xcontext c(owner->ctx);
    hvalue global(JS_GetGlobalObject(c));
    JSValue clock = JS_NewInt32(c, int32_t(now));
    // The context may go while a callback runs (leave() empties the list).
    for (int i = 0; i < running.size(); ++i) {
        // A copy, because leave() may clear the list while this very function is being called.
        hvalue fn = running[i].fn;
        hvalue r(JS_Call(c, fn.get(), global.get(), 1, &clock));
        c.check_pending_job_status();
        if (JS_IsException(r.raw())) c.report_exception();
        if (!owner) break;
    }
    running.clear();
    // The interval is returned even when no callback asked again; the next step then finds pending
    // empty and returns 0.
    return owner ? step_ms : 0;
}

void script_frame_animator::stop(html::view& v, html::element* el) {
    html::animation::stop(v, el);
    // The owner is read before leave() sets it to null; the comparison spares a newer animator the
    // context may hold already.
    context* c = owner;
    leave();
    if (c && c->frame_animator.get() == this) c->frame_animator = nullptr;
}

void script_frame_animator::leave() {
    pending.clear();
    running.clear();
    owner = nullptr;
}

} // namespace qjs
