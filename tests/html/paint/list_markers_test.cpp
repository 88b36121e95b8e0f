/*
 * Checks how list markers are numbered, placed and kept, without parsing a page. One test asks
 * marker_text for bare strings; the others build items by hand with fixed styles and boxes, call
 * draw_bullet on them and read what a recording surface collected. Those records pile up within a
 * test, so a second draw is found at index 1. Numbers depend on siblings, so items must be adopted
 * into a list before their text is drawn.
 */
#include <gtest/gtest.h>
#include "gool/bitmap.h"
#include "html/dom/image_ref.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/paint/list_markers.h"
#include "paint_fixture.h"

namespace list_markers_test {

using namespace paint_test;
using gool::color_v;

namespace {

TEST(list_markers, numbering_texts) {
    // Letters count without a zero: 26 is still z, 27 is AA, and 28 is 26 + 2, so ab. Type 9 gives
    // the bare number, types 1 and 11 give no text, and 8226 is itself the code of the character
    // returned.
    static const struct {
        uint32_t type;
        int n;
        const char16_t* text;
    } cases[] = {
        {6, 4, u"IV."},  {5, 1994, u"mcmxciv."}, {7, 28, u"ab."}, {7, 26, u"z."}, {8, 27, u"AA."},
        {4, 12, u"12."}, {9, 7, u"7"},           {8226, 0, u"\u2022"}, {1, 3, u""}, {11, 3, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(html::marker_text(c.type, c.n), tool::ustring(c.text)) << c.type << " " << c.n;
}

struct markers : ::testing::Test {
    html_test::fake_view v;
    tool::handle<test::recording_surface> g = new test::recording_surface();

    tool::handle<html::element> item(int x, int y, int w, int h) {
        tool::handle<html::element> e = new html::element(html::tag::symbol(tool::chars("li"), true));
        e->style = html::style::create();
        e->style->display = 5;
        e->style->color = color_v::literal(0, 0, 0);
        e->style->font_size = px(16);
        e->flags |= html::element::LAYOUT_LOCKED;
        e->layout = new html::layout_data();
        e->layout->x = x, e->layout->y = y, e->layout->width = w, e->layout->height = h;
        return e;
    }
    static void adopt(html::element& parent, html::element& child) {
        // Held across the append and put back after it, so the child keeps its hand-set style
        // whatever append assigns.
        tool::handle<html::style> s = child.style;
        parent.append(&child, nullptr);
        child.style = s;
    }
};

TEST_F(markers, a_disc_sits_in_an_area_of_at_least_ten_pixels) {
    auto li = item(0, 0, 100, 20);
    li->style->list_style_type = 1;
    li->layout->margin[html::SIDE_LEFT] = 4; // under 10: counts as 10
    li->draw_bullet(v, g.get(), {50, 0});
    ASSERT_EQ(g->figures.size(), 1u);
    EXPECT_EQ(g->figures[0].kind, "ellipse");
    // The area runs from 40 to 50; its centre 45 less half the disc's width gives 43.
    EXPECT_EQ(g->figures[0].at.x, 50 - (10 + 4) / 2) << "radius 16 / 4, centred in the area";
    EXPECT_EQ(g->figures[0].size, gool::sizef(4, 4));

    li->style->list_style_position = 1; // inside: on the anchor box's left edge
    li->draw_bullet(v, g.get(), {50, 0});
    EXPECT_EQ(g->figures[1].at.x, 50);
}

TEST_F(markers, an_image_is_drawn_whatever_the_type) {
    auto li = item(0, 0, 100, 20);
    li->style->list_style_type = 4;
    tool::handle<html::image_rec> rec(new html::image_rec());
    rec->image = new gool::bitmap(gool::sizei(6, 6), true);
    li->style->list_style_image.rec = rec;
    li->layout->margin[html::SIDE_LEFT] = 20;
    li->draw_bullet(v, g.get(), {0, 0});
    ASSERT_EQ(g->images.size(), 1u);
    // The 20-pixel margin left of the anchor has its centre at -10, and the image takes 3 pixels
    // to each side of it: -13 to -7.
    EXPECT_EQ(g->images[0].dst, gool::rectf(recti(-13, -3, -7, 3)));

    // The list image's "mapping" picks the mirrored variant (here 8 wide).
    struct mirrorable : gool::bitmap {
        using gool::bitmap::bitmap;
        tool::handle<gool::image> mirrored;
        tool::handle<gool::image> mapped_left_to_right() override { return mirrored; }
    };
    tool::handle<mirrorable> img(new mirrorable(gool::sizei(6, 6), true));
    img->mirrored = new gool::bitmap(gool::sizei(8, 6), true);
    rec->image = img.get();
    li->style->mapping.word = 3u << 21;
    li->draw_bullet(v, g.get(), {0, 0});
    ASSERT_EQ(g->images.size(), 2u);
    EXPECT_EQ(g->images[1].dst, gool::rectf(recti(-14, -3, -6, 3)));
}

TEST_F(markers, text_is_made_once_per_type_and_number) {
    auto list = item(0, 0, 100, 100), a = item(0, 0, 100, 20), gap = item(0, 20, 100, 20), b = item(0, 40, 100, 20);
    // This sibling is no list item: type 9 still counts it, while type 6 starts again after it.
    gap->style->display = 3;
    for (auto* e : {a.get(), gap.get(), b.get()}) adopt(*list, *e);
    for (auto* e : {a.get(), b.get()}) e->style->list_style_type = 9;
    b->draw_bullet(v, g.get(), {0, 40});
    auto* m = dynamic_cast<html::list_marker*>(b->layout->marker.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, tool::ustring(u"3")) << "index counts every sibling";
    b->draw_bullet(v, g.get(), {0, 40});
    // Type and number are unchanged, so the second draw reuses the text.
    EXPECT_EQ(m->made, 1);
    b->style->list_style_type = 6;
    b->draw_bullet(v, g.get(), {0, 40});
    EXPECT_EQ(m->text, tool::ustring(u"I.")) << "the list counts back to the first non-item";
    EXPECT_EQ(m->made, 2);
}

} // namespace

} // namespace list_markers_test
