/*
 * Turns short source texts into a printed list of token codes and texts and compares it with the
 * expected list. The input stream returns zero at its end, for which the scanner returns token 0,
 * and that stops the loops. Further tests cover the positions given to the callbacks and the
 * separate entry point for colors.
 */
#include <gtest/gtest.h>
#include <string>
#include "tool/source_scanner.h"

using namespace tool;

namespace {
class text_source : public instream<char16_t> {
public:
    explicit text_source(std::u16string s) : instream<char16_t>(string("test")), text(std::move(s)) {}
    // The position counts units handed out, which the callback test uses to work out where tokens
    // lie.
    char16_t get_char() override { return at < text.size() ? text[at++] : 0; }
    std::u16string text;
    size_t at = 0;
};

std::string narrow(const array<char16_t>& a) {
    std::string s;
    for (char16_t c : a) s += c < 128 ? char(c) : '#';
    return s;
}

// Every token as "code:text", then "0".
std::string scan(std::u16string src, bool dash = false) {
    text_source in(std::move(src));
    source_scanner sc(&in);
    sc.names_with_dash = dash;
    std::string out;
    for (;;) {
        int t = sc.get_token();
        if (t == 0) return out + "0";
        out += std::to_string(t) + ":" + narrow(sc.text) + " ";
    }
}
} // namespace

TEST(source_scanner, tokens) {
    // Single characters such as "<" come back as their own code, here 60. An e after digits is an
    // exponent when a number follows, so "1e-2" is a number while "2em" carries a unit. A second
    // dot ends a number, as in "1.2.3".
    static const struct {
        const char16_t* src;
        const char* tokens;
    } cases[] = {
        {u"a+=b", "260:a 262:+= 260:b 0"},
        {u"x<y", "260:x 60: 260:y 0"},
        {u"12px 1.5e3 0x1F 0.5", "257:12px 256:1.5e3 256:0x1F 256:0.5 0"},
        {u"1.2.3", "256:1.2 262:. 256:3 0"},
        {u"2em 1e-2 1e2px", "257:2em 256:1e-2 257:1e2px 0"},
        {u"#main-menu a-b", "260:#main-menu 260:a 262:- 260:b 0"},
        {u"\"a\\tb\" 'c\\'d'", "259:a\tb 259:c'd 0"},
        {u"\"ab\ncd", "265:ab 260:cd 0"},
        {u"\"ab", "259:ab 0"},
        {u"// note\nx", "261: 260:x 0"},
        {u"a/*b*/c/d/=e", "260:a 261: 260:c 262:/ 260:d 262:/= 260:e 0"},
        {u"f(x, $y, @z, _w)", "260:f 263: 260:x 44: 260:$y 44: 260:@z 44: 260:_w 264: 0"},
        {u"caf\u00E9 \u00E9t\u00E9", "260:caf# 260:#t# 0"},
        {u"a\uFFFFb", "260:a 266: 260:b 0"},
        {u"// x\uFFFFb", "261: 260:b 0"}, // a line comment consumes the section end
        {u"/* x\uFFFFb", "261: 266: 260:b 0"},
    };
    for (auto& c : cases) {
        std::u16string s(c.src);
        EXPECT_EQ(scan(s), c.tokens) << std::string(s.begin(), s.end());
    }
    EXPECT_EQ(scan(u"a-b", true), "260:a-b 0");
}

TEST(source_scanner, token_positions_through_callbacks) {
    text_source in(u"ab  (c");
    source_scanner sc(&in);
    std::string log;
    // The argument is an offset from the current read position, which corrects for units the
    // scanner has already read ahead.
    sc.on_token_start = [&](int d) { log += "s" + std::to_string(int(in.at) + d) + " "; };
    sc.on_token_end = [&](int d) { log += "e" + std::to_string(int(in.at) + d) + " "; };
    while (sc.get_token()) {
    }
    // The last e6 has no matching start: reaching the end of input reports an end as well.
    EXPECT_EQ(log, "s0 e2 s4 e5 s5 e6 e6 ");
}

TEST(source_scanner, colors) {
    text_source in(u"#12abcdef");
    source_scanner sc(&in);
    // The caller reads the "#" itself and passes it in. A color takes at most six digits, so "ef"
    // stays for the next token although both are hex digits.
    EXPECT_EQ(sc.scan_color(in.get_char()), source_scanner::T_COLOR);
    EXPECT_EQ(narrow(sc.text), "12abcd");
    EXPECT_EQ(sc.get_token(), source_scanner::T_NAME);
    EXPECT_EQ(narrow(sc.text), "ef");
}
