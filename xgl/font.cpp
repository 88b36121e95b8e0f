/*
 * Answers glyph questions through the scaled face in sk_font, with glyph 0 and zero measures while
 * that handle is null. A text run passes through three parallel buffers: UTF-16 becomes code
 * points, these become glyphs, and the glyphs get advances before the callback sees them.
 */
#include "xgl/font.h"
#include "platform/fonts/face.h"

namespace xgl {

font::~font() = default;

bool font::operator==(const font& o) const {
    // note: a NaN size never equals, so such requests are never shared.
    return family.chars() == o.family.chars() && weight == o.weight && (italic != 0) == (o.italic != 0) &&
           size == o.size && rendering == o.rendering;
}

tool::ustring font::used_font_name() const {
    return sk_font ? sk_font->typeface()->family() : family;
}

bool font::has_glyph_for(unsigned code_point) const { return glyph_index(code_point) != 0; }

unsigned font::glyph_index(unsigned code_point) const { return sk_font ? sk_font->glyph_index(code_point) : 0; }

// The size argument has no effect, since the face already carries its size. The answer is true
// even without a face, with both extents 0.
bool font::glyph_metrics(unsigned short glyph, float, float& width, float& height) const {
    width = height = 0;
    if (sk_font) sk_font->glyph_bounds(glyph, width, height);
    return true;
}

int font::get_glyph_indices_and_advances(
    tool::wchars text, const std::function<void(unsigned short glyph, float advance, float offset)>& out) const {
    if (text.length == 0) return 0;
    // Text of up to 512 units stays on the stack. The unit count is enough for the buffers, as a
    // surrogate pair only makes the text shorter.
    constexpr size_t inline_count = 512;
    uint32_t local_cp[inline_count], local_glyph[inline_count];
    float local_adv[inline_count];
    tool::array<uint32_t> heap_cp, heap_glyph;
    tool::array<float> heap_adv;
    uint32_t *cps = local_cp, *glyphs = local_glyph;
    float* adv = local_adv;
    if (text.length > inline_count) {
        heap_cp.size(text.length), heap_glyph.size(text.length), heap_adv.size(text.length);
        cps = heap_cp.head(), glyphs = heap_glyph.head(), adv = heap_adv.head();
    }
    int n = 0;
    for (size_t i = 0; i < text.length; ++i) {
        unsigned c = text[i];
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate goes through
        // as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        cps[n++] = c;
    }
    if (sk_font) {
        sk_font->glyph_indices(cps, n, glyphs);
        sk_font->advances(glyphs, n, adv);
    } else {
        // The callback still runs once per character, so the count does not depend on having a
        // face.
        for (int i = 0; i < n; ++i) glyphs[i] = 0, adv[i] = 0;
    }
    for (int i = 0; i < n; ++i) out((unsigned short)glyphs[i], adv[i], 0.0f);
    return n;
}

float font::measure_ch_width() const { return sk_font ? sk_font->advance(sk_font->glyph_index('0')) : 0; }

} // namespace xgl
