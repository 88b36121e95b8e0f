#pragma once
// List markers: the text a numbering marker shows, and the per-element
// cache that keeps the marker's laid-out text while its type and number
// stay the same.
#include "html/dom/types.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {

// The marker text of a list-style-type code for the number n: "4." for
// decimal 4, "IV." for upper-roman 4, "ab." for lower-alpha 28, "7" for
// index 7, the single character for a character code (8226 gives "•");
// empty for the shapes, tree lines and "none".
tool::ustring marker_text(uint32_t type, int n);

// Kept in the element's layout data, made on first use.
class list_marker : public tool::resource {
public:
    uint32_t type = 0;
    int32_t index = 0;
    tool::ustring text;
    // The text laid out at its max-content size, made by the first paint
    // after the text (create_text_block).
    tool::handle<element> block;
    // How often the text was made: once per (type, number).
    int made = 0;
};

// The element's cache, holding the text for type and n (made again only
// when either changed); null when the element has no layout data.
list_marker* marker_for(element& el, uint32_t type, int n);

} // namespace html
