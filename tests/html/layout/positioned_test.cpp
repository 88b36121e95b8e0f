#include <gtest/gtest.h>
#include "html/dom/tag.h"
#include "html/layout/positioned.h"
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
    eh absolute(int width = -1) {
        eh e = make(tag::DIV);
        e->style->position = html::style::POSITION_ABSOLUTE;
        if (width >= 0) e->style->width = px(width);
        return e;
    }
    // Lays the box out at width × 100 and answers where el was placed.
    pointi place(std::initializer_list<html::element*> kids, html::element* el, int width = 200) {
        lay(box.get(), kids);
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
        box->remove_child(e.get());
    }
}

TEST_F(positioned, without_offsets_the_static_position_and_premeasured_width) {
    eh first = make(tag::DIV);
    first->style->height = px(20);
    eh e = absolute(50);
    e->style->margin[0] = px(3);
    EXPECT_EQ(place({first.get(), e.get()}, e.get()), pointi(3, 20));
    EXPECT_EQ(e->layout->width, 50);
}

TEST_F(positioned, flex_offsets_share_the_containing_block) {
    eh e = absolute(100);
    e->style->left = flex(1000);
    e->style->right = flex(1000);
    EXPECT_EQ(place({e.get()}, e.get(), 300).x, 100);
    EXPECT_EQ(e->layout->width, 100);

    // Paddings of 10 widen the block to 320: 110 on each side, counted
    // from the content-box origin.
    for (int side = 0; side < 4; ++side) box->style->padding[side] = px(10);
    box->drop_layout(&v);
    EXPECT_EQ(place({e.get()}, e.get(), 300).x, 110);
}

TEST_F(positioned, relative_elements_shift_from_their_flow_place) {
    eh rel = make(tag::DIV);
    rel->style->position = html::style::POSITION_RELATIVE;
    rel->style->top = px(5);
    rel->style->bottom = px(7);
    lay(box.get(), {rel.get()});
    EXPECT_EQ(html::reposition(v, box.get(), rel.get()), pointi(0, 5));
    rel->style->top = size_v();
    EXPECT_EQ(html::reposition(v, box.get(), rel.get()), pointi(0, -7));

    eh lone = make(tag::DIV);
    lone->style->position = html::style::POSITION_ABSOLUTE;
    EXPECT_EQ(html::reposition(v, box.get(), lone.get()), pointi());
}

} // namespace
