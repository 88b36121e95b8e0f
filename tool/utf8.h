#pragma once
// UTF-8 <-> UTF-16: the conversions that strings are built on, the readers
// that take one character at a time, and the byte writers.
//
// Decoding is lenient: a sequence that breaks off (a lead byte followed by
// fewer continuation bytes than it announces) gives one U+FFFD, and decoding
// resumes at the byte that broke it, so "caf\xE9<br>" keeps its "<". Stray
// continuation bytes and F8..FF give nothing. Three-byte encodings of
// surrogates come back as those surrogates, so text written one unit at a
// time still reads back.
//
// Encoding writes a well-formed surrogate pair as one four-byte sequence; a lone
// surrogate is written as three bytes like any other unit.
#include "tool/slice.h"

namespace tool {

template <typename T> class array;
template <typename T, typename TO> class string_t;

namespace u8 {

// Number of UTF-16 units that `decode` writes for these bytes.
size_t decoded_length(bytes in);
// Writes the units into `out` (room for decoded_length units); answers false
// when some sequence was malformed.
bool decode(bytes in, char16_t* out);

// True when every sequence is a shortest form of a scalar value (no
// surrogate, nothing past U+10FFFF): then every reader of UTF-8, here or in
// the script engine, reads the same characters from the bytes.
bool well_formed(bytes in);

// Appends the decoded units to `out`; a byte-order mark that would become the
// only unit of `out` is dropped. Answers false when some sequence was
// malformed; `strict` stops right after the first one (its unit, if any, kept).
bool to_utf16(bytes in, array<char16_t>& out, bool strict);

// Number of bytes that `encode` writes for this text.
size_t encoded_length(wchars in);
void encode(wchars in, unsigned char* out);

// Appends the bytes of one code point: up to 0x1FFFFF in at most four bytes,
// surrogate values like any other; larger values append nothing.
void putc(unsigned cp, array<unsigned char>& out);

// One-character readers. Each consumes the bytes of the character it read; a
// byte that breaks a sequence is left to start the next one. They never throw.
//
// From a byte source `in` whose `int peek()` answers the next byte (-1 at the
// end) and whose `int get()` answers and consumes it: -1 at the end;
// sequences of up to three bytes; "?" for anything malformed (a four-byte lead
// too: its continuation bytes then read as malformed bytes).
template <typename S> int getc(S& in);
// From the front of `in`, which is advanced: 0 at the end and for a NUL byte;
// sequences of up to four bytes (values up to 0x1FFFFF); U+FFFD when malformed.
unsigned getc(bytes& in);
// At `pos` of `in`, which is advanced: 0 at the end (pos unchanged) and for a
// NUL byte; sequences of up to three bytes; "?" when malformed.
unsigned getc(bytes in, int& pos);

namespace detail {
// Decodes one character after the lead byte `b`: `peek()` answers the next
// byte (-1 at the end) and `take()` consumes it; `max_bytes` is the longest
// sequence accepted. Answers `bad` for a malformed sequence, leaving the byte
// that broke it unread.
template <typename P, typename T> unsigned read_char(int b, P&& peek, T&& take, unsigned max_bytes, unsigned bad) {
    unsigned n, cp;
    if (b < 0x80) return unsigned(b);
    if (b < 0xC0) return bad;
    if (b < 0xE0) n = 2, cp = unsigned(b) & 0x1F;
    else if (b < 0xF0) n = 3, cp = unsigned(b) & 0x0F;
    else if (b < 0xF8) n = 4, cp = unsigned(b) & 0x07;
    else return bad;
    if (n > max_bytes) return bad;
    for (unsigned i = 1; i < n; ++i) {
        int c = peek();
        if (c < 0 || (c & 0xC0) != 0x80) return bad;
        take();
        cp = (cp << 6) | (unsigned(c) & 0x3F);
    }
    return cp;
}
} // namespace detail

template <typename S> int getc(S& in) {
    int b = in.get();
    if (b < 0) return -1;
    return int(detail::read_char(b, [&in] { return in.peek(); }, [&in] { in.get(); }, 3, '?'));
}

} // namespace u8

// The UTF-8 text of `text`, after the byte-order mark EF BB BF when `bom`.
string_t<char, char16_t> utf8(wchars text, bool bom = false);

} // namespace tool
