// Fakes of the script classes of other subsystems, in place of the runtime's
// weak stand-ins: Image objects that hold their image. The drawing value
// classes are real and join test contexts under a plain `Graphics` object.
#include "engine/xdomjs/graphics_values.h"
#include "gool/image.h"
#include "html/dom/document.h"
#include "script_fixture.h"

namespace xdomjs_test {

namespace {

// Image objects hold one reference to their image.
JSClassID image_class_id;

void free_image(JSRuntime*, JSValue v) {
    void* p = nullptr;
    JS_GetClassID(v, &p);
    if (auto* img = static_cast<gool::image*>(p)) img->release();
}

} // namespace

void register_fake_classes(JSRuntime* rt) {
    if (!image_class_id) JS_NewClassID(&image_class_id);
    if (JS_IsRegisteredClass(rt, image_class_id)) return;
    JSClassDef def{};
    def.class_name = "Image";
    def.finalizer = free_image;
    JS_NewClass(rt, image_class_id, &def);
}

void add_graphics_values(JSContext* ctx) {
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    // A document's context has the Graphics class with the value classes already.
    qjs::hvalue existing(JS_GetPropertyStr(ctx, global.get(), "Graphics"));
    if (JS_IsFunction(ctx, existing.get())) return;
    qjs::hvalue graphics(JS_NewObject(ctx));
    qjs::init_graphics_values(ctx, graphics.get());
    JS_SetPropertyStr(ctx, global.get(), "Graphics", graphics.copy());
}

} // namespace xdomjs_test

namespace qjs {

JSValue wrap_image(JSContext* ctx, gool::image* img) {
    if (!img) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(xdomjs_test::image_class_id));
    img->add_ref();
    JS_SetOpaque(obj, img);
    return obj;
}
gool::image* image_ptr_of(JSValueConst v) {
    void* p = nullptr;
    return JS_GetClassID(v, &p) == xdomjs_test::image_class_id ? static_cast<gool::image*>(p) : nullptr;
}

} // namespace qjs


