#pragma once
// Drawing one glyph run of a text flow, with its text shadows. The window's
// glyph-run slot reads the run and the flow's glyph arrays, resolves the
// style's shadow lengths to pixels for the run's element, and calls this.
#include "gool/color.h"
#include "gool/geom.h"
#include "tool/array.h"
#include "tool/slice.h"

namespace gool {
class graphics;
}

namespace xgl {

class font;

// One text shadow in pixels. A shadow without a colour takes the text's.
struct text_shadow {
    float dx = 0, dy = 0;
    float radius = 0; // blur radius; 0 draws the shadow crisp
    bool has_color = false;
    gool::argb color = 0;
};

// What a run draws from: the flow's glyph arrays and the run's part of them.
// An index outside an array reads glyph 0, advance 0 and offset 0.
struct glyph_run_view {
    const font* f = nullptr;
    tool::slice<uint16_t> glyphs;
    tool::slice<float> advances;
    tool::slice<gool::geom::point_t<float>> offsets; // only the y offset is used
    unsigned first_glyph = 0;
    unsigned glyph_count = 0;
    bool right_to_left = false; // glyphs stored in logical order, drawn leftwards
};

// One text's glyphs in one font, one per character, measured once: for
// tools and tests that draw text without a text flow.
struct measured_run {
    measured_run(const font* f, tool::wchars text);
    measured_run(const measured_run&) = delete;
    measured_run& operator=(const measured_run&) = delete;

    tool::array<uint16_t> glyphs;
    tool::array<float> advances;
    glyph_run_view view; // over the arrays above
};

// The run starts at the whole part of origin.x plus one half (10.7 → 10.5,
// −0.7 → 0.5) on origin.y. Left to right each glyph advances the pen after
// it; right to left the pen moves back before each glyph (advances 5, 6 put
// glyphs at −5 and −11). Shadows draw first, in list order, each blurred
// outward only; then the text in `colour`, which the surface's text paint
// keeps. Nothing on a surface of another back end or with an uninitialised font.
void draw_glyph_run(gool::graphics* g, const glyph_run_view& run, gool::geom::point_t<float> origin,
                    gool::argb colour, tool::slice<text_shadow> shadows, gool::argb text_colour);

// Where each glyph of the run goes relative to the origin (tests and
// draw_glyph_run); answers the glyph count written, at most `capacity`.
unsigned glyph_positions(const glyph_run_view& run, gool::geom::point_t<float>* out, unsigned capacity);

// The Gaussian sigma of a blur radius: 0.57735 × radius + 0.5.
inline float blur_sigma(float radius) { return radius > 0 ? 0.57735f * radius + 0.5f : 0; }

} // namespace xgl
