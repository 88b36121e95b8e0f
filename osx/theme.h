#pragma once
// gool::theme_osx: the platform's theme, which draws the parts of controls
// the way the desktop does.
// todo: the native theme; until it comes no part has an image, and the
// platform does not install this theme (gool::theme::set_current).
#include "gool/theme.h"

namespace gool {

class theme_osx : public theme {
public:
    // The image implementing part `id` (1 to 215), made on first use and kept;
    // null for any other id.
    tool::handle<image> get_image_impl(unsigned id) override { return {}; }
};

} // namespace gool
