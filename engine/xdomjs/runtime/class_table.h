#pragma once
// The pattern every script class of the document follows: a static member
// table per class (filled once, shared by every context), a registration
// function that turns the tables into a prototype, a constructor and static
// members, and entry functions that convert, call an engine operation and
// convert back. A qjs::om::error thrown on the way becomes the script
// exception of the call.
#include <exception>
#include "engine/xdomjs/runtime/conv.h"
#include "html/dom/trust.h"
#include "tool/slice.h"

namespace qjs {

// A class's members as the engine's function-list entries.
using member_table = tool::slice<JSCFunctionListEntry>;

using getter_fn = JSValue(JSContext* ctx, JSValueConst self);
using setter_fn = JSValue(JSContext* ctx, JSValueConst self, JSValueConst value);

// Entries of the tables. Methods are writable and configurable; properties
// (a getter, and a setter unless read-only) configurable and enumerable;
// string constants configurable only; integer constants configurable and
// enumerable. A name "[Symbol.toStringTag]" names the well-known symbol.
JSCFunctionListEntry method(const char* name, uint8_t length, JSCFunction* fn);
JSCFunctionListEntry property(const char* name, getter_fn* get, setter_fn* set = nullptr);
JSCFunctionListEntry constant(const char* name, const char* text);
JSCFunctionListEntry constant(const char* name, int32_t value);

// How scripts may call a class's constructor: by default with new only, and
// illegal_constructor either way (it always fails, and says why).
enum class calls : uint8_t { by_default, new_only, with_or_without_new };

struct class_def {
    const char* name; // the constructor's name, and its property's
    JSClassID* id;    // allocated on first registration
    JSClassFinalizer* finalizer;
    member_table members;     // of the prototype
    member_table statics;     // of the constructor; may be empty
    JSClassID base;           // whose prototype the prototype extends; 0: Object's
    JSCFunction* constructor; // null: none, only the engine makes objects
    int global_flags;         // of the constructor's property; negative: none
    const JSClassExoticMethods* exotic = nullptr; // the class's property hooks, if any
    JSClassGCMark* mark = nullptr;          // marks the script values an engine object holds
    JSClassCall* call = nullptr;            // for objects scripts call as functions
    member_table operators = {};            // the prototype's operator set; may be empty
    const char* class_name = nullptr;       // the runtime's name of the class when not `name`
    const char* property = nullptr;         // the constructor's property when not `name`
    uint8_t length = 2;                     // the constructor's declared length
    calls how = calls::by_default;
};

// Allocates the class's id (once per process) and registers the class in the
// context's runtime (once per runtime), with the hooks beyond the finalizer
// if any: exotic property handlers (kept by the engine, so in static storage)
// and a mark hook for the script values an object's engine object holds,
// and a call hook for objects that scripts call as functions.
void add_class(JSContext* ctx, const char* name, JSClassID* id, JSClassFinalizer* finalizer,
               const JSClassExoticMethods* exotic = nullptr, JSClassGCMark* mark = nullptr,
               JSClassCall* call = nullptr);

// Registers the class in the context's runtime (once per runtime), makes its
// prototype and constructor in the context and defines the constructor as a
// property of `owner` (a namespace object), or else of the global object.
// Answers the constructor (nothing for a class without one).
hvalue register_class(JSContext* ctx, const class_def& def, JSValueConst owner = JS_UNDEFINED);

// Defines the class's constructor as the property `name` of the constructor
// of class `owner` (configurable only): Element.ClassList and the like.
void define_constructor_on(JSContext* ctx, JSClassID owner, const char* name, JSClassID id);

// A new object of the class for `new`, without an engine object, whose
// prototype is the "prototype" of the constructor called (so subclasses
// work); an exception reading it is passed on.
JSValue new_empty_object(JSContext* ctx, JSValueConst new_target, JSClassID id);
// The constructor of classes whose objects only the engine makes: called
// with or without new, it throws TypeError "illegal constructor".
JSValue illegal_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
template <JSClassID* Id>
JSValue construct_empty(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    return new_empty_object(ctx, new_target, *Id);
}

// The features of the engine context's document (context.h).
int features_of(JSContext* ctx);

// Runs an entry function's body: a qjs::om::error raises itself into the
// script context; any other C++ exception (it must not cross the engine's
// frames) becomes an InternalError with its text. What the body reaches in
// html/ sees the calling script's features (html::calling_features): a
// frame whose address a network script sets loads with that script's trust,
// whichever document holds the frame.
template <typename F> JSValue guarded(JSContext* ctx, F&& body) noexcept {
    html::calling_scope caller(features_of(ctx));
    try {
        return body();
    } catch (const om::error& e) {
        return e.raise(ctx);
    } catch (const std::exception& e) {
        return JS_ThrowInternalError(ctx, "%s", e.what());
    }
}

} // namespace qjs
