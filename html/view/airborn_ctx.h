#pragma once
// html::airborn_ctx: the record the view attaches to an element it moved out
// of the flow (view::move_element). Sizes given here override the element's
// own; UNDEFINED_INT means not given and INHERIT_INT stands for zero.
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

class airborn_ctx : public tool::resource {
public:
    // kind: x and y are on the screen; the window lies over the element's
    // own box, which keeps its place in the flow.
    enum : int32_t { SCREEN_COORDINATES = 2, OVER_OWN_BOX = 3 };

    int32_t kind = 0; // the element window mode
    int32_t x = UNDEFINED_INT;
    int32_t y = UNDEFINED_INT;
    int32_t width = UNDEFINED_INT;
    int32_t height = UNDEFINED_INT;
    // x and y are from the top left of the frame of a document of lower
    // trust than the window's: the element moves with its frame and stays
    // inside its box.
    bool in_frame = false;

    // A given size (INHERIT_INT read as 0) into out; false when not given.
    static bool given(int32_t v, int& out) {
        if (v == UNDEFINED_INT) return false;
        out = v == INHERIT_INT ? 0 : v;
        return true;
    }
};

} // namespace html
