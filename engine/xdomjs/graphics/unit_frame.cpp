// What the unit value classes share: registration, objects, constructors,
// arguments.
#include "engine/xdomjs/graphics/unit_frame.h"
#include <cmath>

namespace qjs {

// Holds the class ids of the unit classes and the steps their constructors and operators share. A
// constructor gets a bare object from construct_unit_object and attaches its record afterwards, so
// a failure in between has only the object to release.
JSClassID Length_class_id, Angle_class_id, Duration_class_id;

JSValue construct_unit_object(JSContext* ctx, const unit_class& uc, JSValueConst new_target, int argc) {
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) return JS_UNDEFINED;
    add_unit_class(ctx, uc);
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, *uc.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) return JS_UNDEFINED;
    // The count is checked last, so an exception from reading new.target's prototype wins over the
    // null thrown here.
    if (argc != 2) {
        // compat: a wrong argument count throws without an error object.
        JS_FreeValue(ctx, obj);
        JS_Throw(ctx, JS_NULL);
        return JS_UNDEFINED;
    }
    return obj;
}

void unknown_unit(const char* kind, tool::chars name) {
    tool::string message(kind);
    message += " unit: ";
    message += name;
    throw om::type_error(message.c_str());
}

tool::string unit_name(JSContext* ctx, JSValueConst v) { return conv<tool::string>::unwrap(ctx, v); }

double checked_divisor(double d, double threshold) {
    // Both comparisons are strict: a divisor equal to the threshold passes, and so does NaN.
    if (d > -threshold && d < threshold) throw om::range_error("divisor is too small");
    return d;
}

bool is_string_value(JSValueConst v) {
    int tag = JS_VALUE_GET_TAG(v);
    return tag == JS_TAG_STRING || tag == JS_TAG_STRING_ROPE;
}

bool is_number_value(JSValueConst v) {
    int tag = JS_VALUE_GET_NORM_TAG(v);
    return tag == JS_TAG_INT || tag == JS_TAG_FLOAT64;
}

} // namespace qjs
