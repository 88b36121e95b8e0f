#pragma once
// Script event subscriptions of elements and of the script view's
// document-wide list, raising events on elements, and the script functions
// that engine records (timers, posted events) keep.
#include "engine/xdomjs/conv.h"
#include "html/view/event_table.h"
#include "html/view/event_target.h"
#include "tool/weak.h"

namespace html {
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
};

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

// The element members addEventListener and removeEventListener (flags: the
// options as html::subscription::flags) and dispatchEvent.
void subscribe(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler, uint32_t flags);
void unsubscribe(xcontext& c, html::element* el, tool::wchars names, const hvalue& handler, uint32_t flags);
bool dispatch_event(xcontext& c, html::element* el, html::event* e, bool post);

// What the script view runs for them: the posted event's function with
// `this` = its element (true when it had one; an exception is reported), and
// an element timer's function (true: keep the timer, only when it returned
// exactly true).
bool run_posted_function(html::view& v, html::posted_event& e);
bool run_element_timer(html::view& v, html::element* el, html::timer_def& t);

// The Event object of an engine event: a new object and a new proxy each time.
JSValue wrap_event(JSContext* ctx, html::event* e);
// The proxy's event behind an Event object; "Event was deleted" for
// anything else.
html::event* event_of(JSContext* ctx, JSValueConst v);

} // namespace qjs
