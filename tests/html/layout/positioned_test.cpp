/*
 * Works out where positioned boxes land and what size they get, and compares both with
 * hand-computed numbers. In most tests a fresh element gets offsets, margins or sizes, its
 * container is laid out and sized, and the resulting place and used width are read back. Lengths
 * are given in pixels or in flex units, and flex parts divide what the fixed parts leave. The
 * later tests measure elements outside the flow against a containing size and a limit, and look up
 * the block that an inline element belongs to.
 */
#include <gtest/gtest.h>
#include "html/dom/tag.h"
#include "html/layout/positioned.h"
#include "html/view/out_of_flow.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;
using pointi = gool::geom::point_t<int>;

// A relatively positioned box (the positioning container) whose children
// are laid out by block layout, which lists positioned ones in its stacking
// context; sizing the box places them.
struct positioned : fixture {
    eh box = make(tag::DIV, u"box");
    positioned() {
        doc->style->display = 3; // shown: the elements inside take space
        doc->append(box.get(), nullptr);
        box->style->position = html::style::POSITION_RELATIVE;
    }
    // A negative width leaves the style's width unset, so a test can let the two offsets decide
    // it.
    eh absolute(int width = -1) {
        eh e = make(tag::DIV);
        e->style->position = html::style::POSITION_ABSOLUTE;
        if (width >= 0) e->style->width = px(width);
        return e;
    }
    // Lays the box out at width × 100 and answers where el was placed.
    pointi place(std::initializer_list<html::element*> kids, html::element* el, int width = 200) {
        lay(box.get(), kids);
        // The order counts: the borders are measured first, then the width and the height are set,
        // and the position is asked for last, once the box has both its sizes.
        box->measure_borders_x(v, {width, 100});
        box->layout_width(v, width);
        box->set_height(v, 100);
        return box->positioned_pos(v, el);
    }
};

TEST_F(positioned, offsets_place_and_size_in_the_containing_block) {
    struct row {
        const char* name;
        int left, right, width; // -1: not set
        bool rtl;
        int x, used_width;
    };
    // The box is 200 wide. With no width set, offsets of 10 on both sides leave 200 - 10 - 10 =
    // 180; with a width of 50, one offset is enough to place the element and the width stays as
    // given.
    const row rows[] = {
        {"both sides", 10, 10, -1, false, 10, 180},
        {"right alone ends on its own column", -1, 10, 50, false, 141, 50},
        {"left alone", 10, -1, 50, false, 10, 50},
        {"rtl reads left as right", 5, -1, 50, true, 146, 50},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        eh e = absolute(r.width);
        if (r.left >= 0) e->style->left = px(r.left);
        if (r.right >= 0) e->style->right = px(r.right);
        if (r.rtl) e->style->direction = 1;
        e->style->top = px(4);
        EXPECT_EQ(place({e.get()}, e.get()), pointi(r.x, 4));
        EXPECT_EQ(e->layout->width, r.used_width);
        // Takes the element out again, so the next row starts with a box that holds only its own
        // child.
        box->remove_child(e.get());
    }
}

TEST_F(positioned, without_offsets_the_static_position_and_premeasured_width) {
    eh first = make(tag::DIV);
    first->style->height = px(20);
    eh e = absolute(50);
    e->style->margin[0] = px(3);
    // With no offsets the element stays where the flow would have put it: 20 down, below its
    // sibling, and 3 in from the left by its own margin.
    EXPECT_EQ(place({first.get(), e.get()}, e.get()), pointi(3, 20));
    EXPECT_EQ(e->layout->width, 50);
}

TEST_F(positioned, flex_offsets_share_the_containing_block) {
    eh e = absolute(100);
    // Equal flex offsets halve what the width leaves: 300 - 100 = 200, so the element starts at
    // 100.
    e->style->left = flex(1000);
    e->style->right = flex(1000);
    EXPECT_EQ(place({e.get()}, e.get(), 300).x, 100);
    EXPECT_EQ(e->layout->width, 100);

    // Paddings of 10 widen the block to 320: 110 on each side, counted
    // from the content-box origin.
    for (int side = 0; side < 4; ++side) box->style->padding[side] = px(10);
    // The layout made without paddings has to go before the box is placed again; with them the sum
    // is (320 - 100) / 2 = 110.
    box->drop_layout(&v);
    EXPECT_EQ(place({e.get()}, e.get(), 300).x, 110);
}

TEST_F(positioned, relative_elements_shift_from_their_flow_place) {
    eh rel = make(tag::DIV);
    rel->style->position = html::style::POSITION_RELATIVE;
    rel->style->top = px(5);
    rel->style->bottom = px(7);
    lay(box.get(), {rel.get()});
    // When both are set, top wins over bottom and the shift is 5 down. Once top is unset, bottom 7
    // moves the element up by 7.
    EXPECT_EQ(html::reposition(v, box.get(), rel.get()), pointi(0, 5));
    rel->style->top = size_v();
    EXPECT_EQ(html::reposition(v, box.get(), rel.get()), pointi(0, -7));

    eh lone = make(tag::DIV);
    lone->style->position = html::style::POSITION_ABSOLUTE;
    // An absolute element gets no relative shift, so the answer is the zero point.
    EXPECT_EQ(html::reposition(v, box.get(), lone.get()), pointi());
}

// Elements the view places out of the flow (popups) are sized by
// measure_oof against a containing size and within an available one.
TEST_F(positioned, out_of_flow_sizes_against_a_base_within_what_is_available) {
    struct row {
        const char* name;
        size_v width, max_width, margin;
        gool::geom::size_t<int> available;
        int used, margin_after;
    };
    // The base is 200 wide: a flex width gets 200 - 10 - 10 = 180, and two flex margins halve 200
    // - 50 = 150 into 75 each. An available width of 100 cuts the max-width of 150, while an
    // available size of zero sets no limit.
    const row rows[] = {
        {"auto takes the max-width", size_v(), px(150), px(0), {300, 300}, 150, 0},
        {"within what is available", size_v(), px(150), px(0), {100, 300}, 100, 0},
        {"a length", px(80), size_v(), px(0), {300, 300}, 80, 0},
        {"nothing available: unlimited", px(80), size_v(), px(0), {0, 0}, 80, 0},
        {"flex width shares the base with the margins", flex(1000), size_v(), px(10), {300, 300}, 180, 10},
        {"flex margins share what the width leaves", px(50), size_v(), flex(1000), {300, 300}, 50, 75},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        eh e = make(tag::DIV);
        doc->append(e.get(), nullptr);
        e->style->width = r.width;
        e->style->max_width = r.max_width;
        e->style->margin[0] = e->style->margin[2] = r.margin;
        e->style->height = flex(1000);
        e->style->margin[1] = px(10);
        e->measure_oof(v, {200, 100}, r.available);
        EXPECT_EQ(e->layout->width, r.used);
        EXPECT_EQ(e->layout->margin[html::SIDE_RIGHT], r.margin_after);
        EXPECT_EQ(e->layout->height, 90) << "the flex height shares the base with the top margin";
        // Called without an available size, the measure takes the given size as the result,
        // whatever width, max-width or flex height the row has set.
        e->measure_oof(v, {64, 32});
        EXPECT_EQ(gool::geom::size_t<int>(e->layout->width, e->layout->height), gool::geom::size_t<int>(64, 32))
            << "a resized popup window: exactly its size";
        doc->remove_child(e.get());
    }
}

TEST_F(positioned, block_parents_and_the_view_measuring_out_of_flow) {
    eh inline_el = make(tag::SPAN), inner = make(tag::SPAN), floated = make(tag::SPAN);
    inline_el->style->display = 1;
    inner->style->display = 1;
    box->append(inline_el.get(), nullptr);
    inline_el->append(inner.get(), nullptr);
    // The search passes over both inline spans on its way up to the box; an element that is a
    // block itself is its own answer.
    EXPECT_EQ(html::block_parent(v, inner.get()), box.get());
    EXPECT_EQ(html::block_parent(v, box.get()), box.get());
    inner->style->display = 2; // inline-block
    EXPECT_EQ(html::block_parent(v, inner.get()), inner.get());

    // An absolute element is measured against the document's box and the
    // screen's work area, and stays where it was.
    place({}, box.get(), 400);
    doc->set_width(v, 400);
    v.workarea = html::recti(0, 0, 250, 200);
    eh pop = absolute();
    pop->style->width = flex(1000);
    pop->style->margin[0] = pop->style->margin[2] = px(20);
    box->append(pop.get(), nullptr);
    pop->check_layout(v);
    // The position is set before the measuring, to show that measuring changes the size and leaves
    // the place alone.
    pop->set_pos({7, 9});
    // The margins of 20 leave 400 - 40 = 360 of the document's width, which the work area then
    // cuts to 250.
    html::measure_out_of_flow(v, pop.get());
    EXPECT_EQ(pop->layout->width, 250) << "the flex width within the work area";
    EXPECT_EQ(pop->pos(v), pointi(7, 9));
}

} // namespace
