/*
 * Pins down the formatter's results, including where they depart from the C library. Small
 * variadic helpers run a format through the narrow or wide entry and also compare the returned
 * count with the text's length. The tests then go from buffer handling and parsing of the format
 * to integers, floating point, strings and conversion between character widths. The last ones
 * cover the entries that allocate, write to a stream or fill a string object.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include "tool/printf.h"
#include "tool/string.h"

using namespace tool;

namespace {

// The output must fit 1023 characters and hold no zero byte, or the count check fails.
std::string f8(const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    long long n = do_vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    EXPECT_EQ(size_t(n), std::char_traits<char>::length(buf)) << fmt;
    return buf;
}

std::u16string f16(const char16_t* fmt, ...) {
    char16_t buf[1024];
    va_list args;
    va_start(args, fmt);
    // The size is given in units, not bytes.
    long long n = do_w_vsnprintf(buf, 1024, fmt, args);
    va_end(args);
    EXPECT_EQ(size_t(n), std::char_traits<char16_t>::length(buf));
    return buf;
}

const double not_a_number = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

} // namespace

TEST(printf, buffer_is_cut_but_count_is_whole) {
    char buf[8] = "zzzzzzz";
    // Size 4 leaves room for three characters and the terminator, while the result counts all six.
    EXPECT_EQ(do_snprintf(buf, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(do_snprintf(buf, 0, "abcdef"), 6);
    EXPECT_STREQ(buf, "abc"); // size 0 stores nothing, not even a terminator
    // A null buffer with size 0 just measures the text.
    EXPECT_EQ(do_snprintf(nullptr, 0, "%d", 12345), 5);

    int at = 0;
    EXPECT_EQ(do_snprintf(buf, 2, "abcd%nxy", &at), 6);
    EXPECT_EQ(at, 4); // counts units past the end of the buffer too

    char16_t w[4];
    EXPECT_EQ(do_w_snprintf(w, 4, u"%s", u"abcdef"), 6);
    EXPECT_EQ(std::u16string(w), u"abc");

    char big[16];
    EXPECT_EQ(do_sprintf(big, "%d%s", 42, "x"), 3);
    EXPECT_STREQ(big, "42x");
}

TEST(printf, format_walk) {
    EXPECT_EQ(f8("%%"), "%");
    // Width and minus have no effect on a percent sign.
    EXPECT_EQ(f8("%5%|%-5%"), "%|%");
    EXPECT_EQ(f8("ab%"), "ab");    // cut short by the end: nothing
    EXPECT_EQ(f8("ab%05."), "ab"); // also after flags, width and point
    EXPECT_EQ(f8("%zu", 7u), "u"); // z is no modifier: an unknown conversion, then the text u
    EXPECT_EQ(f8("[%F]", 1.0), "[]");
    // After %w the next character is swallowed with it, so the d neither prints nor takes an
    // argument.
    EXPECT_EQ(f8("%wdX"), "X");
    EXPECT_EQ(f8("%w"), "");
    EXPECT_EQ(f8("%*d|%-*d|", 4, 7, 3, 8), "   7|8  |");
    EXPECT_EQ(f8("%*d", -4, 7), "7"); // a negative width is no width
    EXPECT_EQ(f8("%.*d", 3, 7), "007");
    EXPECT_EQ(f8("\xC3\xA9=%d", 1), "\xC3\xA9=1"); // bytes above 0x7F pass through
}

TEST(printf, integers) {
    EXPECT_EQ(f8("%-05d", 42), "00042"); // zero wins over minus
    EXPECT_EQ(f8("%05d", -42), "-0042");
    // The plus flag applies to signed conversions only; %+u prints no sign.
    EXPECT_EQ(f8("%+d|% d|%+u", 5, 5, 5u), "+5| 5|5");
    // The precision makes 007 first, then the width pads that to five.
    EXPECT_EQ(f8("%5.3d|%-6d|", 7, -3), "  007|-3    |");
    // Precision 0 still prints the digit of a zero, where the C library prints nothing.
    EXPECT_EQ(f8("%.0d|%d", 0, 0), "0|0");
    // The # flag adds no prefix in hex or octal.
    EXPECT_EQ(f8("%x|%#x|%X|%o|%#o", -1, 255, 255, 8, 8), "ffffffff|ff|FF|10|10");
    // %hu keeps the low 16 bits, 70000 - 65536 = 4464, but %hd prints the whole int.
    EXPECT_EQ(f8("%hu|%hd", 70000, 70000), "4464|70000");
    EXPECT_EQ(f8("%llu", UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(f8("%lld|%ld", INT64_MIN, -5L), "-9223372036854775808|-5");
    // 64 bits make 21 groups of three and one bit over: a 1 and 21 sevens, the longest integer
    // text here.
    EXPECT_EQ(f8("%llo", UINT64_MAX), "1777777777777777777777");
    // The magnitude of this value does not fit an int, so a plain negation would overflow.
    EXPECT_EQ(f8("%d", INT32_MIN), "-2147483648");
    // Pointers print as bare hex, without 0x, and accept the plus flag.
    EXPECT_EQ(f8("%p|%+p", (void*)0x1f, (void*)0x1f), "1f|+1f");
}

TEST(printf, floating_point_is_fixed) {
    // Halves round away from zero: 2.5 gives 3 and 0.5 gives 1, where rounding to even would give
    // 2 and 0.
    EXPECT_EQ(f8("%.0f|%.0f|%.0f", 2.5, 0.5, 0.4), "3|1|0");
    EXPECT_EQ(f8("%.f", 2.5), "2.500000"); // a point alone is no precision
    // %e and %E print like %f, without an exponent.
    EXPECT_EQ(f8("%f|%e|%E", 1.5, 1234.5, 1e20), "1.500000|1234.500000|100000000000000000000.000000");
    // Sixteen decimals come out although twenty were asked for.
    EXPECT_EQ(f8("%.20f", 0.5), "0.5000000000000000");
    // A carry may add a digit in front, 9.999 to 10.00. The double nearest 0.95 lies slightly
    // below it, yet it rounds up.
    EXPECT_EQ(f8("%.2f|%.1f", 9.999, 0.95), "10.00|1.0");
    EXPECT_EQ(f8("%.3f", 0.0625), "0.063");
    // %g is the six-decimal form without trailing zeros, so 0.0000001 becomes 0.000000 and then 0.
    EXPECT_EQ(f8("%g|%g|%g|%g|%G", 2.0, 0.1, 0.0000001, 100000.0, 1.25), "2|0.1|0|100000|1.25");
    // 2.000000 has eight characters, so width 10 adds two spaces before the zeros are trimmed.
    EXPECT_EQ(f8("%10g|", 2.0), "  2|"); // the width counts the untrimmed digits
    // Negative zero loses its sign.
    EXPECT_EQ(f8("%f|%f", -0.0, -0.5), "0.000000|-0.500000");
    EXPECT_EQ(f8("%+.1f|% .1f", 1.0, 1.0), "+1.0| 1.0");
    EXPECT_EQ(f8("%8.2f|%-8.2f|", 1.5, 1.5), "    1.50|1.50    |");
    EXPECT_EQ(f8("%08.2f|%08.2f", 1.5, -1.5), "00001.50|-0001.50");
    EXPECT_EQ(f8("%-08.2f|", 1.5), "1.50    |"); // minus wins over zero here
    EXPECT_EQ(f8("%Lf", 1.0), "1.000000");
}

TEST(printf, nan_and_infinity_ignore_the_field) {
    // Each format carries a different flag, width or precision, and none of them may pad or sign
    // the special texts.
    for (const char* fmt : {"%f", "%+010.3f", "%-8g", "% e", "%020G"}) {
        EXPECT_EQ(f8(fmt, not_a_number), "#NAN") << fmt;
        EXPECT_EQ(f8(fmt, inf), "#INF") << fmt;
        EXPECT_EQ(f8(fmt, -inf), "-#INF") << fmt;
    }
    // Beyond what the fixed-point digits hold.
    EXPECT_EQ(f8("%f|%.2f", 1e120, -1e300), "#INF|-#INF");
    // A one and a hundred digits behind it.
    EXPECT_EQ(f8("%.0f", 1e100).size(), 101u);
    EXPECT_EQ(f16(u"%f", not_a_number), u"#NAN");
}

TEST(printf, strings_and_characters) {
    EXPECT_EQ(f8("%s", (const char*)nullptr), "<NULL>");
    // With a width of 5 the precision of 2 does not cut to two characters: five come out. Without
    // the width it does.
    EXPECT_EQ(f8("%5.2s|%.2s", "abcdef", "abcdef"), "abcde|ab");
    EXPECT_EQ(f8("%10s|%-5s|", "abc", "ab"), "       abc|ab   |");
    EXPECT_EQ(f8("%.*s|", -3, "abc"), "|"); // a negative precision prints nothing
    // A precision of exactly -1 counts as none given, unlike other negative values.
    EXPECT_EQ(f8("%.*s|", -1, "abc"), "abc|");
    EXPECT_EQ(f8("%ls", "abc"), "abc");
    // %c takes no padding on either side.
    EXPECT_EQ(f8("%5c|%-3c|", 'A', 'B'), "A|B|");
    // The argument is cut to its low byte, 0xE9.
    EXPECT_EQ(f8("%c", 0x1E9), "\xE9");

    EXPECT_EQ(f16(u"%s|%5s", (const char16_t*)nullptr, u"ab"), u"<NULL>|   ab");
    EXPECT_EQ(f16(u"%c", 0x263A), u"\u263A");
}

TEST(printf, other_width) {
    EXPECT_EQ(f8("%C%C", 0x263A, 'A'), "\xE2\x98\xBA" "A");
    EXPECT_EQ(f8("%S|%S", u"h\u00E9", (const char16_t*)nullptr), "h\xC3\xA9|<NULL>");
    // The two surrogate units join into one character of four UTF-8 bytes.
    EXPECT_EQ(f8("%S", u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(f8("%6S|", u"\u00E9"), "    \xC3\xA9|"); // width in output bytes
    // The precision never cuts a character: all its bytes go out.
    EXPECT_EQ(f8("%.1S|%.2S|%.3S", u"\u00E9\u00E9", u"\u00E9\u00E9", u"\u00E9\u00E9"),
              "\xC3\xA9|\xC3\xA9|\xC3\xA9\xC3\xA9");

    // A lone 200 is no complete UTF-8 character and becomes a question mark; 0x141 is cut to 0x41,
    // the letter A.
    EXPECT_EQ(f16(u"%C|%C|%C", 200, 'A', 0x141), u"?|A|A");
    EXPECT_EQ(f16(u"%5S|%S", "ab", "caf\xC3\xA9"), u"   ab|caf\u00E9");
    EXPECT_EQ(f16(u"%S", (const char*)nullptr), u"<NULL>");
}

TEST(printf, allocating_entries) {
    char* out = nullptr;
    ASSERT_EQ(do_asprintf(&out, "%s-%d", "ab", 12), 5);
    EXPECT_STREQ(out, "ab-12");
    // The buffer belongs to the caller and is released with free.
    std::free(out);

    // For an empty result nothing is allocated and the pointer is not written. The odd address
    // just makes a write visible; it is never read through or freed.
    char* untouched = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(do_asprintf(&untouched, "%s", ""), 0);
    EXPECT_EQ(untouched, reinterpret_cast<char*>(0x1));

    char16_t* w = nullptr;
    std::string long_text(3000, 'x');
    ASSERT_EQ(do_w_asprintf(&w, u"%S!", long_text.c_str()), 3001);
    EXPECT_EQ(std::u16string(w), std::u16string(3000, u'x') + u"!");
    std::free(w);
}

namespace {
// Keeps the low 16 bits of each unit and, if asked, refuses every nth one.
struct collect : printf_output_stream {
    std::u16string got;
    int refuse_every = 0, seen = 0;
    bool put(int unit) override {
        if (refuse_every && ++seen % refuse_every == 0) return false;
        got += char16_t(unit & 0xFFFF);
        return true;
    }
};
long long to_stream(printf_output_stream* s, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    long long n = do_vsprintf_os(s, fmt, args);
    va_end(args);
    return n;
}
} // namespace

TEST(printf, stream_entries) {
    collect c;
    EXPECT_EQ(to_stream(&c, "%s\xC3", "a"), 2);
    ASSERT_EQ(c.got.size(), 2u);
    EXPECT_EQ(c.got[1], char16_t(-61 & 0xFFFF)); // bytes above 0x7F arrive negative

    collect r;
    r.refuse_every = 2;
    // Units 2, 4 and 6 are refused, and formatting goes on after each refusal.
    EXPECT_EQ(to_stream(&r, "abcdef"), 3); // refused units are not counted
    EXPECT_EQ(r.got, u"ace");
}

TEST(printf, string_format_members) {
    string s;
    EXPECT_EQ(s.format("%d-%s", 5, "x"), "5-x");
    s.format("%s", "");
    // An empty result uses the shared empty buffer again instead of its own.
    EXPECT_EQ(s.buffer(), string::null_data());

    ustring u;
    u.format(u"%S:%d", "caf\xC3\xA9", 3);
    EXPECT_EQ(u, u"caf\u00E9:3");

    // Longer than any stack buffer, and fed from the string itself.
    string big(std::string(600, 'a').c_str());
    string shared = big;
    // The arguments point into the string being replaced, so its old buffer must last until the
    // new text is complete: 600 + 1 + 600 units. The copy keeps the old text.
    big.format("%s|%s", big.c_str(), big.c_str());
    EXPECT_EQ(big.length(), 1201u);
    EXPECT_EQ(big[600], '|');
    EXPECT_EQ(shared.length(), 600u);
}
