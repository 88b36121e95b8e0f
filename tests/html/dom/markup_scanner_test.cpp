#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>
#include "html/dom/markup_istream.h"
#include "html/dom/markup_scanner.h"

namespace markup_scanner_test {

using namespace tool::markup;
using scanner16 = scanner<char16_t>;

namespace {
tool::bytes bytes_of(const std::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A stream over bytes that live as long as the stream.
struct source {
    explicit source(std::string bytes) : data(std::move(bytes)), in(tool::string("t.htm"), bytes_of(data)) {}
    std::string data;
    html::istream in;
};

std::string utf8(tool::wchars s) {
    tool::string u(s);
    return std::string(u.c_str(), u.length());
}

std::string name(tool::chars s) { return std::string(s.start ? s.start : "", s.length); }

// One line per markup: "<tag", " attr=value" (" attr" without a value), ">",
// "/>", "</tag>", "[text]", "{comment:...}" and so on, "!" for an error, "$"
// at the end.
std::string scan_all(scanner16& s, bool words = false) {
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        token_type t = s.get_token(words);
        std::string v = utf8(s.get_value());
        switch (t) {
        case TT_EOF: return out + "$";
        case TT_ERROR: out += "!"; break;
        case TT_TAG_START: out += "<" + name(s.get_tag_name()); break;
        case TT_ATTR: out += " " + name(s.get_attr_name()) + (v.empty() ? "" : "=" + v); break;
        case TT_TAG_HEAD_END: out += ">"; break;
        case TT_EMPTY_TAG_END: out += "/>"; break;
        case TT_TAG_END: out += "</" + name(s.get_tag_name()) + ">"; break;
        case TT_TEXT: out += "[" + v + "]"; break;
        case TT_WORD: out += "(w:" + v + ")"; break;
        case TT_SPACE: out += "(s:" + v + ")"; break;
        case TT_COMMENT: out += "{comment:" + v + "}"; break;
        case TT_CDATA: out += "{cdata:" + v + "}"; break;
        case TT_PI: out += "{pi:" + v + "}"; break;
        case TT_DOCTYPE: out += "{doctype:" + v + "}"; break;
        case TT_ENTITY: out += "{entity}"; break;
        }
    }
    return out + "...";
}

// With `runs` the scanner takes plain text from the stream in runs, as the
// document reader's does; every case must scan the same either way.
std::string scan(const std::string& markup, bool words = false, bool runs = false) {
    source src(markup);
    scanner16 s(src.in);
    if (runs) s.set_run_reader(&html::istream::read_run, &src.in);
    return scan_all(s, words);
}

// The same markup with the selection markers after every ASCII character.
std::string with_markers(const std::string& markup) {
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        out += markup[i];
        if (static_cast<unsigned char>(markup[i]) < 0x80) out += i % 2 ? "\xC2\x86" : "\xC2\x87";
    }
    return out;
}

const struct {
    const char* in;
    const char* out;
} markup_cases[] = {
    // Text and stray angle brackets.
    // A "<" that starts no tag stays in the text token.
    {"a < b", "[a < b]$"},
    {"x<", "[x<]$"},
    {"a<1>", "[a<1>]$"},
    {"<<<", "[<<<]$"},
    {"a <= b<p>", "[a <= b]<p>$"},
    {"< <b>", "[< ]<b>$"},
    // Tags, attributes and shorthands.
    {"<p>x</p>", "<p>[x]</p>$"},
    {"<input|text#user.wide>", "<input type=text id=user class=wide>$"},
    {"<input!text/>", "<input type=text/>$"},
    {"<p.a.b>", "<p class=a class=b>$"},
    {"<p x.a>", "<p x class=a>$"},
    {"<p class=a.b>", "<p class=a.b>$"},
    {"<button(ok (go))>", "<button name=ok (go)>$"},
    {"<(total)>", "<output name=total>$"},
    {"<a href=/x/y>", "<a href=/x! y>$"},
    {"<a b='1' c = \"2 3\" d e=>", "<a b=1 c=2 3 d e>$"},
    {"<a B=1 Data-X>", "<a B=1 Data-X>$"},
    {"<br/>", "<br/>$"},
    {"<a / b>", "<a! b>$"},
    {"<a b<c>", "<a! c>$"},
    // End tags: white space and attributes before ">" are skipped.
    {"</p >x", "</p>[x]$"},
    {"</p\n class=x title='a>b'>x", "</p>[x]$"},
    {"</p/>x", "</p>[x]$"},
    {"</p", "!$"},
    {"</ p>", "![p>]$"},
    {"<my-el:x_y z>", "<my-el:x_y z>$"},
    // Character references.
    {"&amp;&lt;", "[&<]$"},
    {"&#65;&#x41;", "[AA]$"},
    {"&zz; & x", "[&zz; & x]$"},
    {"&#128;", "[\xE2\x82\xAC]$"},
    {"&#x1F600;", "[\xF0\x9F\x98\x80]$"},
    {"&a;", "[?]$"},
    {"AT&T", "[AT&T]$"},
    {"AT&T<b>x", "[AT&T]<b>[x]$"},
    {"<a title=\"AT&T\" x='&amp;&quot;'>", "<a title=AT&T x=&\">$"},
    {"<a href=?a=1&b=2>", "<a href=?a=1&b=2>$"},
    {"<a v=&lt;b&gt;>", "<a v=<b>>$"},
    {"<p#a&amp;b>", "<p id=a&b>$"},
    // Comments, CDATA, processing instructions, declarations.
    {"<!--x-->y", "{comment:x}[y]$"},
    {"<!---->", "{comment:}$"},
    {"<!--a<b>-->", "{comment:a<b>}$"},
    {"a<!--x", "[a]$"},
    {"<![CDATA[a<b]]>c", "{cdata:a<b}[c]$"},
    {"<!DOCTYPE html>", "{doctype: html}$"},
    {"<!doctype svg PUBLIC \"x\">", "{doctype: svg PUBLIC \"x\"}$"},
    {"<?xml version=\"1.0\"?>x", "{pi:xml version=\"1.0\"}[x]$"},
    {"<?xml", "$"},
    {"<!ENTITY x 'y'>", "<!ENTITY x 'y'>$"}, // without a registrar: a tag like any other
    // Errors and the end of input inside a tag.
    {"<a b=\"x", "<a!$"},
    {"<a b=x", "<a!$"},
    {"<a b", "<a b$"},
    {"<a", "<a$"},
};
} // namespace

TEST(markup_scanner, tokens) {
    for (bool runs : {false, true})
        for (const auto& c : markup_cases) EXPECT_EQ(scan(c.in, false, runs), c.out) << c.in << (runs ? " (runs)" : "");
}

TEST(markup_scanner, selection_markers_never_reach_tokens) {
    for (bool runs : {false, true})
        for (const auto& c : markup_cases)
            EXPECT_EQ(scan(with_markers(c.in), false, runs), c.out) << c.in << (runs ? " (runs)" : "");
}

// Reading in runs keeps what reading unit by unit gives beside the tokens:
// the line after each token (CR LF as one break, a lone CR as none), and
// markers placed where the run starts, after a reference or before a tag.
TEST(markup_scanner, runs_keep_lines_and_marker_positions) {
    const char* cases[] = {
        "ab\ncd\r\nef\rgh<p title='x\ny' b=\"1\n2\">t\n\n</p>\n<!-- a\nb -->z",
        "a&amp;\xC2\x86" "bc\xC2\x87" "d\xC3\xA9" "e<p>f&lt\xC2\x86g</p>",
        "&#65;\xC2\x86<b>x\xC2\x87</b>\xE2\x82\xAC tail &zz; end",
        "<a href=/x/y?a=1&amp;b=2\nc=3>q\r\n</a>",
    };
    auto trace = [](const char* in, bool runs) {
        source src(in);
        scanner16 s(src.in);
        if (runs) s.set_run_reader(&html::istream::read_run, &src.in);
        std::string out;
        for (token_type t; (t = s.get_token()) != TT_EOF;) {
            out += std::to_string(int(t)) + ":" + utf8(s.get_value()) + "@" + std::to_string(src.in.line);
            if (t == TT_TEXT) {
                out += "/" + std::to_string(s.sel_start_pos) + "," + std::to_string(s.sel_end_pos);
                s.sel_start_pos = s.sel_end_pos = scanner16::no_pos;
            }
            out += s.got_sel_start ? "S" : "";
            out += s.got_sel_end ? "E" : "";
            out += " ";
        }
        return out;
    };
    for (const char* in : cases) EXPECT_EQ(trace(in, true), trace(in, false)) << in;
}

TEST(markup_scanner, selection_positions) {
    source src("a\xC2\x86" "bc\xC2\x87" "d<p>\xC2\x86<d\xC2\x87iv>");
    scanner16 s(src.in);
    EXPECT_EQ(s.get_token(), TT_TEXT);
    EXPECT_EQ(utf8(s.get_value()), "abcd");
    EXPECT_EQ(s.sel_start_pos, 1);
    EXPECT_EQ(s.sel_end_pos, 3);
    EXPECT_FALSE(s.got_sel_start || s.got_sel_end);
    s.sel_start_pos = s.sel_end_pos = scanner16::no_pos;

    EXPECT_EQ(s.get_token(), TT_TAG_START);
    EXPECT_EQ(s.get_token(), TT_TAG_HEAD_END);
    // A marker before a tag, or inside one, stays a flag.
    EXPECT_EQ(s.get_token(), TT_TAG_START);
    EXPECT_EQ(name(s.get_tag_name()), "div");
    EXPECT_TRUE(s.got_sel_start);
    EXPECT_TRUE(s.got_sel_end);
    EXPECT_EQ(s.sel_start_pos, scanner16::no_pos);
}

TEST(markup_scanner, names_and_values_are_bounded) {
    std::string long_name(300, 'x');
    source src("<" + long_name + " " + long_name + "=1>");
    scanner16 s(src.in);
    EXPECT_EQ(s.get_token(), TT_TAG_START);
    EXPECT_EQ(s.get_tag_name().length, scanner16::max_name);
    EXPECT_EQ(s.get_token(), TT_ATTR);
    EXPECT_EQ(s.get_attr_name().length, scanner16::max_name);
    EXPECT_EQ(utf8(s.get_value()), "1");

    // A shorthand value holds at most 256 characters.
    EXPECT_EQ(scan("<p#" + std::string(256, 'a') + ">"), "<p id=" + std::string(256, 'a') + ">$");
    EXPECT_EQ(scan("<p#" + std::string(257, 'a') + ">"), "<p! a>$");
    EXPECT_EQ(scan("<p(" + std::string(257, 'a') + ")>"), "<p! )>$");
}

// The token buffer doubles; a size past what a buffer can hold fails as an
// allocation does, where the old sum wrapped to a tiny buffer.
TEST(markup_scanner, token_buffer_growth_never_wraps) {
    constexpr size_t most = size_t(INT64_MAX) / sizeof(char16_t);
    EXPECT_EQ(scanner16::grown_size(0, 1), 64u);
    EXPECT_EQ(scanner16::grown_size(100, 1), 202u);
    EXPECT_EQ(scanner16::grown_size(most / 2 + 1, 0), most);
    EXPECT_EQ(scanner16::grown_size(most - 1, 1), most);
    EXPECT_THROW(scanner16::grown_size(most, 1), std::bad_alloc);
    EXPECT_THROW(scanner16::grown_size(SIZE_MAX - 1, 5), std::bad_alloc);
    EXPECT_THROW(scanner16::grown_size(SIZE_MAX / 2 + 1, 0), std::bad_alloc);

    // Long tokens grow the buffer as often as they need.
    std::string text(100000, 'a');
    EXPECT_EQ(scan("<p>" + text), "<p>[" + text + "]$");
}

TEST(markup_scanner, word_mode) {
    EXPECT_EQ(scan("ab  c&amp;d<x>\te", true), "(w:ab)(s:  )(w:c&d)<x>(s:\t)(w:e)$");
}

TEST(markup_scanner, entity_resolver_and_declarations) {
    std::map<std::string, std::u16string> entities;
    auto resolver = [&](tool::chars n, tool::ustring& out) {
        auto it = entities.find(name(n));
        if (it == entities.end()) return false;
        out = tool::wchars(it->second.data(), it->second.size());
        return true;
    };
    auto registrar = [&](tool::chars n, tool::wchars v) { entities[name(n)] = std::u16string(v.start, v.length); };

    source src("<!ENTITY me \"you &amp; I\"><!entity  x-y  'z' ><p t=&me;>&me;&x-y;&other;"
               "<!ENTITY bad x><!ENTITY>");
    scanner16 s(src.in, resolver, registrar);
    EXPECT_EQ(scan_all(s), "{entity}{entity}<p t=you & I>[you & Iz&other;][!ENTITY bad][x>][!ENTITY ][>]$");
    EXPECT_EQ(entities.size(), 2u);
}

TEST(markup_scanner, raw_text) {
    static const struct {
        const char* in;
        const char* content; // null: TT_EOF
        const char* rest;
    } cases[] = {
        {"a<b</SCRIPT>x", "a<b", "[x]$"},
        {"<![CDATA[</script>]]></script>", "</script>", "$"},
        {"a</scrip></script >x</script>", "a</scrip>", "[x]</script>$"},
        {"a</SCRIPT\tfoo=1>x", "a", "[x]$"},
        {"a</scripts >x</script>", "a</scripts >x", "$"},
        {"if (a) b();", "if (a) b();", "$"}, // cut short by the end of input
        {"<![CDATA[x", "x", "$"},
        {"", nullptr, "$"},
    };
    for (bool runs : {false, true}) {
        for (const auto& c : cases) {
            source src(c.in);
            scanner16 s(src.in);
            if (runs) s.set_run_reader(&html::istream::read_run, &src.in);
            token_type t = s.scan_raw_text(u"</script>");
            if (c.content) {
                EXPECT_EQ(t, TT_CDATA) << c.in;
                EXPECT_EQ(utf8(s.get_value()), c.content) << c.in;
            } else {
                EXPECT_EQ(t, TT_EOF) << c.in;
            }
            EXPECT_EQ(scan_all(s), c.rest) << c.in;
        }
    }
}

TEST(markup_scanner, token_callbacks) {
    source src("<a b>x");
    scanner16 s(src.in);
    int starts = 0;
    std::vector<int> ends;
    s.on_token_start = [&](int v) { starts += v == -1; };
    s.on_token_end = [&](int v) { ends.push_back(v); };
    EXPECT_EQ(scan_all(s), "<a b>[x]$");
    EXPECT_EQ(starts, 3); // the tag and two attribute scans
    EXPECT_EQ(ends, (std::vector<int>{-1, -1, 0, 0, 0}));
}

} // namespace markup_scanner_test
