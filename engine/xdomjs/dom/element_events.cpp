// The element's event members: subscriptions by name, namespace and
// selector, document-wide ones, raising events now or later, commands,
// element timers and clearing.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/mutex.h"
#include "tool/value.h"

namespace qjs {

namespace {

// The element state bit that keeps the view from deriving "change" from an
// element's value-change event.
constexpr uint64_t NO_CHANGE_ON_INPUT = 1ull << 50;

// Calls f for each space-separated name; two adjacent spaces give an empty name.
template <typename F> void for_each_name(tool::wchars names, F&& f) {
    // The loop runs one step past the last character so that the final name is also passed on. For
    // "a b", i = 1 gives the name at 0 of length 1, and i = 3, the length, gives the name at 2 of
    // length 1. An empty text calls f once with an empty name.
    size_t start = 0;
    for (size_t i = 0; i <= names.length; ++i)
        if (i == names.length || names[i] == u' ') {
            f(tool::wchars(names.start + start, i - start));
            start = i + 1;
        }
}

// The cast is unchecked, so the lists handled here must hold only records of the script's
// subscription type.
const subscription* script_record(const tool::handle<html::subscription>& h) {
    return static_cast<const subscription*>(h.get());
}

bool same_value(JSContext* ctx, JSValueConst a, JSValueConst b) { return JS_AreTheSame(ctx, a, b); }

// A null owner acts as a wildcard and accepts every record, whether or not it has an owner.
bool owned_by(const subscription* s, html::element* owner) {
    return !owner || s->owner_element.ptr() == owner;
}

// Removes, last to first, every record the test picks; the others keep their order.
template <typename F> bool remove_if(subscription_list& list, F&& pick) {
    bool any = false;
    // Walking down by index keeps the walk valid: removing entry i moves only entries that were
    // already tested.
    for (int i = list.size() - 1; i >= 0; --i)
        if (pick(script_record(list[i]))) {
            list.remove(i);
            any = true;
        }
    return any;
}

tool::string text_of(JSContext* ctx, JSValueConst v) { return tool::string(to_wstring(ctx, v)); }

tool::string message(const char* fmt, const tool::string& a, const tool::string& b = tool::string()) {
    tool::string m;
    m.format(fmt, a.c_str(), b.c_str());
    return m;
}

// Called before records are made, so that a bad handler throws with nothing subscribed.
void require_handler(xcontext& c, const hvalue& handler) {
    if (!is_event_handler(c.ctx, handler.get()))
        throw om::type_error(message("%s is not an event handler", text_of(c.ctx, handler.get())).c_str());
}

// The view of an element, else of the calling context.
html::view* view_for(xcontext& c, html::element* el) {
    // The result can still be null when the calling context has no view either, so callers test
    // it.
    if (html::view* v = el->pview()) return v;
    return c.pview();
}

// The count of nested synchronous dispatches of a view; a view that is not
// a script view counts per thread.
int& dispatch_depth(xcontext& c) {
    // A reference is returned so that depth_scope can count in place, in the view's own field or
    // in this per-thread variable.
    static thread_local int depth_without_script_view = 0;
    if (xview* v = c.pxview()) return v->event_dispatch_depth;
    return depth_without_script_view;
}

// An event a script of lower trust than the window's document raises (a
// network frame's) stays in the script's own document: it neither bubbles
// into the page around it nor reaches the window's listeners.
void confine(xcontext& c, html::view* v, html::element* el, html::event& e) {
    // The event stays unconfined when there is no view or when the caller may change the window.
    if (!v || may_change_window(c.ctx, v)) return;
    html::document* d = c.pdoc();
    e.confined_to = d ? d : el->doc();
}

// An element in no document: its script listeners and those of the detached
// elements above it, in the calling context, sinking from the top and
// bubbling back, as the view's delivery walks a document.
bool deliver_detached(xcontext& c, html::element* el, html::event_behavior& e) {
    // The path is fixed before the first handler runs, and the handles keep its elements alive
    // even if a handler detaches or drops them.
    tool::array<tool::handle<html::element>> chain;
    // An event that does not bubble has only its target in the chain, so the ancestors miss the
    // sinking pass too.
    for (html::element* p = el; p; p = e.bubbles() ? p->parent_element() : nullptr) chain.push(tool::handle<html::element>(p));
    auto visit = [&](html::element* p) {
        e.current = p;
        // Being handled does not end the walk: the remaining elements are still visited, and the
        // mark only shapes the final answer.
        if (deliver_event(c, *p, e)) e.set_handled();
    };
    e.cmd |= html::SINKING;
    // For T inside P inside G the chain is T, P, G. This loop visits G, P, T with the SINKING bit
    // set, and the next one visits T, P, G with it cleared, so the target is visited in both
    // passes.
    for (int i = chain.size(); i-- > 0;) visit(chain[i].get());
    e.cmd &= ~html::SINKING;
    for (const tool::handle<html::element>& p : chain) visit(p.get());
    return e.is_handled();
}

// Through the view's delivery, or the walk above for an element in no document.
bool send_behavior(xcontext& c, html::view& v, html::element* el, html::event_behavior& e) {
    return el->pview() ? v.send_behavior_event(e) : deliver_detached(c, el, e);
}

// Counting in a constructor and destructor restores the depth on every way out, including an
// exception thrown during delivery.
struct depth_scope {
    explicit depth_scope(int& d) : depth(d) { ++depth; }
    ~depth_scope() { --depth; }
    int& depth;
};

} // namespace

// Options come as an object with named flags or as a plain boolean, where true means capture. Any
// other value, false and undefined included, gives no flags.
html::subscription::flags conv<html::subscription::flags>::unwrap(JSContext* ctx, JSValueConst v) {
    uint32_t f = 0;
    if (JS_IsObject(v)) {
        auto read = [&](const char* name, uint32_t bit) {
            hvalue p(JS_GetPropertyStr(ctx, v, name));
            // A getter that throws counts as an absent option. The exception is dropped here so
            // that it does not stay pending in the context and surface in some later call.
            if (JS_IsException(p.raw())) {
                drop_exception(ctx);
                return;
            }
            if (JS_ToBool(ctx, p.get()) > 0) f |= bit;
        };
        read("once", html::subscription::FLAG_ONCE);
        read("capture", html::subscription::FLAG_CAPTURE);
        read("passive", html::subscription::FLAG_PASSIVE);
    } else if (JS_IsBool(v) && JS_ToBool(ctx, v)) {
        f = html::subscription::FLAG_CAPTURE;
    }
    return html::subscription::flags(f);
}

// A handler is a function or an object that has the handler property, own or inherited. Only its
// presence is tested, not whether it can be called, and a lookup that throws counts as "no".
bool is_event_handler(JSContext* ctx, JSValueConst v) {
    if (JS_IsFunction(ctx, v)) return true;
    if (!JS_IsObject(v)) return false;
    const uint32_t* atoms = hruntime::get(JS_GetRuntime(ctx))->atoms;
    int has = JS_HasProperty(ctx, v, atoms[hruntime::ATOM_HANDLE_EVENT]);
    if (has < 0) drop_exception(ctx);
    return has > 0;
}

namespace {

tool::handle<subscription> make_record(JSContext* ctx, const hvalue& handler, tool::wchars name,
                                       tool::wchars selector, uint32_t flags) {
    tool::handle<subscription> s(new subscription());
    s->handler = handler;
    // The handler's own realm, whoever's object it was added through (a
    // local page's function on its network frame's document).
    if (html::document* d = document_of(realm_of(ctx, handler.get()))) {
        s->realm = d;
        // Kept apart from the document reference so that listener_context can tell a record that
        // never had a realm from one whose document is gone.
        s->has_realm = 1;
    }
    // Parsing fills the record's group and code, which add_event_subscriptions reads right after
    // this function returns.
    s->parse(name);
    s->selector = tool::ustring(selector);
    if (flags & html::subscription::FLAG_CAPTURE) s->capture = 1;
    if (flags & html::subscription::FLAG_ONCE) s->once = 1;
    if (flags & html::subscription::FLAG_PASSIVE) s->passive = 1;
    return s;
}

} // namespace

// A record without a realm runs in the target's context. One with a realm runs in that realm's
// context or, once the document or its context is gone, gets null instead of falling back to the
// target.
JSContext* listener_context(const subscription& s, JSContext* target) {
    if (!s.has_realm) return target;
    html::document* d = s.realm.ptr();
    context* c = d ? context::inst(d) : nullptr;
    return c ? c->ctx : nullptr;
}

void add_event_subscriptions(JSContext* ctx, html::event_target& target, const hvalue& handler, tool::wchars names,
                             tool::wchars selector, uint32_t flags) {
    // Each name gets a record of its own, all with the same handler, so "click keyup" adds two.
    // Existing records are not searched: adding the same handler twice leaves two records.
    for_each_name(names, [&](tool::wchars name) {
        tool::handle<subscription> s = make_record(ctx, handler, name, selector, flags);
        // Tells the target which kind of event is now listened for. It needs the group and code of
        // the parsed record, so it comes after make_record.
        target.wants_event_handler(s->group, s->code);
        target.subscriptions.push(s.get());
    });
}

void add_global_event_subscriptions(JSContext* ctx, subscription_list& list, const hvalue& handler,
                                    tool::wchars names, html::element* owner) {
    // These records live in the caller's list, not on the element. The owner stored in each is
    // what later lets one element remove its own records and leave those of others alone.
    for_each_name(names, [&](tool::wchars name) {
        tool::handle<subscription> s = make_record(ctx, handler, name, tool::wchars(), 0);
        s->owner_element = owner;
        list.push(s.get());
    });
}

void remove_event_subscriptions_by_handler(subscription_list& list, JSValueConst handler, html::element* owner) {
    // Handlers are objects: the same value is the same object.
    if (!JS_IsObject(handler)) return;
    // The object test comes before the pointer comparison because only values of pointer kind
    // carry a pointer that may be read.
    remove_if(list, [&](const subscription* s) {
        return owned_by(s, owner) && JS_IsObject(s->handler.get()) &&
               JS_VALUE_GET_PTR(s->handler.get()) == JS_VALUE_GET_PTR(handler);
    });
}

// The text is parsed as one pattern, without the split at spaces used when adding. The answer is
// true when at least one record was removed.
bool remove_event_subscriptions_by_name(subscription_list& list, tool::wchars names, html::element* owner) {
    html::subscription pattern;
    pattern.parse(names);
    return remove_if(list, [&](const subscription* s) { return owned_by(s, owner) && s->match(pattern); });
}

void remove_event_subscriptions_by_owner(subscription_list& list, html::element* owner) {
    // Compared directly and not through owned_by: a null owner here selects the records without an
    // owner, not all of them.
    remove_if(list, [&](const subscription* s) { return s->owner_element.ptr() == owner; });
}

void on(xcontext& c, html::element* el, tool::wchars names, tool::wchars selector, const hvalue& handler) {
    require_handler(c, handler);
    add_event_subscriptions(c.ctx, *el, handler, names, selector, 0);
}

void once(xcontext& c, html::element* el, tool::wchars names, tool::wchars selector, const hvalue& handler) {
    require_handler(c, handler);
    add_event_subscriptions(c.ctx, *el, handler, names, selector, html::subscription::FLAG_ONCE);
}

// The handler test comes first. Whatever is not a handler is turned into text and taken as a name
// pattern, and the null owner means that records are removed whoever owns them.
void off(xcontext& c, html::element* el, const hvalue& x) {
    if (is_event_handler(c.ctx, x.get())) {
        remove_event_subscriptions_by_handler(el->subscriptions, x.get(), nullptr);
        return;
    }
    remove_event_subscriptions_by_name(el->subscriptions, to_wstring(c.ctx, x.get()).chars(), nullptr);
}

void subscribe(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler, uint32_t flags) {
    // A null handler asks for removal. The flags go along because unsubscribe matches the capture
    // setting too.
    if (handler.is_null()) {
        unsubscribe(c, el, names, handler, flags);
        return;
    }
    if (!is_event_handler(c.ctx, handler.get()))
        throw om::type_error(
            message("%s is not an event handler for %s", text_of(c.ctx, handler.get()), tool::string(names)).c_str());
    add_event_subscriptions(c.ctx, *el, handler, names, tool::wchars(), flags);
}

void unsubscribe(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler, uint32_t flags) {
    // Without a valid handler the name and the capture setting alone decide. Unsubscribing "click"
    // with null and no flags removes every matching record that is not a capturing one, whatever
    // its handler.
    const bool by_handler = is_event_handler(c.ctx, handler.get());
    const uint8_t capture = (flags & html::subscription::FLAG_CAPTURE) ? 1 : 0;
    for_each_name(names, [&](tool::wchars name) {
        html::subscription pattern;
        pattern.parse(name);
        remove_if(el->subscriptions, [&](const subscription* s) {
            if (by_handler && !same_value(c.ctx, s->handler.get(), handler.get())) return false;
            return s->match(pattern) && s->capture == capture;
        });
    });
}

void on_global(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler) {
    xview* v = c.pxview();
    // The permission is checked before the handler, so a script that may not touch the window is
    // refused whatever it passes.
    if (v) require_window_change(c.ctx, v);
    require_handler(c, handler);
    if (!v) throw om::type_error("element is not in DOM");
    // Marks the element as one that may own records in the view's list. Removing them through
    // off_global leaves the mark set.
    el->flags |= html::element::GLOBAL_SUBSCRIPTION_OWNER;
    add_global_event_subscriptions(c.ctx, v->subscriptions, handler, names, el);
}

// A handler or a string narrows the removal. An omitted argument, or one of another type, removes
// every record this element owns in the view. Records of other elements stay in each case.
void off_global(xcontext& c, html::element* el, const hvalue& x, bool given) {
    xview* v = c.pxview();
    if (!v) return;
    if (given && is_event_handler(c.ctx, x.get()))
        remove_event_subscriptions_by_handler(v->subscriptions, x.get(), el);
    else if (given && JS_IsString(x.get()))
        remove_event_subscriptions_by_name(v->subscriptions, to_wstring(c.ctx, x.get()).chars(), el);
    else
        remove_event_subscriptions_by_owner(v->subscriptions, el);
}

// Delivers at once, or queues when post is set. For mouse and key events the answer is the
// negation of what the receiver returned, and true without a view. For behavior events it is true
// when the event was handled.
bool dispatch_event(xcontext& c, html::element* el, html::event* e, bool post) {
    if (post) return post_event(c, el, e);
    int& depth = dispatch_depth(c);
    // Tested before counting, so at most max_dispatch_depth dispatches are nested; a handler that
    // keeps raising its own event ends in this range error instead of exhausting the stack.
    if (depth >= max_dispatch_depth) throw om::range_error("cyclic event");
    depth_scope counting(depth);
    // Handlers may drop the last other reference to the event or the element, so both are held
    // until delivery ends.
    tool::handle<html::event> hold(e);
    tool::handle<html::element> target(el);
    // A behavior event goes through the calling context's view when the
    // element is in none (made and not yet inserted): its listeners hear it.
    html::view* v = e->event_group() == html::HANDLE_BEHAVIOR_EVENT ? view_for(c, el) : el->pview();
    confine(c, v, el, *e);
    switch (e->event_group()) {
    case html::HANDLE_MOUSE: {
        if (!v) return true;
        // While an element has the mouse captured, an event aimed outside it is redirected to it.
        // A confined event is not redirected, since the capturing element may lie in another
        // document.
        if (html::element* capture = v->get_capture(); capture && !e->confined_to)
            if (!el->belongs_to(*v, capture, true)) target = capture;
        e->target = target;
        return !v->send_mouse_event(target, static_cast<html::event_mouse&>(*e));
    }
    case html::HANDLE_KEY:
        e->target = target;
        if (!v) return true;
        return !el->on(*v, static_cast<html::event_key&>(*e));
    case html::HANDLE_BEHAVIOR_EVENT: {
        e->target = target;
        e->set_source(el);
        if (!v) return false;
        return send_behavior(c, *v, el, static_cast<html::event_behavior&>(*e));
    }
    default:
        return false;
    }
}

// Only behavior events can be queued; other groups are ignored. The answer is false in every case,
// as nothing has been handled yet.
bool post_event(xcontext& c, html::element* el, html::event* e) {
    if (e->event_group() != html::HANDLE_BEHAVIOR_EVENT) return false;
    html::view* v = view_for(c, el);
    if (!v) return false;
    e->target = el;
    e->set_source(el);
    confine(c, v, el, *e);
    v->post_behavior_event(static_cast<html::event_behavior&>(*e), false);
    return false;
}

void queue_posted_event(html::view& v, html::posted_event* e, bool unique) {
    tool::handle<html::posted_event> hold(e);
    auto* fn = static_cast<timer_callback*>(e->handler.get());
    // A context is needed only for comparing functions. Without unique, a function or a target it
    // gets a null document, and the search for duplicates is skipped.
    xcontext c(unique && fn && e->target ? e->target->doc() : nullptr);
    {
        // One lock covers both the search and the push, so no other thread that takes it can queue
        // a duplicate in between.
        tool::critical_section cs(v.guard);
        if (c.ctx)
            for (const tool::handle<html::posted_event>& q : v.posted_events) {
                if (q->target != e->target || !q->handler) continue;
                auto* other = static_cast<timer_callback*>(q->handler.get());
                // The functions are compared by origin, not as objects. On a match the waiting
                // event stays where it is in the queue and the new one is released by hold.
                if (JS_AreFunctionsOfSameOrigin(c.ctx, other->function.get(), fn->function.get())) return;
            }
        v.posted_events.push(hold);
    }
    v.request_idle();
}

bool do_post(xcontext& c, html::element* el, const hvalue& x, bool unique) {
    // A function travels inside a CUSTOM behavior event as its handler, and the answer is true
    // even with no view to queue it on. Anything else is taken as an event object and goes to
    // post_event.
    if (JS_IsFunction(c.ctx, x.get())) {
        html::view* v = view_for(c, el);
        if (!v) return true;
        tool::handle<html::posted_event> e(
            new html::posted_event(html::event_behavior(el, el, html::CUSTOM, 0)));
        e->handler = new timer_callback(x);
        queue_posted_event(*v, e, unique);
        return true;
    }
    return post_event(c, el, event_of(c.ctx, x.get()));
}

bool run_posted_function(html::view& v, html::posted_event& e) {
    auto* cb = static_cast<timer_callback*>(e.handler.get());
    // False means the event carries no function or has no document to run in. True means it was
    // dealt with here, even if the context no longer exists or the call threw.
    if (!cb) return false;
    tool::handle<html::element> el = e.target;
    // A function posted to the window (no element) runs in the view's document.
    tool::handle<html::document> d(el ? el->doc() : v.doc());
    if (!d) return false;
    xcontext c(d);
    if (!c.ctx) return true;
    // The function sees its element as "this", or undefined when it was posted without one.
    hvalue self(el ? wrap_element(c.ctx, el) : JS_UNDEFINED);
    hvalue r(JS_Call(c.ctx, cb->function.get(), self.get(), 0, nullptr));
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) c.report_exception();
    return true;
}

bool do_click(xcontext& c, html::element* el) {
    html::view* v = view_for(c, el);
    if (!v) return false;
    tool::handle<html::element> hold(el);
    constexpr int DEFAULT_ACTION = 0x92, CLICK = 0x16;
    // The request is the element's own: the document answers the same code,
    // bubbling up to it, by scrolling its target into view.
    html::event_behavior activate(el, el, DEFAULT_ACTION, 0);
    activate.set_bubbles(false);
    // If the element takes the activation, no click is sent. Otherwise an ordinary click follows,
    // and its outcome is the answer.
    if (send_behavior(c, *v, el, activate)) return true;
    html::event_behavior click(el, el, CLICK, 0);
    confine(c, v, el, click);
    return send_behavior(c, *v, el, click);
}

hvalue query_command(xcontext& c, html::element* el, tool::wchars name, const tool::value& value) {
    html::view* v = c.pview();
    if (!v) return hvalue();
    html::command_state st = html::query_command(*v, el, el, name, value);
    // A command that nobody handled gives an empty value, so it differs from one that was handled
    // and answered false.
    if (!st.handled) return hvalue();
    return hvalue(c.wrap(st.value));
}

hvalue execute_command(xcontext& c, html::element* el, tool::wchars name, const tool::value& value, bool quiet) {
    html::view* v = el->pview();
    if (!name.length || !v) return hvalue();
    tool::handle<html::element> hold(el);
    el->commit_measure(*v);
    // The earlier state of the bit is saved and put back after the command. An element that
    // already had it set keeps it, and a quiet command does not leave it behind.
    const uint64_t before = el->state & NO_CHANGE_ON_INPUT;
    if (quiet) el->state |= NO_CHANGE_ON_INPUT;
    bool done = html::exec_command(*v, el, el, name, value);
    el->state = (el->state & ~NO_CHANGE_ON_INPUT) | before;
    return hvalue(JS_NewBool(c.ctx, done));
}

// Starts, replaces or, with ms 0, just cancels the element's timer for this function. A new timer
// first stops earlier ones of the same origin.
void element_timer(xcontext& c, html::element* el, int ms, const hvalue& fn) {
    if (!JS_IsFunction(c.ctx, fn.get())) return;
    html::view* v = view_for(c, el);
    if (!v) return;
    // Timers of a function of the same origin go first: the identifiers they
    // hold name their own functions, kept alive by their callbacks.
    tool::array<uint64_t> same;
    for (const html::timer_def& t : v->timers) {
        if (t.kind != html::TIMER_SCRIPT_ELEMENT || t.el.ptr() != el || !t.callback) continue;
        auto* cb = static_cast<timer_callback*>(t.callback.get());
        if (JS_AreFunctionsOfSameOrigin(c.ctx, cb->function.get(), fn.get())) same.push(t.id);
    }
    // The identifiers are collected first and the timers stopped afterwards, so the list is not
    // changed while it is walked.
    if (!same.is_empty())
        v->stop_timer_if(el, [&](uint64_t id, html::TIMER_KIND kind) {
            if (kind != html::TIMER_SCRIPT_ELEMENT) return false;
            for (uint64_t s : same)
                if (s == id) return true;
            return false;
        });
    if (!ms) return;
    if (context* cx = context::inst(c.ctx); cx && !cx->may_start_timer()) return;
    // The function's address serves as the identifier. It stays unique while the timer lives
    // because the callback holds the function, so the address cannot be reused.
    auto id = uint64_t(reinterpret_cast<uintptr_t>(JS_VALUE_GET_PTR(fn.get())));
    if (html::timer_def* t = v->start_timer(el, uint32_t(ms), id, html::TIMER_SCRIPT_ELEMENT))
        t->callback = new timer_callback(fn);
}

bool run_element_timer(html::view& v, html::element* el, html::timer_def& t) {
    auto* cb = static_cast<timer_callback*>(t.callback.get());
    if (t.kind != html::TIMER_SCRIPT_ELEMENT || !cb || !el || !el->doc()) return false;
    // The element must still be in the view's own document or in one shown by this view; a timer
    // left from elsewhere does not run.
    if (el->doc() != v.doc() && el->doc()->pview() != &v) return false;
    // The script may cancel this very timer or remove the element, so both are held during the
    // call.
    tool::handle<timer_callback> hold(cb);
    tool::handle<html::element> hold_el(el);
    xcontext c(el->doc());
    if (!c.ctx || JS_IsContextStopped(c.ctx)) return false;
    hvalue self(wrap_element(c.ctx, el));
    hvalue r(JS_Call(c.ctx, cb->function.get(), self.get(), 0, nullptr));
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) {
        c.report_exception();
        return false;
    }
    // Only a real boolean true counts. A truthy number or string gives false, as does an
    // exception.
    return JS_IsBool(r.get()) && JS_ToBool(c.ctx, r.get());
}

bool element_clear(xcontext& c, html::element* el) {
    tool::handle<html::element> target(el);
    // A behavior may name an inner element that holds the content, and that one is cleared
    // instead. A null answer from it refuses the operation.
    if (el->behavior) {
        target = el->behavior->get_content_element(el);
        if (!target) throw om::type_error("operation disabled");
    }
    target->clear(view_for(c, el));
    return true;
}

} // namespace qjs
