#pragma once
// html::pixels: converts one length to float pixels for one element inside a
// box, on the stack and without allocation. Percentages refer to the box
// (width for width_f, height for height_f); font-relative units to the
// element's computed style; viewport units to the view's client size, and
// they mark the view (uses_viewport_units) so that a resize redoes layout.
//
//   html::pixels(view, el, size_v(10000, size_v::PX), {0, 0}).width_f()
//     is 10 at 96 ppi and 20 at 192 ppi when px count as dips.
//
// The element may be null for lengths that do not read it; those that do
// (em, ex, rem, ch, calc(), width(%), height(%), min-/max-content,
// percentages of an empty box) then give 0.
#include "gool/geom.h"
#include "html/css/size_v.h"

namespace html {

class view;
class element;

class pixels {
public:
    // The element and the length are the caller's and must outlive the
    // converter; neither is copied, as layout makes millions of these.
    pixels(view& v, element* el, const size_v& len, gool::geom::size_t<int> box)
        : pview(v), pel(el), length(&len), box_width(box.x), box_height(box.y) {}

    virtual float width_f();
    virtual float height_f();
    // p percent of the box width (height); an empty box counts as 0 inside a
    // parent and as the screen work area for an element without one.
    virtual float resolve_percents_width(float p);
    virtual float resolve_percents_height(float p);

    view& pview;
    element* pel;
    const size_v* length; // calc() points it at each length it resolves, then back
    int32_t box_width;
    int32_t box_height;

protected:
    float resolve(bool vertical);
    float work_area(bool vertical) const;
    float percent_of_box(int32_t box, bool vertical, float p) const;
};

// The same length in device-independent pixels (1/96 inch).
class dips : public pixels {
public:
    using pixels::pixels;
    float width_f() override;
    float height_f() override;
};

// Background positions: a percentage places the image inside the area, so
// 100% puts its far edge on the area's far edge: (box - image) × p / 100.
class image_position_pixels : public pixels {
public:
    image_position_pixels(view& v, element* el, const size_v& len, gool::geom::size_t<int> box,
                          gool::geom::size_t<int> image)
        : pixels(v, el, len, box), image_width(image.x), image_height(image.y) {}
    float resolve_percents_width(float p) override;
    float resolve_percents_height(float p) override;

    int32_t image_width;
    int32_t image_height;
};

} // namespace html
