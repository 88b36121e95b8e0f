// One scanner over 8-bit or UTF-16 units. Numeric fields collect into a
// 512-unit buffer on the stack; only text fields allocate.
#include "tool/scanf.h"
#include "tool/array.h"
#include "tool/text.h"

namespace {

// Walks a format string and an input stream in step, turning matched input into typed values for
// the output stream. White space and literal units are matched in the main loop; each "%" field is
// parsed, then read by the integer, floating or text routine. These routines share one convention:
// the unit at hand has already been read, and the first unit that does not belong goes back into
// the stream's single pending slot. Since only one unit can go back, decisions are made on a
// single unit of lookahead, and whatever a failed field took before that stays consumed.
constexpr int MAX_NUMBER = 512;
// Length cap for s and [ without a width; a longer run is cut there and its rest stays in the
// input for the next field.
constexpr int MAX_TEXT = 65535;

bool is_space(uint32_t u) { return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r'; }
bool is_decimal(uint32_t u) { return u >= '0' && u <= '9'; }
bool is_digit_of(uint32_t u, int base) {
    int d = tool::hex_digit_value(u);
    return d >= 0 && d < base;
}

// The digits (with any "0x") as a 32-bit value; no digits give 0.
template <typename C> uint32_t to_uint32(const C* s, int n, unsigned radix) {
    tool::slice<C> text(s, size_t(n));
    unsigned v = 0;
    return tool::parse_uint(text, v, radix) ? v : 0;
}

// The whole token as a number; 0.0 when the conversion stops short of its end.
template <typename C> double to_double(const C* s, int n) {
    tool::slice<C> text(s, size_t(n));
    double v = tool::to_double(text, 0.0);
    return text.is_empty() ? v : 0.0;
}

// A scan set: a flag per unit below 256, and ranges for wider UTF-16 units,
// so that no unit indexes past the table.
struct scan_set {
    bool flags[256] = {};
    tool::array<uint64_t> wide; // first in the low 32 bits, last in the high
    bool negated = false;

    // A range may straddle the table: 0xF0 to 0x110 sets flags 0xF0 to 0xFF and stores 0x100 to
    // 0x110 as a wide range.
    void add(uint32_t first, uint32_t last) {
        for (uint32_t u = first; u <= last && u < 256; ++u) flags[u] = true;
        if (last >= 256) wide.push(uint64_t(first < 256 ? 256 : first) | (uint64_t(last) << 32));
    }
    bool holds(uint32_t u) const {
        bool in = false;
        if (u < 256) in = flags[u];
        else
            for (uint64_t r : wide)
                if (u >= uint32_t(r) && u <= uint32_t(r >> 32)) {
                    in = true;
                    break;
                }
        // Negation is applied here rather than while the set is built, so it covers table units
        // and wide units alike.
        return in != negated;
    }
};

template <typename C> class scanner {
public:
    scanner(scanf_input_stream* in, scanf_output_stream* out) : in(in), out(out) {}

    // Answers the delivered count on every exit, so empty input gives 0 and not the EOF of the C
    // function.
    int run(const C* f) {
        if (!f) return 0;
        for (;;) {
            uint32_t fc = unit(*f);
            if (fc == 0) return delivered;
            if (is_space(fc)) {
                while (is_space(unit(*f))) ++f;
                uint32_t u;
                // White space in the format matches any amount of input white space, including
                // none, so reaching the end here is no mismatch.
                while (is_space(u = read())) {
                }
                unread(u);
                continue;
            }
            ++f;
            // "%%" is handled as a literal percent sign; like other literals it does not skip
            // white space in the input first.
            if (fc != '%' || unit(*f) == '%') {
                if (fc == '%') ++f;
                uint32_t u = read();
                if (u != fc) {
                    unread(u);
                    return delivered;
                }
                continue;
            }
            if (!conversion(f)) return delivered;
        }
    }

private:
    static uint32_t unit(C c) {
        // Going through the unsigned type keeps a char such as 0xE9 at 233 where char is signed,
        // so it compares equal to what read() returns.
        if constexpr (sizeof(C) == 1) return uint8_t(c);
        else return uint16_t(c);
    }
    uint32_t read() {
        uint32_t u;
        if (in->pending) {
            u = in->pending;
            in->pending = 0;
        } else {
            int v = 0;
            u = in->get(&v) ? (sizeof(C) == 1 ? uint8_t(v) : uint32_t(v)) : 0;
        }
        // The end, reported as 0, is not counted; unread() takes a returned unit off again, so %n
        // sees only units really used.
        if (u) ++consumed;
        return u;
    }
    // The end of the input is never pushed back.
    void unread(uint32_t u) {
        if (!u) return;
        in->pending = u;
        --consumed;
    }

    // After "%": flags, width, size, conversion. False ends the scan.
    bool conversion(const C*& f) {
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        long width = -1;
        if (is_decimal(unit(*f))) {
            width = 0;
            while (is_decimal(unit(*f))) {
                // Stops growing once seven digits are held (at most 9,999,999), so a long digit
                // run cannot overflow a 32-bit long; the remaining digits are still skipped.
                if (width < 1000000) width = width * 10 + long(unit(*f) - '0');
                ++f;
            }
            if (width == 0) return false;
        }
        uint32_t size = 0;
        // Takes one size letter only: in "%lld" the second "l" becomes the conversion, which is
        // unknown and ends the scan.
        if (*f == 'L' || *f == 'l' || *f == 'h') size = unit(*f++);
        uint32_t conv = unit(*f);
        if (conv == 0) return false;
        ++f;
        scan_set set;
        switch (conv) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'b':
        case 'e': case 'f': case 'g': case 'E': case 'G': case 'N':
        case 's': case 'c': case 'n':
            break;
        case '[':
            if (!read_set(f, set)) return false;
            break;
        default: return false;
        }
        // Handled before the first read, because %n needs no input and must still work at its end.
        if (conv == 'n') {
            if (!suppress) {
                if (size == 'h') out->put_short(int16_t(consumed));
                else if (size == 'l') out->put_long(consumed);
                else out->put_int(int32_t(consumed));
            }
            return true;
        }
        uint32_t first = read();
        // "[" and "c" take white space as data; the other conversions skip it, and the skipped
        // units do not count towards the width.
        if (conv != '[' && conv != 'c')
            while (is_space(first)) first = read();
        if (!first) return false;

        bool ok;
        switch (conv) {
        case 'e': case 'f': case 'g': case 'E': case 'G': case 'N':
            ok = scan_float(conv, size, number_width(width), first, suppress);
            break;
        case 's': case 'c': case '[':
            ok = scan_text(conv, width > 0 ? width : conv == 'c' ? 1 : MAX_TEXT, first, set, suppress);
            break;
        default: ok = scan_int(conv, size, number_width(width), first, suppress);
        }
        if (ok && !suppress) ++delivered;
        return ok;
    }

    // Keeps the width between 1 and 512, which is what bounds writes into the token buffer.
    static int number_width(long width) { return width < 1 || width > MAX_NUMBER ? MAX_NUMBER : int(width); }

    // After "[": the members up to "]"; false when the format ends first.
    bool read_set(const C*& f, scan_set& set) {
        if (*f == '^') {
            set.negated = true;
            ++f;
        }
        // A "]" directly after "[" or "[^" is a member, not the end, so "[]a]" holds "]" and "a".
        if (*f == ']') {
            set.add(']', ']');
            ++f;
        }
        for (;;) {
            uint32_t c = unit(*f);
            if (c == 0) return false;
            ++f;
            if (c == ']') return true;
            uint32_t last = f[0] == '-' ? unit(f[1]) : 0;
            // A "-" forms a range only with a member after it that is not lower: "a-z" is a range,
            // while "a-]" and "z-a" add their units singly, the "-" included.
            if (last != 0 && last != ']' && last >= c) {
                set.add(c, last);
                f += 2;
            } else {
                set.add(c, c);
            }
        }
    }

    // A numeric token: `u` is the unit at hand; taking it reads the next one
    // while the width lasts.
    struct token {
        C text[MAX_NUMBER + 1];
        int length = 0;
        int width;
        uint32_t u;
        bool have = true;
    };
    // Does not test `have`, so callers check it first through at() or at_digit(). At the full
    // width nothing more is read, leaving the next unit in the stream untouched.
    void take(token& t) {
        t.text[t.length++] = C(t.u);
        if (t.length < t.width) t.u = read();
        else t.have = false;
    }
    bool at(const token& t, uint32_t a, uint32_t b = 0) const { return t.have && (t.u == a || (b && t.u == b)); }
    bool at_digit(const token& t, int base) const { return t.have && is_digit_of(t.u, base); }
    int take_digits(token& t, int base) {
        int n = 0;
        for (; at_digit(t, base); ++n) take(t);
        return n;
    }
    // The digits after the sign (`sign` units), negated for a "-".
    static uint32_t integer_of(const token& t, int sign, unsigned radix) {
        uint32_t v = to_uint32(t.text + sign, t.length - sign, radix);
        return sign && t.text[0] == '-' ? 0u - v : v;
    }
    void finish(token& t) {
        if (t.have) unread(t.u);
    }

    bool scan_int(uint32_t conv, uint32_t size, int width, uint32_t first, bool suppress) {
        // `base` decides which digits are accepted and may change with the prefix, while `radix`
        // keeps the conversion's own choice for parsing the whole text. 0 stands for %i, which
        // picks its base from the input.
        int base = conv == 'd' || conv == 'u' ? 10 : conv == 'o' ? 8 : conv == 'b' ? 2 : conv == 'i' ? 0 : 16;
        int radix = base;
        token t;
        t.width = width;
        t.u = first;
        if (at(t, '+', '-')) take(t);
        int sign = t.length;
        if ((base == 16 || base == 0) && at(t, '0')) {
            take(t);
            if (at(t, 'x', 'X')) {
                take(t);
                base = 16;
            } else if (base == 0) {
                // For %i a leading 0 means octal: from "09" only "0" is taken and the 9 is pushed
                // back. That 0 is itself a digit, so a plain "0" succeeds.
                base = 8;
            }
        }
        if (base == 0) base = 10;
        take_digits(t, base);
        finish(t);
        // Nothing after the optional sign means no number; a lone sign fails and stays consumed.
        if (t.length == sign) return false;
        uint32_t v = integer_of(t, sign, unsigned(radix));
        if (suppress) return true;
        if (size == 'h') out->put_ushort(uint16_t(v));
        else if (size == 'l') out->put_ulong(uint64_t(int64_t(int32_t(v))));
        else out->put_uint(v);
        return true;
    }

    bool scan_float(uint32_t conv, uint32_t size, int width, uint32_t first, bool suppress) {
        token t;
        t.width = width;
        t.u = first;
        if (at(t, '+', '-')) take(t);
        int sign = t.length;
        int digits = take_digits(t, 10);
        bool integral = true;
        if (at(t, '.')) {
            integral = false;
            take(t);
            // Digits on both sides of the point are summed, so ".5" and "5." are accepted but "."
            // alone is not.
            digits += take_digits(t, 10);
        }
        bool ok = digits > 0;
        if (ok && at(t, 'e', 'E')) {
            integral = false;
            take(t);
            if (at(t, '+', '-')) take(t);
            // Once the "e" is taken it cannot be returned, so "1e" or "1e+" fails the field
            // instead of yielding 1.
            ok = take_digits(t, 10) > 0;
        }
        finish(t);
        if (!ok) return false;
        if (suppress) return true;
        // %N chooses by spelling, not value: "42" goes out as an int, while "42.0" and "42e0" go
        // out as floating numbers.
        if (conv == 'N' && integral) {
            out->put_int(int32_t(integer_of(t, sign, 10)));
            return true;
        }
        double v = to_double(t.text, t.length);
        if (size == 'l' || size == 'L') out->put_double(v);
        else out->put_float(float(v));
        return true;
    }

    bool scan_text(uint32_t conv, long width, uint32_t u, const scan_set& set, bool suppress) {
        // At least one unit must match; an empty match fails, with the unit put back for a later
        // scan.
        if (conv == '[' && !set.holds(u)) {
            unread(u);
            return false;
        }
        tool::array<C> text;
        text.push(C(u));
        while (text.size() < width) {
            u = read();
            // Running out of input after the first unit is still a success, so %5c on "abc"
            // delivers three units.
            if (!u) break;
            if ((conv == 's' && is_space(u)) || (conv == '[' && !set.holds(u))) {
                unread(u);
                break;
            }
            text.push(C(u));
        }
        if (suppress) return true;
        // The length is taken before the terminating 0 is added, so it excludes it. The buffer
        // dies on return, so a receiver must copy what it wants to keep.
        uint32_t n = uint32_t(text.size());
        text.push(C(0));
        if constexpr (sizeof(C) == 1) out->put_string(text.head(), n);
        else out->put_wstring(text.head(), n);
        return true;
    }

    scanf_input_stream* in;
    scanf_output_stream* out;
    long consumed = 0;
    int delivered = 0;
};

} // namespace

// Each call starts with fresh counts, so %n is relative to this call; only the pushed-back unit
// carries over, in the stream itself.
int do_scanf(scanf_input_stream* input, scanf_output_stream* output, const char* format) {
    return scanner<char>(input, output).run(format);
}

int do_w_scanf(scanf_input_stream* input, scanf_output_stream* output, const char16_t* format) {
    return scanner<char16_t>(input, output).run(format);
}
