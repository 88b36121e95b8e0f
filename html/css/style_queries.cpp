// Questions asked of a computed style: must a change start transitions, and
// what are its corner radii for a box.
#include "html/css/pixels.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/paint/style_services.h"

namespace html {

bool need_animation(const style* a, const style* b) {
    if (a == b) return false;
    const transition_def* ta = a ? a->transitions.get() : nullptr;
    const transition_def* tb = b ? b->transitions.get() : nullptr;
    if (!ta && !tb) return false;
    if (ta == transition_def::empty() || tb == transition_def::empty()) return false;
    if (!ta) return tb != nullptr;
    if (!tb) return true;
    return need_animation(ta, a, b);
}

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
