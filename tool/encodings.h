#pragma once
// Named character sets, HTML character references and the byte <-> UTF-16
// conversions that take an encoding. The system keeps no byte encoding other
// than UTF-8: code pages and encoding names are recognised but every
// conversion reads and writes UTF-8.
#include <cstddef>
#include "tool/slice.h"

namespace tool {

template <typename T> class array;
template <typename T, typename TO> class string_t;

struct html_encoding_def {
    const char* name; // lower case
    unsigned code_page;
};
struct html_entity_def {
    const char* name; // case-sensitive
    char16_t value;
};

struct html_encodings {
    // The row of exactly this name, or null.
    static const html_encoding_def* find_def(const char* name, unsigned length);
};
struct html_entities {
    static const html_entity_def* find_def(const char* name, unsigned length);
};

// The code page of an encoding name (any letter case); 0 when unknown.
unsigned get_lang_id(chars name);

// The character of a reference given without "&" and ";": a name ("amp"),
// "#" and decimal digits, or "#x" and hexadecimal digits. Numbers 128 to 159
// are read as Windows-1252 ("#150" is U+2013). 0 when unknown or malformed;
// "?" for names shorter than two characters.
unsigned html_unescape(chars name);

// What numeric references 128 to 159 stand for (index: number - 128); 0 where
// Windows-1252 has no character.
extern const char16_t MSCP1252[32];

namespace u16 {
// Bytes to text and text to bytes, as UTF-8 whatever the code page.
string_t<char16_t, char> cvt(unsigned code_page, bytes in);
string_t<char, char16_t> cvt(unsigned code_page, wchars in);
} // namespace u16

// Replaces `out` with the decoded bytes; the encoding name is not consulted.
bool decode_bytes(bytes in, string_t<char16_t, char>& out, chars encoding);
// Appends the encoded text to `out`; the encoding name is not consulted.
bool encode_bytes(wchars in, array<unsigned char>& out, chars encoding);

} // namespace tool

// Decodes UTF-8 into `out` (when not null), at most `capacity` units without a
// terminator; answers the smaller of the decoded length and `capacity`.
size_t utf8_to_wstr(const char* in, size_t length, char16_t* out, size_t capacity);
