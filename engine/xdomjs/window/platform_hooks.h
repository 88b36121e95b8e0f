#pragma once
// What scripts ask of the platform layer, which sits above the engine: it
// installs these hooks at start-up; until then they answer the empty result.
// The desktop's screens (Window.screens, a window's screen, screen boxes):
// until installed there is none.
#include "tool/resource.h"

namespace gool {
class bitmap;
}

namespace html {
class iwindow;
struct screen_info;
} // namespace html

namespace qjs::screens {

// How many screens there are.
extern int (*count)();
// False for an index out of range, and `out` stays as it was.
extern bool (*info)(int index, html::screen_info& out);
// The index of the screen under the window's centre; -1 for none.
extern int (*of)(html::iwindow* w);
// The whole screen with the visible windows on it; null for none.
extern tool::handle<gool::bitmap> (*shot)(int index);

} // namespace qjs::screens
