#pragma once
// gool::font: the font record the platform or the drawing back end makes:
// family, weight, italic flag, size, rendering mode and the three metrics
// layout reads. Back ends derive from it and add their typeface.
#include <cstdint>
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {

// How glyphs are placed: 0 at sub-pixel positions, 1 snapped to whole
// pixels (the default), 2 at sub-pixel positions and scaled.
enum FONT_RENDERING : uint32_t {
    FONT_RENDERING_SUB_PIXEL = 0,
    FONT_RENDERING_SNAP_PIXEL = 1,
    FONT_RENDERING_SUB_PIXEL_SCALED = 2,
};

class font : public tool::resource_x<font> {
public:
    font() = default;
    font(tool::ustring family, float size, uint32_t weight, bool italic, FONT_RENDERING rendering)
        : family(std::move(family)), weight(weight), italic(italic ? 1 : 0), size(size), rendering(rendering) {}

    virtual int reserved_font_query() const { return 0; }
    // The family the font really draws with (a back end answers its typeface's).
    virtual tool::ustring used_font_name() const { return family; }
    // Over the family, size, rendering mode, weight and italic flag: equal
    // requests hash alike, so a pool can intern them.
    virtual unsigned hash() const;
    virtual bool has_glyph_for(unsigned code_point) const = 0;
    virtual unsigned glyph_index(unsigned code_point) const = 0;
    // Width and height of a glyph's bounds; false when the font cannot measure it.
    virtual bool glyph_metrics(unsigned short glyph, float size, float& width, float& height) const { return false; }
    virtual void metrics(int& ascent_out, int& descent_out, int& x_height_out) const {
        ascent_out = ascent, descent_out = descent, x_height_out = x_height;
    }

    // The advance of the digit "0" ("ch" lengths), measured once and cached.
    float ch_width() const;

    tool::ustring family;
    uint32_t weight = 400;
    int32_t italic = 0;
    float size = 0;
    FONT_RENDERING rendering = FONT_RENDERING_SNAP_PIXEL;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t x_height = 0;
    // The height a unitless line-height is measured against: the font box,
    // ascent plus descent (both counted positive here), set with the metrics.
    float ref_height = 0;

protected:
    // The measure behind ch_width: the bounds width of the glyph "0" when the
    // font can measure it, else half the size. Back ends answer the advance.
    virtual float measure_ch_width() const;

private:
    mutable float ch_width_cache = -1;
};

} // namespace gool
