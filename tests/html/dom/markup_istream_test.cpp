#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/dom/markup_istream.h"

namespace markup_istream_test {

namespace {
tool::bytes bytes_of(const std::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A stream over bytes that live as long as the stream.
struct source {
    explicit source(std::string bytes, bool record = false)
        : data(std::move(bytes)), in(tool::string("doc.htm"), bytes_of(data), record) {}
    std::string data;
    html::istream in;
};

std::u16string read_all(html::istream& in) {
    std::u16string out;
    for (char16_t c; (c = in.get_char()) != 0;) out += c;
    return out;
}
} // namespace

TEST(markup_istream, decoders) {
    using namespace std::string_literals;
    static const struct {
        std::string in;
        std::u16string out;
        unsigned code_page;
    } cases[] = {
        {"\xEF\xBB\xBF" "a", u"a", 65001},
        {"a\xC3\xA9", u"a\u00E9", 0},
        {"\xFF\xFE" "a\0"s, u"a", 65002},
        {"\0<\0a"s, u"<a", 65002},                // UTF-16 big-endian without a mark
        {"\xFE\xFF\0a"s, u"\uFFFD\uFFFD", 0},     // FE FF is no mark: 8-bit text, ended by the zero byte
        {"a\xFF" "b", u"a\uFFFD" "b", 0},
        {"a\0b"s, u"a", 0},                       // a zero byte ends the input
        {"\xF0\x9F\x98\x80", u"\U0001F600", 0},   // above U+FFFF: two units
        {"\xFF\xFE\x3D\xD8\x00\xDE"s, u"\U0001F600", 65002},
        {"\xFF\xFE" "a", u"\uFFFD", 65002},       // half a unit
        {"", u"", 0},
    };
    for (const auto& c : cases) {
        source src(c.in);
        html::istream& in = src.in;
        EXPECT_EQ(read_all(in), c.out) << c.in;
        EXPECT_EQ(in.code_page, c.code_page) << c.in;
        EXPECT_EQ(in.get_char(), 0) << c.in; // the end stays the end
    }
}

TEST(markup_istream, line_breaks_and_lines) {
    source src("a\r\nb\rc\nd");
    html::istream& in = src.in;
    std::u16string units;
    std::vector<int> lines;
    for (char16_t c; (c = in.get_char()) != 0;) units += c, lines.push_back(in.line);
    EXPECT_EQ(units, u"a\nb\rc\nd");
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 2, 2, 2, 3, 3})); // CR LF and LF count, a lone CR does not

    source src16(std::string("\xFF\xFE\r\0\n\0x\0", 8));
    html::istream& utf16 = src16.in;
    EXPECT_EQ(read_all(utf16), u"\nx");
    EXPECT_EQ(utf16.line, 2);
}

TEST(markup_istream, rewind_and_recording) {
    source src("\xEF\xBB\xBF" "a\nbc", true);
    html::istream& in = src.in;
    EXPECT_EQ(read_all(in), u"a\nbc");
    EXPECT_EQ(in.line, 2);
    in.rewind();
    EXPECT_EQ(in.line, 1);
    EXPECT_EQ(in.code_page, 65001u);
    EXPECT_EQ(in.get_char(), u'a');
    EXPECT_EQ(std::u16string(in.recorded.begin(), in.recorded.end()), u"a\nbca");
}

TEST(markup_istream, includes) {
    source src("A\nB");
    html::istream& in = src.in;
    EXPECT_EQ(in.get_char(), u'A');
    EXPECT_EQ(in.get_char(), u'\n');
    // Included data brings its own byte-order mark; the outer input goes on after it.
    in.push_include(tool::string("doc.htm"), tool::string("inc.htm"), bytes_of(std::string("\xFF\xFEx\0\n\0y\0", 8)));
    EXPECT_EQ(in.url, "inc.htm");
    EXPECT_EQ(in.line, 1);
    EXPECT_EQ(in.get_char(), u'x');
    EXPECT_EQ(in.get_char(), u'\n');
    EXPECT_EQ(in.line, 2);
    EXPECT_EQ(in.get_char(), u'y');
    EXPECT_EQ(in.get_char(), u'B');
    EXPECT_EQ(in.url, "doc.htm");
    EXPECT_EQ(in.line, 2);
    EXPECT_EQ(in.code_page, 0u);
    EXPECT_EQ(in.get_char(), 0);

    // A URL already on the chain is a cycle: an error paragraph is read instead.
    source cyc_src("Z");
    html::istream& cyc = cyc_src.in;
    cyc.push_include(tool::string("doc.htm"), tool::string("a.htm"), bytes_of("a"));
    cyc.push_include(tool::string("doc.htm"), tool::string("doc.htm"), bytes_of("never"));
    EXPECT_EQ(read_all(cyc), u"<p style='color:red'>ERROR: cyclic INCLUDE of url doc.htm</p>aZ");

    // Rewinding drops the includes and reads the outer data from its start.
    source rw_src("12");
    html::istream& rw = rw_src.in;
    rw.get_char();
    rw.push_include(tool::string("doc.htm"), tool::string("inc.htm"), bytes_of("xyz"));
    rw.get_char();
    rw.rewind();
    EXPECT_EQ(rw.url, "doc.htm");
    EXPECT_EQ(read_all(rw), u"12");
}

} // namespace markup_istream_test
