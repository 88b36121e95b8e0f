// What every document's context gets, in one fixed order: later classes may
// build on earlier ones (SVGElement on Element, the Window class on the
// unit classes), so the order is part of the contract.
#include <stdexcept>
#include "engine/xdomjs/runtime/bootstrap_context.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xconsole.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/trust.h"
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

// Which contexts a registration serves: a window-less context gets no
// document classes, no graphics and no requests; a document not of this
// machine gets none of the modules that reach the machine, the runtime's
// debugger or the user's storage.
enum class reach : uint8_t { windowed, every, local };

struct registration {
    void (*add)(context& c);
    reach where;
};

// The registrations of every context in their one order.
const registration registrations[] = {
    {[](context& c) { c.init_locale_functions(); }, reach::every},
    {init_Node_class, reach::windowed},
    {init_Element_class, reach::windowed},
    {init_Iterator_class, reach::every},
    {init_NodeIterator_class, reach::windowed},
    {init_NodeList_class, reach::windowed},
    {init_ElementList_class, reach::windowed},
    {init_Style_class, reach::windowed},
    {init_ElementState_class, reach::windowed},
    {init_Document_class, reach::windowed},
    {init_Event_class, reach::windowed},
    {init_Graphics_class, reach::windowed},
    {init_Length_class, reach::every},
    {init_Angle_class, reach::every},
    {init_Duration_class, reach::every},
    {init_Asset_class, reach::every},
    {init_Tokenizer_class, reach::windowed},
    {init_Range_class, reach::windowed},
    {[](context& c) { init_Selection_class(c); }, reach::windowed},
    {[](context& c) { xconsole::init_class(c.ctx); }, reach::every},
    {[](context& c) { xview::init_class(c.ctx); }, reach::every},
    {init_Request_class, reach::windowed},
    {init_Response_class, reach::windowed},
    {init_WebSocket_class, reach::windowed},
    {init_ostrel_module, reach::every},
    {init_path_module, reach::every},
    {init_url_module, reach::every},
    {init_process_module, reach::local},
    {init_env_module, reach::local},
    {init_URL_class, reach::every},
    {init_Zip_class, reach::every},
    {init_debug_module, reach::local},
    {init_BJSON_class, reach::every},
    {init_NativeFunctor_class, reach::every},
    {init_Navigator_object, reach::every},
    {init_Reactor_namespace, reach::every},
    {init_CSS_namespace, reach::windowed},
    {init_Clipboard_namespace, reach::windowed},
    {init_Audio_class, reach::windowed},
    {[](context& c) { init_bignum_intrinsics(c.ctx); }, reach::every},
    {[](context& c) { init_uv_module(c.ctx, "@sys"); }, reach::local},
    {[](context& c) { js_init_module_storage(c.ctx, "@storage"); }, reach::local},
};

void register_all(context& c, bool windowed) {
    for (const registration& r : registrations)
        if (r.where == reach::local ? !c.web : windowed || r.where == reach::every) r.add(c);
}

// The host's global assets ("zelto" of the shell) are the host's powers:
// only documents of the window's own trust get them.
bool gets_host_globals(context& c) {
    html::view* v = c.pview();
    return !c.web && !html::of_lower_trust(c.pdoc(), v ? v->doc() : nullptr);
}

} // namespace

void context::register_classes() {
    register_all(*this, true);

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
    if (gets_host_globals(*this)) set_runtime_globals(ctx, global.get());
    if (web) keep_listed(ctx);
}

// A window-less context: no document classes, no graphics, no requests,
// no "location" or "data", and the window-less globals plus "application".
void context::register_window_less() {
    register_all(*this, false);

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
