// The "@sys" module: made with every script context. Its exports follow the
// runtime features of the context (1 files, 2 sockets, 8 system information
// and child processes): an area the context may not use keeps its names, but
// every function in it refuses, naming the feature, so a script learns why.
#include <cstring>
// The engine's headers before the event loop's: the terminal header it pulls in
// defines macros (VMIN) that are length unit names there.
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/modules/uv/sys.h"
#include "html/dom/trust.h"

namespace {

// The feature the area being set up lacks; 0 while it may be used.
thread_local int refusing = 0;

JSValue refuse(JSContext* ctx, JSValueConst, int, JSValueConst*, int feature) {
    return JS_ThrowTypeError(ctx, "%s", html::feature_refusal(feature));
}

// The value with every function in it, its own members' too (fs.sync), turned
// into one that refuses; other values are kept. Takes the reference.
JSValue disarmed(JSContext* ctx, JSValue v, int feature, int depth = 0) {
    if (!JS_IsObject(v)) return v;
    const bool function = JS_IsFunction(ctx, v);
    JSValue out;
    if (function) {
        const char* name = nullptr;
        JSValue n = JS_GetPropertyStr(ctx, v, "name");
        if (JS_IsString(n)) name = JS_ToCString(ctx, n);
        out = JS_NewCFunctionMagic(ctx, refuse, name ? name : "", 0, JS_CFUNC_constructor_or_func_magic, feature);
        JS_FreeCString(ctx, name);
        JS_FreeValue(ctx, n);
    } else {
        out = JS_NewObject(ctx);
    }
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (!JS_IsException(out) && depth < 4 &&
        JS_GetOwnPropertyNames(ctx, &props, &count, v, JS_GPN_STRING_MASK) == 0) {
        for (uint32_t i = 0; i < count; ++i) {
            JSAtom a = props[i].atom;
            const char* key = JS_AtomToCString(ctx, a);
            const bool own_part = function && key &&
                                  (!strcmp(key, "name") || !strcmp(key, "length") || !strcmp(key, "prototype"));
            JS_FreeCString(ctx, key);
            if (!own_part) {
                JSValue member = JS_GetProperty(ctx, v, a);
                if (JS_IsException(member)) JS_FreeValue(ctx, JS_GetException(ctx));
                else JS_DefinePropertyValue(ctx, out, a, disarmed(ctx, member, feature, depth + 1), JS_PROP_C_W_E);
            }
            JS_FreeAtom(ctx, a);
        }
        js_free(ctx, props);
    }
    JS_FreeValue(ctx, v);
    return out;
}

struct area {
    int feature;
    int (*init)(JSContext*, JSModuleDef*);
};
const area areas[] = {
    {html::FEATURE_SOCKETS, tjs_mod_dns_init},    {html::FEATURE_SOCKETS, tjs_mod_streams_init},
    {html::FEATURE_SOCKETS, tjs_mod_udp_init},    {html::FEATURE_FILES, tjs_mod_fs_init},
    {html::FEATURE_SYSTEM, tjs_mod_misc_init},    {html::FEATURE_SYSTEM, tjs_mod_process_init},
};

int init_exports(JSContext* ctx, JSModuleDef* m) {
    if (tjs_mod_error_init(ctx, m)) return -1;
    const int features = qjs::features_of(ctx);
    for (const area& a : areas) {
        refusing = (features & a.feature) ? 0 : a.feature;
        const int failed = a.init(ctx, m);
        refusing = 0;
        if (failed) return -1;
    }
    return 0;
}

} // namespace

int tjs_set_export(JSContext* ctx, JSModuleDef* m, const char* name, JSValue value) {
    if (refusing) value = disarmed(ctx, value, refusing);
    return JS_SetModuleExport(ctx, m, name, value);
}

JSModuleDef* init_uv_module(JSContext* ctx, const char* name) {
    JSModuleDef* m = JS_NewCModule(ctx, name, init_exports);
    if (!m) return nullptr;
    tjs_mod_error_export(ctx, m);
    tjs_mod_dns_export(ctx, m);
    tjs_mod_streams_export(ctx, m);
    tjs_mod_udp_export(ctx, m);
    tjs_mod_fs_export(ctx, m);
    tjs_mod_misc_export(ctx, m);
    tjs_mod_process_export(ctx, m);
    return m;
}
