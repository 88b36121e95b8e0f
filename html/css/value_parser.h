#pragma once
// The CSS value parser: declaration values read from the token stream into
// tool::value items. Three readers share one set of conventions:
//   crack_attribute_value  a whole declaration value: a flat list with comma
//                          groups (arrays, units 0, the last one units 1),
//                          slash pairs (arrays, units 3) and "!important";
//   parse_value            exactly one value: one token or one function;
//   parse_function_value   a function call with its parameters.
// Markers: none, auto and inherit are nulls with units 0xAFEE, 0xAFEF and
// 0xFFFF; identifiers are strings with units 0xFFFF, url() units 3,
// library() 5, path() 6, icon() 7; "dpi" is an integer with units 1; calc()
// is an object value holding the compiled expression.
//
// A reader that fails inside a declaration skips to its end (";" consumed,
// "}" given back) where the token kind says so, so that the style-sheet
// parser resumes at the next declaration. Calls and slash pairs nest at most
// 64 deep; deeper input fails. Only calc() reports its errors.
#include "tool/array.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class css_istream;
class context;
class document;
class style_bag;
class style_prop_map;

enum CAV_MODE : int {
    CAV_NORMAL = 0,
    CAV_LIST = 2, // a value without commas is still one comma group
};

// Reads one declaration value up to ";", "}" (both left in the stream) or the
// end of text into `out` (emptied first). Constants (@name) come from `bag`,
// else from the document's bag.
[[nodiscard]] bool crack_attribute_value(document* doc, const tool::string& base_url,
                                         css_istream& in, tool::array<tool::value>& out,
                                         bool& important, style_bag* bag,
                                         CAV_MODE mode = CAV_NORMAL);
// One item of a declaration appended to `group` (a constant array splices).
[[nodiscard]] bool crack_attribute_value_1(document* doc, const tool::string& base_url,
                                           css_istream& in, tool::array<tool::value>& group,
                                           bool& important, style_bag* bag);
// One value; nothing is skipped on failure.
[[nodiscard]] bool parse_value(document* doc, const tool::string& base_url, css_istream& in,
                               tool::value& out);
// At a function token: the parameters up to the closing ")".
[[nodiscard]] bool parse_function_value(document* doc, const tool::string& base_url,
                                        css_istream& in, tool::value& out);
// One parameter up to "," or ")" (left in the stream); `name` receives the
// name of a "name: value" parameter.
[[nodiscard]] bool parse_function_parameter_value(document* doc, const tool::string& base_url,
                                                  css_istream& in, tool::ustring& name,
                                                  tool::value& out);
// Compiles calc() text and appends the expression; a syntax error is printed
// as "%s at (%s(%d)\n" to the view's diagnostics (subsystem 1, severity 2).
[[nodiscard]] bool parse_calc_value(document* doc, style_bag* bag, const tool::string& base_url,
                                    css_istream& in, tool::wchars text,
                                    tool::array<tool::value>& group);
// One value of a text set by a script or the host, read with the context
// document's URL from line 1.
[[nodiscard]] bool parse_css_value(const context& ctx, tool::wchars text, tool::value& out);
[[nodiscard]] bool parse_css_value(const context& ctx, tool::chars utf8, tool::value& out);

// Reads a declaration value (the document's URL as base) and stores it in the
// map under the property: one value as itself, several as an array (units
// 0), none as undefined. 0 when stored, 2 when the text does not parse.
[[nodiscard]] int parse_attribute_value(document* doc, style_prop_map& map, css_istream& in,
                                        unsigned prop, style_bag* bag);

} // namespace html
