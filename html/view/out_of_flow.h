#pragma once
// Measuring an element that is out of its parent's flow (a popup, a
// positioned element): the view owns where such elements go.
#include "html/dom/types.h"

namespace html {

// An element out of the flow (or a detached layout root) is laid out again
// against the block around its popup anchor (or the document) and within
// the screen's work area, keeping its position; any other element only
// commits the view's pending updates.
void measure_out_of_flow(view& v, element* el);

} // namespace html
