/*
 * Compares platform fonts for the font pool and measures their glyphs.
 */
#include "osx/font.h"

namespace osx {

bool font::operator==(const font& o) const {
    return family.chars() == o.family.chars() && weight == o.weight && (italic != 0) == (o.italic != 0) &&
           size == o.size;
}

bool font::glyph_metrics(unsigned short glyph, float, float& width, float& height) const {
    // Without a face the width is 0; the size argument is not used.
    width = sk_font ? sk_font->advance(glyph) : 0;
    height = float(ascent + descent);
    return true;
}

} // namespace osx
