// The platform hooks' answers until the platform layer installs its own.
#include "engine/xdomjs/window/platform_hooks.h"
#include "gool/bitmap.h"

namespace qjs::screens {

int (*count)() = [] { return 0; };
bool (*info)(int, html::screen_info&) = [](int, html::screen_info&) { return false; };
int (*of)(html::iwindow*) = [](html::iwindow*) { return -1; };
tool::handle<gool::bitmap> (*shot)(int) = [](int) { return tool::handle<gool::bitmap>(); };

} // namespace qjs::screens
