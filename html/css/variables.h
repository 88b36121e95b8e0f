#pragma once
// Style variables (--name: value), custom attributes (attr(name): value) and
// the references var(--name, fallback), color(--name) and length(--name).
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class css_istream;
class document;
class style_bag;
struct element_context;

// A variable's value up to ";" (consumed), ")" or "}" (given back) or the end
// of text: one item, or an array (units 0) of several. A hash that is no
// colour is kept as its text.
[[nodiscard]] bool parse_variable_value(document* doc, const tool::string& base_url,
                                        css_istream& in, tool::value& out, style_bag* bag);
// The same for a custom attribute, except that the end of text fails, a
// constant or a function ends the value at once and angles fail.
[[nodiscard]] bool parse_custom_attribute_value(document* doc, const tool::string& base_url,
                                                css_istream& in, tool::value& out, style_bag* bag);
// One argument of a mixin call: read as a variable's value, except that a
// "," also ends it (given back), so that '@M(blue, red)' reads two values.
[[nodiscard]] bool parse_mixin_argument(document* doc, const tool::string& base_url,
                                        css_istream& in, tool::value& out, style_bag* bag);
// The value with every reference replaced by the variable's value (found
// through the context's element), else by the reference's fallback, else
// undefined; colour and length calls are evaluated once their arguments are
// resolved. A chain of references ends after 32 hops or at a variable met
// before, with the fallback.
tool::value resolve_var(const element_context& ctx, const tool::value& v);
// False when resolve_var would answer an equal value: no reference, colour or
// length call anywhere in it, so that the value can be used as it stands.
bool needs_resolving(const tool::value& v);
// The first item becomes the value; a second turns it into an array (units 0)
// that takes every further item.
void accumulate_value(tool::value& value, const tool::value& item);

} // namespace html
