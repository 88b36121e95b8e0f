// The script-enabled view: documents get their script contexts and run
// their scripts, script jobs run from idle time, window notifications become
// view-level events, and the view's script state goes with its documents and
// with the view.
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/modules/request.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/window_class.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/request.h"
#include "html/view/script_delivery.h"
#include "html/view/window_params.h"
#include "tool/async/dispatch.h"

namespace qjs {

tool::string xview::init_script;

namespace {

// SVG documents shown as images run no scripts, nor do documents whose
// loader switched them off.
bool may_run_scripts(html::document* d) { return d && d->scripts_enabled && !d->is_svg_document(); }

constexpr char debug_peer_url[] = "ostrel:debug-peer.js";

// Behaviors hand events (a virtual list's "scroll") to the script listeners
// of an element through this hook.
bool deliver_to_scripts(html::view& v, tool::handle<html::element> el, html::event& e) {
    auto* x = dynamic_cast<xview*>(&v);
    return x && x->handle_element_event(std::move(el), e);
}

} // namespace

xview::xview() {
    html::script_element_event_hook = &deliver_to_scripts;
    hruntime::current().add_ref();
    holds_runtime = true;
    retval = hvalue(JS_UNDEFINED);
}

xview::xview(const html::window_params& params) : html::view(params) {
    html::script_element_event_hook = &deliver_to_scripts;
    hruntime::current().add_ref();
    holds_runtime = true;
    retval = hvalue(JS_UNDEFINED);
    features_cap = params.features;
    // A window a script made: its Window object and parameters are ready
    // before the first document's scripts run.
    take_window_params(this, params);
}

xview::~xview() {
    if (holds_runtime && hruntime::runtime_here()) hruntime::current().release();
}

bool xview::get_window_object(hvalue& out) {
    out = window_object;
    return true;
}

// --- documents ---------------------------------------------------------------

void xview::on_load_start(html::document* d) {
    tool::handle<html::document> hold(d);
    context* c = nullptr;
    try {
        c = context::create(this, d);
    } catch (const std::exception& e) {
        debug_printf(3, 2, "cannot make the script context of %s: %s\n", d->url.c_str(), e.what());
    }
    if (c && may_run_scripts(d)) {
        if (d->debug_mode()) {
            // The debugger's peer learns of the document first; debugging is
            // on even when the peer is missing.
            tool::handle<html::request> peer(new html::request(tool::chars(debug_peer_url), html::RT_DATA_SCRIPT));
            peer->element = d;
            peer->destination_view = this;
            if (fetch_request_data(peer, true) && peer->succeeded && peer->data.size()) {
                tool::chars source(reinterpret_cast<const char*>(peer->data.head()), size_t(peer->data.size()));
                run(d, source, tool::chars(debug_peer_url), true, 1);
                if (html::request* own = loading_request) {
                    own->element = d;
                    notify_resource_arrival(own);
                }
            }
            if (c->ctx) JS_SetDebuggerMode(c->ctx, 1);
        }
        if (!init_script.is_empty()) run(d, init_script.chars(), tool::chars("ostrel:init"), true, 1);
    }
    html::view::on_load_start(d);
}

bool xview::set_start_content_from(const html::window_params& params) {
    const hvalue content = uncarried(params.content);
    if (content.is_nothing()) return html::view::set_start_content_from(params);
    html::document* creator = params.parent ? params.parent->doc() : nullptr;
    const tool::string url = creator ? creator->url : tool::string("about:blank");
    return replace_document(url, unsigned(html::tag::HTML), [&](html::document* d) {
        context* c = context::inst(d);
        if (!c || !c->ctx) return;
        xcontext xc(c->ctx);
        rx_patch(xc, d, content, 255); // reports what the tree's components throw
    });
}

void xview::on_load_end(html::document* d, bool replaced) {
    tool::handle<html::document> hold(d);
    context* c = context::inst(d);
    const bool runs = c && c->ctx && may_run_scripts(d);
    // A document of lower trust holds no thread on the network: the sources
    // of its scripts arrive while the loop turns, and its "ready" and its
    // load wait for them.
    const bool parks = runs && c->web;
    // "ready" is posted before the scripts run, so handlers they add get it.
    if (!parks) html::view::on_load_end(d, replaced);
    if (!runs) return;
    context::script_walk& walk = c->walk;
    walk = context::script_walk();
    // The list is taken once: scripts that scripts add do not run here.
    html::find_all(this, walk.list, d,
                   tool::wchars(u"script:not([type]),script[type='text/javascript'],script[type='module']"), false);
    walk.replaced = replaced;
    walk.parks = parks;
    if (parks) {
        // The load waits for the walk; every source goes on its way at once,
        // and each arrival takes the walk on.
        d->request_started(html::RT_DATA_SCRIPT);
        walk.running = true;
        c->fetch_script_sources(walk.list, resumer(d));
        if (context::inst(d) != c) return;
        c->walk.running = false;
    }
    walk_scripts(d);
}

std::function<void()> xview::resumer(html::document* d) {
    tool::weak_handle<html::view> self(this);
    tool::weak_handle<html::document> weak_doc(d);
    return [self, weak_doc] {
        auto* v = dynamic_cast<xview*>(self.ptr());
        html::document* dd = weak_doc.ptr();
        if (v && dd) v->walk_scripts(dd);
    };
}

void xview::walk_scripts(html::document* d) {
    tool::handle<html::document> hold(d);
    context* c = context::inst(d);
    if (!c || !c->ctx || c->walk.running || c->walk.waiting || c->walk.finished) return;
    if (unloading || stopped == 1 || d->pview() != this) return; // sources that fail as the page goes
    // A script that replaces its document (the window's, or a frame's: its
    // frame lets it go) ends the list; a frame's document is never the
    // window's, which is no reason to stop after its first script.
    const bool window_document = doc() == d;
    auto gone = [&] {
        return stopped == 1 || (window_document ? doc() != d : d->pview() != this || !d->parent.ptr()) ||
               context::inst(d) != c;
    };
    // Called once the element's script ran (at once, or when its imports came).
    auto resume = [walk_on = resumer(d), weak_doc = tool::weak_handle<html::document>(d)] {
        html::document* dd = weak_doc.ptr();
        if (context* dc = dd ? context::inst(dd) : nullptr) dc->walk.waiting = false;
        walk_on();
    };
    c->walk.running = true;
    while (c->walk.next < c->walk.list.size()) {
        tool::handle<html::element> el = c->walk.list[c->walk.next];
        if (c->walk.parks && !c->script_source_here(el)) {
            c->walk.running = false; // its arrival takes the walk on
            return;
        }
        ++c->walk.next;
        bool done = true;
        c->walk.waiting = true;
        if (c->walk.parks) done = c->start_script_element(el, resume);
        else c->load_script_element(el);
        if (gone()) return;
        if (done) c->walk.waiting = false;
        if (c->walk.waiting) {
            c->walk.running = false;
            return;
        }
    }
    c->walk.running = false;
    c->walk.finished = true;
    xcontext xc(c->ctx);
    try {
        // Elements styled while the document loaded get their classes and
        // aspects now.
        d->check_prototypes_tree(*this);
        d->scripts_done = true;
        hvalue document(wrap_document(xc, d));
        if (JS_IsObject(document.get())) {
            hvalue ready(JS_GetPropertyStr(xc, document.get(), "ready"));
            if (JS_IsException(ready.raw())) throw exec_exception();
            if (JS_IsFunction(xc, ready.get())) {
                hvalue r(JS_Call(xc, ready.get(), document.get(), 0, nullptr));
                xc.check_pending_job_status();
                if (JS_IsException(r.raw())) throw exec_exception();
            }
        }
    } catch (const exec_exception&) {
        xc.report_exception();
    }
    if (!c->walk.parks || gone()) return;
    html::view::on_load_end(d, c->walk.replaced);
    // The last of its requests may have come meanwhile: the walk completes it.
    if (d->request_arrived(html::RT_DATA_SCRIPT) && d->pending_requests == 0 && d->load_state == 1)
        on_document_complete(d);
}

bool xview::on_unload(html::document* d) {
    bool answer = html::view::on_unload(d);
    // The global subscriptions that this document's scripts made go; those
    // of other documents (frames) stay.
    if (context* c = context::inst(d); c && c->ctx)
        for (int i = subscriptions.size() - 1; i >= 0; --i) {
            if (i >= subscriptions.size()) continue;
            auto* s = static_cast<qjs::subscription*>(subscriptions[i].get());
            if ((s->has_realm && s->realm.ptr() == d) || JS_IsFunctionOfThisRealm(c->ctx, s->handler.get()))
                subscriptions.remove(i);
        }
    if (dispatch) dispatch->run_posted();
    if (JSRuntime* rt = hruntime::runtime_here()) JS_RunGC(rt);
    return answer;
}


void xview::stop() {
    html::view::stop();
    parameters.clear();
    subscriptions.clear();
    if (is_main_window()) {
        retval = hvalue(JS_UNDEFINED);
        if (JSRuntime* rt = hruntime::runtime_here()) hruntime::get(rt)->clear_shares();
    }
    window_object.clear();
    if (holds_runtime) {
        holds_runtime = false;
        if (hruntime::runtime_here()) hruntime::current().release();
    }
}

tool::value xview::get_retval() {
    html::document* d = doc();
    context* c = d ? context::inst(d) : nullptr;
    if (!c || !c->ctx) return tool::value();
    return conv<tool::value>::unwrap(c->ctx, retval.get());
}

tool::handle<html::ctl> xview::create_behavior(html::element* el, tool::chars name) {
    if (name == tool::chars("graphics")) return create_canvas_for(el);
    return html::view::create_behavior(el, name);
}

bool xview::on_data_loaded(html::request* rq) {
    tool::handle<html::request> hold(rq);
    bool answer = html::view::on_data_loaded(rq);
    notify_resource_arrival(rq);
    return answer;
}

void xview::notify_resource_arrival(tool::handle<html::request> rq) {
    tool::handle<html::element> owner(rq ? rq->element.get() : nullptr);
    if (!owner) return;
    html::document* d = owner->doc();
    context* c = d ? context::inst(d) : nullptr;
    if (!c || !c->ctx || !JS_IsFunction(c->ctx, c->resource_arrival_handler.get())) return;
    xcontext xc(c->ctx);
    hvalue handler = c->resource_arrival_handler;
    // The arrived resource as a Response: its URL, status and the Request.
    hvalue arg(new_response_object(xc, rq.get()));
    JSValueConst a = arg.get();
    hvalue r(JS_Call(xc, handler.get(), JS_UNDEFINED, 1, &a));
    xc.check_pending_job_status();
    if (JS_IsException(r.raw())) xc.report_exception();
}

// --- idle work ---------------------------------------------------------------

bool xview::has_pending_script_jobs() {
    JSRuntime* rt = hruntime::runtime_here();
    return rt && (JS_IsJobPending(rt) || !hruntime::get(rt)->holding_rejections.is_empty());
}

bool xview::wants_idle() { return html::view::wants_idle() || has_pending_script_jobs(); }

bool xview::exec_idle() {
    bool queue_busy = dispatch ? dispatch->run_posted() : false;
    html::document* d = doc();
    if (!has_pending_script_jobs() || !may_run_scripts(d)) return queue_busy;
    return run_script_jobs() || queue_busy;
}

// --- window events -----------------------------------------------------------

void xview::send_view_event(tool::wchars name, uint32_t reason) {
    html::event_behavior e(name, nullptr);
    e.set_reason(reason);
    send_behavior_event(e);
}

void xview::post_view_event(tool::wchars name, uint32_t reason) {
    html::event_behavior e(name, nullptr);
    e.set_reason(reason);
    post_behavior_event(e, true);
}

void xview::on_size(html::sizei sz) {
    html::view::on_size(sz);
    send_view_event(u"size", 0);
}

void xview::on_move() {
    html::view::on_move();
    send_view_event(u"move", 0);
}

void xview::on_window_state_changed() {
    html::view::on_window_state_changed();
    post_view_event(u"statechange", 0);
}

bool xview::on_activate(int mode) {
    bool answer = html::view::on_activate(mode);
    post_view_event(u"activate", uint32_t(mode));
    return answer;
}

void xview::on_start_ui_replacement() {
    html::view::on_start_ui_replacement();
    post_view_event(u"replacementstart", 0);
}

void xview::on_end_ui_replacement() {
    html::view::on_end_ui_replacement();
    post_view_event(u"replacementend", 0);
}

void xview::on_resolution_changed(gool::sizei ppi) {
    html::view::on_resolution_changed(ppi);
    post_view_event(u"resolutionchange", 0);
}

void xview::on_media_changed() {
    html::view::on_media_changed();
    post_view_event(u"mediachange", 0);
}

void xview::on_space_changed() {
    html::view::on_media_changed();
    post_view_event(u"spacechange", 0);
}

} // namespace qjs
