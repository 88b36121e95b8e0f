// The "Error" export of "@sys": error objects for libuv codes, the code
// table and strerror.
#include <iterator>
#include "engine/xdomjs/modules/uv/sys.h"

namespace {

// Turns libuv's codes into script errors and text. tjs_new_error builds the object that the script
// constructor returns and that tjs_throw_errno throws for native callers, while error_text
// supplies both its message and the result of strerror. The module's init hangs strerror and the
// code table on the constructor before exporting it.
#define code(name) JS_PROP_INT32_DEF(#name, name, JS_PROP_CONFIGURABLE)

// The macro makes the property name and its value from one token, so they cannot drift apart. Many
// values follow the platform's errno: UV_ENOENT is -2 on Linux.
const JSCFunctionListEntry error_codes[] = {
    code(UV_E2BIG), code(UV_EACCES), code(UV_EADDRINUSE),
    code(UV_EADDRNOTAVAIL), code(UV_EAFNOSUPPORT), code(UV_EAGAIN),
    code(UV_EAI_ADDRFAMILY), code(UV_EAI_AGAIN), code(UV_EAI_BADFLAGS),
    code(UV_EAI_BADHINTS), code(UV_EAI_CANCELED), code(UV_EAI_FAIL),
    code(UV_EAI_FAMILY), code(UV_EAI_MEMORY), code(UV_EAI_NODATA),
    code(UV_EAI_NONAME), code(UV_EAI_OVERFLOW), code(UV_EAI_PROTOCOL),
    code(UV_EAI_SERVICE), code(UV_EAI_SOCKTYPE), code(UV_EALREADY),
    code(UV_EBADF), code(UV_EBUSY), code(UV_ECANCELED),
    code(UV_ECHARSET), code(UV_ECONNABORTED), code(UV_ECONNREFUSED),
    code(UV_ECONNRESET), code(UV_EDESTADDRREQ), code(UV_EEXIST),
    code(UV_EFAULT), code(UV_EFBIG), code(UV_EHOSTUNREACH),
    code(UV_EINTR), code(UV_EINVAL), code(UV_EIO),
    code(UV_EISCONN), code(UV_EISDIR), code(UV_ELOOP),
    code(UV_EMFILE), code(UV_EMSGSIZE), code(UV_ENAMETOOLONG),
    code(UV_ENETDOWN), code(UV_ENETUNREACH), code(UV_ENFILE),
    code(UV_ENOBUFS), code(UV_ENODEV), code(UV_ENOENT),
    code(UV_ENOMEM), code(UV_ENONET), code(UV_ENOPROTOOPT),
    code(UV_ENOSPC), code(UV_ENOSYS), code(UV_ENOTCONN),
    code(UV_ENOTDIR), code(UV_ENOTEMPTY), code(UV_ENOTSOCK),
    code(UV_ENOTSUP), code(UV_EOVERFLOW), code(UV_EPERM),
    code(UV_EPIPE), code(UV_EPROTO), code(UV_EPROTONOSUPPORT),
    code(UV_EPROTOTYPE), code(UV_ERANGE), code(UV_EROFS),
    code(UV_ESHUTDOWN), code(UV_ESPIPE), code(UV_ESRCH),
    code(UV_ETIMEDOUT), code(UV_ETXTBSY), code(UV_EXDEV),
    code(UV_UNKNOWN), code(UV_EOF), code(UV_ENXIO),
    code(UV_EMLINK), code(UV_EHOSTDOWN), code(UV_EREMOTEIO),
    code(UV_ENOTTY), code(UV_EFTYPE), code(UV_EILSEQ),
    code(UV_ESOCKTNOSUPPORT),
};

#undef code

// The code's text. Not uv_strerror: it allocates the text of an unknown
// code and never frees it.
JSValue error_text(JSContext* ctx, int code) {
    // uv_strerror_r fills and returns this buffer, cutting longer text to fit, and JS_NewString
    // copies it before the buffer goes out of scope.
    char text[128];
    return JS_NewString(ctx, uv_strerror_r(code, text, sizeof text));
}

JSValue strerror_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    int32_t code = 0;
    // A missing argument converts from undefined to 0, and -2.7 becomes -2. A nonzero result means
    // the conversion threw and the exception is pending.
    if (JS_ToInt32(ctx, &code, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
    return error_text(ctx, code);
}

// Constructor only: new Error(code).
JSValue error_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    if (JS_IsUndefined(new_target)) return JS_ThrowTypeError(ctx, "constructor requires 'new'");
    int32_t code = 0;
    if (JS_ToInt32(ctx, &code, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
    // The object comes from JS_NewError, so its prototype is the built-in one and not taken from
    // new_target.
    return tjs_new_error(ctx, code);
}

} // namespace

JSValue tjs_new_error(JSContext* ctx, int code) {
    JSValue e = JS_NewError(ctx);
    if (JS_IsException(e)) return e;
    // Without the enumerable flag, message and errno stay out of for-in loops and Object.keys.
    const int flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
    JS_DefinePropertyValueStr(ctx, e, "message", error_text(ctx, code), flags);
    JS_DefinePropertyValueStr(ctx, e, "errno", JS_NewInt32(ctx, code), flags);
    return e;
}

JSValue tjs_throw_errno(JSContext* ctx, int code) {
    JSValue e = tjs_new_error(ctx, code);
    if (JS_IsException(e)) {
        // If the error object cannot be made, that failure is dropped and null is thrown instead,
        // so the caller still ends with an exception pending. JS_Throw takes over e and returns
        // JS_EXCEPTION, which lets callers return this result directly.
        JS_FreeValue(ctx, JS_GetException(ctx));
        e = JS_NULL;
    }
    return JS_Throw(ctx, e);
}

// Only declares the name; tjs_mod_error_init supplies the value under the same spelling.
int tjs_mod_error_export(JSContext* ctx, JSModuleDef* m) { return JS_AddModuleExport(ctx, m, "Error"); }

int tjs_mod_error_init(JSContext* ctx, JSModuleDef* m) {
    JSValue ctor = JS_NewCFunction2(ctx, error_constructor, "Error", 1, JS_CFUNC_constructor, 0);
    if (JS_IsException(ctor)) return -1;
    JSValue fn = JS_NewCFunction(ctx, strerror_fn, "strerror", 1);
    // The property takes over fn, just as the export below takes over ctor, so neither is freed
    // here.
    JS_DefinePropertyValueStr(ctx, ctor, "strerror", fn, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_SetPropertyFunctionList(ctx, ctor, error_codes, int(std::size(error_codes)));
    return JS_SetModuleExport(ctx, m, "Error", ctor);
}
