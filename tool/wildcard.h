#pragma once
// Wildcard matching of names, masks and URLs, for 8-bit and UTF-16 text.
// Patterns: "*" any run (also empty, commas included), "?" any one character,
// "#" one ASCII digit, "[set]" one character of the set, "\x" the character x
// itself; every other character matches itself, case-sensitively.
#include <cstdint>
#include <type_traits>
#include "tool/slice.h"

namespace tool {

// The characters one bracket expression admits: 256 bits for 8-bit patterns,
// 65536 bits for UTF-16 patterns.
template <typename C> struct wildcard_charset {
    static constexpr unsigned n_chars = 1u << (8 * sizeof(C));

    // The character's place in the set: bytes above 0x7F count from 128 up.
    static unsigned code(C c) { return unsigned(std::make_unsigned_t<C>(c)); }
    bool has(C c) const { return bits[code(c) >> 3] & (1u << (code(c) & 7)); }
    // Reads the set that follows a "[" of a zero-terminated pattern: "[^a-c]"
    // admits everything but a, b and c; "[-a]" admits "-" and "a"; "\]" is a
    // member. Leaves `p` after the closing "]", or at the end of the pattern.
    void parse(const C*& p);

private:
    void mark(unsigned c, bool on) {
        if (on) bits[c >> 3] |= uint8_t(1u << (c & 7));
        else bits[c >> 3] &= uint8_t(~(1u << (c & 7)));
    }
    uint8_t bits[n_chars / 8] = {};
};

// 0 when the whole text matches the zero-terminated pattern, -1 otherwise.
// The text also ends at its first zero character.
int wildcard_match(slice<char> text, const char* pattern);
int wildcard_match(slice<char16_t> text, const char16_t* pattern);

extern template struct wildcard_charset<char>;
extern template struct wildcard_charset<char16_t>;

} // namespace tool
