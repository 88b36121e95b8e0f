// What the areas of "@sys" share: promise records, owned byte buffers,
// socket-address conversion and diagnostics.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/xdomjs/modules/uv/sys.h"
#include "engine/xdomjs/runtime/class_table.h"

// Does the promise, buffer, address and handle-lifetime work that the libuv classes share. A
// promise_record holds references to a promise and its two resolving functions; p being undefined
// means that nothing is pending, and settling releases all three. TJS_InitPromise fills the record
// and gives the caller a second reference to hand to the script. A handle record is freed only
// after two events, in either order: libuv's close callback and the script object's finalizer.
JSValue TJS_InitPromise(JSContext* ctx, promise_record* r) {
    JSValue p = JS_NewPromiseCapability(ctx, r->rfuncs);
    if (JS_IsException(p)) return JS_EXCEPTION;
    r->p = JS_DupValue(ctx, p);
    return p;
}

bool TJS_IsPromisePending(JSContext*, promise_record* r) { return !JS_IsUndefined(r->p); }

// Index 0 of rfuncs resolves, index 1 rejects. The values in argv are used up here, so callers
// must not free them. Afterwards the record is no longer pending and can take a new promise.
void TJS_SettlePromise(JSContext* ctx, promise_record* r, bool reject, int argc, JSValue* argv) {
    JSValue ret = JS_Call(ctx, r->rfuncs[reject ? 1 : 0], JS_UNDEFINED, argc, argv);
    for (int i = 0; i < argc; ++i) JS_FreeValue(ctx, argv[i]);
    JS_FreeValue(ctx, ret);
    TJS_FreePromise(ctx, r);
    TJS_ClearPromise(ctx, r);
}

void TJS_ResolvePromise(JSContext* ctx, promise_record* r, int argc, JSValue* argv) {
    TJS_SettlePromise(ctx, r, false, argc, argv);
}

void TJS_RejectPromise(JSContext* ctx, promise_record* r, int argc, JSValue* argv) {
    TJS_SettlePromise(ctx, r, true, argc, argv);
}

// Overwrites without releasing, so it is for records that hold no references, such as freshly
// allocated memory.
void TJS_ClearPromise(JSContext*, promise_record* r) {
    r->p = JS_UNDEFINED;
    r->rfuncs[0] = r->rfuncs[1] = JS_UNDEFINED;
}

void TJS_FreePromise(JSContext* ctx, promise_record* r) { TJS_FreePromiseRT(JS_GetRuntime(ctx), r); }

// Releases without settling, so a script still awaiting the promise gets no answer. It takes a
// runtime because finalizers have no context, and resets the fields so that a second call does
// nothing.
void TJS_FreePromiseRT(JSRuntime* rt, promise_record* r) {
    JS_FreeValueRT(rt, r->rfuncs[0]);
    JS_FreeValueRT(rt, r->rfuncs[1]);
    JS_FreeValueRT(rt, r->p);
    r->p = r->rfuncs[0] = r->rfuncs[1] = JS_UNDEFINED;
}

void TJS_MarkPromise(JSRuntime* rt, promise_record* r, JS_MarkFunc* mark) {
    JS_MarkValue(rt, r->p, mark);
    JS_MarkValue(rt, r->rfuncs[0], mark);
    JS_MarkValue(rt, r->rfuncs[1], mark);
}

namespace {

JSValue new_settled_promise(JSContext* ctx, bool reject, int argc, JSValue* argv) {
    promise_record r;
    JSValue p = TJS_InitPromise(ctx, &r);
    if (JS_IsException(p)) {
        for (int i = 0; i < argc; ++i) JS_FreeValue(ctx, argv[i]);
        return p;
    }
    TJS_SettlePromise(ctx, &r, reject, argc, argv);
    return p;
}

void free_owned_buffer(JSRuntime* rt, void*, void* ptr) { js_free_rt(rt, ptr); }

} // namespace

JSValue TJS_NewResolvedPromise(JSContext* ctx, int argc, JSValue* argv) {
    return new_settled_promise(ctx, false, argc, argv);
}

JSValue TJS_NewRejectedPromise(JSContext* ctx, int argc, JSValue* argv) {
    return new_settled_promise(ctx, true, argc, argv);
}

// Despite the name, the result is an ArrayBuffer. data must come from js_malloc, as js_free_rt
// releases it; when an exception is returned, data still belongs to the caller.
JSValue TJS_NewUint8Array(JSContext* ctx, uint8_t* data, size_t size) {
    return JS_NewArrayBuffer(ctx, data, size, free_owned_buffer, nullptr, false);
}

int tjs_obj2addr(JSContext* ctx, JSValueConst obj, struct sockaddr_storage* ss) {
    JSValue ip_value = JS_GetPropertyStr(ctx, obj, "ip");
    const char* ip = JS_ToCString(ctx, ip_value);
    JS_FreeValue(ctx, ip_value);
    if (!ip) return -1;
    JSValue port_value = JS_GetPropertyStr(ctx, obj, "port");
    int32_t port = 0;
    int failed = JS_ToInt32(ctx, &port, port_value);
    JS_FreeValue(ctx, port_value);
    if (failed) {
        JS_FreeCString(ctx, ip);
        return -1;
    }
    std::memset(ss, 0, sizeof *ss);
    // IPv4 is tried first: "::1" fails there, and the IPv6 parser then overwrites the result. Text
    // that fits neither, such as the "undefined" of a missing ip, throws UV_EAFNOSUPPORT.
    int rc = uv_ip4_addr(ip, port, reinterpret_cast<sockaddr_in*>(ss));
    if (rc != 0) rc = uv_ip6_addr(ip, port, reinterpret_cast<sockaddr_in6*>(ss));
    JS_FreeCString(ctx, ip);
    if (rc != 0) {
        tjs_throw_errno(ctx, UV_EAFNOSUPPORT);
        return -1;
    }
    if (ss->ss_family == AF_INET6) {
        // A scope written after "%" is not part of what the object asks for.
        auto* a6 = reinterpret_cast<sockaddr_in6*>(ss);
        a6->sin6_flowinfo = 0;
        a6->sin6_scope_id = 0;
    }
    return 0;
}

JSValue tjs_addr2obj(JSContext* ctx, const struct sockaddr* sa) {
    char text[47];
    const int flags = JS_PROP_C_W_E;
    if (sa->sa_family == AF_INET) {
        auto* a4 = reinterpret_cast<const sockaddr_in*>(sa);
        uv_ip4_name(a4, text, sizeof text);
        JSValue obj = JS_NewObject(ctx);
        JS_DefinePropertyValueStr(ctx, obj, "family", JS_NewInt32(ctx, AF_INET), flags);
        JS_DefinePropertyValueStr(ctx, obj, "ip", JS_NewString(ctx, text), flags);
        JS_DefinePropertyValueStr(ctx, obj, "port", JS_NewInt32(ctx, ntohs(a4->sin_port)), flags);
        return obj;
    }
    if (sa->sa_family == AF_INET6) {
        auto* a6 = reinterpret_cast<const sockaddr_in6*>(sa);
        uv_ip6_name(a6, text, sizeof text);
        JSValue obj = JS_NewObject(ctx);
        JS_DefinePropertyValueStr(ctx, obj, "family", JS_NewInt32(ctx, AF_INET6), flags);
        JS_DefinePropertyValueStr(ctx, obj, "ip", JS_NewString(ctx, text), flags);
        JS_DefinePropertyValueStr(ctx, obj, "port", JS_NewInt32(ctx, ntohs(a6->sin6_port)), flags);
        JS_DefinePropertyValueStr(ctx, obj, "flowinfo", JS_NewUint32(ctx, ntohl(a6->sin6_flowinfo)), flags);
        // Unlike flowinfo, the scope id is kept in host order and needs no conversion.
        JS_DefinePropertyValueStr(ctx, obj, "scopeId", JS_NewUint32(ctx, a6->sin6_scope_id), flags);
        return obj;
    }
    return JS_UNDEFINED;
}

// A file_line of "a.cpp:10" and a function "f" print as "a.cpp:10:f: Assertion"; an empty function
// also drops its colon.
void tjs_assert(const char* file_line, const char* expr, const char* function) {
    std::fprintf(stderr, "%s:%s%s Assertion `%s' failed.\n", file_line, function, *function ? ":" : "", expr);
    std::fflush(stderr);
    std::abort();
}

// Takes the pending exception and leaves none behind. Converting the value can run script and
// throw again; that second exception is dropped too.
void tjs_dump_error(JSContext* ctx) {
    JSValue e = JS_GetException(ctx);
    const char* text = JS_ToCString(ctx, e);
    std::fprintf(stderr, "%s\n", text ? text : "[exception]");
    if (text) JS_FreeCString(ctx, text);
    else JS_FreeValue(ctx, JS_GetException(ctx));
    if (JS_IsError(ctx, e)) {
        JSValue stack = JS_GetPropertyStr(ctx, e, "stack");
        if (!JS_IsUndefined(stack)) {
            const char* s = JS_ToCString(ctx, stack);
            if (s) {
                std::fprintf(stderr, "%s\n", s);
                JS_FreeCString(ctx, s);
            } else {
                JS_FreeValue(ctx, JS_GetException(ctx));
            }
        }
        JS_FreeValue(ctx, stack);
    }
    JS_FreeValue(ctx, e);
}

void tjs_call_handler(JSContext* ctx, JSValueConst func) {
    JSValue ret = JS_Call(ctx, func, JS_UNDEFINED, 0, nullptr);
    if (JS_IsException(ret)) tjs_dump_error(ctx);
    JS_FreeValue(ctx, ret);
}

// Fills d with a borrowed view, not a copy. For a plain ArrayBuffer no reference is taken, so v
// must stay alive while d is in use. After a -1 the caller must still call tjs_free_data, because
// d.buffer may already be set.
int tjs_data_arg(JSContext* ctx, JSValueConst v, write_data& d, bool array_buffers) {
    if (JS_IsString(v)) {
        d.text = JS_ToCStringLen(ctx, &d.size, v);
        d.bytes = reinterpret_cast<const uint8_t*>(d.text);
        return d.text ? 0 : -1;
    }
    size_t size = 0;
    if (array_buffers) {
        if (uint8_t* p = JS_GetArrayBuffer(ctx, &size, v)) {
            d.bytes = p;
            d.size = size;
            return 0;
        }
        JS_FreeValue(ctx, JS_GetException(ctx));
    }
    size_t offset = 0, per = 0;
    JSValue ab = JS_GetTypedArrayBuffer(ctx, v, &offset, &size, &per);
    if (JS_IsException(ab)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        JS_ThrowTypeError(ctx, array_buffers ? "expected a string, an ArrayBuffer or a typed array"
                                             : "expected a string or a typed array");
        return -1;
    }
    size_t total = 0;
    uint8_t* p = JS_GetArrayBuffer(ctx, &total, ab);
    d.buffer = ab;
    if (!p) return -1;
    // For a Uint8Array of 10 bytes at offset 4 in a 16-byte buffer, bytes is p + 4 and size is 10;
    // total, the 16, is not used.
    d.bytes = p + offset;
    d.size = size;
    return 0;
}

void tjs_free_data(JSContext* ctx, write_data& d) {
    if (d.text) JS_FreeCString(ctx, d.text);
    JS_FreeValue(ctx, d.buffer);
}

// size is that of the whole structure that begins with a handle_record. Zero-filling starts closed
// and finalized at 0, and std::calloc pairs with the std::free used once both are set.
void* tjs_new_handle_record(JSContext* ctx, size_t size) {
    void* r = std::calloc(1, size);
    if (!r) {
        JS_ThrowOutOfMemory(ctx);
        return nullptr;
    }
    static_cast<handle_record*>(r)->ctx = ctx;
    return r;
}

void tjs_handle_closed(uv_handle_t* h) {
    auto* r = static_cast<handle_record*>(h->data);
    r->closed = 1;
    if (r->finalized) std::free(r);
}

// If the close callback has already run, this is the last user and frees the record. If the handle
// is open, it is closed now and tjs_handle_closed frees the record later; if a close is already
// under way, only that callback remains to do so.
void tjs_handle_finalized(handle_record* r, uv_handle_t* h) {
    r->finalized = 1;
    if (r->closed) std::free(r);
    else tjs_close_handle(h);
}

// uv_close must not be called twice on one handle, yet a script's close and the finalizer can both
// get here.
void tjs_close_handle(uv_handle_t* h) {
    if (!uv_is_closing(h)) uv_close(h, tjs_handle_closed);
}

int tjs_export_class(JSContext* ctx, JSModuleDef* m, const char* name, JSClassID* id, JSClassFinalizer* finalizer,
                     JSClassGCMark* mark, JSCFunction* constructor, const JSCFunctionListEntry* members,
                     int member_count, const JSCFunctionListEntry* statics, int static_count) {
    qjs::hvalue ctor = qjs::register_class(
        ctx, {.name = name, .id = id, .finalizer = finalizer,
              .members = qjs::member_table(members, size_t(member_count)),
              .statics = qjs::member_table(statics, size_t(static_count)), .base = 0, .constructor = constructor,
              .global_flags = -1, .mark = mark, .length = 1, .how = qjs::calls::new_only});
    return tjs_set_export(ctx, m, name, ctor.copy());
}

// With class S extends UDP, new S passes S as new_target, so the object gets the prototype of S.
// An undefined new_target selects the prototype registered for the class.
JSValue tjs_new_instance(JSContext* ctx, JSValueConst new_target, JSClassID id) {
    if (JS_IsUndefined(new_target)) return JS_NewObjectClass(ctx, int(id));
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) return proto;
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, id);
    JS_FreeValue(ctx, proto);
    return obj;
}

// Holding twice adds only one reference, so a single tjs_let_go undoes it.
void tjs_hold(handle_record* r, JSValueConst obj) {
    if (JS_IsObject(r->self)) return;
    r->self = JS_DupValue(r->ctx, obj);
}

void tjs_let_go(handle_record* r) {
    if (!JS_IsObject(r->self)) return;
    JSContext* ctx = r->ctx;
    // The reference is moved out first because freeing it may run the finalizer, which can free r.
    JSValue self = r->self;
    r->self = JS_UNDEFINED;
    JS_FreeValue(ctx, self);
}

// The request and its bytes share one allocation. Callers must test the result before using
// *promise, which stays unset when the allocation fails. On success the caller owns *promise, and
// w holds its own reference.
write_request* tjs_new_write_request(JSContext* ctx, const uint8_t* bytes, size_t size, JSValue* promise) {
    auto* w = static_cast<write_request*>(js_malloc(ctx, sizeof(write_request) + size));
    if (!w) return nullptr;
    if (size) std::memcpy(w->data, bytes, size);
    w->ctx = ctx;
    w->result = {};
    w->req.write.data = w;
    w->req.send.data = w;
    *promise = TJS_InitPromise(ctx, &w->result);
    if (JS_IsException(*promise)) {
        js_free(ctx, w);
        return nullptr;
    }
    return w;
}

void tjs_write_request_done(write_request* w, int status) {
    JSContext* ctx = w->ctx;
    JSValue arg = status != 0 ? tjs_new_error(ctx, status) : JS_UNDEFINED;
    TJS_SettlePromise(ctx, &w->result, status != 0, 1, &arg);
    js_free(ctx, w);
}

// For a request that libuv refused to start: its callback will not run, so w and both references
// to the promise are released here, and the error is thrown instead of rejecting.
JSValue tjs_write_request_refused(write_request* w, JSValue promise, int code) {
    JSContext* ctx = w->ctx;
    JS_FreeValue(ctx, promise);
    TJS_FreePromise(ctx, &w->result);
    js_free(ctx, w);
    return tjs_throw_errno(ctx, code);
}
