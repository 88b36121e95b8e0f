#pragma once
// The used content width and height an element's style asks for within a
// containing size, and the sizes of an element that are known before it is
// laid out. Nothing here lays anything out except computed_height, which
// lays the element out at its current width when its heights are unknown.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html {

// The used content width; percentages resolve against (base, base).
int computed_width(view& v, element& el, int base);
// The used content height; percentages resolve against the base.
int computed_height(view& v, element& el, gool::geom::size_t<int> base);

// The max-content width a popup has when shown. One that is not open has
// no layout to measure (or one from its last opening): its element
// children, margins, borders and padding included, are measured instead,
// as a vertical flow would.
int max_content_width_when_shown(view& v, element& el);

// The width (height) of an element as far as its style and its ancestors
// fix it; an element without a parent answers its used size.
int known_width(view& v, element& el);
int known_height(view& v, element& el);
// The parent's known size; without a parent, the view's client size.
int known_width_of_parent(view& v, element& el);
int known_height_of_parent(view& v, element& el);
// The style fixes the width (height): a length, or a percentage of a
// defined size; a root always does.
bool is_defined_width(view& v, element& el);
bool is_defined_height(view& v, element& el);
// The same of the parent; true without one.
bool is_width_of_parent_defined(view& v, element& el);
bool is_height_of_parent_defined(view& v, element& el);

} // namespace html
