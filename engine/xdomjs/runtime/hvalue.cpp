// The value, atom and context handles and qjs::exec.
#include "engine/xdomjs/runtime/hvalue.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"

namespace qjs {

// --- hvalue ----------------------------------------------------------------

void hvalue::release_counted(JSValue val) {
    // Asks runtime_here() and not current(), which would make a runtime on a thread that has none.
    if (JSRuntime* rt = hruntime::runtime_here()) JS_FreeValueRT(rt, val);
}

hvalue& hvalue::operator=(const hvalue& h) {
    // Equal tag and payload mean both handles hold the same value, so the counts stay untouched.
    if (&h == this || (JS_VALUE_GET_TAG(h.v) == JS_VALUE_GET_TAG(v) && JS_VALUE_GET_PTR(h.v) == JS_VALUE_GET_PTR(v)))
        return *this;
    JSValue old = v;
    // The new reference is taken and stored before the old one goes, since freeing a value can run
    // finalizers that reach this handle or h.
    v = dup(h.v);
    release(old);
    return *this;
}

hvalue& hvalue::operator=(hvalue&& h) noexcept {
    if (&h == this) return *this;
    JSValue old = v;
    v = h.v;
    h.v = JS_UNINITIALIZED;
    release(old);
    return *this;
}

void hvalue::clear() {
    JSValue old = v;
    v = JS_UNINITIALIZED;
    release(old);
}

JSValue hvalue::tearoff() {
    JSValue out = get();
    v = JS_UNINITIALIZED;
    return out;
}

// --- hatom -----------------------------------------------------------------

hatom::hatom(const hatom& h) : atom(h.atom) {
    if (atom) JS_DupAtomRT(hruntime::current().runtime, atom);
}

hatom& hatom::operator=(const hatom& h) {
    // Covers self-assignment too: clear() would otherwise zero h.atom before it is read.
    if (h.atom == atom) return *this;
    clear();
    atom = h.atom;
    if (atom) JS_DupAtomRT(hruntime::current().runtime, atom);
    return *this;
}

hatom& hatom::operator=(hatom&& h) noexcept {
    // Two handles of one atom own a reference each, so clear() drops one and the other moves: a
    // count of 2 becomes 1.
    if (&h == this) return *this;
    clear();
    atom = h.atom;
    h.atom = 0;
    return *this;
}

void hatom::clear() {
    if (!atom) return;
    if (JSRuntime* rt = hruntime::runtime_here()) JS_FreeAtomRT(rt, atom);
    atom = 0;
}

// --- hcontext --------------------------------------------------------------

hcontext& hcontext::operator=(const hcontext& h) {
    JSContext* old = ctx;
    // Duplicating before freeing keeps a self-assigned context alive: its count goes 1, 2, 1.
    ctx = h.ctx ? JS_DupContext(h.ctx) : nullptr;
    if (old) JS_FreeContext(old);
    return *this;
}

hcontext& hcontext::operator=(hcontext&& h) noexcept {
    if (&h == this) return *this;
    JSContext* old = ctx;
    ctx = h.ctx;
    h.ctx = nullptr;
    if (old) JS_FreeContext(old);
    return *this;
}

hcontext& hcontext::operator=(JSContext* taken) {
    if (JSContext* old = ctx) {
        // Emptied first, so that code run by the teardown finds no context here.
        ctx = nullptr;
        // The held reference is the one the context's teardown releases.
        context* c = context::inst(old);
        // A context without its object, or already detached from it, only loses the reference.
        if (c && c->ctx == old)
            c->teardown();
        else
            JS_FreeContext(old);
    }
    ctx = taken;
    return *this;
}

void hcontext::clear() {
    if (!ctx) return;
    JSContext* old = ctx;
    ctx = nullptr;
    JS_FreeContext(old);
}

// --- exec ------------------------------------------------------------------

bool exec(const hcontext& cx, std::function<bool()> work) {
    // A thread has one engine runtime, so comparing runtimes below tells whether the caller is on
    // the context's thread; a caller without a runtime has null, which matches none.
    JSContext* ctx = cx.get();
    if (!ctx || !work) return false;
    // On the context's own thread the work runs now, with or without a view.
    if (JS_GetRuntime(ctx) == hruntime::runtime_here()) return work();
    context* c = context::inst(ctx);
    tool::handle<html::view> v = c ? c->view_handle() : tool::handle<html::view>();
    if (!v) return false;
    return v->exec_in_view_thread(std::move(work));
}

} // namespace qjs
