/*
 * Hashes UTF-16 text by its lower-cased units and compares it ignoring case.
 */
#include "tool/pool.h"
#include "tool/unicode.h"

namespace tool {

unsigned ustring_ignore_case::hash(const ustring& s) {
    unsigned h = 0;
    for (char16_t c : s) {
        h = (h << 4) + uctolower(c);
        unsigned g = h & 0xF0000000u;
        // Folding the top four bits into bits 4 to 7 keeps h below 2^28.
        h = (h ^ (g >> 24)) & ~g;
    }
    return h;
}

bool ustring_ignore_case::equal(const ustring& a, const ustring& b) { return equal_ignore_case(a.chars(), b.chars()); }

} // namespace tool
