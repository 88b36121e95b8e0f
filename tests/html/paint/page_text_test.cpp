// Text of small pages through the parser, the cascade, real shaping with
// DejaVu and layout, measured by the boxes it gives: line heights, no-break
// spaces, spaces at the ends of inline elements, tab stops and "ch".
#include <cmath>
#include "gool/font.h"
#include "html/css/style.h"
#include "page_fixture.h"

namespace page_text_test {

using namespace paint_test;

namespace {

using page_text = page;

// A percentage or bare number is of the font size, never of the font's own
// box (DejaVu's is about 1.45 em): 200% of 14px is 28px, 1.5 × 20px is 30px.
TEST_F(page_text, line_heights_of_percentages_and_numbers_are_of_the_font_size) {
    static const struct {
        const char* style;
        int height;
    } cases[] = {
        {"font:14px 'DejaVu Sans'; line-height:200%", 28},
        {"font:20px 'DejaVu Sans'; line-height:1.5", 30},
        {"font:20px 'DejaVu Sans'; line-height:30px", 30},
        {"font:16px 'DejaVu Sans'; line-height:2em", 32},
        {"font:13px 'DejaVu Sans'; line-height:100%", 13},
    };
    for (const auto& c : cases) {
        load(std::string("<div id=a style=\"width:40px; ") + c.style + "\">one two</div><div id=b>after</div>");
        SCOPED_TRACE(c.style);
        EXPECT_EQ(box(u"a").height(), 2 * c.height);
        EXPECT_EQ(box(u"b").s.y, box(u"a").e.y);
    }
    // A paragraph's number reaches its spans: each line is 1.5 of its own font.
    load("<div id=a style=\"font:10px 'DejaVu Sans'; line-height:1.5\"><span style='font-size:40px'>Big</span></div>");
    EXPECT_EQ(box(u"a").height(), 60);
}

// Under line-height normal the line holds the tallest run: a 36px span in a
// 12px paragraph makes the line as tall as a 36px paragraph's, and the next
// block starts below it.
TEST_F(page_text, a_larger_span_grows_the_line_box) {
    load("<div id=a style=\"font:12px 'DejaVu Sans'; line-height:normal\">a <span style='font-size:36px'>Huge</span></div>"
         "<div id=b style=\"font:36px 'DejaVu Sans'\">Huge</div>");
    EXPECT_EQ(box(u"a").height(), box(u"b").height());
    EXPECT_GE(box(u"a").height(), 42);
    EXPECT_EQ(box(u"b").s.y, box(u"a").e.y);
    // Nothing of the big glyphs lies below the line: the next block's top
    // rows hold no ink.
    load("<div style=\"font:12px 'DejaVu Sans'\">a <span style='font-size:36px'>Hug</span></div>"
         "<div id=b style='height:20px'></div>");
    tool::handle<raster::image> img = snapshot();
    int top = box(u"b").s.y;
    EXPECT_EQ(dark_rows(img.get(), 0, 120, top, top + 20), 0);
}

// A no-break space glues the words beside it: a phrase of them stays on one
// line in a narrow box, and a table cell is at least as wide as the phrase.
TEST_F(page_text, no_break_spaces_are_no_break_opportunities) {
    load("<div id=one style=\"font:16px 'DejaVu Sans'\">two</div>"
         "<div id=a style=\"width:120px; font:16px 'DejaVu Sans'\">two&nbsp;three&nbsp;four&nbsp;five</div>"
         "<div id=b style=\"width:120px; font:16px 'DejaVu Sans'\">two three four five</div>"
         "<span id=phrase style=\"display:inline-block; font:16px 'DejaVu Sans'\">two&nbsp;three&nbsp;four</span>"
         "<table style='width:10px; border-spacing:0'><tr><td id=cell style=\"padding:0; font:16px 'DejaVu "
         "Sans'\">two&nbsp;three&nbsp;four</td></tr></table>",
         400, 300);
    int line = box(u"one").height();
    EXPECT_EQ(box(u"a").height(), line) << "one line, overflowing the box";
    EXPECT_GT(box(u"b").height(), line) << "ordinary spaces still break";
    EXPECT_GE(box(u"cell").width(), box(u"phrase").width());
}

// A space that ends an inline element and a space after it collapse into
// one: "x <span>y </span> z" is as wide as "x y z".
TEST_F(page_text, a_space_at_the_end_of_an_inline_element_collapses_with_the_next) {
    const std::string inline_block = "<span style=\"display:inline-block; font:20px 'DejaVu Sans'\" id=";
    load("<div>" + inline_block + "a>x <span>y </span> z</span></div><div>" + inline_block +
         "b>x y z</span></div><div>" + inline_block + "c>x <b>y </b>z</span></div><div>" + inline_block +
         "d>x <span> y</span></span></div><div>" + inline_block + "e>x y</span></div>");
    EXPECT_EQ(box(u"a").width(), box(u"b").width());
    EXPECT_GE(box(u"c").width(), box(u"b").width()) << "a bold span keeps its own space";
    EXPECT_EQ(box(u"d").width(), box(u"e").width());
}

// Tab stops and "ch" count whole cells of the digit 0: its advance, not the
// narrower ink of the glyph.
TEST_F(page_text, tab_stops_and_ch_use_the_advance_of_zero) {
    load("<div style=\"font:16px 'DejaVu Sans'\"><span id=zeros style='display:inline-block'>0000000000</span></div>"
         "<div id=ch style=\"font:16px 'DejaVu Sans'; width:10ch; height:4px\"></div>"
         "<div style=\"font:16px 'DejaVu Sans'; white-space:pre; tab-size:4\">\t<span id=m "
         "style='display:inline-block; width:2px; height:2px'></span></div>"
         "<div style=\"font:16px 'DejaVu Sans'; white-space:pre; tab-size:4\">ab\t\t<span id=n "
         "style='display:inline-block; width:2px; height:2px'></span></div>");
    const int ten = box(u"zeros").width(); // ten advances of "0"
    EXPECT_NEAR(box(u"ch").width(), ten, 1);
    EXPECT_NEAR(box(u"m").s.x, 0.4 * ten, 1) << "one tab: four columns";
    EXPECT_NEAR(box(u"n").s.x, 0.8 * ten, 1) << "two letters, then tabs to columns 4 and 8";
    gool::font* f = w->get_font(by_id(u"ch")->style.get());
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->ch_width(), 1303.0 * 16 / 2048, 0.05); // DejaVu Sans "0": 1303 of 2048 units
}

// A line wider than its box keeps its glyphs whole: an overflowing
// preformatted line shows the same rows of ink as a short one.
TEST_F(page_text, an_overflowing_line_keeps_the_tops_of_its_glyphs) {
    load("<div id=a style=\"font:20px 'DejaVu Sans'; white-space:pre\">\u00c5\u00c9lhHH long line long line long "
         "line long line long line long line</div>"
         "<div id=b style=\"font:20px 'DejaVu Sans'; white-space:pre\">\u00c5\u00c9lhHH short</div>",
         200, 100);
    tool::handle<raster::image> img = snapshot();
    gool::recti a = box(u"a"), b = box(u"b");
    ASSERT_EQ(a.height(), b.height());
    for (int x = 0; x < 60; x += 3) {
        SCOPED_TRACE(x);
        int first_a = -1, first_b = -1;
        for (int y = 0; y < a.height() && (first_a < 0 || first_b < 0); ++y) {
            if (first_a < 0 && (img->pixel(x, a.s.y + y) & 0xFF) < 0xC0) first_a = y;
            if (first_b < 0 && (img->pixel(x, b.s.y + y) & 0xFF) < 0xC0) first_b = y;
        }
        EXPECT_EQ(first_a, first_b);
    }
}

} // namespace

} // namespace page_text_test
