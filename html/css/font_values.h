#pragma once
// Readers of the font-variant, font-weight and text-decoration values, and
// the printer of weights. Each answers whether it read the value; a reader
// that answers false leaves its target alone unless it says otherwise.
#include "gool/color.h"
#include "html/css/keyword_tables.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/t_value.h"
#include "tool/value.h"

namespace html {

class style;
class size_v;

// The small-caps flag: 0 normal, 1 small-caps.
using small_caps_v = tool::t_value<unsigned, 0u, 255u, 0xFFFFFFFFu>;

// Flag accumulation of one value into a field: the keyword parser reads the
// value into a code c; then the field becomes 0 when c is 0, c when it was not
// set, and field | c otherwise ("none underline" is underline, "underline
// none" is 0). Inherit sets the field to inherit. False when the parser
// refuses the value.
bool accumulate_flags(code_v& field, bool (*parse)(code_v&, const tool::value&),
                      const tool::value& v);

// "font-variant": every value to the ligature flags, failing that to the caps
// keyword; values neither takes are skipped. True when one was taken.
bool font_variant_value(style& st, tool::slice<tool::value> values);
// A string, any case: "small-caps" 1 or "normal" 0.
bool font_variant(small_caps_v& out, const tool::value& v);

// inherit; an integer taken unchecked; "bold" 700, "normal" 400, "bolder" 900,
// "lighter" 200 (exact case); any other string as a whole signed decimal.
bool font_weight(code_v& out, const tool::value& v);
// The weight's number; empty when not set, "inherit" for inherit.
tool::ustring font_weight_to_string(code_v weight);

// The "text-decoration" shorthand: each value is a line keyword, a style
// keyword, a colour or a thickness (bare numbers in dips); a value that is
// none of these makes the whole list false at once. The four targets start
// not set; a style without a line underlines.
bool text_decoration(tool::flagsv<text_decoration_e>& line,
                     tool::flagsv<text_decoration_style_e>& style, gool::color_v& color,
                     size_v& thickness, tool::slice<tool::value> values);
// The text "currentcolor" (exact case) is the current colour; any other
// string is false; other values must be colours.
bool text_decoration_color(gool::color_v& out, const tool::value& v);

} // namespace html
