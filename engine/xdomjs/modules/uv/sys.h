#pragma once
// What the units of the "@sys" module share: the areas' declaring and
// setting functions, the error objects, the promise records every
// asynchronous call answers through, socket-address conversion, path
// arguments and diagnostics. Everything here runs on the script context's
// thread.
#include "quickjs.h"
// After the engine headers: its terminal headers define VMIN and friends.
#include <uv.h>

// The areas of the module: each declares its exports when the module is made
// and sets their values when a script first imports it; 0, or -1 with an
// exception pending.
int tjs_mod_error_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_error_init(JSContext* ctx, JSModuleDef* m);
int tjs_mod_dns_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_dns_init(JSContext* ctx, JSModuleDef* m);
int tjs_mod_streams_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_streams_init(JSContext* ctx, JSModuleDef* m);
int tjs_mod_udp_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_udp_init(JSContext* ctx, JSModuleDef* m);
int tjs_mod_fs_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_fs_init(JSContext* ctx, JSModuleDef* m);
int tjs_mod_misc_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_misc_init(JSContext* ctx, JSModuleDef* m);
int tjs_mod_process_export(JSContext* ctx, JSModuleDef* m);
int tjs_mod_process_init(JSContext* ctx, JSModuleDef* m);
// What every area's init sets its exports with: in an area the context may
// not use, every function of the value refuses, naming the feature.
int tjs_set_export(JSContext* ctx, JSModuleDef* m, const char* name, JSValue value);

// The error object of a libuv code: an Error with "message" (libuv's text)
// and "errno" (the code).
JSValue tjs_new_error(JSContext* ctx, int code);
// Throws it; null when it cannot be made. Answers the exception marker.
JSValue tjs_throw_errno(JSContext* ctx, int code);

// {promise, resolve, reject}: pending while the promise is not undefined.
struct promise_record {
    JSValue p = JS_UNDEFINED;
    JSValue rfuncs[2] = {JS_UNDEFINED, JS_UNDEFINED};
};
// A new promise in the record; the promise is a new reference for the caller.
JSValue TJS_InitPromise(JSContext* ctx, promise_record* r);
bool TJS_IsPromisePending(JSContext* ctx, promise_record* r);
// Settles and clears the record; the arguments are released.
void TJS_SettlePromise(JSContext* ctx, promise_record* r, bool reject, int argc, JSValue* argv);
void TJS_ResolvePromise(JSContext* ctx, promise_record* r, int argc, JSValue* argv);
void TJS_RejectPromise(JSContext* ctx, promise_record* r, int argc, JSValue* argv);
void TJS_ClearPromise(JSContext* ctx, promise_record* r);
// Releases the values without settling (finalizers).
void TJS_FreePromise(JSContext* ctx, promise_record* r);
void TJS_FreePromiseRT(JSRuntime* rt, promise_record* r);
void TJS_MarkPromise(JSRuntime* rt, promise_record* r, JS_MarkFunc* mark);
JSValue TJS_NewResolvedPromise(JSContext* ctx, int argc, JSValue* argv);
JSValue TJS_NewRejectedPromise(JSContext* ctx, int argc, JSValue* argv);
// An ArrayBuffer that owns `data` (script allocator) and frees it when collected.
JSValue TJS_NewUint8Array(JSContext* ctx, uint8_t* data, size_t size);

// The bytes of a write: a string's UTF-8, an ArrayBuffer's bytes (when
// `array_buffers`) or a typed array's view. 0, or -1 with an exception
// pending (a type error for any other value); release with tjs_free_data
// in both cases.
struct write_data {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    const char* text = nullptr;
    JSValue buffer = JS_UNDEFINED;
};
int tjs_data_arg(JSContext* ctx, JSValueConst v, write_data& d, bool array_buffers = true);
void tjs_free_data(JSContext* ctx, write_data& d);

// A queued stream write or datagram send, with a copy of its bytes: the
// script may reuse its buffer at once.
struct write_request {
    union {
        uv_write_t write;
        uv_udp_send_t send;
    } req;
    JSContext* ctx;
    promise_record result;
    char data[];
};
// A request holding a copy of the bytes, its promise in `promise`; null
// with an exception pending.
write_request* tjs_new_write_request(JSContext* ctx, const uint8_t* bytes, size_t size, JSValue* promise);
// Settles with the status (0 resolves with undefined, else rejects with the
// error object) and frees the request.
void tjs_write_request_done(write_request* w, int status);
// After libuv refused to queue it: frees it and throws the error of `code`.
JSValue tjs_write_request_refused(write_request* w, JSValue promise, int code);

// {ip, port} to a socket address: 0, or -1 with an exception pending (an
// address that is neither IPv4 nor IPv6 throws UV_EAFNOSUPPORT).
int tjs_obj2addr(JSContext* ctx, JSValueConst obj, struct sockaddr_storage* ss);
// {family, ip, port} (IPv6 also flowinfo and scopeId); undefined for other families.
JSValue tjs_addr2obj(JSContext* ctx, const struct sockaddr* sa);

// The head of the record behind every handle object (Process, TCP, TTY,
// Pipe, UDP): allocated zero-filled from the C heap, with the libuv handle
// pointing back at it through its data, since libuv may call back after the
// script object is gone.
struct handle_record {
    JSContext* ctx;
    int closed;
    int finalized;
    // The object itself while a script awaits what only it can settle (a
    // read, accept, receive or wait): kept alive although no script holds it.
    JSValue self;
};
// Keeps the object alive (once); tjs_let_go ends that. Letting go may run
// the finalizer, which may free the record: it is the caller's last use.
void tjs_hold(handle_record* r, JSValueConst obj);
void tjs_let_go(handle_record* r);
// A zero-filled record of `size` bytes for the context; null with the
// engine's out-of-memory exception pending.
void* tjs_new_handle_record(JSContext* ctx, size_t size);
// The close callback of every handle: sets closed, and frees the record once
// its object has been finalized.
void tjs_handle_closed(uv_handle_t* h);
// The finalizer's end: sets finalized, frees the record when its handle is
// closed, else closes the handle unless it is closing already.
void tjs_handle_finalized(handle_record* r, uv_handle_t* h);
// Closes the handle unless it is closing already.
void tjs_close_handle(uv_handle_t* h);

// Registers the class (qjs::register_class, new only, length 1, no global)
// and sets the export of its name to the constructor; 0 or -1.
int tjs_export_class(JSContext* ctx, JSModuleDef* m, const char* name, JSClassID* id, JSClassFinalizer* finalizer,
                     JSClassGCMark* mark, JSCFunction* constructor, const JSCFunctionListEntry* members,
                     int member_count, const JSCFunctionListEntry* statics, int static_count);
// A new object of the class: for `new`, with the prototype of the
// constructor called (so subclasses work); undefined gives the class's own.
JSValue tjs_new_instance(JSContext* ctx, JSValueConst new_target, JSClassID id);

// The thread's loop (engine/xdomjs/runtime/hruntime.h).
uv_loop_t* tjs_get_loop();

// Diagnostics for the areas' callbacks.
[[noreturn]] void tjs_assert(const char* file_line, const char* expr, const char* function);
#define TJS_ASSERT(expr) ((expr) ? (void)0 : tjs_assert(TJS_FILE_LINE, #expr, __func__))
#define TJS_STR2(x) #x
#define TJS_STR(x) TJS_STR2(x)
#define TJS_FILE_LINE __FILE__ ":" TJS_STR(__LINE__)
void tjs_dump_error(JSContext* ctx);
void tjs_call_handler(JSContext* ctx, JSValueConst func);

// The path buffer of the file functions.
constexpr size_t tjs_path_max = 2048;
// A path argument into `buf` (tjs_path_max bytes): 0, -1 for a value that is
// not a string, UV_ENAMETOOLONG for a path that does not fit (never cut).
int tjs_path_arg(JSContext* ctx, JSValueConst v, char* buf);
// The error of a path argument that tjs_path_arg refused: TypeError "path
// expected", or the error object of the code (thrown, or as a rejected
// promise when `as_promise`).
JSValue tjs_path_error(JSContext* ctx, int code, bool as_promise);

// A new Pipe object (as `new Pipe()` makes), or the exception marker.
JSValue tjs_new_pipe(JSContext* ctx);
// The stream inside a Pipe object; null, with a type error pending, for any
// other value.
uv_stream_t* tjs_pipe_get_stream(JSContext* ctx, JSValueConst pipe);

// The File class's values (fs_objects.cpp).
bool tjs_is_file(JSContext* ctx, JSValueConst v);
JSValue tjs_get_file_path(JSContext* ctx, JSValueConst v);
int tjs_get_file(JSContext* ctx, JSValueConst v);
