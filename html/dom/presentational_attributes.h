#pragma once
// Presentational attributes as style declarations (element::apply_attributes
// builds on these).
#include "html/dom/types.h"

namespace html {

class attribute_bag;
class style_prop_list;

// The SVG presentation attributes of the bag (fill, stroke, opacity,
// transform, the baselines ...) as declarations, visited last to first.
void apply_svg_attributes(view& v, document* doc, element* el, const attribute_bag& bag, style_prop_list& list);
// The element itself or its nearest ancestor that is a TABLE; null when none.
element* parent_table(element* el);

} // namespace html
