#pragma once
// gool::image: anything that draws into a gool::graphics as a picture.
// todo: only the part the surface base calls exists yet; the byte payload,
// URL, scale, bitmaps, caches and the rest of the operations come with images
// and bitmaps.
#include <cstdint>
#include "gool/color.h"
#include "gool/geom.h"
#include "tool/resource.h"

namespace gool {

class graphics;

class image : public tool::resource_x<image> {
public:
    // Draws the source part of the image into the destination; nothing unless
    // both rectangles are non-empty. The default hands the image to the
    // surface's do_draw.
    virtual void draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity);
    virtual void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity);
    // True, with the premultiplied colour in `out`, when every pixel of the area is that colour.
    virtual bool is_solid_color(const geom::rect_t<int>& area, argb& out) { return false; }
    virtual geom::size_t<int> dim() const { return {}; }
    // The size to draw at when the image is drawn into `area` (scalable images answer the area's).
    virtual geom::size_t<int> dim_for_area(const geom::rect_t<int>& area) const { return dim(); }
};

} // namespace gool
