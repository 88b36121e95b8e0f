// Script output: console lines and their formatting, reports of uncaught
// exceptions and unhandled rejections, and the context as its view's debug
// output. Everything goes out as subsystem 3.
#include <cmath>
#include <string>
#include "engine/xdomjs/modules/printf_scanf.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/xconsole.h"
#include "html/dom/markup_escape.h"
#include "tool/debug.h"
#include "tool/scope_exit.h"

namespace qjs {

namespace {

constexpr unsigned script_subsystem = 3;
constexpr unsigned error_severity = 2;

// A script handler's call: the function with this undefined; its answer's
// truth. A throw leaves the exception in `thrown` and answers false.
bool call_handler(const xcontext& xc, JSValueConst fn, int argc, JSValue* argv, hvalue* thrown) {
    hvalue r(JS_Call(xc.ctx, fn, JS_UNDEFINED, argc, argv));
    xc.check_pending_job_status();
    if (JS_IsException(r.raw())) {
        hvalue e(JS_GetException(xc.ctx));
        if (thrown) *thrown = std::move(e);
        return false;
    }
    return JS_ToBool(xc.ctx, r.get()) > 0;
}

// The text of the value's truthy "stack"; empty otherwise.
tool::ustring stack_of(const xcontext& xc, JSValueConst v) {
    if (!JS_IsObject(v)) return {};
    hvalue stack(JS_GetProperty(xc.ctx, v, xc.known_atoms()[hruntime::ATOM_STACK]));
    if (JS_IsException(stack.raw())) {
        drop_exception(xc.ctx);
        return {};
    }
    if (JS_ToBool(xc.ctx, stack.get()) <= 0) return {};
    return to_wstring(xc.ctx, stack.get());
}

// A console line goes to the context's view, else the thread's current
// view, else the process-wide output.
void line_out(html::view* v, unsigned severity, tool::wchars text) {
    if (!v) v = html::view::get_current();
    if (v) v->debug_print(script_subsystem, severity, text);
    else tool::debug_print(script_subsystem, severity, text);
}

void append(std::u16string& out, tool::wchars s) { out.append(s.start ? s.start : u"", s.length); }
void append(std::u16string& out, const char* ascii) {
    while (*ascii) out.push_back(char16_t(*ascii++));
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

tool::ustring xcontext::format(tool::wchars fmt, tool::slice<JSValue> args) const {
    std::u16string out;
    size_t next = 0;
    auto take = [&](bool& had) -> JSValueConst {
        had = next < args.length;
        return had ? args[next++] : JS_UNDEFINED;
    };
    size_t i = 0;
    const size_t n = fmt.length;
    while (i < n && fmt[i]) {
        char16_t c = fmt[i++];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        if (i < n && fmt[i] == u'%') { // "%%": one "%", the second ends the conversion
            out.push_back(u'%');
            ++i;
            continue;
        }
        std::u16string directive(u"%");
        bool had = false;
        while (i < n) {
            char16_t u = fmt[i++];
            if (u == u'*') {
                int w = conv<int>::unwrap(ctx, take(had));
                if (w < 2) w = 1;
                if (w > max_directive_number) w = max_directive_number;
                append(directive, std::to_string(w).c_str());
                continue;
            }
            if (is_digit(u) || u == u'.') {
                directive.push_back(u);
                continue;
            }
            if (u == 0) { // the format ends here
                i = n;
                break;
            }
            if (u == u'%') break;
            switch (u) {
            case u's':
            case u'S': {
                tool::ustring text = to_wstring(ctx, take(had));
                append(out, u == u'S' ? html::escape_markup_text(text.chars()).chars() : text.chars());
                break;
            }
            case u'd': case u'i': case u'o': case u'x': case u'X': case u'b': case u'u': case u'c': case u'C': {
                JSValueConst v = take(had);
                int32_t value = 0;
                int tag = JS_VALUE_GET_TAG(v);
                bool none = !had || tag == JS_TAG_UNDEFINED || tag == JS_TAG_UNINITIALIZED;
                if (!none && JS_ToInt32(ctx, &value, v) < 0) {
                    drop_exception(ctx);
                    none = true;
                }
                if (none || value == INT32_MIN) {
                    append(out, "<NaN>");
                } else {
                    directive.push_back(u);
                    cap_directive_numbers(directive);
                    tool::ustring text;
                    text.format(directive.c_str(), value);
                    append(out, text.chars());
                }
                break;
            }
            case u'f': case u'g': case u'G': case u'e': case u'E': {
                double d = 0;
                if (JS_ToFloat64(ctx, &d, take(had)) < 0) {
                    drop_exception(ctx);
                    d = HUGE_VAL;
                }
                if (d == HUGE_VAL) {
                    append(out, "<NaN>");
                } else {
                    directive.push_back(u);
                    cap_directive_numbers(directive);
                    tool::ustring text;
                    text.format(directive.c_str(), d);
                    append(out, text.chars());
                }
                break;
            }
            case u'v':
            case u'V':
            case u'O': append(out, to_json_wstring(ctx, take(had), u == u'v' ? 0 : 2).chars()); break;
            default: // not a conversion: the directive stands as text
                directive.push_back(u);
                out += directive;
            }
            break;
        }
    }
    for (; next < args.length; ++next) {
        if (!out.empty()) out.push_back(u' ');
        append(out, to_wstring(ctx, args[next]).chars());
    }
    return tool::ustring(tool::wchars(out.data(), out.size()));
}

bool xcontext::log(unsigned severity, tool::slice<JSValue> args) const {
    tool::ustring text;
    if (args.length && JS_IsString(args[0])) {
        text = format(to_wstring(ctx, args[0]).chars(), args.sub(1));
    } else {
        std::u16string joined;
        for (size_t i = 0; i < args.length; ++i) {
            if (i) joined.push_back(u' ');
            append(joined, to_wstring(ctx, args[i]).chars());
        }
        text = tool::ustring(tool::wchars(joined.data(), joined.size()));
    }
    text += u'\n';
    // A context without a view of its own (a window-less script) offers its
    // lines to the console handler it installed, as a view offers its own.
    qjs::context* c = qjs::context::inst(ctx);
    if (c && !c->view_handle() && JS_IsFunction(ctx, c->console_output_handler.get()))
        c->output(script_subsystem, severity, text.chars());
    else
        line_out(pview(), severity, text.chars());
    return true;
}

tool::ustring xcontext::report_exception(JSValueConst e) const {
    qjs::context* c = qjs::context::inst(ctx);
    if (!c || !c->ctx) return tool::ustring(u"opeartion on already closed window");
    // A stopped page's calls all fail alike: its console told why once.
    if (c->stopped()) {
        if (JS_VALUE_GET_TAG(e) == JS_TAG_UNINITIALIZED) JS_FreeValue(ctx, JS_GetException(ctx));
        return {};
    }
    hvalue taken;
    if (JS_VALUE_GET_TAG(e) == JS_TAG_UNINITIALIZED) {
        taken = hvalue(JS_GetException(ctx));
        e = taken.get();
    }
    // An exception inside the handler must not come back to it.
    hvalue handler = std::move(c->unhandled_exception_handler);
    auto put_back = tool::scope_exit([&] {
        if (c->unhandled_exception_handler.is_nothing()) c->unhandled_exception_handler = std::move(handler);
    });
    if (JS_IsFunction(ctx, handler.get())) {
        JSValue arg = e;
        hvalue thrown;
        if (call_handler(*this, handler.get(), 1, &arg, &thrown)) return to_wstring(ctx, e);
        if (!thrown.is_nothing()) {
            taken = std::move(thrown);
            e = taken.get();
        }
    }
    ++c->uncaught_reports;
    tool::ustring text = to_wstring(ctx, e);
    tool::ustring stack = stack_of(*this, e);
    if (!stack.is_empty()) {
        text += u'\n';
        text += stack;
    }
    // The view's own output: a script console never receives reports.
    if (tool::handle<html::view> v = c->view_handle()) v->do_debug_print(script_subsystem, error_severity, text.chars());
    else tool::debug_print(script_subsystem, error_severity, text.chars());
    return text;
}

void xcontext::hold_promise_rejection(JSValueConst promise, JSValueConst reason) const {
    qjs::context* c = qjs::context::inst(ctx);
    if (!c || !c->ctx) return;
    hruntime* rt = hruntime::get(JS_GetRuntime(ctx));
    if (rt && rt->holding_rejections.index_of(ctx) < 0) rt->holding_rejections.push(ctx);
    c->held_rejections.push(qjs::context::held_rejection{hvalue(ctx, promise), hvalue(ctx, reason)});
    // The turn that reports it comes even when no job is left.
    if (html::view* v = c->pview()) v->request_idle();
}

void xcontext::forget_promise_rejection(JSValueConst promise) const {
    qjs::context* c = qjs::context::inst(ctx);
    if (!c) return;
    // From the newest: a handler comes mostly for the rejection just held
    // (an `await` a moment after the throw), so a long turn stays linear.
    auto& held = c->held_rejections;
    for (int i = held.size(); --i >= 0;)
        if (JS_VALUE_GET_PTR(held[i].promise.get()) == JS_VALUE_GET_PTR(promise)) {
            held.remove(i);
            return;
        }
}

void xcontext::report_promise_rejection(JSValueConst reason) const {
    qjs::context* c = qjs::context::inst(ctx);
    if (!c || !c->ctx) return;
    {
        hvalue handler = std::move(c->unhandled_exception_handler);
        auto put_back = tool::scope_exit([&] {
            if (c->unhandled_exception_handler.is_nothing()) c->unhandled_exception_handler = std::move(handler);
        });
        if (JS_IsFunction(ctx, handler.get())) {
            JSValue args[2] = {reason, JS_TRUE};
            hvalue thrown;
            if (call_handler(*this, handler.get(), 2, args, &thrown)) return;
            if (!thrown.is_nothing()) report_exception(thrown.get());
        }
    }
    // A window-less context reports to the process-wide output.
    tool::handle<html::view> v = c->view_handle();
    auto print = [&](tool::wchars text) {
        if (v) v->debug_print(script_subsystem, error_severity, text);
        else if (!c->pdoc()) tool::debug_print(script_subsystem, error_severity, text);
    };
    ++c->uncaught_reports;
    tool::ustring line(u"Unhandled rejection:");
    line += to_wstring(ctx, reason);
    line += u'\n';
    print(line.chars());
    tool::ustring stack = stack_of(*this, reason);
    if (!stack.is_empty()) {
        stack += u'\n';
        print(stack.chars());
    }
}

void context::output(unsigned subsystem, unsigned severity, tool::wchars text) {
    if (ctx && JS_IsFunction(ctx, console_output_handler.get())) {
        hvalue handler = console_output_handler; // the handler may replace itself
        JSValue args[3] = {JS_NewInt32(ctx, int32_t(subsystem)), JS_NewInt32(ctx, int32_t(severity)),
                           conv<tool::ustring>::wrap(ctx, text)};
        hvalue thrown;
        bool handled = call_handler(*this, handler.get(), 3, args, &thrown);
        JS_FreeValue(ctx, args[2]);
        if (handled) return;
        if (!thrown.is_nothing()) report_exception(thrown.get());
    }
    tool::handle<html::view> v = view_handle();
    html::view* to = v ? v.get() : html::view::get_current();
    if (to) to->debug_print(subsystem, severity, text);
    else tool::debug_print(subsystem, severity, text);
}

xconsole* xconsole::shared() {
    // note: kept to the end of the process on purpose.
    static xconsole* one = [] {
        auto* c = new xconsole();
        c->add_ref();
        return c;
    }();
    return one;
}

} // namespace qjs
