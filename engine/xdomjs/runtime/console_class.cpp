// The script console: log, info, warn and error write a line to the debug
// output at their severity, print and out raw lines to the view's direct
// output, assert throws an assertion error with a message built from its
// arguments. The methods use no native record, so they work the same on any
// object.
#include <iterator>
#include <string>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/xconsole.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/view/view.h"
#include "tool/debug.h"

namespace qjs {

JSClassID Console_class_id;

namespace {

constexpr unsigned script_subsystem = 3;

// The view's direct output: the host's window output, else the process-wide
// one. Without a view of its own the context writes through the thread's
// current view, else to the process-wide output, as console lines do.
void direct_out(const xcontext& xc, unsigned subsystem, unsigned severity, tool::wchars text) {
    html::view* v = xc.pview();
    if (!v) v = html::view::get_current();
    if (v) v->do_debug_print(subsystem, severity, text);
    else tool::debug_print(subsystem, severity, text);
}

void append(std::u16string& out, tool::wchars s) { out.append(s.start ? s.start : u"", s.length); }
void append(std::string& out, const tool::string& s) { out.append(s.c_str(), s.length()); }

template <unsigned Severity> JSValue log_at(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext(ctx).log(Severity, tool::slice<JSValue>(argv, size_t(argc)));
        return JS_UNDEFINED;
    });
}

// The arguments' texts, a comma before each when the text so far is not
// empty.
JSValue print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        std::u16string text;
        for (int i = 0; i < argc; ++i) {
            if (!text.empty()) text.push_back(u',');
            append(text, to_wstring(ctx, argv[i]).chars());
        }
        text.push_back(u'\n');
        direct_out(xcontext(ctx), script_subsystem, 0, tool::wchars(text.data(), text.size()));
        return JS_TRUE;
    });
}

// (subsystem, severity, [format, ...args] or [...items]).
JSValue out(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        JSValueConst none = JS_UNDEFINED;
        int subsystem = conv<int>::unwrap(ctx, argc > 0 ? argv[0] : none);
        int severity = conv<int>::unwrap(ctx, argc > 1 ? argv[1] : none);
        tool::array<hvalue> items;
        try {
            items = conv<tool::array<hvalue>>::unwrap(ctx, argc > 2 ? argv[2] : none);
        } catch (const exec_exception&) {
            return JS_EXCEPTION;
        }
        xcontext xc(ctx);
        tool::array<JSValue> values;
        values.reserve(size_t(items.size()));
        for (const hvalue& item : items) values.push(item.get());
        std::u16string text;
        if (values.size() >= 2 && JS_IsString(values[0])) {
            append(text, xc.format(to_wstring(ctx, values[0]).chars(), values.items().sub(1)).chars());
        } else {
            for (JSValue v : values) {
                if (!text.empty()) text.push_back(u' ');
                append(text, to_wstring(ctx, v).chars());
            }
        }
        text.push_back(u'\n');
        direct_out(xc, unsigned(subsystem), unsigned(severity), tool::wchars(text.data(), text.size()));
        return JS_TRUE;
    });
}

// "{name: value, ... }" of the object's own enumerable properties.
std::string object_text(JSContext* ctx, JSValueConst obj) {
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &props, &count, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
        throw exec_exception();
    std::string text("{");
    for (uint32_t i = 0; i < count; ++i) {
        if (i) text += ", ";
        hvalue name(JS_AtomToString(ctx, props[i].atom));
        append(text, conv<tool::string>::unwrap(ctx, name.raw()));
        text += ": ";
        hvalue value(JS_GetProperty(ctx, obj, props[i].atom));
        if (JS_IsException(value.raw())) {
            drop_exception(ctx);
            text += "[object]"; // as for a value that does not convert
        } else {
            append(text, conv<tool::string>::unwrap(ctx, value.get()));
        }
    }
    js_free_prop_enum(ctx, props, count);
    return text + " }";
}

JSValue assert_(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        if (argc < 2 || JS_ToBool(ctx, argv[0]) > 0) return JS_UNDEFINED;
        std::string message;
        JSValueConst first = argv[1];
        if (JS_IsObject(first)) {
            try {
                message = object_text(ctx, first);
            } catch (const exec_exception&) {
                return JS_EXCEPTION;
            }
        } else if (JS_IsString(first)) {
            tool::ustring text =
                xcontext(ctx).format(to_wstring(ctx, first).chars(), tool::slice<JSValue>(argv + 2, size_t(argc - 2)));
            append(message, tool::string(text.chars()));
        } else {
            for (int i = 1; i < argc; ++i) {
                if (i > 1) message += ", ";
                append(message, conv<tool::string>::unwrap(ctx, argv[i]));
            }
        }
        throw om::assertion_error(message.c_str());
    });
}

void console_finalizer(JSRuntime*, JSValue v) {
    if (auto* c = static_cast<xconsole*>(JS_GetOpaque(v, Console_class_id))) c->release();
}

member_table Console_def() {
    static const JSCFunctionListEntry entries[] = {
        method("log", 1, log_at<0>),   method("warn", 1, log_at<1>), method("info", 1, log_at<0>),
        method("error", 1, log_at<2>), method("print", 1, print),    method("out", 3, out),
        method("assert", 2, assert_),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

void xconsole::init_class(JSContext* ctx) {
    // The constructor stays out of the global object: scripts reach the
    // class only through the global "console".
    register_class(ctx, {"Console", &Console_class_id, console_finalizer, Console_def(), {}, 0,
                         construct_empty<&Console_class_id>, -1});
}

} // namespace qjs
