// Fitting corner radii into a box.
#include "html/paint/style_services.h"

namespace html {

void fit_corner_radii(gool::geom::size_t<int>& tl, gool::geom::size_t<int>& tr, gool::geom::size_t<int>& br,
                      gool::geom::size_t<int>& bl, gool::geom::size_t<int> box) {
    double f = 1;
    // 64-bit sums: two huge radii must not wrap into a small or negative one.
    auto ratio = [&f](int side, long long sum) {
        if (sum != 0 && double(side) / double(sum) < f) f = double(side) / double(sum);
    };
    ratio(box.x, (long long)tl.x + tr.x);
    ratio(box.x, (long long)br.x + bl.x);
    ratio(box.y, (long long)tl.y + bl.y);
    ratio(box.y, (long long)tr.y + br.y);
    if (f >= 1) return;
    for (gool::geom::size_t<int>* r : {&tl, &tr, &br, &bl}) *r = gool::geom::size_t<int>(int(r->x * f), int(r->y * f));
}

} // namespace html
