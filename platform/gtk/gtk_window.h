#pragma once
// The GTK native window: a GtkWindow holding one drawing area and an input
// method context. Decorations, level and role follow the window's settings; what
// GDK reports (drawing, input, focus, state, configuration, scale, closing)
// goes to the sink.
#include "platform/desktop/window.h"

namespace desktop {

tool::handle<window> make_gtk_window(const window_spec& spec, window_sink* sink);

} // namespace desktop
