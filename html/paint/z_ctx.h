#pragma once
// html::z_ctx: the stacking context an element's layout data holds by value.
// todo: its content (the positioned children in paint order) comes with the
// stacking contexts; until then it is an empty record whose passes paint
// nothing.
#include "gool/geom.h"
#include "html/dom/types.h"

namespace gool {
class graphics;
}

namespace html {

struct z_ctx {
    // Paints the positioned descendants behind the content (front false) or
    // in front of it (front true); origin is the owner's content origin.
    void draw(view& v, gool::graphics* g, gool::geom::point_t<int> origin, element* owner, bool front);
};

} // namespace html
