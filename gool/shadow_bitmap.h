#pragma once
// Bitmaps drawn by nine-section expansion, and the pre-rendered shadow
// bitmaps of box shadows and glowing outlines, which also know how far they
// reach beyond the box they shadow.
#include "gool/bitmap.h"
#include "gool/graphics.h"

namespace gool {

class expandable_bitmap : public bitmap {
public:
    using bitmap::bitmap;
    SECTION_DEFS sections; // how expansion cuts the bitmap
};

class shadow_bitmap : public expandable_bitmap {
public:
    using expandable_bitmap::expandable_bitmap;
    // Left, top, right and bottom: the bitmap's edges relative to the box's
    // edges, negative outward. The box moved by them is where it is drawn:
    // left and top added, right and bottom subtracted.
    int outsets[4] = {};
};

} // namespace gool
