// Member table entries and class registration.
#include "engine/xdomjs/class_table.h"
#include <mutex>
#include "engine/xdomjs/hruntime.h"

namespace qjs {

// Writable and configurable but not enumerable, like the built-in methods of the language.
JSCFunctionListEntry method(const char* name, uint8_t length, JSCFunction* fn) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
    e.def_type = JS_DEF_CFUNC;
    // Also the number of arguments QuickJS guarantees in argv: missing ones are filled with
    // undefined, while argc keeps the real count.
    e.u.func.length = length;
    e.u.func.cproto = JS_CFUNC_generic;
    e.u.func.cfunc.generic = fn;
    return e;
}

// A null setter leaves the accessor without one, which makes the property read-only for scripts.
JSCFunctionListEntry property(const char* name, getter_fn* get, setter_fn* set) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
    e.def_type = JS_DEF_CGETSET;
    e.u.getset.get.getter = get;
    e.u.getset.set.setter = set;
    return e;
}

JSCFunctionListEntry constant(const char* name, const char* text) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_CONFIGURABLE;
    e.def_type = JS_DEF_PROP_STRING;
    e.u.str = text;
    return e;
}

JSCFunctionListEntry constant(const char* name, int32_t value) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
    e.def_type = JS_DEF_PROP_INT32;
    e.u.i32 = value;
    return e;
}

// May be called repeatedly: an id that is already set is kept, and a runtime that knows the class
// is left alone. `exotic` is stored by pointer, so it must outlive the runtime.
void add_class(JSContext* ctx, const char* name, JSClassID* id, JSClassFinalizer* finalizer,
               JSClassExoticMethods* exotic) {
    JSRuntime* rt = JS_GetRuntime(ctx);
    {
        // Ids are process-wide; runtimes of other threads may ask at once.
        static std::mutex ids;
        std::lock_guard<std::mutex> hold(ids);
        JS_NewClassID(id); // keeps an id allocated earlier
    }
    // The id is shared by the process but the class belongs to a runtime, so each new runtime has
    // to register it again.
    if (!JS_IsRegisteredClass(rt, *id)) {
        JSClassDef cd{};
        cd.class_name = name;
        cd.finalizer = finalizer;
        cd.exotic = exotic;
        JS_NewClass(rt, *id, &cd);
    }
}

void register_class(JSContext* ctx, const class_def& def) {
    add_class(ctx, def.name, def.id, def.finalizer);
    JSValue proto = JS_NewObject(ctx);
    // QuickJS can create functions and strings from the table on first access, so the table must
    // stay in memory as long as the runtime.
    JS_SetPropertyFunctionList(ctx, proto, def.members.start, int(def.members.length));
    // The base class must be registered in this context first, or there is no prototype to inherit
    // from. Without a base the prototype stays a plain object's.
    if (def.base) {
        hvalue base(JS_GetClassProto(ctx, def.base));
        JS_SetPrototype(ctx, proto, base.get());
    }
    // The constructor kind throws when called without `new` and passes new.target as the this
    // value.
    JSValue ctor = JS_NewCFunction2(ctx, def.constructor, def.name, 2, JS_CFUNC_constructor, 0);
    // Negative flags keep the constructor off the global object. Defining consumes a reference,
    // hence the duplicate.
    if (def.global_flags >= 0)
        JS_DefinePropertyValueStr(ctx, hvalue(JS_GetGlobalObject(ctx)).get(), def.name,
                                  JS_DupValue(ctx, ctor), def.global_flags);
    if (def.statics.length)
        JS_SetPropertyFunctionList(ctx, ctor, def.statics.start, int(def.statics.length));
    JS_SetConstructor(ctx, ctor, proto);
    JS_SetClassProto(ctx, *def.id, proto); // takes the prototype's reference
    JS_FreeValue(ctx, ctor);
}

// Takes the prototype from new.target, so that an instance of a script subclass gets the
// subclass's prototype. The object carries no native pointer yet; the caller must set it.
JSValue new_empty_object(JSContext* ctx, JSValueConst new_target, JSClassID id) {
    const uint32_t* atoms = hruntime::get(JS_GetRuntime(ctx))->atoms;
    JSValue proto = JS_GetProperty(ctx, new_target, atoms[hruntime::ATOM_PROTOTYPE]);
    if (JS_IsException(proto)) return proto;
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, id);
    JS_FreeValue(ctx, proto);
    return obj;
}

} // namespace qjs
