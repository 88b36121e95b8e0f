#pragma once
// Small text routines shared by the style, layout, URL and script code:
// number parsing over 8-bit and UTF-16 text, number formatting into inline
// buffers, unique identifiers and a separator cursor. List-marker numerals are
// the 8-bit string members `roman` and `alpha` (tool/string.h). Nothing here
// allocates except where a string is returned.
//
// White space is the ASCII one (space, tab, LF, VT, FF, CR), whatever the
// platform locale says.
#include "tool/string.h"

namespace tool {

// Roman numeral symbols; a trailing underscore marks a symbol worth a
// thousand times its letter.
extern const char* const Roman_1;
extern const char* const Roman_5;
extern const char* const Roman_10;
extern const char* const Roman_50;
extern const char* const Roman_100;
extern const char* const Roman_500;
extern const char* const Roman_1000;
extern const char* const Roman_5000;
extern const char* const Roman_10000;
extern const char* const Roman_50000;
extern const char* const Roman_100000;
extern const char* const Roman_500000;
extern const char* const Roman_1000000;

// A fresh UUID in its 36-character text form (8-4-4-4-12 lower-case hex digits).
string unique_id();

// Reads an unsigned number after leading white space and advances `text` past
// what was read. Radix 0 picks 16 for "0x" and a hex digit, 8 for a leading 0,
// else 10; radix 16 skips a "0x". Values wrap at 32 bits. `out` is written, and
// true answered, only when a digit was read.
template <typename T> bool parse_uint(slice<T>& text, unsigned& out, unsigned radix = 10);

// A signed decimal number: a leading sign may be followed by white space,
// white space may not be followed by a sign; trailing text is allowed.
bool parse_int(const char16_t* text, int& out);

// Reads a decimal number with optional sign, fraction and exponent, advancing
// `text` past what was used; answers `def` when no digit was read. A ".." is
// not a fraction ("1..5" reads 1 and leaves "..5"), an "e" without digits is
// left unread. Overflow gives a signed infinity, underflow a signed zero.
template <typename T> double to_double(slice<T>& text, double def);

// Text of a fixed size that lives inside the object; the object is a slice
// over its own buffer (copies point at their own). The buffer is always
// zero-terminated.
template <typename T, size_t N> class inline_text : public slice<T> {
public:
    inline_text() : slice<T>() { buffer[0] = 0; }
    inline_text(const inline_text& o) : slice<T>() { *this = o; }
    inline_text& operator=(const inline_text& o) {
        std::memcpy(buffer, o.buffer, sizeof buffer);
        this->start = o.start ? buffer : nullptr;
        this->length = o.length;
        return *this;
    }
    const T* c_str() const { return buffer; }

    T buffer[N];

protected:
    void set_length(size_t n) {
        this->start = buffer;
        this->length = n;
    }
};

// A number with a fixed count of decimals and a suffix, as "%.*f" and the
// suffix: number_wstr(2, u"px", 1.5) reads "1.50px". Cut to 63 units.
class number_wstr : public inline_text<char16_t, 64> {
public:
    number_wstr(int decimals, wchars suffix, double value);
};

// An int in radix 2 to 36 with lower-case digits, at least `min_digits` digits
// (filled between the sign and the digits, at most 32), e.g. -42 with 5 and
// '0' gives "-00042". Another radix gives the empty text with a null pointer.
class int_to_wchars : public inline_text<char16_t, 34> {
public:
    explicit int_to_wchars(int value, int radix = 10, int min_digits = 0, char16_t fill = '0');
};
class int_to_chars : public inline_text<char, 34> {
public:
    explicit int_to_chars(int value, int radix = 10, int min_digits = 0, char fill = '0');
};

// Splits text at separator bytes: each call answers the position of the next
// separator (or the end) and moves just after it; the field is the text
// between the old position and the answer.
template <typename T> class slice_cursor {
public:
    slice_cursor(slice<T> text, slice<T> separators)
        : separators(separators), pos(text.start), end(text.start + text.length) {}
    const T* next_separator() {
        while (pos < end) {
            const T* p = pos++;
            if (separators.index_of(*p) >= 0) return p;
        }
        return end;
    }
    const T* position() const { return pos; }
    bool at_end() const { return pos >= end; }

private:
    slice<T> separators;
    const T* pos;
    const T* end;
};

// The value of a hexadecimal digit (either case), or -1.
inline int hex_digit_value(unsigned c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

} // namespace tool
