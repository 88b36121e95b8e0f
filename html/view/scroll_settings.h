#pragma once
// The per-axis scroll settings of an element, from the "scroll-manner-x"
// and "scroll-manner-y" values: whether each kind of scrolling is animated
// and how long a wheel step, a step and a page are. An absent parameter, or
// a value that is not a function with named parameters, takes the default.
#include "html/dom/types.h"

namespace tool {
class value;
}

namespace html {

// A yes/no parameter: a boolean, a number or the words "true" and "false";
// `def` when absent or of another kind.
bool manner_flag(const tool::value& manner, const char* name, bool def);

struct scroll_settings {
    bool animation = true;
    bool wheel_animation = true;
    bool home_animation = true;
    bool step_animation = true;
    bool page_animation = true;
    int wheel_step = 0; // pixels
    // A length in pixels, or snapping to rows ("auto"), or the default.
    enum KIND : uint8_t { DEFAULT = 0, LENGTH = 1, AUTO = 2 };
    KIND step_kind = DEFAULT, page_kind = DEFAULT;
    int step = 0, page = 0;
};

// The settings of the element's axis for a viewport of `viewport` pixels
// along it: a wheel step defaults to (18 / backing scale) percent of it.
scroll_settings get_scroll_settings(view& v, element& el, bool vertical, int viewport);

// Where the element's content comes to rest on the axis: the target of its
// running scroll animation, else its scroll position
// (html/view/element_scrolling.cpp).
int target_x_pos(element* el);
int target_y_pos(element* el);

} // namespace html
