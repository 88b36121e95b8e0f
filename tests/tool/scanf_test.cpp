/*
 * Runs formats against inputs through a pair of test streams: one hands out text unit by unit, the
 * other logs each value the scanner delivers along with the type it was delivered as. The scanner
 * must read one unit too many to see where a field ends, and it leaves that unit in the input
 * stream's pending member. The tests therefore check the pending unit as well as the result and
 * the deliveries.
 */
#include <gtest/gtest.h>
#include <string>
#include "tool/scanf.h"

namespace {

template <typename C> class text_input : public scanf_input_stream {
public:
    explicit text_input(std::basic_string<C> s) : text(std::move(s)) {}
    // Units pass through the unsigned type, so the byte 0xC3 arrives as 195 and not as a negative
    // number.
    bool get(int* unit) override {
        if (at >= text.size()) return false;
        *unit = int(std::make_unsigned_t<C>(text[at++]));
        return true;
    }
    std::basic_string<C> text;
    size_t at = 0;
};

// Records every delivery as "kind:value", joined by spaces.
class recorder : public scanf_output_stream {
public:
    bool put_short(int16_t v) override { return add("short", std::to_string(v)); }
    bool put_ushort(uint16_t v) override { return add("ushort", std::to_string(v)); }
    bool put_int(int32_t v) override { return add("int", std::to_string(v)); }
    bool put_uint(uint32_t v) override { return add("uint", std::to_string(v)); }
    bool put_long(int64_t v) override { return add("long", std::to_string(v)); }
    bool put_ulong(uint64_t v) override { return add("ulong", std::to_string(v)); }
    bool put_float(float v) override { return add("float", number(v)); }
    bool put_double(double v) override { return add("double", number(v)); }
    // The length excludes the terminator, yet the scanner must supply one, so t[n] is read on
    // purpose. Units outside ASCII are logged as '#'.
    bool put_wstring(const char16_t* t, uint32_t n) override {
        EXPECT_EQ(t[n], 0);
        std::string s;
        for (uint32_t i = 0; i < n; ++i) s += t[i] < 128 ? char(t[i]) : '#';
        return add("wstr", "'" + s + "'");
    }
    bool put_string(const char* t, uint32_t n) override {
        EXPECT_EQ(t[n], 0);
        return add("str", "'" + std::string(t, n) + "'");
    }
    static std::string number(double v) {
        char b[32];
        snprintf(b, sizeof b, "%g", v);
        return b;
    }
    bool add(const char* kind, const std::string& v) {
        if (!out.empty()) out += ' ';
        out += std::string(kind) + ":" + v;
        return true;
    }
    std::string out;
};

// "result|deliveries|pending unit" for the UTF-16 scanner.
std::string wscan(const char16_t* format, const char16_t* input) {
    text_input<char16_t> in(input);
    recorder out;
    int n = do_w_scanf(&in, &out, format);
    std::string pending = in.pending ? std::string(1, in.pending < 128 ? char(in.pending) : '#') : "";
    return std::to_string(n) + "|" + out.out + "|" + pending;
}

} // namespace

TEST(scanf, conversions) {
    // A sign is accepted even where the value is delivered unsigned, so -12 arrives as 4294967284,
    // and %hd cuts 65537 down to 1. With %i a leading zero selects octal, so "09" yields 0 and
    // leaves the 9 pending. %n delivers the units consumed so far without adding to the result:
    // "abc" and three spaces make 6, and the pending x is not counted. A starred conversion
    // consumes its field but is neither delivered nor counted. In a set, a leading "]" is a
    // member, and the reversed range z-a stands for its three characters.
    static const struct {
        const char16_t* format;
        const char16_t* input;
        const char* result;
    } cases[] = {
        {u"%d", u"  42abc", "1|uint:42|a"},
        {u"%d%d", u"1 -", "1|uint:1|"},
        {u"%i", u"0x1f", "1|uint:31|"},
        {u"%i", u"017", "1|uint:15|"},
        {u"%i", u"09", "1|uint:0|9"},
        {u"%i", u"-12", "1|uint:4294967284|"},
        {u"%x", u"0xg", "1|uint:0|g"},
        {u"%u", u"-5", "1|uint:4294967291|"},
        {u"%x", u"+ff", "1|uint:255|"},
        {u"%o %b", u"17 101", "2|uint:15 uint:5|"},
        {u"%3d%d", u"12345", "2|uint:123 uint:45|"},
        {u"%hd %ld", u"65537 -2", "2|ushort:1 ulong:18446744073709551614|"},
        {u"%5s", u"hello world", "1|wstr:'hello'|"},
        {u"%s%s", u"ab  cd", "2|wstr:'ab' wstr:'cd'|"},
        {u"%c", u" x", "1|wstr:' '|"},
        {u"%3c", u"ab", "1|wstr:'ab'|"},
        {u"%[a-c]", u"abcd", "1|wstr:'abc'|d"},
        {u"%[^,]", u"a b,c", "1|wstr:'a b'|,"},
        {u"%[]a]", u"a]]b", "1|wstr:'a]]'|b"},
        {u"%[z-a]", u"-az", "1|wstr:'-az'|"},
        {u"%[a-c]", u"xa", "0||x"},
        {u"%f", u"1e ", "0|| "},
        {u"%f", u"5.", "1|float:5|"},
        {u"%lf", u"3.25", "1|double:3.25|"},
        {u"%f", u"-.5e+2x", "1|float:-50|x"},
        {u"%f", u".", "0||"},
        {u"%N", u"42", "1|int:42|"},
        {u"%N", u"4.5", "1|float:4.5|"},
        {u"%lN", u"4.5", "1|double:4.5|"},
        {u"%lld", u"1", "0||"},
        {u"%0d", u"1", "0||"},
        {u"%p", u"1", "0||"},
        {u"%%", u"x", "0||x"},
        {u"%%%d", u"%7", "1|uint:7|"},
        {u"abc %n", u"abc   x", "0|int:6|x"},
        {u"%*d %d %hn", u"1 2", "1|uint:2 short:3|"},
        {u"a%d", u"b1", "0||b"},
        {u"", u"1", "0||"},
        {u"x %d", u"x  ", "0||"},
    };
    for (auto& c : cases) {
        std::u16string f(c.format);
        EXPECT_EQ(wscan(c.format, c.input), c.result) << std::string(f.begin(), f.end());
    }
}

// Units from 256 up are members only of sets that name them.
TEST(scanf, wide_units_in_sets) {
    // An excluding set accepts wide units, since they are not among those it names.
    EXPECT_EQ(wscan(u"%[^,]", u"\u20AC\u4E00,x"), "1|wstr:'##'|,");
    // The low byte of 0x161 is 0x61, the letter a, so a lookup that cut units to a byte would
    // wrongly accept it.
    EXPECT_EQ(wscan(u"%[a-z]", u"a\u0161b"), "1|wstr:'a'|#");
    EXPECT_EQ(wscan(u"%[\u03B1-\u03C9a]", u"\u03B2a\u0100"), "1|wstr:'#a'|#");
}

TEST(scanf, pending_unit_carries_to_the_next_scan) {
    text_input<char> in("12ab");
    recorder out;
    EXPECT_EQ(do_scanf(&in, &out, "%d"), 1);
    // The a was read to find the end of the number. The next scan on the same stream must start
    // with it, or the string would come out as "b".
    EXPECT_EQ(in.pending, uint32_t('a'));
    EXPECT_EQ(do_scanf(&in, &out, "%s"), 1);
    EXPECT_EQ(out.out, "uint:12 str:'ab'");
}

TEST(scanf, eight_bit_scanner) {
    text_input<char> in("7 \xC3\xA9t\xC3\xA9 0x10");
    recorder out;
    // Bytes from 0x80 up belong to the excluding set too, so UTF-8 text passes through unchanged,
    // byte by byte.
    EXPECT_EQ(do_scanf(&in, &out, "%d %[^ ] %i"), 3);
    EXPECT_EQ(out.out, "uint:7 str:'\xC3\xA9t\xC3\xA9' uint:16");
}
