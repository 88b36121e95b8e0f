// Calls from the engine and the host into scripts: global functions by name,
// element methods, evaluated text, global variables and element values.
#include <memory>
#include "engine/xdomjs/reactor/signal.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"

namespace qjs {

namespace {

constexpr int eval_flags = JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_BACKTRACE_BARRIER;

// The text evaluated as a global script of the context ("<eval>", line 1);
// an exception stays pending and answers the exception marker.
JSValue evaluate(const xcontext& xc, tool::chars text) {
    hvalue out;
    try {
        xc.eval_source(out, text, tool::chars("<eval>"), eval_flags, 1);
    } catch (const exec_exception&) {
        return JS_EXCEPTION;
    }
    return out.tearoff();
}

// The result, or the error string of what was thrown, goes to retval;
// without retval what was thrown is reported. Either way the context keeps
// no exception that unrelated code would meet later.
void deliver(const xcontext& xc, JSValue result, tool::value* retval) {
    if (retval) *retval = conv<tool::value>::unwrap(xc, result);
    else if (JS_IsException(result)) xc.report_exception();
    hvalue::release(result);
}

// Calls fn with this = self and the converted arguments.
bool call_function(const xcontext& xc, JSValueConst fn, JSValueConst self, unsigned argc,
                   const tool::value* argv, tool::value* retval) {
    constexpr unsigned on_stack = 8;
    JSValue stack[on_stack];
    std::unique_ptr<JSValue[]> heap(argc > on_stack ? new JSValue[argc] : nullptr);
    JSValue* args = heap ? heap.get() : stack;
    unsigned made = 0;
    JSValue result = JS_UNDEFINED;
    for (; made < argc; ++made) {
        args[made] = xc.wrap(argv[made]);
        if (JS_IsException(args[made])) { // an error string handed in throws
            result = JS_EXCEPTION;
            break;
        }
    }
    if (made == argc) {
        result = JS_Call(xc, fn, self, int(argc), args);
        xc.check_pending_job_status();
    }
    for (unsigned i = 0; i < made; ++i) hvalue::release(args[i]);
    deliver(xc, result, retval);
    return true;
}

// The global function that name evaluates to in the document's context.
bool call_global(const xcontext& xc, tool::chars name, unsigned argc, const tool::value* argv,
                 tool::value* retval) {
    hvalue fn(evaluate(xc, name));
    if (JS_IsException(fn.raw())) {
        drop_exception(xc); // no such name: nothing is called
        return false;
    }
    if (!JS_IsFunction(xc, fn.get())) return false;
    hvalue global(JS_GetGlobalObject(xc));
    return call_function(xc, fn.get(), global.get(), argc, argv, retval);
}

} // namespace

bool call(xview* v, tool::chars name, unsigned argc, const tool::value* argv, tool::value* retval) {
    html::document* d = v ? v->doc() : nullptr;
    if (!d) return false;
    xcontext xc(d);
    return xc.ctx && call_global(xc, name, argc, argv, retval);
}

bool call(html::document* d, const tool::string& name, unsigned argc, const tool::value* argv,
          tool::value* retval) {
    xcontext xc(d);
    return d && xc.ctx && call_global(xc, name.chars(), argc, argv, retval);
}

bool call(html::element* el, const tool::string& name, unsigned argc, const tool::value* argv,
          tool::value* retval) {
    tool::handle<html::element> hold(el);
    html::document* d = el ? el->doc() : nullptr;
    if (!d) return false;
    xcontext xc(d);
    if (!xc.ctx) return false;
    hvalue self(wrap_element(xc, el));
    if (!JS_IsObject(self.get())) return false;
    hvalue fn(JS_GetPropertyStr(xc, self.get(), name.c_str()));
    if (JS_IsException(fn.raw())) {
        xc.report_exception(); // a getter threw
        return false;
    }
    if (!JS_IsFunction(xc, fn.get())) return false;
    return call_function(xc, fn.get(), self.get(), argc, argv, retval);
}

bool eval(xview* v, tool::chars text, tool::value* retval) {
    html::document* d = v ? v->doc() : nullptr;
    if (!d) return false;
    xcontext xc(d);
    if (!xc.ctx) return false;
    deliver(xc, evaluate(xc, text), retval);
    return true;
}

// --- variables ---------------------------------------------------------------

bool xview::set_variable(tool::chars name, const tool::value& v) {
    if (!doc()) return hruntime::current().set_global_variable(name, v);
    xcontext xc(doc());
    if (!xc.ctx) return false;
    JSValue val = xc.wrap(v);
    if (JS_IsException(val)) {
        drop_exception(xc);
        return false;
    }
    hvalue global(JS_GetGlobalObject(xc));
    tool::string key(name);
    if (JS_SetPropertyStr(xc, global.get(), key.c_str(), val) < 0) {
        xc.report_exception(); // a setter threw
        return false;
    }
    return true;
}

bool xview::get_variable(tool::chars name, tool::value& out) {
    if (!doc()) return false;
    xcontext xc(doc());
    if (!xc.ctx) return false;
    hvalue global(JS_GetGlobalObject(xc));
    tool::string key(name);
    hvalue v(JS_GetPropertyStr(xc, global.get(), key.c_str()));
    out = conv<tool::value>::unwrap(xc, v.raw());
    return true;
}

// --- element values ------------------------------------------------------------

namespace {
// The element's kept script object and its document's engine context; null
// when either is missing (no object is made for the asking).
JSContext* script_object_of(html::element* el, hvalue& obj) {
    if (!el || !el->expando || !el->doc()) return nullptr;
    JSContext* ctx = xcontext(el->doc()).ctx;
    if (!ctx) return nullptr;
    obj = hvalue(wrap_element(ctx, el));
    return JS_IsObject(obj.get()) ? ctx : nullptr;
}
} // namespace

bool xview::get_element_value(html::element* el, tool::value& out, unsigned flag) {
    tool::handle<html::element> hold(el);
    hvalue obj;
    xcontext xc(script_object_of(el, obj));
    if (!xc.ctx) return get_element_native_value(el, out, flag);
    hvalue v(JS_GetPropertyStr(xc, obj.get(), "value"));
    if (JS_IsException(v.raw())) {
        xc.report_exception(); // what the accessor threw is no value
        return false;
    }
    out = conv<tool::value>::unwrap(xc, v.get());
    return !out.is_undefined();
}

bool xview::set_element_value(html::element* el, const tool::value& val, unsigned flag) {
    tool::handle<html::element> hold(el);
    hvalue obj;
    xcontext xc(script_object_of(el, obj));
    if (!xc.ctx) return set_element_native_value(el, val, flag);
    JSValue v = xc.wrap(val);
    if (JS_IsException(v) || JS_SetPropertyStr(xc, obj.get(), "value", v) < 0) {
        xc.report_exception();
        return false;
    }
    xc.check_pending_job_status();
    return true;
}

// A signal given as the value binds the element to it: the first behavior
// keeps the signal, the signal watches the element, and the element shows
// the signal's value. The signal calls this again (notify flag) with itself
// as the value whenever it changes.
bool xview::set_element_native_value(tool::handle<html::element> el, const tool::value& val, unsigned flag) {
    auto* s = el ? dynamic_cast<signal*>(val.get_resource()) : nullptr;
    if (!s)
        if (auto* p = dynamic_cast<object_proxy*>(val.get_proxy()); p && p->is_live())
            s = signal_ptr_of(p->script_value());
    if (!s) return html::view::set_element_native_value(el, val, flag);
    tool::handle<signal> hold(s);
    xcontext xc(el->doc());
    if (!xc.ctx) return false;
    // Behaviors come with the style.
    el->get_style(*this);
    if (html::ctl* first = el->behavior.get()) {
        // A replaced signal no longer sets the element.
        if (auto* previous = dynamic_cast<signal*>(first->value_signal.get()); previous && previous != s)
            previous->detach_element_value(el);
        first->value_signal = s;
        s->attach_element_value(el);
    }
    // Without a behavior there is nowhere to keep the binding: the element
    // takes the value once (the signal itself is no value to show).
    tool::value current = conv<tool::value>::unwrap(xc, s->value.get());
    // The value the element already shows (it came from the element's own
    // input) is not set again: an editor would lose its caret.
    tool::value shown;
    if (get_element_native_value(el, shown, true) && shown.equal(current)) return true;
    return html::view::set_element_native_value(el, current, flag);
}

// A value change the element itself raised goes into its bound signal.
void xview::value_to_signal(xcontext& xc, html::element* el) {
    html::ctl* first = el->behavior.get();
    auto* s = first ? dynamic_cast<signal*>(first->value_signal.get()) : nullptr;
    if (!s) return;
    tool::handle<signal> hold(s);
    tool::value v;
    if (!el->get_value(*this, v, true)) return;
    hvalue sv(xc.wrap(v));
    if (JS_IsException(sv.raw())) {
        xc.report_exception();
        return;
    }
    s->set_value(xc, sv);
}

} // namespace qjs

bool ostrel_call_scripting_function(html::element* el, const char* name, const tool::value* argv, unsigned argc,
                                    tool::value& result, bool method) {
    if (!el) return false;
    tool::string n = name ? tool::string(name) : tool::string();
    if (method) return qjs::call(el, n, argc, argv, &result);
    html::document* d = el->doc();
    return d && qjs::call(d, n, argc, argv, &result);
}

bool ostrel_get_expando(html::element*, tool::value&, bool) { return false; }

void js_ostrel_dump_error(JSContext* ctx, JSValueConst exception) { qjs::xcontext(ctx).report_exception(exception); }
