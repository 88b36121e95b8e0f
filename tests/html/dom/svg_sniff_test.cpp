/*
 * Runs short markup strings through the SVG sniffer and checks that the first significant token
 * settles the answer, and that the stream can still be read from its beginning afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/dom/markup_istream.h"
#include "html/dom/svg_sniff.h"

TEST(svg_sniff, first_significant_token_decides) {
    static const struct {
        const char* in;
        bool svg;
    } cases[] = {
        {"<?xml version=\"1.0\"?><!-- c --> <svg>", true},
        {"<SVG width=1>", true},
        {"\xEF\xBB\xBF<svg/>", true},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">", true},
        {"<!DOCTYPE SVG PUBLIC>", false},
        {"<html><svg>", false},
        {"</svg>", false},
        {"<![CDATA[x]]><svg>", false},
        {"", false},
        {"plain text", false},
    };
    for (const auto& c : cases) {
        std::string s(c.in);
        // The length is passed with the pointer, so the empty case gives a stream of zero bytes,
        // which has to answer false.
        html::istream in(tool::string("t.svg"), tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
        EXPECT_EQ(html::is_svg_markup(in), c.svg) << c.in;
    }
}

TEST(svg_sniff, stream_reads_from_its_start_afterwards) {
    std::string s = "\n\n<svg>";
    html::istream in(tool::string("t.svg"), tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
    EXPECT_TRUE(html::is_svg_markup(in));
    // Two newlines precede the tag, so a line of 1 shows that sniffing leaves neither count nor
    // position advanced.
    EXPECT_EQ(in.line, 1);
    EXPECT_EQ(in.get_char(), u'\n');
    EXPECT_EQ(in.get_char(), u'\n');
    EXPECT_EQ(in.get_char(), u'<');
}
