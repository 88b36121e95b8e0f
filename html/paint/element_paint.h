#pragma once
// The parts of an element's painting that others call besides its draw:
// the element's own layers (SVG children, images made of an element), its
// content layer (the cached layer, content-only snapshots) and its
// foreground layer. Each takes the element first and the origin of its
// content box in the graphics' coordinates.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace gool {
class graphics;
}

namespace html {

// Background (with box shadow and border), content, foreground, list
// bullet and outline hook; at each layer the behaviors, then the script
// painter, then the element's own painter, the first that paints ending it.
void draw_element_layers(element& el, view& v, gool::graphics* g, gool::geom::point_t<int> origin, bool animate);
// The background layer: the behaviors, then the script painter, else the
// background and (unless the element clips its overflow) the border.
void draw_background_layer(element& el, view& v, gool::graphics* g, gool::geom::point_t<int> origin);
enum class box_layer { background, foreground };
// One layer of the element's box with the element's paint state set up, for
// a parent that draws the element's content itself; nothing for an element
// that is not drawable.
void draw_element_layer_alone(element& el, view& v, gool::graphics* g, gool::geom::point_t<int> origin,
                              box_layer layer);
// The content layer; the border follows the content of an element that
// clips its overflow, so that it covers what sticks out.
void draw_element_content(element& el, view& v, gool::graphics* g, gool::geom::point_t<int> origin, bool animate);
// The content unless suppressed: the script content painter, else the
// layout's, clipped to the rounded background when the element clips its
// overflow and has a rounded corner.
void draw_element_content_default(view& v, element& el, gool::graphics* g, gool::geom::point_t<int> origin);
// The element's own foreground (style foreground, floats, generated parts
// in front), whatever its kind paints instead.
void draw_own_foreground(element& el, view& v, gool::graphics* g, gool::geom::point_t<int> origin);
// The foreground, the list bullet, then the outline hooks.
void draw_foreground_layer(element& el, view& v, gool::graphics* g, gool::geom::point_t<int> origin);

// Either overflow axis is greater than visible (hidden, scroll, auto ...).
bool clips_overflow(const style& st);

} // namespace html
