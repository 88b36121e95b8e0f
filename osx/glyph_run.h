#pragma once
// Glyph runs on the platform surface: a run of a text flow drawn from a pen
// position, its text shadows first, each once, then the glyphs once.
#include "gool/color.h"
#include "gool/geom.h"
#include "tool/slice.h"
#include "xgl/glyph_run.h"

namespace gool {
class graphics;
}

namespace osx {

// Draws the run at `pen` in `colour`, each glyph where xgl::glyph_positions
// places it (right to left the run lies left of the pen). Each shadow is the
// glyphs blurred by its radius, offset and tinted in its colour (the text
// colour when it has none); the glyphs themselves follow once, on top. Nothing on a surface of
// another back end or with an uninitialised font.
void osx_draw_glyph_run(gool::graphics* g, const xgl::glyph_run_view& run, gool::geom::point_t<float> pen,
                        gool::argb colour, tool::slice<xgl::text_shadow> shadows, gool::argb text_colour);

} // namespace osx
