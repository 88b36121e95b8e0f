#include <gtest/gtest.h>
#include "tool/string.h"
#include "tool/unicode.h"

using namespace tool;

TEST(unicode, case_mapping) {
    static const struct {
        unsigned cp, lower, upper, title;
    } cases[] = {
        {'A', 'a', 'A', 'A'},
        {'a', 'a', 'A', 'A'},
        {'1', '1', '1', '1'},
        {0x01C4, 0x01C6, 0x01C4, 0x01C5}, // DŽ: three cases
        {0x01C5, 0x01C6, 0x01C4, 0x01C5},
        {0x01C6, 0x01C6, 0x01C4, 0x01C5},
        {0x00DF, 0x00DF, 0x00DF, 0x00DF}, // sharp s has no one-to-one upper case
        {0x0130, 0x0069, 0x0130, 0x0130}, // dotted capital I
        {0x0131, 0x0131, 0x0049, 0x0049}, // dotless small i
        {0x00C9, 0x00E9, 0x00C9, 0x00C9},
        {0x0416, 0x0436, 0x0416, 0x0416},
        {0x03C2, 0x03C2, 0x03A3, 0x03A3}, // final sigma
        {0x10400, 0x10428, 0x10400, 0x10400},
        {0x4E00, 0x4E00, 0x4E00, 0x4E00},
        {0xD800, 0xD800, 0xD800, 0xD800},
        {0x110041, 0x110041, 0x110041, 0x110041}, // beyond Unicode
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (auto& c : cases) {
        EXPECT_EQ(uctolower(c.cp), c.lower) << std::hex << c.cp;
        EXPECT_EQ(uctoupper(c.cp), c.upper) << std::hex << c.cp;
        EXPECT_EQ(uctotitle(c.cp), c.title) << std::hex << c.cp;
    }
}

TEST(unicode, properties) {
    EXPECT_TRUE(ucisprop(' ', 1u << UC_ZS, 0));
    EXPECT_FALSE(ucisprop(' ', 0, 0));
    EXPECT_FALSE(ucisprop('\t', 1u << UC_ZS, 0)); // tab is a control, not a space separator

    unsigned out1 = 1, out2 = 1;
    EXPECT_TRUE(ucprops('7', 0x8 | 0x40000000, 0, &out1, &out2));
    EXPECT_EQ(out1, 0x40000008u); // Nd and EN
    EXPECT_EQ(out2, 0u);

    static const struct {
        unsigned cp;
        uc_property p;
        bool has;
    } cases[] = {
        {'A', UC_LU, true},         {'a', UC_LL, true},         {'a', UC_LU, false},
        {0x01C5, UC_LT, true},      {0x05D0, UC_BIDI_R, true},  {0x0627, UC_BIDI_AL, true},
        {0x0661, UC_BIDI_AN, true}, {0x00C0, UC_DECOMPOSABLE, true}, {0x00A0, UC_DECOMPOSABLE, false},
        {0x00AB, UC_PI, true},      {0x00BB, UC_PF, true},      {0xE000, UC_CO, true},
        {0x10FFFD, UC_CO, true},    {0x1F600, UC_ABOVE_BMP, true}, {0xFFFF, UC_ABOVE_BMP, false},
        {0x9FA5, UC_LO, true},      {0x20000, UC_LO, true},     {0x0378, UC_ASSIGNED, false},
        {'x', UC_ASSIGNED, true},   {0x0378, UC_CN, false},     {'x', UC_CASED_LETTER, true},
        {0x05D0, UC_CASED_LETTER, false}, {0x300, UC_MN, true}, {'\n', UC_BIDI_B, true},
        {0x110000, UC_ABOVE_BMP, false}, {0x110000, UC_ASSIGNED, false},
    };
    for (auto& c : cases) {
        unsigned m1 = c.p < 32 ? 1u << c.p : 0, m2 = c.p < 32 ? 0 : 1u << (c.p - 32);
        EXPECT_EQ(ucisprop(c.cp, m1, m2), c.has) << std::hex << c.cp << " property " << std::dec << c.p;
    }
    // Bits past the last property select nothing.
    EXPECT_FALSE(ucprops('A', 0, 0xFFF80000u));
}

TEST(unicode, writing_script) {
    static const struct {
        unsigned cp;
        WRITING_SCRIPT script;
    } cases[] = {
        {'A', WS_OTHER},     {0x0416, WS_CYRILLIC}, {0x05D0, WS_HEBREW}, {0x0627, WS_ARABIC},
        {0xAC00, WS_HANGUL}, {0xFFDC, WS_HANGUL},   {0xFFDD, WS_OTHER},  {0x1F600, WS_SYMBOLS},
        {0x25FB, WS_SYMBOLS}, {0x25FA, WS_OTHER},   {0x3042, WS_KANA},   {0xFF65, WS_KANA},
        {0xFF64, WS_HAN},    {0x4E00, WS_HAN},      {0x2FA1F, WS_HAN},   {0x2FA20, WS_OTHER},
        {0x110000, WS_OTHER},
    };
    for (auto& c : cases) EXPECT_EQ(writing_script(c.cp), c.script) << std::hex << c.cp;
}

TEST(unicode, strings_ignoring_case) {
    EXPECT_LT(compare_strings(wchars(u"abc"), wchars(u"ABD"), true), 0);
    EXPECT_EQ(compare_strings(wchars(u"ab"), wchars(u"abc"), true), -1);
    EXPECT_EQ(compare_strings(wchars(u"\u0416\u0416"), wchars(u"\u0436\u0436"), true), 0);
    EXPECT_TRUE(equal_ignore_case(wchars(u"\u00C9t\u00C9"), wchars(u"\u00E9T\u00E9")));
    EXPECT_FALSE(equal_ignore_case(wchars(u"\u00DF"), wchars(u"SS")));

    ustring s(u"\u00C9cole \u0416 \U00010400");
    ustring shared = s;
    s.to_lower();
    EXPECT_EQ(s, u"\u00E9cole \u0436 \U00010400"); // units one by one: surrogates stay
    EXPECT_EQ(shared, u"\u00C9cole \u0416 \U00010400");
    s.to_upper();
    EXPECT_EQ(s, u"\u00C9COLE \u0416 \U00010400");
}
