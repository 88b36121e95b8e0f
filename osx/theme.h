#pragma once
// gool::theme_osx: the platform's theme. It gives the metrics and the
// nine-section expansion data of each part, while its part images draw
// nothing: the stock style sheets give controls their look with CSS, so a
// theme image used anyway is empty, transparent and 0 × 0. Scrollbar parts
// without a style keep the base theme's stock look.
#include "gool/theme.h"

namespace gool {

struct SECTION_DEFS;
class theme_image_osx;

class theme_osx : public theme {
public:
    theme_osx();

    // The image of part `id` (1 to 215), made on first use and kept; null for
    // any other id.
    tool::handle<image> get_image_impl(unsigned id) override;

    int scrollbar_width() const override { return 16; }
    int scrollbar_height() const override { return 16; }
    int small_icon_width() const override { return 18; }
    int small_icon_height() const override { return 18; }
    int border_width() const override { return 1; }
    int border_3d_width() const override { return 2; }

    tool::array<tool::handle<theme_image_osx>> images; // by id − 1
};

class theme_image_osx : public image {
public:
    explicit theme_image_osx(unsigned id) : part(id) {}

    bool is_valid() const override { return true; }
    bool is_transparent() const override { return true; }
    void draw(graphics* g, const recti& dst, const recti& src, uint8_t opacity) override {}
    void draw(graphics* g, const geom::rect_t<float>& dst, const recti& src, uint8_t opacity) override {}
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override; // none
    sizei dim() const override { return {}; }
    sizei dim_for_area(const recti& area) const override;
    void drop_cache() override;

    unsigned part;
    tool::handle<image> cache[4];
};

// The part's expansion data: when its margin and kind are both set, fills the
// margins (all the margin), the section modes by kind and the mode, and
// answers true; false (nothing filled) otherwise.
bool is_expandable(const theme_image_osx* img, SECTION_DEFS& defs);

} // namespace gool

namespace osx {

// Makes the platform theme the process-wide one (once per process).
void install_theme();

} // namespace osx
