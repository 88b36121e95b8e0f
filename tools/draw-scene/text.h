#pragma once
// Lines of text with shadows for the test scene: crisp and blurred shadows,
// two shadows on one line, and a glow, drawn through the back end's glyph runs.
namespace xgl {
class graphics;
}

namespace scene {

// Draws the lines on a panel from (x, y); false when no font could be had.
bool draw_text(xgl::graphics* g, int x, int y);

} // namespace scene
