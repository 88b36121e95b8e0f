/*
 * Converts numbers to text and text to numbers: numerals for list markers, integers in a chosen
 * radix, decimals with a suffix, and the parsing of integers and doubles. The slice parsers move a
 * local pointer and store the unread rest back into the caller's slice, so calls can be chained
 * along one text. The formatters fill fixed arrays sized for their longest result; integers and
 * letter numerals are produced from the last digit, since division yields that one first. Template
 * bodies live here, so they are instantiated by hand for the character types in use.
 */
#include "tool/text.h"
#include <charconv>
#include <cmath>
#include <uuid/uuid.h>
#include "tool/printf.h"

namespace tool {

// A const at namespace scope would be local to this file; the extern declarations in text.h are
// what make these symbols linkable elsewhere, so keep both in step.
const char* const Roman_1 = "i";
const char* const Roman_5 = "v";
const char* const Roman_10 = "x";
const char* const Roman_50 = "l";
const char* const Roman_100 = "c";
const char* const Roman_500 = "d";
const char* const Roman_1000 = "m";
const char* const Roman_5000 = "v_";
const char* const Roman_10000 = "x_";
const char* const Roman_50000 = "l_";
const char* const Roman_100000 = "c_";
const char* const Roman_500000 = "d_";
const char* const Roman_1000000 = "m_";

namespace {

template <typename T> inline bool is_space(T c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
template <typename T> inline bool is_digit(T c) { return c >= '0' && c <= '9'; }

// The value of c as a digit: hex digits in radix 16, else decimal digits below the radix.
template <typename T> int digit_value(T c, unsigned radix) {
    // A digit at or above the radix ends a number: "089" read with radix 0 turns octal, gives 0
    // and leaves "89".
    if (is_digit(c)) return unsigned(c - '0') < radix || radix == 16 ? int(c - '0') : -1;
    return radix == 16 ? hex_digit_value(unsigned(c)) : -1;
}

void upper_ascii(char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z') p[i] -= 32;
}

// Writes digits, fill and sign in reverse, then turns the whole text round: -42 with 5 digits is
// built as "24000-" and becomes "-00042". The do loop makes 0 come out as one digit.
template <typename T> size_t write_int(T* buffer, int value, int radix, int min_digits, T fill) {
    static const char table[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Negating as unsigned keeps the lowest int correct, whose magnitude 2147483648 does not fit
    // in an int.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    size_t n = 0;
    do {
        buffer[n++] = T(table[magnitude % unsigned(radix)]);
        magnitude /= unsigned(radix);
    } while (magnitude);
    // note: the buffer holds 32 digits, the sign and the terminator.
    size_t least = min_digits < 0 ? 0 : min_digits > 32 ? 32 : size_t(min_digits);
    while (n < least) buffer[n++] = fill;
    if (value < 0) buffer[n++] = '-';
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) {
        T t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
    buffer[n] = 0;
    return n;
}

} // namespace

// Each decimal place is written from its own row of one, five and ten: 1994 gives m, cm, xc, iv.
// Zero gives an empty text. The limit of 4000000 keeps the millions digit at 3 or less, so the
// empty strings in the first row are never needed.
template <typename T, typename TO>
string_t<T, TO>& string_t<T, TO>::roman(unsigned n, bool upper) requires(sizeof(T) == 1) {
    if (n >= 4000000) {
        set(slice<T>("???"));
        return *this;
    }
    // The symbols for one, five and ten of each place, millions first.
    static const char* const places[7][3] = {
        {Roman_1000000, "", ""},
        {Roman_100000, Roman_500000, Roman_1000000},
        {Roman_10000, Roman_50000, Roman_100000},
        {Roman_1000, Roman_5000, Roman_10000},
        {Roman_100, Roman_500, Roman_1000},
        {Roman_10, Roman_50, Roman_100},
        {Roman_1, Roman_5, Roman_10},
    };
    // The longest numeral is that of 3888888, with 39 characters.
    char text[64];
    size_t len = 0;
    auto put = [&](const char* symbol) {
        while (*symbol) text[len++] = *symbol++;
    };
    unsigned scale = 1000000;
    for (auto& place : places) {
        unsigned d = n / scale % 10;
        scale /= 10;
        if (d == 9) put(place[0]), put(place[2]);
        else if (d == 4) put(place[0]), put(place[1]);
        else {
            if (d >= 5) put(place[1]), d -= 5;
            while (d--) put(place[0]);
        }
    }
    // The underscore lies outside a to z, so the thousandfold marks survive the change of case.
    if (upper) upper_ascii(text, len);
    set(slice<T>(text, len));
    return *this;
}

template <typename T, typename TO>
string_t<T, TO>& string_t<T, TO>::alpha(unsigned n, bool upper) requires(sizeof(T) == 1) {
    // Bijective base 26: 1 a, 26 z, 27 aa, 702 zz, 703 aaa.
    char text[8];
    size_t at = sizeof text;
    for (; n; n /= 26) {
        // Stepping down first makes the digits run from 1 to 26 instead of 0 to 25. For 28: 27 %
        // 26 writes b, 27 / 26 leaves 1, which writes a, giving "ab". The largest 32-bit number
        // needs 7 letters.
        --n;
        text[--at] = char((upper ? 'A' : 'a') + n % 26);
    }
    set(slice<T>(text + at, sizeof text - at));
    return *this;
}

template string& string::roman(unsigned, bool);
template string& string::alpha(unsigned, bool);

string unique_id() {
    uuid_t id;
    uuid_generate(id);
    // The text form is 36 characters and uuid_unparse_lower adds a terminating zero.
    char text[37];
    uuid_unparse_lower(id, text);
    return string(chars(text, 36));
}

template <typename T> bool parse_uint(slice<T>& text, unsigned& out, unsigned radix) {
    const T *p = text.start, *end = text.start + text.length;
    while (p < end && is_space(*p)) ++p;
    auto hex_prefix = [&] { return end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'); };
    bool any = false;
    if (radix == 16) {
        if (hex_prefix()) p += 2;
    } else if (radix == 0) {
        // A hex digit must follow the prefix here; otherwise "0xg" reads as the octal number 0 and
        // leaves "xg".
        if (hex_prefix() && end - p >= 3 && digit_value(p[2], 16) >= 0) {
            radix = 16;
            p += 2;
        } else if (p < end && *p == '0') {
            radix = 8; // the leading zero is a digit read
            ++p;
            any = true;
        } else {
            radix = 10;
        }
    }
    unsigned value = 0;
    for (int d; p < end && (d = digit_value(*p, radix)) >= 0; ++p) {
        value = value * radix + unsigned(d); // wraps at 32 bits
        any = true;
    }
    text = slice<T>(p, size_t(end - p));
    if (any) out = value;
    return any;
}

template bool parse_uint(slice<char>&, unsigned&, unsigned);
template bool parse_uint(slice<char16_t>&, unsigned&, unsigned);

// The text must be zero-terminated, as the loops stop only at a character that does not fit. `out`
// is left alone on failure.
bool parse_int(const char16_t* text, int& out) {
    if (!text || !*text) return false;
    const char16_t* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    while (is_space(*p)) ++p; // after white space a sign is no digit: " -7" fails
    if (!is_digit(*p)) return false;
    // Unsigned arithmetic makes overflow wrap instead of being undefined, and lets "-2147483648"
    // through.
    unsigned value = 0;
    for (; is_digit(*p); ++p) value = value * 10 + unsigned(*p - '0');
    out = int(negative ? 0u - value : value);
    return true;
}

template <typename T> double to_double(slice<T>& text, double def) {
    const T *p = text.start, *end = text.start + text.length;
    while (p < end && is_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const T* number = p;

    // The significant digits go to a decimal text for a correctly rounded
    // conversion: value = digits x 10^exponent. 800 digits decide any double;
    // past them only whether something nonzero was dropped matters.
    constexpr int max_digits = 800;
    // The 16 extra characters take the marker digit for dropped digits, the "e" and an exponent of
    // up to 7 characters.
    char digits[max_digits + 16];
    int count = 0;
    bool any = false, dropped = false;
    long long exponent = 0;
    // Leading zeros are not stored but still count in the exponent when they follow the point:
    // "0.05" becomes the digit 5 with exponent -2. Once the array is full, each further integer
    // digit raises the exponent instead.
    auto take = [&](T c, bool fraction) {
        any = true;
        if (count == 0 && c == '0') {
            exponent -= fraction;
        } else if (count < max_digits) {
            digits[count++] = char(c);
            exponent -= fraction;
        } else {
            dropped |= c != '0';
            exponent += !fraction;
        }
    };
    for (; p < end && is_digit(*p); ++p) take(*p, false);
    if (p < end && *p == '.') {
        if (p + 1 == end) ++p;
        else if (p[1] != '.')
            for (++p; p < end && is_digit(*p); ++p) take(*p, true);
    }
    if (!any) {
        // A lone "." is given back, but white space and the sign stay consumed.
        text = slice<T>(number, size_t(end - number));
        return def;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const T* q = p + 1;
        bool sign = q < end && (*q == '+' || *q == '-');
        bool minus = sign && *q == '-';
        q += sign;
        // Without digits the "e" may begin a unit: "12em" reads 12 and leaves "em".
        if (q < end && is_digit(*q)) {
            long long e = 0;
            // The value stops growing once it reaches 100000, so it cannot overflow, yet all the
            // digits are consumed.
            for (; q < end && is_digit(*q); ++q)
                if (e < 100000) e = e * 10 + (*q - '0');
            exponent += minus ? -e : e;
            p = q;
        } else if (sign) {
            ++p; // "1e-" uses the "e" and leaves the sign
        }
    }
    text = slice<T>(p, size_t(end - p));

    double value = 0;
    if (count) {
        // One more nonzero digit puts the value just above the kept digits, so a tie is rounded
        // the right way.
        if (dropped) digits[count++] = '1', --exponent;
        if (exponent > 100000) exponent = 100000;
        if (exponent < -100000) exponent = -100000;
        char* tail = digits + count;
        *tail++ = 'e';
        tail = std::to_chars(tail, digits + sizeof digits, exponent).ptr;
        auto r = std::from_chars(digits, tail, value);
        // from_chars leaves `value` unchanged in this case. The sum places the leading digit:
        // "1e400" gives 401 and infinity, "1e-400" gives -399 and zero.
        if (r.ec == std::errc::result_out_of_range)
            value = exponent + count > 0 ? HUGE_VAL : 0.0; // beyond the range: infinity or zero
    }
    // Applying the sign last also keeps it on zero, so "-0" gives -0.0.
    return negative ? -value : value;
}

template double to_double(slice<char>&, double);
template double to_double(slice<char16_t>&, double);

number_wstr::number_wstr(int decimals, wchars suffix, double value) {
    long long n = do_w_snprintf(buffer, 64, u"%.*f", decimals, value);
    size_t len = n < 63 ? size_t(n) : 63;
    // The suffix overwrites the terminator and is cut at 63 units, leaving the last one for a new
    // zero.
    for (size_t i = 0; i < suffix.length && len < 63; ++i) buffer[len++] = suffix[i];
    buffer[len] = 0;
    set_length(len);
}

int_to_wchars::int_to_wchars(int value, int radix, int min_digits, char16_t fill) {
    // The check comes first because write_int divides by the radix, would not finish with radix 1,
    // and has digits for 36 at most.
    if (radix >= 2 && radix <= 36) set_length(write_int(buffer, value, radix, min_digits, fill));
}

int_to_chars::int_to_chars(int value, int radix, int min_digits, char fill) {
    if (radix >= 2 && radix <= 36) set_length(write_int(buffer, value, radix, min_digits, fill));
}

} // namespace tool
