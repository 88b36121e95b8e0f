#pragma once
// What the style queries ask of painting and animation. Painting defines
// fit_corner_radii (corner_radii.cpp); need_animation comes with transitions.
#include "gool/geom.h"

namespace html {

class style;
class transition_def;

// True when some property that the definition transitions differs between
// the two styles.
bool need_animation(const transition_def* def, const style* a, const style* b);
// Scales all four radii (x as width, y as height) by the smallest of 1 and
// each box side over the sum of the two radii along it, truncating.
void fit_corner_radii(gool::geom::size_t<int>& top_left, gool::geom::size_t<int>& top_right,
                      gool::geom::size_t<int>& bottom_right, gool::geom::size_t<int>& bottom_left,
                      gool::geom::size_t<int> box);

} // namespace html
