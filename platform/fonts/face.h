#pragma once
// fonts::face: one font face (a file, or bytes installed from memory) opened
// once with FreeType, with the Cairo font face that draws it and the
// HarfBuzz face that shapes it. fonts::scaled_face is that face at one pixel
// size: the Cairo scaled font and the HarfBuzz font layout's shaper reads,
// with the metrics layout needs. Neither header shows a library header.
#include <cstdint>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

struct FT_FaceRec_;
struct _cairo_font_face;
struct _cairo_scaled_font;
struct hb_face_t;
struct hb_font_t;

namespace fonts {

// The largest size in pixels a face is scaled to; larger sizes are clamped
// to it. Far beyond any screen, and far below the sizes at which the
// rasterizer's font scaling fails (and leaks on its way out).
constexpr float max_font_px = 10000;

class face : public tool::resource {
public:
    // The face `index` of a font file; null when it is no font.
    static tool::handle<face> open_file(const char* path, int index);
    // A face of its own copy of the bytes; null when they are no font.
    static tool::handle<face> from_bytes(tool::bytes data);
    ~face() override;
    face(const face&) = delete;
    face& operator=(const face&) = delete;

    // The family the face names itself, its CSS weight and italic flag.
    const tool::ustring& family() const { return family_name; }
    // The face's PostScript name (one face of a family, e.g. "DejaVuSans-Bold");
    // empty when the font names none.
    tool::ustring postscript_name() const;
    int weight() const { return css_weight; }
    bool italic() const { return is_italic; }
    // Its glyphs are colour images (an emoji font).
    bool color() const { return has_color; }
    // The glyph of a code point; 0 when the face has none.
    unsigned glyph_index(unsigned code_point) const;

    FT_FaceRec_* ft_face() const { return ft; }
    _cairo_font_face* cairo_face() const { return cairo; }
    hb_face_t* hb() const { return harfbuzz; }

private:
    face() = default;
    static tool::handle<face> make(FT_FaceRec_* ft, hb_face_t* hb, tool::array<unsigned char>* bytes);

    FT_FaceRec_* ft = nullptr;
    _cairo_font_face* cairo = nullptr;
    hb_face_t* harfbuzz = nullptr;
    tool::ustring family_name;
    int css_weight = 400;
    bool is_italic = false;
    bool has_color = false;
};

// A face at a size in pixels. Advances and bounds are the outlines' own
// (not hinted): what layout measures is what the canvas places.
class scaled_face : public tool::resource {
public:
    // Null for a null face or a size that is not a positive finite number.
    static tool::handle<scaled_face> make(face* f, float size);
    ~scaled_face() override;
    scaled_face(const scaled_face&) = delete;
    scaled_face& operator=(const scaled_face&) = delete;

    face* typeface() const { return f.get(); }
    float size() const { return px; }
    // Pixels above the baseline: floor of the face's bounding box top.
    int ascent() const { return asc; }
    // Pixels below the baseline: ceil of the face's descender.
    int descent() const { return desc; }
    // Height of lower-case letters: the face's own figure, else the top of "x".
    int x_height() const { return xh; }
    // The face's own ascender and descender in pixels, unrounded and both
    // positive: the line spacing the font asks for, not its outlines' box.
    float ascender() const;
    float descender() const;
    // The face's bounding box in pixels, y up: its top and its bottom (below
    // the baseline negative).
    float box_top() const { return top; }
    float box_bottom() const { return bottom; }

    unsigned glyph_index(unsigned code_point) const;
    // Glyphs of `n` code points (0 for the missing ones).
    void glyph_indices(const uint32_t* code_points, int n, uint32_t* glyphs) const;
    // Horizontal advances of `n` glyphs in pixels.
    void advances(const uint32_t* glyphs, int n, float* out) const;
    float advance(unsigned glyph) const;
    // Width and height of the glyph's outline box; false when it has none.
    bool glyph_bounds(unsigned glyph, float& width, float& height) const;

    _cairo_scaled_font* cairo_font() const { return cairo; }
    // Scaled to 64 units a pixel.
    hb_font_t* hb() const { return harfbuzz; }

private:
    scaled_face() = default;

    tool::handle<face> f;
    float px = 0;
    _cairo_scaled_font* cairo = nullptr;
    hb_font_t* harfbuzz = nullptr;
    int asc = 0, desc = 0, xh = 0;
    float top = 0, bottom = 0;
};

} // namespace fonts
