// Inline spans with boxes of their own, painted in a page with DejaVu and
// measured in pixels: their margins, borders and paddings stand beside their
// text, their rounded backgrounds lie around it, a span that wraps has its
// start side on its first line and its end side on its last, a shrinking
// box makes room for the sides, and a point in a side finds the span.
// Dotted underlines paint as dots.
#include <string>
#include <vector>
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/layout/layout_class.h"
#include "html/layout/layout_validation.h"
#include "page_fixture.h"

namespace inline_boxes_test {

using namespace paint_test;

namespace {

using inline_boxes = page;

bool near(uint32_t px, uint32_t want, int tolerance = 10) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((px >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// The column ranges [s, e) in which some pixel of rows [y0, y1) has the colour.
std::vector<std::pair<int, int>> colour_columns(raster::image* img, uint32_t colour, int y0, int y1) {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < int(img->width()); ++x) {
        bool any = false;
        for (int y = y0; y < y1 && !any; ++y) any = near(img->pixel(x, y), colour);
        if (!any) continue;
        if (!out.empty() && out.back().second == x) out.back().second = x + 1;
        else out.push_back({x, x + 1});
    }
    return out;
}

// Near black.
bool ink(uint32_t px) { return (px & 0xFF) < 0x60 && (px >> 8 & 0xFF) < 0x60 && (px >> 16 & 0xFF) < 0x60; }

// The leftmost column of [x0, x1) that holds ink in rows [y0, y1), -1 for none.
int first_ink(raster::image* img, int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (ink(img->pixel(x, y))) return x;
    return -1;
}

const uint32_t chip = opaque(0xCC, 0xDD, 0xEE);
const std::string chips = "<span>weather</span><span>culture</span><span>health</span>";

// Three chips of spans stand where three inline blocks of the same sides
// stand: each as wide as its word and its paddings, 4 px apart, its text
// 6 px in, its corners rounded. A float holding them is as wide as they
// are with their margins.
TEST_F(inline_boxes, chips_of_spans_stand_apart_as_inline_blocks_do) {
    load("<style>body { font: 14px 'DejaVu Sans' } p { margin: 0 0 10px 0 }"
         " .c > span { padding: 1px 6px; margin-right: 4px; border-radius: 8px; background: #cde }"
         " .b > span { display: inline-block; padding: 1px 6px; margin-right: 4px; border-radius: 8px;"
         " background: #cde }</style>"
         "<p id=spans class=c>" + chips + "</p><p id=blocks class=b>" + chips + "</p>"
         "<div id=float class=c style='float:left; background:#fff'>" + chips + "</div>",
         400, 160);
    tool::handle<raster::image> img = snapshot();
    const gool::recti s = box(u"spans"), b = box(u"blocks");
    auto spans = colour_columns(img.get(), chip, s.s.y, s.e.y);
    auto blocks = colour_columns(img.get(), chip, b.s.y, b.e.y);
    ASSERT_EQ(spans.size(), 3u) << "three chips, not one run of text";
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(spans[0].first, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(spans[i].first, blocks[i].first, 1) << i;
        EXPECT_NEAR(spans[i].second, blocks[i].second, 1) << i;
        if (i) EXPECT_NEAR(spans[i].first - spans[i - 1].second, 4, 1) << "the margin between " << i;
        // The word starts after the left padding (and the glyph's own bearing).
        int ink = first_ink(img.get(), spans[i].first, spans[i].second, s.s.y, s.e.y);
        EXPECT_GE(ink, spans[i].first + 6) << i;
        EXPECT_LE(ink, spans[i].first + 8) << i;
    }
    // A rounded corner: the chip's top-left pixel is left white, the middle
    // of its left edge is painted.
    int top = -1, bottom = -1;
    for (int y = s.s.y; y < s.e.y; ++y)
        if (near(img->pixel(spans[0].first + 8, y), chip)) {
            if (top < 0) top = y;
            bottom = y + 1;
        }
    ASSERT_GT(bottom - top, 10);
    EXPECT_FALSE(near(img->pixel(spans[0].first, top), chip));
    EXPECT_TRUE(near(img->pixel(spans[0].first, (top + bottom) / 2), chip));
    // The float shrinks to its chips, the last margin included.
    EXPECT_NEAR(box(u"float").width(), spans[2].second + 4, 1);
    // A caret before the second word stands inside its chip, after the padding.
    html::element* p = by_id(u"spans");
    auto* chip2 = static_cast<html::element*>(p->children[1].get());
    html::node* second = chip2->children[0].get();
    html::caret_metrics m;
    ASSERT_TRUE(p->kind->get_caret_metrics(*w, *p, html::bookmark(second, 0, false), m));
    EXPECT_NEAR(m.x1 + float(p->view_pos(*w).x), float(spans[1].first + 6), 1.f);
}

// A bordered span over three lines: its left border and padding open the
// first piece, its right ones close the last; where a line cuts it the
// piece has no side. A point in the left padding finds the span.
TEST_F(inline_boxes, a_span_that_wraps_has_its_sides_on_its_first_and_last_lines) {
    load("<p id=p style=\"margin:0; width:220px; font:16px 'DejaVu Sans'; line-height:30px\">Start "
         "<span id=b style='border:2px solid #f00; padding:0 10px; background:#fe8'>a bordered span that wraps onto"
         " the next line</span> end.</p>",
         300, 120);
    tool::handle<raster::image> img = snapshot();
    html::element* p = by_id(u"p");
    const uint32_t red = opaque(0xFF, 0, 0), yellow = opaque(0xFF, 0xEE, 0x88);
    // Per line: the columns of the span's piece, and those red from top to bottom (its side borders).
    struct piece {
        int left = -1, right = -1;
        std::vector<int> sides;
    };
    std::vector<piece> pieces;
    for (int line = 0; line < 3; ++line) {
        const int y0 = line * 30, y1 = y0 + 30;
        piece pc;
        for (int x = 0; x < 300; ++x) {
            int reds = 0, painted = 0;
            for (int y = y0; y < y1; ++y) {
                uint32_t px = img->pixel(x, y);
                reds += near(px, red, 40);
                painted += near(px, red, 40) || near(px, yellow, 40);
            }
            if (painted) {
                if (pc.left < 0) pc.left = x;
                pc.right = x + 1;
            }
            if (reds >= 14) pc.sides.push_back(x);
        }
        pieces.push_back(pc);
    }
    ASSERT_GT(pieces[0].left, 30) << "after \"Start \"";
    EXPECT_EQ(pieces[0].sides, (std::vector<int>{pieces[0].left, pieces[0].left + 1})) << "the left border only";
    EXPECT_EQ(pieces[1].left, 0);
    EXPECT_TRUE(pieces[1].sides.empty()) << "a middle piece has no sides";
    EXPECT_EQ(pieces[2].left, 0);
    EXPECT_EQ(pieces[2].sides, (std::vector<int>{pieces[2].right - 2, pieces[2].right - 1})) << "the right border";
    // The first piece's text starts after the border and the padding.
    int ink = first_ink(img.get(), pieces[0].left, pieces[0].right, 0, 30);
    EXPECT_GE(ink, pieces[0].left + 12);
    EXPECT_LE(ink, pieces[0].left + 14);
    // " end." follows the right border on the last line.
    EXPECT_GE(first_ink(img.get(), pieces[2].right, 300, 60, 90), pieces[2].right + 2);
    // In the left padding: the span.
    const gool::pointi in_padding(pieces[0].left + 6, 15);
    EXPECT_EQ(p->find_element(*w, in_padding - p->view_pos(*w), html::FIND_PLAIN, true), by_id(u"b"));
}

// A dotted underline of 14 px text (one pixel thick) paints whole pixels
// whatever its length: every other one full ink, the ones between bare
// (dots half a pixel off painted a grey solid line); a solid one is whole.
TEST_F(inline_boxes, a_dotted_underline_paints_dots) {
    const char16_t* ids[] = {u"d1", u"d2", u"d3", u"d4", u"s"};
    load("<div style=\"font:14px 'DejaVu Sans'; color:black\"><style>p { margin: 0 0 8px 0 }"
         " .d { text-decoration: underline dotted } .s { text-decoration: underline }</style>"
         "<p id=d1 class=d>dotted</p><p id=d2 class=d>dotted u</p><p id=d3 class=d>dotted underline</p>"
         "<p id=d4 class=d>dotted underline here</p><p id=s class=s>solid underline here</p></div>",
         300, 140);
    tool::handle<raster::image> img = snapshot();
    for (const char16_t* id : ids) {
        const bool dotted = id[0] == u'd';
        const gool::recti r = box(id);
        // The underline: the lowest row with ink (the texts have no descenders).
        int row = -1;
        for (int y = r.s.y; y < r.e.y; ++y)
            for (int x = 0; x < 200; ++x)
                if ((img->pixel(x, y) & 0xFF) < 0xC0) row = y;
        ASSERT_GE(row, 0);
        int first = -1, last = -1;
        for (int x = 0; x < 200; ++x)
            if ((img->pixel(x, row) & 0xFF) < 0xC0) {
                if (first < 0) first = x;
                last = x + 1;
            }
        int full = 0, bare = 0;
        for (int x = first; x < last; ++x) {
            int v = img->pixel(x, row) & 0xFF;
            full += v < 0x20;
            bare += v > 0xE0;
        }
        const int length = last - first;
        EXPECT_GT(length, 40);
        if (dotted) {
            EXPECT_EQ(full + bare, length) << "no grey between dots, line " << row;
            EXPECT_NEAR(full, length / 2, 1);
        } else
            EXPECT_EQ(full, length);
    }
}

// A script reads a span's border box, where its background and border are
// painted: a chip's box holds its paddings and borders (its text stands 9
// px inside its left side, as in a browser), and a span in any container
// answers its text's width.
TEST_F(inline_boxes, a_span_answers_the_box_it_paints) {
    load("<style>div, p, h1 { margin: 0; font: 16px 'DejaVu Sans' } .chip { padding: 2px 8px; margin: 0 4px;"
         " border: 1px solid #888; background: #cde }</style>"
         "<div id=a style='width:400px; padding:10px 0'>x<span id=c1 class=chip>weather</span>"
         "<span id=c2 class=chip>culture</span>y</div><p>a <span id=in-p>word</span></p>"
         "<div>a <span id=in-div>word</span></div><h1 style='font-weight:normal'>a <span id=in-h1>word</span></h1>",
         400, 200);
    tool::handle<raster::image> img = snapshot();
    const gool::recti a = box(u"a");
    auto chips = colour_columns(img.get(), chip, a.s.y, a.e.y);
    ASSERT_EQ(chips.size(), 2u);
    const char16_t* ids[] = {u"c1", u"c2"};
    for (int i = 0; i < 2; ++i) {
        const gool::recti b = box(ids[i]);
        // The background lies inside the 1 px border, the text after the
        // border and the padding.
        EXPECT_EQ(b.s.x, chips[i].first - 1) << i;
        EXPECT_EQ(b.e.x, chips[i].second + 1) << i;
        int ink = first_ink(img.get(), b.s.x, b.e.x, b.s.y, b.e.y);
        EXPECT_GE(ink, b.s.x + 9) << i;
        EXPECT_LE(ink, b.s.x + 11) << i;
        // Its painted rows in a column of its padding: those not of the page's background.
        const int x = chips[i].first + 2;
        const uint32_t page = img->pixel(x, a.s.y);
        int top = -1, bottom = -1;
        for (int y = a.s.y; y < a.e.y; ++y)
            if (!near(img->pixel(x, y), page, 8)) {
                if (top < 0) top = y;
                bottom = y + 1;
            }
        EXPECT_EQ(b.s.y, top) << i;
        EXPECT_EQ(b.e.y, bottom) << i;
    }
    EXPECT_EQ(box(u"c2").s.x - box(u"c1").e.x, 8) << "the margins between";
    // As a script asks: the layout made valid first, then the box.
    auto script_box = [&](const char16_t* id) {
        html::ensure_valid_layout(*w, *by_id(id));
        return box(id);
    };
    EXPECT_EQ(script_box(u"c1"), box(u"c1"));
    const int word = script_box(u"in-div").width();
    EXPECT_GT(word, 20);
    for (const char16_t* id : {u"in-p", u"in-h1"})
        EXPECT_EQ(script_box(id).width(), word) << tool::string(tool::wchars(id)).c_str();
}

} // namespace

} // namespace inline_boxes_test
