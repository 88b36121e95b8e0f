// "@process" (also "node:process"): the running process: its title, the
// engine's name, its environment, its start arguments, its id and its
// working folder.
//
// note: a module namespace binds values, not getters: the named exports
// "title", "browser", "env", "argv" and "pid" are the values their getters
// give when the module is first imported; "default" keeps the live getters.
#include <iterator>
#include "engine/xdomjs/modules/native_module.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "gool/application.h"
#include "html/dom/trust.h"
// After the engine headers: its terminal headers define VMIN and friends.
#include <uv.h>

namespace qjs {

namespace {

JSValue title(JSContext* ctx, JSValueConst) {
    char buf[1024] = {};
    uv_get_process_title(buf, sizeof buf - 1);
    return JS_NewString(ctx, buf);
}

JSValue browser(JSContext* ctx, JSValueConst) { return JS_NewString(ctx, "ostrel"); }

// A fresh object each time: changing it changes nothing in the process.
JSValue env(JSContext* ctx, JSValueConst) {
    hvalue obj(JS_NewObject(ctx));
    if (JS_IsException(obj.raw())) return JS_EXCEPTION;
    uv_env_item_t* items = nullptr;
    int count = 0;
    if (uv_os_environ(&items, &count) != 0) return obj.tearoff();
    bool failed = false;
    for (int i = 0; i < count && !failed; ++i)
        failed = JS_SetPropertyStr(ctx, obj.get(), items[i].name, JS_NewString(ctx, items[i].value)) < 0;
    uv_os_free_environ(items, count);
    return failed ? JS_EXCEPTION : obj.tearoff();
}

JSValue argv(JSContext* ctx, JSValueConst) {
    return guarded(ctx, [&] {
        tool::array<tool::ustring> args;
        if (gool::application* app = gool::app()) args = tool::array<tool::ustring>(app->arguments());
        return conv<tool::array<tool::ustring>>::wrap(ctx, args);
    });
}

JSValue pid(JSContext* ctx, JSValueConst) { return JS_NewInt32(ctx, int32_t(uv_os_getpid())); }

// "" when the folder cannot be read (it was removed, or its path is longer
// than the buffer).
JSValue cwd(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    char buf[2048];
    size_t size = sizeof buf;
    if (uv_cwd(buf, &size) != 0) size = 0;
    return JS_NewStringLen(ctx, buf, size);
}

tool::slice<JSCFunctionListEntry> process_def() {
    static const JSCFunctionListEntry entries[] = {
        property("title", title),
        property("browser", browser),
        property("env", env),
        property("argv", argv),
        property("pid", pid),
        method("cwd", 0, cwd),
    };
    return tool::slice<JSCFunctionListEntry>(entries, std::size(entries));
}

int init_process_exports(JSContext* ctx, JSModuleDef* m) {
    // The import fails: the process, its environment and its arguments are
    // system information.
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return -1;
    tool::slice<JSCFunctionListEntry> def = process_def();
    for (const JSCFunctionListEntry& e : def) {
        JSValue v = e.def_type == JS_DEF_CGETSET
                        ? e.u.getset.get.getter(ctx, JS_UNDEFINED) // the value now, not the getter
                        : JS_NewCFunction(ctx, e.u.func.cfunc.generic, e.name, e.u.func.length);
        if (JS_IsException(v) || JS_SetModuleExport(ctx, m, e.name, v) < 0) return -1;
    }
    JSValue all = JS_NewObject(ctx);
    if (JS_IsException(all)) return -1;
    JS_SetPropertyFunctionList(ctx, all, def.start, int(def.length));
    return JS_SetModuleExport(ctx, m, "default", all);
}

} // namespace

void init_process_module(context& cx) {
    new_native_module(cx.ctx, "@process", init_process_exports, process_def(), {"default"});
}

} // namespace qjs
