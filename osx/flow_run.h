#pragma once
// One glyph run of a text flow handed to a surface's run drawing: the run's
// view over the flow's glyph arrays and the style's text shadows resolved to
// pixels. The platform window draws with osx_draw_glyph_run; tools that
// paint on the raster back end alone draw with xgl::draw_glyph_run.
#include "gool/color.h"
#include "gool/geom.h"
#include "tool/slice.h"
#include "xgl/glyph_run.h"

namespace gool {
class graphics;
}
namespace html {
class style;
class view;
} // namespace html
namespace html::tflow {
class text_flow;
struct glyph_run;
} // namespace html::tflow

namespace osx {

using run_drawer = void (*)(gool::graphics* g, const xgl::glyph_run_view& run, gool::geom::point_t<float> pen,
                            gool::argb colour, tool::slice<xgl::text_shadow> shadows, gool::argb text_colour);

// At most 16 shadows are drawn.
void draw_flow_run(html::view& v, gool::graphics* g, const html::tflow::text_flow& flow,
                   const html::tflow::glyph_run& run, gool::geom::point_t<float> pen, gool::argb color,
                   const html::style* st, run_drawer draw);

} // namespace osx
