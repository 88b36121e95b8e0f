#pragma once
// The unit value classes Length, Angle and Duration: their registration in a
// context, the coercions of script values to their records, and the record
// arithmetic that unit literals and conversions share. The records and the
// wrappers (new_length, conv<angle>, conv<duration>) are in script_classes.h.
//
// Implementation: unit_frame.cpp (what the three classes share),
// length_class.cpp, angle_class.cpp, duration_class.cpp.
#include <cstdint>
#include "engine/xdomjs/runtime/script_classes.h"

namespace html {
class size_v;
}

namespace qjs {

class context;
class xcontext;

// Define the global constructors Length, Angle and Duration with their
// prototypes, operator sets and unit functions in the context.
void init_Length_class(context& c);
void init_Angle_class(context& c);
void init_Duration_class(context& c);

// Coercions of `this` and of operands: a string is parsed, an object of the
// class copied, a number taken as px, radians or milliseconds; anything else
// throws om::type_error "Cannot coerce the value to length" (angle, duration).
// conv<angle>::unwrap and conv<duration>::unwrap are declared with their
// wrappers in script_classes.h.
template <> struct conv<html::size_v> {
    static html::size_v unwrap(JSContext* ctx, JSValueConst v);
};
// The same coercion of lengths without throwing: false for values of other kinds.
bool read_length(JSContext* ctx, JSValueConst v, html::size_v& out);

// A quantity as the signed count of thousandths a length stores: the nearest
// one, halves away from zero, saturated at ±2,147,483.647 (NaN gives 0).
int32_t length_thousandths(double quantity);
// Milliseconds computed from numbers: truncated toward zero, 0 below 1,
// saturated at 2,147,483,647.
int32_t duration_milliseconds(double ms);
// Milliseconds of a duration value's seconds (single precision, as the
// engine's duration values carry them): truncated, the sign kept, saturated
// at the 32-bit limits.
int32_t duration_value_milliseconds(float seconds);
// Radians of a quantity in an angle unit (0 rad, 1 deg, 2 grad, 3 turn; any
// other code counts as rad), in single precision, and back.
float angle_radians(uint32_t unit, float quantity);
float angle_quantity(const angle& a);

// Texts of the records, as scripts read them.
tool::string angle_to_string(const angle& a);       // "45deg", "0.5turn"
tool::string duration_to_string(const duration& d); // "1.5s", "300ms"

// The length in device pixels against the script context's document and
// view; without them against the desktop at 96 ppi, a 16 px font and an
// empty box.
int length_pixels(const xcontext& xc, const html::size_v& len);

} // namespace qjs
