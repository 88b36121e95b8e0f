/*
 * Formats printf-style text as 8-bit or UTF-16 units through one templated engine. The engine,
 * run, walks the format, gathers flags, width, precision and size into a conversion, takes the
 * argument and passes it to an integer, float or string writer, which puts units into a sink. The
 * buffer sink goes on counting past its end, so the allocating entries can measure with a first
 * pass and write with a second. The stream sink forwards each unit and counts those the stream
 * accepts. The public functions at the end only pick the unit type and the sink.
 */
#include "tool/printf.h"
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include "tool/string.h"
#include "tool/utf8.h"

namespace {

// Sinks. Units travel as int: the 8-bit engine holds format bytes as signed
// values, the UTF-16 engine holds code units.
template <typename T> struct buffer_sink {
    T* buffer;
    uint64_t size;
    // Counts the units that did not fit as well, so the result is the full length of the text.
    uint64_t count = 0;
    void put(int unit) {
        if (count < size) buffer[count] = T(unit);
        ++count;
    }
    // A result that does not fit is cut to size - 1 units and still terminated.
    void terminate() {
        // With size 4 and "abcdef", put stores abcd, then the terminator replaces the d and count
        // stays 6. A size of 0, also used for a null buffer, writes nothing.
        if (size) buffer[count < size - 1 ? count : size - 1] = 0;
    }
};

// A null stream takes nothing and the count stays 0. A refused unit is not counted, but formatting
// goes on with the next one.
template <typename T> struct stream_sink {
    printf_output_stream* stream;
    uint64_t count = 0;
    void put(int unit) {
        // An 8-bit unit reaches the stream sign-extended, so byte 0xE9 arrives as -23; a UTF-16
        // unit arrives as 0 to 65535.
        int u = sizeof(T) == 1 ? int((signed char)unit) : int(unit & 0xFFFF);
        if (stream && stream->put(u)) ++count;
    }
};

enum flag : unsigned { F_MINUS = 1, F_PLUS = 2, F_SPACE = 4, F_ALT = 8, F_ZERO = 16 };
enum size_modifier { S_NONE, S_H, S_L, S_LL, S_LONG_DOUBLE };

struct conversion {
    unsigned flags = 0;
    int width = 0;
    int precision = -1; // -1: none given
    size_modifier size = S_NONE;
};

// Larger precisions are cut to this, so scale in put_float is at most 10^16 and fits 64 bits.
constexpr int max_fraction_digits = 16;
constexpr int max_float_digits = 310;

// A zero or negative n puts nothing, so callers need not test their padding.
template <typename Sink> void fill(Sink& out, int unit, long long n) {
    for (; n > 0; --n) out.put(unit);
}

template <typename Sink> void put_ascii(Sink& out, const char* s) {
    while (*s) out.put(*s++);
}

// Integers: spaces, sign, zeros, digits, trailing spaces. The zero flag wins
// over the minus flag, and the alternate flag adds nothing.
template <typename Sink>
void put_integer(Sink& out, uint64_t magnitude, char sign, unsigned base, bool upper, const conversion& s) {
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Octal needs the most room: 22 digits for 2^64 - 1.
    char digits[24];
    int n = 0;
    // The body runs at least once, so a magnitude of 0 still gives one digit. Digits come out
    // lowest first and are printed backwards below.
    do {
        digits[n++] = table[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    long long precision = s.precision < 0 ? 0 : s.precision;
    long long zeros = precision > n ? precision - n : 0;
    // Spaces fill what digits, zeros and sign leave of the width: %8.3d of 42 has one zero and
    // five spaces before "042" is complete.
    long long spaces = (long long)s.width - (precision > n ? precision : n) - (sign ? 1 : 0);
    if (spaces < 0) spaces = 0;
    // The padding turns into zeros after the sign: %05d of -5 has three spaces to fill and prints
    // -0005.
    if (s.flags & F_ZERO) {
        if (spaces > zeros) zeros = spaces;
        spaces = 0;
    }
    fill(out, ' ', (s.flags & F_MINUS) ? 0 : spaces);
    if (sign) out.put(sign);
    fill(out, '0', zeros);
    while (n) out.put(digits[--n]);
    fill(out, ' ', (s.flags & F_MINUS) ? spaces : 0);
}

// The fixed-point printer gives up where scaling by tenths from 2^63 needs
// more than 99 steps: a magnitude of about 9.2e117 or more.
bool beyond_fixed_point(double x) {
    const double limit = 9223372036854775808.0; // 2^63
    for (int i = 0; i < 99 && x >= limit; ++i) x *= 0.1;
    return x >= limit;
}

// Decimal digits of a non-negative integral double, least significant first.
int integer_digits(double x, char* digits) {
    int n = 0;
    if (x < 18446744073709551616.0) { // exact below 2^64
        uint64_t v = uint64_t(x);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < max_float_digits);
        return n;
    }
    // Each step divides by ten and reads the digit from the fraction left over. While t is 2^52 or
    // more a double holds no fraction, so those low digits come out as 0.
    while (x != 0 && n < max_float_digits) {
        double t = x * 0.1, whole = std::trunc(t);
        // The 0.05 moves the fraction to the middle of its digit's range, so a rounding error
        // cannot pull it down: 0.2999 gives 3.499 and so the digit 3, not 2.
        digits[n++] = char('0' + int((t - whole + 0.05) * 10));
        x = whole;
    }
    return n;
}

// Floating conversions print fixed-point digits only; g and G trim trailing
// fraction zeros (the field width still counts the untrimmed digits).
template <typename Sink> void put_float(Sink& out, double value, const conversion& s, bool trim) {
    // NaN and infinity are written as plain text, without regard to width, flags or precision.
    if (std::isnan(value)) {
        put_ascii(out, "#NAN");
        return;
    }
    // The sign comes from the value before rounding, so %.2f of -0.001 prints -0.00, while
    // negative zero itself gets no minus.
    char sign = value < 0 ? '-' : (s.flags & F_PLUS) ? '+' : (s.flags & F_SPACE) ? ' ' : 0;
    double magnitude = std::fabs(value);
    if (std::isinf(magnitude) || beyond_fixed_point(magnitude)) {
        put_ascii(out, value < 0 ? "-#INF" : "#INF");
        return;
    }
    int precision = s.precision == -1 ? 6 : s.precision > max_fraction_digits ? max_fraction_digits : s.precision;
    uint64_t scale = 1;
    for (int i = 0; i < precision; ++i) scale *= 10;

    // Whole part and fraction are handled apart, the fraction as an integer scaled by
    // 10^precision, so that rounding is done on integers and can carry.
    double whole = std::trunc(magnitude);
    double scaled = double(scale) * (magnitude - whole);
    uint64_t frac = uint64_t(scaled);
    if (scaled - double(frac) >= 0.5) ++frac; // halves go up: %.0f of 2.5 prints 3
    // Rounding may fill the fraction up: %.2f of 1.999 scales to 99.9, rounds to 100, and carries
    // to give 2.00. At precision 0 the scale is 1, so this carry is what rounds the whole part.
    if (frac >= scale) {
        whole += 1;
        frac -= scale;
    }

    char int_digits[max_float_digits + 1], frac_digits[max_float_digits + 1];
    int ni = integer_digits(whole, int_digits);
    int nf = 0;
    // The leading zeros of the fraction are lost in frac and restored here: 1.05 at two places has
    // frac 5, stored as '5' then '0' and printed backwards as 05. A zero fraction leaves nf at 0,
    // which the output below relies on.
    if (frac) {
        for (uint64_t f = frac; f; f /= 10) frac_digits[nf++] = char('0' + f % 10);
        while (nf < precision) frac_digits[nf++] = '0';
    }

    long long pad = (long long)s.width - ni - precision - 1 - (sign ? 1 : 0);
    if (pad < 0) pad = 0;
    bool left = s.flags & F_MINUS;
    // Here the minus flag wins over the zero flag, unlike in put_integer. The sign goes before the
    // zeros: %06.1f of -3.5 prints -003.5.
    if (!left && (s.flags & F_ZERO) && pad > 0) {
        if (sign) out.put(sign);
        fill(out, '0', pad);
    } else {
        fill(out, ' ', left ? 0 : pad);
        if (sign) out.put(sign);
    }
    while (ni) out.put(int_digits[--ni]);
    // For 2.5 at the default precision the digits are 500000; the five low zeros are skipped and
    // ".5" is printed. With a zero fraction the point is dropped too.
    if (trim) {
        int first = 0; // least significant digit kept
        while (first < nf && frac_digits[first] == '0') ++first;
        if (first < nf && precision > 0) {
            out.put('.');
            for (int i = nf; i-- > first;) out.put(frac_digits[i]);
        }
    } else if (precision > 0) {
        out.put('.');
        if (frac)
            for (int i = nf; i-- > 0;) out.put(frac_digits[i]);
        else
            fill(out, '0', precision);
    }
    fill(out, ' ', left ? pad : 0);
}

// The width and fill rules of s and S. `length` is the whole text in output
// units; the precision grows to the width, so %5.2s of abcdef prints abcde.
struct string_field {
    // A positive pad is owed before the text, a negative one after it. count covers padding and
    // text together and is checked against precision.
    long long precision, pad, count = 0;
    string_field(const conversion& s, size_t length) {
        precision = s.precision == -1 ? (long long)length : s.precision;
        // Padding uses up the precision, so it has to cover the width. Otherwise %6s of "ab" would
        // stop at precision 2, after two spaces and before the text.
        if (s.width > 0 && precision >= 0 && s.width > precision) precision = s.width;
        pad = (long long)s.width - (long long)length;
        if (pad < 0) pad = 0;
        if (s.flags & F_MINUS) pad = -pad;
    }
    template <typename Sink> void leading(Sink& out) {
        for (; pad > 0 && count < precision; --pad, ++count) out.put(' ');
    }
    template <typename Sink> void trailing(Sink& out) {
        for (; pad < 0 && count < precision; ++pad, ++count) out.put(' ');
    }
    bool room() const { return count < precision; }
};

template <typename Sink, typename T> void put_string(Sink& out, tool::slice<T> text, const conversion& s) {
    string_field f(s, text.length);
    f.leading(out);
    for (size_t i = 0; i < text.length && f.room(); ++i, ++f.count) out.put(int(text[i]));
    f.trailing(out);
}

// A surrogate without its partner answers false and is then encoded as a single unit.
inline bool is_pair(tool::wchars w, size_t i) {
    return w[i] >= 0xD800 && w[i] <= 0xDBFF && i + 1 < w.length && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF;
}

// UTF-16 text in the 8-bit engine: the precision is tested before each
// character and all of its bytes are written, so a character is never cut.
template <typename Sink> void put_wide_as_utf8(Sink& out, tool::wchars text, const conversion& s) {
    // Width and precision count UTF-8 bytes here, not characters. As a character is written whole,
    // the count can pass the precision: %.1S of a two-byte character writes both bytes.
    string_field f(s, tool::u8::encoded_length(text));
    f.leading(out);
    for (size_t i = 0; i < text.length && f.room();) {
        tool::wchars ch = text.sub(i, i + (is_pair(text, i) ? 2 : 1));
        unsigned char bytes[4];
        size_t n = tool::u8::encoded_length(ch);
        tool::u8::encode(ch, bytes);
        for (size_t k = 0; k < n; ++k) out.put(int((signed char)bytes[k]));
        f.count += (long long)n;
        i += ch.length;
    }
    f.trailing(out);
}

// Stands in for a null string argument, in the argument's own unit type, and follows the same
// width and precision rules.
template <typename T> const T* null_text() {
    if constexpr (sizeof(T) == 1) return "<NULL>";
    else return u"<NULL>";
}

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Further digits are ignored once n exceeds 100000000, so the largest result is 1000000009 and an
// int cannot overflow.
inline int grow(int n, int digit) { return n > 100000000 ? n : n * 10 + digit; }

// Arguments are taken strictly in format order: a '*' width, then a '*' precision, then the value.
// A null format prints nothing.
template <typename T, typename Sink> void run(Sink& out, const T* format, va_list args) {
    using other = std::conditional_t<sizeof(T) == 1, char16_t, char>;
    auto unit = [](T c) { return sizeof(T) == 1 ? int((signed char)c) : int(c); };
    if (!format) return;
    const T* p = format;
    for (;;) {
        int c = unit(*p);
        if (!c) return;
        ++p;
        if (c != '%') {
            out.put(c);
            continue;
        }
        conversion s;
        // Flags may come in any order and repeat. A leading 0 is taken here, so the width starts
        // at the first nonzero digit.
        for (;; ++p) {
            c = unit(*p);
            if (c == '-') s.flags |= F_MINUS;
            else if (c == '+') s.flags |= F_PLUS;
            else if (c == ' ') s.flags |= F_SPACE;
            else if (c == '#') s.flags |= F_ALT;
            else if (c == '0') s.flags |= F_ZERO;
            else break;
        }
        if (unit(*p) == '*') {
            int w = va_arg(args, int);
            s.width = w < 0 ? 0 : w; // a negative width is no width, not left-justification
            ++p;
        } else {
            for (; is_digit(unit(*p)); ++p) s.width = grow(s.width, unit(*p) - '0');
        }
        if (unit(*p) == '.') {
            ++p;
            if (unit(*p) == '*') {
                s.precision = va_arg(args, int);
                ++p;
            } else {
                for (; is_digit(unit(*p)); ++p) s.precision = grow(s.precision < 0 ? 0 : s.precision, unit(*p) - '0');
            }
        }
        c = unit(*p);
        if (c == 'h') s.size = S_H, ++p;
        else if (c == 'L') s.size = S_LONG_DOUBLE, ++p;
        else if (c == 'l') {
            s.size = S_L, ++p;
            if (unit(*p) == 'l') s.size = S_LL, ++p;
        }
        c = unit(*p);
        if (!c) return; // a conversion cut short by the end prints nothing
        ++p;
        // Both l and ll fetch a 64-bit argument, which fits long only on platforms where long has
        // 64 bits.
        bool wide = s.size == S_L || s.size == S_LL;
        switch (c) {
        case 'd':
        case 'i': {
            long long v = wide ? va_arg(args, long long) : va_arg(args, int);
            char sign = v < 0 ? '-' : (s.flags & F_PLUS) ? '+' : (s.flags & F_SPACE) ? ' ' : 0;
            // Negating as unsigned is defined even for the lowest long long, whose magnitude 2^63
            // has no signed form.
            put_integer(out, v < 0 ? 0 - uint64_t(v) : uint64_t(v), sign, 10, false, s);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t v = wide ? va_arg(args, unsigned long long) : va_arg(args, unsigned);
            // A short is promoted with its sign, so the upper half is cut: %hx of -1 prints ffff,
            // not ffffffff.
            if (s.size == S_H) v &= 0xFFFF;
            put_integer(out, v, 0, c == 'u' ? 10 : c == 'o' ? 8 : 16, c == 'X', s);
            break;
        }
        // The address prints as signed lower-case hex without a 0x prefix, so one with its top bit
        // set shows a minus sign.
        case 'p': {
            long long v = (long long)(intptr_t)va_arg(args, void*);
            char sign = v < 0 ? '-' : (s.flags & F_PLUS) ? '+' : (s.flags & F_SPACE) ? ' ' : 0;
            put_integer(out, v < 0 ? 0 - uint64_t(v) : uint64_t(v), sign, 16, false, s);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
            put_float(out, va_arg(args, double), s, false);
            break;
        case 'g':
        case 'G':
            put_float(out, va_arg(args, double), s, true);
            break;
        // Width and flags are ignored. A value of 0 puts a zero unit into the output and counts
        // it.
        case 'c': {
            int v = va_arg(args, int);
            out.put(sizeof(T) == 1 ? int((signed char)v) : int(v & 0xFFFF));
            break;
        }
        case 'C': {
            int v = va_arg(args, int);
            if constexpr (sizeof(T) == 1) {
                if (v < 127) {
                    out.put(int((signed char)v));
                } else {
                    char16_t u = char16_t(v & 0xFFFF);
                    // The fresh conversion drops the width and precision given in the format, so
                    // the character is written unpadded and whole.
                    put_wide_as_utf8(out, tool::wchars(&u, 1), conversion());
                }
            } else {
                int b = v & 0xFF; // one byte of UTF-8 is a character only below 0x80
                out.put(b >= 127 ? '?' : b);
            }
            break;
        }
        case 's': {
            const T* str = va_arg(args, const T*);
            put_string(out, tool::slice<T>(str ? str : null_text<T>()), s);
            break;
        }
        // S takes text of the other unit type: UTF-16 in the 8-bit engine, 8-bit in the UTF-16
        // engine.
        case 'S': {
            const other* str = va_arg(args, const other*);
            tool::slice<other> text(str ? str : null_text<other>());
            if constexpr (sizeof(T) == 1) {
                put_wide_as_utf8(out, text, s);
            } else {
                // Converted first, so that width and precision count output units as they do for
                // s.
                tool::ustring converted(text);
                put_string(out, converted.chars(), s);
            }
            break;
        }
        // Stores the sink's count so far. For a buffer that includes units that did not fit, and
        // the allocating entries store it once in each of their two passes.
        case 'n': {
            void* target = va_arg(args, void*);
            if (!target) break;
            if (s.size == S_H) *static_cast<short*>(target) = short(out.count);
            else if (wide) *static_cast<long long*>(target) = (long long)out.count;
            else *static_cast<int*>(target) = int(out.count);
            break;
        }
        case '%':
            out.put('%');
            break;
        // Skips the unit after the w, if there is one, without printing or taking an argument.
        case 'w':
            if (*p) ++p;
            break;
        default:
            // Their argument is not consumed either, so the next conversion reads it.
            break; // unsupported conversions print nothing
        }
    }
}

template <typename T> long long vsnprintf_t(T* buffer, uint64_t size, const T* format, va_list args) {
    // A null buffer gets size 0, which turns the call into a pure measurement.
    buffer_sink<T> out{buffer, buffer ? size : 0};
    run(out, format, args);
    out.terminate();
    // The terminator is not counted, so a result equal to or above a nonzero size means the text
    // was cut.
    return (long long)out.count;
}

template <typename T> long long vasprintf_t(T** result, const T* format, va_list args) {
    va_list measure;
    // A pass uses up its argument list, so measuring works on a copy and leaves args for the
    // writing pass.
    va_copy(measure, args);
    long long n = vsnprintf_t<T>(nullptr, 0, format, measure);
    va_end(measure);
    // An empty result allocates nothing and leaves *result as it was, so a caller that frees it
    // must set it beforehand.
    if (n == 0) return 0;
    // One unit more than measured holds the terminator. The caller owns the buffer and releases it
    // with free; if the allocation fails, *result is null and the answer is -1.
    T* buffer = static_cast<T*>(std::malloc(size_t(n + 1) * sizeof(T)));
    *result = buffer;
    if (!buffer) return -1;
    return vsnprintf_t(buffer, uint64_t(n + 1), format, args);
}

template <typename T> long long vsprintf_os_t(printf_output_stream* stream, const T* format, va_list args) {
    // Nothing is appended at the end: a stream gets no terminator.
    stream_sink<T> out{stream};
    run(out, format, args);
    return (long long)out.count;
}

} // namespace

// The variadic entries differ only in the engine call they wrap.
#define FORMAT_VARIADIC(last, call) \
    va_list args;                   \
    va_start(args, last);           \
    long long n = call;             \
    va_end(args);                   \
    return n

long long do_vsnprintf(char* buffer, uint64_t size, const char* format, va_list args) {
    return vsnprintf_t(buffer, size, format, args);
}
long long do_snprintf(char* buffer, uint64_t size, const char* format, ...) {
    FORMAT_VARIADIC(format, vsnprintf_t(buffer, size, format, args));
}
long long do_sprintf(char* buffer, const char* format, ...) {
    // The size sets no real bound, so the caller must provide room for the whole text and its
    // terminator.
    FORMAT_VARIADIC(format, vsnprintf_t(buffer, UINT64_MAX, format, args));
}
long long do_vasprintf(char** out, const char* format, va_list args) { return vasprintf_t(out, format, args); }
long long do_asprintf(char** out, const char* format, ...) { FORMAT_VARIADIC(format, vasprintf_t(out, format, args)); }
long long do_vsprintf_os(printf_output_stream* stream, const char* format, va_list args) {
    return vsprintf_os_t(stream, format, args);
}

// In the UTF-16 entries size and result count char16_t units, not bytes.
long long do_w_vsnprintf(char16_t* buffer, uint64_t size, const char16_t* format, va_list args) {
    return vsnprintf_t(buffer, size, format, args);
}
long long do_w_snprintf(char16_t* buffer, uint64_t size, const char16_t* format, ...) {
    FORMAT_VARIADIC(format, vsnprintf_t(buffer, size, format, args));
}
long long do_w_sprintf(char16_t* buffer, const char16_t* format, ...) {
    FORMAT_VARIADIC(format, vsnprintf_t(buffer, UINT64_MAX, format, args));
}
long long do_w_vasprintf(char16_t** out, const char16_t* format, va_list args) {
    return vasprintf_t(out, format, args);
}
long long do_w_asprintf(char16_t** out, const char16_t* format, ...) {
    FORMAT_VARIADIC(format, vasprintf_t(out, format, args));
}
long long do_w_vsprintf_os(printf_output_stream* stream, const char16_t* format, va_list args) {
    return vsprintf_os_t(stream, format, args);
}

#undef FORMAT_VARIADIC
