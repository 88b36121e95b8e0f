#pragma once
// html::image_map: one picture cut into a grid of named cells, held at one or
// more resolutions; html::image_map_fragment: one named area of a map, as
// drawn (possibly mirrored, transposed or filtered). Both stand where images
// stand: in registry records and style references.
#include "gool/image.h"
#include "html/dom/image_ref.h"
#include "tool/array.h"
#include "tool/hash_table.h"

namespace html {

class image_map : public gool::image {
public:
    struct source {
        image_ref ref;
        int32_t resolution = 0; // 0 written in the sheet is stored as the largest
    };

    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker() || gool::image::is_of_type(m); }
    tool::chars class_name() const override { return tool::chars("image_map"); }

    // The source for the current view's pixels per inch (the desktop's
    // without a view): the first whose resolution reaches it, else the last.
    const image_ref& iref() const;
    // Starts loading the current source.
    bool fetch(view& v, document* d);

    bool is_valid() const override;
    bool is_transparent() const override;
    bool is_animating(const void*) override { return false; }
    tool::handle<gool::image> get_drawable(gool::graphics*, gool::sizei) override { return this; }
    tool::handle<gool::bitmap> get_bitmap(gool::graphics* g, gool::sizei size) override;
    void draw(gool::graphics* g, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override;
    void draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::recti& src, uint8_t opacity) override;
    void expand(gool::graphics* g, const gool::recti& dst, const gool::SECTION_DEFS& defs, const gool::recti& src) override;
    bool is_solid_color(const gool::recti& area, gool::argb& out) override;
    gool::sizei dim() const override;
    void drop_cache() override;
    bool is_bitmap() const override;

    tool::array<source> sources;
    tool::hash_table<tool::ustring, gool::recti> areas{32}; // in cells, right and bottom exclusive
    int32_t cols = 1;
    int32_t rows = 1;

private:
    gool::image* current() const { return iref().get_image(); }
};

class image_map_fragment : public gool::image {
public:
    image_map_fragment(image_map* m, tool::ustring name, const gool::image_filter* filters = nullptr, int mapping = 0);
    ~image_map_fragment() override;

    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker() || gool::image::is_of_type(m); }
    tool::chars class_name() const override { return tool::chars("image_map_fragment"); }

    // Starts loading the map's current source; false without a map.
    bool fetch(view& v, document* d);
    // The area in pixels of the map's current source: mirrored for mapping
    // 3, with swapped cell sizes for mapping 4; empty when unknown.
    gool::recti area() const;
    // The current source's image, mapped and filtered as the fragment says.
    tool::handle<gool::image> picked() const;

    bool is_valid() const override;
    bool is_transparent() const override;
    bool is_animating(const void*) override { return false; }
    tool::handle<gool::image> get_drawable(gool::graphics*, gool::sizei) override { return this; }
    tool::handle<gool::bitmap> get_bitmap(gool::graphics* g, gool::sizei size) override;
    void draw(gool::graphics* g, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override;
    void draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::recti& src, uint8_t opacity) override;
    void expand(gool::graphics* g, const gool::recti& dst, const gool::SECTION_DEFS& defs, const gool::recti& src) override;
    bool is_solid_color(const gool::recti& area, gool::argb& out) override;
    gool::sizei dim() const override;
    void drop_cache() override;
    bool is_bitmap() const override;
    tool::handle<gool::image> transform(const gool::image_filter* chain) override;
    tool::handle<gool::image> mapped_left_to_right() override;
    tool::handle<gool::image> mapped_top_to_right() override;

    tool::handle<image_map> map;
    tool::ustring name;
    tool::handle<gool::image_filter> filters;
    int32_t mapping = 0; // 0 as is, 3 mirrored left to right, 4 transposed
};

} // namespace html
