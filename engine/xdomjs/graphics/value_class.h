#pragma once
// What the value classes of drawing (Color, Rect, Point, Size) share: their
// registration on a namespace object, constructors that work with and without
// `new`, payload access and numbers read back as scripts see them.
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/runtime/class_table.h"

namespace qjs {

// The registration of a value class: its constructor works with and without
// `new` and is a configurable property of the namespace object.
inline class_def value_class(const char* name, JSClassID* id, JSClassFinalizer* finalizer, member_table members,
                             member_table operators, member_table statics, JSCFunction* constructor,
                             uint8_t length) {
    return {.name = name, .id = id, .finalizer = finalizer, .members = members, .statics = statics, .base = 0,
            .constructor = constructor, .global_flags = JS_PROP_CONFIGURABLE, .operators = operators,
            .length = length, .how = calls::with_or_without_new};
}

// A new object of the class: with `new`, the prototype is the "prototype" of
// the constructor called (subclasses work), otherwise the class prototype.
// Undefined when the class is not registered in the context's runtime.
JSValue new_value_object(JSContext* ctx, JSValueConst new_target, JSClassID id);

// A payload copied into a new object of the class; an exception marker is
// answered as it is and gets no payload.
template <typename T> JSValue new_value(JSContext* ctx, JSValueConst new_target, JSClassID id, const T& v) {
    JSValue obj = new_value_object(ctx, new_target, id);
    if (JS_IsObject(obj)) JS_SetOpaque(obj, new T(v));
    return obj;
}

template <typename T> void free_payload(JSRuntime*, JSValue v) {
    void* p = nullptr;
    JS_GetClassID(v, &p);
    delete static_cast<T*>(p);
}

// The payload of an object of the class; null for other values.
template <typename T> const T* payload_of(JSValueConst v, JSClassID id) {
    void* p = nullptr;
    if (!JS_IsObject(v) || JS_GetClassID(v, &p) != id) return nullptr;
    return static_cast<const T*>(p);
}

// The number of a value whose type is number (integer or floating).
inline double number_of(JSValueConst v) {
    return JS_VALUE_GET_TAG(v) == JS_TAG_INT ? JS_VALUE_GET_INT(v) : JS_VALUE_GET_FLOAT64(v);
}

// A new array of the numbers (at most 8); integral values as integers.
JSValue new_number_array(JSContext* ctx, const float* values, int count);

// The nearest point of the segment a-b to p and its distance, in single
// precision.
struct segment_distance {
    float distance;
    gool::geom::point_t<float> nearest;
};
segment_distance distance_to_segment(gool::geom::point_t<float> p, gool::geom::point_t<float> a,
                                     gool::geom::point_t<float> b);

// "[%f,%f...]" of the values (at most 4).
JSValue floats_text(JSContext* ctx, const float* values, int count);

} // namespace qjs
