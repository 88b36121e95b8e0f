#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "tool/tokenizer.h"

using namespace tool;

namespace {
// Every token as "word:text", "sep:c" or "str:text", then "end".
std::string tokens(tokenz& tz) {
    std::string out;
    for (;;) {
        int t = tz.token();
        if (!out.empty()) out += ' ';
        if (t == tokenz::TT_END) return out + "end";
        string v = tz.token_value();
        if (t == tokenz::TT_SEPARATOR) out += std::string("sep:") + tz.get_break_char();
        else out += (t == tokenz::TT_WORD ? "word:" : "str:") + std::string(v.c_str());
    }
}
std::string tokens(const char* text, tokenz::cvt_flag cvt = tokenz::cvt_keep) {
    tokenz tz(text, strlen(text), cvt);
    return tokens(tz);
}
} // namespace

TEST(tokenizer, default_sets) {
    static const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"a = \"b c\", d", "word:a sep:= str:b c sep:, word:d end"},
        {"ab\"c\"", "word:ab str:c end"},
        {"x \"abc", "word:x word:abc end"},
        {"'it\"s';x\n", "str:it\"s sep:; word:x sep:\n end"},
        {"  \t", "end"},
        {"", "end"},
    };
    for (auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
    EXPECT_EQ(tokens("Ab 'Cd'", tokenz::cvt_upper), "word:AB str:CD end");
    EXPECT_EQ(tokens("Ab 'Cd", tokenz::cvt_lower), "word:ab word:Cd end"); // unterminated: kept
}

TEST(tokenizer, break_char_push_back_and_escape) {
    const char* text = "ab\"c\" d";
    tokenz tz(text, text + strlen(text));
    EXPECT_EQ(tz.token(), tokenz::TT_WORD);
    EXPECT_EQ(tz.get_break_char(), '"');
    tz.push_back();
    EXPECT_EQ(tz.token(), tokenz::TT_WORD);
    EXPECT_TRUE(tz.token_value() == "ab");
    EXPECT_EQ(tz.token(), tokenz::TT_STRING);
    EXPECT_EQ(tz.get_quote_char(), '"');

    const char* esc = "a\\,b,c";
    tokenz e(esc, strlen(esc));
    e.set_escape_char('\\');
    EXPECT_EQ(tokens(e), "word:a,b sep:, word:c end");

    EXPECT_EQ(tokenz::sindex('=', ",;=\n"), 2);
    EXPECT_EQ(tokenz::sindex('x', ",;=\n"), -1);
    EXPECT_EQ(tokenz::sindex(0, ",;"), -1);
}

TEST(tokenizer, comments_when_enabled) {
    const char* text = "a // x y\nb /* c */ d";
    tokenz tz(text, strlen(text));
    tz.set_white_chars(" \t\r\n");
    tz.set_break_chars(",");
    EXPECT_EQ(tokens(tz), "word:a word:// word:x word:y word:b word:/* word:c word:*/ word:d end");
    tokenz on(text, strlen(text));
    on.set_white_chars(" \t\r\n");
    on.set_break_chars(",");
    on.set_comments(true, true);
    EXPECT_EQ(tokens(on), "word:a word:b word:d end");
}

TEST(tokenizer, style_definitions) {
    static const struct {
        const char* text;
        bool ok;
        const char* name;
        const char* pairs;
    } cases[] = {
        {"box { margin: 1 2; color: red }", true, "box", "margin=12;color=red;"},
        {"b{a:'x y' z;;a:q}", true, "b", "a=q;"},
        {"box { margin 1 }", false, "box", ""},
        {"box { margin: 1; color: }", false, "box", "margin=1;"},
        {"box { margin: 1", false, "box", "margin=1;"},
        {"{ a: 1 }", false, "", ""},
        {"box a: 1 }", false, "box", ""},
    };
    for (auto& c : cases) {
        style_parser p(c.text, strlen(c.text));
        string name;
        dictionary<string, string> table;
        EXPECT_EQ(p.parse_style_def(name, table), c.ok) << c.text;
        EXPECT_STREQ(name.c_str(), c.name) << c.text;
        std::string pairs;
        for (auto& it : table) pairs += std::string(it.key.c_str()) + "=" + it.value.c_str() + ";";
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
}

TEST(tokenizer, named_values) {
    dictionary<string, ustring> w;
    EXPECT_TRUE(parse_named_values(wchars(u"color: red; size : 12px"), w));
    ASSERT_EQ(w.size(), 2);
    EXPECT_TRUE(w[string("color")] == u"red");
    EXPECT_TRUE(w[string("size")] == u"12px");

    dictionary<string, ustring> none;
    EXPECT_FALSE(parse_named_values(wchars(u"color red"), none));
    EXPECT_TRUE(none.is_empty());

    dictionary<string, ustring> q;
    EXPECT_TRUE(parse_named_values(wchars(u"font: 'a b' x: \u00E9t\u00E9"), q));
    EXPECT_TRUE(q[string("font")] == u"a b");
    EXPECT_TRUE(q[string("x")] == u"\u00E9t\u00E9");

    dictionary<string, string> n;
    EXPECT_FALSE(parse_named_values(chars("a: 1; b: 'x y'"), n)); // no quotes in 8-bit text
    EXPECT_TRUE(n[string("a")] == "1");
    EXPECT_TRUE(n[string("b")] == "'x");
    dictionary<string, string> m;
    EXPECT_TRUE(parse_named_values(chars("a:1;b:2;"), m));
    EXPECT_EQ(m.size(), 2);
}
