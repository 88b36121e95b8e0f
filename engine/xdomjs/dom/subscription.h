#pragma once
// Script event subscriptions of elements and of the script view's
// document-wide list; raising events on elements now or later; commands;
// element timers. Element members (element_events.cpp) call these; delivery
// to the records is event_delivery.cpp's, the Event class event_class.cpp's.
#include "engine/xdomjs/runtime/conv.h"
#include "html/view/event_table.h"
#include "html/view/event_target.h"
#include "tool/weak.h"

namespace html {
class document;
class element;
class event;
class posted_event;
class view;
struct timer_def;
} // namespace html

namespace qjs {

class xcontext;
class xview;

// One script subscription: the parsed name plus the script handler (a
// function, or an object with a `handleEvent` property).
class subscription : public html::subscription {
public:
    hvalue handler;
    uint8_t target_only = 0; // behavior events only while at their target
    tool::weak_handle<html::element> owner_element; // of a document-wide record
    // The document of the handler's realm (qjs::realm_of): the handler
    // runs, and its events are made, there. A record made by no script
    // (the Reactor's) has none and runs in the target's.
    tool::weak_handle<html::document> realm;
    uint8_t has_realm = 0;
};

// The engine context a record's handler runs in: its realm's, or `target`
// for a record made by no script; null once the realm's document or its
// context is gone (the handler is not called).
JSContext* listener_context(const subscription& s, JSContext* target);

// A script function kept by an engine record: an element timer's callback, a
// posted event's handler.
class timer_callback : public tool::resource {
public:
    explicit timer_callback(const hvalue& fn) : function(fn) {}
    hvalue function;
};

template <> struct conv<html::subscription::flags> {
    // An object's "once", "capture" and "passive" by truthiness; a boolean is
    // capture; anything else none.
    static html::subscription::flags unwrap(JSContext* ctx, JSValueConst v);
};

using subscription_list = tool::array<tool::handle<html::subscription>>;

// Synchronous dispatches nested deeper than this on one view (elements and
// the window together) are taken for a cycle.
constexpr int max_dispatch_depth = 33;

// A function, or an object with a `handleEvent` property.
bool is_event_handler(JSContext* ctx, JSValueConst v);

// One record per space-separated name, appended to the target's list; the
// records run in the handler's realm.
void add_event_subscriptions(JSContext* ctx, html::event_target& target, const hvalue& handler, tool::wchars names,
                             tool::wchars selector, uint32_t flags);
void remove_event_subscriptions_by_handler(subscription_list& list, JSValueConst handler,
                                           html::element* owner);
bool remove_event_subscriptions_by_name(subscription_list& list, tool::wchars names, html::element* owner);
void remove_event_subscriptions_by_owner(subscription_list& list, html::element* owner);
void add_global_event_subscriptions(JSContext* ctx, subscription_list& list, const hvalue& handler,
                                    tool::wchars names, html::element* owner);

// The element members.
void on(xcontext& c, html::element* el, tool::wchars names, tool::wchars selector, const hvalue& handler);
void once(xcontext& c, html::element* el, tool::wchars names, tool::wchars selector, const hvalue& handler);
void off(xcontext& c, html::element* el, const hvalue& x);
void subscribe(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler, uint32_t flags);
void unsubscribe(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler, uint32_t flags);
// Window-wide subscriptions hear every event of the window: refused, as the
// window's own listeners are, to a script of lower trust than the window's
// document.
void on_global(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler);
void off_global(xcontext& c, html::element* el, const hvalue& x, bool given);
bool dispatch_event(xcontext& c, html::element* el, html::event* e, bool post);
bool post_event(xcontext& c, html::element* el, html::event* e);
bool do_post(xcontext& c, html::element* el, const hvalue& x, bool unique);
bool do_click(xcontext& c, html::element* el);
hvalue query_command(xcontext& c, html::element* el, tool::wchars name, const tool::value& value);
hvalue execute_command(xcontext& c, html::element* el, tool::wchars name, const tool::value& value, bool quiet);
void element_timer(xcontext& c, html::element* el, int ms, const hvalue& fn);
bool element_clear(xcontext& c, html::element* el);

// Queues the posted event (its handler a timer_callback) under the view's
// lock; with unique, nothing when the same element already waits for a
// function of the same origin.
void queue_posted_event(html::view& v, html::posted_event* e, bool unique);

// What the script view runs for them: the posted event's function with
// `this` = its element (true when it had one; an exception is reported), and
// an element timer's function (true: keep the timer, only when it returned
// exactly true).
bool run_posted_function(html::view& v, html::posted_event& e);
bool run_element_timer(html::view& v, html::element* el, html::timer_def& t);

// The Event object of an engine event: a new object and a new proxy each time.
JSValue wrap_event(JSContext* ctx, html::event* e);
// The proxy behind an Event object; "Event was deleted" for anything else.
html::event_proxy* event_ptr_of(JSContext* ctx, JSValueConst v);
// The proxy's event; "Event was deleted" when it ended without a copy.
html::event* event_of(JSContext* ctx, JSValueConst v);
// Calls a listener with the Event object and the matched element's object;
// an exception throws exec_exception.
void call_event_handler(xcontext& c, hvalue& result, JSValueConst fn, JSValueConst self, html::event* e,
                        html::element* matched);

// Delivers the event to the script side of the target: its subscriptions,
// its "on" handler property, the "on" members of its script classes. True
// when this call marked the event handled.
bool deliver_event(html::context& hc, html::event_target& t, html::event& ev);

extern JSClassID Event_class_id;
// A function of the context's realm, held while handlers run (event_delivery.cpp).
hvalue realm_anchor(xcontext& c);

// Entry functions of the Element members (element_event_members.cpp).
JSValue Element_addEventListener(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_removeEventListener(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_dispatchEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_postEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_click(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_post(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_on(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_off(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_once(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_queryCommand(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_execCommand(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_onGlobalEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_offGlobalEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_timer(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_clear(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

} // namespace qjs
