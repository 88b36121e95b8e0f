#pragma once
// Turning an element's filter values into a filter graph, repainting what
// lies behind an element for its backdrop filter, and tinting images.
#include "gool/color.h"
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace gool {
class filter_graph_builder;
class image;
} // namespace gool

namespace html {

class filter_v;

// Builds the graph of the filter list for the element into the builder:
// one builder call per known function, unknown items skipped. False only
// for a drop-shadow with an argument it cannot use (a fifth length, or
// neither a length nor a colour). With `css_pixels` lengths are pixels,
// else dips.
bool produce_filter_graph(view& v, element* el, const filter_v& filters, gool::filter_graph_builder* b,
                          bool css_pixels);

// The image recoloured with the tint (the colorize image filter); null
// without an image.
tool::handle<gool::image> tinted_image(gool::image* img, gool::argb tint);

} // namespace html
