// Member table entries and class registration.
#include "engine/xdomjs/runtime/class_table.h"
#include <mutex>
#include "engine/xdomjs/runtime/hruntime.h"

namespace qjs {

// Turns C++ descriptions of script classes into engine objects. The entry builders fill the rows
// of the member tables; register_class makes sure through add_class that the runtime knows the
// class, then builds the prototype and constructor for one context and links them. The remaining
// functions rely on that link: define_constructor_on finds constructors through prototypes, and
// new_empty_object finds the prototype through the constructor called.
JSCFunctionListEntry method(const char* name, uint8_t length, JSCFunction* fn) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
    e.def_type = JS_DEF_CFUNC;
    // Besides being the script-visible length, this is the number of argument slots the engine
    // fills with undefined when fewer are passed; argc still tells the real count.
    e.u.func.length = length;
    e.u.func.cproto = JS_CFUNC_generic;
    e.u.func.cfunc.generic = fn;
    return e;
}

JSCFunctionListEntry property(const char* name, getter_fn* get, setter_fn* set) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
    e.def_type = JS_DEF_CGETSET;
    e.u.getset.get.getter = get;
    // With a null setter the property is read-only, and assigning to it in strict code throws a
    // TypeError.
    e.u.getset.set.setter = set;
    return e;
}

JSCFunctionListEntry constant(const char* name, const char* text) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_CONFIGURABLE;
    e.def_type = JS_DEF_PROP_STRING;
    // Only the pointer is kept, so the text must live as long as the table, as a literal does.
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

void add_class(JSContext* ctx, const char* name, JSClassID* id, JSClassFinalizer* finalizer,
               const JSClassExoticMethods* exotic, JSClassGCMark* mark, JSClassCall* call) {
    JSRuntime* rt = JS_GetRuntime(ctx);
    {
        // Ids are process-wide; runtimes of other threads may ask at once.
        static std::mutex ids;
        std::lock_guard<std::mutex> hold(ids);
        JS_NewClassID(id); // keeps an id allocated earlier
    }
    // The id is shared by the process but the definition belongs to one runtime, so each runtime
    // registers it once. Later calls change nothing there, even with other hooks.
    if (!JS_IsRegisteredClass(rt, *id)) {
        JSClassDef cd{};
        cd.class_name = name;
        cd.finalizer = finalizer;
        cd.exotic = const_cast<JSClassExoticMethods*>(exotic);
        cd.gc_mark = mark;
        cd.call = call;
        JS_NewClass(rt, *id, &cd);
    }
}

hvalue register_class(JSContext* ctx, const class_def& def, JSValueConst owner) {
    add_class(ctx, def.class_name ? def.class_name : def.name, def.id, def.finalizer, def.exotic, def.mark, def.call);
    JSValue proto = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, proto, def.members.start, int(def.members.length));
    if (def.operators.length)
        JS_SetOperatorsList(ctx, proto, def.operators.start, int(def.operators.length));
    // The base class must already be registered in this context, as its prototype is looked up
    // here. With base 0 the prototype keeps Object.prototype from JS_NewObject.
    if (def.base) {
        hvalue base(JS_GetClassProto(ctx, def.base));
        JS_SetPrototype(ctx, proto, base.get());
    }
    if (!def.constructor) {
        JS_SetClassProto(ctx, *def.id, proto); // takes the prototype's reference
        return hvalue();
    }
    // illegal_constructor under by_default may be called without new too, so that its own message
    // is thrown instead of the engine's complaint about a missing new. An explicit new_only keeps
    // the engine's check.
    bool either = def.how == calls::with_or_without_new ||
                  (def.how == calls::by_default && def.constructor == illegal_constructor);
    hvalue ctor(JS_NewCFunction2(ctx, def.constructor, def.name, def.length,
                                 either ? JS_CFUNC_constructor_or_func : JS_CFUNC_constructor, 0));
    // Zero is a valid value, a property with no flags set. A negative one skips the property, but
    // the constructor is still returned and reachable from the prototype.
    if (def.global_flags >= 0) {
        hvalue global;
        if (!JS_IsObject(owner)) global = hvalue(JS_GetGlobalObject(ctx));
        JS_DefinePropertyValueStr(ctx, JS_IsObject(owner) ? owner : global.get(),
                                  def.property ? def.property : def.name, ctor.copy(), def.global_flags);
    }
    if (def.statics.length)
        JS_SetPropertyFunctionList(ctx, ctor.get(), def.statics.start, int(def.statics.length));
    // Sets "prototype" on the constructor and "constructor" on the prototype without taking over
    // either reference; the next line then gives the prototype's away.
    JS_SetConstructor(ctx, ctor.get(), proto);
    JS_SetClassProto(ctx, *def.id, proto); // takes the prototype's reference
    return ctor;
}

// Both classes must have been registered in this context with constructors of their own; otherwise
// the lookup of "constructor" goes on along the prototype chain and finds an inherited one.
void define_constructor_on(JSContext* ctx, JSClassID owner, const char* name, JSClassID id) {
    JSAtom ctor_atom = hruntime::get(JS_GetRuntime(ctx))->atoms[hruntime::ATOM_CONSTRUCTOR];
    hvalue proto(JS_GetClassProto(ctx, id)), owner_proto(JS_GetClassProto(ctx, owner));
    hvalue ctor(JS_GetProperty(ctx, proto.get(), ctor_atom));
    hvalue owner_ctor(JS_GetProperty(ctx, owner_proto.get(), ctor_atom));
    if (JS_IsObject(owner_ctor.get()))
        JS_DefinePropertyValueStr(ctx, owner_ctor.get(), name, ctor.copy(), JS_PROP_CONFIGURABLE);
}

// register_class recognizes this function by its address, so a wrapper around it would not get the
// call-without-new treatment by default.
JSValue illegal_constructor(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_ThrowTypeError(ctx, "illegal constructor");
}

JSValue new_empty_object(JSContext* ctx, JSValueConst new_target, JSClassID id) {
    const uint32_t* atoms = hruntime::get(JS_GetRuntime(ctx))->atoms;
    // This read can run script, for instance a getter or a proxy trap, and so can throw.
    JSValue proto = JS_GetProperty(ctx, new_target, atoms[hruntime::ATOM_PROTOTYPE]);
    if (JS_IsException(proto)) return proto;
    // The object holds its own reference to the prototype, hence the release below. No opaque
    // pointer is set here, so finalizers must cope with an object that never got one.
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, id);
    JS_FreeValue(ctx, proto);
    return obj;
}

} // namespace qjs
