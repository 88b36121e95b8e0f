// Registration and objects of the value classes of drawing.
#include "engine/xdomjs/value_class.h"
#include <cmath>
#include <cstdio>

namespace qjs {

// The prototype and constructor are made with one reference each. The constructor's is returned,
// so the caller must free or keep it, and the class has to exist before JS_SetClassProto names its
// id.
JSValue register_value_class(JSContext* ctx, const value_class& vc, JSValueConst ns) {
    add_class(ctx, vc.name, vc.id, vc.finalizer);
    JSValue proto = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, proto, vc.members.start, int(vc.members.length));
    if (vc.operators.length) JS_SetOperatorsList(ctx, proto, vc.operators.start, int(vc.operators.length));
    JSValue ctor = JS_NewCFunction2(ctx, vc.constructor, vc.name, vc.length, JS_CFUNC_constructor_or_func, 0);
    // Defining a property consumes the value it is given, so the namespace gets a duplicate and
    // the original reference stays valid for the steps below and for the return.
    JS_DefinePropertyValueStr(ctx, ns, vc.name, JS_DupValue(ctx, ctor), JS_PROP_CONFIGURABLE);
    if (vc.statics.length) JS_SetPropertyFunctionList(ctx, ctor, vc.statics.start, int(vc.statics.length));
    JS_SetConstructor(ctx, ctor, proto);
    JS_SetClassProto(ctx, *vc.id, proto); // takes the prototype's reference
    return ctor;
}

// Answers undefined, with no exception pending, while the class is not registered. An undefined
// new_target takes the class's registered prototype; otherwise new_empty_object builds the object
// from new_target.
JSValue new_value_object(JSContext* ctx, JSValueConst new_target, JSClassID id) {
    if (!id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
    if (JS_IsUndefined(new_target)) return JS_NewObjectClass(ctx, int(id));
    return new_empty_object(ctx, new_target, id);
}

JSValue new_number_array(JSContext* ctx, const float* values, int count) {
    // The fixed array makes 8 the largest count a caller may pass.
    JSValue items[8];
    for (int i = 0; i < count; ++i) items[i] = JS_NewFloat64(ctx, values[i]);
    return JS_NewFastArray(ctx, count, items); // numbers hold no references
}

// Projects p onto the line through a and b and clamps to the ends. For p (3,4), a (0,0), b (10,0),
// t is 0.3, the nearest point is (3,0) and the distance 4.
segment_distance distance_to_segment(gool::geom::point_t<float> p, gool::geom::point_t<float> a,
                                     gool::geom::point_t<float> b) {
    gool::geom::point_t<float> n = a;
    float dx = b.x - a.x, dy = b.y - a.y;
    // A segment of no length skips the division by zero and keeps a as the nearest point, as does
    // a t below 0.
    if (dx != 0 || dy != 0) {
        float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
        if (t > 1) n = b;
        else if (t >= 0) {
            float k = t * 1000;
            n = gool::geom::point_t<float>(a.x + dx * k / 1000, a.y + dy * k / 1000);
        }
    }
    float ex = p.x - n.x, ey = p.y - n.y;
    return {std::sqrt(ex * ex + ey * ey), n};
}

JSValue floats_text(JSContext* ctx, const float* values, int count) {
    // At that greatest length five values fit, since 5 * 48 + 2 is 242. The text is passed on by
    // length, so it needs no terminator.
    char buf[256]; // a float's %f needs at most 48 characters
    int len = 0;
    buf[len++] = '[';
    for (int i = 0; i < count; ++i)
        len += std::snprintf(buf + len, sizeof(buf) - size_t(len), i ? ",%f" : "%f", double(values[i]));
    buf[len++] = ']';
    return JS_NewStringLen(ctx, buf, size_t(len));
}

} // namespace qjs
