#pragma once
// A sheet of the vector images: the 40 stock glyphs, then every icon of the
// built-in list at two sizes.
namespace gool {
class graphics;
}

namespace scene {

// The sheet's size in pixels.
constexpr int icon_sheet_width = 1000, icon_sheet_height = 720;

// Draws the sheet over (0, 0, icon_sheet_width, icon_sheet_height).
void draw_icons(gool::graphics* g);

} // namespace scene
