// The UDP class of "@sys": datagram sockets over libuv's UDP handle. A
// receive runs only while a "recv" is pending and stops after one datagram.
#include <cstring>
#include <iterator>
#include "engine/xdomjs/runtime/class_table.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

namespace {

// Ties a script object to a heap record that holds a libuv UDP handle and the promise of the recv
// in progress. recv starts libuv receiving and returns the promise; recv_cb later stops receiving
// and settles it. send first tries to write at once and queues a copy of the bytes only if that
// fails. The record can outlive the script object: it is freed once the finalizer and libuv's
// close callback have both run.
JSClassID UDP_class_id;

// head must stay the first member: the handle's data pointer holds the udp_object, and
// tjs_handle_closed reads the same pointer as a handle_record and frees it.
struct udp_object {
    handle_record head;
    uv_udp_t udp;
    size_t recv_size;
    promise_record recv;
};

udp_object* udp_of(JSContext* ctx, JSValueConst v) {
    return static_cast<udp_object*>(JS_GetOpaque2(ctx, v, UDP_class_id));
}

uv_handle_t* handle_of(udp_object* u) { return reinterpret_cast<uv_handle_t*>(&u->udp); }

// The opaque is null when the constructor failed before attaching a record. libuv may still be
// using the handle inside the record, so tjs_handle_finalized decides when to free it.
void udp_finalizer(JSRuntime* rt, JSValue obj) {
    auto* u = static_cast<udp_object*>(JS_GetOpaque(obj, UDP_class_id));
    if (!u) return;
    TJS_FreePromiseRT(rt, &u->recv);
    tjs_handle_finalized(&u->head, handle_of(u));
}

// head.self is not reported here, so the collector counts it as an outside reference and keeps a
// socket with a pending recv alive even when no script refers to it.
void udp_mark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
    auto* u = static_cast<udp_object*>(JS_GetOpaque(obj, UDP_class_id));
    if (u) TJS_MarkPromise(rt, &u->recv, mark);
}

JSValue udp_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    int32_t flags = 0;
    if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &flags, argv[0])) return JS_EXCEPTION;
    JSValue obj = tjs_new_instance(ctx, new_target, UDP_class_id);
    if (JS_IsException(obj)) return obj;
    auto* u = static_cast<udp_object*>(tjs_new_handle_record(ctx, sizeof(udp_object)));
    if (!u) {
        JS_FreeValue(ctx, obj);
        return JS_EXCEPTION;
    }
    if (uv_udp_init_ex(tjs_get_loop(), &u->udp, unsigned(flags)) != 0) {
        std::free(u);
        JS_FreeValue(ctx, obj);
        return JS_ThrowInternalError(ctx, "couldn't initialize UDP handle");
    }
    u->udp.data = u;
    // The record comes zero-filled, and a zeroed JSValue is the integer 0, not undefined. Without
    // this, TJS_IsPromisePending would report a recv on a new socket.
    TJS_ClearPromise(ctx, &u->recv);
    JS_SetOpaque(obj, u);
    return obj;
}

// A received datagram: {data, flags, addr}, without prototype.
JSValue new_datagram(JSContext* ctx, JSValue data, unsigned flags, const sockaddr* addr) {
    // data belongs to this function from the call on, even on failure. With a null addr the result
    // has data alone, as udp_close needs.
    JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(obj)) {
        JS_FreeValue(ctx, data);
        return obj;
    }
    JS_DefinePropertyValueStr(ctx, obj, "data", data, JS_PROP_C_W_E);
    if (addr) {
        JS_DefinePropertyValueStr(ctx, obj, "flags", JS_NewInt32(ctx, int32_t(flags)), JS_PROP_C_W_E);
        JS_DefinePropertyValueStr(ctx, obj, "addr", tjs_addr2obj(ctx, addr), JS_PROP_C_W_E);
    }
    return obj;
}

// libuv reports an empty buffer as UV_ENOBUFS, so recv(0) still allocates one byte. A failed
// allocation gives length 0 and reaches recv_cb as that error.
void alloc_cb(uv_handle_t* h, size_t, uv_buf_t* buf) {
    auto* u = static_cast<udp_object*>(h->data);
    size_t size = u->recv_size ? u->recv_size : 1;
    buf->base = static_cast<char*>(js_malloc(u->head.ctx, size));
    buf->len = buf->base ? size : 0;
}

void recv_cb(uv_udp_t* handle, ssize_t nread, const uv_buf_t* buf, const sockaddr* addr, unsigned flags) {
    auto* u = static_cast<udp_object*>(handle->data);
    JSContext* ctx = u->head.ctx;
    // Nothing more to read for now: keep receiving.
    if (nread == 0 && !addr) {
        js_free(ctx, buf->base);
        return;
    }
    // An empty datagram has nread 0 but a non-null addr, so it gets this far and settles the
    // promise. Stopping now leaves later datagrams queued for the next recv.
    uv_udp_recv_stop(handle);
    if (!TJS_IsPromisePending(ctx, &u->recv)) {
        js_free(ctx, buf->base);
        return;
    }
    JSValue arg;
    bool failed = nread < 0;
    if (failed) {
        js_free(ctx, buf->base);
        arg = tjs_new_error(ctx, int(nread));
    } else {
        JSValue data = TJS_NewUint8Array(ctx, reinterpret_cast<uint8_t*>(buf->base), size_t(nread));
        if (JS_IsException(data)) js_free(ctx, buf->base);
        arg = JS_IsException(data) ? data : new_datagram(ctx, data, flags, addr);
        if (JS_IsException(arg)) {
            failed = true;
            arg = JS_GetException(ctx);
        }
    }
    TJS_SettlePromise(ctx, &u->recv, failed, 1, &arg);
    // Must come last: it may drop the final reference to the socket and run its finalizer.
    tjs_let_go(&u->head);
}

JSValue udp_recv(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    if (TJS_IsPromisePending(ctx, &u->recv)) return tjs_throw_errno(ctx, UV_EBUSY);
    uint64_t size = 65536;
    if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToIndex(ctx, &size, argv[0])) return JS_EXCEPTION;
    if (size > 0x7fffffff) return JS_ThrowRangeError(ctx, "invalid length");
    u->recv_size = size_t(size);
    JSValue promise = TJS_InitPromise(ctx, &u->recv);
    if (JS_IsException(promise)) return promise;
    int rc = uv_udp_recv_start(&u->udp, alloc_cb, recv_cb);
    if (rc != 0) {
        JS_FreeValue(ctx, promise);
        // Resets the record to undefined, so the next recv is not refused with UV_EBUSY.
        TJS_FreePromise(ctx, &u->recv);
        return tjs_throw_errno(ctx, rc);
    }
    // Kept alive while the script awaits what only it can receive.
    tjs_hold(&u->head, self);
    return promise;
}

void send_cb(uv_udp_send_t* req, int status) { tjs_write_request_done(static_cast<write_request*>(req->data), status); }

JSValue udp_send(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    sockaddr_storage ss;
    const sockaddr* to = nullptr;
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
        if (tjs_obj2addr(ctx, argv[1], &ss)) return JS_EXCEPTION;
        to = reinterpret_cast<const sockaddr*>(&ss);
    }
    write_data d;
    if (tjs_data_arg(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, d, false)) {
        tjs_free_data(ctx, d);
        return JS_EXCEPTION;
    }
    uv_buf_t b = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(d.bytes)), unsigned(d.size));
    // An empty datagram also ends here, as 0 bytes sent equals size 0. A negative result such as
    // UV_EAGAIN leaves done at 0, and uv_udp_send gets the whole datagram. A null address means
    // the connected peer.
    int sent = uv_udp_try_send(&u->udp, &b, 1, to);
    if (sent >= 0 && size_t(sent) == d.size) {
        tjs_free_data(ctx, d);
        JSValue none = JS_UNDEFINED;
        return TJS_NewResolvedPromise(ctx, 1, &none);
    }
    size_t done = sent > 0 ? size_t(sent) : 0;
    JSValue promise;
    // libuv may read the bytes after this function returns, so the request keeps its own copy.
    // tjs_free_data releases the source but leaves d.size intact for the lines below.
    write_request* w = tjs_new_write_request(ctx, d.bytes + done, d.size - done, &promise);
    tjs_free_data(ctx, d);
    if (!w) return JS_EXCEPTION;
    b = uv_buf_init(w->data, unsigned(d.size - done));
    int rc = uv_udp_send(&w->req.send, &u->udp, &b, 1, to, send_cb);
    return rc != 0 ? tjs_write_request_refused(w, promise, rc) : promise;
}

JSValue udp_close(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    // A waiting script gets an object whose data is undefined; otherwise its promise would never
    // settle, since a closing handle receives nothing more.
    if (TJS_IsPromisePending(ctx, &u->recv)) {
        JSValue nothing = new_datagram(ctx, JS_UNDEFINED, 0, nullptr);
        bool failed = JS_IsException(nothing);
        if (failed) nothing = JS_GetException(ctx);
        TJS_SettlePromise(ctx, &u->recv, failed, 1, &nothing);
    }
    tjs_close_handle(handle_of(u));
    tjs_let_go(&u->head);
    return JS_UNDEFINED;
}

JSValue udp_fileno(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    uv_os_fd_t fd;
    int rc = uv_fileno(handle_of(u), &fd);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_NewInt32(ctx, fd);
}

// peer is the magic number from the member table: 0 asks for the local address, 1 for the
// connected one.
JSValue udp_name(JSContext* ctx, JSValueConst self, int, JSValueConst*, int peer) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    sockaddr_storage ss;
    int len = sizeof ss;
    auto* sa = reinterpret_cast<sockaddr*>(&ss);
    int rc = peer ? uv_udp_getpeername(&u->udp, sa, &len) : uv_udp_getsockname(&u->udp, sa, &len);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : tjs_addr2obj(ctx, sa);
}

JSValue udp_connect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    sockaddr_storage ss;
    if (tjs_obj2addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &ss)) return JS_EXCEPTION;
    int rc = uv_udp_connect(&u->udp, reinterpret_cast<sockaddr*>(&ss));
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue udp_bind(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    udp_object* u = udp_of(ctx, self);
    if (!u) return JS_EXCEPTION;
    sockaddr_storage ss;
    // A port left out of the address object becomes 0, which lets the system pick a free one.
    if (tjs_obj2addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &ss)) return JS_EXCEPTION;
    int32_t flags = 0;
    if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt32(ctx, &flags, argv[1])) return JS_EXCEPTION;
    int rc = uv_udp_bind(&u->udp, reinterpret_cast<sockaddr*>(&ss), unsigned(flags));
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

const JSCFunctionListEntry udp_members[] = {
    JS_CFUNC_DEF("close", 0, udp_close),
    JS_CFUNC_DEF("recv", 1, udp_recv),
    JS_CFUNC_DEF("send", 2, udp_send),
    JS_CFUNC_DEF("fileno", 0, udp_fileno),
    JS_CFUNC_MAGIC_DEF("getsockname", 0, udp_name, 0),
    JS_CFUNC_MAGIC_DEF("getpeername", 0, udp_name, 1),
    JS_CFUNC_DEF("connect", 1, udp_connect),
    JS_CFUNC_DEF("bind", 2, udp_bind),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "UDP", JS_PROP_CONFIGURABLE),
};

// IPV6ONLY and REUSEADDR are flags for bind. PARTIAL shows up in the flags of a received datagram
// that was longer than the buffer and got cut.
const JSCFunctionListEntry udp_statics[] = {
    JS_PROP_INT32_DEF("IPV6ONLY", UV_UDP_IPV6ONLY, 0),
    JS_PROP_INT32_DEF("PARTIAL", UV_UDP_PARTIAL, 0),
    JS_PROP_INT32_DEF("REUSEADDR", UV_UDP_REUSEADDR, 0),
};

} // namespace

int tjs_mod_udp_export(JSContext* ctx, JSModuleDef* m) { return JS_AddModuleExport(ctx, m, "UDP"); }

int tjs_mod_udp_init(JSContext* ctx, JSModuleDef* m) {
    return tjs_export_class(ctx, m, "UDP", &UDP_class_id, udp_finalizer, udp_mark, udp_constructor, udp_members,
                            int(std::size(udp_members)), udp_statics, int(std::size(udp_statics)));
}
