#pragma once
// What line layout asks of an inline block beyond element geometry and its
// line metrics: its width for the flow.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html::tflow {

// Lays the inline block out at the width its style asks within the flow
// element's content width, unless it already has that width.
void measure_inline_block(view& v, element& flow_el, int content_width, element& e);
// The box an inline block's percentages are of: the flow element's content
// width, and its height (its container's for an anonymous paragraph) where
// its style fixes one (else 0).
gool::geom::size_t<int> inline_block_base(view& v, element& flow_el, int content_width);

} // namespace html::tflow
