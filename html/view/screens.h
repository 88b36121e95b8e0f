#pragma once
// Screens as the engine sees them: integer pixels, origin at the top left of
// the primary screen, y down (X11's own convention: nothing is flipped). The
// platform layer fills these records from the desktop back end's monitors.
#include <cstdint>
#include "gool/geom.h"
#include "tool/string.h"

namespace html {

using recti = gool::geom::rect_t<int>;

// One screen, as get_screen_info fills it.
struct screen_info {
    recti monitor;
    recti workarea;
    bool is_primary = false;
    tool::ustring name;
    gool::geom::size_t<int> ppi{96, 96};
    uint32_t display_id = 0x80000000u; // not set
};

} // namespace html
