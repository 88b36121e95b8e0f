// The small conversions of the bindings and the binding errors.
#include "engine/xdomjs/runtime/conv.h"
#include <cmath>
#include <iterator>
#include "engine/xdomjs/runtime/xcontext.h"
#include "tool/utf8.h"
#include "tool/value.h"

namespace qjs {

// The message goes in as an argument of "%s", so a percent sign in it stays plain text. A plain
// error reaches the script as a TypeError, just as type_error does.
JSValue om::error::raise(JSContext* ctx) const { return JS_ThrowTypeError(ctx, "%s", message.c_str()); }
JSValue om::type_error::raise(JSContext* ctx) const { return JS_ThrowTypeError(ctx, "%s", message.c_str()); }
JSValue om::range_error::raise(JSContext* ctx) const { return JS_ThrowRangeError(ctx, "%s", message.c_str()); }
JSValue om::assertion_error::raise(JSContext* ctx) const { return JS_ThrowAssertionError(ctx, "%s", message.c_str()); }
// JS_GetException clears the pending slot and hands its reference to the member. The base message
// stays empty because the text lives in the exception value.
om::js_error::js_error(JSContext* ctx) : error(""), exception(JS_GetException(ctx)) {}
// JS_Throw consumes the reference it gets, so it is given a copy and the member keeps its own.
JSValue om::js_error::raise(JSContext* ctx) const { return JS_Throw(ctx, exception.copy()); }

// Taking the exception empties the context's slot, and the reference taken must then be freed or
// the thrown value would leak.
void drop_exception(JSContext* ctx) { JS_FreeValue(ctx, JS_GetException(ctx)); }

tool::string atom_text(JSContext* ctx, JSAtom atom) {
    const char* s = JS_AtomToCString(ctx, atom);
    if (!s) {
        drop_exception(ctx);
        return tool::string();
    }
    tool::string out(s);
    JS_FreeCString(ctx, s);
    return out;
}

// Script number rules apply: "abc" and undefined give 0, 2.7 gives 2 and 4294967297 wraps to 1.
// The throw is left for values whose conversion itself fails, such as a symbol.
int conv<int>::unwrap(JSContext* ctx, JSValueConst v) {
    int out = 0;
    if (JS_ToInt32(ctx, &out, v) < 0) {
        drop_exception(ctx);
        throw om::type_error("int expected");
    }
    return out;
}

// Text that is no number and undefined come out as NaN without an error; a symbol is a value that
// throws.
double conv<double>::unwrap(JSContext* ctx, JSValueConst v) {
    double out = 0;
    if (JS_ToFloat64(ctx, &out, v) < 0) {
        drop_exception(ctx);
        throw om::type_error("number expected");
    }
    return out;
}

namespace {

// An error whose toString could not run (at the stack's limit, where the
// call itself overflows): "name: message" from its fields, which reading
// takes no call. False for anything else.
bool error_fields(JSContext* ctx, JSValueConst v, tool::string& out) {
    if (!JS_IsError(ctx, v)) return false;
    auto field = [&](const char* name) {
        hvalue f(JS_GetPropertyStr(ctx, v, name));
        tool::string text;
        // Only a field that already is a string counts; converting an object here could call its
        // toString again, which is what has just failed.
        if (JS_IsString(f.get()))
            if (const char* s = JS_ToCString(ctx, f.get())) {
                text = s;
                JS_FreeCString(ctx, s);
            }
        if (JS_IsException(f.raw())) drop_exception(ctx);
        return text;
    };
    tool::string name = field("name"), message = field("message");
    if (name.is_empty() && message.is_empty()) return false;
    // "RangeError" and "too deep" give "RangeError: too deep"; with one field empty the other
    // stands alone, without the colon.
    out = name.is_empty() ? message : message.is_empty() ? name : name + ": " + message;
    return true;
}

} // namespace

tool::string conv<tool::string>::unwrap(JSContext* ctx, JSValueConst v) {
    size_t len = 0;
    const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
    if (!s) {
        // The failed conversion's exception goes first, so that the reads of the error's fields
        // start with nothing pending.
        drop_exception(ctx);
        tool::string fields;
        return error_fields(ctx, v, fields) ? fields : tool::string("[object]");
    }
    tool::string out(s, len);
    JS_FreeCString(ctx, s);
    return out;
}

JSValue conv<tool::string>::wrap(JSContext* ctx, tool::chars s) { return JS_NewStringLen(ctx, s.start ? s.start : "", s.length); }

JSValue conv<tool::ustring>::wrap(JSContext* ctx, tool::wchars s) {
    // Short ASCII texts (names, ids, classes) go without a heap copy.
    char ascii[128];
    if (s.length <= sizeof(ascii)) {
        size_t i = 0;
        for (; i < s.length && s[i] < 0x80; ++i) ascii[i] = char(s[i]);
        if (i == s.length) return JS_NewStringLen(ctx, ascii, i);
    }
    tool::string utf8(s);
    return JS_NewStringLen(ctx, utf8.c_str(), utf8.length());
}

namespace {

// The text of a value that does not convert: its error fields, else "[object]".
tool::ustring unconverted_text(JSContext* ctx, JSValueConst v) {
    drop_exception(ctx);
    tool::string fields;
    return error_fields(ctx, v, fields) ? tool::ustring(fields.chars()) : tool::ustring(u"[object]");
}

} // namespace

tool::ustring to_wstring(JSContext* ctx, JSValueConst v) {
    size_t len = 0;
    const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
    if (!s) return unconverted_text(ctx, v);
    tool::ustring out(tool::chars(s, len));
    JS_FreeCString(ctx, s);
    return out;
}

// The text member points into either local or held of this same record, which is why the record
// cannot be copied: a copy would point into the first one's buffer.
wtext::wtext(JSContext* ctx, JSValueConst v) {
    size_t len = 0;
    const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
    if (!s) {
        held = unconverted_text(ctx, v);
        text = held.chars();
        return;
    }
    tool::bytes in(reinterpret_cast<const unsigned char*>(s), len);
    // Only inputs of at most 64 bytes are measured; a longer one gets 65, which forces the held
    // branch. So 30 two-byte letters (60 bytes) decode in place, while 40 of them (80 bytes) go to
    // held although their 40 units would fit.
    size_t n = len <= std::size(local) ? tool::u8::decoded_length(in) : std::size(local) + 1;
    if (n <= std::size(local)) {
        tool::u8::decode(in, local);
        // As a string made from the bytes: a byte-order mark that starts
        // the text is not part of it.
        size_t skip = n && local[0] == 0xFEFF ? 1 : 0;
        text = tool::wchars(local + skip, n - skip);
    } else {
        held = tool::ustring(tool::chars(s, len));
        text = held.chars();
    }
    JS_FreeCString(ctx, s);
}

int64_t to_int64(JSContext* ctx, JSValueConst v) {
    int64_t out = 0;
    int tag = JS_VALUE_GET_TAG(v);
    // Numbers need their own path because the big int conversion throws a TypeError for them.
    // Fractions are cut, so 2.7 gives 2.
    if ((tag == JS_TAG_INT || tag == JS_TAG_FLOAT64) && JS_ToInt64(ctx, &out, v) == 0) return out;
    if (JS_ToBigInt64(ctx, &out, v) == 0) return out;
    drop_exception(ctx);
    throw om::type_error("int64 expected");
}

JSValue conv<tool::array<hvalue>>::wrap(JSContext* ctx, const tool::array<hvalue>& items) {
    JSValue arr = JS_NewArray(ctx);
    if (JS_IsException(arr)) return arr;
    // JS_SetPropertyUint32 consumes the value it stores, so each element goes in as a further
    // reference and the list keeps its own.
    for (int i = 0; i < items.size(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), items[i].copy());
    return arr;
}

tool::array<hvalue> conv<tool::array<hvalue>>::unwrap(JSContext* ctx, JSValueConst v) {
    // The answer is 0 for a non-array and negative when the check itself threw, so both end in the
    // same type error.
    if (JS_IsArray(ctx, v) <= 0) {
        drop_exception(ctx); // a revoked proxy
        throw om::type_error("Array expected");
    }
    int64_t length = 0;
    hvalue count(JS_GetPropertyStr(ctx, v, "length"));
    // The script's own exception stays pending here and exec_exception only signals it, unlike the
    // type error above, which replaces what was pending.
    if (JS_IsException(count.raw()) || JS_ToInt64(ctx, &length, count.get()) < 0) throw exec_exception();
    // Checked before the reserve, so that a huge length claimed by a sparse array allocates
    // nothing: 16777216 elements pass, 16777217 throw.
    if (length > max_array_length) throw om::range_error("Array too long");
    tool::array<hvalue> items;
    items.reserve(int(length));
    for (uint32_t i = 0; i < uint32_t(length); ++i) {
        JSValue item = JS_GetPropertyUint32(ctx, v, i);
        if (JS_IsException(item)) throw exec_exception();
        items.push(hvalue(item));
    }
    return items;
}

namespace {

template <typename S> JSValue string_array(JSContext* ctx, const tool::array<S>& items) {
    JSValue arr = JS_NewArray(ctx);
    if (JS_IsException(arr)) return arr;
    for (int i = 0; i < items.size(); ++i)
        JS_SetPropertyUint32(ctx, arr, uint32_t(i), conv<S>::wrap(ctx, items[i].chars()));
    return arr;
}

} // namespace

JSValue conv<tool::array<tool::ustring>>::wrap(JSContext* ctx, const tool::array<tool::ustring>& items) {
    return string_array(ctx, items);
}

JSValue conv<tool::array<tool::string>>::wrap(JSContext* ctx, const tool::array<tool::string>& items) {
    return string_array(ctx, items);
}

JSValue conv<tool::array<unsigned char>>::wrap(JSContext* ctx, tool::bytes data) {
    // Stands in for the null start of empty data, so that the engine gets a real address to copy
    // zero bytes from.
    static const uint8_t none = 0;
    return JS_NewArrayBufferCopy(ctx, data.start ? data.start : &none, data.length);
}

tool::bytes bytes_in_place(JSContext* ctx, JSValueConst v) {
    if (!JS_IsObject(v)) return {};
    size_t size = 0;
    JSClassID id = JS_GetClassID(v, nullptr);
    if (id == array_buffer_class_id || id == shared_array_buffer_class_id) {
        uint8_t* data = JS_GetArrayBuffer(ctx, &size, v);
        if (!data) drop_exception(ctx); // detached
        return data ? tool::bytes(data, size) : tool::bytes();
    }
    size_t offset = 0, length = 0, per_item = 0;
    // This call throws for an object that is no typed array, which is how other objects end up
    // with the empty answer.
    JSValue buffer = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &per_item);
    if (JS_IsException(buffer)) {
        drop_exception(ctx);
        return {};
    }
    // The view holds its buffer: the bytes live as long as it does.
    uint8_t* data = JS_GetArrayBuffer(ctx, &size, buffer);
    JS_FreeValue(ctx, buffer);
    // Testing the offset first keeps size - offset from wrapping below zero. With a size of 16 and
    // an offset of 8, a length of 8 passes and 9 gives empty bytes.
    if (!data) drop_exception(ctx);
    else if (offset <= size && length <= size - offset) return tool::bytes(data + offset, length);
    return {};
}

tool::array<unsigned char> conv<tool::array<unsigned char>>::unwrap(JSContext* ctx, JSValueConst v) {
    tool::array<unsigned char> out;
    out.push(bytes_in_place(ctx, v));
    return out;
}

// Only the tag is looked at, so nothing is converted and no script code runs: "12", null and true
// all give infinity.
float to_optional_float(JSContext* ctx, JSValueConst v) {
    int tag = JS_VALUE_GET_TAG(v);
    if (tag == JS_TAG_INT) return float(JS_VALUE_GET_INT(v));
    if (tag == JS_TAG_FLOAT64) return float(JS_VALUE_GET_FLOAT64(v));
    return INFINITY;
}

// Unlike to_optional_float this converts what it gets, so "12" gives 12. A failure is dropped and
// answered with the marker, leaving nothing pending for the caller.
int to_optional_int(JSContext* ctx, JSValueConst v) {
    int tag = JS_VALUE_GET_TAG(v);
    if (tag == JS_TAG_UNINITIALIZED || tag == JS_TAG_UNDEFINED) return no_int;
    int out = 0;
    if (JS_ToInt32(ctx, &out, v) < 0) {
        drop_exception(ctx);
        return no_int;
    }
    return out;
}

int to_int_or_none(JSContext* ctx, JSValueConst v) {
    int tag = JS_VALUE_GET_TAG(v);
    if (tag == JS_TAG_UNINITIALIZED || tag == JS_TAG_UNDEFINED || tag == JS_TAG_NULL) return -1;
    int out = 0;
    if (JS_ToInt32(ctx, &out, v) < 0) {
        drop_exception(ctx);
        return -1;
    }
    return out;
}

uint8_t to_optional_bool(JSContext* ctx, JSValueConst v) {
    int tag = JS_VALUE_GET_TAG(v);
    if (tag == JS_TAG_UNINITIALIZED || tag == JS_TAG_UNDEFINED) return no_bool;
    // Script truth applies: null, 0 and "" give 0, while the text "false" gives 1.
    return JS_ToBool(ctx, v) > 0 ? 1 : 0;
}

tool::array<hvalue> args_to_array(JSContext* ctx, int argc, JSValueConst* argv) {
    tool::array<hvalue> out;
    out.size(argc > 0 ? argc : 0);
    for (int i = 0; i < argc; ++i) out[i] = hvalue(ctx, argv[i]);
    return out;
}

tool::array<tool::ustring> args_to_string_array(JSContext* ctx, int argc, JSValueConst* argv) {
    tool::array<tool::ustring> out;
    out.size(argc > 0 ? argc : 0);
    // There is no marker for a missing text here: an undefined argument becomes the text
    // "undefined", and positions match those of argv.
    for (int i = 0; i < argc; ++i) out[i] = to_wstring(ctx, argv[i]);
    return out;
}

tool::value get_property_value(JSContext* ctx, JSValueConst obj, const char* name) {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    // If the getter threw, the raw exception marker goes on to unwrap, which takes the pending
    // exception and returns it as an error string instead of throwing.
    return conv<tool::value>::unwrap(ctx, v.raw());
}

} // namespace qjs
