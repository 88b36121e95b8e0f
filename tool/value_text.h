#pragma once
// Text helpers that values and dates share with the graphics layer: the colour
// printer and the plain decimal reader used for seconds fields.
#include "tool/string.h"

namespace tool {

class value;

// The text of a colour value: "rgb(r,g,b)" when opaque, "rgba(r,g,b,A%)" with
// the alpha as a percentage, "transparent" when fully transparent, and the
// empty string for anything that is not a colour.
ustring color_to_string(const value& v);

// The suffix of a length unit code ("em", "%", "*", "px" ... "ch"); null for
// codes without one (0, 5, 6, 14 to 17 and past 24).
const char16_t* length_unit_text(unsigned unit);

// Reads [white space][+|-]digits[.digits][(e|E)[+|-]digits] and advances the
// slice past it; the default when no digit was read. A '.' that ends the text
// is consumed; ".." ends the number before its first point.
float to_float(chars& s, float def);

} // namespace tool
