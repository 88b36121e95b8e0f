// Layout faults seen on ordinary pages, through the whole road from markup
// to pixels: each page is small and complete, and the check reads either the
// boxes the view laid out or the pixels it painted.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "platform/cairo/canvas.h"
#include "render.h"
#include "render_view.h"
#include "xgl/application.h"

namespace render_layout_test {

namespace {

using html::recti;

const std::string page_url = std::string("file://") + OSTREL_SOURCE_DIR + "/tests/html/paint/render/page.htm";

tool::bytes bytes_of(const char* page) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(page), std::strlen(page));
}

// A page loaded into a headless view of the size, for its boxes.
struct laid_out_page {
    tool::handle<xgl::application> app = xgl::app_factory();
    laid_out_page(const char* page, int width, int height) {
        view = new render::render_view(html::sizei(width, height));
        view->on_size(html::sizei(width, height));
        view->load_html(bytes_of(page), tool::string(page_url.c_str()));
    }
    ~laid_out_page() { view->stop(); }

    html::element* by_id(const char16_t* id) {
        html::document* d = view->doc();
        return d ? d->find_by_id(tool::wchars(id, std::char_traits<char16_t>::length(id)), true, false) : nullptr;
    }
    // The element's border box in view coordinates; empty when it is missing.
    recti box(const char16_t* id) {
        html::element* el = by_id(id);
        return el ? el->border_box(*view, html::element::TO_VIEW) : recti();
    }

    tool::handle<render::render_view> view;
};

// The page painted over white.
tool::handle<raster::image> paint(const char* page, int width, int height) {
    return render::render_html(bytes_of(page), tool::string(page_url.c_str()), width, height);
}

bool near_colour(uint32_t px, uint32_t want, int tolerance = 24) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((px >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

bool dark(uint32_t px) { return (px & 0xFF) < 0x80 && (px >> 8 & 0xFF) < 0x80 && (px >> 16 & 0xFF) < 0x80; }

// The dark pixels of a rectangle of the image.
int dark_pixels(raster::image& img, recti r) {
    int n = 0;
    for (int y = std::max(r.s.y, 0); y < std::min(r.e.y, img.height()); ++y)
        for (int x = std::max(r.s.x, 0); x < std::min(r.e.x, img.width()); ++x) n += dark(img.pixel(x, y));
    return n;
}

// The first and last columns of the rectangle that hold a dark pixel; (-1, -1) when none.
std::pair<int, int> dark_columns(raster::image& img, recti r) {
    int first = -1, last = -1;
    for (int x = std::max(r.s.x, 0); x < std::min(r.e.x, img.width()); ++x)
        if (dark_pixels(img, recti(x, r.s.y, x + 1, r.e.y))) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

const char body[] = "<html><head><style>body { margin: 0; font: 16px 'DejaVu Sans'; color: black; background: white }"
                    " p { margin: 0 }</style></head><body>";

std::string page(const char* content) { return std::string(body) + content + "</body></html>"; }

} // namespace

// A float inside a block inside a positioned box lays out against that box:
// asking where the box lies must not lay the box out again (it recursed
// until the stack ran out, for absolute and fixed boxes alike).
TEST(render_layout, a_float_inside_a_positioned_box_lies_at_its_left_with_text_beside) {
    for (const char* position : {"absolute", "fixed"}) {
        SCOPED_TRACE(position);
        std::string p = page((std::string("<div style='position:") + position +
                              ";left:10px;top:10px;width:200px'><div><div style='float:left;width:50px;"
                              "height:40px;background:#c00'></div>text beside a float</div></div>")
                                 .c_str());
        tool::handle<raster::image> img = paint(p.c_str(), 300, 100);
        ASSERT_TRUE(img);
        EXPECT_TRUE(near_colour(img->pixel(12, 12), 0xC00000)) << std::hex << img->pixel(12, 12);
        EXPECT_TRUE(near_colour(img->pixel(58, 48), 0xC00000)) << std::hex << img->pixel(58, 48);
        auto [first, last] = dark_columns(*img, recti(0, 10, 300, 30));
        EXPECT_GE(first, 60) << "the text starts beside the float";
        EXPECT_LE(last, 210);
    }
}

// Each <br> ends its line: three lines of text one under the other, each
// starting at the left edge.
TEST(render_layout, br_breaks_the_line) {
    std::string p = page("<p id=a>first<br>second<br>third</p><p id=b>first</p>");
    laid_out_page pg(p.c_str(), 300, 200);
    recti a = pg.box(u"a"), b = pg.box(u"b");
    ASSERT_GT(b.height(), 0);
    EXPECT_GE(a.height(), 3 * b.height());
    EXPECT_LT(a.height(), 4 * b.height());
    tool::handle<raster::image> img = paint(p.c_str(), 300, 200);
    ASSERT_TRUE(img);
    int bands = 0, lefts = 0;
    for (int y = a.s.y, was = 0; y < a.e.y; ++y) {
        int ink = dark_pixels(*img, recti(0, y, 300, y + 1));
        if (ink && !was) {
            ++bands;
            lefts += dark_columns(*img, recti(0, y, 300, y + b.height() / 2)).first < 4;
        }
        was = ink;
    }
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(lefts, 3);
}

// Generated text stands before and after the element's own, and an empty
// positioned ::before is a box of its own.
TEST(render_layout, before_and_after_are_drawn) {
    std::string p = page("<style>.q::before { content: '\\00BB  ' } .e::after { content: '!!' }"
                         " .sq { position: relative; margin: 20px 0 0 20px }"
                         " .sq::before { content: ''; position: absolute; left: 0; top: 0; width: 10px;"
                         " height: 10px; background: #036 }"
                         " .b::before { content: 'head'; display: block }</style>"
                         "<p id=plain>plain</p><p class=q>plain</p><p class=e>plain</p><div class=sq>square</div>"
                         "<div class=b><p>body</p></div>");
    tool::handle<raster::image> img = paint(p.c_str(), 300, 200);
    ASSERT_TRUE(img);
    laid_out_page pg(p.c_str(), 300, 200);
    const int line = pg.box(u"plain").height();
    ASSERT_GT(line, 10);
    auto plain = dark_columns(*img, recti(0, 0, 300, line));
    auto quoted = dark_columns(*img, recti(0, line, 300, 2 * line));
    auto exclaimed = dark_columns(*img, recti(0, 2 * line, 300, 3 * line));
    ASSERT_GE(plain.first, 0);
    EXPECT_GT(quoted.second - quoted.first, plain.second - plain.first + 10) << "the quote mark comes first";
    EXPECT_EQ(exclaimed.first, plain.first);
    EXPECT_GT(exclaimed.second, plain.second + 4) << "the marks come after";
    // The square sits on the corner of its relative parent, over its text.
    const int sq_top = 3 * line + 20;
    EXPECT_TRUE(near_colour(img->pixel(21, sq_top + 1), 0x003366)) << std::hex << img->pixel(21, sq_top + 1);
    EXPECT_TRUE(near_colour(img->pixel(29, sq_top + 9), 0x003366)) << std::hex << img->pixel(29, sq_top + 9);
    // A block ::before is a line of its own above the block's paragraph.
    const int b_top = sq_top + line;
    EXPECT_GT(dark_pixels(*img, recti(0, b_top, 300, b_top + line)), 20) << "head";
    EXPECT_GT(dark_pixels(*img, recti(0, b_top + line, 300, b_top + 2 * line)), 20) << "body";
}

// The two-column pattern: a full-width float, then a float whose negative
// margin takes it back over the first one's start.
TEST(render_layout, a_float_with_a_negative_margin_lies_beside_the_full_width_one) {
    laid_out_page pg(page("<div id=main style='float:left;width:100%;height:30px'></div>"
                          "<div id=side style='float:left;width:110px;height:20px;margin-left:-100%'>side</div>")
                         .c_str(),
                     400, 100);
    EXPECT_EQ(pg.box(u"main"), recti(0, 0, 400, 30));
    EXPECT_EQ(pg.box(u"side"), recti(0, 0, 110, 20));
}

// A list item holding a nested list has its marker on its own first line.
TEST(render_layout, a_list_marker_sits_on_its_items_first_line) {
    std::string p = page("<ol style='margin:0'><li id=a>a</li><li id=b>b<ul><li>c</li></ul></li></ol>");
    laid_out_page pg(p.c_str(), 300, 200);
    recti a = pg.box(u"a"), b = pg.box(u"b");
    ASSERT_GT(a.height(), 0);
    ASSERT_GT(b.s.x, 8);
    tool::handle<raster::image> img = paint(p.c_str(), 300, 200);
    ASSERT_TRUE(img);
    const int line = a.height();
    EXPECT_GT(dark_pixels(*img, recti(0, a.s.y, a.s.x, a.s.y + line)), 8) << "1.";
    EXPECT_GT(dark_pixels(*img, recti(0, b.s.y, b.s.x, b.s.y + line)), 8) << "2.";
}

// A parent without border or padding passes its first child's larger top
// margin through: the gap above is the larger of the two.
TEST(render_layout, margins_collapse_through_a_parent) {
    static const struct {
        const char* parent;
        const char* child;
        int gap;
    } cases[] = {
        {"margin-top:5px", "margin-top:30px", 30},
        {"margin-top:30px", "margin-top:5px", 30},
        {"margin-top:5px", "margin-top:-10px", -5},
        {"margin-top:5px; padding-top:1px", "margin-top:30px", 35}, // padding keeps them apart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " / " + c.child);
        std::string p = page((std::string("<div id=a style='height:10px'></div><div style='") + c.parent +
                              "'><div id=b style='height:20px; " + c.child + "'></div></div>")
                                 .c_str());
        laid_out_page pg(p.c_str(), 300, 200);
        recti a = pg.box(u"a"), b = pg.box(u"b");
        int padding = std::strstr(c.parent, "padding") ? 1 : 0;
        EXPECT_EQ(b.s.y - padding - a.e.y, c.gap);
    }
    // A paragraph (a text block) as the first child passes its margin too.
    laid_out_page pg(page("<div id=a style='height:10px'></div><div style='margin-top:5px'>"
                          "<p id=b style='margin-top:30px'>text</p></div>")
                         .c_str(),
                     300, 200);
    EXPECT_EQ(pg.box(u"b").s.y - pg.box(u"a").e.y, 30);
}

// A row's border in the collapsing model is drawn along the row.
TEST(render_layout, row_borders_are_drawn_in_collapsed_tables) {
    std::string p = page("<table style='border-collapse:collapse'><tr id=r style='border-bottom:3px solid #060'>"
                         "<td id=c>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
    laid_out_page pg(p.c_str(), 300, 200);
    recti c = pg.box(u"c");
    ASSERT_GT(c.height(), 0);
    tool::handle<raster::image> img = paint(p.c_str(), 300, 200);
    ASSERT_TRUE(img);
    int green = 0;
    for (int y = 0; y < 200; ++y) green += near_colour(img->pixel((c.s.x + c.e.x) / 2, y), 0x006600, 8);
    EXPECT_EQ(green, 3);
}

// An absolutely positioned inline leaves the text, which closes up behind
// it, and sits at the place it would have had, moved by its margin.
TEST(render_layout, an_absolute_inline_leaves_the_flow_at_its_static_place) {
    std::string p = page("<p id=a>before <span id=s style='position:absolute;margin-top:24px'>abs</span>after</p>"
                         "<p id=b style='margin-top:60px'>before after</p>");
    laid_out_page pg(p.c_str(), 300, 200);
    recti a = pg.box(u"a"), s = pg.box(u"s"), b = pg.box(u"b");
    ASSERT_GT(a.height(), 0);
    EXPECT_EQ(s.s.y, a.s.y + 24);
    EXPECT_GT(s.s.x, 30) << "after 'before '";
    tool::handle<raster::image> img = paint(p.c_str(), 300, 200);
    ASSERT_TRUE(img);
    const int line = a.height();
    auto with_abs = dark_columns(*img, recti(0, 0, 300, line));
    auto without = dark_columns(*img, recti(0, b.s.y, 300, b.s.y + line));
    EXPECT_EQ(with_abs, without);
}

// A cell that clips its content still takes the height of its content: the
// row is as tall as its plain neighbour and the text is drawn, cut at the
// cell's edge when it is too long for it. A clipping block does the same.
TEST(render_layout, a_clipping_cell_holds_its_content) {
    std::string p = page("<style>td { border: 1px solid #ccc } #c td { overflow: hidden }"
                         " #d td { width: 120px; white-space: nowrap; overflow: hidden;"
                         " text-overflow: ellipsis; padding: 4px }</style>"
                         "<table><tr><td id=e>plain</td><td>short</td></tr></table>"
                         "<table id=c><tr><td id=c1>clipped</td><td id=c2>short</td></tr></table>"
                         "<table id=d><tr><td id=d1>all of them with a long long text</td><td>short</td></tr></table>"
                         "<div id=b style='overflow:hidden'>block</div>");
    laid_out_page pg(p.c_str(), 600, 300);
    const recti e = pg.box(u"e"), c1 = pg.box(u"c1"), c2 = pg.box(u"c2"), d1 = pg.box(u"d1"), b = pg.box(u"b");
    ASSERT_GT(e.height(), 10);
    EXPECT_EQ(c1.height(), e.height());
    EXPECT_EQ(c2.height(), e.height());
    EXPECT_EQ(d1.height(), e.height() + 8);
    EXPECT_EQ(d1.width(), 120 + 8 + 2);
    EXPECT_EQ(b.height(), e.height() - 2);
    tool::handle<raster::image> img = paint(p.c_str(), 600, 300);
    ASSERT_TRUE(img);
    EXPECT_GT(dark_pixels(*img, c1), 20) << "the clipped cell's text";
    EXPECT_GT(dark_pixels(*img, d1), 20) << "the ellipsized cell's text";
    auto [first, last] = dark_columns(*img, recti(d1.s.x, d1.s.y, d1.e.x + 1, d1.e.y));
    EXPECT_LE(last, d1.e.x - 4) << "the text is cut inside the padding";
    EXPECT_GT(last, d1.e.x - 20) << "and fills the cell up to its end";
}

// Menus nested in their items wait collapsed until they pop up: a bar item
// is as wide as its label, a submenu's arrow stays on its item's line and a
// menu button is as wide as one without a menu.
TEST(render_layout, collapsed_submenus_take_no_room_in_their_items) {
    const char* long_item = "<li>An item far longer than any label here</li>";
    std::string p = page((std::string("<style>ul { margin: 0; padding: 0 } li { display: block }"
                                      " #bar { flow: horizontal } #bar > li { padding: 0 10px }"
                                      " li[popup]::after { content: ' >' }</style>"
                                      "<ul id=bar><li id=file>File<menu class=popup>") +
                          long_item +
                          "</menu></li><li id=plain-file>File</li></ul>"
                          "<ul style='width: 300px'><li id=recent popup>Open recent<menu class=popup>" +
                          long_item +
                          "</menu></li><li id=plain>Plain</li></ul>"
                          "<button type=menu id=actions>Actions<menu>" +
                          long_item + "</menu></button><button type=menu id=bare>Actions</button>")
                             .c_str());
    laid_out_page pg(p.c_str(), 600, 300);
    const recti file = pg.box(u"file"), plain_file = pg.box(u"plain-file");
    ASSERT_GT(plain_file.width(), 0);
    EXPECT_EQ(file.width(), plain_file.width());
    const recti recent = pg.box(u"recent"), plain = pg.box(u"plain");
    ASSERT_GT(plain.height(), 0);
    EXPECT_EQ(recent.height(), plain.height()) << "one line: the label and its arrow";
    const recti actions = pg.box(u"actions"), bare = pg.box(u"bare");
    ASSERT_GT(bare.width(), 0);
    EXPECT_EQ(actions.width(), bare.width());
    EXPECT_EQ(actions.height(), bare.height());
}

} // namespace render_layout_test

namespace render_layout_test {

// A span padded by 1e30em in a font of 1e6px: its text's max-content width
// is the largest length (trillions of pixels converted as they were wrapped
// round to the unset marker), its min-content width stays a length, and
// the page lays out and paints.
TEST(render_layout, a_span_padded_past_every_length_measures_as_the_largest) {
    std::string p = page("<p id=p style='font-size:1e6px; width:50px'><span style='padding:0 1e30em'>a</span></p>");
    laid_out_page pg(p.c_str(), 300, 200);
    html::element* para = pg.by_id(u"p");
    ASSERT_TRUE(para);
    EXPECT_EQ(para->max_content_width(*pg.view), INT32_MAX);
    EXPECT_GE(para->min_content_width(*pg.view), 0);
    EXPECT_TRUE(paint(p.c_str(), 300, 200));
}

} // namespace render_layout_test
