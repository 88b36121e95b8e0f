#pragma once
// xgl::font: the back end's font, a gool::font holding its face at its size.
// The application makes, interns and initialises fonts (xgl/application.h);
// the font answers glyph questions: which glyph a character maps to, glyph
// extents, and the glyphs and advances of a run of text.
#include <functional>
#include "gool/font.h"
#include "platform/fonts/face.h"

namespace xgl {

class font : public gool::font {
public:
    using gool::font::font;
    ~font() override;

    // Pool identity: same family (exact), weight, italic flag, size and rendering.
    bool operator==(const font& o) const;

    // The family the face names itself (the request's before initialisation).
    tool::ustring used_font_name() const override;
    bool has_glyph_for(unsigned code_point) const override;
    // 0 when the face has no glyph for it.
    unsigned glyph_index(unsigned code_point) const override;
    bool glyph_metrics(unsigned short glyph, float size, float& width, float& height) const override;

    // Calls out(glyph, advance, 0) for each glyph of the UTF-16 text (one per
    // character; a surrogate pair is one character) and answers the count.
    int get_glyph_indices_and_advances(tool::wchars text,
                                       const std::function<void(unsigned short glyph, float advance, float offset)>& out) const;
    bool is_initialised() const { return sk_font; }

    // The face at the font's size; null until the application initialises
    // the font (or when it found no face at all).
    tool::handle<fonts::scaled_face> sk_font;

protected:
    // The advance of the digit 0 (0 without a face): tab stops and "ch" are
    // whole character cells, never the narrower ink of the glyph.
    float measure_ch_width() const override;
};

} // namespace xgl
