// What every document's context gets, in one fixed order: later classes may
// build on earlier ones (SVGElement on Element, the Window class on the
// unit classes), so the order is part of the contract.
#include <stdexcept>
#include "engine/xdomjs/bootstrap_context.h"
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/conv.h"
#include "engine/xdomjs/hruntime.h"
#include "engine/xdomjs/registration.h"
#include "engine/xdomjs/script_classes.h"
#include "engine/xdomjs/xconsole.h"
#include "engine/xdomjs/xview.h"
#include "storage/storage_module.h"
#include "tool/url.h"

namespace qjs {

namespace {

// Sets a global; a failure passes out of the context's construction.
void set_global(JSContext* ctx, JSValueConst global, JSAtom name, JSValue taken) {
    if (JS_IsException(taken) || JS_SetProperty(ctx, global, name, taken) < 0) {
        drop_exception(ctx);
        throw std::runtime_error("cannot set a global of the context");
    }
}

void set_global(JSContext* ctx, JSValueConst global, const char* name, JSValue taken) {
    hatom atom(JS_NewAtom(ctx, name));
    set_global(ctx, global, atom, taken);
}

// "console": every context's Console object wraps the one native console.
void set_console(JSContext* ctx, JSValueConst global) {
    if (!Console_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), Console_class_id)) return;
    JSValue console = JS_NewObjectClass(ctx, int(Console_class_id));
    if (!JS_IsException(console)) {
        xconsole* native = xconsole::shared();
        native->add_ref();
        JS_SetOpaque(console, native);
    }
    set_global(ctx, global, "console", console);
}

// The engine's big numbers and operator sets: BigFloat, BigFloatEnv,
// BigDecimal and Operators, with operator dispatch on. What they leave
// pending passes out of the context's construction; an exception pending
// before them is not theirs.
void init_bignum_intrinsics(JSContext* ctx) {
    bool pending = JS_HasException(ctx);
    JS_AddIntrinsicBigFloat(ctx);
    JS_AddIntrinsicBigDecimal(ctx);
    JS_AddIntrinsicOperators(ctx);
    JS_EnableBignumExt(ctx, 1);
    if (!pending && JS_HasException(ctx)) {
        drop_exception(ctx);
        throw std::runtime_error("cannot add the big numbers to the context");
    }
}

// The runtime's global variables as they are now; later ones do not reach
// the context.
void set_runtime_globals(JSContext* ctx, JSValueConst global) {
    hruntime& rt = *hruntime::get(JS_GetRuntime(ctx));
    for (int i = 0; i < rt.globals.size(); ++i)
        set_global(ctx, global, rt.globals.key(i), conv<tool::value>::wrap(ctx, rt.globals.value(i)));
}

} // namespace

void context::register_classes() {
    init_locale_functions();
    init_Node_class(*this);
    init_Element_class(*this);
    init_Iterator_class(*this);
    init_NodeIterator_class(*this);
    init_NodeList_class(*this);
    init_ElementList_class(*this);
    init_Style_class(*this);
    init_ElementState_class(*this);
    init_Document_class(*this);
    init_Event_class(*this);
    init_Graphics_class(*this);
    init_Length_class(*this);
    init_Angle_class(*this);
    init_Duration_class(*this);
    init_Asset_class(*this);
    init_Tokenizer_class(*this);
    init_Range_class(*this);
    init_Selection_class(*this);
    xconsole::init_class(ctx);
    xview::init_class(ctx);
    init_Request_class(*this);
    init_Response_class(*this);
    init_WebSocket_class(*this);
    init_ostrel_module(*this);
    init_path_module(*this);
    init_url_module(*this);
    init_process_module(*this);
    init_env_module(*this);
    init_URL_class(*this);
    init_Zip_class(*this);
    init_debug_module(*this);
    init_BJSON_class(*this);
    init_NativeFunctor_class(*this);
    init_Navigator_object(*this);
    init_Reactor_namespace(*this);
    init_CSS_namespace(*this);
    init_Clipboard_namespace(*this);
    init_Audio_class(*this);
    init_bignum_intrinsics(ctx);
    init_uv_module(ctx, "@sys");
    js_init_module_storage(ctx, "@storage");

    hvalue global(JS_GetGlobalObject(ctx));
    // "location": the document's URL as a URL object.
    if (html::document* d = pdoc()) {
        JSValue location = new_url(ctx, tool::url(d->url.chars()));
        if (!JS_IsUndefined(location)) set_global(ctx, global.get(), "location", location);
    }
    set_console(ctx, global.get());
    // "data": what the view kept for its next document; nothing keeps any
    // yet, so an empty object.
    set_global(ctx, global.get(), "data", JS_NewObject(ctx));
    function_list globals = Global_def();
    if (globals.count > 0) JS_SetPropertyFunctionList(ctx, global.get(), globals.entries, globals.count);
    JS_SetJSX(ctx, reactor_jsx);
    set_runtime_globals(ctx, global.get());
}

// A window-less context: no document classes, no graphics, no requests,
// no "location" or "data", and the window-less globals plus "application".
void context::register_window_less() {
    init_locale_functions();
    init_Iterator_class(*this);
    init_Length_class(*this);
    init_Angle_class(*this);
    init_Duration_class(*this);
    init_Asset_class(*this);
    xconsole::init_class(ctx);
    xview::init_class(ctx);
    init_ostrel_module(*this);
    init_path_module(*this);
    init_url_module(*this);
    init_process_module(*this);
    init_env_module(*this);
    init_URL_class(*this);
    init_Zip_class(*this);
    init_debug_module(*this);
    init_BJSON_class(*this);
    init_NativeFunctor_class(*this);
    init_Navigator_object(*this);
    init_Reactor_namespace(*this);
    init_bignum_intrinsics(ctx);
    init_uv_module(ctx, "@sys");
    js_init_module_storage(ctx, "@storage");

    hvalue global(JS_GetGlobalObject(ctx));
    set_console(ctx, global.get());
    function_list globals = WorkerGlobal_def();
    JS_SetPropertyFunctionList(ctx, global.get(), globals.entries, globals.count);
    JSValue application = JS_NewObject(ctx);
    if (!JS_IsException(application)) {
        function_list app = Application_def();
        JS_SetPropertyFunctionList(ctx, application, app.entries, app.count);
    }
    set_global(ctx, global.get(), "application", application);
    JS_SetJSX(ctx, reactor_jsx);
    set_runtime_globals(ctx, global.get());
}

} // namespace qjs
