#pragma once
// What the built-in modules ("@path", "@url", "@env", "@process") share:
// making the module, and the texts of arguments.
#include <initializer_list>
#include "quickjs.h"
#include "tool/slice.h"
#include "tool/string.h"

namespace qjs {

// A native module of the name whose exports are the table's names and the
// extra names; `init` sets their values when a script first imports it.
// Throws std::runtime_error when the engine cannot make it.
JSModuleDef* new_native_module(JSContext* ctx, const char* name, JSModuleInitFunc* init,
                               tool::slice<JSCFunctionListEntry> def, std::initializer_list<const char*> extra);

// Texts of arguments of functions that take strings: an absent or undefined
// argument is the empty text, any other value converts as String(value)
// does, and a conversion that throws (a toString that throws, a Symbol)
// leaves its exception pending for the caller to pass on.

// UTF-8; false with the exception pending when the conversion threw.
[[nodiscard]] bool text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, tool::string& out);
// The same as UTF-16.
[[nodiscard]] bool text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, tool::ustring& out);

} // namespace qjs
