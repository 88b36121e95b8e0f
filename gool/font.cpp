/*
 * Folds a font request's fields into one number, and measures the digit 0 on first use, keeping
 * the width in the object's mutable cache.
 */
#include "gool/font.h"
#include <cstring>
#include "tool/hash.h"

namespace gool {

unsigned font::hash() const {
    float s = size == 0 ? 0.0f : size; // -0 and +0 are one size
    uint32_t size_bits;
    std::memcpy(&size_bits, &s, sizeof size_bits);
    unsigned h = tool::elf_hash(family.c_str(), family.length());
    for (unsigned v : {unsigned(size_bits), unsigned(rendering), unsigned(weight), unsigned(italic)})
        h = h * 31 + tool::hash(v);
    return h;
}

float font::ch_width() const {
    // Negative means not measured yet, so a width of 0 is cached too.
    if (ch_width_cache < 0) ch_width_cache = measure_ch_width();
    return ch_width_cache;
}

float font::measure_ch_width() const {
    float w = 0, h = 0;
    if (has_glyph_for('0') && glyph_metrics((unsigned short)glyph_index('0'), size, w, h)) return w;
    return size / 2;
}

} // namespace gool
