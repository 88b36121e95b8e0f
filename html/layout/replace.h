#pragma once
// Laying an element out in a given width or height and aligning it there,
// as table cells and generated parts are placed.
// todo: the layout kinds' own placing replaces these simple forms: they fill
// the space with the element's border box and align nothing yet.
#include "html/dom/types.h"

namespace html {

// Lays the element out in `width`; answers its height. Alignments are the
// resolved codes (1 left/top, 2 centre/middle, 3 right/bottom).
int replace_h(view& v, element* el, int width, bool flag, int h_align);
int replace_v(view& v, element* el, int height, bool flag, int v_align, int baseline);

} // namespace html
