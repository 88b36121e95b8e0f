/*
 * Table-driven checks of the text helpers: encoding names, HTML entities, UTF-8 and UTF-16
 * conversion, MIME types by extension and back, and wildcard matching. Most rows pair an input
 * with the exact answer, and misses are listed beside hits because these functions report a miss
 * through an ordinary return value.
 */
#include <gtest/gtest.h>
#include <string>
#include "tool/array.h"
#include "tool/encodings.h"
#include "tool/match.h"
#include "tool/mime.h"
#include "tool/string.h"

using namespace tool;

TEST(encodings, lang_ids) {
    // Id 0 is the answer both for "system" and for an unknown name. The whole name has to match: a
    // trailing space or a mere prefix is unknown.
    static const struct {
        const char* name;
        unsigned id;
    } cases[] = {
        {"UTF-8", 65001}, {"ISO-8859-1", 1252}, {"iso-8859-15", 28605}, {"us-ascii", 1252}, {"system", 0},
        {"oem", 1}, {"asmo-708", 708}, {"x-mac-turkish", 10081}, {"x-ebcdic-cyrillicserbianbulgarian", 21025},
        {"latin1", 0}, {"", 0}, {"utf-8 ", 0}, {"utf", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(get_lang_id(chars(c.name)), c.id) << c.name;
}

TEST(encodings, html_unescape) {
    // Unknown names give 0 and a single character gives a question mark. Numbers 128 to 159 are
    // read as windows-1252, so 150 is the dash U+2013 and the unassigned 129 gives 0, while 160
    // stands for itself. A number too large stops at 0x110000, one past the last code point.
    static const struct {
        const char* name;
        unsigned cp;
    } cases[] = {
        {"amp", 38}, {"AElig", 0xC6}, {"zwnj", 0x200C}, {"Alpha", 0x391}, {"alpha", 0x3B1}, {"apos", 0x27},
        {"hyphen", 0xAD}, {"ALPHA", 0}, {"nosuch", 0}, {"a", '?'}, {"#", '?'},
        {"#x41", 65}, {"#X41", 0}, {"#65", 65}, {"#x", 0}, {"#6a", 0},
        {"#150", 0x2013}, {"#128", 0x20AC}, {"#129", 0}, {"#159", 0x178}, {"#160", 160}, {"#99999999999", 0x110000},
    };
    for (const auto& c : cases) EXPECT_EQ(html_unescape(chars(c.name)), c.cp) << c.name;
}

TEST(encodings, conversions_ignore_the_encoding) {
    ustring text;
    const unsigned char bytes_in[] = {0x63, 0x61, 0x66, 0xC3, 0xA9};
    EXPECT_TRUE(decode_bytes(bytes(bytes_in, 5), text, chars("windows-1251")));
    EXPECT_EQ(text, ustring(u"caf\u00E9"));
    // The character already in the array shows that encoding appends and does not replace.
    array<unsigned char> out{'>'};
    EXPECT_TRUE(encode_bytes(text.chars(), out, chars("koi8-r")));
    EXPECT_EQ(std::string(out.begin(), out.end()), ">caf\xC3\xA9");
    EXPECT_EQ(u16::cvt(1252, bytes(bytes_in, 5)), text);
    EXPECT_STREQ(u16::cvt(1252, text.chars()).c_str(), "caf\xC3\xA9");

    char16_t buf[8] = {};
    // The three-byte mark at the start is skipped and not counted, and the limit counts UTF-16
    // units, so é takes one of the three.
    EXPECT_EQ(utf8_to_wstr("\xEF\xBB\xBFh\xC3\xA9llo", 9, buf, 3), 3u);
    EXPECT_EQ(std::u16string(buf, 3), u"h\u00E9l");
    // Without a buffer the call only counts the units.
    EXPECT_EQ(utf8_to_wstr("hello", 5, nullptr, 100), 5u);
}

TEST(mime, lookups) {
    // Extensions are case-sensitive, so "CSS" finds nothing while "C" has a type of its own.
    static const struct {
        const char* ext;
        const char* type;
    } cases[] = {
        {"css", "text/css"}, {"CSS", ""}, {"jpg", "image/jpeg"}, {"htm", "text/html"}, {"xhtml", "application/xhtml+xml"},
        {"C", "text/x-c"}, {"qlx", "text/qlxscript"}, {"tar.gz", "application/x-gzip"}, {"mc$", "application/x-magic-cap-package-1.0"},
        {"webp", ""}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(mime_for_ext(chars(c.ext)).begin(), mime_for_ext(chars(c.ext)).end()), c.type) << c.ext;

    // The dot in the folder name must not be taken for the start of the extension.
    EXPECT_STREQ(guess_mime_type(chars("dir.v2/x.htm"), bytes()).c_str(), "text/html");
    EXPECT_STREQ(guess_mime_type(chars("a.tar.gz"), bytes()).c_str(), "application/x-gzip");
    EXPECT_STREQ(guess_mime_type(chars("README"), bytes()).c_str(), "");

    auto list = [](const char* pattern) {
        std::string s;
        for (chars ext : ext_for_mime(chars(pattern))) s += std::string(ext.begin(), ext.end()) + " ";
        return s;
    };
    // The reverse lookup is not an exact inverse: xhtml is listed here although its own type is
    // application/xhtml+xml.
    EXPECT_EQ(list("text/html"), "acgi htm html htmls htx jsp shtml stm xhtml ");
    std::string images = list("image/*");
    EXPECT_NE(images.find("jpg jpg "), std::string::npos); // image/jpeg and image/pjpeg
    EXPECT_EQ(images.find("css"), std::string::npos);
    EXPECT_EQ(list("nothing/*"), "");
}

TEST(match, wildcards) {
    // "xabab" needs the star to go on past the first "ab" to reach the end. A reversed range holds
    // nothing, an unclosed set still works, and empty text fails even against a star.
    static const struct {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"abc", "a*", true},       {"a", "a*", true},          {"ba", "a*", false},
        {"abc", "abc*", true},     {"abc", "a?c", true},       {"ac", "a?c", false},
        {"xab", "*a[bc]", true},   {"xabab", "*a[bc]", true},  {"xaba", "*a[bc]", false},
        {"b", "[^a-c]", false},    {"d", "[^a-c]", true},      {"-", "[-a]", true},
        {"q", "[z-a]", false},     {"b", "[a-c", true},        {"", "*", false},
        {"", "", false},           {"abc", "ABC", false},      {"a.png", "*.png", true},
        {"a.png.bak", "*.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(match(c.text, c.pattern) != nullptr, c.matches) << c.text << " ~ " << c.pattern;
        if (c.matches) {
            // These are pointers, so this compares addresses: a match returns the start of the
            // text itself.
            EXPECT_EQ(match(c.text, c.pattern), c.text);
        }
    }
}
