// The system-information exports of "@sys": families and descriptors,
// clocks, the system's name, terminals, the environment, well-known folders
// and random bytes. All synchronous.
#include <iterator>
// After the engine headers: libuv's terminal headers define VMIN and friends.
#include "engine/xdomjs/modules/uv/sys.h"

namespace {

// Nanoseconds from an arbitrary starting point, good only for differences. A BigInt keeps them
// exact: a plain number loses single nanoseconds past 2^53, about 104 days.
JSValue hrtime_fn(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewBigUint64(ctx, uv_hrtime()); }

JSValue gettimeofday_fn(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    uv_timeval64_t tv;
    int rc = uv_gettimeofday(&tv);
    if (rc != 0) return tjs_throw_errno(ctx, rc);
    // Whole milliseconds since the epoch, the rest cut off: 1700000000 s and 123456 us give
    // 1700000000123.
    return JS_NewInt64(ctx, tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

JSValue uname_fn(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    uv_utsname_t u;
    int rc = uv_os_uname(&u);
    if (rc != 0) return tjs_throw_errno(ctx, rc);
    JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(obj)) return obj;
    // Each define call takes over the new string, so only the object is left to hand back.
    JS_DefinePropertyValueStr(ctx, obj, "sysname", JS_NewString(ctx, u.sysname), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "release", JS_NewString(ctx, u.release), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "version", JS_NewString(ctx, u.version), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, obj, "machine", JS_NewString(ctx, u.machine), JS_PROP_C_W_E);
    return obj;
}

JSValue isatty_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    int32_t fd = 0;
    // A missing argument converts to 0 and so asks about standard input.
    if (JS_ToInt32(ctx, &fd, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
    // A descriptor that is not open is simply no terminal: the answer is false, not an error.
    return JS_NewBool(ctx, uv_guess_handle(fd) == UV_TTY);
}

JSValue environ_fn(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    uv_env_item_t* items = nullptr;
    int count = 0;
    int rc = uv_os_environ(&items, &count);
    if (rc != 0) return tjs_throw_errno(ctx, rc);
    // Without a prototype, looking up a variable that is not set cannot find an inherited member
    // such as "toString".
    JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
    // A failed object skips the loop but still reaches the release of libuv's list below.
    for (int i = 0; i < count && !JS_IsException(obj); ++i)
        JS_DefinePropertyValueStr(ctx, obj, items[i].name, JS_NewString(ctx, items[i].value), JS_PROP_C_W_E);
    uv_os_free_environ(items, count);
    return obj;
}

// The text a libuv call writes into a buffer: first into 1024 bytes, then,
// when that is too small, into a buffer of the size libuv asked for.
template <typename F> JSValue text_of(JSContext* ctx, F&& call) {
    char small[1024];
    size_t size = sizeof small;
    int rc = call(small, &size);
    // On success libuv has set size to the text's length without the terminating zero.
    if (rc == 0) return JS_NewStringLen(ctx, small, size);
    if (rc != UV_ENOBUFS) return tjs_throw_errno(ctx, rc);
    // For a value of 3000 bytes libuv asks for 3001, counting the zero; 3002 are allocated and
    // offered, and the second call sets size back to 3000. There is no third try: text that has
    // outgrown this buffer in the meantime throws.
    auto* big = static_cast<char*>(js_malloc(ctx, size + 1));
    if (!big) return JS_EXCEPTION;
    ++size;
    rc = call(big, &size);
    JSValue out = rc == 0 ? JS_NewStringLen(ctx, big, size) : tjs_throw_errno(ctx, rc);
    js_free(ctx, big);
    return out;
}

// A variable that is not set throws the UV_ENOENT error object instead of giving undefined. The
// name is released only after text_of returns, since the lambda may run twice.
JSValue getenv_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    const char* name = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
    if (!name) return JS_EXCEPTION;
    JSValue out = text_of(ctx, [name](char* buf, size_t* size) { return uv_os_getenv(name, buf, size); });
    JS_FreeCString(ctx, name);
    return out;
}

JSValue setenv_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    const char* name = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
    if (!name) return JS_EXCEPTION;
    const char* value = JS_ToCString(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
    // When the value cannot be converted, nothing is set; the name is still released before the
    // pending exception is reported.
    int rc = value ? uv_os_setenv(name, value) : 0;
    JS_FreeCString(ctx, name);
    if (!value) return JS_EXCEPTION;
    JS_FreeCString(ctx, value);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue unsetenv_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    const char* name = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
    if (!name) return JS_EXCEPTION;
    int rc = uv_os_unsetenv(name);
    JS_FreeCString(ctx, name);
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

// cwd, homedir, tmpdir, exepath by number.
JSValue folder(JSContext* ctx, JSValueConst, int, JSValueConst*, int which) {
    // The order must match the magic numbers in system_exports, which index this array unchecked.
    static int (*const calls[])(char*, size_t*) = {uv_cwd, uv_os_homedir, uv_os_tmpdir, uv_exepath};
    return text_of(ctx, calls[which]);
}

JSValue random_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    size_t size = 0;
    uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, argc > 0 ? argv[0] : JS_UNDEFINED);
    // An empty buffer may also have a null pointer and size 0; only the pending exception tells it
    // from a value that is no ArrayBuffer.
    if (!bytes && size == 0 && JS_HasException(ctx)) return JS_EXCEPTION;
    uint64_t offset = 0, length = size;
    if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToIndex(ctx, &offset, argv[1])) return JS_EXCEPTION;
    if (argc > 2 && !JS_IsUndefined(argv[2]) && JS_ToIndex(ctx, &length, argv[2])) return JS_EXCEPTION;
    // Subtracting avoids a sum that could wrap. With 16 bytes, offset 12 and length 8, 8 exceeds
    // the 4 left and is refused.
    if (offset > size || length > size - offset) return JS_ThrowRangeError(ctx, "array buffer overflow");
    // Reading the offset and length may have run script that detached the buffer.
    bytes = JS_GetArrayBuffer(ctx, &size, argv[0]);
    if (!bytes && length) return JS_EXCEPTION;
    // Checked again against the fresh size; the sum cannot wrap, as both were bounded by the
    // earlier size.
    if (offset + length > size) return JS_ThrowRangeError(ctx, "array buffer overflow");
    // Without a loop and callback uv_random fills the bytes before it returns.
    int rc = length ? uv_random(nullptr, nullptr, bytes + offset, length, 0, nullptr) : 0;
    return rc != 0 ? tjs_throw_errno(ctx, rc) : JS_UNDEFINED;
}

// Both functions below walk this table, so a new entry is declared and set without further code.
const JSCFunctionListEntry system_exports[] = {
    JS_PROP_INT32_DEF("AF_INET", AF_INET, 0),
    JS_PROP_INT32_DEF("AF_INET6", AF_INET6, 0),
    JS_PROP_INT32_DEF("AF_UNSPEC", AF_UNSPEC, 0),
    JS_PROP_INT32_DEF("STDIN_FILENO", 0, 0),
    JS_PROP_INT32_DEF("STDOUT_FILENO", 1, 0),
    JS_PROP_INT32_DEF("STDERR_FILENO", 2, 0),
    JS_CFUNC_DEF("hrtime", 0, hrtime_fn),
    JS_CFUNC_DEF("gettimeofday", 0, gettimeofday_fn),
    JS_CFUNC_DEF("uname", 0, uname_fn),
    JS_CFUNC_DEF("isatty", 1, isatty_fn),
    JS_CFUNC_DEF("environ", 0, environ_fn),
    JS_CFUNC_DEF("getenv", 0, getenv_fn),
    JS_CFUNC_DEF("setenv", 2, setenv_fn),
    JS_CFUNC_DEF("unsetenv", 1, unsetenv_fn),
    JS_CFUNC_MAGIC_DEF("cwd", 0, folder, 0),
    JS_CFUNC_MAGIC_DEF("homedir", 0, folder, 1),
    JS_CFUNC_MAGIC_DEF("tmpdir", 0, folder, 2),
    JS_CFUNC_MAGIC_DEF("exepath", 0, folder, 3),
    JS_CFUNC_DEF("random", 3, random_fn),
};

} // namespace

int tjs_mod_misc_export(JSContext* ctx, JSModuleDef* m) {
    return JS_AddModuleExportList(ctx, m, system_exports, int(std::size(system_exports)));
}

// The engine turns the table into properties of a temporary object, from which each value is read
// back by name and passed to tjs_set_export.
int tjs_mod_misc_init(JSContext* ctx, JSModuleDef* m) {
    JSValue all = JS_NewObject(ctx);
    if (JS_IsException(all)) return -1;
    JS_SetPropertyFunctionList(ctx, all, system_exports, int(std::size(system_exports)));
    int failed = 0;
    // After the first failure no further value is read, so none is left unreleased, and the
    // temporary object is freed either way.
    for (const JSCFunctionListEntry& e : system_exports)
        if (!failed) failed = tjs_set_export(ctx, m, e.name, JS_GetPropertyStr(ctx, all, e.name));
    JS_FreeValue(ctx, all);
    return failed;
}
