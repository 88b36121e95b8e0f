#pragma once
// The built-in functions a plain call reaches when the environment itself is
// the callee (int, float, min, max, limit, rgb, rgba, pixels, length), and
// the attribute and methods of strings. Each answers false when the symbol
// names none of its functions.
#include "tool/value.h"

namespace tool::eval {

class vm;

bool call_intrinsic_function(vm& m, unsigned symbol, const value& callee, unsigned argc, const value* argv,
                             value& result);
bool call_string_function(unsigned symbol, const value& s, unsigned argc, const value* argv, value& result);
// "length", the count of UTF-16 units, is a string's only attribute.
bool get_string_attribute(unsigned symbol, const value& s, value& result);
bool set_string_attribute(unsigned symbol, const value& s, const value& v);

} // namespace tool::eval
