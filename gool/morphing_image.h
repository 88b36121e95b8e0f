#pragma once
// gool::morphing_image: a cross-fade between two images at an adjustable
// progress, 0 showing the first, 1 the second. Image transitions paint it
// in place of the style's image while they run.
#include "gool/image.h"

namespace gool {

class morphing_image : public image {
public:
    morphing_image(image* from, image* to, float progress);
    ~morphing_image() override;

    bool is_valid() const override { return true; }
    bool is_transparent() const override { return true; }
    tool::handle<image> get_drawable(graphics* g, sizei size) override { return this; }
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override;
    // The first image at (255 − k) / 255 of the opacity, then the second at
    // k / 255 over it, k = the progress clamped to 0..1 × 255 (truncated).
    void draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    void expand(graphics* g, const recti& dst, const SECTION_DEFS& defs, const recti& src) override;
    // The larger width and the larger height of the two (a missing one is 0 × 0).
    geom::size_t<int> dim() const override;
    geom::size_t<int> dim_for_area(const geom::rect_t<int>&) const override { return dim(); }
    void drop_cache() override;

    const void* type_id() const override { return marker(); }
    // Also an image: what takes an image reference takes it.
    bool is_of_type(const void* m) const override { return m == marker() || image::is_of_type(m); }
    tool::chars class_name() const override { return tool::chars("morphing_image"); }
    static const void* marker() {
        static const char m = 0;
        return &m;
    }

    tool::handle<image> from;
    tool::handle<image> to;
    float progress = 0;
};

} // namespace gool
