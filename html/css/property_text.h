#pragma once
// Declaration texts set by scripts, the host and presentation attributes,
// read against the document's URL and stored for one property.
#include "tool/slice.h"
#include "tool/string.h"

namespace html {

class document;
class style_prop_list;
class style_prop_map;

// Stores the text's value in the map: one value as itself, several as an
// array (units 0). 0 when stored, 2 when the text does not parse.
int parse_attribute_value(document* doc, style_prop_map& map, unsigned prop, const tool::ustring& text);
// Stores the text's values for the property in the list as one declaration;
// an empty text stores the undefined value (the property is cleared), a text
// that does not parse stores nothing.
void parse_css_property_as(document* doc, unsigned prop, tool::slice<char16_t> text, style_prop_list& list);

} // namespace html
