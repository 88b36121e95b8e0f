// The script context's engine context, its links and its proxy list.
#include "engine/xdomjs/context.h"
#include <stdexcept>
#include "engine/xdomjs/hruntime.h"
#include "engine/xdomjs/object_proxy.h"
#include "html/dom/document.h"

namespace qjs {

namespace {

void delete_context(JSRuntime*, JSContext* ctx) {
    delete context::inst(ctx);
}

} // namespace

context::context(html::view* v, html::document* d)
    : xcontext(static_cast<JSContext*>(nullptr)), doc(d), view_link(v), home_queue(tool::async::dispatch::local()) {
    JSContext* c = JS_NewContext(hruntime::current().runtime);
    if (!c) throw std::runtime_error("cannot create context");
    ctx = c;
    JS_SetContextOpaque(c, this);
    JS_SetContextFinalizer(c, delete_context);
}

context::~context() {
    // Released without destroy (the last holder let go): the proxies still
    // listed let go of their values now, while the engine context is whole.
    free_proxies();
}

// note: free_reference unlinks the proxy, so a proxy deleted later never
// reaches this list, and this list never reaches a deleted proxy.
void context::free_proxies() {
    while (proxies.is_linked()) proxies.next_item()->free_reference();
}

context* context::inst(JSContext* c) { return c ? static_cast<context*>(JS_GetContextOpaque(c)) : nullptr; }

tool::handle<html::view> context::view_handle() const {
    tool::handle<html::view> h;
    html::view* v = view_link.ptr();
    if (v && v->add_ref_if_alive()) h.attach(v);
    return h;
}

void context::link(object_proxy* p) { p->link_after(&proxies); }

void context::unlink(object_proxy* p) {
    if (p->is_linked()) p->unlink();
}

void context::destroy() {
    JSContext* c = ctx;
    if (!c) return;
    free_proxies();
    ctx = nullptr;
    JS_FreeContext(c); // may delete this context
}

void context::teardown() {
    if (tool::handle<html::view> v = view_handle())
        if (v->console_output.get() == static_cast<html::view_debug_output*>(this)) v->set_debug_output(nullptr);
    destroy();
}

void context::output(unsigned subsystem, unsigned severity, tool::wchars text) {
    if (tool::handle<html::view> v = view_handle()) v->do_debug_print(subsystem, severity, text);
}

} // namespace qjs
