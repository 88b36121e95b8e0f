#pragma once
// What line layout asks of an inline block beyond element geometry: its
// width for the flow, and its baseline metrics on a line.
#include "html/dom/types.h"

namespace html::tflow {

// Lays the inline block out at the width its style asks within the flow
// element's content width, unless it already has that width.
void measure_inline_block(view& v, element& flow_el, int content_width, element& e);
// The block's ascent, descent and height on a line: its margin box stands
// on the baseline at its own baseline, or at its bottom edge without one.
// todo: the line-metrics services of elements take these two over.
void get_inline_block_metrics(view& v, element& e, int& ascent, int& descent, int& height);
// The shift of the element's baseline against the flow's (down positive):
// sub a third of the flow's font size down, super a third up.
int get_baseline_shift(view& v, element& e, element& flow_el);

} // namespace html::tflow
