#pragma once
// osx::font: the platform application's font. Like the raster back end's
// font it is a face at a size, with the platform's own rules: the rendering
// mode is no part of its identity (every font keeps the default one), its
// ascent and descent are the face's bounding box rounded to whole pixels,
// and every glyph measures one height.
#include "xgl/font.h"

namespace osx {

class font : public xgl::font {
public:
    font(tool::ustring family, float size, uint32_t weight, bool italic)
        : xgl::font(std::move(family), size, weight, italic, rendering_mode) {}
    font(const font& key) : font(key.family, key.size, key.weight, key.italic != 0) {}

    // The one rendering mode of platform fonts.
    static constexpr gool::FONT_RENDERING rendering_mode = gool::FONT_RENDERING_SNAP_PIXEL;

    // Pool identity: family (exact), size, weight and italic flag.
    bool operator==(const font& o) const;
    // Width: the glyph's advance; height: ascent + descent, whatever the glyph.
    bool glyph_metrics(unsigned short glyph, float size, float& width, float& height) const override;

    // The face of a font the application registered (keyed by the face's
    // PostScript name, which no family list resolves): after the font cache
    // is cleared the font is made of this face again. Null for requested fonts.
    tool::handle<fonts::face> registered_face;
};

} // namespace osx
