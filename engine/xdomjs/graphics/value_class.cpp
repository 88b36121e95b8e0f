// Registration and objects of the value classes of drawing.
#include "engine/xdomjs/graphics/value_class.h"
#include <cmath>
#include <cstdio>

namespace qjs {

// Makes objects for the drawing value classes and turns their floats into arrays and text for
// scripts. The caller attaches the payload after new_value_object, which reads an undefined
// new_target as a call without `new`.
JSValue new_value_object(JSContext* ctx, JSValueConst new_target, JSClassID id) {
    if (!id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
    if (JS_IsUndefined(new_target)) return JS_NewObjectClass(ctx, int(id));
    return new_empty_object(ctx, new_target, id);
}

JSValue new_number_array(JSContext* ctx, const float* values, int count) {
    JSValue items[8];
    for (int i = 0; i < count; ++i) items[i] = JS_NewFloat64(ctx, values[i]);
    return JS_NewFastArray(ctx, count, items); // numbers hold no references
}

segment_distance distance_to_segment(gool::geom::point_t<float> p, gool::geom::point_t<float> a,
                                     gool::geom::point_t<float> b) {
    gool::geom::point_t<float> n = a;
    float dx = b.x - a.x, dy = b.y - a.y;
    // When a and b coincide the nearest point stays a, which also avoids dividing by zero.
    if (dx != 0 || dy != 0) {
        // Position of p's projection along the segment, 0 at a and 1 at b. For a (0,0), b (10,0),
        // p (4,3) it is 40/100 = 0.4, so the nearest point is (4,0) and the distance 3.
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
    char buf[256]; // a float's %f needs at most 48 characters
    int len = 0;
    buf[len++] = '[';
    for (int i = 0; i < count; ++i)
        len += std::snprintf(buf + len, sizeof(buf) - size_t(len), i ? ",%f" : "%f", double(values[i]));
    buf[len++] = ']';
    return JS_NewStringLen(ctx, buf, size_t(len));
}

} // namespace qjs
