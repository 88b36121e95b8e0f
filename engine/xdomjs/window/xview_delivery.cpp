// Delivery to scripts: an element's script listeners before its behaviors,
// view-level events to the global subscriptions and to the "on ..." methods
// of the Window object's classes, script timers, hotkeys and posted
// functions. Every script call's exception is reported where it is caught.
#include <unordered_set>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/view/event.h"

namespace qjs {

namespace {

// The script context of the element's document, or null.
context* context_of(html::element* el) {
    html::document* d = el ? el->doc() : nullptr;
    context* c = d ? context::inst(d) : nullptr;
    return c && c->ctx ? c : nullptr;
}

// Calls fn with this and the arguments; the result, or exec_exception with
// the exception pending.
hvalue call(xcontext& xc, JSValueConst fn, JSValueConst self, int argc, JSValueConst* argv) {
    hvalue r(JS_Call(xc, fn, self, argc, argv));
    xc.check_pending_job_status();
    if (JS_IsException(r.raw())) throw exec_exception();
    return r;
}

bool is_true(JSValueConst v) { return JS_VALUE_GET_TAG(v) == JS_TAG_BOOL && JS_VALUE_GET_BOOL(v); }

// A handler name of a Window class: "on " then the event, then optionally
// " at " and an element selector.
bool parse_handler_name(tool::wchars name, tool::wchars& event_part, tool::wchars& selector) {
    if (name.length < 3 || name[0] != 'o' || name[1] != 'n' || name[2] != ' ') return false;
    tool::wchars rest = name.sub(3);
    int at = rest.index_of(tool::wchars(u" at "));
    if (at > 0) {
        event_part = rest.sub(0, size_t(at));
        selector = rest.sub(size_t(at) + 4);
    } else {
        event_part = rest;
        selector = tool::wchars();
    }
    return true;
}

} // namespace

template <class E> bool xview::deliver(html::element* el, E& e) {
    tool::handle<html::element> hold(el);
    if (handle_element_event(hold, e)) return true;
    return html::view::on_element_event(el, e);
}

bool xview::on_element_event(html::element* el, html::event_mouse& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_key& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_focus& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_scroll& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_behavior& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_command& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_exchange& e) { return deliver(el, e); }
bool xview::on_element_event(html::element* el, html::event_gesture& e) { return deliver(el, e); }

bool xview::on_element_timer(html::element* el, html::timer_def& t) {
    tool::handle<html::element> hold(el);
    if (handle_element_timer(el, t)) return true;
    return html::view::on_element_timer(el, t);
}

bool xview::handle_element_event(tool::handle<html::element> el, html::event& ev) {
    if (!el) return handle_view_event(ev);
    ev.current = el;
    tool::handle<html::document> d(el->doc());
    context* c = d ? context::inst(d) : nullptr;
    if (!c || !c->ctx) return false;
    xcontext xc(c->ctx);
    if (ev.event_group() == html::HANDLE_BEHAVIOR_EVENT) {
        const bool sinking = ev.is_sinking();
        switch (ev.event_code()) {
        case html::CONTENT_CHANGED:
            // Content changes are many; only classes that declare a handler get them.
            if (!(el->flags & html::element::ONCONTENTCHANGE)) return false;
            break;
        // The Reactor's own requests reach no script listener. An update
        // re-renders its host when it arrives there; an error goes up from
        // the patched element to the first component that accepts it, the
        // nearest first.
        case RX_UPDATE_REQUEST:
            if (sinking || ev.target != el) return false;
            return rx_do_component_update(xc, el, html::defined_or_zero(ev.reason()));
        case RX_COMPONENT_ERROR:
            if (sinking) return false;
            return rx_do_component_error(xc, el, ev.get_data(), ev.source());
        default:
            if (ev.is_input_event() && ev.target == el && !sinking) value_to_signal(xc, el);
            break;
        }
    }
    return deliver_event(xc, *el, ev);
}

bool xview::on(html::view& v, html::element* el, html::event_mouse& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_key& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_focus& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_command& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_scroll& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_exchange& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_gesture& e) { return handle_view_event(e); }
bool xview::on(html::view& v, html::element* el, html::event_behavior& e) {
    if (html::view::on(v, el, e)) return true;
    return handle_view_event(e);
}

bool xview::handle_view_event(html::event& ev) {
    tool::handle<html::document> d(doc());
    context* c = d ? context::inst(d) : nullptr;
    if (!c || !c->ctx) return false;
    tool::handle<html::view> self(this);
    xcontext xc(c->ctx);
    bool handled = false;

    // Global subscriptions, newest first; handlers may change the list.
    for (int i = subscriptions.size() - 1; i >= 0; --i) {
        if (i >= subscriptions.size()) continue;
        tool::handle<html::subscription> held = subscriptions[i];
        auto* s = static_cast<qjs::subscription*>(held.get());
        tool::handle<html::element> matched;
        if (!s->handler.is_defined() || !ev.match(*this, *s, matched, nullptr)) continue;
        // The event object is made in the listener's realm, which may be a
        // frame's document rather than the window's.
        JSContext* lctx = listener_context(*s, xc.ctx);
        if (!lctx) continue;
        xcontext lc(lctx);
        hvalue anchor = lctx == xc.ctx ? hvalue() : realm_anchor(lc);
        bool before = ev.is_handled();
        try {
            hvalue event_object(wrap_event(lc, &ev));
            JSValueConst arg = event_object.get();
            hvalue r;
            if (JS_IsFunction(lc, s->handler.get())) {
                tool::handle<html::element> owner(s->owner_element.get());
                hvalue this_object(owner ? wrap_element(lc, owner) : wrap_window(lc, this));
                r = call(lc, s->handler.get(), this_object.get(), 1, &arg);
            } else {
                hvalue fn(JS_GetPropertyStr(lc, s->handler.get(), "handleEvent"));
                r = call(lc, fn.get(), s->handler.get(), 1, &arg);
            }
            if (is_true(r.get())) ev.set_handled();
        } catch (const exec_exception&) {
            lc.report_exception();
            break; // a failing handler ends the walk; a once one stays
        }
        if (ev.is_handled() && !before) handled = true;
        if (s->once)
            for (int j = subscriptions.size() - 1; j >= 0; --j)
                if (subscriptions[j].get() == held.get()) {
                    subscriptions.remove(j);
                    break;
                }
    }

    // The "on ..." methods of the Window object's classes, the most derived
    // definition once: an override does not run again for its base level.
    if (!has_live_window_object()) return handled;
    hvalue window = window_object;
    hvalue element_proto(Element_class_id ? JS_GetClassProto(xc, Element_class_id) : JS_UNDEFINED);
    hvalue document_proto(Document_class_id ? JS_GetClassProto(xc, Document_class_id) : JS_UNDEFINED);
    // The class's own members are no handlers: only script classes over it
    // are looked at, which keeps every window event from walking them.
    hvalue window_proto(Window_class_id ? JS_GetClassProto(xc, Window_class_id) : JS_UNDEFINED);
    hvalue first_proto(JS_GetPrototype(xc, window.get()));
    std::unordered_set<JSAtom> called;
    for (hvalue level = first_proto; JS_IsObject(level.get());
         level = hvalue(JS_GetPrototype(xc, level.get()))) {
        if (JS_VALUE_GET_PTR(level.get()) == JS_VALUE_GET_PTR(element_proto.get()) ||
            JS_VALUE_GET_PTR(level.get()) == JS_VALUE_GET_PTR(document_proto.get()) ||
            JS_VALUE_GET_PTR(level.get()) == JS_VALUE_GET_PTR(window_proto.get()))
            break;
        JSPropertyEnum* names = nullptr;
        uint32_t count = 0;
        if (JS_GetOwnPropertyNames(xc, &names, &count, level.get(), JS_GPN_STRING_MASK) < 0) {
            drop_exception(xc);
            break;
        }
        for (uint32_t k = 0; k < count; ++k) {
            JSAtom atom = names[k].atom;
            if (called.count(atom)) continue;
            hvalue name_value(JS_AtomToString(xc, atom));
            tool::ustring name = to_wstring(xc, name_value.get());
            tool::wchars event_part, selector;
            if (!parse_handler_name(name.chars(), event_part, selector)) continue;
            html::subscription pattern;
            pattern.parse(event_part);
            pattern.selector = tool::ustring(selector);
            tool::handle<html::element> matched;
            if (!ev.match(*this, pattern, matched, nullptr)) continue;
            called.insert(atom);
            try {
                hvalue fn(JS_GetProperty(xc, first_proto.get(), atom));
                hvalue event_object(wrap_event(JS_IsFunction(xc, fn.get()) ? realm_of(xc, fn.get()) : xc.ctx, &ev));
                JSValueConst arg = event_object.get();
                hvalue r = call(xc, fn.get(), window.get(), 1, &arg);
                if (is_true(r.get())) ev.set_handled();
            } catch (const exec_exception&) {
                xc.report_exception();
                continue;
            }
            if (ev.is_handled()) {
                handled = true;
                break;
            }
        }
        js_free_prop_enum(xc, names, count);
    }
    return handled;
}

bool xview::handle_element_timer(html::element* el, html::timer_def& t) {
    heartbeat(); // posted tasks, I/O and jobs go before the timer
    switch (t.kind) {
    case html::TIMER_SCRIPT_TIMEOUT:
    case html::TIMER_SCRIPT_INTERVAL: {
        tool::handle<timer_callback> cb(dynamic_cast<timer_callback*>(t.callback.get()));
        if (!cb) return false;
        html::document* d = el ? el->doc() : nullptr;
        // A repeating timer of a document that moved away keeps running.
        if (!d || d->pview() != this) return t.kind == html::TIMER_SCRIPT_INTERVAL;
        context* c = context::inst(d);
        if (!c || c->stopped() || !cb->function.is_defined()) return false;
        html::timer_def* previous = current_timer;
        current_timer = &t;
        xcontext xc(c->ctx);
        tool::handle<html::element> hold(el);
        try {
            hvalue this_object(wrap_element(xc, el));
            call(xc, cb->function.get(), this_object.get(), 0, nullptr);
        } catch (const exec_exception&) {
            current_timer = previous;
            xc.report_exception();
            return false;
        }
        current_timer = previous;
        // clearInterval inside the callback set the kind to 0.
        return t.kind == html::TIMER_SCRIPT_INTERVAL;
    }
    case html::TIMER_SCRIPT_ELEMENT: {
        html::document* d = el ? el->doc() : nullptr;
        if (!t.callback || !d || d->pview() != this) return false;
        return run_element_timer(*this, el, t);
    }
    default:
        return false;
    }
}

bool xview::handle_hotkey(uint64_t, tool::resource* action) {
    tool::handle<html::document> d(doc());
    context* c = d ? context::inst(d) : nullptr;
    auto* cb = dynamic_cast<timer_callback*>(action);
    if (!c || !c->ctx || !cb) return false;
    tool::handle<timer_callback> hold(cb);
    xcontext xc(c->ctx);
    try {
        hvalue r = call(xc, cb->function.get(), JS_NULL, 0, nullptr);
        return !(JS_VALUE_GET_TAG(r.get()) == JS_TAG_BOOL && !JS_VALUE_GET_BOOL(r.get()));
    } catch (const exec_exception&) {
        xc.report_exception();
        return false;
    }
}

void xview::dispatch_posted_event(tool::handle<html::posted_event> e) {
    // A posted script function without an element was posted to the window.
    bool scripted = e && (context_of(e->target) || (!e->target && e->handler));
    if (scripted && run_posted_function(*this, *e)) return;
    html::view::dispatch_posted_event(e);
}

} // namespace qjs
