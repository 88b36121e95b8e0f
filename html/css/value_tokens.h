#pragma once
// Token conversions shared by the value parser and the variable readers:
// each turns the current token of the stream into one value.
#include "tool/value.h"

namespace html {

class css_istream;
class document;
class style_bag;

namespace value_tokens {

// Calls and slash pairs nest at most this deep.
constexpr int max_depth = 64;

tool::value integer(tool::wchars text);
// The number at the front; `strict` gives 0.0 when characters follow it.
tool::value real(tool::wchars text, bool strict);
tool::value duration(tool::wchars text);
// Radians; false for a unit other than deg, grad, rad and turn.
bool angle(tool::wchars text, tool::value& out);
tool::value resolution(tool::wchars text);
tool::value url(const tool::string& base_url, tool::wchars text);
tool::value library(tool::wchars text);
// A colour name or hash text as a colour value; false when it is no colour.
bool color(tool::wchars text, tool::value& out);
// A length (mode 1 of the length reader) as a length value; false when the
// text is none.
bool length(tool::wchars text, tool::value& out);
// The kinds every reader converts alike: strings and selectors (units 0),
// integers, reals (`strict`: 0.0 when characters follow the number),
// durations, resolutions, url() resolved against the base, path() and icon().
// False, `out` unchanged, for other kinds.
bool plain_token(uint32_t kind, tool::wchars text, const tool::string& base_url, bool strict,
                 tool::value& out);
// The constant from `bag`, else from the document's bag; undefined when none.
tool::value constant(document* doc, style_bag* bag, tool::wchars name);
// Passes tokens up to the end of text or ";" (both consumed) or "}" (given back).
void skip_declaration(css_istream& in);

// The nesting-aware readers behind the public ones.
bool parse_value(document* doc, const tool::string& base_url, css_istream& in, tool::value& out,
                 int depth);
bool parse_function_value(document* doc, const tool::string& base_url, css_istream& in,
                          tool::value& out, int depth);

} // namespace value_tokens
} // namespace html
