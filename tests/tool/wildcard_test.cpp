#include <gtest/gtest.h>
#include "tool/wildcard.h"

using namespace tool;

TEST(wildcard_match, patterns) {
    static const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"*.png", "a.png", true},
        {"*.png", ".png", true},
        {"*.png", "a.png.bak", false},
        {"*.png", "a.p.png", true}, // the star gives back text until the tail fits
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"#x", "7x", true},
        {"#x", "ax", false},
        {"[a-c]x", "bx", true},
        {"[^a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"*[0-9]", "a1", true},
        {"[-a]", "-", true},
        {"[c-a]", "b", false}, // a reversed range takes nothing
        {"[\\]]", "]", true},
        {"[a-]", "-", true},
        {"[]", "[]", true}, // no set: both brackets stand for themselves
        {"[abc", "b", true}, // the pattern's end closes the set
        {"\\*", "*", true}, // an escaped star is a plain star
        {"\\*", "ab", false},
        {"a\\?", "ab", false},
        {"rgb(*,*,*)", "rgb(1,2,3,4)", true}, // stars run over commas
        {"*", "", true},
        {"**", "abc", true},
        {"", "", true},
        {"", "a", false},
        {"abc", "ABC", false},
        {"ab*", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcard_match(chars(c.text), c.pattern), c.matches ? 0 : -1) << c.pattern << " / " << c.text;
        // The UTF-16 matcher follows the same rules.
        std::u16string p(c.pattern, c.pattern + strlen(c.pattern)), t(c.text, c.text + strlen(c.text));
        EXPECT_EQ(wildcard_match(wchars(t.c_str()), p.c_str()), c.matches ? 0 : -1) << c.pattern << " / " << c.text;
    }
}

TEST(wildcard_match, text_ends_at_zero_and_wide_sets) {
    EXPECT_EQ(wildcard_match(chars("ab\0cd", 5), "ab"), 0);
    EXPECT_EQ(wildcard_match(chars("ab"), nullptr), -1);
    EXPECT_EQ(wildcard_match(chars("\xE9"), "[\x80-\xFF]"), 0); // bytes above 0x7F sort high
    EXPECT_EQ(wildcard_match(chars("a"), "[\x80-\xFF]"), -1);
    EXPECT_EQ(wildcard_match(wchars(u"\u4e2d.txt"), u"[\u4e00-\u9fff].txt"), 0);
    EXPECT_EQ(wildcard_match(wchars(u"\u4e2d.txt"), u"[^\u4e00-\u9fff].txt"), -1);
}

TEST(wildcard_charset, parse_leaves_the_cursor_after_the_set) {
    const char* pattern = "^a-cx]rest";
    const char* p = pattern;
    wildcard_charset<char> set;
    set.parse(p);
    EXPECT_STREQ(p, "rest");
    EXPECT_FALSE(set.has('b'));
    EXPECT_FALSE(set.has('x'));
    EXPECT_TRUE(set.has('d'));
    EXPECT_TRUE(set.has(char(0xE9)));
}
