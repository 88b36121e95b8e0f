#pragma once
// What line layout asks of the elements standing in a text flow (inline
// blocks, floats, out-of-flow elements) and of the floats beside it, in one
// place: the flow's files call these and nothing else of element geometry.
//
// todo: element geometry and the view's float services are being built; until
// they land these read and write the elements' layout data directly and a
// flow sees no floats (its range is its element's content box).
#include "gool/geom.h"
#include "html/dom/types.h"

namespace html::tflow {

class text_flow;

// The free horizontal range at y beside the floats, in the flow element's
// coordinates (right end exclusive).
gool::geom::range_t<int> x_space_at(view& v, element& flow_el, const text_flow& flow, int y);
// The first y at or below y where `width` fits beside the floats.
int find_free_space(view& v, element& flow_el, int y, int width);
// Places a float at y on its side; answers the new free range at y.
gool::geom::range_t<int> push_float(view& v, element& flow_el, const text_flow& flow, element& fl, int side,
                                     int y);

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
