// Signals: sources, computed signals and effects, their notification, the
// Signal class, the Reactor members signal/computed/effect and the Element
// member signal.
#include "engine/xdomjs/reactor/signal.h"
#include <cinttypes>
#include <cstdio>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace qjs {

namespace {

// Carries a change through the signal graph and exposes that graph to script. A read through
// get_value enters the observer currently installed in the context into the read signal's
// observers; a write goes to do_send, which stores the value, then runs the observers, then
// notifies host elements, then bound elements. An observer must therefore be installed before a
// function's first run, which make_computed and make_effect do through observer_scope. Script
// reaches signals through Signal objects that each own one reference, and signal_call unwraps them
// and holds the signal while a member runs.
unsigned long long identity(const signal* s) { return reinterpret_cast<uintptr_t>(s); }
uint32_t element_key(const html::element* el) { return uint32_t(el->uid()); }

// These overloads let rebuild work out the key from either kind of object. They must give the same
// keys that attach_element, attach_element_value and attach_signal store under, or a rebuilt table
// would hold an object twice after the next attach.
unsigned long long key_of(const signal* s) { return identity(s); }
uint32_t key_of(const html::element* el) { return element_key(el); }

// Copies the table's live entries into a fresh one (32 buckets, order kept).
template <typename K, typename T> void rebuild(tool::hash_table<K, tool::weak_handle<T>>& t) {
    // A dead handle no longer leads to an object whose key could be computed, so the survivors are
    // copied instead of the dead being removed one by one.
    tool::hash_table<K, tool::weak_handle<T>> fresh(32);
    for (int i = 0; i < t.size(); ++i)
        if (T* p = t[i].ptr()) fresh(key_of(p)) = tool::weak_handle<T>(p);
    t = fresh;
}

// Busy for the length of a block.
struct busy_scope {
    // The destructor clears the flag instead of restoring it, so a scope must not be nested on one
    // signal; callers return early when busy is already set. The signal must outlive the scope.
    explicit busy_scope(signal& s) : s(s) { s.busy = true; }
    ~busy_scope() { s.busy = false; }
    signal& s;
};

// The context's observer for the length of a block.
struct observer_scope {
    // The previous observer comes back at the end, so makes can nest: if an effect's function
    // creates a computed signal, reads inside the computed function go to the computed signal, and
    // later reads in the effect go to the effect again.
    observer_scope(xcontext& c, signal* s) : c(c), previous(c.set_signal_in_make(s)) {}
    ~observer_scope() { c.set_signal_in_make(previous); }
    xcontext& c;
    signal* previous;
};

// Calls the signal's function with this = a Signal object for it; an
// exception is reported and gives nothing.
hvalue call_function(xcontext& c, signal& s, bool& failed) {
    failed = false;
    // A copy is held because the function may dispose its own signal through this, which clears
    // s.function in mid-call.
    hvalue fn = s.function;
    // A disposed signal ends here: its function was cleared, so the result is undefined and failed
    // stays false.
    if (!JS_IsFunction(c, fn.get())) return hvalue(JS_UNDEFINED);
    hvalue self(wrap_signal(c, &s));
    hvalue r(JS_Call(c, fn.get(), self.get(), 0, nullptr));
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) {
        c.report_exception();
        // The flag tells a function that threw from one that returned undefined;
        // signal_computed::exec keeps its old value in the first case only.
        failed = true;
        return hvalue(JS_UNDEFINED);
    }
    return r;
}

} // namespace

// --- the engine side ---------------------------------------------------------

hvalue signal::get_value(xcontext& c) {
    // The two readers are independent: a build's collector gets a Signal object for this signal,
    // an observer is entered in this signal's table, and both happen if both are present.
    if (element_ctx_in_make* collector = c.get_element_ctx_in_make())
        collector->signals.push(hvalue(wrap_signal(c, this)));
    if (signal* observer = c.get_signal_in_make()) observer->attach_signal(c, this);
    return value;
}

// Nobody is notified. The signal may remain in the observers of signals it once read, but with no
// function left a later exec from there calls nothing.
bool signal::dispose(xcontext&) {
    value.clear();
    function.clear();
    hosts.clear();
    observers.clear();
    disposed = true;
    return true;
}

void signal::attach_element(html::element* el) {
    // Keying by element means attaching the same element again overwrites its entry, so it is
    // notified once per change.
    if (el) hosts(element_key(el)) = el;
}

void signal::attach_element_value(html::element* el) {
    if (el) value_els(element_key(el)) = el;
}

void signal::detach_element_value(html::element* el) {
    if (el) value_els.remove(element_key(el));
}

void signal::attach_signal(xcontext&, signal* read) {
    // The entry goes into the read signal's table, keyed by the reader, so repeated reads leave
    // one entry. Without the self test, a computed signal reading itself would become its own
    // observer.
    if (read && read != this) read->observers(identity(this)) = this;
}

tool::array<tool::handle<html::element>> signal::live(const element_table& t) {
    // Strong handles keep the listed elements alive while the caller works through the result.
    tool::array<tool::handle<html::element>> out;
    for (int i = 0; i < t.size(); ++i)
        if (html::element* el = t[i].ptr()) out.push(tool::handle<html::element>(el));
    return out;
}

// The walks go over copies: a dependent may dispose this signal, or add and
// drop dependents, while it is served. The tables are rebuilt afterwards from
// what they hold then, and left alone once the signal was disposed.
bool signal::do_send(xcontext& c, const hvalue& v) {
    // A dependent may drop the last outside reference to this signal during the walk.
    tool::handle<signal> hold(this);
    // The value is stored before anyone is told, so observers that read it back compute from the
    // new one.
    value = v;

    bool dead = false;
    // Observers run at once and depth first. With a source going from 1 to 2 and a computed signal
    // doubling it, exec stores 4 and serves that signal's own dependents before the next observer
    // here is reached. An effect reading two computed signals of one source runs once for each
    // that changes.
    tool::array<tool::weak_handle<signal>> watching = observers.elements();
    for (const auto& w : watching) {
        tool::handle<signal> o = w.get();
        if (o)
            o->exec(c);
        else
            dead = true;
    }
    if (dead && !disposed) rebuild(observers);

    dead = false;
    tool::array<tool::weak_handle<html::element>> hosting = hosts.elements();
    // Without a view the value is still stored and observers still run; only the elements go
    // unnotified.
    html::view* view = c.pview();
    for (const auto& w : hosting) {
        tool::handle<html::element> el = w.get();
        if (!el)
            dead = true;
        else if (view)
            view->post_behavior_event(html::event_behavior(el, el, RX_UPDATE_REQUEST, 1), true);
    }
    if (dead && !disposed) rebuild(hosts);

    dead = false;
    // A bound element is handed the signal itself as a resource, not the bare value.
    tool::array<tool::weak_handle<html::element>> bound = value_els.elements();
    for (const auto& w : bound) {
        tool::handle<html::element> el = w.get();
        if (!el)
            dead = true;
        else if (view)
            view->set_element_native_value(el, tool::value(static_cast<tool::resource*>(this)), 1);
    }
    // There is no test of disposed here because dispose leaves value_els filled, so the table is
    // still worth cleaning.
    if (dead) rebuild(value_els);
    return true;
}

bool signal_source::set_value(xcontext& c, const hvalue& v) {
    // The flag stays set during the whole walk in do_send, so a dependent that writes back to the
    // signal that triggered it is refused instead of looping.
    if (busy) return false;
    busy_scope b(*this);
    if (JS_AreTheSame(c, value.get(), v.get())) return false;
    return do_send(c, v);
}

// Without the comparison in set_value, this can announce an object changed in place: an array that
// gained an item is still the same value to JS_AreTheSame. Computed signals inherit this method,
// so a value sent to one stands until its next recomputation.
bool signal_source::send(xcontext& c, const hvalue& v) {
    if (busy) return false;
    busy_scope b(*this);
    return do_send(c, v);
}

hvalue signal_computed::exec(xcontext& c) {
    // In a cycle of computed signals the recursion ends here with the last known value.
    if (busy) return value;
    busy_scope b(*this);
    if (!function) return value;
    tool::handle<signal> hold(this);
    bool failed = false;
    hvalue r = call_function(c, *this, failed);
    // After a throw the old value stays and dependents are not run; the caller gets undefined.
    if (failed) return r;
    if (!JS_AreTheSame(c, value.get(), r.get())) do_send(c, r);
    return r;
}

// An effect's result goes only to the caller and is not stored in value.
hvalue signal_effect::exec(xcontext& c) {
    tool::handle<signal> hold(this);
    bool failed = false;
    return call_function(c, *this, failed);
}

bool signal_effect::dispose(xcontext& c) {
    // Removing the list entry below may drop the last reference, so the effect is held until the
    // method returns.
    tool::handle<signal> hold(this);
    signal::dispose(c);
    if (auto* list = c.effects()) {
        for (int i = 0; i < list->size(); ++i)
            if ((*list)[i].get() == static_cast<tool::resource*>(this)) {
                list->remove(i);
                break;
            }
    }
    return true;
}

tool::handle<signal> signal::make_signal(xcontext&, const hvalue& v) {
    tool::handle<signal> s(new signal_source());
    s->value = v;
    return s;
}

tool::handle<signal> signal::make_computed(xcontext& c, const hvalue& fn) {
    tool::handle<signal> s(new signal_computed());
    s->function = fn;
    // The observer must be in place before exec, whose reads decide what this signal depends on.
    // In a function like a.value ? b.value : 0 with a at 0, b is not read and so not recorded by
    // this run.
    observer_scope observing(c, s);
    s->value = s->exec(c);
    return s;
}

tool::handle<signal> signal::make_effect(xcontext& c, const hvalue& fn) {
    tool::handle<signal> s(new signal_effect());
    s->function = fn;
    {
        observer_scope observing(c, s);
        s->exec(c);
    }
    // Observer tables hold weak handles, so this list entry is what keeps an effect running after
    // script drops its Signal object.
    if (auto* list = c.effects()) list->push(tool::handle<tool::resource>(s.get()));
    return s;
}

void dispose_effects(xcontext& c, tool::array<tool::handle<tool::resource>>& effects) {
    // Each effect leaves the list before it is disposed, and the qualified call picks the base
    // dispose, skipping the search signal_effect::dispose would make through this same list.
    while (effects.size()) {
        tool::handle<tool::resource> last = effects.remove(effects.size() - 1);
        if (auto* s = dynamic_cast<signal*>(last.get())) s->signal::dispose(c);
    }
}

// --- the script side ---------------------------------------------------------

JSClassID Signal_class_id;

namespace {

void signal_finalizer(JSRuntime*, JSValue v) {
    // Gives back the reference taken by wrap_signal or construct.
    if (auto* s = static_cast<signal*>(JS_GetOpaque(v, Signal_class_id))) s->release();
}

// A Signal object holding the only reference to its signal owns the value
// and function as far as the collector can tell; shared signals are roots.
void signal_mark(JSRuntime* rt, JSValueConst v, JS_MarkFunc* mark) {
    auto* s = static_cast<signal*>(JS_GetOpaque(v, Signal_class_id));
    // A count of 1 means this object is the sole owner, so a function that captures its own Signal
    // object can be collected as a cycle. If two Signal objects marked the same value, the
    // collector would count one held reference twice.
    if (!s || s->get_ref_count() != 1) return;
    if (s->value) JS_MarkValue(rt, s->value.get(), mark);
    if (s->function) JS_MarkValue(rt, s->function.get(), mark);
}

signal& this_signal(JSValueConst self) {
    auto* s = static_cast<signal*>(JS_GetOpaque(self, Signal_class_id));
    if (!s) throw om::type_error("Signal expected");
    return *s;
}

template <typename F> JSValue signal_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        // Holds the signal while the body runs script that might drop the last Signal object.
        tool::handle<signal> s(&this_signal(self));
        return body(c, *s);
    });
}

JSValue get_value(JSContext* ctx, JSValueConst self) {
    return signal_call(ctx, self, [&](xcontext& c, signal& s) { return s.get_value(c).copy(); });
}

JSValue set_value(JSContext* ctx, JSValueConst self, JSValueConst v) {
    return signal_call(ctx, self, [&](xcontext& c, signal& s) {
        // The result is dropped, so assigning value on a computed signal or an effect does nothing
        // and raises no error; send reports refusal as false.
        s.set_value(c, hvalue(ctx, v));
        return JS_UNDEFINED;
    });
}

JSValue send(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return signal_call(ctx, self, [&](xcontext& c, signal& s) {
        return JS_NewBool(ctx, s.send(c, arg_at(ctx, argc, argv, 0)));
    });
}

JSValue value_of(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return get_value(ctx, self);
}

// The read goes through get_value, so turning a signal into text inside an observed function
// records a dependency, as valueOf does.
JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return signal_call(
        ctx, self, [&](xcontext& c, signal& s) { return JS_ToString(ctx, s.get_value(c).get()); });
}

JSValue dispose(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return signal_call(ctx, self,
                       [&](xcontext& c, signal& s) { return JS_NewBool(ctx, s.dispose(c)); });
}

// Reads the field directly and so records no reader, unlike get_value.
JSValue peek(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return signal_call(ctx, self, [&](xcontext&, signal& s) { return s.value.copy(); });
}

JSValue elements_array(JSContext* ctx, const tool::array<tool::handle<html::element>>& list) {
    JSValue arr = JS_NewArray(ctx);
    if (JS_IsException(arr)) return arr;
    for (int i = 0; i < list.size(); ++i)
        JS_SetPropertyUint32(ctx, arr, uint32_t(i), wrap_element(ctx, list[i]));
    return arr;
}

JSValue value_elements(JSContext* ctx, JSValueConst self) {
    return signal_call(
        ctx, self, [&](xcontext&, signal& s) { return elements_array(ctx, s.value_elements()); });
}

JSValue observing_elements(JSContext* ctx, JSValueConst self) {
    return signal_call(
        ctx, self, [&](xcontext&, signal& s) { return elements_array(ctx, s.host_elements()); });
}

// Arguments are ignored: a constructed Signal starts as a source holding null.
JSValue construct(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    JSValue obj = new_empty_object(ctx, new_target, Signal_class_id);
    if (JS_IsException(obj)) return obj;
    xcontext c(ctx);
    tool::handle<signal> s = signal::make_signal(c, hvalue(JS_NULL));
    // The local handle releases its reference on return, so the object needs one of its own for
    // the finalizer to give back.
    s->add_ref();
    JS_SetOpaque(obj, s.get());
    return obj;
}

member_table Signal_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Signal"),
        property("value", get_value, set_value),
        method("send", 1, send),
        method("valueOf", 0, value_of),
        method("toString", 0, to_string),
        method("dispose", 0, dispose),
        method("peek", 0, peek),
        property("valueElements", value_elements),
        property("observingElements", observing_elements),
    };
    return member_table(members, std::size(members));
}

bool is_function(xcontext& c, const hvalue& v) { return JS_IsFunction(c, v.get()); }

} // namespace

void init_Signal_class(context& cx) {
    register_class(cx.ctx, {"Signal", &Signal_class_id, signal_finalizer, Signal_def(), {}, 0, construct,
                            JS_PROP_CONFIGURABLE, nullptr, signal_mark});
}

JSValue wrap_signal(JSContext* ctx, signal* s) {
    if (!s) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Signal_class_id));
    if (JS_IsException(obj)) return obj;
    // Taken only once the object exists, so a failed allocation leaves the count unchanged.
    s->add_ref();
    JS_SetOpaque(obj, s);
    return obj;
}

signal* signal_ptr_of(JSValueConst v) {
    return static_cast<signal*>(JS_GetOpaque(v, Signal_class_id));
}

JSValue make_signal_signal(xcontext& c, const hvalue& value) {
    return wrap_signal(c, signal::make_signal(c, value));
}

JSValue make_signal_computed(xcontext& c, const hvalue& value) {
    if (!is_function(c, value)) throw om::type_error("function expected");
    // The returned handle dies after wrapping, which leaves the Signal object as owner; an effect
    // also has its entry in the context's list.
    return wrap_signal(c, signal::make_computed(c, value));
}

JSValue make_signal_effect(xcontext& c, const hvalue& value) {
    if (!is_function(c, value)) throw om::type_error("function expected");
    return wrap_signal(c, signal::make_effect(c, value));
}

// Finds or creates the signal that belongs to this element and call site. Calls with the same ID
// on the same element share one signal, and initial counts only for the call that creates it.
tool::handle<signal> make_signal_for(xcontext& c, html::element* el, const hvalue& initial) {
    int64_t site = int64_t(JS_GetCallSiteID(c));
    // Room for a sign, 16 hex digits and the terminator. A site of 255 gives "ff" and -255 gives
    // "-ff"; the unsigned subtraction negates even the smallest int64_t without overflow.
    char name[24];
    if (site < 0)
        std::snprintf(name, sizeof name, "-%" PRIx64, uint64_t(0) - uint64_t(site));
    else
        std::snprintf(name, sizeof name, "%" PRIx64, uint64_t(site));
    hvalue obj(wrap_element(c, el));
    if (!JS_IsObject(obj.get())) throw om::type_error("Element was deleted");
    JSAtom bag_atom = c.known_atoms()[hruntime::ATOM_SYMBOL_SIGNALS];
    hvalue bag(JS_GetProperty(c, obj.get(), bag_atom));
    if (JS_IsException(bag.raw())) throw exec_exception();
    if (!JS_IsObject(bag.get())) {
        // With no prototype, a lookup in the bag finds only what was stored there. The bag is
        // defined without the enumerable flag, so enumerating the element's properties does not
        // list it.
        bag = hvalue(JS_NewObjectProto(c, JS_NULL));
        if (JS_IsException(bag.raw()) ||
            JS_DefinePropertyValue(c, obj.get(), bag_atom, bag.copy(),
                                   JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE) < 0)
            throw exec_exception();
    }
    hvalue held(JS_GetPropertyStr(c, bag.get(), name));
    if (JS_IsException(held.raw())) throw exec_exception();
    if (signal* s = signal_ptr_of(held.get())) return tool::handle<signal>(s);
    tool::handle<signal> s = signal::make_signal(c, initial);
    // The stored Signal object keeps the signal alive for as long as the bag holds it.
    if (JS_SetPropertyStr(c, bag.get(), name, wrap_signal(c, s)) < 0) throw exec_exception();
    return s;
}

namespace {

template <typename F> JSValue reactor_member(JSContext* ctx, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        try {
            xcontext c(ctx);
            return body(c);
        } catch (const exec_exception&) {
            // An exec_exception means the script exception is already pending in the context, so
            // it is only passed on.
            return JS_EXCEPTION;
        }
    });
}

} // namespace

JSValue Reactor_signal(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return reactor_member(
        ctx, [&](xcontext& c) { return make_signal_signal(c, arg_at(ctx, argc, argv, 0)); });
}

JSValue Reactor_computed(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return reactor_member(
        ctx, [&](xcontext& c) { return make_signal_computed(c, arg_at(ctx, argc, argv, 0)); });
}

JSValue Reactor_effect(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return reactor_member(
        ctx, [&](xcontext& c) { return make_signal_effect(c, arg_at(ctx, argc, argv, 0)); });
}

JSValue Element_signal(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(ctx, self, [&](xcontext& c, tool::handle<html::element> el) {
        return wrap_signal(ctx, make_signal_for(c, el, arg_at(ctx, argc, argv, 0)));
    });
}

} // namespace qjs
