#pragma once
// The UTF-8 <-> UTF-16 conversions that strings are built on.
//
// Decoding is lenient: a lead byte always consumes its whole sequence, a missing
// or non-continuation byte contributes zero bits, stray continuation bytes and
// F8..FF give nothing. Three-byte encodings of surrogates come back as those
// surrogates, so text written one unit at a time still reads back.
//
// Encoding writes a well-formed surrogate pair as one four-byte sequence; a lone
// surrogate is written as three bytes like any other unit.
#include "tool/slice.h"

namespace tool::u8 {

// Number of UTF-16 units that `decode` writes for these bytes.
size_t decoded_length(bytes in);
// Writes the units into `out` (room for decoded_length units); answers false
// when some sequence was malformed.
bool decode(bytes in, char16_t* out);

// Number of bytes that `encode` writes for this text.
size_t encoded_length(wchars in);
void encode(wchars in, unsigned char* out);

} // namespace tool::u8
