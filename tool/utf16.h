#pragma once
// Code points over UTF-16 text: reading, writing and stepping by characters.
#include "tool/slice.h"

namespace tool::u16 {

inline bool is_high_surrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point at the front of `in`, which is advanced; 0 at the end. A high
// surrogate that no low surrogate follows is returned alone and the unit after
// it stays in `in`.
unsigned getc(wchars& in);

// Writes `cp` to `out` (room for two units): a surrogate pair above 0xFFFF, one
// unit otherwise (lone surrogate values included). Answers the units written,
// 0 for values above 0x10FFFF.
unsigned putc(unsigned cp, char16_t* out);

// Moves `pos` by `count` characters (negative moves back), a surrogate pair
// counting as one. Answers false when the start or the end of `text` came
// first; `pos` then stays there.
bool advance(wchars text, int count, int& pos);

} // namespace tool::u16
