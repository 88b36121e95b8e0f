#pragma once
// Small stateless codecs: Base64, quoted-printable, and a substring search.
#include <cstdint>
#include "tool/slice.h"

namespace tool {

template <typename T> class array;
template <typename T> class stream_o;
template <typename T, typename TO> class string_t;

// Base64 with "=" fill; a line feed follows every 80 characters that complete
// a line (so 60 bytes give 80 characters and "\n").
void base64_encode(bytes data, stream_o<char>& out);
// Skips every character outside the alphabet (fill, line breaks, spaces) and
// writes the bytes the rest encodes.
bool base64_decode(chars text, stream_o<unsigned char>& out);
bool base64_decode(wchars text, stream_o<unsigned char>& out);
// Whether the text is well-formed Base64: alphabet characters and white space,
// at most two "=" at the end only, and no dangling sixth of a byte group.
bool is_base64(chars text);

// Replaces `out` with the decoded text and a terminating zero byte. False for
// empty text and when an escape is malformed ("=G1"); the rest is decoded all
// the same.
bool qp_decode(const char* text, uint32_t length, array<unsigned char>& out);
// Lines of at most 76 characters joined by soft breaks "=\r\n".
string_t<char, char16_t> qp_encode(const unsigned char* data, uint32_t length);

// Does nothing: a hook for native code that plays a sound from bytes.
void play_sound(bytes sound);

} // namespace tool

// The first occurrence of `pattern` in `text`, or null; an empty pattern is
// found at the start of the text.
extern "C" const void* mem_lookup(const void* text, uint64_t text_length, const void* pattern,
                                  uint64_t pattern_length);
// mem_lookup over zero-terminated strings; null when either is null.
extern "C" const char* str_in_str(const char* text, const char* pattern);
