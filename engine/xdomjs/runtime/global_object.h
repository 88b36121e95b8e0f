#pragma once
// The document global (global_object.cpp) and the operations of other
// script classes its functions call.
#include "engine/xdomjs/runtime/hvalue.h"
#include "gool/geom.h"

namespace html {
class element;
}

namespace qjs {

class xcontext;

// devicePixelRatio: the backing scale times the horizontal pixels per inch
// over 96.
double device_pixel_ratio(double backing_scale, int ppi_x);
// Where scrollTo(x, y) scrolls the document: each axis times its pixels per
// inch over 96, that factor truncated to an integer.
gool::geom::point_t<int> scroll_target(double x, double y, gool::geom::size_t<int> ppi);

// What fetch(resource, options) answers: a promise of the response.
hvalue request_fetch(xcontext& c, const hvalue& resource, const hvalue& options);
// The element's computed style as a script object.
hvalue get_computed_style(xcontext& c, html::element* el, const hvalue& second);
// getComputedStyle(element, second): the global function, also CSS's.
JSValue js_getComputedStyle(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

} // namespace qjs
