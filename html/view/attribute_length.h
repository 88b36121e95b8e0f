#pragma once
// An attribute's text read as a length ("x", "y", "width", "height" of
// layers that place their children exactly).
#include "html/css/size_v.h"

namespace html {

class attribute_bag;

// The attribute's text as a length read in `mode`; `def` when the
// attribute is missing or its text is no length.
size_v get_attribute_length(const attribute_bag& atts, unsigned id, const size_v& def,
                            SIZE_FROM_STRING mode);

} // namespace html
