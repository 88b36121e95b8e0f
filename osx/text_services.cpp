#include "osx/text_services.h"
#include "html/view/view.h"
#include "osx/flow_run.h"
#include "osx/glyph_run.h"
#include "osx/graphics.h"
#include "osx/text_analysis.h"

namespace osx {

namespace {

void paint_glyph_run(html::view& v, gool::graphics* g, const html::tflow::text_flow& flow,
                     const html::tflow::glyph_run& run, gool::geom::point_t<float> pen, gool::argb color,
                     const html::style* st) {
    // The platform surface draws its own way; any other surface of the raster
    // back end (a window's back buffer, a raster bitmap surface) with that back end's drawing.
    run_drawer draw = dynamic_cast<graphics*>(g) ? &osx_draw_glyph_run : &xgl::draw_glyph_run;
    draw_flow_run(v, g, flow, run, pen, color, st, draw);
}

} // namespace

void install_text_services() {
    html::view::text_shaper = &text_analysis::exec;
    html::view::glyph_run_painter = &paint_glyph_run;
}

} // namespace osx
