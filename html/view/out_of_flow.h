#pragma once
// Measuring and placing an element that is out of its parent's flow (a
// popup, a positioned element): the view owns where such elements go.
#include "html/dom/types.h"

namespace html {

// todo: the view's placement of out-of-flow elements; until it exists the
// element is only laid out at the size its style asks.
void measure_out_of_flow(view& v, element* el);

} // namespace html
