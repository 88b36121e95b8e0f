#pragma once
// What line layout asks of an inline block beyond element geometry and its
// line metrics: its width for the flow.
#include "html/dom/types.h"

namespace html::tflow {

// Lays the inline block out at the width its style asks within the flow
// element's content width, unless it already has that width.
void measure_inline_block(view& v, element& flow_el, int content_width, element& e);

} // namespace html::tflow
