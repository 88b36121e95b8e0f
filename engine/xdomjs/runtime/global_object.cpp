// The document global's functions and accessors: script timers and posted
// functions, animation frames, fetch, the window, self and document
// accessors, pixel ratios, scrolling, printf and scanf, listeners on the
// document, module evaluation and script loading.
#include "engine/xdomjs/runtime/global_object.h"
#include <cmath>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/modules/printf_scanf.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/script_loading.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/resolution_provider.h"
#include "html/dom/document.h"

namespace qjs {

namespace {


// Seconds and intervals as the view arms them: a timeout below 2 ms waits
// 1 ms, an interval below 17 ms repeats every 16 ms, a post waits 1 ms.
enum class timer_use { timeout, interval, post };

// Without a document or a view the answer is 0 before the callback is even looked at, so a value
// that is not a function raises a type error only where timers could run. The result is the id
// that the clear functions take.
int64_t start_script_timer(xcontext& c, JSValueConst fn, int ms, timer_use use) {
    html::document* d = c.pdoc();
    html::view* v = c.pview();
    if (!d || !v) return 0;
    if (!JS_IsFunction(c, fn)) {
        // The array is indexed by the numeric value of timer_use, so its order must follow the
        // enum: timeout, interval, post.
        static const char* const messages[] = {"setTimeout: not a function", "setInterval: not a function",
                                               "post: not a function"};
        throw om::type_error(messages[int(use)]);
    }
    // A context that refuses the timer gives 0, the same answer as a missing view. The test comes
    // before next_timer_id, so a refused call takes no id.
    context* cx = context::inst(c.ctx);
    if (cx && !cx->may_start_timer()) return 0;
    int64_t id = c.next_timer_id();
    // The limits are tested on the signed value and the cast comes after. A timeout of -5
    // therefore becomes 1 and not a huge unsigned delay, while 2 stays 2; an interval of 16 or
    // less becomes 16, and 17 stays 17.
    uint32_t delay = use == timer_use::post ? 1
                     : use == timer_use::timeout ? (ms < 2 ? 1 : uint32_t(ms))
                                                 : (ms < 17 ? 16 : uint32_t(ms));
    // A post is armed as a plain script timeout, so clearTimeout with its id asks for the right
    // kind and clearInterval does not.
    html::TIMER_KIND kind = use == timer_use::interval ? html::TIMER_SCRIPT_INTERVAL : html::TIMER_SCRIPT_TIMEOUT;
    html::timer_def* t = v->start_timer(d, delay, uint64_t(id), kind);
    // The callback gets a handle of its own because fn is only borrowed from the caller's
    // arguments and the timer fires after this call has returned.
    if (t) t->callback = new timer_callback(hvalue(c.ctx, fn));
    return id;
}

// True means that the id was a number or BigInt and that a document and view were there to ask,
// not that such a timer existed. Other values, such as undefined from a variable never set, give
// false without an exception.
bool clear_script_timer(xcontext& c, JSValueConst id_value, html::TIMER_KIND kind) {
    if (!JS_IsNumber(id_value) && !JS_IsBigInt(c, id_value)) return false;
    int64_t id = to_int64(c, id_value);
    html::document* d = c.pdoc();
    html::view* v = c.pview();
    if (!d || !v) return false;
    // Cleared from inside its own callback: the interval is not armed again
    // when the callback returns.
    if (kind == html::TIMER_SCRIPT_INTERVAL)
        if (xview* xv = dynamic_cast<xview*>(v))
            if (html::timer_def* t = xv->current_timer; t && t->id == uint64_t(id) && t->kind == kind)
                t->kind = html::TIMER_KIND(0);
    // The stop request is made even when the running interval was just disarmed above, so both
    // cases go through the view.
    v->stop_timer(d, uint64_t(id), kind);
    return true;
}

// Common body of setTimeout, setInterval and post. A post never reads its second argument, so
// nothing passed there can fail conversion. The id leaves as a BigInt, which is why
// clear_script_timer accepts BigInt next to plain numbers.
JSValue timer_entry(JSContext* ctx, int argc, JSValueConst* argv, timer_use use) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        int ms = use == timer_use::post ? 0 : conv<int>::unwrap(ctx, arg(argc, argv, 1));
        return JS_NewBigInt64(ctx, start_script_timer(c, arg(argc, argv, 0), ms, use));
    });
}

JSValue js_setTimeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return timer_entry(ctx, argc, argv, timer_use::timeout);
}
JSValue js_setInterval(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return timer_entry(ctx, argc, argv, timer_use::interval);
}
JSValue js_post(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return timer_entry(ctx, argc, argv, timer_use::post);
}
JSValue js_clearTimeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return JS_NewBool(ctx, clear_script_timer(c, arg(argc, argv, 0), html::TIMER_SCRIPT_TIMEOUT));
    });
}
JSValue js_clearInterval(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return JS_NewBool(ctx, clear_script_timer(c, arg(argc, argv, 0), html::TIMER_SCRIPT_INTERVAL));
    });
}

JSValue js_requestAnimationFrame(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        JSValueConst fn = arg(argc, argv, 0);
        // The function check precedes the context lookup, so a wrong argument throws even where
        // the answer would otherwise be 0.
        if (!JS_IsFunction(ctx, fn)) throw om::type_error("requestAnimationFrame: not a function");
        context* c = context::inst(ctx);
        return JS_NewBigInt64(ctx, c ? c->request_animation_frame(hvalue(ctx, fn)) : 0);
    });
}
JSValue js_cancelAnimationFrame(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        int64_t id = to_int64(ctx, arg(argc, argv, 0));
        context* c = context::inst(ctx);
        return JS_NewBool(ctx, c && c->cancel_animation_frame(id));
    });
}

JSValue js_fetch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        // QuickJS takes over the reference that a native function returns. The result is therefore
        // torn off its handle; otherwise the handle would release it on leaving the lambda.
        return request_fetch(c, hvalue(ctx, arg(argc, argv, 0)), hvalue(ctx, arg(argc, argv, 1))).tearoff();
    });
}

// JS_GetGlobalObject already returns a new reference, so it can be handed straight to the engine.
// The same getter serves both window and self.
JSValue js_window(JSContext* ctx, JSValueConst) { return JS_GetGlobalObject(ctx); }

JSValue js_document(JSContext* ctx, JSValueConst) {
    html::document* d = document_of(ctx);
    return d ? wrap_document(ctx, d) : JS_NULL;
}

JSValue js_devicePixelRatio(JSContext* ctx, JSValueConst) {
    html::view* v = view_of(ctx);
    if (!v) return JS_UNDEFINED;
    double ratio = device_pixel_ratio(double(v->backing_scale_factor()), v->pixels_per_inch().x);
    // Whole ratios go out as integers and the rest as doubles: at a backing scale of 1, 192 pixels
    // per inch gives the integer 2 and 144 gives 1.5. The magnitude test keeps the cast inside the
    // int32 range, since converting a larger double would be undefined behaviour.
    if (ratio == std::floor(ratio) && std::fabs(ratio) < 2147483647.0) return JS_NewInt32(ctx, int32_t(ratio));
    return JS_NewFloat64(ctx, ratio);
}

JSValue js_physicalDevicePixelRatio(JSContext* ctx, JSValueConst) {
    html::view* v = view_of(ctx);
    // This is the horizontal pixels per inch as the view reports it, not divided by 96 as in
    // js_devicePixelRatio.
    return v ? JS_NewInt32(ctx, v->physical_pixels_per_inch().x) : JS_UNDEFINED;
}

JSValue js_scrollTo(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Both coordinates are converted before the view is looked up, so a failing conversion is
        // reported even without a window. With valid numbers the answer is true whether or not
        // there was anything to scroll.
        double x = conv<double>::unwrap(ctx, arg(argc, argv, 0));
        double y = conv<double>::unwrap(ctx, arg(argc, argv, 1));
        html::view* v = view_of(ctx);
        html::document* d = document_of(ctx);
        if (v && d) {
            gool::sizei ppi = v->pixels_per_inch();
            d->set_scroll_pos_xy(*v, scroll_target(x, y, ppi), true, true);
            v->refresh(d, html::recti()); // the window shows the new position

        }
        return JS_TRUE;
    });
}

// The document's listeners; the answer is the Document object.
JSValue listener_entry(JSContext* ctx, int argc, JSValueConst* argv, bool add) {
    // All three arguments are converted before the document is checked, so a bad one fails the
    // same way with or without a document. Only then does a missing document give null.
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::ustring names = to_wstring(ctx, arg(argc, argv, 0));
        hvalue handler(ctx, arg(argc, argv, 1));
        uint32_t flags = conv<html::subscription::flags>::unwrap(ctx, arg(argc, argv, 2));
        html::document* d = c.pdoc();
        if (!d) return JS_NULL;
        if (add) subscribe(c, d, names, handler, flags);
        else unsubscribe(c, d, names, handler, flags);
        return wrap_document(ctx, d);
    });
}
JSValue js_addEventListener(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return listener_entry(ctx, argc, argv, true);
}
JSValue js_removeEventListener(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return listener_entry(ctx, argc, argv, false);
}

JSValue js_dispatchEvent(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::element* el = element_ptr_of(ctx, arg(argc, argv, 0));
        if (!el) throw om::type_error("Element expected");
        html::event* e = event_of(ctx, arg(argc, argv, 1));
        // JS_ToBool can return -1 for an exception, so only a result above zero counts as true.
        bool post = JS_ToBool(ctx, arg(argc, argv, 2)) > 0;
        return JS_NewBool(ctx, dispatch_event(c, el, e, post));
    });
}

JSValue js_evalModule(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::string source = conv<tool::string>::unwrap(ctx, arg(argc, argv, 0));
        // An omitted url becomes an empty string instead of a converted undefined. Only the
        // argument count decides: an undefined passed explicitly still goes through the
        // conversion.
        tool::string url = argc > 1 ? conv<tool::string>::unwrap(ctx, argv[1]) : tool::string();
        return eval_module(c, source, url).tearoff();
    });
}

JSValue js_loadScript(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // This check runs first, before the argument is converted or any loading begins.
        // js_loadScriptModule keeps the same order.
        require_waiting_load(ctx, "loadScript");
        xcontext c(ctx);
        return JS_NewBool(ctx, load_script(c, conv<tool::string>::unwrap(ctx, arg(argc, argv, 0))));
    });
}

JSValue js_loadScriptModule(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        require_waiting_load(ctx, "loadScriptModule");
        xcontext c(ctx);
        return load_script_module(c, conv<tool::string>::unwrap(ctx, arg(argc, argv, 0))).tearoff();
    });
}

// The window-less global's: pixel ratios of the desktop, and no module
// named after a document.
JSValue js_desktop_devicePixelRatio(JSContext* ctx, JSValueConst) {
    gool::sizei ppi = gool::resolution_provider::desktop()->pixels_per_inch();
    // There is no view to ask for a backing scale, so it is taken as 1.0 and the desktop's
    // resolution alone decides: 120 pixels per inch gives 1.25.
    double ratio = device_pixel_ratio(1.0, ppi.x);
    if (ratio == std::floor(ratio) && std::fabs(ratio) < 2147483647.0) return JS_NewInt32(ctx, int32_t(ratio));
    return JS_NewFloat64(ctx, ratio);
}

JSValue js_desktop_physicalDevicePixelRatio(JSContext* ctx, JSValueConst) {
    return JS_NewInt32(ctx, gool::resolution_provider::desktop()->physical_pixels_per_inch().x);
}

// The callers use this outside guarded, so the error is raised in the context and returned as a
// value. A C++ throw from there would have to pass through the engine's C frames.
JSValue no_document(JSContext* ctx) { return om::type_error("no document").raise(ctx); }

// A second argument lets the call through without a document; with the source alone a document is
// required. The work itself is then the same as in js_evalModule.
JSValue js_worker_evalModule(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    if (argc < 2 && !document_of(ctx)) return no_document(ctx);
    return js_evalModule(ctx, self, argc, argv);
}

// Unlike the worker's evalModule, this needs a document however many arguments are passed.
JSValue js_worker_loadScriptModule(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    if (!document_of(ctx)) return no_document(ctx);
    return js_loadScriptModule(ctx, self, argc, argv);
}

const JSCFunctionListEntry* worker_global_entries() {
    // The table must be static because a pointer to it is returned, and QuickJS may keep pointers
    // to the entries to create functions on first use.
    static const JSCFunctionListEntry entries[] = {
        property("devicePixelRatio", js_desktop_devicePixelRatio),
        property("physicalDevicePixelRatio", js_desktop_physicalDevicePixelRatio),
        method("printf", 2, js_printf),
        method("scanf", 2, js_scanf),
        method("evalModule", 2, js_worker_evalModule),
        method("loadScript", 1, js_loadScript),
        method("loadScriptModule", 1, js_worker_loadScriptModule),
    };
    // WorkerGlobal_def repeats this count as a literal. The assertion stops the build when the
    // table changes, and both numbers must then be changed together.
    static_assert(sizeof(entries) / sizeof(entries[0]) == 7);
    return entries;
}

// The view's test hook does nothing.
JSValue js_test(JSContext*, JSValueConst, int, JSValueConst*) { return JS_FALSE; }

const JSCFunctionListEntry* global_entries() {
    static const JSCFunctionListEntry entries[] = {
        method("setTimeout", 2, js_setTimeout),
        method("post", 1, js_post),
        method("clearTimeout", 1, js_clearTimeout),
        method("setInterval", 2, js_setInterval),
        method("clearInterval", 1, js_clearInterval),
        method("requestAnimationFrame", 1, js_requestAnimationFrame),
        method("cancelAnimationFrame", 1, js_cancelAnimationFrame),
        method("fetch", 2, js_fetch),
        property("window", js_window),
        property("document", js_document),
        property("devicePixelRatio", js_devicePixelRatio),
        property("physicalDevicePixelRatio", js_physicalDevicePixelRatio),
        property("self", js_window),
        method("scrollTo", 2, js_scrollTo),
        method("getComputedStyle", 2, js_getComputedStyle),
        method("printf", 2, js_printf),
        method("scanf", 2, js_scanf),
        method("addEventListener", 3, js_addEventListener),
        method("removeEventListener", 3, js_removeEventListener),
        method("dispatchEvent", 3, js_dispatchEvent),
        method("evalModule", 2, js_evalModule),
        method("loadScript", 1, js_loadScript),
        method("loadScriptModule", 1, js_loadScriptModule),
        method("test", 1, js_test),
    };
    // The same pairing holds with the 24 in Global_def: too small a number there would leave out
    // the last entries, and too large a one would read past the table.
    static_assert(sizeof(entries) / sizeof(entries[0]) == 24);
    return entries;
}

} // namespace

// Defined outside the unnamed namespace, so it has external linkage, unlike the other script
// functions here. The second argument is passed on unchecked; only the element is required.
JSValue js_getComputedStyle(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        html::element* el = element_ptr_of(ctx, arg(argc, argv, 0));
        if (!el) throw om::type_error("Element expected");
        return get_computed_style(c, el, hvalue(ctx, arg(argc, argv, 1))).tearoff();
    });
}

// 96 pixels per inch counts as a ratio of 1, and the backing scale multiplies it: a scale of 2 at
// 144 pixels per inch gives 3.
double device_pixel_ratio(double backing_scale, int ppi_x) { return backing_scale * (double(ppi_x) / 96.0); }

html::pointi scroll_target(double x, double y, gool::sizei ppi) {
    // The factors are cut to whole numbers before multiplying, so they can differ from
    // device_pixel_ratio. At 192 pixels per inch, (10.6, 20) becomes (21, 40); at 144 the factor
    // is 1 and the result is (10, 20). The product is cut toward zero as well.
    int fx = int(float(ppi.x) / 96.0f), fy = int(float(ppi.y) / 96.0f);
    return html::pointi(int(x * fx), int(y * fy));
}

function_list Global_def() { return {global_entries(), 24}; }
function_list WorkerGlobal_def() { return {worker_global_entries(), 7}; }

} // namespace qjs
