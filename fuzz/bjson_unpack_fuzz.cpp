// Feeds arbitrary bytes to a BJSON stream in chunks whose sizes the input's
// first byte chooses, and touches every delivered value (its properties, its
// JSON text), with object references allowed as unpack reads them.
#include <cstdint>
#include <cstring>
#include "engine/xdomjs/modules/bjson.h"

namespace {

void drop(JSContext* ctx) { JS_FreeValue(ctx, JS_GetException(ctx)); }

const char touch[] = "(v => { try { JSON.stringify(v); } catch (e) {} "
                     "if (v && typeof v === 'object') for (const k in v) void v[k]; })";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    JSRuntime* rt = JS_NewRuntime();
    JS_SetMemoryLimit(rt, 256 << 20);
    JS_SetMaxStackSize(rt, 256 << 10);
    JSContext* ctx = JS_NewContext(rt);
    JSValue callback = JS_Eval(ctx, touch, sizeof touch - 1, "<fuzz>", JS_EVAL_TYPE_GLOBAL);
    {
        tool::handle<qjs::bjson_stream> s(new qjs::bjson_stream());
        size_t chunk = size_t(data[0]) + 1, at = 1;
        while (at < size) {
            size_t n = size - at < chunk ? size - at : chunk;
            s->push(ctx, tool::bytes(data + at, n), callback, drop);
            at += n;
        }
        s->push(ctx, tool::bytes(), callback, drop); // what a failure left buffered
    }
    JS_FreeValue(ctx, callback);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    return 0;
}
