#pragma once
// html::style: the computed style of an element, interned and shared. Only
// the fields the document model reads are declared so far.
#include "gool/color.h"
#include "html/css/size_v.h"
#include "html/dom/types.h"
#include "tool/resource.h"
#include "tool/t_value.h"

namespace html {

class style : public tool::resource {
public:
    // Keyword codes; UNDEFINED_INT when not set.
    int32_t display = UNDEFINED_INT;    // 0 none, 1 inline, 3 block, ...
    int32_t visibility = UNDEFINED_INT; // 0 visible, 1 hidden, 2 collapse, 3 none
    int32_t direction = UNDEFINED_INT;  // 0 left to right; any other set value reverses
    int32_t position = UNDEFINED_INT;   // 0 static, 1 relative, 2 absolute, 3 fixed, 4 popup
    size_v font_size;                   // in points (unit PT) once resolved
    tool::float_v zoom;                 // +infinity when not set
    gool::color_v color;                // the text colour; currentcolor reads it

    enum : int32_t { DISPLAY_NONE = 0, VISIBILITY_COLLAPSE = 2, VISIBILITY_NONE = 3 };
    enum : int32_t { POSITION_STATIC = 0, POSITION_RELATIVE = 1, POSITION_ABSOLUTE = 2, POSITION_FIXED = 3, POSITION_POPUP = 4 };
    bool is_displayed() const { return display != UNDEFINED_INT && display != INHERIT_INT && display != DISPLAY_NONE; }
    bool is_right_to_left() const { return direction != UNDEFINED_INT && direction != INHERIT_INT && direction != 0; }
};

} // namespace html
