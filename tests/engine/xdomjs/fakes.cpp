// Fakes of the script classes of other subsystems, in place of the runtime's
// weak stand-ins: just enough to make objects of the records the
// conversions hand over and to read them back, and Image objects.
// The unit, Node and Element classes are real.
#include "html/css/size_v.h"
#include "gool/image.h"
#include "html/dom/document.h"
#include "script_fixture.h"

namespace xdomjs_test {

namespace {

void* opaque_of(JSValueConst v) {
    void* p = nullptr;
    JS_GetClassID(v, &p);
    return p;
}

template <typename T> void free_block(JSRuntime*, JSValue v) { delete static_cast<T*>(opaque_of(v)); }
void free_nothing(JSRuntime*, JSValue) {}
void free_image(JSRuntime*, JSValue v) {
    if (auto* img = static_cast<gool::image*>(opaque_of(v))) img->release();
}

// Image objects hold one reference to their image.
JSClassID image_class_id;

void add_class(JSRuntime* rt, JSClassID& id, const char* name, JSClassFinalizer* fin) {
    if (!id) JS_NewClassID(&id);
    if (JS_IsRegisteredClass(rt, id)) return;
    JSClassDef def{};
    def.class_name = name;
    def.finalizer = fin;
    JS_NewClass(rt, id, &def);
}

template <typename T> JSValue make(JSContext* ctx, JSClassID id, const T& record) {
    if (!id) return JS_UNDEFINED;
    JSValue obj = JS_NewObjectClass(ctx, int(id));
    if (!JS_IsException(obj)) JS_SetOpaque(obj, new T(record));
    return obj;
}

struct float2 {
    float a, b;
};
struct float4 {
    float a, b, c, d;
};

} // namespace

void register_fake_classes(JSRuntime* rt) {
    add_class(rt, qjs::Color_class_id, "Color", free_nothing);
    add_class(rt, qjs::Rect_class_id, "Rect", free_block<float4>);
    add_class(rt, qjs::Point_class_id, "Point", free_block<float2>);
    add_class(rt, qjs::Size_class_id, "Size", free_block<float2>);
    add_class(rt, image_class_id, "Image", free_image);
}

} // namespace xdomjs_test

namespace qjs {

using namespace xdomjs_test;

JSValue new_color(JSContext* ctx, gool::argb c) {
    JSValue obj = JS_NewObjectClass(ctx, int(Color_class_id));
    uint32_t word = (255 - gool::alpha_of(c)) << 24 | gool::blue_of(c) << 16 | gool::green_of(c) << 8 | gool::red_of(c);
    JS_SetOpaque(obj, reinterpret_cast<void*>(uintptr_t(word)));
    return obj;
}
JSValue new_rect(JSContext* ctx, const gool::geom::rect_t<float>& rc) {
    return make(ctx, Rect_class_id, float4{rc.s.x, rc.s.y, rc.e.x, rc.e.y});
}
JSValue new_point(JSContext* ctx, const gool::geom::point_t<float>& pt) {
    return make(ctx, Point_class_id, float2{pt.x, pt.y});
}
JSValue conv<gool::geom::size_t<float>>::wrap(JSContext* ctx, const gool::geom::size_t<float>& sz) {
    return make(ctx, Size_class_id, float2{sz.x, sz.y});
}

JSValue wrap_image(JSContext* ctx, gool::image* img) {
    if (!img) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(image_class_id));
    img->add_ref();
    JS_SetOpaque(obj, img);
    return obj;
}
gool::image* image_ptr_of(JSValueConst v) {
    void* p = nullptr;
    return JS_GetClassID(v, &p) == image_class_id ? static_cast<gool::image*>(p) : nullptr;
}

} // namespace qjs
