// What the style queries ask of painting and animation, answered plainly
// until painting and animation bring their own.
// todo: the animation engine decides transitions by its animators' property
// kinds, and painting fits radii with its border code; both replace these.
#include "html/paint/style_services.h"
#include <algorithm>
#include "html/css/shadow_def.h"
#include "html/css/style.h"

namespace html {

bool need_animation(const transition_def* def, const style* a, const style* b) {
    if (!def || !a || !b) return false;
    for (int i = 0; i < def->items.size(); ++i) {
        unsigned property = def->items.key(i);
        if (!a->to_value(property).equal(b->to_value(property))) return true;
    }
    return false;
}

void fit_corner_radii(gool::geom::size_t<int>& top_left, gool::geom::size_t<int>& top_right,
                      gool::geom::size_t<int>& bottom_right, gool::geom::size_t<int>& bottom_left,
                      gool::geom::size_t<int> box) {
    double f = 1;
    auto limit = [&](long long side, long long r1, long long r2) {
        if (r1 + r2 > 0) f = std::min(f, double(side) / double(r1 + r2));
    };
    limit(box.x, top_left.x, top_right.x);
    limit(box.x, bottom_left.x, bottom_right.x);
    limit(box.y, top_left.y, bottom_left.y);
    limit(box.y, top_right.y, bottom_right.y);
    if (f >= 1) return;
    for (gool::geom::size_t<int>* r : {&top_left, &top_right, &bottom_right, &bottom_left}) {
        r->x = int(r->x * f);
        r->y = int(r->y * f);
    }
}

} // namespace html
