#pragma once
// System colours (CSS "window", "highlight", "infobackground" ...) from the
// desktop's theme. Each id 0xFF0000NN maps to the nearest named colour of the
// back end's theme (always opaque); "infotext" and "infobackground" are fixed,
// "window-accent-color" is derived from the selection colour, and ids with no
// colour answer transparent white 0x00FFFFFF.
#include <cstdint>

namespace gool {

// The colour of a system colour id as 0xAARRGGBB.
uint32_t osx_sys_color(unsigned id);
// The same in the engine's colour form: red and blue swapped, 255 − alpha on top.
uint32_t xcolor(unsigned id);
// The accent derived from a selection colour: a grey selection gives a grey
// of half its brightness, any other colour its hue at saturation 0.8.
uint32_t accent_of(uint32_t selection);

} // namespace gool

namespace osx {

// Makes gool::get_current_system_color answer osx_sys_color (once per process).
void install_system_colors();

} // namespace osx
