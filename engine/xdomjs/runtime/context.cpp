// The script context's life cycle, its links and its services to the bindings.
#include "engine/xdomjs/runtime/context.h"
#include <algorithm>
#include <stdexcept>
#include "engine/xdomjs/reactor/signal.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/fragment.h"
#include "html/dom/trust.h"
#include "html/view/node_budget.h"
#include "html/view/request.h"
#include "storage/storage_module.h"
#include "tool/environment.h"

namespace qjs {

namespace {

void delete_context(JSRuntime* rt, JSContext* ctx) {
    // Let go of without destroy(): its held rejections go with it.
    if (hruntime* h = hruntime::get(rt)) h->stop_holding_rejections(ctx);
    delete context::inst(ctx);
}

// "@storage" opens files.
bool storage_refused(JSContext* ctx) { return refuse_without(ctx, html::FEATURE_FILES); }

// What html/ asks of a document: its context's features.
int context_features(const html::document* d) {
    context* c = context::inst(const_cast<html::document*>(d));
    return c ? c->features : -1;
}

// The fragment that keeps the nodes script made until they go elsewhere.
// Their order there means nothing, so a node leaving it trades places with
// the last one first: the list closes its gap in one step, however many
// nodes were made before the one that leaves.
class node_holder : public html::document_fragment {
public:
    void remove_child(html::node* n) override {
        int last = children.size() - 1;
        int i = n ? n->node_index() : -1;
        if (i >= 0 && i < last && children[i].get() == n && children[last]->parent.ptr() == this) {
            html::node* moved = children[last];
            std::swap(children[i], children[last]);
            moved->index = i;
            n->index = last;
            if (moved->is_element() && n->is_element())
                std::swap(static_cast<html::element*>(moved)->element_index,
                          static_cast<html::element*>(n)->element_index);
            else
                flags &= ~INDEXES_VALID;
        }
        html::document_fragment::remove_child(n);
    }

    // Lets go of the nodes that nothing reaches any more: a node held only
    // here and by its own script object, which only the node holds, in a
    // subtree no one else holds or scripts. A page that makes elements and
    // drops them uninserted would otherwise keep every one for its life.
    // Called as the list doubles, so each node made costs a constant share.
    void sweep() {
        if (children.size() < next_sweep) return;
        for (int i = children.size(); i-- > 0;) {
            if (i >= children.size()) continue;
            html::node* n = children[i];
            if (!n->expando || n->get_ref_count() != 2 ||
                static_cast<JSRefCountHeader*>(n->expando)->ref_count != 1 || !unheld_below(n))
                continue;
            tool::handle<html::node> held(n);
            remove_child(n);
            n->parent.reset();
            // Cuts the tie with the object, which frees both.
            if (n->is_element()) static_cast<html::element*>(n)->stray(nullptr);
            else n->clear_expando();
        }
        next_sweep = std::max(64, children.size() * 2);
    }

private:
    static bool unheld_below(const html::node* n) {
        if (!n->is_element()) return true;
        for (const tool::handle<html::node>& c : static_cast<const html::element*>(n)->children)
            if (c->expando || c->get_ref_count() != 1 || !unheld_below(c)) return false;
        return true;
    }
    int next_sweep = 64;
};

} // namespace

context* context::create(html::view* v, html::document* d) {
    if (context* existing = inst(d)) return existing;
    auto* c = new context(v, d); // a throwing constructor frees the memory itself
    if (d) d->script_context = new context_slot(c->ctx);
    return c;
}

context::context(html::view* v, html::document* d)
    : xcontext(static_cast<JSContext*>(nullptr)), doc(d), view_link(v), home_queue(tool::async::dispatch::local()) {
    // Decided before anything is registered: "@sys" arms its parts by it.
    features = d ? html::origin_features(d) : html::document_features(nullptr);
    if (auto* x = dynamic_cast<xview*>(v)) features &= x->features_cap;
    web = d && !(features & html::LOCAL_ORIGIN);
    make_engine_context(&context::register_classes);
}

context::context(window_less_tag)
    : xcontext(static_cast<JSContext*>(nullptr)), home_queue(tool::async::dispatch::local()) {
    features = html::document_features(nullptr);
    make_engine_context(&context::register_window_less);
}

void context::make_engine_context(void (context::*registrar)()) {
    html::script_features_hook = &context_features;
    html::stop_document_scripts = [](html::document* d, const tool::string& why) {
        if (context* c = inst(d)) c->stop_scripts(why);
    };
    js_storage_refused = &storage_refused;
    JSContext* c = JS_NewContext(hruntime::current().runtime);
    if (!c) throw std::runtime_error("cannot create context");
    ctx = c;
    JS_SetContextOpaque(c, this);
    try {
        (this->*registrar)();
    } catch (...) {
        // The half-made engine context goes without deleting this object,
        // which the failed construction frees.
        drop_script_state();
        free_proxies();
        JS_SetContextFinalizer(c, nullptr);
        JS_SetContextOpaque(c, nullptr);
        ctx = nullptr;
        JS_FreeContext(c);
        throw;
    }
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

context* context::inst(html::document* d) {
    auto* slot = d ? dynamic_cast<context_slot*>(d->script_context.get()) : nullptr;
    return slot ? inst(slot->cx.get()) : nullptr;
}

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

// Script values that reach the context's own objects (constructors of its
// realm, module namespaces, handlers) would keep the engine context alive.
void context::drop_script_state() {
    // Effects hold functions of this realm; disposing them breaks their cycles.
    drop_animation_frames();
    stop_players();
    xcontext c(ctx);
    dispose_effects(c, effects);
    signal_in_make = nullptr;
    for (int i = 0; i < scripts.size(); ++i) scripts[i] = nullptr;
    scripts.clear();
    unhandled_exception_handler.clear();
    console_output_handler.clear();
    resource_arrival_handler.clear();
    uint8_clamped_array_ctor.clear();
    uint8_array_ctor.clear();
    own_windows.clear();
    copies.clear();
    held_rejections.clear();
    if (hruntime* rt = hruntime::get(JS_GetRuntime(ctx))) rt->stop_holding_rejections(ctx);
    loader_error.clear();
    drop_debug_state();
}

void context::destroy() {
    JSContext* c = ctx;
    if (!c) return;
    free_proxies();
    drop_script_state();
    ctx = nullptr;
    // Under a running script of the runtime the engine context stays until
    // the script is done: freeing it there collects what the running
    // function still uses.
    hruntime* rt = hruntime::get(JS_GetRuntime(c));
    if (rt && JS_GetCallerContextRT(rt->runtime)) {
        rt->dying_contexts.push(c);
        return;
    }
    JS_FreeContext(c); // may delete this context
}

void context::teardown() {
    tool::handle<html::view> v = view_handle();
    if (tool::handle<html::element> holder = std::move(detached_nodes)) holder->stray(v.get());
    if (v && v->console_output.get() == static_cast<html::view_debug_output*>(this)) v->set_debug_output(nullptr);
    destroy();
}

void context::stop_scripts(tool::string why) {
    if (!ctx || JS_IsContextStopped(ctx)) return;
    JS_StopContext(ctx);
    // The rest runs on the loop's turn, after the script unwound.
    tool::weak_handle<html::document> gone(doc.ptr());
    home_queue->exec([gone, why] {
        html::document* d = gone.ptr();
        context* c = inst(d);
        tool::handle<html::view> v = c ? c->view_handle() : tool::handle<html::view>(d ? d->pview() : nullptr);
        if (c) c->drop_animation_frames();
        if (!v) return;
        v->stop_script_timers(d);
        v->debug_printf(3, 2, "%s", why.c_str());
    });
}

bool context::stopped() const { return !ctx || JS_IsContextStopped(ctx); }

bool context::may_start_timer() {
    html::view* v = pview();
    html::document* d = pdoc();
    if (!web || !v || !d || v->script_timers_of(d) < html::budget::live_timers) return true;
    if (!std::exchange(timer_budget_told, true))
        v->debug_printf(3, 1, "timers not started: a network page keeps %d timers at most", html::budget::live_timers);
    return false;
}

void require_waiting_load(JSContext* ctx, const char* what) {
    context* c = context::inst(ctx);
    if (!c || !c->web) return;
    tool::string text;
    text.format("%s: a network page loads nothing synchronously", what);
    throw om::type_error(text.c_str());
}

void context::add_detached_node(html::node* n) {
    if (!n) return;
    if (!detached_nodes) {
        auto* fragment = new node_holder();
        detached_nodes = fragment;
        if (html::document* d = pdoc()) fragment->set_owner(d);
    }
    detached_nodes->append(tool::handle<html::node>(n), pview());
    static_cast<node_holder*>(detached_nodes.get())->sweep();
}

JSValue context::make_typed_array(hvalue& ctor_cache, const char* name, tool::bytes data) {
    if (ctor_cache.is_nothing()) {
        hvalue global(JS_GetGlobalObject(ctx));
        ctor_cache = hvalue(JS_GetPropertyStr(ctx, global.get(), name));
    }
    JSValue buffer = JS_NewArrayBufferCopy(ctx, data.start, data.length);
    if (JS_IsException(buffer)) return buffer;
    JSValue array = JS_CallConstructor(ctx, ctor_cache.get(), 1, &buffer);
    JS_FreeValue(ctx, buffer);
    return array;
}

JSValue context::make_Uint8ClampedArray(tool::bytes data) {
    return make_typed_array(uint8_clamped_array_ctor, "Uint8ClampedArray", data);
}

JSValue context::make_Uint8Array(tool::bytes data) { return make_typed_array(uint8_array_ctor, "Uint8Array", data); }

element_ctx_in_make* context::set_element_ctx_in_make(element_ctx_in_make* p) {
    element_ctx_in_make* previous = in_make;
    in_make = p;
    return previous;
}

// --- the same services from any engine context ------------------------------

int64_t xcontext::next_timer_id() const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->next_timer_id() : 0;
}

void xcontext::add_detached_node(html::node* n) const {
    if (qjs::context* c = qjs::context::inst(ctx)) c->add_detached_node(n);
}

JSValue xcontext::make_Uint8ClampedArray(tool::bytes data) const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->make_Uint8ClampedArray(data) : JS_EXCEPTION;
}

JSValue xcontext::make_Uint8Array(tool::bytes data) const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->make_Uint8Array(data) : JS_EXCEPTION;
}

signal* xcontext::get_signal_in_make() const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->signal_in_make : nullptr;
}

signal* xcontext::set_signal_in_make(signal* s) const {
    qjs::context* c = qjs::context::inst(ctx);
    if (!c) return nullptr;
    signal* previous = c->signal_in_make;
    c->signal_in_make = s;
    return previous;
}

tool::array<tool::handle<tool::resource>>* xcontext::effects() const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? &c->effects : nullptr;
}

element_ctx_in_make* xcontext::get_element_ctx_in_make() const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->get_element_ctx_in_make() : nullptr;
}

element_ctx_in_make* xcontext::set_element_ctx_in_make(element_ctx_in_make* p) const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->set_element_ctx_in_make(p) : nullptr;
}

void xcontext::check_pending_job_status() const {
    html::view* v = pview();
    if (v && JS_IsJobPending(JS_GetRuntime(ctx))) v->request_idle();
}

html::document* document_of(JSContext* ctx) { return xcontext(ctx).pdoc(); }
html::view* view_of(JSContext* ctx) { return xcontext(ctx).pview(); }
xview* xview_of(JSContext* ctx) { return dynamic_cast<xview*>(view_of(ctx)); }
int64_t next_timer_id_of(JSContext* ctx) { return xcontext(ctx).next_timer_id(); }

int features_of(JSContext* ctx) {
    context* c = context::inst(ctx);
    return c ? c->features : html::document_features(nullptr);
}

bool refuse_without(JSContext* ctx, int mask) {
    if ((features_of(ctx) & mask) == mask) return false;
    JS_ThrowTypeError(ctx, "%s", html::feature_refusal(mask & ~features_of(ctx)));
    return true;
}

void require_features(JSContext* ctx, int mask) {
    if ((features_of(ctx) & mask) != mask) throw om::type_error(html::feature_refusal(mask & ~features_of(ctx)));
}

bool may_hold(JSContext* ctx, int features) { return (features & ~features_of(ctx)) == 0; }

bool same_trust(JSContext* ctx, int features) { return features_of(ctx) == features; }

bool same_trust(JSContext* ctx, JSContext* other) { return ctx == other || same_trust(ctx, features_of(other)); }

JSContext* realm_of(JSContext* ctx, JSValueConst handler) {
    JSContext* realm = nullptr;
    if (!JS_IsFunction(ctx, handler)) realm = JS_GetCallerContext(ctx);
    else if (!(realm = JS_GetFunctionRealm(ctx, handler))) drop_exception(ctx); // a revoked proxy
    context* c = realm && realm != ctx ? context::inst(realm) : nullptr;
    return c && c->ctx == realm ? realm : ctx;
}

void require_hold(JSContext* ctx, const html::node* n) {
    if (!n || may_hold(ctx, n)) return;
    const html::document* d = n->owner_doc();
    throw om::type_error(d && may_hold(ctx, html::document_features(d)) ? refusal_origin : refusal_node);
}

bool may_hold_every_node(JSContext* ctx) {
    return ((runtime_features | html::LOCAL_ORIGIN) & ~features_of(ctx)) == 0;
}

bool may_hold(JSContext* ctx, const html::node* n) {
    if (may_hold_every_node(ctx)) return true;
    const html::document* d = n ? n->owner_doc() : nullptr;
    return !d || html::may_reach(features_of(ctx), document_of(ctx), d);
}

JSContext* realm_for(JSContext* ctx, const html::node* n) {
    html::document* d = n ? n->owner_doc() : nullptr;
    context* c = d ? context::inst(d) : nullptr;
    if (!c || c->ctx == ctx) return ctx;
    return c->features != features_of(ctx) && may_hold(ctx, c->features) ? c->ctx : ctx;
}

} // namespace qjs
