// Entry functions of the element's event members: convert the arguments,
// call the operation (element_events.cpp), convert the result.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/dom/element.h"
#include "tool/value.h"

namespace qjs {

namespace {

// The argument held for the handler tables; empty when it is missing.
hvalue held_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    // The argument is borrowed from the caller's array, so it is wrapped in an hvalue that can
    // outlive the call. Testing i against argc keeps a missing argument (empty) apart from an
    // undefined one that was really passed.
    return i < argc ? hvalue(ctx, argv[i]) : hvalue();
}

// A missing argument means no flags; one that was passed, even undefined, goes through the flags
// conversion.
uint32_t flags_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? uint32_t(conv<html::subscription::flags>::unwrap(ctx, argv[i])) : 0u;
}

// Members that answer the element they were called on.
template <typename F> JSValue chained(JSContext* ctx, JSValueConst self, F&& body) {
    // The handle keeps the element alive while the body runs. An exception from the body skips the
    // return, so the receiver is answered only after success.
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        body(c, el.get());
        // self is borrowed while a returned value must be owned, hence the duplicate. This is what
        // allows el.on(...).on(...).
        return JS_DupValue(ctx, self);
    });
}

// on and once: with three arguments the second is the selector.
template <void (*Op)(xcontext&, html::element*, tool::wchars, tool::wchars, const hvalue&)>
JSValue subscribe_with_selector(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chained(ctx, self, [&](xcontext& c, html::element* el) {
        // Kept in a local because Op gets only a view of it.
        tool::ustring names = wstring_arg(ctx, argc, argv, 0);
        // The count alone decides, not the types: on("click", "button", fn) has argc 3, so
        // "button" is the selector and argv[2] the handler; on("click", fn) has argc 2, so the
        // selector is empty and argv[1] the handler.
        if (argc >= 3) Op(c, el, names.chars(), to_wstring(ctx, argv[1]).chars(), held_arg(ctx, argc, argv, 2));
        else Op(c, el, names.chars(), tool::wchars(), held_arg(ctx, argc, argv, 1));
    });
}

} // namespace

JSValue Element_addEventListener(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chained(ctx, self, [&](xcontext& c, html::element* el) {
        // The name's text is a temporary that lasts until subscribe returns, so the view is good
        // only during that call.
        subscribe(c, el, wstring_arg(ctx, argc, argv, 0).chars(), held_arg(ctx, argc, argv, 1),
                  flags_arg(ctx, argc, argv, 2));
    });
}

JSValue Element_removeEventListener(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chained(ctx, self, [&](xcontext& c, html::element* el) {
        unsubscribe(c, el, wstring_arg(ctx, argc, argv, 0).chars(), held_arg(ctx, argc, argv, 1),
                    flags_arg(ctx, argc, argv, 2));
    });
}

JSValue Element_dispatchEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        // A missing event is passed on as undefined, leaving event_of to decide what that means.
        html::event* e = event_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
        // JS_ToBool can answer -1 for an exception; comparing with 0 counts that as false.
        bool post = argc > 1 && JS_ToBool(ctx, argv[1]) > 0;
        return JS_NewBool(ctx, dispatch_event(c, el, e, post));
    });
}

JSValue Element_postEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        return JS_NewBool(ctx, post_event(c, el, event_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED)));
    });
}

JSValue Element_click(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        return JS_NewBool(ctx, do_click(c, el));
    });
}

JSValue Element_post(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        // Defaults to true, but only when the argument is absent: post(fn) is unique, while
        // post(fn, undefined) has argc 2 and a false value, so it is not.
        bool unique = argc < 2 || JS_ToBool(ctx, argv[1]) > 0;
        return JS_NewBool(ctx, do_post(c, el, held_arg(ctx, argc, argv, 0), unique));
    });
}

JSValue Element_on(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // The operation is chosen at compile time; on and once differ in nothing else here.
    return subscribe_with_selector<on>(ctx, self, argc, argv);
}

JSValue Element_once(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return subscribe_with_selector<once>(ctx, self, argc, argv);
}

JSValue Element_off(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // The argument goes to off() unconverted, as a held script value, and is empty when missing.
    return chained(ctx, self, [&](xcontext& c, html::element* el) { off(c, el, held_arg(ctx, argc, argv, 0)); });
}

JSValue Element_queryCommand(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        // Converted before the command is looked at, so a value that cannot be converted throws
        // before query_command is called.
        tool::value value = argc > 1 ? conv<tool::value>::unwrap(ctx, argv[1]) : tool::value();
        // tearoff takes the script value out of the temporary result, so that it can be returned
        // after the temporary is gone.
        return query_command(c, el, wstring_arg(ctx, argc, argv, 0).chars(), value).tearoff();
    });
}

JSValue Element_execCommand(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        tool::value value = argc > 1 ? conv<tool::value>::unwrap(ctx, argv[1]) : tool::value();
        // Unlike the unique flag of post, this one is false when missing.
        bool quiet = argc > 2 && JS_ToBool(ctx, argv[2]) > 0;
        return execute_command(c, el, wstring_arg(ctx, argc, argv, 0).chars(), value, quiet).tearoff();
    });
}

JSValue Element_onGlobalEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chained(ctx, self, [&](xcontext& c, html::element* el) {
        on_global(c, el, wstring_arg(ctx, argc, argv, 0).chars(), held_arg(ctx, argc, argv, 1));
    });
}

JSValue Element_offGlobalEvent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // The last argument tells off_global whether anything was passed, so offGlobalEvent() and
    // offGlobalEvent(undefined) can be told apart.
    return chained(ctx, self,
                   [&](xcontext& c, html::element* el) { off_global(c, el, held_arg(ctx, argc, argv, 0), argc > 0); });
}

JSValue Element_timer(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        // A missing length goes through the same int conversion as an explicit undefined.
        int ms = conv<int>::unwrap(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
        element_timer(c, el, ms, held_arg(ctx, argc, argv, 1));
        // The answer is false whatever element_timer did, so this member does not chain.
        return JS_FALSE;
    });
}

JSValue Element_clear(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        // The boolean is the outcome of element_clear, not the element, so clear() ends a chain of
        // calls.
        return JS_NewBool(ctx, element_clear(c, el));
    });
}

} // namespace qjs
