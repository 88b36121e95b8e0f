#pragma once
// A test scene for the raster back end: a typical application frame of
// panels, buttons, borders, gradients, lines of glyph-sized paths, a filtered
// layer and a masked image.
namespace gool {
class graphics;
}

namespace scene {

struct counts {
    int rectangles = 300;
    int rounded = 200;
    int glyphs = 1200;
};

// Draws the frame over (0, 0, width, height).
void draw(gool::graphics* g, int width, int height, const counts& n = counts());

} // namespace scene
