#pragma once
// render-html's window mode: the document shown in a frame window through
// the window road (native window, backend device, frames presented).
#include "tool/string.h"

namespace render {

// Opens a frame window of the client size on the desktop (GTK with a
// display, else headless), loads the file's URL into it and shows it. With
// a display the loop runs until the window closes; headless the window's
// first presented frame is written to `png` (when given). Answers the exit code.
int show_in_window(const tool::string& url, const char* png, int width, int height);

} // namespace render
