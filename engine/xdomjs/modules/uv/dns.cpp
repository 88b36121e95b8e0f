// The "dns" object of "@sys": getaddrinfo through libuv's thread pool and
// the address-information flags.
#include <netdb.h>
#include <iterator>
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

namespace {

// A lookup runs in two halves joined by a request on the heap. dns_getaddrinfo turns script
// arguments into a node, service and hints, hands them to libuv and returns a promise.
// getaddrinfo_cb later settles that promise with the array new_entries builds, or with an error
// object. Once uv_getaddrinfo has accepted the request, the callback frees it; until then the
// starting function must.
struct dns_request {
    uv_getaddrinfo_t req;
    JSContext* ctx;
    promise_record result;
};

JSValue new_entries(JSContext* ctx, const addrinfo* list) {
    JSValue out = JS_NewArray(ctx);
    if (JS_IsException(out)) return out;
    uint32_t n = 0;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        // A skipped entry does not advance n, so the array has no holes: address, none, address
        // gives indexes 0 and 1.
        if (!ai->ai_addr) continue;
        JSValue item = JS_NewObjectProto(ctx, JS_NULL);
        if (JS_IsException(item)) {
            // The array is still owned here, and freeing it also releases the items already stored
            // in it.
            JS_FreeValue(ctx, out);
            return item;
        }
        JS_DefinePropertyValueStr(ctx, item, "addr", tjs_addr2obj(ctx, ai->ai_addr), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, item, "socktype", JS_NewInt32(ctx, ai->ai_socktype), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, item, "protocol", JS_NewInt32(ctx, ai->ai_protocol), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, item, "canonname",
                                  ai->ai_canonname ? JS_NewString(ctx, ai->ai_canonname) : JS_UNDEFINED,
                                  JS_PROP_C_W_E);
        // Defining the property takes over item, so it is not freed here.
        JS_DefinePropertyValueUint32(ctx, out, n++, item, JS_PROP_C_W_E);
    }
    return out;
}

void getaddrinfo_cb(uv_getaddrinfo_t* req, int status, addrinfo* res) {
    auto* r = static_cast<dns_request*>(req->data);
    JSContext* ctx = r->ctx;
    JSValue arg = status != 0 ? tjs_new_error(ctx, status) : new_entries(ctx, res);
    bool failed = status != 0;
    // Building either value can itself fail; the pending exception is then taken off the context
    // and becomes the rejection reason.
    if (JS_IsException(arg)) {
        failed = true;
        arg = JS_GetException(ctx);
    }
    TJS_SettlePromise(ctx, &r->result, failed, 1, &arg);
    // Must come after new_entries has walked the list. On failure res is null, which
    // uv_freeaddrinfo accepts.
    uv_freeaddrinfo(res);
    js_free(ctx, r);
}

// The hint's property as a 32-bit integer when it is not undefined.
int hint(JSContext* ctx, JSValueConst hints, const char* name, int& out) {
    // Returns 0 on success and nonzero with an exception pending. An undefined property leaves out
    // alone, so {family: 2} keeps the other three hints at zero.
    JSValue v = JS_GetPropertyStr(ctx, hints, name);
    int rc = JS_IsException(v) ? -1 : JS_IsUndefined(v) ? 0 : JS_ToInt32(ctx, &out, v);
    JS_FreeValue(ctx, v);
    return rc;
}

JSValue dns_getaddrinfo(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    addrinfo hints{};
    const char* service = nullptr;
    JSValueConst h = argc > 1 ? argv[1] : JS_UNDEFINED;
    if (JS_IsObject(h)) {
        if (hint(ctx, h, "family", hints.ai_family) || hint(ctx, h, "socktype", hints.ai_socktype) ||
            hint(ctx, h, "protocol", hints.ai_protocol) || hint(ctx, h, "flags", hints.ai_flags))
            return JS_EXCEPTION;
        JSValue v = JS_GetPropertyStr(ctx, h, "service");
        if (JS_IsException(v)) return v;
        if (!JS_IsUndefined(v)) service = JS_ToCString(ctx, v);
        // A null service is normal when the property is absent, so only a conversion that was
        // tried and failed counts as an error.
        bool failed = !JS_IsUndefined(v) && !service;
        JS_FreeValue(ctx, v);
        if (failed) return JS_EXCEPTION;
    }
    const char* node = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
    // If the node's conversion or this allocation fails, r is null and promise stays JS_EXCEPTION,
    // with the cause already pending.
    auto* r = node ? static_cast<dns_request*>(js_mallocz(ctx, sizeof(dns_request))) : nullptr;
    JSValue promise = JS_EXCEPTION;
    if (r) {
        r->ctx = ctx;
        r->req.data = r;
        promise = TJS_InitPromise(ctx, &r->result);
    }
    if (r && !JS_IsException(promise)) {
        // libuv copies node, service and hints before returning, so the locals and C strings may
        // go while the lookup is running. A nonzero rc means the callback will not run, so
        // everything is released here.
        int rc = uv_getaddrinfo(tjs_get_loop(), &r->req, getaddrinfo_cb, node, service, &hints);
        if (rc != 0) {
            JS_FreeValue(ctx, promise);
            TJS_FreePromise(ctx, &r->result);
            js_free(ctx, r);
            promise = tjs_throw_errno(ctx, rc);
        }
    } else if (r) {
        js_free(ctx, r);
    }
    if (node) JS_FreeCString(ctx, node);
    if (service) JS_FreeCString(ctx, service);
    return promise;
}

// The flag values come from the platform's netdb.h and differ between systems, so scripts should
// use the names.
const JSCFunctionListEntry dns_members[] = {
    JS_CFUNC_DEF("getaddrinfo", 2, dns_getaddrinfo),
    JS_PROP_INT32_DEF("AI_PASSIVE", AI_PASSIVE, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_CANONNAME", AI_CANONNAME, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_NUMERICHOST", AI_NUMERICHOST, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_V4MAPPED", AI_V4MAPPED, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_ALL", AI_ALL, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_ADDRCONFIG", AI_ADDRCONFIG, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_NUMERICSERV", AI_NUMERICSERV, JS_PROP_CONFIGURABLE),
};

} // namespace

int tjs_mod_dns_export(JSContext* ctx, JSModuleDef* m) { return JS_AddModuleExport(ctx, m, "dns"); }

int tjs_mod_dns_init(JSContext* ctx, JSModuleDef* m) {
    JSValue dns = JS_NewObject(ctx);
    if (JS_IsException(dns)) return -1;
    JS_SetPropertyFunctionList(ctx, dns, dns_members, int(std::size(dns_members)));
    return tjs_set_export(ctx, m, "dns", dns);
}
