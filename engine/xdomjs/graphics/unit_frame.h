#pragma once
// What the unit value classes share (units.h): their class records, the
// registration steps, object making, the constructor's first steps and the
// guard of every native entry. For the class files only.
#include <array>
#include "engine/xdomjs/graphics/units.h"
#include "engine/xdomjs/runtime/class_table.h" // guarded
#include "engine/xdomjs/runtime/conv.h"

namespace qjs {

// One unit class: its name, id, finalizer and the three function tables.
struct unit_class {
    const char* name;
    JSClassID* id;
    JSClassFinalizer* finalizer;
    const JSCFunctionListEntry* members;
    int member_count;
    const JSCFunctionListEntry* operators;
    int operator_count;
    const JSCFunctionListEntry* statics;
    int static_count;
    JSCFunction* constructor;
};

// Allocates the class id once per process and registers the class with the
// runtime unless it has it (objects are made often: the common case takes
// no lock).
inline void add_unit_class(JSContext* ctx, const unit_class& uc) {
    if (!*uc.id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), *uc.id)) add_class(ctx, uc.name, uc.id, uc.finalizer);
}
// The class's registration (register_class): prototype with members and
// operator set, the global constructor (new only, length 2) with the unit
// functions.
inline class_def unit_registration(const unit_class& uc) {
    return {.name = uc.name, .id = uc.id, .finalizer = uc.finalizer,
            .members = member_table(uc.members, size_t(uc.member_count)),
            .statics = member_table(uc.statics, size_t(uc.static_count)), .base = 0, .constructor = uc.constructor,
            .global_flags = JS_PROP_CONFIGURABLE, .operators = member_table(uc.operators, size_t(uc.operator_count))};
}

// A new object of the class with the context's class prototype, owning
// `record` (freed when no object can be made).
template <typename T> JSValue new_unit_object(JSContext* ctx, const unit_class& uc, T* record) {
    add_unit_class(ctx, uc);
    JSValue obj = JS_NewObjectClass(ctx, int(*uc.id));
    if (JS_IsException(obj)) {
        delete record;
        return obj;
    }
    JS_SetOpaque(obj, record);
    return obj;
}

// The five members of every unit class, in their order: the toStringTag
// constant, toString, valueOf, and the enumerable getters units and quantity.
using unit_getter = JSValue(JSContext*, JSValueConst);
constexpr std::array<JSCFunctionListEntry, 5> unit_members(const char* tag, JSCFunction* to_string,
                                                           JSCFunction* value_of, unit_getter* units,
                                                           unit_getter* quantity) {
    constexpr int getter_flags = JS_PROP_ENUMERABLE | JS_PROP_CONFIGURABLE;
    return {{
        JS_PROP_STRING_DEF("[Symbol.toStringTag]", tag, JS_PROP_CONFIGURABLE),
        JS_CFUNC_DEF("toString", 0, to_string),
        JS_CFUNC_DEF("valueOf", 0, value_of),
        {.name = "units", .prop_flags = getter_flags, .def_type = JS_DEF_CGETSET, .magic = 0,
         .u = {.getset = {.get = {.getter = units}, .set = {.setter = nullptr}}}},
        {.name = "quantity", .prop_flags = getter_flags, .def_type = JS_DEF_CGETSET, .magic = 0,
         .u = {.getset = {.get = {.getter = quantity}, .set = {.setter = nullptr}}}},
    }};
}

// The constructor's first steps: the object made with the prototype of
// new.target (an exception when reading it throws), and the argument count
// check: not exactly two arguments throws null. Undefined when the caller
// must return JS_EXCEPTION.
JSValue construct_unit_object(JSContext* ctx, const unit_class& uc, JSValueConst new_target, int argc);

// A whole constructor: the object, then the record make() answers stored in
// it; an om::error from make() releases the object and reaches the script.
template <typename F>
JSValue construct_unit(JSContext* ctx, const unit_class& uc, JSValueConst new_target, int argc, F&& make) {
    JSValue obj = construct_unit_object(ctx, uc, new_target, argc);
    if (JS_IsUndefined(obj)) return JS_EXCEPTION;
    try {
        JS_SetOpaque(obj, make());
        return obj;
    } catch (const om::error& e) {
        JS_FreeValue(ctx, obj);
        return e.raise(ctx);
    }
}
// om::type_error "unknown <kind> unit: <name>".
[[noreturn]] void unknown_unit(const char* kind, tool::chars name);

// The record of an object of the class, or null.
template <typename T> T* unit_record(JSValueConst v, JSClassID id) {
    void* opaque = nullptr;
    if (!id || JS_VALUE_GET_TAG(v) != JS_TAG_OBJECT || JS_GetClassID(v, &opaque) != id) return nullptr;
    return static_cast<T*>(opaque);
}

// The unit name a constructor got, as UTF-8 text (every value converts).
tool::string unit_name(JSContext* ctx, JSValueConst v);
// The divisor of "/" unless its magnitude is below the threshold:
// om::range_error "divisor is too small".
double checked_divisor(double d, double threshold);

bool is_string_value(JSValueConst v);
bool is_number_value(JSValueConst v);

} // namespace qjs
