// Delivery of an engine event to the script side of a target: its
// subscriptions (last added first), its "on" handler property, then the
// "on ..." members of the script classes of its script object.
#include <cstring>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace qjs {

void call_event_handler(xcontext& c, hvalue& result, JSValueConst fn, JSValueConst self, html::event* e,
                        html::element* matched) {
    // The event object is made in the handler's own realm, whatever object
    // holds the handler (a local page's function as a member of its network
    // frame's element).
    JSContext* own = JS_IsFunction(c.ctx, fn) ? realm_of(c.ctx, fn) : c.ctx;
    JSValue args[2] = {wrap_event(own, e), wrap_element(own, matched)};
    hvalue r(JS_Call(c.ctx, fn, self, 2, args));
    JS_FreeValue(c.ctx, args[0]);
    JS_FreeValue(c.ctx, args[1]);
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) throw exec_exception();
    result = std::move(r);
}

namespace {

constexpr int PHASE_OR_DONE = html::SINKING | html::HANDLED | html::DECLINED;

// The context is gone once a handler tore it down (its document replaced).
bool alive(JSContext* ctx) {
    context* c = context::inst(ctx);
    return c && c->ctx;
}

} // namespace

// A function of the context's own realm (the Event constructor): while it is
// held, the engine context outlives a handler that tears the script context
// down. Holding a count on the engine context itself would do the same, but
// letting go of such a count runs a garbage collection.
hvalue realm_anchor(xcontext& c) {
    if (Event_class_id && JS_IsRegisteredClass(JS_GetRuntime(c.ctx), Event_class_id)) {
        hvalue proto(JS_GetClassProto(c.ctx, Event_class_id));
        if (JS_IsObject(proto.get())) {
            hvalue ctor(JS_GetProperty(c.ctx, proto.get(), c.known_atoms()[hruntime::ATOM_CONSTRUCTOR]));
            if (JS_IsFunction(c.ctx, ctor.get())) return ctor;
        }
        drop_exception(c.ctx);
    }
    return hvalue();
}

namespace {

bool is_true(JSValueConst v) { return JS_VALUE_GET_TAG(v) == JS_TAG_BOOL && JS_VALUE_GET_BOOL(v); }

void remove_record(subscription_list& list, const html::subscription* s) {
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i].get() == s) {
            list.remove(i);
            return;
        }
}

bool listed(const subscription_list& list, const html::subscription* s) {
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i].get() == s) return true;
    return false;
}

// The record fits the event; `matched` gets the element it runs for.
bool fits(html::view* v, const html::event& ev, const html::subscription& s, tool::handle<html::element>& matched,
          html::element* root) {
    if (v) return ev.match(*v, s, matched, root);
    if (s.selector.length() || !s.match(ev)) return false;
    matched = ev.target;
    return true;
}

// A one-argument call of an "on" property handler: a function with `this`
// the object, or an object's callable `handleEvent` with `this` the value.
// False when there is nothing to call.
bool call_property_handler(xcontext& c, hvalue& result, JSValueConst obj, JSValueConst value, html::event* e) {
    hvalue fn, self;
    if (JS_IsFunction(c.ctx, value)) {
        fn = hvalue(c.ctx, value);
        self = hvalue(c.ctx, obj);
    } else if (JS_IsObject(value)) {
        fn = hvalue(JS_GetProperty(c.ctx, value, c.known_atoms()[hruntime::ATOM_HANDLE_EVENT]));
        if (JS_IsException(fn.raw())) throw exec_exception();
        if (!JS_IsFunction(c.ctx, fn.get())) return false;
        self = hvalue(c.ctx, value);
    } else {
        return false;
    }
    hvalue arg(wrap_event(realm_of(c.ctx, fn.get()), e));
    JSValue a = arg.get();
    hvalue r(JS_Call(c.ctx, fn.get(), self.get(), 1, &a));
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) throw exec_exception();
    result = std::move(r);
    return true;
}

// Splits a class member name "on <event>" or "on <event> at <selector>".
bool member_event(tool::chars name, tool::chars& event, tool::chars& selector) {
    if (name.length < 3 || name[0] != 'o' || name[1] != 'n' || name[2] != ' ') return false;
    event = tool::chars(name.start + 3, name.length - 3);
    selector = tool::chars();
    for (size_t i = 1; i + 4 <= event.length; ++i)
        if (event[i] == ' ' && event[i + 1] == 'a' && event[i + 2] == 't' && event[i + 3] == ' ') {
            selector = tool::chars(event.start + i + 4, event.length - i - 4);
            event = tool::chars(event.start, i);
            break;
        }
    return true;
}

} // namespace

bool deliver_event(html::context& hc, html::event_target& t, html::event& ev) {
    using namespace html;
    auto* xc = dynamic_cast<qjs::xcontext*>(&hc);
    if (!xc || !xc->ctx) return false;
    void* object = nullptr;
    const bool has_object = t.get_expando(hc, object);
    if (t.subscriptions.is_empty() && !has_object) return false;
    const tool::ustring type = ev.event_type_name();
    if (!type.length()) return false;

    qjs::xcontext c(xc->ctx);
    qjs::hvalue anchor = qjs::realm_anchor(c);
    JSContext* ctx = c.ctx;
    html::view* v = c.pview();
    bool handled = false;

    // Subscriptions, newest first, over the records listed when delivery
    // began: a record removed meanwhile is skipped, one added is not called.
    if (!t.subscriptions.is_empty()) {
        // Most lists are short: their snapshot stays on the stack.
        const int count = t.subscriptions.size();
        tool::handle<html::subscription> few[8];
        qjs::subscription_list many;
        tool::handle<html::subscription>* records = few;
        if (count > 8) {
            many = t.subscriptions;
            records = many.head();
        } else {
            for (int i = 0; i < count; ++i) few[i] = t.subscriptions[i];
        }
        for (int i = count - 1; i >= 0; --i) {
            if (!qjs::alive(ctx)) return false;
            tool::handle<html::subscription> h = records[i];
            auto* s = static_cast<qjs::subscription*>(h.get());
            if (!qjs::listed(t.subscriptions, s)) continue;
            if (s->target_only && ev.event_group() == HANDLE_BEHAVIOR_EVENT && !ev.is_on_target(&t)) continue;
            if (!s->handler) continue;
            tool::handle<element> matched;
            if (!qjs::fits(v, ev, *s, matched, nullptr)) continue;
            // The listener's own realm: a script of another document that
            // listens here gets an event object of its own.
            JSContext* lctx = qjs::listener_context(*s, ctx);
            if (!lctx) continue;
            qjs::xcontext lc(lctx);
            qjs::hvalue listener_anchor = lctx == ctx ? qjs::hvalue() : qjs::realm_anchor(lc);
            const int before = ev.cmd;
            qjs::hvalue result;
            try {
                if (JS_IsFunction(lctx, s->handler.get())) {
                    qjs::hvalue self;
                    void* own = nullptr;
                    if (t.get_expando(hc, own) && own)
                        self = qjs::hvalue(lctx, JS_MKPTR(JS_TAG_OBJECT, own));
                    else
                        self = qjs::hvalue(qjs::wrap_element(lctx, ev.target.get()));
                    qjs::call_event_handler(lc, result, s->handler.get(), self.get(), &ev, matched);
                } else {
                    qjs::hvalue fn(JS_GetProperty(lctx, s->handler.get(), lc.known_atoms()[qjs::hruntime::ATOM_HANDLE_EVENT]));
                    if (JS_IsException(fn.raw())) throw qjs::exec_exception();
                    qjs::call_event_handler(lc, result, fn.get(), s->handler.get(), &ev, matched);
                }
            } catch (const qjs::exec_exception&) {
                if (!qjs::alive(ctx)) return false;
                if (qjs::alive(lctx)) lc.report_exception();
                else qjs::drop_exception(ctx);
                qjs::remove_record(t.subscriptions, s);
                continue;
            }
            if (!qjs::alive(ctx)) return false;
            if (qjs::is_true(result.get())) ev.cmd |= HANDLED;
            if ((ev.cmd & HANDLED) && !(before & HANDLED)) handled = true;
            if (s->once) qjs::remove_record(t.subscriptions, s);
        }
    }

    // The target's own script object from here on.
    object = nullptr;
    if (!t.get_expando(hc, object) || !object) return handled;
    qjs::hvalue obj(ctx, JS_MKPTR(JS_TAG_OBJECT, object));

    // The "on<type>" property, at the target (mouse events anywhere on
    // the path) in the bubbling pass.
    if (!handled && !(ev.cmd & qjs::PHASE_OR_DONE) && ev.is_on_target(&t)) {
        tool::string name = tool::string("on") + tool::string(type);
        qjs::hvalue value(JS_GetPropertyStr(ctx, obj.get(), name.c_str()));
        if (JS_IsException(value.raw())) {
            c.report_exception();
        } else if (value) {
            const int before = ev.cmd;
            qjs::hvalue result;
            bool called = false;
            try {
                called = qjs::call_property_handler(c, result, obj.get(), value.get(), &ev);
            } catch (const qjs::exec_exception&) {
                if (!qjs::alive(ctx)) return false;
                c.report_exception();
            }
            if (called) {
                if (!qjs::alive(ctx)) return false;
                if (qjs::is_true(result.get())) ev.cmd |= HANDLED;
                if ((ev.cmd & HANDLED) && !(before & HANDLED)) handled = true;
            }
        }
    }
    if (handled) return true;

    // "on <event>" and "on <event> at <selector>" members of the script
    // classes between the object and its class's own prototype.
    void* opaque = nullptr;
    JSClassID class_id = JS_GetClassID(obj.get(), &opaque);
    qjs::hvalue class_proto(class_id ? JS_GetClassProto(ctx, class_id) : JS_NULL);
    element* root = t.target_element();
    for (qjs::hvalue proto(JS_GetPrototype(ctx, obj.get())); JS_IsObject(proto.get());
         proto = qjs::hvalue(JS_GetPrototype(ctx, proto.get()))) {
        if (JS_IsObject(class_proto.get()) && JS_VALUE_GET_PTR(proto.get()) == JS_VALUE_GET_PTR(class_proto.get()))
            break;
        JSPropertyEnum* names = nullptr;
        uint32_t count = 0;
        if (JS_GetOwnPropertyNames(ctx, &names, &count, proto.get(), JS_GPN_STRING_MASK) < 0) {
            qjs::drop_exception(ctx);
            break;
        }
        bool stop = false;
        for (uint32_t n = 0; n < count && !stop; ++n) {
            const char* text = JS_AtomToCString(ctx, names[n].atom);
            if (!text) {
                qjs::drop_exception(ctx);
                continue;
            }
            tool::chars event_name, selector;
            bool member = qjs::member_event(tool::chars(text, strlen(text)), event_name, selector);
            tool::handle<element> matched;
            html::subscription pattern;
            if (member) {
                pattern.parse(tool::ustring(event_name).chars());
                pattern.selector = tool::ustring(selector);
            }
            JS_FreeCString(ctx, text);
            if (!member || !qjs::fits(v, ev, pattern, matched, root)) continue;
            qjs::hvalue fn(JS_GetProperty(ctx, proto.get(), names[n].atom));
            qjs::hvalue result;
            try {
                if (JS_IsException(fn.raw())) throw qjs::exec_exception();
                qjs::call_event_handler(c, result, fn.get(), obj.get(), &ev, matched);
            } catch (const qjs::exec_exception&) {
                if (!qjs::alive(ctx)) break;
                c.report_exception();
                continue;
            }
            if (!qjs::alive(ctx)) break;
            if (qjs::is_true(result.get())) ev.cmd |= HANDLED;
            if (ev.cmd & HANDLED) {
                handled = true;
                stop = true;
            }
        }
        for (uint32_t n = 0; n < count; ++n) JS_FreeAtom(ctx, names[n].atom);
        js_free(ctx, names);
        if (!qjs::alive(ctx)) return false;
    }
    return handled;
}

} // namespace qjs
