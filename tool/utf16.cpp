/*
 * Steps through UTF-16 text by code point, joining and splitting surrogate pairs: each unit
 * carries ten bits of the value less 0x10000. A surrogate without its partner counts as one
 * character.
 */
#include "tool/utf16.h"

namespace tool::u16 {

unsigned getc(wchars& in) {
    if (in.is_empty()) return 0;
    unsigned u = in[0];
    if (is_high_surrogate(u) && in.length > 1 && is_low_surrogate(in[1])) {
        // D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
        unsigned cp = (u - 0xD800) * 0x400 + (in[1] - 0xDC00) + 0x10000;
        in.prune(2);
        return cp;
    }
    in.prune(1);
    return u;
}

unsigned putc(unsigned cp, char16_t* out) {
    if (cp > 0x10FFFF) return 0;
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        out[0] = char16_t(0xD800 + (cp >> 10));
        out[1] = char16_t(0xDC00 + (cp & 0x3FF));
        return 2;
    }
    out[0] = char16_t(cp);
    return 1;
}

bool advance(wchars text, int count, int& pos) {
    int n = int(text.length);
    // A position outside the text is first moved to its nearer end.
    if (pos < 0) pos = 0;
    if (pos > n) pos = n;
    for (; count > 0; --count) {
        if (pos >= n) return false;
        pos += is_high_surrogate(text[size_t(pos)]) && pos + 1 < n ? 2 : 1;
    }
    for (; count < 0; ++count) {
        if (pos <= 0) return false;
        --pos;
        if (pos > 0 && is_low_surrogate(text[size_t(pos)])) --pos;
    }
    return true;
}

} // namespace tool::u16
