#pragma once
// Conversions between script values and engine values. conv<tool::value>
// maps the whole engine value both ways (conv_value.cpp); the small
// conversions serve the bindings' arguments and results (conv.cpp).
// Throwing conversions raise qjs::om::type_error, which a binding entry turns
// into a script TypeError; the others answer a marker instead.
#include <cstdint>
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/array.h"
#include "tool/error.h"
#include "tool/string.h"

namespace tool {
class value;
}

namespace qjs {

namespace om {
// A binding's error; raise() throws it into the engine context and answers
// the value the native function returns.
class error : public tool::error {
public:
    explicit error(const char* message) : tool::error(message) {}
    virtual JSValue raise(JSContext* ctx) const;
};
class type_error : public error {
public:
    using error::error;
    JSValue raise(JSContext* ctx) const override;
};
class range_error : public error {
public:
    using error::error;
    JSValue raise(JSContext* ctx) const override;
};
// Raised as the engine's assertion error ("Assertion failed").
class assertion_error : public error {
public:
    using error::error;
    JSValue raise(JSContext* ctx) const override;
};
// A failure the engine has already raised (its exception pending): taken
// out of the context, it travels as a C++ exception and raise() puts the
// same value back, so the script sees the engine's own exception.
class js_error : public error {
public:
    explicit js_error(JSContext* ctx);
    JSValue raise(JSContext* ctx) const override;
    hvalue exception;
};
} // namespace om

// The engine's class ids of ArrayBuffer and SharedArrayBuffer, of its typed
// arrays (Uint8ClampedArray to Float64Array, in the order of JSTypedArrayEnum)
// and of Proxy (the order of its class table; a test holds them to the engine).
constexpr JSClassID array_buffer_class_id = 19, shared_array_buffer_class_id = 20;
constexpr JSClassID first_typed_array_class_id = 21, last_typed_array_class_id = 31;
constexpr JSClassID proxy_class_id = 44;

template <typename T> struct conv;

template <> struct conv<tool::value> {
    // One reference for the caller; an error string becomes a pending
    // TypeError and the exception marker.
    static JSValue wrap(JSContext* ctx, const tool::value& v);
    // The argument's reference is kept; an exception marker takes the
    // context's pending exception.
    static tool::value unwrap(JSContext* ctx, JSValueConst v);
};
// A value made in a realm of another trust, as a script of ctx gets it: a
// new copy in ctx's realm of its plain data (arrays, virtual nodes, objects
// by their own enumerable properties, dates, typed arrays and buffers over
// bytes of their own, values of the runtime's classes), read once, now;
// functions, proxies, nodes and other live objects are left out. Other
// values (strings, numbers) belong to no realm. One reference for the
// caller. Every value the copy meets counts, holes of arrays and primitives
// included: past copy_bound of them it throws a RangeError (the exception
// marker) without walking further.
JSValue copy_plain_data(JSContext* ctx, JSValueConst v);
constexpr int64_t copy_bound = 1 << 18;
// Throws the RangeError of a copy past the bound; the exception marker.
JSValue throw_copy_bound(JSContext* ctx);

template <> struct conv<int> {
    static int unwrap(JSContext* ctx, JSValueConst v); // "int expected"
};
template <> struct conv<double> {
    static double unwrap(JSContext* ctx, JSValueConst v); // "number expected"
};
template <> struct conv<bool> {
    static bool unwrap(JSContext* ctx, JSValueConst v) { return JS_ToBool(ctx, v) > 0; }
};
template <> struct conv<tool::string> {
    static tool::string unwrap(JSContext* ctx, JSValueConst v); // "[object]" when it does not convert
    static JSValue wrap(JSContext* ctx, tool::chars s);
};
template <> struct conv<tool::ustring> {
    static JSValue wrap(JSContext* ctx, tool::wchars s);
};
template <> struct conv<tool::array<hvalue>> {
    static JSValue wrap(JSContext* ctx, const tool::array<hvalue>& items);
    // The elements of a script array; anything else throws om::type_error
    // "Array expected", an array of more than max_array_length elements
    // om::range_error "Array too long". An element whose read throws leaves
    // the exception pending and throws exec_exception (xcontext.h).
    static tool::array<hvalue> unwrap(JSContext* ctx, JSValueConst v);
    static constexpr int64_t max_array_length = 1 << 24;
};
template <> struct conv<tool::array<tool::ustring>> {
    static JSValue wrap(JSContext* ctx, const tool::array<tool::ustring>& items);
};
template <> struct conv<tool::array<tool::string>> {
    static JSValue wrap(JSContext* ctx, const tool::array<tool::string>& items);
};
template <> struct conv<tool::array<unsigned char>> {
    // A new ArrayBuffer holding a copy.
    static JSValue wrap(JSContext* ctx, tool::bytes data);
    // The bytes of an ArrayBuffer or of a typed array's range; empty otherwise.
    static tool::array<unsigned char> unwrap(JSContext* ctx, JSValueConst v);
};

// The bytes of an ArrayBuffer or of a typed array's range where they lie,
// without a copy: valid while the value lives and until script code runs
// (which could detach the buffer); empty for anything else.
tool::bytes bytes_in_place(JSContext* ctx, JSValueConst v);

// Drops the context's pending exception (a conversion that failed in the
// engine leaves nothing pending behind it).
void drop_exception(JSContext* ctx);
// A property key's text, whole (keys are never cut at any length); "" when
// it does not convert.
tool::string atom_text(JSContext* ctx, JSAtom atom);

// Big ints and numbers as 64-bit integers; "int64 expected".
int64_t to_int64(JSContext* ctx, JSValueConst v);
tool::ustring to_wstring(JSContext* ctx, JSValueConst v); // "[object]" when it does not convert
// The same text for the length of a call: a short one (most attribute
// values and texts) is decoded into the record itself, with no allocation.
class wtext {
public:
    wtext(JSContext* ctx, JSValueConst v);
    wtext(const wtext&) = delete;
    wtext& operator=(const wtext&) = delete;
    tool::wchars chars() const { return text; }

private:
    char16_t local[64];
    tool::ustring held; // a longer text
    tool::wchars text;
};

// Optional arguments, each with its marker of no value.
constexpr int no_int = INT32_MIN;
constexpr uint8_t no_bool = 255;
float to_optional_float(JSContext* ctx, JSValueConst v); // +infinity unless a number
int to_optional_int(JSContext* ctx, JSValueConst v);     // no_int for nothing, undefined, failure; null is 0
int to_int_or_none(JSContext* ctx, JSValueConst v);      // -1 for nothing, null, undefined, failure
uint8_t to_optional_bool(JSContext* ctx, JSValueConst v); // no_bool for nothing and undefined

// The readers of a native function's arguments, one rule for every class: an
// argument beyond those passed takes its type's empty value (undefined, 0, the
// empty text); one passed, even undefined, goes through its conversion, so the
// same bad argument fails with the same error everywhere ("number expected").
inline JSValueConst arg(int argc, JSValueConst* argv, int i) { return i < argc ? argv[i] : JS_UNDEFINED; }
inline double number_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? conv<double>::unwrap(ctx, argv[i]) : 0;
}
inline float float_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return float(number_arg(ctx, argc, argv, i));
}
inline int int_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) { // "int expected"
    return i < argc ? conv<int>::unwrap(ctx, argv[i]) : 0;
}
inline tool::string string_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? conv<tool::string>::unwrap(ctx, argv[i]) : tool::string();
}
inline tool::ustring wstring_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? to_wstring(ctx, argv[i]) : tool::ustring();
}
// Texts of members that read undefined as no text rather than "undefined".
inline tool::string defined_string_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc && !JS_IsUndefined(argv[i]) ? conv<tool::string>::unwrap(ctx, argv[i]) : tool::string();
}
inline tool::ustring defined_wstring_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc && !JS_IsUndefined(argv[i]) ? to_wstring(ctx, argv[i]) : tool::ustring();
}

// Argument lists: held values (one more reference each), texts.
tool::array<hvalue> args_to_array(JSContext* ctx, int argc, JSValueConst* argv);
tool::array<tool::ustring> args_to_string_array(JSContext* ctx, int argc, JSValueConst* argv);
// A named property as an engine value.
tool::value get_property_value(JSContext* ctx, JSValueConst obj, const char* name);

} // namespace qjs
