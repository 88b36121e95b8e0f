// Compiles arbitrary text as a global script and as a module with JSX, tuple
// and unit-literal syntax in use, the entity translator and the translation
// hooks installed. It only compiles: running arbitrary text could loop.
#include <cstdint>
#include <cstring>
#include <string>
#include "quickjs.h"
#include "tool/encodings.h"

namespace {

JSValue factory(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

const uint16_t* entity(JSContext*, const char* name) {
    static uint16_t text[2];
    unsigned c = tool::html_unescape(tool::chars(name, strlen(name)));
    if (!c) return nullptr;
    text[0] = uint16_t(c);
    text[1] = 0;
    return text;
}

int units(JSContext* ctx, const char** cursor, JSValue* result, double number) {
    if (strncmp(*cursor, "px", 2)) return 0;
    *result = JS_NewFloat64(ctx, number);
    *cursor += 2;
    return 1;
}

const char hooks[] =
    "JSX_translateText = (t, k, kind) => t;"
    "JSX_translateNode = (n, key, file, line) => n;"
    "JSX_translateTags = {p: true, h1: true};";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string src(reinterpret_cast<const char*>(data), size);  // NUL-terminated
    JSRuntime* rt = JS_NewRuntime();
    JS_SetMemoryLimit(rt, 256 << 20);
    JS_SetEntityTranslator(rt, entity);
    JS_SetUnitsFactory(rt, units);
    JSContext* ctx = JS_NewContext(rt);
    JS_SetJSX(ctx, factory);
    JS_FreeValue(ctx, JS_Eval(ctx, hooks, sizeof(hooks) - 1, "<hooks>", JS_EVAL_TYPE_GLOBAL));
    for (int type : {JS_EVAL_TYPE_GLOBAL, JS_EVAL_TYPE_MODULE}) {
        JSValue v = JS_Eval(ctx, src.c_str(), src.size(), "file:///fuzz/input.js?q=/x",
                            type | JS_EVAL_FLAG_COMPILE_ONLY);
        if (JS_IsException(v)) JS_FreeValue(ctx, JS_GetException(ctx));
        JS_FreeValue(ctx, v);
    }
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    return 0;
}
