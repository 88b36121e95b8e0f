#pragma once
// gool::stock_image: twenty built-in glyphs (arrows, check mark, cross, disk,
// block, chevrons), each solid (ids 0 to 19) and hollow (id + 100, stroked
// only), addressed by name ("stock:arrow-left"). One shared image per id.
#include "gool/image.h"

namespace gool {

// The 40 glyph names: the solid forms by id, then the hollow forms by id − 100.
extern const char* const stock_image_names[40];

class stock_image : public image {
public:
    explicit stock_image(int id) : id(id) {}

    // The shared image of that exact name, made on first request; null for a
    // name that is not a glyph's.
    static tool::handle<stock_image> get(tool::chars name);
    // The shared image of an id (0 to 19, 100 to 119); null for other ids.
    static tool::handle<stock_image> get(int id);

    // The table's size in CSS px at the desktop's resolution.
    sizei dimension() const;

    tool::chars class_name() const override { return tool::chars("stock_image"); }
    bool is_valid() const override { return true; }
    bool is_transparent() const override { return true; }
    bool is_vector() const override { return true; }
    tool::handle<image> get_drawable(graphics* g, sizei size) override { return this; }
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override; // none
    sizei dim() const override { return dimension(); }
    void draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    void draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) override;
    void expand(graphics* g, const recti& dst, const SECTION_DEFS& defs, const recti& src) override {}
    // The glyph mirrored for right-to-left layout, in the same form: left and
    // right, w and e, ne and nw, se and sw, the chevrons swap; the others stay.
    tool::handle<image> mapped_left_to_right() override;

    int id;
};

} // namespace gool
