// Helpers for the script classes of other subsystems. The drawing value
// classes are real and join test contexts under a plain `Graphics` object.
#include "engine/xdomjs/graphics/graphics_values.h"
#include "html/dom/document.h"
#include "script_fixture.h"

namespace xdomjs_test {

// Nothing left to fake: Image objects come from the real Image class.
void register_fake_classes(JSRuntime*) {}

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
