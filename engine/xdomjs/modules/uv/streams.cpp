// The stream classes of "@sys": TCP, TTY and Pipe over libuv's handles.
// Each read, accept, connect, shutdown and queued write answers through a
// promise; reading runs only while a read is pending.
#include <signal.h>
#include <sys/un.h>
#include <cstring>
#include <iterator>
#include "engine/xdomjs/runtime/class_table.h"
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

namespace {

// Gives scripts TCP, terminal and pipe streams over one shared record type. A kind selects the
// class id, the error text and the row of stream_classes, so the order here must match those
// tables; most methods receive it as their magic number. Reads and accepts keep their promise in
// the stream record, at most one of each, and hold the object until neither is pending. Writes,
// connects and shutdowns each carry their promise in a request of their own, which is given up
// once its callback has settled it.
enum stream_kind { kind_tcp, kind_tty, kind_pipe };

// Indexed by stream_kind and filled in by tjs_mod_streams_init.
JSClassID stream_class_ids[3];

// The record behind an object of any of the three classes. Callbacks reach it through the handle's
// data pointer, methods through the object's opaque pointer.
struct stream_object {
    handle_record head;
    // libuv's handle types begin with the same fields, so one handle can be passed as handle,
    // stream or its own type. Only the member of the object's kind was initialised.
    union {
        uv_handle_t handle;
        uv_stream_t stream;
        uv_tcp_t tcp;
        uv_tty_t tty;
        uv_pipe_t pipe;
    } h;
    // The most bytes the pending read may return; set by stream_read and used by alloc_cb.
    size_t read_size;
    promise_record read;
    promise_record accept;
    // libuv holds one arrived connection while no accept is pending, and
    // listens for no other until it is taken.
    bool connection_waiting;
};

// A connect or shutdown under way.
struct stream_request {
    // The request's data pointer leads back to this struct. It is separate from the stream record,
    // so a connect and a shutdown can be under way together, each with its own promise.
    union {
        uv_connect_t connect;
        uv_shutdown_t shutdown;
    } req;
    JSContext* ctx;
    promise_record result;
};

// Throws a TypeError and gives null when the value is not of exactly this kind, so the TCP read
// refuses a Pipe as its receiver.
stream_object* stream_of(JSContext* ctx, JSValueConst v, int kind) {
    return static_cast<stream_object*>(JS_GetOpaque2(ctx, v, stream_class_ids[kind]));
}

// Nothing is awaited of the stream any more: it lives as long as scripts
// hold it. The caller's last use of the record.
void settled(stream_object* s) {
    // Both are checked because the object is held for either: when a read ends while an accept
    // still waits, the hold must stay.
    if (!TJS_IsPromisePending(s->head.ctx, &s->read) && !TJS_IsPromisePending(s->head.ctx, &s->accept))
        tjs_let_go(&s->head);
}

// The record of an object of any of the three classes (finalizer, mark hook).
stream_object* record_of(JSValueConst obj) {
    void* opaque = nullptr;
    JS_GetClassID(obj, &opaque);
    return static_cast<stream_object*>(opaque);
}

void stream_finalizer(JSRuntime* rt, JSValue obj) {
    stream_object* s = record_of(obj);
    // Null when construction failed before JS_SetOpaque; new_stream has then dealt with the record
    // itself.
    if (!s) return;
    TJS_FreePromiseRT(rt, &s->read);
    TJS_FreePromiseRT(rt, &s->accept);
    tjs_handle_finalized(&s->head, &s->h.handle);
}

// Must report each promise that the finalizer frees, or cycles running through a pending read or
// accept are not collected.
void stream_mark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
    stream_object* s = record_of(obj);
    if (!s) return;
    TJS_MarkPromise(rt, &s->read, mark);
    TJS_MarkPromise(rt, &s->accept, mark);
}

// Indexed by stream_kind.
const char* const init_errors[] = {"couldn't initialize TCP handle", "couldn't initialize TTY handle",
                                   "couldn't initialize Pipe handle"};

// A new object of the kind with its handle initialised: TCP (family), TTY
// (fd, readable) or Pipe; the exception marker when that fails.
JSValue new_stream(JSContext* ctx, JSValueConst new_target, int kind, int argc, JSValueConst* argv) {
    // An undefined new_target is what take_connection and tjs_new_pipe pass to make a stream
    // without a script constructor call.
    JSValue obj = tjs_new_instance(ctx, new_target, stream_class_ids[kind]);
    if (JS_IsException(obj)) return obj;
    // The address family for TCP, the descriptor for a TTY. Family 0, the default, lets libuv put
    // off creating the socket until a bind, connect or accept decides it.
    int32_t a = 0;
    bool readable = false;
    if (kind == kind_tcp && argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &a, argv[0])) {
        JS_FreeValue(ctx, obj);
        return JS_EXCEPTION;
    }
    if (kind == kind_tty) {
        // A missing descriptor converts from undefined to 0, which is standard input.
        if (JS_ToInt32(ctx, &a, argc > 0 ? argv[0] : JS_UNDEFINED)) {
            JS_FreeValue(ctx, obj);
            return JS_EXCEPTION;
        }
        readable = JS_ToBool(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
    }
    // Allocated after the arguments are converted, so that a failing conversion has only the
    // object to release.
    auto* s = static_cast<stream_object*>(tjs_new_handle_record(ctx, sizeof(stream_object)));
    if (!s) {
        JS_FreeValue(ctx, obj);
        return JS_EXCEPTION;
    }
    uv_loop_t* loop = tjs_get_loop();
    int rc = kind == kind_tcp   ? uv_tcp_init_ex(loop, &s->h.tcp, unsigned(a))
             : kind == kind_tty ? uv_tty_init(loop, &s->h.tty, a, readable)
                                : uv_pipe_init(loop, &s->h.pipe, 0);
    if (rc != 0) {
        // Freed directly instead of through a close, as there is no initialised handle to close.
        // The object has no opaque pointer yet, so its finalizer won't touch the record.
        std::free(s);
        JS_FreeValue(ctx, obj);
        return JS_ThrowInternalError(ctx, "%s", init_errors[kind]);
    }
    // Needed before any operation starts, as the callbacks find the record through this pointer.
    s->h.handle.data = s;
    TJS_ClearPromise(ctx, &s->read);
    TJS_ClearPromise(ctx, &s->accept);
    // From here the object owns the record, and the finalizer is what gives it up.
    JS_SetOpaque(obj, s);
    return obj;
}

// The engine passes a constructor no kind, so each class has a thin wrapper that supplies it.
JSValue tcp_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return new_stream(ctx, new_target, kind_tcp, argc, argv);
}

JSValue tty_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return new_stream(ctx, new_target, kind_tty, argc, argv);
}

JSValue pipe_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return new_stream(ctx, new_target, kind_pipe, argc, argv);
}

// --- reading

void alloc_cb(uv_handle_t* h, size_t, uv_buf_t* buf) {
    // Called by libuv just before it reads. A requested size of 0 becomes 1, because libuv reports
    // an empty buffer as an error. If the allocation fails, the empty buffer does just that:
    // read_cb gets a negative count and rejects the read.
    auto* s = static_cast<stream_object*>(h->data);
    size_t size = s->read_size ? s->read_size : 1;
    buf->base = static_cast<char*>(js_malloc(s->head.ctx, size));
    buf->len = buf->base ? size : 0;
}

// Delivers one chunk to the pending read. It owns buf->base on every path: the buffer is either
// freed or handed to the new array.
void read_cb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
    auto* s = static_cast<stream_object*>(stream->data);
    JSContext* ctx = s->head.ctx;
    // Nothing there after all (a wake-up without data): keep waiting, since
    // an empty chunk would read as the end to a loop that stops on one.
    if (nread == 0 && TJS_IsPromisePending(ctx, &s->read)) {
        js_free(ctx, buf->base);
        return;
    }
    // One read takes one chunk. Stopping leaves further data in the kernel until stream_read
    // starts again, so a slow script holds the sender back instead of filling memory.
    uv_read_stop(stream);
    if (!TJS_IsPromisePending(ctx, &s->read)) {
        js_free(ctx, buf->base);
        return;
    }
    JSValue arg;
    bool failed = false;
    if (nread < 0) {
        js_free(ctx, buf->base);
        // The end of the stream is no failure: the read resolves with undefined. Other negative
        // counts reject with an error object.
        failed = nread != UV_EOF;
        arg = failed ? tjs_new_error(ctx, int(nread)) : JS_UNDEFINED;
    } else {
        // On success the array takes over the buffer, so it is freed here only if the array could
        // not be made. The array has the received length, so 5 bytes arriving for a read of 65536
        // give 5 elements.
        arg = TJS_NewUint8Array(ctx, reinterpret_cast<uint8_t*>(buf->base), size_t(nread));
        if (JS_IsException(arg)) {
            js_free(ctx, buf->base);
            failed = true;
            arg = JS_GetException(ctx);
        }
    }
    TJS_SettlePromise(ctx, &s->read, failed, 1, &arg);
    // May drop the last hold on the object, so it follows every other use of the record.
    settled(s);
}

// Starts reading for a single chunk and returns its promise. Bad arguments and a refused start
// throw at once; errors that come later reject the promise.
JSValue stream_read(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    // The record has room for one read promise, and a second would overwrite the first, which
    // could then never be settled.
    if (TJS_IsPromisePending(ctx, &s->read)) return tjs_throw_errno(ctx, UV_EBUSY);
    uint64_t size = 65536;
    if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToIndex(ctx, &size, argv[0])) return JS_EXCEPTION;
    if (size > 0x7fffffff) return JS_ThrowRangeError(ctx, "invalid length");
    // Stored before reading starts, since alloc_cb takes the buffer size from here.
    s->read_size = size_t(size);
    JSValue promise = TJS_InitPromise(ctx, &s->read);
    if (JS_IsException(promise)) return promise;
    int rc = uv_read_start(&s->h.stream, alloc_cb, read_cb);
    if (rc != 0) {
        // Both the value meant for the caller and the record's own part are released. The record
        // then counts as idle again, and a new read is possible.
        JS_FreeValue(ctx, promise);
        TJS_FreePromise(ctx, &s->read);
        return tjs_throw_errno(ctx, rc);
    }
    // Keeps the object alive while libuv reads, even if the script keeps only the promise. Done
    // after a successful start, so the failure paths have no hold to undo.
    tjs_hold(&s->head, self);
    return promise;
}

// --- writing, connecting, shutting down

void settle_status(JSContext* ctx, promise_record* r, int status) {
    JSValue arg = status != 0 ? tjs_new_error(ctx, status) : JS_UNDEFINED;
    TJS_SettlePromise(ctx, r, status != 0, 1, &arg);
}

void write_cb(uv_write_t* req, int status) { tjs_write_request_done(static_cast<write_request*>(req->data), status); }

// Tries to write at once and queues only what is left. Either way the script gets a promise, so it
// need not know which happened.
JSValue stream_write(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    write_data d;
    if (tjs_data_arg(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, d)) {
        // Released even after a failure, which may have come when the argument was partly
        // converted.
        tjs_free_data(ctx, d);
        return JS_EXCEPTION;
    }
    uv_buf_t b = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(d.bytes)), unsigned(d.size));
    // libuv accepts nothing here while earlier writes are queued, so the bytes of two writes can't
    // change places.
    int written = uv_try_write(&s->h.stream, &b, 1);
    if (written >= 0 && size_t(written) == d.size) {
        tjs_free_data(ctx, d);
        JSValue none = JS_UNDEFINED;
        return TJS_NewResolvedPromise(ctx, 1, &none);
    }
    // If 60 of 100 bytes went out, done is 60 and the other 40 are queued. A negative result
    // counts as 0: everything is queued, and a lasting error shows up again through uv_write.
    size_t done = written > 0 ? size_t(written) : 0;
    JSValue promise;
    write_request* w = tjs_new_write_request(ctx, d.bytes + done, d.size - done, &promise);
    // The request has its own copy of the remaining bytes, so the script may change or drop its
    // buffer while the write waits.
    tjs_free_data(ctx, d);
    if (!w) return JS_EXCEPTION;
    b = uv_buf_init(w->data, unsigned(d.size - done));
    int rc = uv_write(&w->req.write, &s->h.stream, &b, 1, write_cb);
    return rc != 0 ? tjs_write_request_refused(w, promise, rc) : promise;
}

// The promise lives inside the request, so it is settled before the request is freed. libuv is
// done with the request once it calls back.
void connect_cb(uv_connect_t* req, int status) {
    auto* r = static_cast<stream_request*>(req->data);
    JSContext* ctx = r->ctx;
    settle_status(ctx, &r->result, status);
    js_free(ctx, r);
}

void shutdown_cb(uv_shutdown_t* req, int status) {
    auto* r = static_cast<stream_request*>(req->data);
    JSContext* ctx = r->ctx;
    settle_status(ctx, &r->result, status);
    js_free(ctx, r);
}

// A request with its promise in `promise`; null with an exception pending.
stream_request* new_request(JSContext* ctx, JSValue* promise) {
    // Zeroed memory from the engine's allocator; the callback or request_refused frees it with
    // js_free.
    auto* r = static_cast<stream_request*>(js_mallocz(ctx, sizeof(stream_request)));
    if (!r) return nullptr;
    r->ctx = ctx;
    *promise = TJS_InitPromise(ctx, &r->result);
    if (JS_IsException(*promise)) {
        js_free(ctx, r);
        return nullptr;
    }
    return r;
}

// After libuv refused to start the request: frees it and throws.
JSValue request_refused(JSContext* ctx, stream_request* r, JSValue promise, int code) {
    // The method will throw instead of returning the promise, so the caller's value is dropped
    // along with the part kept in the request.
    JS_FreeValue(ctx, promise);
    TJS_FreePromise(ctx, &r->result);
    js_free(ctx, r);
    return tjs_throw_errno(ctx, code);
}

// Closes the writing side once the queued writes are done; reading stays possible. The member
// tables offer it for TCP alone.
JSValue stream_shutdown(JSContext* ctx, JSValueConst self, int, JSValueConst*, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    JSValue promise;
    stream_request* r = new_request(ctx, &promise);
    if (!r) return JS_EXCEPTION;
    r->req.shutdown.data = r;
    int rc = uv_shutdown(&r->req.shutdown, &s->h.stream, shutdown_cb);
    return rc != 0 ? request_refused(ctx, r, promise, rc) : promise;
}

// The address is converted before the request is made, so a bad one leaves nothing to free. It can
// live on the stack because it is needed only during the call.
JSValue tcp_connect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    stream_object* s = stream_of(ctx, self, kind_tcp);
    if (!s) return JS_EXCEPTION;
    sockaddr_storage ss;
    if (tjs_obj2addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &ss)) return JS_EXCEPTION;
    JSValue promise;
    stream_request* r = new_request(ctx, &promise);
    if (!r) return JS_EXCEPTION;
    r->req.connect.data = r;
    int rc = uv_tcp_connect(&r->req.connect, &s->h.tcp, reinterpret_cast<sockaddr*>(&ss), connect_cb);
    return rc != 0 ? request_refused(ctx, r, promise, rc) : promise;
}

// --- listening and accepting

// Takes the connection libuv holds into a new stream of the listener's kind.
void take_connection(stream_object* s, int kind) {
    JSContext* ctx = s->head.ctx;
    s->connection_waiting = false;
    // Made without arguments, so a TCP client has no socket of its own yet and can adopt the
    // accepted descriptor.
    JSValue client = new_stream(ctx, JS_UNDEFINED, kind, 0, nullptr);
    bool failed = JS_IsException(client);
    if (failed) {
        client = JS_GetException(ctx);
    } else {
        auto* c = static_cast<stream_object*>(JS_GetOpaque(client, stream_class_ids[kind]));
        // Also makes libuv listen again, so the next connection can reach connection_cb.
        int rc = uv_accept(&s->h.stream, &c->h.stream);
        if (rc != 0) {
            // The unused client object is released and its variable reused for the error, which
            // the settling below then passes to the script.
            JS_FreeValue(ctx, client);
            client = tjs_new_error(ctx, rc);
            failed = true;
        }
    }
    TJS_SettlePromise(ctx, &s->accept, failed, 1, &client);
    settled(s);
}

// Called by libuv for each arrival. With an accept pending the connection is handed over right
// away; otherwise it is noted for stream_accept.
void connection_cb(uv_stream_t* server, int status) {
    auto* s = static_cast<stream_object*>(server->data);
    JSContext* ctx = s->head.ctx;
    if (!TJS_IsPromisePending(ctx, &s->accept)) {
        // Held by libuv for the next accept; a failure has nothing to tell.
        s->connection_waiting = status == 0;
        return;
    }
    if (status != 0) {
        JSValue e = tjs_new_error(ctx, status);
        TJS_RejectPromise(ctx, &s->accept, 1, &e);
        settled(s);
        return;
    }
    // A libuv callback receives no magic number, so the kind is read from the handle. TTY has no
    // listen method, which leaves TCP and Pipe.
    take_connection(s, server->type == UV_TCP ? kind_tcp : kind_pipe);
}

// Arrivals are reported from now on, whether or not an accept is pending. The backlog is 511 when
// the argument is absent or undefined.
JSValue stream_listen(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    int32_t backlog = 511;
    if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &backlog, argv[0])) return JS_EXCEPTION;
    int rc = uv_listen(&s->h.stream, backlog, connection_cb);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

// Returns a promise for the next connection; a second call while one is pending throws, as the
// record holds only one.
JSValue stream_accept(JSContext* ctx, JSValueConst self, int, JSValueConst*, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    if (TJS_IsPromisePending(ctx, &s->accept)) return tjs_throw_errno(ctx, UV_EBUSY);
    JSValue promise = TJS_InitPromise(ctx, &s->accept);
    if (JS_IsException(promise)) return promise;
    tjs_hold(&s->head, self);
    // Comes after the promise and the hold, because take_connection settles the one and may end
    // the other. The promise returned is then already settled. With two early arrivals, the first
    // is taken here and the second is reported once uv_accept has resumed listening.
    if (s->connection_waiting) take_connection(s, kind);
    return promise;
}

// --- the rest

JSValue stream_close(JSContext* ctx, JSValueConst self, int, JSValueConst*, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    // Closing ends a pending read or accept with undefined, which for a read looks the same as the
    // end of the stream. Queued writes, connects and shutdowns are not settled here: libuv cancels
    // them, and their own callbacks reject the promises.
    for (promise_record* r : {&s->read, &s->accept}) {
        if (!TJS_IsPromisePending(ctx, r)) continue;
        JSValue none = JS_UNDEFINED;
        TJS_ResolvePromise(ctx, r, 1, &none);
    }
    tjs_close_handle(&s->h.handle);
    // Comes last because, with both promises settled, it lets go of the object.
    settled(s);
    return JS_UNDEFINED;
}

// The descriptor still belongs to the stream, so a script that closes it elsewhere would pull it
// from under libuv.
JSValue stream_fileno(JSContext* ctx, JSValueConst self, int, JSValueConst*, int kind) {
    stream_object* s = stream_of(ctx, self, kind);
    if (!s) return JS_EXCEPTION;
    uv_os_fd_t fd;
    int rc = uv_fileno(&s->h.handle, &fd);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_NewInt32(ctx, fd);
}

// The magic number selects the end here, not the kind: 0 for the local address, 1 for the peer's.
JSValue tcp_name(JSContext* ctx, JSValueConst self, int, JSValueConst*, int peer) {
    stream_object* s = stream_of(ctx, self, kind_tcp);
    if (!s) return JS_EXCEPTION;
    sockaddr_storage ss;
    // Read by libuv as the room available and overwritten with the size used, so it must be set
    // before the call.
    int len = sizeof ss;
    auto* sa = reinterpret_cast<sockaddr*>(&ss);
    int rc = peer ? uv_tcp_getpeername(&s->h.tcp, sa, &len) : uv_tcp_getsockname(&s->h.tcp, sa, &len);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : tjs_addr2obj(ctx, sa);
}

JSValue tcp_bind(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    stream_object* s = stream_of(ctx, self, kind_tcp);
    if (!s) return JS_EXCEPTION;
    sockaddr_storage ss;
    if (tjs_obj2addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &ss)) return JS_EXCEPTION;
    // No flags by default; the class constant IPV6ONLY is the value meant for this argument.
    int32_t flags = 0;
    if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt32(ctx, &flags, argv[1])) return JS_EXCEPTION;
    int rc = uv_tcp_bind(&s->h.tcp, reinterpret_cast<sockaddr*>(&ss), unsigned(flags));
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

// Expects one of the MODE constants of the class. A missing argument converts to 0, the normal
// mode.
JSValue tty_set_mode(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    stream_object* s = stream_of(ctx, self, kind_tty);
    if (!s) return JS_EXCEPTION;
    int32_t mode = 0;
    if (JS_ToInt32(ctx, &mode, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
    int rc = uv_tty_set_mode(&s->h.tty, uv_tty_mode_t(mode));
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue tty_get_win_size(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    stream_object* s = stream_of(ctx, self, kind_tty);
    if (!s) return JS_EXCEPTION;
    int width = 0, height = 0;
    int rc = uv_tty_get_winsize(&s->h.tty, &width, &height);
    if (rc != 0) return tjs_throw_errno(ctx, rc);
    JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(obj)) return obj;
    JS_DefinePropertyValueStr(ctx, obj, "width", JS_NewInt32(ctx, width), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "height", JS_NewInt32(ctx, height), JS_PROP_C_W_E);
    return obj;
}

// The socket path of a pipe name: the name under the pipe folder. A name
// that does not fit a socket address is refused, never cut to another name.
constexpr char pipe_folder[] = "/tmp/";

// Writes the full path into the caller's array. Passing it by reference keeps its size, so sizeof
// gives the real capacity. Returns 0, or -1 with an exception pending.
int pipe_path(JSContext* ctx, JSValueConst v, char (&path)[sizeof(sockaddr_un::sun_path)]) {
    size_t len = 0;
    const char* name = JS_ToCStringLen(ctx, &len, v);
    if (!name) return -1;
    // The strict comparison leaves room for the terminating zero. Where sun_path has 108 bytes, as
    // on Linux, the 5 characters of the folder allow a name of up to 102: 5 + 102 = 107 fits, 108
    // does not.
    bool fits = sizeof pipe_folder - 1 + len < sizeof path;
    if (fits) {
        std::memcpy(path, pipe_folder, sizeof pipe_folder - 1);
        // The extra byte copies the terminating zero along with the name.
        std::memcpy(path + sizeof pipe_folder - 1, name, len + 1);
    }
    JS_FreeCString(ctx, name);
    if (fits) return 0;
    tjs_throw_errno(ctx, UV_ENAMETOOLONG);
    return -1;
}

JSValue pipe_bind(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    stream_object* s = stream_of(ctx, self, kind_pipe);
    if (!s) return JS_EXCEPTION;
    char path[sizeof(sockaddr_un::sun_path)];
    if (pipe_path(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, path)) return JS_EXCEPTION;
    int rc = uv_pipe_bind(&s->h.pipe, path);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue pipe_connect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    stream_object* s = stream_of(ctx, self, kind_pipe);
    if (!s) return JS_EXCEPTION;
    char path[sizeof(sockaddr_un::sun_path)];
    if (pipe_path(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, path)) return JS_EXCEPTION;
    JSValue promise;
    stream_request* r = new_request(ctx, &promise);
    if (!r) return JS_EXCEPTION;
    r->req.connect.data = r;
    // Has no result to check: libuv reports even an immediate failure through connect_cb, so
    // request_refused is not needed and the promise is rejected later.
    uv_pipe_connect(&r->req.connect, &s->h.pipe, path, connect_cb);
    return promise;
}

// As in tcp_name, the magic number selects the local or the peer end. The full path comes back, so
// a pipe bound as "x" reports "/tmp/x", which is not the form that bind and connect take.
JSValue pipe_name(JSContext* ctx, JSValueConst self, int, JSValueConst*, int peer) {
    stream_object* s = stream_of(ctx, self, kind_pipe);
    if (!s) return JS_EXCEPTION;
    char buf[1024];
    // Holds the buffer size on entry and the length of the name afterwards; the string is built
    // from that length.
    size_t len = sizeof buf;
    int rc = peer ? uv_pipe_getpeername(&s->h.pipe, buf, &len) : uv_pipe_getsockname(&s->h.pipe, buf, &len);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_NewStringLen(ctx, buf, len);
}

// Members that all three classes share. The kind becomes the magic number, which the methods use
// to check their receiver.
#define COMMON_MEMBERS(kind)                                                                                      \
    JS_CFUNC_MAGIC_DEF("close", 0, stream_close, kind), JS_CFUNC_MAGIC_DEF("read", 1, stream_read, kind),        \
        JS_CFUNC_MAGIC_DEF("write", 1, stream_write, kind)

const JSCFunctionListEntry tcp_members[] = {
    COMMON_MEMBERS(kind_tcp),
    JS_CFUNC_MAGIC_DEF("shutdown", 0, stream_shutdown, kind_tcp),
    JS_CFUNC_MAGIC_DEF("fileno", 0, stream_fileno, kind_tcp),
    JS_CFUNC_MAGIC_DEF("listen", 1, stream_listen, kind_tcp),
    JS_CFUNC_MAGIC_DEF("accept", 0, stream_accept, kind_tcp),
    JS_CFUNC_MAGIC_DEF("getsockname", 0, tcp_name, 0),
    JS_CFUNC_MAGIC_DEF("getpeername", 0, tcp_name, 1),
    JS_CFUNC_DEF("connect", 1, tcp_connect),
    JS_CFUNC_DEF("bind", 1, tcp_bind),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "TCP", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry tty_members[] = {
    COMMON_MEMBERS(kind_tty),
    JS_CFUNC_MAGIC_DEF("fileno", 0, stream_fileno, kind_tty),
    JS_CFUNC_DEF("setMode", 1, tty_set_mode),
    JS_CFUNC_DEF("getWinSize", 0, tty_get_win_size),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "TTY", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry pipe_members[] = {
    COMMON_MEMBERS(kind_pipe),
    JS_CFUNC_MAGIC_DEF("fileno", 0, stream_fileno, kind_pipe),
    JS_CFUNC_MAGIC_DEF("listen", 1, stream_listen, kind_pipe),
    JS_CFUNC_MAGIC_DEF("accept", 0, stream_accept, kind_pipe),
    JS_CFUNC_MAGIC_DEF("getsockname", 0, pipe_name, 0),
    JS_CFUNC_MAGIC_DEF("getpeername", 0, pipe_name, 1),
    JS_CFUNC_DEF("connect", 1, pipe_connect),
    JS_CFUNC_DEF("bind", 1, pipe_bind),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Pipe", JS_PROP_CONFIGURABLE),
};

#undef COMMON_MEMBERS

const JSCFunctionListEntry tcp_statics[] = {
    JS_PROP_INT32_DEF("IPV6ONLY", UV_TCP_IPV6ONLY, 0),
};

const JSCFunctionListEntry tty_statics[] = {
    JS_PROP_INT32_DEF("MODE_NORMAL", UV_TTY_MODE_NORMAL, 0),
    JS_PROP_INT32_DEF("MODE_RAW", UV_TTY_MODE_RAW, 0),
    JS_PROP_INT32_DEF("MODE_IO", UV_TTY_MODE_IO, 0),
};

// One row per class for the export and init loops.
struct stream_class {
    const char* name;
    JSCFunction* constructor;
    const JSCFunctionListEntry* members;
    int member_count;
    const JSCFunctionListEntry* statics;
    int static_count;
};

// The row number serves as the stream_kind in tjs_mod_streams_init, so the rows must keep the
// order of the enum.
const stream_class stream_classes[] = {
    {"TCP", tcp_constructor, tcp_members, int(std::size(tcp_members)), tcp_statics,
     int(std::size(tcp_statics))},
    {"TTY", tty_constructor, tty_members, int(std::size(tty_members)), tty_statics,
     int(std::size(tty_statics))},
    {"Pipe", pipe_constructor, pipe_members, int(std::size(pipe_members)), nullptr,
     0},
};

} // namespace

// Declares the names when the module is created; the classes are filled in later by
// tjs_mod_streams_init from the same table, which keeps the names equal.
int tjs_mod_streams_export(JSContext* ctx, JSModuleDef* m) {
    for (const stream_class& c : stream_classes)
        if (JS_AddModuleExport(ctx, m, c.name)) return -1;
    return 0;
}

int tjs_mod_streams_init(JSContext* ctx, JSModuleDef* m) {
    // A write to a peer that has gone fails with UV_EPIPE instead of ending
    // the application, unless the host chose otherwise.
    struct sigaction old{};
    // The first call only asks for the current handling. The change applies to the whole process
    // and happens only if the default was still set, so a host's own handler stays, and later
    // contexts find the signal ignored and change nothing.
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
    for (int kind = 0; kind < 3; ++kind) {
        const stream_class& c = stream_classes[kind];
        if (tjs_export_class(ctx, m, c.name, &stream_class_ids[kind], stream_finalizer, stream_mark, c.constructor,
                             c.members, c.member_count, c.statics, c.static_count))
            return -1;
    }
    return 0;
}

// Used by spawn for a child's standard streams; the new pipe is not connected until uv_spawn sets
// it up.
JSValue tjs_new_pipe(JSContext* ctx) { return new_stream(ctx, JS_UNDEFINED, kind_pipe, 0, nullptr); }

// The pointer leads into the pipe's record, so the caller must keep the pipe object referenced
// while using it, as spawn does. For any other value it is null with an exception pending.
uv_stream_t* tjs_pipe_get_stream(JSContext* ctx, JSValueConst pipe) {
    stream_object* s = stream_of(ctx, pipe, kind_pipe);
    return s ? &s->h.stream : nullptr;
}
