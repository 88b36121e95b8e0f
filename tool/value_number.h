#pragma once
// Integer reading shared by the value parsers and the extended JSON reader.
#include <cstdint>
#include "tool/value.h"

namespace tool::value_number {

// ASCII white space, whatever the platform locale says.
inline bool is_space(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

inline wchars trim(wchars s) {
    while (!s.is_empty() && is_space(s[0])) s.prune(1);
    while (!s.is_empty() && is_space(s.last())) --s.length;
    return s;
}

// [+|-][white space]digits, accumulated in 64 bits; answers whether a digit
// was read. `overflow` tells that the digits exceed 64 bits.
bool read_integer(wchars& s, bool& negative, uint64_t& n, bool& overflow);
// Tag 3 when the number fits 32 bits, else tag 7; false beyond 64 bits.
bool integer_value(bool negative, uint64_t n, value& out);

// Truncated toward zero into 32 bits; NaN gives 0 and numbers past the range
// saturate instead of overflowing the conversion.
inline int32_t saturate_int32(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return int32_t(d);
}

} // namespace tool::value_number
