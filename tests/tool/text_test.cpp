#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <string>
#include "tool/text.h"

using namespace tool;

namespace {
std::string str(const string& s) { return std::string(s.c_str(), s.length()); }
std::u16string str(wchars s) { return std::u16string(s.start ? s.start : u"", s.length); }
} // namespace

TEST(text, roman_numerals) {
    static const struct {
        unsigned n;
        bool upper;
        const char* out;
    } cases[] = {
        {0, false, ""},        {4, false, "iv"},      {9, false, "ix"},         {14, false, "xiv"},
        {40, false, "xl"},     {90, false, "xc"},     {400, false, "cd"},       {900, false, "cm"},
        {1994, false, "mcmxciv"}, {14, true, "XIV"},  {4000, false, "mv_"},     {4000, true, "MV_"},
        {3999999, false, "m_m_m_c_m_x_c_mx_cmxcix"}, {4000000, false, "???"}, {4294967295u, true, "???"},
    };
    for (auto& c : cases) EXPECT_EQ(str(string().roman(c.n, c.upper)), c.out) << c.n;
}

TEST(text, alphabetic_numerals) {
    static const struct {
        unsigned n;
        bool upper;
        const char* out;
    } cases[] = {
        {0, false, ""},   {1, false, "a"},    {26, false, "z"},   {27, false, "aa"},  {28, true, "AB"},
        {52, false, "az"}, {53, false, "ba"}, {702, false, "zz"}, {703, false, "aaa"},
        {4294967295u, false, "mwlqkwu"},
    };
    for (auto& c : cases) EXPECT_EQ(str(string().alpha(c.n, c.upper)), c.out) << c.n;
}

TEST(text, unique_id) {
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        std::string id = str(unique_id());
        ASSERT_EQ(id.size(), 36u);
        for (size_t k = 0; k < id.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) EXPECT_EQ(id[k], '-');
            else EXPECT_TRUE(std::isxdigit((unsigned char)id[k]) && !std::isupper((unsigned char)id[k])) << id;
        }
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(text, parse_uint) {
    static const struct {
        const char16_t* in;
        unsigned radix;
        bool ok;
        unsigned value;
        const char16_t* rest;
    } cases[] = {
        {u"0x1F", 0, true, 31, u""},   {u"017", 0, true, 15, u""},      {u"0", 0, true, 0, u""},
        {u"  42px", 0, true, 42, u"px"}, {u"0xg", 0, true, 0, u"xg"},   {u"09", 0, true, 0, u"9"},
        {u"ff", 16, true, 255, u""},   {u"0XfF;", 16, true, 255, u";"}, {u"129", 2, true, 1, u"29"},
        {u"4294967296", 10, true, 0, u""}, // wraps at 32 bits
        {u"  px", 10, false, 7, u"px"}, {u"", 0, false, 7, u""},        {u"-1", 10, false, 7, u"-1"},
    };
    for (auto& c : cases) {
        wchars s(c.in);
        unsigned v = 7;
        EXPECT_EQ(parse_uint(s, v, c.radix), c.ok) << str(wchars(c.in)).size();
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(str(s), c.rest);
    }
    chars b("  0x10,");
    unsigned v = 0;
    EXPECT_TRUE(parse_uint(b, v, 0));
    EXPECT_EQ(v, 16u);
    EXPECT_EQ(std::string(b.start, b.length), ",");
}

TEST(text, parse_int) {
    static const struct {
        const char16_t* in;
        bool ok;
        int value;
    } cases[] = {
        {u"-  7", true, -7}, {u" -7", false, 0},  {u"+", false, 0},  {u"12abc", true, 12},
        {u"  12", true, 12}, {u"+3", true, 3},    {u"", false, 0},   {u"-2147483648", true, INT32_MIN},
        {u"x1", false, 0},
    };
    for (auto& c : cases) {
        int v = 0;
        EXPECT_EQ(parse_int(c.in, v), c.ok) << int(c.in[0]);
        EXPECT_EQ(v, c.value);
    }
    int v = 5;
    EXPECT_FALSE(parse_int(nullptr, v));
    EXPECT_EQ(v, 5);
}

TEST(text, to_double) {
    static const struct {
        const char16_t* in;
        double value;
        const char16_t* rest;
    } cases[] = {
        {u"  -1.5e3", -1500, u""},  {u"5.", 5, u""},           {u"1..5", 1, u"..5"},
        {u"1e", 1, u"e"},           {u"1e-", 1, u"-"},         {u".5", 0.5, u""},
        {u"0.1", 0.1, u""},         {u"+2.5E+2x", 250, u"x"},  {u"1.x", 1, u"x"},
        {u"007", 7, u""},           {u"0.000001e6", 1, u""},   {u"1e-2000", 0, u""},
        {u"1e2000", HUGE_VAL, u""}, {u"-1e400", -HUGE_VAL, u""}, {u"1e-320", 1e-320, u""},
        {u"1.7976931348623157e308", 1.7976931348623157e308, u""},
        {u"abc", -9, u"abc"},       {u" -x", -9, u"x"},        {u".", -9, u"."},
        {u"", -9, u""},
    };
    for (auto& c : cases) {
        wchars s(c.in);
        EXPECT_EQ(to_double(s, -9.0), c.value) << str(wchars(c.in)).size();
        EXPECT_EQ(str(s), c.rest);
    }
    wchars s(u"-0");
    EXPECT_TRUE(std::signbit(to_double(s, 1.0)));
    s = wchars(u"-1e-999");
    EXPECT_TRUE(std::signbit(to_double(s, 1.0)));

    // More digits than any double needs still round right.
    std::u16string many = u"0." + std::u16string(900, u'3') + u"e1";
    s = wchars(many.c_str());
    EXPECT_EQ(to_double(s, 0), 3.3333333333333335);
    chars b("2.5kg");
    EXPECT_EQ(to_double(b, 0), 2.5);
    EXPECT_EQ(std::string(b.start, b.length), "kg");
}

TEST(text, number_text) {
    EXPECT_EQ(str(number_wstr(2, u"px", 1.5)), u"1.50px");
    EXPECT_EQ(str(number_wstr(0, u"", -2.5)), u"-3");
    number_wstr long_one(16, std::u16string(80, u'x').c_str(), 1e50);
    EXPECT_EQ(long_one.length, 63u);
    EXPECT_EQ(long_one.buffer[63], 0);

    static const struct {
        int value, radix, min;
        const char* out;
    } cases[] = {
        {INT32_MIN, 10, 0, "-2147483648"}, {0, 10, 0, "0"},          {255, 16, 0, "ff"},
        {1234, 10, 8, "00001234"},          {-42, 10, 5, "-00042"},   {35, 36, 0, "z"},
        {-1, 2, 0, "-1"},                   {INT32_MIN, 2, 0, "-10000000000000000000000000000000"},
        {5, 10, 1000, "00000000000000000000000000000005"}, // the minimum is clamped to the buffer
        {1, 1, 0, ""},                      {1, 37, 0, ""},
    };
    for (auto& c : cases) {
        int_to_chars a(c.value, c.radix, c.min);
        EXPECT_STREQ(a.buffer, c.out);
        EXPECT_EQ(std::string(a.start ? a.start : "", a.length), c.out);
        int_to_wchars w(c.value, c.radix, c.min);
        EXPECT_EQ(str(w), string(c.out).length() ? str(ustring(chars(c.out))) : u"");
        if (!*c.out) {
            EXPECT_EQ(a.start, nullptr);
        }
    }
    int_to_chars a(-7, 10, 3, ' ');
    int_to_chars copy = a;
    EXPECT_EQ(copy.start, copy.buffer); // a copy reads its own buffer
    EXPECT_STREQ(copy.buffer, "-  7");
}

TEST(text, slice_cursor) {
    chars text("a,b;;c");
    slice_cursor<char> cur(text, chars(",;"));
    std::string fields;
    while (!cur.at_end()) {
        const char* from = cur.position();
        const char* sep = cur.next_separator();
        fields += std::string(from, sep) + "|";
    }
    EXPECT_EQ(fields, "a|b||c|");
    EXPECT_EQ(cur.next_separator(), text.end());
}
