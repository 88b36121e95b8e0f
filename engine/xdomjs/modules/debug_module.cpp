// "@debug": how a debugger's peer script (and any other script) watches and
// steers its own context: handlers for uncaught exceptions, console lines and
// arrived resources; breakpoints, stepping and the stopped frames; elements
// and values shown to a debugger (debug_inspect.h).
#include <iterator>
#include "engine/xdomjs/dom/collections.h"
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/modules/debug_inspect.h"
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/window/window_class.h"
#include "html/dom/document.h"

namespace qjs {

namespace {


// An element argument; absent, undefined or null is none.
html::element* element_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    JSValueConst v = arg(argc, argv, i);
    // Only undefined, which an omitted argument reads as, is answered here; null and everything
    // else go to the unwrap, so a wrong type fails there and not in the callers.
    return JS_IsUndefined(v) ? nullptr : conv<html::element*>::unwrap(ctx, v);
}

// The entry's body with the context behind the engine context; undefined
// without one. A script exception already pending passes through.
template <typename F> JSValue with_context(JSContext* ctx, F&& body) noexcept {
    return guarded(ctx, [&]() -> JSValue {
        context* c = context::inst(ctx);
        // A context object whose engine side is already null counts as no context, so a body can
        // use its ctx unchecked.
        if (!c || !c->ctx) return JS_UNDEFINED;
        try {
            // An exec_exception means the engine already holds the script error, so only the
            // marker goes back. Whatever else a body throws leaves this try and is left to
            // guarded.
            return body(*c);
        } catch (const exec_exception&) {
            return JS_EXCEPTION;
        }
    });
}

// Stores the handler in the slot and answers the one it held.
JSValue swap_handler(JSContext* ctx, hvalue& slot, JSValueConst handler) {
    // The old value is moved out before the slot is overwritten, and tearoff gives its reference
    // to the caller, who must return it to the script or free it. The new handler is only borrowed
    // from the arguments, so the slot takes a reference of its own.
    hvalue previous = std::move(slot);
    slot = hvalue(ctx, handler);
    return previous.tearoff();
}

// --- handlers ----------------------------------------------------------------

JSValue set_unhandled_exception_handler(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context& c) {
        // Called without an argument, this puts undefined in the slot. The script gets the former
        // handler back and can install it again later.
        return swap_handler(ctx, c.unhandled_exception_handler, arg(argc, argv, 0));
    });
}

// Whatever is installed, the context becomes its view's console; without a
// view the handler is only kept.
JSValue set_console_output_handler(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context& c) {
        // The console is the window's: its lines are the window's document's.
        tool::handle<html::view> v = c.view_handle();
        // Asked before the swap: no result is read, so a refusal can only leave as an exception,
        // and then both the slot and the view's output stay as they were.
        if (v) require_window_change(ctx, v.get());
        JSValue previous = swap_handler(ctx, c.console_output_handler, arg(argc, argv, 0));
        if (v) v->set_debug_output(&c);
        return previous;
    });
}

JSValue set_resource_arrival_handler(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context& c) {
        // swap_handler answers an owned reference. This entry returns true instead of the former
        // handler, so the reference has to be dropped here or it leaks.
        JS_FreeValue(ctx, swap_handler(ctx, c.resource_arrival_handler, arg(argc, argv, 0)));
        return JS_TRUE;
    });
}

// --- breakpoints ---------------------------------------------------------------

JSValue set_breakpoint_handler(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context& c) {
        JSValueConst peer = arg(argc, argv, 1);
        // The name is converted before the handler is installed: if the conversion throws, the
        // former handler and file stay in force. The test keeps an omitted argument away from the
        // conversion.
        tool::string file = JS_IsUndefined(peer) ? tool::string() : conv<tool::string>::unwrap(ctx, peer);
        c.set_breakpoint_handler(hvalue(ctx, arg(argc, argv, 0)), file);
        return JS_TRUE;
    });
}

// Items {filename, lineno}, in order; anything but an array clears them all.
JSValue set_breakpoints(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context& c) {
        tool::array<context::code_line> list;
        JSValueConst items = arg(argc, argv, 0);
        if (JS_IsArray(ctx, items) > 0) {
            xcontext xc(ctx);
            for (const hvalue& item : conv<tool::array<hvalue>>::unwrap(ctx, items)) {
                tool::string file = xc.get_prop_string(item.get(), "filename");
                int line = xc.get_prop_int(item.get(), "lineno", 0);
                list.push(context::code_line{hatom(ctx, file.c_str(), size_t(file.length())), line});
            }
        }
        // Handed over only after the whole array was read, so an item whose conversion throws
        // leaves the earlier breakpoints in place. A value that is no array arrives here as an
        // empty list.
        c.set_breakpoints(std::move(list));
        return JS_TRUE;
    });
}

// Levels count frames from the caller of these functions: level 0 is the
// function that asks (a breakpoint handler), 1 the one that called it or,
// inside a breakpoint handler, the stopped one.
JSValue frame_variables(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) -> JSValue {
        int level = conv<int>::unwrap(ctx, arg(argc, argv, 0));
        xcontext xc(ctx);
        // The added 1 skips the frame of this native function, which the engine counts as level 0.
        // Asked for level 1 inside a breakpoint handler, it reads engine level 2, the stopped
        // function.
        hvalue local(js_debugger_local_variables(ctx, level + 1));
        hvalue closure(js_debugger_closure_variables(ctx, level + 1));
        hvalue global(JS_GetGlobalObject(ctx));
        // Tested only once all three results have owners, so leaving here releases those that
        // succeeded.
        if (JS_IsException(local.raw()) || JS_IsException(closure.raw())) return JS_EXCEPTION;
        hvalue out(JS_NewObject(ctx));
        const char* names[] = {"local", "closure", "global"};
        // Local and closure variables are expanded at once. The global object goes out as a bare
        // description with a reference, as it can be large; the debugger fetches its properties
        // through sublimatedValueElements when it wants them.
        JSValue parts[] = {sublimate_value(xc, local.get(), true), sublimate_value(xc, closure.get(), true),
                           sublimate_value(xc, global.get(), false)};
        bool failed = false;
        // The loop does not stop at a failed part: defining a property takes over the value it is
        // given, so passing through all three leaves none to free.
        for (size_t i = 0; i < std::size(parts); ++i) {
            failed |= JS_IsException(parts[i]);
            JS_DefinePropertyValueStr(ctx, out.get(), names[i], parts[i], JS_PROP_C_W_E);
        }
        return failed ? JS_EXCEPTION : out.tearoff();
    });
}

JSValue call_stack_at(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) -> JSValue {
        int level = conv<int>::unwrap(ctx, arg(argc, argv, 0));
        // Level -1 would become engine level 0 below and describe this native function itself.
        if (level < 0) return JS_UNDEFINED;
        JSCallStackItem item{};
        // Zeroed engine values would read as the number 0; undefined stands for a missing name if
        // the engine leaves a field alone.
        item.function_name = item.file_name = JS_UNDEFINED;
        // The engine answers how many frames it walked: more than the level
        // when that frame exists.
        if (JS_GetCallStackItem(ctx, level + 1, &item) <= level + 1) return JS_UNDEFINED;
        // Reached only when the engine walked at least level + 2 frames: level 0 needs a count of
        // 2, this function's frame and its caller's. The two values are owned from here on and
        // released on return.
        hvalue name(item.function_name), file(item.file_name);
        hvalue out(JS_NewObject(ctx));
        JS_DefinePropertyValueStr(ctx, out.get(), "isNative", JS_NewBool(ctx, item.is_native), JS_PROP_C_W_E);
        // Defining the property consumes one reference and the owner releases its own later, hence
        // the copy.
        JS_DefinePropertyValueStr(ctx, out.get(), "functionName", name.copy(), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, out.get(), "functionLineNo", JS_NewInt32(ctx, item.function_line_no),
                                  JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, out.get(), "fileName", file.copy(), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, out.get(), "lineNo", JS_NewInt32(ctx, item.line_no), JS_PROP_C_W_E);
        return out.tearoff();
    });
}

// --- elements ----------------------------------------------------------------

JSValue get_element_by_uid(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    tool::ustring uid;
    // Runs outside with_context because text_arg reports failure by its result, with the script
    // error already set.
    if (!text_arg(ctx, argc, argv, 0, uid)) return JS_EXCEPTION;
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        return conv<tool::handle<html::element>>::wrap(ctx, element_by_selector(xc, uid.chars()));
    });
}

JSValue element_nodes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) -> JSValue {
        JSValueConst el = arg(argc, argv, 0);
        // The pointer only tells whether there is an element; the list is made from the script
        // value itself.
        if (!element_arg(ctx, argc, argv, 0)) return JS_NULL;
        return content_list(ctx, el, ElementList_class_id);
    });
}

JSValue node_parent(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        // Unwrapped as a node, so the argument need not be an element.
        return debug_get_node_parent(xc, conv<html::node*>::unwrap(ctx, arg(argc, argv, 0)));
    });
}

JSValue get_uid_of_element(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        // The context is passed so that the path starts where getElementByUID will look it up for
        // the same script. No element gives an empty text.
        tool::ustring uid = element_selector(element_arg(ctx, argc, argv, 0), ctx);
        return conv<tool::ustring>::wrap(ctx, uid.chars());
    });
}

JSValue highlight_element(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context& c) {
        html::element* el = element_arg(ctx, argc, argv, 0);
        tool::handle<html::view> v = c.view_handle();
        // Without a view the answer is false and nothing is highlighted.
        return JS_NewBool(ctx, v && v->set_highlighted(el));
    });
}

JSValue highlighted_element(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return with_context(ctx, [&](context& c) {
        tool::handle<html::view> v = c.view_handle();
        return conv<tool::handle<html::element>>::wrap(ctx, tool::handle<html::element>(v ? v->get_highlighted() : nullptr));
    });
}

JSValue get_style_rules_of_element(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        // The handle holds the element while its rules are collected.
        tool::handle<html::element> el(element_arg(ctx, argc, argv, 0));
        return debug_get_style_rules(xc, el);
    });
}

// The frame element that shows the document, else the view.
JSValue container_id(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return with_context(ctx, [&](context& c) {
        // Starts with the view; a document shown in a frame replaces it with its frame element.
        const void* container = c.pview();
        if (html::document* d = c.pdoc())
            if (html::element* frame = d->parent_element()) container = frame;
        // A big int, because script numbers are exact only up to 2^53 and an address may need more
        // bits. It serves for comparing containers and keeps none of them alive.
        return JS_NewBigInt64(ctx, int64_t(reinterpret_cast<uintptr_t>(container)));
    });
}

// --- values ------------------------------------------------------------------

JSValue object_kind(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        return xc.new_string(xc.value_type(arg(argc, argv, 0)).chars());
    });
}

JSValue sublimated_value(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        // An omitted second argument is undefined and so means no expansion; the comparison also
        // counts a failed conversion, -1, as false.
        return sublimate_value(xc, arg(argc, argv, 0), JS_ToBool(ctx, arg(argc, argv, 1)) > 0);
    });
}

JSValue sublimated_value_elements(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        // A missing or undefined reference becomes 0 without a conversion, and the table lookup
        // decides what that yields.
        int64_t reference = argc > 0 && !JS_IsUndefined(argv[0]) ? to_int64(ctx, argv[0]) : 0;
        return sublimated_elements(xc, reference);
    });
}

JSValue sublimated_print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return with_context(ctx, [&](context&) {
        xcontext xc(ctx);
        // The console values come as one array in the first argument, not spread over several.
        return debug_sublimated_print(xc, hvalue(ctx, arg(argc, argv, 0)));
    });
}

tool::slice<JSCFunctionListEntry> Debug_def() {
    // Static because the returned slice points into the array. Both spellings of the exception
    // handler's setter lead to the same function and slot, so scripts may use either.
    static const JSCFunctionListEntry entries[] = {
        method("setUnhandledExeceptionHandler", 1, set_unhandled_exception_handler),
        method("setUnhandledExceptionHandler", 1, set_unhandled_exception_handler),
        method("setConsoleOutputHandler", 1, set_console_output_handler),
        method("setResourceArrivalHandler", 1, set_resource_arrival_handler),
        method("setBreakpointHandler", 2, set_breakpoint_handler),
        method("setBreakpoints", 1, set_breakpoints),
        method("getElementByUID", 1, get_element_by_uid),
        method("elementNodes", 1, element_nodes),
        method("nodeParent", 1, node_parent),
        method("getUIDofElement", 1, get_uid_of_element),
        method("highlightElement", 1, highlight_element),
        method("highlightedElement", 0, highlighted_element),
        method("getStyleRulesOfElement", 1, get_style_rules_of_element),
        method("containerId", 0, container_id),
        method("objectKind", 1, object_kind),
        method("sublimatedValue", 2, sublimated_value),
        method("sublimatedValueElements", 1, sublimated_value_elements),
        method("sublimatedPrint", 1, sublimated_print),
        method("frameVariables", 1, frame_variables),
        method("callStackAt", 1, call_stack_at),
    };
    return tool::slice<JSCFunctionListEntry>(entries, std::size(entries));
}

int init_debug_exports(JSContext* ctx, JSModuleDef* m) {
    tool::slice<JSCFunctionListEntry> def = Debug_def();
    return JS_SetModuleExportList(ctx, m, def.start, int(def.length));
}

} // namespace

// The same table is used here and in init_debug_exports: the engine takes a value only for an
// export name declared beforehand, so the two must not drift apart.
void init_debug_module(context& cx) { new_native_module(cx.ctx, "@debug", init_debug_exports, Debug_def(), {}); }

} // namespace qjs
