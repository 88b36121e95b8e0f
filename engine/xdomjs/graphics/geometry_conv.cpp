// Script values as rectangles, points and sizes, and new Rect, Point and
// Size objects.
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/graphics/value_class.h"
#include "engine/xdomjs/runtime/xcontext.h"

namespace qjs {

using rectf = gool::geom::rect_t<float>;
using pointf = gool::geom::point_t<float>;
using sizef = gool::geom::size_t<float>;

// Converts script values to float points, sizes and rectangles, and wraps such values in new
// script objects. The unwrap functions first try the cheap forms, a number or an object of a known
// class, and then fall back to read_numbers, which accepts an array of exactly the right length.
// The *_from_args functions add the argument-list forms on top of these conversions. Values that
// fit no form end in a thrown om::type_error. The class ids are 0 until registration, which is why
// several tests check the id before comparing it.
JSClassID Rect_class_id, Point_class_id, Size_class_id;

namespace {

float item_number(JSContext* ctx, JSValueConst arr, uint32_t i) {
    hvalue item(JS_GetPropertyUint32(ctx, arr, i));
    // The pending script exception is dropped before the C++ error is thrown, so that the two do
    // not exist side by side.
    if (JS_IsException(item.raw())) {
        drop_exception(ctx);
        throw om::type_error("number expected");
    }
    return float(conv<double>::unwrap(ctx, item.get()));
}

// Exactly `n` numbers of an array; false for other values and other counts.
// An array of another length is refused before its items are read, so that
// a huge sparse array costs nothing.
bool read_numbers(JSContext* ctx, JSValueConst v, float* out, uint32_t n) {
    JSValue* items = nullptr;
    uint32_t count = 0;
    if (JS_GetFastArray(ctx, v, &items, &count)) {
        if (count != n) return false;
        uint32_t i = 0;
        // Plain numbers read in place; anything else may run script that
        // changes the array, so the rest is read through its properties.
        for (; i < n && JS_IsNumber(items[i]); ++i) out[i] = float(number_of(items[i]));
        // Continues at the index where the first loop stopped: for [1, 2, "3", 4] the 1 and 2 are
        // read in place, then "3" and 4 go through item_number. The items pointer must not be used
        // from here on.
        for (; i < n; ++i) out[i] = item_number(ctx, v, i);
        return true;
    }
    int is_array = JS_IsArray(ctx, v);
    if (is_array <= 0) {
        // JS_IsArray answers -1 with an exception pending; clearing it lets the caller throw its
        // own TypeError.
        if (is_array < 0) drop_exception(ctx);
        return false;
    }
    int64_t length = 0;
    hvalue len(JS_GetPropertyStr(ctx, v, "length"));
    if (JS_IsException(len.raw()) || JS_ToInt64(ctx, &length, len.get()) < 0) {
        drop_exception(ctx);
        return false;
    }
    // Compared in 64 bits, so a huge length reported by a proxy is not cut down to a small
    // matching one.
    if (length != int64_t(n)) return false;
    for (uint32_t i = 0; i < n; ++i) out[i] = item_number(ctx, v, i);
    return true;
}

} // namespace

JSValue new_rect(JSContext* ctx, const rectf& rc) { return new_value(ctx, JS_UNDEFINED, Rect_class_id, rc); }

JSValue new_point(JSContext* ctx, const pointf& pt) { return new_value(ctx, JS_UNDEFINED, Point_class_id, pt); }

JSValue conv<sizef>::wrap(JSContext* ctx, const sizef& sz) { return new_value(ctx, JS_UNDEFINED, Size_class_id, sz); }

JSValue make(xcontext& cx, const rectf& rc) { return new_rect(static_cast<JSContext*>(cx), rc); }

namespace {

// An array of any length passes; count and items are left to the conversions. So [1, 2] is
// rect-like, yet conv<rectf>::unwrap throws for it.
bool is_class_or_array(JSContext* ctx, JSValueConst v, JSClassID id) {
    if (!JS_IsObject(v)) return false;
    if (id && JS_GetClassID(v, nullptr) == id) return true;
    int is_array = JS_IsArray(ctx, v);
    if (is_array < 0) drop_exception(ctx); // a revoked proxy
    return is_array > 0;
}

} // namespace

bool is_rect_like(JSContext* ctx, JSValueConst v) { return is_class_or_array(ctx, v, Rect_class_id); }

bool is_size_like(JSContext* ctx, JSValueConst v) { return is_class_or_array(ctx, v, Size_class_id); }

pointf conv<pointf>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsNumber(v)) {
        float k = float(number_of(v));
        return pointf(k, k);
    }
    void* p = nullptr;
    JSClassID id = JS_GetClassID(v, &p);
    // Both payloads are read as two leading floats, so pointf and sizef must keep that layout.
    if (id && (id == Point_class_id || id == Size_class_id)) {
        const float* xy = static_cast<const float*>(p);
        return pointf(xy[0], xy[1]);
    }
    float xy[2];
    if (JS_IsObject(v) && read_numbers(ctx, v, xy, 2)) return pointf(xy[0], xy[1]);
    throw om::type_error("Cannot coerce the value to point");
}

sizef conv<sizef>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsNumber(v)) {
        float k = float(number_of(v));
        return sizef(k, k);
    }
    if (const sizef* sz = payload_of<sizef>(v, Size_class_id)) return *sz;
    float wh[2];
    if (JS_IsObject(v) && read_numbers(ctx, v, wh, 2)) return sizef(wh[0], wh[1]);
    throw om::type_error("Cannot coerce the value to size");
}

rectf conv<rectf>::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsObject(v)) {
        void* p = nullptr;
        JSClassID id = JS_GetClassID(v, &p);
        if (id && id == Rect_class_id) return *static_cast<const rectf*>(p);
        if (id && id == Point_class_id) {
            pointf pt = *static_cast<const pointf*>(p);
            return rectf(pt, pt);
        }
        float c[4];
        // The four numbers are two corners, not an origin and a size: [10, 20, 30, 40] ends at
        // (30, 40).
        if (read_numbers(ctx, v, c, 4)) return rectf(c[0], c[1], c[2], c[3]);
    }
    throw om::type_error("Cannot coerce the value to rect");
}

pointf point_from_args(JSContext* ctx, int argc, JSValueConst* argv) {
    if (argc == 2 && JS_IsNumber(argv[0]) && JS_IsNumber(argv[1]))
        return pointf(float(number_of(argv[0])), float(number_of(argv[1])));
    // With no argument this converts undefined, which throws.
    return conv<pointf>::unwrap(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
}

sizef size_from_args(JSContext* ctx, int argc, JSValueConst* argv) {
    if (argc == 2 && JS_IsNumber(argv[0]) && JS_IsNumber(argv[1]))
        return sizef(float(number_of(argv[0])), float(number_of(argv[1])));
    return conv<sizef>::unwrap(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
}

rectf rect_from_args(JSContext* ctx, int argc, JSValueConst* argv) {
    switch (argc) {
    case 4: {
        float x = float(conv<double>::unwrap(ctx, argv[0])), y = float(conv<double>::unwrap(ctx, argv[1]));
        float w = float(conv<double>::unwrap(ctx, argv[2])), h = float(conv<double>::unwrap(ctx, argv[3]));
        // Separate arguments are origin and size, unlike the array form: (10, 20, 30, 40) gives
        // the corners (10, 20) and (40, 60).
        return rectf(x, y, x + w, y + h);
    }
    case 2: {
        pointf origin = conv<pointf>::unwrap(ctx, argv[0]);
        // A Point as second argument is the opposite corner, anything else a size. From the origin
        // (10, 10), Point(30, 40) ends at (30, 40), while Size(30, 40) ends at (40, 50).
        if (const pointf* corner = payload_of<pointf>(argv[1], Point_class_id)) return rectf(origin, *corner);
        return rectf(origin, conv<sizef>::unwrap(ctx, argv[1]));
    }
    case 1: return conv<rectf>::unwrap(ctx, argv[0]);
    default: throw om::type_error("Cannot coerce paremters to rect");
    }
}

void init_graphics_values(JSContext* ctx, JSValueConst ns) {
    init_Color_class(ctx, ns);
    init_Rect_class(ctx, ns);
    init_Point_class(ctx, ns);
    init_Size_class(ctx, ns);
}

} // namespace qjs
