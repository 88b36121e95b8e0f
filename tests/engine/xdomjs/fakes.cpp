// Fakes of the script classes of other subsystems, in place of the runtime's
// weak stand-ins: plain Document objects. The drawing value classes join
// every test context under a plain `Graphics` object.
#include "engine/xdomjs/graphics_values.h"
#include "html/dom/document.h"
#include "script_fixture.h"

namespace xdomjs_test {

void add_graphics_values(JSContext* ctx) {
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    qjs::hvalue graphics(JS_NewObject(ctx));
    qjs::init_graphics_values(ctx, graphics.get());
    JS_SetPropertyStr(ctx, global.get(), "Graphics", graphics.copy());
}

} // namespace xdomjs_test

namespace qjs {

// A plain object that is not kept: enough to tell a document from none.
JSValue wrap_document(JSContext* ctx, html::document* doc) { return doc ? JS_NewObject(ctx) : JS_NULL; }

} // namespace qjs
