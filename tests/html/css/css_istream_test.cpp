/*
 * The CSS tokenizer is run over short texts and its tokens, line numbers and escapes are checked.
 * It has three entry points, for values, declarations and selectors, which split the same
 * characters differently. A helper drains a stream through one of them and flattens the tokens to
 * a string for table comparison. Tests of position, push-back and scanning drive the stream by
 * hand, because they depend on the order of calls.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/css/css_istream.h"

using html::css_istream;

namespace {

// Chooses the tokenizer call; letters is the selector call with digits kept out of names, so "n2"
// splits into "n" and "2".
enum class mode { value, declaration, selector, letters };

// Every token of the text as "kind:text", joined by spaces.
std::string tokens(const char16_t* text, mode m) {
    css_istream in(tool::wchars(text), tool::string("t.css"), 1);
    std::string out;
    // The bound ends the loop even if the stream stops advancing and never reports its end.
    for (int guard = 0; guard < 100; ++guard) {
        // The first argument of the selector call is true here, so whitespace is skipped instead
        // of coming back as a token.
        uint32_t t = m == mode::value         ? in.a_token()
                     : m == mode::declaration ? in.b_token()
                     : in.s_token(true, m == mode::letters);
        if (t == css_istream::T_END) break;
        if (!out.empty()) out += ' ';
        // An error does not end the stream: reading goes on, so the tables also pin down where
        // scanning resumes.
        if (t == css_istream::T_ERROR) {
            out += "error"; // its text is unspecified
            continue;
        }
        // Kinds below 256 are the character itself; named kinds start at 256 and are printed as
        // numbers.
        if (t < 256)
            out += char(t);
        else
            out += std::to_string(t);
        tool::wchars s = in.token_text();
        // The text pointer may be null for a token without text, so it is tested before the
        // character past the end is read.
        EXPECT_EQ(s.start ? s.start[s.length] : 0, 0) << "the buffer keeps a NUL after the text";
        if (!s.is_empty()) out += ":" + std::string(tool::string(s).c_str());
    }
    return out;
}

} // namespace

TEST(css_istream, value_tokens) {
    // A unit is taken only when it is known: "10px" followed by "a" gives a length and a name,
    // while "10min" gives a number and the name "min". Quotes, "url(" and its closing bracket are
    // stripped from the token text. A NUL character ends the input, so nothing after it is read.
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"10pxa", "264:10px 256:a"},
        {u"10min", "263:10 256:min"},
        {u"5%%", "264:5%%"},
        {u"1.2.3", "265:1.2 265:.3"},
        {u"1e+5 1em 1e5", "263:1e+5 264:1em 263:1e5"},
        {u".", "error"},
        {u"* 2*", "264:* 264:2*"},
        {u"2s 10ms 90deg 0.5turn 96dpi", "266:2s 266:10ms 267:90deg 267:0.5turn 268:96dpi"},
        {u"#abc #aabbccdd", "281:#abc 281:#aabbccdd"},
        {u"#ab", "error"},
        {u"#123456789", "error"},
        {u"url( a.png )", "276:a.png "},
        {u"url( 'a b.png' )", "276:a b.png"},
        {u"url('a' x)", "error 256:x )"},
        {u"calc(1px + (2px))", "279:1px + (2px)"},
        {u"icon( x(y) )", "278: x(y) "},
        {u"selector(a(b)", "282:a(b"},
        {u"a.b(x)", "280:a.b 256:x )"},
        {u"f(", "256:f error"},
        {u"/* x */ /* y */ 5px", "264:5px"},
        {u"-x --y -5px", "256:-x 256:--y 264:-5px"},
        {u"!important ! foo", "284:important error 256:foo"},
        {u"\"a\\\"b\" 'c", "262:a\"b error"},
        {u"~ @name a/b", "256:~ 261:name 256:a / 256:b"},
        {u"\\41 BC", "256:A 256:BC"},
        {u"red\u0000 blue", "256:red"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.in, mode::value), c.out) << tool::string(tool::wchars(c.in)).c_str();
}

TEST(css_istream, declaration_tokens) {
    // Here "--main-color" is a variable token without its dashes, whereas value mode reads "--y"
    // as an ordinary name. The call var(x) gives the same kind, and blanks inside its brackets
    // make it an error.
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"--main-color: red;", "285:main-color : 256:red ;"},
        {u"var(x) attr(title)", "285:x 287:title"},
        {u"var( x )", "error 256:x )"},
        {u"color/* c */:@x {}", "256:color : 261:x { }"},
        {u"a/b", "256:a / 256:b"},
        {u"a!b", "256:a!b"},
        {u"a\u0000b", "256:a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.in, mode::declaration), c.out) << tool::string(tool::wchars(c.in)).c_str();
}

TEST(css_istream, selector_tokens) {
    // The marks "#", ".", ":" and "::" are dropped from the text, and the kind alone tells them
    // apart. HTML comment delimiters are skipped, but what stands between them is still read.
    static const struct {
        const char16_t* in;
        mode m;
        const char* out;
    } cases[] = {
        {u"<!-- a -->", mode::selector, "256:a"},
        {u"2n+1", mode::letters, "263:2 256:n + 263:1"},
        {u"n2", mode::selector, "256:n2"},
        {u"n2", mode::letters, "256:n 263:2"},
        {u"#x .y :hover ::before", mode::selector, "257:x 260:y 258:hover 259:before"},
        {u"[a~=b][c|=d]", mode::selector, "[ 256:a 269 256:b ] [ 256:c 271 256:d ]"},
        {u"$= %= *= ^= == = > + ~", mode::selector, "273 270 274 272 275 = > + ~"},
        {u": x", mode::selector, "error 256:x"},
        {u"? a", mode::selector, "error 256:a"},
        {u"a\u0000b", mode::selector, "256:a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.in, c.m), c.out) << tool::string(tool::wchars(c.in)).c_str();

    css_istream in(tool::wchars(u"a b"), tool::string(), 1);
    EXPECT_EQ(in.s_token(false, false), css_istream::T_NAME);
    // With skipping off, the blank between the names is a token of its own.
    EXPECT_EQ(in.s_token(false, false), css_istream::T_SPACE);
}

TEST(css_istream, lines_and_push_back) {
    // Counting from 10, the newline after "a" gives 11, the one inside the comment 12, and the one
    // inside the string 13.
    css_istream in(tool::wchars(u"a\n/* x\n y */ 'p\nq' b"), tool::string(), 10);
    EXPECT_EQ(in.a_token(), css_istream::T_NAME);
    EXPECT_EQ(in.line, 10);
    EXPECT_EQ(in.a_token(), css_istream::T_STRING);
    EXPECT_EQ(in.line, 13);
    in.push_back();
    EXPECT_EQ(in.line, 12) << "back at the string's start, after the comment";
    EXPECT_EQ(in.a_token(), css_istream::T_STRING);
    EXPECT_EQ(in.line, 13);
    EXPECT_EQ(in.a_token(), css_istream::T_NAME);

    // A peek in one mode and a re-read in another.
    css_istream two(tool::wchars(u"--x"), tool::string(), 1);
    EXPECT_EQ(two.a_token(), css_istream::T_NAME);
    // Push-back rewinds the text rather than caching the token, so the next call may classify it
    // anew.
    two.push_back();
    EXPECT_EQ(two.b_token(), css_istream::T_VAR);
    EXPECT_EQ(std::u16string(two.token_text().start, two.token_text().length), u"x");
}

TEST(css_istream, scan_until_and_comments) {
    css_istream in(tool::wchars(u"screen and\n(x) { a }"), tool::string(), 1);
    // The result stops before the brace, but the brace is consumed: the next token is the name
    // "a".
    tool::wchars r = in.scan_until(u"{;");
    EXPECT_EQ(std::u16string(r.start, r.length), u"screen and\n(x) ");
    EXPECT_EQ(in.line, 2);
    EXPECT_EQ(in.a_token(), css_istream::T_NAME);

    css_istream none(tool::wchars(u"a\nb"), tool::string(), 1);
    // When no stop character is found the result is empty, yet the text has been consumed and its
    // newlines counted.
    EXPECT_TRUE(none.scan_until(u"{").is_empty());
    EXPECT_TRUE(none.at_end());
    EXPECT_EQ(none.line, 2);

    // An unterminated block comment swallows the rest of the text.
    css_istream open(tool::wchars(u"/* abc"), tool::string(), 1);
    EXPECT_EQ(open.a_token(), css_istream::T_END);
    css_istream line(tool::wchars(u"// x\ny"), tool::string(), 1);
    EXPECT_EQ(line.b_token(), css_istream::T_NAME);
    EXPECT_EQ(line.line, 2);
}

TEST(css_istream, escapes) {
    // Six digits at most; a one-digit escape ends a name but decodes in a string.
    EXPECT_EQ(tokens(u"\\00004142", mode::value), "256:A42");
    // In a selector the short escape is not decoded and its digit comes back as a number.
    EXPECT_EQ(tokens(u"ab\\4 x", mode::selector), "256:ab 263:4 256:x");
    // In a string the escape becomes character 4, and the blank after it stays in the text.
    EXPECT_EQ(tokens(u"'\\4 x'", mode::value), "262:\x04 x");
    // The text ends right after the backslash, so the string is unterminated.
    EXPECT_EQ(tokens(u"'a\\", mode::value), "error");
    EXPECT_EQ(tokens(u"'\\n'", mode::value), "262:\n");
}
