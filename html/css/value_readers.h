#pragma once
// Small readers shared by the property families, and the readers of the
// properties whose values are a few keywords with rules of their own. Each
// answers whether it read the value and leaves its target alone on false.
#include "gool/color.h"
#include "html/css/keyword_tables.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/t_value.h"
#include "tool/value.h"

namespace html {

class style;
struct mapping_v;

// Value tests: the markers, or the keyword lengths auto (11) and inherit (12).
bool is_none_value(const tool::value& v);
bool is_auto_value(const tool::value& v);
bool is_inherit_value(const tool::value& v);
// An integer, float or 64-bit integer, or a percentage.
bool percent_or_number(const tool::value& v);
bool only_angle(const tool::value& v);
bool only_length(const tool::value& v);
bool number_value(float& out, const tool::value& v);
// Radians of an angle, or of a number taken as degrees; any other value gives 0.
bool angle_value(float& out, const tool::value& v);
bool string_value(tool::string& out, const tool::value& v);
// An opacity code: inherit, or a number (a string read as one) times 255,
// clamped to 0..255; not set for any other value (a percentage too).
tool::t_value<unsigned, 255u, 0xFFFFFFFFu, 0xFFFFFFFEu> opacity_from_value(const tool::value& v);

// The colour of a value: inherit, none (transparent), a colour or a colour
// call; no colour for anything else.
void read_color(gool::color_v& out, const tool::value& v);
// read_color, true unless the result is no colour. The style is not read.
bool color_value(gool::color_v& out, const tool::value& v, const style* st);
// A colour value, undefined for no colour.
tool::value color_value(const gool::color_v& c);

// Text to value for string arguments of functions: "--name" an identifier,
// "none" the none marker, a length (calc() an expression object), a colour,
// else an identifier.
tool::value parse_value(const tool::ustring& text);

// draggable: 0 none, 1 only-copy, 2 only-move, 3 copy-move.
bool draggable_value(code_v& out, const tool::value& v);
tool::ustring draggable_value_string(code_v code);
// drop: 0 insert, 1 recycle, 2 append, 3 prepend, 4 replace.
bool drop_value(code_v& out, const tool::value& v);
tool::ustring drop_value_string(code_v code);
// Page breaks: 0 "always" to 100 "avoid" (a percentage in between), 255 "auto".
bool page_break_style(code_v& out, const tool::value& v);
// float: inherit, none (code 0), the identifiers left (1) and right (2);
// any other value but an identifier is kept as given.
bool float_value(tool::value& out, const tool::value& v);
// overflow keyword, then an optional scroll manner.
bool overflow_value(tool::enumv<overflow_e>& out, tool::value& manner,
                    tool::slice<tool::value> values);
// A scroll-manner() call, or the none or inherit marker.
bool scroll_manner_value(tool::value& out, const tool::value& v);
// mapping: ten 3-bit fields (margin, padding, border, background-position,
// background-image, foreground-position, foreground-image, list-style-image,
// layout, alignment from bit 0), codes 0 not set, 1 inherit, 2 none,
// 3 left-to-right, 4 top-to-right.
bool mapping(mapping_v& out, tool::slice<tool::value> values);
tool::ustring mapping_string(mapping_v m);
// popup-position: one keyword sets the second point, two set both; keywords
// of popup_pos_edef in any case, or inherit.
bool popup_position(code_v& first, code_v& second, tool::slice<tool::value> values);
tool::ustring popup_position_string(code_v first, code_v second);

} // namespace html
