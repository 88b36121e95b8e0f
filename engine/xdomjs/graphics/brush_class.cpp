// The Brush class (Graphics.Brush): a counted engine brush (a solid colour, a
// linear or radial gradient with colour stops, or a tiled image) made only by
// the static factories, used as a fill or stroke paint.
#include <cmath>
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/graphics/value_class.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "gool/brush.h"
#include "gool/image.h"

namespace qjs {

// A Brush object holds one counted reference to an engine brush in its opaque slot: wrap_brush
// takes it, brush_ptr_of borrows the pointer without counting, and Brush_finalizer gives it up.
// The static factories build a brush in a local handle, wrap it and let the handle go, which
// leaves the script object as holder. Construction from script leads to illegal_constructor, so
// the factories on the constructor object are the way in. init_Brush_class has to run before a
// brush is wrapped, because it sets the class id.
JSClassID Graphics_Brush_class_id;

// Makes a new object at each call, so two wraps of one brush are different objects that share it,
// with one reference apiece.
JSValue wrap_brush(JSContext* ctx, gool::brush* b) {
    if (!b) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Graphics_Brush_class_id));
    if (JS_IsException(obj)) return obj;
    // Taken only after the object exists, so a failed creation leaves the count unchanged.
    b->add_ref();
    JS_SetOpaque(obj, b);
    return obj;
}

gool::brush* brush_ptr_of(JSValueConst v) {
    // The id is zero until the class is registered, and until then no value can be a Brush, so the
    // lookup is skipped.
    return Graphics_Brush_class_id ? static_cast<gool::brush*>(JS_GetOpaque(v, Graphics_Brush_class_id)) : nullptr;
}

namespace {

using pointf = gool::pointf;
using sizef = gool::sizef;

void Brush_finalizer(JSRuntime*, JSValue obj) {
    if (auto* b = static_cast<gool::brush*>(JS_GetOpaque(obj, Graphics_Brush_class_id))) b->release();
}

gool::brush* this_brush(JSValueConst self) {
    gool::brush* b = brush_ptr_of(self);
    if (!b) throw om::type_error("Brush expected");
    return b;
}


gool::argb color_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    // A missing or undefined argument means opaque black. A null does go to the conversion, which
    // throws for it.
    return i < argc && !JS_IsUndefined(argv[i]) ? conv<gool::argb>::unwrap(ctx, argv[i]) : 0xFF000000u;
}

JSValue type(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, int(this_brush(self)->type())); });
}

JSValue add_color_stop(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Holds the brush while the arguments are converted, since that can run script code.
        tool::handle<gool::brush> b(this_brush(self));
        double offset = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<double>::unwrap(ctx, argv[0]) : 0.0;
        gool::argb colour = color_arg(ctx, argc, argv, 1);
        // Must come before the cast below. It runs after the conversions, so a bad colour is
        // reported ahead of a wrong kind of brush.
        if (!b->is_gradient()) throw om::type_error("not a gradient brush");
        static_cast<gool::gradient_brush*>(b.get())->add_stop(colour, float(offset));
        // Returns a new object over the same brush, so calls can be chained although the result is
        // not identical to the receiver.
        return wrap_brush(ctx, b);
    });
}

JSValue create_solid(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // wrap_brush adds its own reference. If wrapping fails, the handle frees the brush on
        // return.
        tool::handle<gool::brush> b = new gool::solid_brush(color_arg(ctx, argc, argv, 0));
        return wrap_brush(ctx, b);
    });
}

JSValue create_tile(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::handle<gool::brush> b = new gool::tile_brush(argc > 0 ? image_ptr_of(argv[0]) : nullptr);
        return wrap_brush(ctx, b);
    });
}

member_table Brush_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Brush"),
        property("type", type),
        method("addColorStop", 2, add_color_stop),
    };
    return member_table(members, std::size(members));
}

} // namespace

// Only the extent's size is kept: (100, 0) to (0, 0) runs from 100 to 200.
JSValue create_linear_gradient(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        float v[4];
        for (int i = 0; i < 4; ++i) v[i] = float_arg(ctx, argc, argv, i);
        // The second point is an extent, not an end: (10, 20) to (40, 50) passes start (10, 20)
        // and extent (30, 30).
        tool::handle<gool::brush> b =
            new gool::linear_brush(pointf(v[0], v[1]), pointf(std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1])));
        return wrap_brush(ctx, b);
    });
}

JSValue create_radial_gradient(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        float v[3];
        for (int i = 0; i < 3; ++i) v[i] = float_arg(ctx, argc, argv, i);
        // One radius serves both axes, so the gradient is a circle.
        tool::handle<gool::brush> b = new gool::radial_brush(pointf(v[0], v[1]), sizef(v[2], v[2]), pointf(0, 0));
        return wrap_brush(ctx, b);
    });
}

void init_Brush_class(JSContext* ctx, JSValueConst ns) {
    // Static storage is needed, because QuickJS creates listed members lazily and keeps pointers
    // to these entries.
    static const JSCFunctionListEntry statics[] = {
        constant("HOLLOW", 0),
        constant("SOLID", 1),
        constant("LINEAR", 2),
        constant("RADIAL", 3),
        constant("TILE", 4),
        constant("EXPAND", 5),
        method("createLinearGradient", 4, create_linear_gradient),
        method("createRadialGradient", 3, create_radial_gradient),
        method("createSolid", 1, create_solid),
        method("createTile", 1, create_tile),
    };
    hvalue ctor = register_class(
        ctx, graphics_class("Brush", "Brush", &Graphics_Brush_class_id, Brush_finalizer, Brush_def(), illegal_constructor),
        ns);
    JS_SetPropertyFunctionList(ctx, ctor.get(), statics, int(std::size(statics)));
}

} // namespace qjs
