/*
 * Drives the tokenizer alone, without the grammar, and compares what it yields as text. tokens
 * sets the input, calls get_token until T_EOF and joins the kinds and texts into one line, with
 * control characters made visible by printable. Line counts and the error for unknown characters
 * are read from the parser directly.
 */
#include <gtest/gtest.h>
#include <string>
#include "eval_env.h"

using namespace tool;
using namespace tool::eval;
using namespace eval_test;

namespace {

// Control characters as \xNN.
std::string printable(wchars s) {
    std::string out;
    for (char16_t ch : s) {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02x", unsigned(ch));
        // Escaping also covers NUL, the value of 'abc', which utf8 would otherwise cut off.
        out += ch < 32 ? std::string(hex) : utf8(ustring(wchars(&ch, 1)));
    }
    return out;
}

// Tokens as "kind:text" separated by spaces; the kind is the printable name.
std::string tokens(wchars text) {
    conduit c;
    parser p(c, string(), 0);
    p.input(text);
    std::string out;
    for (int t; (t = p.get_token()) != parser::T_EOF;) {
        if (!out.empty()) out += ' ';
        out += utf8(parser::token_name(t));
        wchars s = p.token_text();
        // Tokens without text show their kind alone, so '' gives just "char".
        if (s.length) out += ":" + printable(s);
    }
    return out;
}

} // namespace

TEST(eval_tokens, kinds) {
    // Blanks decide what a dash means: a-1 is one name, a -1 a name and a number. A duration's
    // text lacks only its final s, so 100ms leaves 100m. Word operators share the kind of their
    // symbol but keep their spelling, and keywords are case-sensitive, which makes True a name.
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"a-b", "name:a-b"},
        {u"a-1", "name:a-1"},
        {u"a - b", "name:a - name:b"},
        {u"a -1", "name:a - number:1"},
        {u"a -b", "name:a name:-b"},
        {u"--x", "name:--x"},
        {u"a -> b", "name:a -> name:b"},
        {u"a->b", "name:a- > name:b"}, // a dash after a name character continues it
        {u"- >", "- >"},
        {u"10px 10 1.5 1px2", "length:10px number:10 number:1.5 length:1px2"},
        {u"50% 2*", "length:50% length:2*"},
        {u"1..5", "number:1 .. number:5"},
        {u"2s 100ms", "duration:2 duration:100m"},
        {u"1.5.2", "number:1.5 . number:2"},
        {u"/=", "/ ="},
        {u"a/**/b // c\nd", "name:a name:b name:d"},
        {u"<= >= == != && || :: @( ! < > = : .", "<= >= == != && || :: @( ! < > = : ."},
        {u"and or like true false null cancel self return True",
         "&&:and ||:or like:like true:true false:false null:null cancel:cancel self:self return:return name:True"},
        {u"'^A' 'ab' 'abc' '' 'x'", "char:^A char:b char:\\x00 char char:x"},
        {u"@abc @ x", "const:abc const name:x"},
        {u"\"a\\tb\\\"\" \"open", "string:a\\x09b\" string:open"},
        {u"$x _y größe", "name:$x name:_y name:größe"},
        {u"#%()*+,;?[]^{}", "# % ( ) * + , ; ? [ ] ^ { }"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.in), c.out) << utf8(c.in);
}

TEST(eval_tokens, comments_count_lines) {
    conduit c;
    parser p(c, string(), 10);
    p.input(u"a /* one\ntwo\n */ b // three\n c");
    EXPECT_EQ(p.get_token(), parser::T_NAME);
    EXPECT_EQ(p.get_token(), parser::T_NAME);
    // Both breaks inside the block comment lie before b, so 10 becomes 12. The break that ends the
    // "//" comment counts only with c.
    EXPECT_EQ(p.current_line(), 12);
    EXPECT_EQ(p.get_token(), parser::T_NAME);
    EXPECT_EQ(p.current_line(), 13);
}

TEST(eval_tokens, unknown_characters) {
    for (const char16_t* in : {u"a ~", u"\\", u"`"}) {
        conduit c;
        parser p(c, string(), 4);
        p.input(in);
        try {
            while (p.get_token()) {}
            // Reached only if no error was thrown, which fails the test.
            ADD_FAILURE() << utf8(in);
        } catch (const parse_error& e) {
            char expected[64];
            // Each input has its unknown character last, so the expected code is taken from there.
            snprintf(expected, sizeof expected, "unknown character with code 0x%x", unsigned(in[wchars(in).length - 1]));
            EXPECT_EQ(e.code, PE_UNKNOWN_CHARACTER);
            EXPECT_STREQ(e.what(), expected);
            EXPECT_EQ(e.line, 5);
        }
    }
}
