// The stacking context's passes. todo: the positioned descendants, in paint
// order, come with the stacking contexts.
#include "html/paint/z_ctx.h"

namespace html {

void z_ctx::draw(view&, gool::graphics*, gool::geom::point_t<int>, element*, bool) {}

} // namespace html
