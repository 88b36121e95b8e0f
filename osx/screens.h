#pragma once
// The desktop's screens (the records are html/view/screens.h): the queries
// the platform layer answers from the desktop back end's monitors.
#include "html/view/screens.h"
#include "tool/resource.h"

namespace gool {
class bitmap;
}

namespace html {

class iwindow;

int number_of_screens();
// False for an index out of range, and `out` stays as it was.
bool get_screen_info(int index, screen_info& out);
// The index of the screen under the window's centre; -1 without a window or
// when the window is off all screens.
int screen_of(iwindow* w);
// The whole screen with the visible windows on it; null for a bad index.
tool::handle<gool::bitmap> get_screen_shot(int index);

} // namespace html

// Width and height of the primary screen; 1000 × 1000 without a screen.
gool::geom::size_t<int> osx_screen_dim();
// The work area of the first screen whose work area holds the rectangle's
// centre; else the primary screen's whole size at 0,0.
html::recti osx_screen_workarea(const html::recti& r);
// Pixels per inch of a screen of that scale: trunc(96 × scale) on both axes.
gool::geom::size_t<int> osx_physical_pixels_per_inch(float scale);
// The main screen's pixels per inch (its scale's), 96 × 96 without a screen;
// the desktop resolution provider resets to it.
gool::geom::size_t<int> osx_main_screen_ppi();

namespace osx {
// Answers the script engine's screen hooks from the functions above; the
// application does it when it starts.
void install_screens();
} // namespace osx
