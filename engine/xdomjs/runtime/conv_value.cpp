// conv<tool::value>: every engine value as a script value and back.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include "engine/xdomjs/graphics/units.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/reactor/signal.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "gool/brush.h"
#include "gool/image.h"
#include "gool/path.h"
#include "html/css/size_v.h"
#include "html/dom/element.h"
#include "html/view/request.h"
#include "tool/array.h"
#include "tool/date_time.h"
#include "tool/function_value.h"
#include "tool/native_functor.h"
#include "tool/value.h"

namespace qjs {

namespace {

// 100-ns ticks from 1601 to 1970.
constexpr long long epoch_ticks = 116444736000000000LL;
constexpr double epoch_ms = 11644473600000.0;

JSValue new_utf8(JSContext* ctx, tool::chars s) { return JS_NewStringLen(ctx, s.start ? s.start : "", s.length); }

JSValue wrap_string(JSContext* ctx, const tool::value& v) {
    tool::string text(v.get_chars());
    if (v.units() == tool::value::STRING_ERROR) return JS_ThrowTypeError(ctx, "%s", text.c_str());
    return new_utf8(ctx, text.chars());
}

JSValue wrap_null(unsigned units, JSContext* ctx) {
    switch (units) {
    case tool::value::NULL_CANCEL: return JS_NewString(ctx, "cancel");
    case tool::value::NULL_NONE: return JS_NewString(ctx, "none");
    case tool::value::NULL_AUTO: return JS_NewString(ctx, "auto");
    case tool::value::NULL_INHERIT: return JS_NewString(ctx, "inherit");
    default: return JS_NULL;
    }
}

JSValue wrap_date(JSContext* ctx, const tool::value& v) {
    long long ticks = v.raw();
    // A local date is moved to UTC with the offset in force now (a date at
    // the ends of the range stays there).
    if (!(v.units() & 0x10) && __builtin_sub_overflow(ticks, tool::date_time::local_offset(), &ticks))
        ticks = v.raw() < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return JS_NewDate(ctx, double(ticks / 10000) - epoch_ms);
}

// A script date's milliseconds since 1970 as 100-ns ticks since 1601,
// clamped to what the ticks hold with room for a time zone's offset; false
// for an invalid date, which has no time.
bool date_ticks(double ms, long long& ticks) {
    if (std::isnan(ms)) return false;
    constexpr double limit = double(1LL << 62) / 10000;
    ticks = static_cast<long long>(std::trunc(std::clamp(ms, -limit - epoch_ms, limit - epoch_ms))) * 10000 + epoch_ticks;
    return true;
}

JSValue wrap_array(JSContext* ctx, const tool::value& v) {
    JSValue arr = JS_NewArray(ctx);
    if (JS_IsException(arr)) return arr;
    const tool::array_value* a = v.get_array();
    for (int i = 0; i < a->items.size(); ++i) {
        JSValue item = conv<tool::value>::wrap(ctx, a->items[i]);
        if (JS_IsException(item) || JS_SetPropertyUint32(ctx, arr, uint32_t(i), item) < 0) {
            JS_FreeValue(ctx, arr);
            return JS_EXCEPTION;
        }
    }
    return arr;
}

JSValue wrap_map(JSContext* ctx, const tool::value& v) {
    JSValue obj = JS_NewObject(ctx);
    if (JS_IsException(obj)) return obj;
    const tool::function_value* f = v.get_function();
    for (int i = 0; i < f->params.size(); ++i) {
        tool::string key(f->params.key(i).get(u""));
        JSValue item = conv<tool::value>::wrap(ctx, f->params.value(i));
        if (JS_IsException(item) || JS_SetPropertyStr(ctx, obj, key.c_str(), item) < 0) {
            JS_FreeValue(ctx, obj);
            return JS_EXCEPTION;
        }
    }
    return obj;
}

// copy_plain_data's walk. The value is read through the copy's context: its
// own realm's may be gone (a closed dialog's), and getters run in their own
// realm whichever context reads them. Functions, proxies (none of their
// traps runs), live objects, and what closes a cycle or lies deeper than
// max_depth are left out (undefined). Every value met counts against
// copy_bound before it is read, so an array's length or an object's names
// beyond the bound stop the copy before any walk over them.
class plain_copy {
public:
    explicit plain_copy(JSContext* ctx) : ctx(ctx) {}

    JSValue of(JSValueConst v) {
        JSValue out = walk(v);
        if (!over) return out;
        JS_FreeValue(ctx, out);
        return throw_copy_bound(ctx);
    }

private:
    // Counts n more values; false (and the copy over) past the bound.
    bool take(int64_t n) {
        if (over || n > copy_bound - count) return !(over = true);
        count += n;
        return true;
    }

    JSValue walk(JSValueConst v) {
        if (!take(1)) return JS_UNDEFINED;
        if (!JS_IsObject(v)) return JS_IsException(v) ? JS_UNDEFINED : JS_DupValue(ctx, v);
        const JSClassID id = JS_GetClassID(v, nullptr);
        if (id == proxy_class_id || JS_IsFunction(ctx, v) || path.size() >= max_depth) return JS_UNDEFINED;
        for (void* p : path)
            if (p == JS_VALUE_GET_PTR(v)) return JS_UNDEFINED;
        if (id >= first_typed_array_class_id && id <= last_typed_array_class_id) return typed_array(v, id);
        JSValue out;
        if (JS_IsArray(ctx, v) > 0) {
            path.push(JS_VALUE_GET_PTR(v));
            out = items(v);
        } else {
            tool::value given = conv<tool::value>::unwrap(ctx, v);
            if (!given.is_proxy()) return value_of(given);
            path.push(JS_VALUE_GET_PTR(v));
            out = properties(v);
        }
        path.size(path.size() - 1);
        return out;
    }

    // A value of the runtime's classes, a date or bytes: made anew in ctx.
    JSValue value_of(const tool::value& given) {
        switch (given.type()) {
        case tool::value::T_RESOURCE:
        case tool::value::T_ASSET: return JS_UNDEFINED;
        case tool::value::T_BYTES:
            if (!take(binary_values(given.get_bytes().length))) return JS_UNDEFINED;
            break;
        case tool::value::T_STRING:
            // An error converts to its text, which wrapping would throw.
            if (given.units() == tool::value::STRING_ERROR) return conv<tool::ustring>::wrap(ctx, given.get(u"").chars());
            break;
        default: break;
        }
        return conv<tool::value>::wrap(ctx, given);
    }

    // Binary data counts one value per 8 bytes.
    static int64_t binary_values(size_t bytes) { return int64_t(bytes / 8); }

    // The same kind of typed array over a buffer of its own holding a copy
    // of the range it views.
    JSValue typed_array(JSValueConst v, JSClassID id) {
        size_t offset = 0, length = 0, per = 0;
        hvalue buffer(JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &per));
        size_t size = 0;
        uint8_t* data = JS_IsException(buffer.raw()) ? nullptr : JS_GetArrayBuffer(ctx, &size, buffer.get());
        if (!data || offset > size || length > size - offset) {
            drop_exception(ctx); // detached
            return JS_UNDEFINED;
        }
        if (!take(binary_values(length))) return JS_UNDEFINED;
        hvalue bytes(JS_NewArrayBufferCopy(ctx, data + offset, length));
        // The constructor reads its offset and length arguments whatever the count.
        JSValueConst args[3] = {bytes.get(), JS_UNDEFINED, JS_UNDEFINED};
        const auto kind = JSTypedArrayEnum(id - first_typed_array_class_id);
        JSValue out = JS_IsException(args[0]) ? JS_EXCEPTION : JS_NewTypedArray(ctx, 3, args, kind);
        if (!JS_IsException(out)) return out;
        drop_exception(ctx); // out of memory: left out as the rest is
        return JS_UNDEFINED;
    }

    JSValue items(JSValueConst v) {
        int64_t n = 0;
        hvalue len(JS_GetPropertyStr(ctx, v, "length"));
        if (JS_ToInt64(ctx, &n, len.get()) < 0) drop_exception(ctx);
        // Every index counts, holes too: an array longer than what is left
        // of the bound is refused before the first is read.
        if (n < 0 || n > copy_bound - count) {
            over = n >= 0;
            return JS_UNDEFINED;
        }
        tool::array<hvalue> copied;
        for (int64_t i = 0; i < n && !over; ++i) {
            hvalue item(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
            if (JS_IsException(item.raw())) drop_exception(ctx);
            copied.push(hvalue(walk(item.get())));
        }
        if (over) return JS_UNDEFINED;
        tool::array<JSValueConst> args;
        for (const hvalue& h : copied) args.push(h.get());
        if (is_vnode(ctx, v)) return reactor_jsx(ctx, JS_UNDEFINED, args.size(), args.head());
        return JS_NewFastArray(ctx, args.size(), args.head());
    }

    JSValue properties(JSValueConst v) {
        JSPropertyEnum* names = nullptr;
        uint32_t n = 0;
        if (JS_GetOwnPropertyNames(ctx, &names, &n, v, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
            drop_exception(ctx);
            return JS_NewObject(ctx);
        }
        JSValue out = int64_t(n) > copy_bound - count ? (over = true, JS_UNDEFINED) : JS_NewObject(ctx);
        for (uint32_t i = 0; i < n && JS_IsObject(out) && !over; ++i) {
            hvalue item(JS_GetProperty(ctx, v, names[i].atom));
            if (JS_IsException(item.raw())) drop_exception(ctx);
            const bool function = JS_IsFunction(ctx, item.get());
            JSValue copied = walk(item.get());
            if (function) continue;
            if (JS_DefinePropertyValue(ctx, out, names[i].atom, copied, JS_PROP_C_W_E) < 0) drop_exception(ctx);
        }
        js_free_prop_enum(ctx, names, n);
        return out;
    }

    static constexpr int max_depth = 64;
    JSContext* ctx;
    int64_t count = 0;
    bool over = false;
    tool::array<void*> path;
};

} // namespace

JSValue copy_plain_data(JSContext* ctx, JSValueConst v) { return plain_copy(ctx).of(v); }

JSValue throw_copy_bound(JSContext* ctx) {
    return JS_ThrowRangeError(ctx, "too much data to copy into this document: more than %lld values",
                              static_cast<long long>(copy_bound));
}

namespace {

JSValue wrap_proxy(JSContext* ctx, const tool::value& v) {
    auto* p = dynamic_cast<object_proxy*>(v.get_proxy());
    // Only a live value of this thread's runtime can go back to a script.
    if (!p || !p->is_live() || JS_GetRuntime(p->context_of()) != JS_GetRuntime(ctx)) return JS_UNDEFINED;
    // Documents of one trust hand each other the very objects (an event's
    // data, a call's arguments...); across trust, either way, only a copy of
    // the plain data crosses, made in the receiver's realm.
    if (same_trust(ctx, p->context_of())) return JS_DupValue(ctx, p->script_value());
    return copy_plain_data(ctx, p->script_value());
}

// Elements, images, paths, brushes, signals and native functors have script objects;
// any other resource is undefined.
JSValue wrap_resource(JSContext* ctx, const tool::value& v) {
    tool::resource* r = v.get_resource();
    if (auto* el = dynamic_cast<html::element*>(r)) return wrap_element(ctx, el);
    if (auto* img = dynamic_cast<gool::image*>(r)) return wrap_image(ctx, img);
    if (auto* p = dynamic_cast<gool::path*>(r)) return wrap_path(ctx, p);
    if (auto* b = dynamic_cast<gool::brush*>(r)) return wrap_brush(ctx, b);
    if (auto* s = dynamic_cast<signal*>(r)) return wrap_signal(ctx, s);
    if (tool::native_functor_holder* f = tool::native_functor_of(v)) return wrap_native_functor(ctx, f);
    return JS_UNDEFINED;
}

JSValue wrap_color(JSContext* ctx, const tool::value& v) { return new_color(ctx, gool::color_v(v.raw()).to_argb()); }

} // namespace

JSValue conv<tool::value>::wrap(JSContext* ctx, const tool::value& v) {
    switch (v.type()) {
    case tool::value::T_UNDEFINED: return JS_UNDEFINED;
    case tool::value::T_NULL: return wrap_null(v.units(), ctx);
    case tool::value::T_BOOL: return JS_NewBool(ctx, v.get_bool());
    case tool::value::T_INT: return JS_NewInt32(ctx, v.get_int());
    case tool::value::T_FLOAT: return JS_NewFloat64(ctx, v.get_numeric()); // integral doubles as integers, -0 stays
    case tool::value::T_STRING: return wrap_string(ctx, v);
    case tool::value::T_DATE: return wrap_date(ctx, v);
    case tool::value::T_BIG_INT: return JS_NewBigInt64(ctx, v.raw());
    case tool::value::T_LENGTH: {
        html::size_v len;
        len.set(v, html::size_v::AS_NUMBER);
        return new_length(ctx, len);
    }
    case tool::value::T_ARRAY: return wrap_array(ctx, v);
    case tool::value::T_MAP: return wrap_map(ctx, v);
    case tool::value::T_BYTES: {
        tool::bytes b = v.get_bytes();
        static const uint8_t none = 0;
        return JS_NewArrayBufferCopy(ctx, b.start ? b.start : &none, b.length);
    }
    case tool::value::T_OBJECT_PROXY: return wrap_proxy(ctx, v);
    case tool::value::T_RESOURCE: return wrap_resource(ctx, v);
    case tool::value::T_DURATION:
        return conv<duration>::wrap(ctx, duration{v.units(), duration_value_milliseconds(float(std::bit_cast<double>(v.raw())))});
    case tool::value::T_ANGLE: return conv<angle>::wrap(ctx, angle{v.units(), float(std::bit_cast<double>(v.raw()))});
    case tool::value::T_COLOR: return wrap_color(ctx, v);
    case tool::value::T_ASSET: return v.get_asset() ? wrap_asset(ctx, v.get_asset()) : JS_NULL;
    default: {
        tool::string text(v.get(u""));
        return new_utf8(ctx, text.chars());
    }
    }
}

namespace {

// The error string of a thrown value: an Error's message, "\n" and its stack.
tool::value error_string(JSContext* ctx, JSValueConst e) {
    if (!JS_IsError(ctx, e)) return tool::value(tool::ustring(u"exception"), tool::value::STRING_ERROR);
    const uint32_t* atoms = hruntime::get(JS_GetRuntime(ctx))->atoms;
    hvalue message(JS_GetProperty(ctx, e, atoms[hruntime::ATOM_MESSAGE]));
    tool::ustring text = to_wstring(ctx, message.get());
    hvalue stack(JS_GetProperty(ctx, e, atoms[hruntime::ATOM_STACK]));
    if (JS_ToBool(ctx, stack.get()) > 0) {
        text += u"\n";
        text += to_wstring(ctx, stack.get());
    }
    return tool::value(text, tool::value::STRING_ERROR);
}

tool::value unwrap_tuple(JSContext* ctx, JSValueConst v) {
    hvalue tag(JS_GetTupleTag(ctx, v));
    tool::string name = conv<tool::string>::unwrap(ctx, tag.get());
    tool::array<tool::value> items;
    hvalue len(JS_GetPropertyStr(ctx, v, "length"));
    int n = 0;
    if (JS_ToInt32(ctx, &n, len.get()) < 0) drop_exception(ctx);
    for (int i = 0; i < n; ++i) {
        hvalue item(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
        items.push(conv<tool::value>::unwrap(ctx, item.raw()));
    }
    if (name == "url" && items.size() == 1 && items[0].is_string())
        return tool::value(items[0].get(), tool::value::STRING_URL);
    tool::value call = tool::value::make_function(tool::ustring(name));
    for (const tool::value& item : items) call.get_function()->push(item);
    return call;
}

tool::value unwrap_by_class(JSContext* ctx, JSValueConst v, bool& done) {
    done = true;
    void* opaque = nullptr;
    JSClassID id = JS_GetClassID(v, &opaque);
    if (id == 0) {
        done = false;
        return {};
    }
    if (id == Color_class_id) return tool::value::make_color(uint32_t(reinterpret_cast<uintptr_t>(opaque)));
    if (id == Length_class_id && opaque) return static_cast<html::size_v*>(opaque)->to_value();
    if (id == Duration_class_id && opaque) {
        // The unit goes along, so that 250ms comes back as it went.
        const duration& d = *static_cast<duration*>(opaque);
        return tool::value::make_duration(d.milliseconds / 1000.0, d.unit);
    }
    if (id == Angle_class_id && opaque) {
        const angle& a = *static_cast<angle*>(opaque);
        // The angle in its own unit, then back to radians in double precision.
        double r = a.radians;
        switch (a.unit) {
        case 1: r = double(float(a.radians * 57.2957795f)) / 57.2957795; break;
        case 2: r = double(float(a.radians / 0.015707963f)) * 0.015707963; break;
        case 3: r = double(float(a.radians * 57.2957795f / 360.0f)) * (360.0 / 57.2957795); break;
        default: break;
        }
        return tool::value::make_angle(r, a.unit);
    }
    if (html::node* n = node_ptr_of(ctx, v)) return tool::value(static_cast<tool::resource*>(n));
    if (gool::image* img = image_ptr_of(v)) return tool::value(static_cast<tool::resource*>(img));
    // The opaque pointer is the derived object: the resource part sits
    // elsewhere in it, so the cast goes through the real type.
    if (id == Signal_class_id && opaque) return tool::value(static_cast<tool::resource*>(static_cast<signal*>(opaque)));
    if (id == Request_class_id && opaque)
        return tool::value(static_cast<tool::resource*>(static_cast<html::request*>(opaque)));
    if (eom_asset_t* a = asset_ptr_of(ctx, v)) return tool::value::make_asset(a);
    done = false;
    return {};
}

tool::value new_proxy(JSContext* ctx, JSValueConst v, unsigned units) {
    return tool::value::make_proxy(new object_proxy(ctx, v), units);
}

} // namespace

tool::value conv<tool::value>::unwrap(JSContext* ctx, JSValueConst v) {
    switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_INT: return tool::value(JS_VALUE_GET_INT(v));
    case JS_TAG_STRING:
    case JS_TAG_STRING_ROPE: return tool::value(to_wstring(ctx, v));
    case JS_TAG_UNINITIALIZED:
    case JS_TAG_UNDEFINED: return tool::value();
    case JS_TAG_FLOAT64: return tool::value(JS_VALUE_GET_FLOAT64(v));
    case JS_TAG_BIG_INT:
    case JS_TAG_SHORT_BIG_INT:
        try {
            return tool::value::make_int64(to_int64(ctx, v));
        } catch (const om::error&) {
            return tool::value();
        }
    case JS_TAG_BOOL: return tool::value(bool(JS_VALUE_GET_BOOL(v)));
    case JS_TAG_NULL: return tool::value::make_null();
    case JS_TAG_EXCEPTION: {
        hvalue e(JS_GetException(ctx));
        return error_string(ctx, e.get());
    }
    case JS_TAG_OBJECT: break;
    case JS_TAG_SYMBOL: {
        // A symbol has no string conversion: its text is "Symbol(description)".
        hvalue desc(JS_GetPropertyStr(ctx, v, "description"));
        tool::ustring text(u"Symbol(");
        if (!JS_IsUndefined(desc.raw())) text += to_wstring(ctx, desc.get());
        text += u")";
        return tool::value(text);
    }
    default: return tool::value(to_wstring(ctx, v)); // modules and the like
    }
    if (JS_IsTuple(ctx, v) > 0) return unwrap_tuple(ctx, v);
    if (JS_IsArray(ctx, v) > 0) return new_proxy(ctx, v, 0);
    if (JS_IsFunction(ctx, v)) return new_proxy(ctx, v, 4);
    if (JS_IsError(ctx, v)) return error_string(ctx, v);
    double ms = 0;
    if (JS_IsDate(ctx, v, &ms)) {
        long long ticks = 0;
        return date_ticks(ms, ticks) ? tool::value::make_date(ticks, 0x10) : tool::value();
    }
    JSClassID id = JS_GetClassID(v, nullptr);
    if (id == array_buffer_class_id || id == shared_array_buffer_class_id) {
        size_t size = 0;
        uint8_t* data = JS_GetArrayBuffer(ctx, &size, v);
        if (data) return tool::value::make_bytes(tool::bytes(data, size));
        drop_exception(ctx); // detached
    }
    bool done = false;
    tool::value by_class = unwrap_by_class(ctx, v, done);
    if (done) return by_class;
    return new_proxy(ctx, v, 1);
}

} // namespace qjs
