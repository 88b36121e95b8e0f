#pragma once
// A sheet of the desktop's system colours (a swatch and the CSS name of each)
// and the names of the stock cursors by system id.
namespace xgl {
class graphics;
}

namespace scene {

constexpr int system_sheet_width = 900, system_sheet_height = 620;

// Draws the sheet over (0, 0, system_sheet_width, system_sheet_height);
// false when there is no font for the names.
bool draw_system_sheet(xgl::graphics* g);

} // namespace scene
