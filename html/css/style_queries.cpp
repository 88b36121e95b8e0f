// Questions asked of a computed style: what are its corner radii for a box.
// (Whether a change starts transitions: style_transition_query.cpp, apart so
// that painting the radii does not need the transitions.)
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/paint/style_services.h"

namespace html {

bool style::get_rounded_corners(view& v, element* el, size& top_left, size& top_right, size& bottom_right,
                                size& bottom_left, size box) const {
    size* out[4] = {&top_left, &top_right, &bottom_right, &bottom_left};
    bool rounded = false;
    for (int i = 0; i < 4; ++i) {
        const size_v& rx = border_radius[2 * i];
        const size_v& ry = border_radius[2 * i + 1];
        if (rx.is_undefined()) continue;
        out[i]->x = int(pixels(v, el, rx, box).width_f());
        if (out[i]->x == 0 || ry.is_undefined()) continue;
        out[i]->y = int(pixels(v, el, ry, box).height_f());
        if (out[i]->y != 0) rounded = true;
    }
    if (!rounded) return false;
    fit_corner_radii(top_left, top_right, bottom_right, bottom_left, box);
    return true;
}

} // namespace html
