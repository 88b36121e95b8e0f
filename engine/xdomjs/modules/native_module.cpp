/*
 * Creates native modules with their export names, and reads call arguments as UTF-8 or UTF-16
 * text. Module creation reports failure by a C++ exception, argument reading by false with a
 * script exception pending.
 */
#include "engine/xdomjs/modules/native_module.h"
#include <stdexcept>
#include <string>
#include "engine/xdomjs/runtime/conv.h"

namespace qjs {

JSModuleDef* new_native_module(JSContext* ctx, const char* name, JSModuleInitFunc* init,
                               tool::slice<JSCFunctionListEntry> def, std::initializer_list<const char*> extra) {
    JSModuleDef* m = JS_NewCModule(ctx, name, init);
    bool made = m && JS_AddModuleExportList(ctx, m, def.start, int(def.length)) == 0;
    for (const char* e : extra) made = made && JS_AddModuleExport(ctx, m, e) == 0;
    if (!made) {
        // The failure travels on as a C++ exception, so no script exception may stay pending
        // beside it.
        drop_exception(ctx);
        throw std::runtime_error(std::string("cannot make the module ") + name);
    }
    return m;
}

bool text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, tool::string& out) {
    if (i >= argc || JS_IsUndefined(argv[i])) {
        out.clear();
        return true;
    }
    size_t len = 0;
    const char* s = JS_ToCStringLen(ctx, &len, argv[i]);
    if (!s) return false;
    // Taken with its length, so embedded zeros survive, and before the engine's buffer is freed.
    out = tool::chars(s, len);
    JS_FreeCString(ctx, s);
    return true;
}

bool text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, tool::ustring& out) {
    tool::string u8;
    // On failure `out` keeps its old text.
    if (!text_arg(ctx, argc, argv, i, u8)) return false;
    out = tool::ustring(u8.chars());
    return true;
}

} // namespace qjs
