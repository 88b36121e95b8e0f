#pragma once
// Readers of the border family: the side shorthands, the outline shorthand,
// the corner radii and the border shape, plus the generic length reader and
// printers. Each takes the resolved values of one declaration.
#include "html/css/size_v.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class rect_style;
class style;

// One side (0 left, 1 top, 2 right, 3 bottom): inherit alone makes style,
// width and colour inherit; otherwise each value is a border style, else a
// width (bare numbers as dips), else a colour (no colour when it is none).
void border(style& st, int side, tool::slice<tool::value> values);
// Each value a border style, else a length (bare numbers plain: the first
// length the width, every later one the offset), else the colour.
void outline(style& st, tool::slice<tool::value> values);
// "border-radius": drops the border shape, then a horizontal group of 1 to 4
// radii and an optional vertical group after "/" (the string, or the slash
// pair the value parser makes). False for a group of more than 4 (the
// vertical group's failure comes after the horizontal radii are written) or
// an empty horizontal group.
bool border_radius_8(rect_style& rs, tool::slice<tool::value> values);
// One corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left): one
// value for both radii, two for x then y; false for other counts.
bool border_radius(rect_style& rs, int corner, tool::slice<tool::value> values);
// Only the corner's x (`vertical` false) or y radius, from the first value.
bool border_radius(rect_style& rs, int corner, tool::slice<tool::value> values, bool vertical);
// A path(...) value becomes the border shape; false for anything else.
bool border_shape(rect_style& rs, tool::slice<tool::value> values);

// size_v::set itself.
inline bool length_value(size_v& out, const tool::value& v, size_v::NUMERIC_CONVERSION conv) {
    return out.set(v, conv);
}
// Undefined for no length, null for the keyword none, the keyword's text for
// other keywords, else size_v::to_value.
tool::value length_value(const size_v& s);
tool::ustring length_value_string(const size_v& s);

} // namespace html
