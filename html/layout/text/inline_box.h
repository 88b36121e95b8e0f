#pragma once
// What line layout asks of the elements standing in a text flow (inline
// blocks, floats, out-of-flow elements), in one place: the flow's files call
// these and nothing else of element geometry.
//
// todo: element geometry is being built; until it lands these read and write
// the elements' layout data directly.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html::tflow {

class text_flow;

// The width of the element's margin box.
int margin_box_width(element& e);
// The height of the element's margin box.
int margin_box_height(element& e);
// Outer distances (margin, border, padding) per side: left, top, right, bottom.
void outer_distance(element& e, int out[4]);
// Lays the inline block out at the width its style asks within the flow
// element's content width, unless it already has that width.
void measure_inline_block(view& v, element& flow_el, int content_width, element& e);
// The element's smallest width (its min-content width when nothing fixes it).
int inline_min_width(view& v, element& e);
// The element's largest width from its style; UNDEFINED_INT when nothing sets one.
int inline_max_width(view& v, element& e);
// The element's max-content width.
int inline_max_content_width(view& v, element& e);
// The block's ascent, descent and height on a line.
void get_inline_block_metrics(view& v, element& e, int& ascent, int& descent, int& height);
// The shift of the element's baseline against the flow's (down positive).
int get_baseline_shift(view& v, element& e, element& flow_el);
// Places the margin box's top-left corner; sets the content y.
void set_margin_pos(element& e, gool::geom::point_t<int> p);
void set_y_pos(element& e, int y);
void set_pos(element& e, gool::geom::point_t<int> p);

} // namespace html::tflow
