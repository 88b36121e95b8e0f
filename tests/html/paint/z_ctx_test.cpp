/*
 * Lays out a box with positioned and in-flow children, then checks the order in which their
 * backgrounds are painted and which child a point hits. The helpers build the children, layout()
 * attaches them and sizes the box, and paint() and hit() query the result, so they come after
 * layout(). A frame is compared as the recorder's list of fill calls, which tells children apart
 * by colour and rectangle. The last test changes the tree after layout and looks into the z
 * context itself.
 */
#include <gtest/gtest.h>
#include "../layout/layout_fixture.h"
#include "html/dom/tag.h"
#include "html/paint/element_painter.h"
#include "html/paint/z_ctx.h"
#include "paint_fixture.h"

namespace z_ctx_test {

namespace {

using namespace layout_test;
using gool::color_v;
using html::tag;
using strings = std::vector<std::string>;

const color_v red = color_v::literal(255, 0, 0), green = color_v::literal(0, 255, 0),
              blue = color_v::literal(0, 0, 255);

// A 200 × 100 relatively positioned box laid out by block layout, painted
// into a recording surface: every element paints its background colour.
struct stacking : fixture {
    eh box = make(tag::DIV, u"box");
    tool::handle<paint_test::recorder> surface = new paint_test::recorder();

    stacking() {
        html::init_painting();
        doc->style->display = 3;
        doc->append(box.get(), nullptr);
        box->style->position = html::style::POSITION_RELATIVE;
    }
    // With z left at UNDEFINED_INT the z-index stays unset and the element is an auto entry,
    // whereas a z of 0 is written to the style.
    eh positioned(color_v c, int left, int top, int w, int h, int z = html::UNDEFINED_INT) {
        eh e = make(tag::DIV);
        e->style->position = html::style::POSITION_ABSOLUTE;
        e->style->background_color = c;
        e->style->left = px(left), e->style->top = px(top);
        e->style->width = px(w), e->style->height = px(h);
        if (z != html::UNDEFINED_INT) e->style->z_index = z;
        return e;
    }
    eh flow(color_v c, int h) {
        eh e = make(tag::DIV);
        e->style->background_color = c;
        e->style->height = px(h);
        return e;
    }
    void layout(std::initializer_list<html::element*> kids) {
        lay(box.get(), kids);
        box->layout_width(v, 200);
        box->set_height(v, 100);
    }
    strings paint() {
        // Emptied first, so the returned list holds one frame even when a test paints twice.
        surface->calls.clear();
        box->draw(v, surface.get(), {0, 0});
        return surface->calls;
    }
    html::element* hit(int x, int y) { return box->find_element(v, {x, y}, html::FIND_PLAIN, true); }
};

TEST_F(stacking, auto_entries_paint_above_the_content_in_push_order) {
    eh content = flow(green, 20), a = positioned(red, 0, 0, 10, 10), b = positioned(blue, 5, 5, 10, 10);
    layout({content.get(), a.get(), b.get()});
    // content has no width of its own and fills the box's 200. Rectangles are listed by their
    // corners, so b at 5,5 with size 10 × 10 ends at 15,15.
    EXPECT_EQ(paint(), (strings{"fill ff00ff00 0,0-200,20", "fill ffff0000 0,0-10,10", "fill ff0000ff 5,5-15,15"}));
    EXPECT_EQ(hit(7, 7), b.get()) << "the last auto entry first";
    EXPECT_EQ(hit(2, 2), a.get());
}

TEST_F(stacking, a_stacking_root_paints_negative_z_below_the_content_once) {
    // A z-index on the box itself makes it a stacking root: back, though pushed last, is then
    // painted before content.
    box->style->z_index = 0;
    eh content = flow(green, 20), front = positioned(blue, 5, 5, 10, 10, 0), back = positioned(red, 0, 0, 10, 10, -1);
    layout({content.get(), front.get(), back.get()});
    EXPECT_EQ(paint(), (strings{"fill ffff0000 0,0-10,10", "fill ff00ff00 0,0-200,20", "fill ff0000ff 5,5-15,15"}));
    EXPECT_EQ(paint().size(), 3u) << "the next frame paints the lower pass again";
}

TEST_F(stacking, equal_z_keeps_push_order_and_the_highest_z_is_hit_first) {
    box->style->z_index = 0;
    eh one = positioned(red, 0, 0, 20, 20, 1), two = positioned(blue, 0, 0, 20, 20, 1),
       top = positioned(green, 10, 10, 20, 20, 2), plain = positioned(red, 0, 0, 50, 50);
    // Pushed top first and plain last, but painted by z: plain (auto), one and two (both 1) in
    // push order, then top (2).
    layout({top.get(), one.get(), two.get(), plain.get()});
    EXPECT_EQ(paint(), (strings{"fill ffff0000 0,0-50,50", "fill ffff0000 0,0-20,20", "fill ff0000ff 0,0-20,20",
                                "fill ff00ff00 10,10-30,30"}));
    // All four cover 15,15, so the highest z decides; 5,5 lies outside top, and 40,40 lies in
    // plain alone.
    EXPECT_EQ(hit(15, 15), top.get());
    EXPECT_EQ(hit(5, 5), two.get()) << "equal z: the later one is on top";
    EXPECT_EQ(hit(40, 40), plain.get());
}

TEST_F(stacking, a_clipping_container_takes_no_hits_outside_its_client_area) {
    eh e = positioned(red, 150, 0, 100, 20);
    layout({e.get()});
    // e spans x from 150 to 250 and the box ends at 200, so 220 is in e but outside the box, while
    // 160 is in both.
    EXPECT_EQ(hit(220, 5), e.get()) << "visible overflow: hit outside the box";
    box->style->overflow_x = 1; // hidden
    EXPECT_NE(hit(220, 5), e.get());
    EXPECT_EQ(hit(160, 5), e.get());
}

TEST_F(stacking, stale_entries_are_repaired_at_the_next_paint) {
    eh inner = flow(green, 50), a = positioned(red, 0, 0, 10, 10), b = positioned(blue, 5, 5, 10, 10);
    inner->style->position = html::style::POSITION_RELATIVE;
    layout({inner.get(), a.get(), b.get()});
    auto z = [&]() -> html::z_ctx& { return box->layout->zctx; };
    ASSERT_EQ(z().size(), 2);
    ASSERT_TRUE(a->remove(true, nullptr)); // without a view: nobody is told
    paint();
    EXPECT_FALSE(z().lists(a.get())) << "a removed element leaves at the next paint";
    EXPECT_EQ(a->z_owner(), nullptr);

    // b now lives inside `inner`, a positioning container of its own.
    inner->append(b.get(), nullptr);
    b->style->position = html::style::POSITION_ABSOLUTE;
    // No layout runs in between: the paint alone moves b from the box's context to inner's.
    paint();
    EXPECT_FALSE(z().lists(b.get()));
    EXPECT_TRUE(inner->layout->zctx.lists(b.get()));
    EXPECT_EQ(b->z_owner(), inner.get());
}

} // namespace

} // namespace z_ctx_test
