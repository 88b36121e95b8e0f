/*
 * Lays out small trees of blocks and checks where the children land, along with baselines, the
 * content range beside floats and the intrinsic widths. The fixture holds one box in the document;
 * child() makes elements of a given height, lay() makes them the children of a block, and run()
 * lays the box out and turns the tree into text. Floats are pushed into a floats context by hand,
 * with sizes written straight into their layout data. Margins and paddings are indexed left, top,
 * right, bottom, from 0 to 3.
 */
#include <gtest/gtest.h>
#include "gool/font.h"
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_validation.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;

struct fixed_font : gool::font {
    fixed_font() {
        ascent = 12;
        descent = 4;
    }
    bool has_glyph_for(unsigned) const override { return true; }
    unsigned glyph_index(unsigned c) const override { return c; }
};

// A text block whose first line's baseline is 12 below its margin box's top.
struct line_kind : html::block {
    // Answers as a text block, while the layout itself stays that of a plain block, so no real
    // text is needed to test baselines.
    html::LAYOUT_KIND kind() const override { return html::LAYOUT_TEXT_BLOCK; }
    // The top extra is added because the result counts from the margin box: with a top margin of 5
    // it is 17.
    int inline_baseline(html::view& v, html::element& el) const override {
        return 12 + html::outer_extra(*el.layout, html::SIDE_TOP);
    }
    // One shared instance is enough, as the kind adds no state of its own; setup_on attaches it to
    // an element.
    static const line_kind& instance() {
        static const line_kind k;
        return k;
    }
};

struct block_layout : fixture {
    eh box = make(tag::DIV, u"box");
    block_layout() { doc->append(box.get(), nullptr); }

    // A child of the box `h` pixels high.
    eh child(const char16_t* id, int h) {
        eh c = make(tag::DIV, id);
        // The width stays unset, so a child in normal flow fills the box unless a test gives it
        // one.
        c->style->height = px(h);
        return c;
    }
    // Lays the box out at the width and gives it its content height.
    std::string run(int width) {
        int w = box->layout_width(v, width);
        (void)w;
        // The height comes from the content height that layout_width has just found, so the order
        // of the two calls matters.
        box->set_height(v, box->layout->min_content_height);
        return dump(box.get());
    }
};

TEST_F(block_layout, children_stack_with_collapsed_margins) {
    eh a = child(u"a", 20), b = child(u"b", 30), c = child(u"c", 10);
    // Facing margins of 10 and 25 collapse to the larger one: b starts at 20 + 25 = 45.
    a->style->margin[3] = px(10);
    b->style->margin[1] = px(25);
    // A negative margin is added to the positive one, here 0: c starts at 45 + 30 - 5 = 70, and
    // the box ends at 80.
    b->style->margin[3] = px(-5);
    // A left margin moves the child and is taken from its width: 300 - 15 = 285.
    c->style->margin[0] = px(15);
    lay(box.get(), {a.get(), b.get(), c.get()});
    EXPECT_EQ(run(300), "div#box block 0,0 300x80 m=0,0,0,0\n"
                        "  div#a block 0,0 300x20 m=0,0,0,10\n"
                        "  div#b block 0,45 300x30 m=0,25,0,-5\n"
                        "  div#c block 15,70 285x10 m=15,0,0,0\n");
}

TEST_F(block_layout, a_second_layout_at_the_same_width_keeps_the_children) {
    eh a = child(u"a", 20);
    lay(box.get(), {a.get()});
    run(300);
    a->layout->y = 99; // anything a full layout would rewrite
    // At the same width the known content height of 20 is returned without placing the children
    // again, so the 99 survives.
    EXPECT_EQ(box->layout_width(v, 300), 20);
    EXPECT_EQ(a->layout->y, 99);
    box->layout->drop_minmax_dim(); // stale intrinsic sizes force a full layout
    box->layout_width(v, 300);
    EXPECT_EQ(a->layout->y, 0);
}

TEST_F(block_layout, collapsed_positioned_and_relative_children) {
    eh a = child(u"a", 20), col = child(u"col", 40), abs = child(u"abs", 15), rel = child(u"rel", 10),
       b = child(u"b", 5);
    col->style->visibility = html::style::VISIBILITY_COLLAPSE;
    abs->style->position = html::style::POSITION_ABSOLUTE;
    // The static position is a's bottom plus this margin, 20 + 3 = 23; rel still starts at 20, as
    // if abs were not there.
    abs->style->margin[1] = px(3);
    rel->style->position = html::style::POSITION_RELATIVE;
    // Three children take up height: 20 + 10 + 5 = 35.
    lay(box.get(), {a.get(), col.get(), abs.get(), rel.get(), b.get()});
    EXPECT_EQ(run(300), "div#box block 0,0 300x35 m=0,0,0,0\n"
                        "  div#a block 0,0 300x20 m=0,0,0,0\n"
                        "  div#col block 0,0 300x0 m=0,0,0,0\n" // its width, no height, no place
                        "  div#abs block 0,23 0x0 m=0,3,0,0\n" // the static position; y stays
                        "  div#rel block 0,20 300x10 m=0,0,0,0\n"
                        "  div#b block 0,30 300x5 m=0,0,0,0\n");
}

TEST_F(block_layout, children_align_across_and_may_overflow) {
    // The free space is 300 less the child's width: 200 for a child of 100, halved when centred,
    // and -100 for a child of 400.
    static const struct {
        int align, overflow_x, child_width;
        int x;
    } cases[] = {
        {html::ALIGN_CENTER, INT32_MIN, 100, 100 + 7},
        {html::ALIGN_RIGHT, INT32_MIN, 100, 200 + 7},
        {html::ALIGN_LEFT, INT32_MIN, 100, 7},
        {html::ALIGN_RIGHT, INT32_MIN, 400, -100 + 7}, // negative free space: overflows left
        {html::ALIGN_RIGHT, html::OVERFLOW_NONE, 400, 7}, // clamped to 0
    };
    for (const auto& c : cases) {
        eh b = make(tag::DIV, u"b");
        eh k = child(u"k", 10);
        b->style->horizontal_align = c.align;
        b->style->overflow_x = c.overflow_x;
        b->style->padding[0] = px(7); // the inner left extra, inside with padding-box
        // With the padding inside, laying out at 307 leaves 300 for the content, and x counts from
        // 7.
        b->style->box_sizing = 1;
        k->style->width = px(c.child_width);
        lay(b.get(), {k.get()});
        // Writes the inner padding into the layout before layout_width places the child by it.
        b->measure_borders_x(v, {300, 0});
        b->layout_width(v, 307);
        EXPECT_EQ(k->layout->x, c.x) << c.align << " " << c.child_width;
        EXPECT_EQ(k->layout->width, c.child_width);
    }
}

TEST_F(block_layout, empty_blocks_and_line_breaks) {
    box->style->padding[1] = px(6);
    box->style->padding[3] = px(4);
    box->style->box_sizing = 1;
    lay(box.get(), {});
    box->measure_borders_y(v, {0, 0});
    // Without children the call returns 0, while the minimum content height still counts the
    // paddings, 6 + 4.
    EXPECT_EQ(box->layout_width(v, 100), 0);
    EXPECT_EQ(box->layout->min_content_height, 10); // its inner extras

    fixed_font f;
    // An extra reference for an object on the stack: the count cannot fall to zero, and so delete
    // it, when the view lets go.
    f.add_ref();
    v.font = &f;
    eh br = make(tag::BR);
    lay(br.get(), {});
    // A line break is as high as one line of the view's font, 12 + 4.
    EXPECT_EQ(br->layout_width(v, 50), 16);
    EXPECT_EQ(br->layout->height, 16);
    EXPECT_EQ(br->layout->min_content_height, 16);
    // The font lives in this stack frame, so the view must not keep it after the test body.
    v.font = nullptr;
}

TEST_F(block_layout, a_cleared_child_goes_below_the_floats_never_above_its_place) {
    // The formatting context is the box's parent, holding a 40 high left float.
    eh outer = make(tag::DIV, u"outer");
    doc->append(outer.get(), nullptr);
    outer->append(box.get(), nullptr);
    lay(outer.get(), {box.get()});
    // Sizes are written by hand here and for the float, since outer itself is not laid out.
    outer->layout->width = 300;
    eh f = make(tag::DIV, u"f");
    lay(outer.get(), {f.get()});
    f->style->float_ = html::float_to_value(1);
    f->layout->width = 50;
    f->layout->height = 40;
    html::floats_ctx* fc = outer->fctx(v, true);
    fc->push_left(v, 0, f.get());
    // Clearing looks for floats in the view's current formatting context, so this has to point to
    // outer before the box is laid out.
    v.bfc = outer;

    eh a = child(u"a", 10), b = child(u"b", 10), c = child(u"c", 10);
    b->style->clear = html::CLEAR_LEFT;
    c->style->clear = html::CLEAR_BOTH;
    lay(box.get(), {a.get(), b.get(), c.get()});
    // Without clearing, b would start at 10, right under a; the float ends at 40, so b moves there
    // and c follows at 40 + 10.
    box->layout_width(v, 300);
    EXPECT_EQ(a->layout->y, 0);
    EXPECT_EQ(b->layout->y, 40); // below the float's bottom
    EXPECT_EQ(c->layout->y, 50); // already below it: stays where it was
    // The context and its float belong to this test's elements, so neither is left behind in the
    // view.
    v.bfc = nullptr;
    fc->reset(v);
}

TEST_F(block_layout, the_baseline_of_the_first_line_or_of_a_clipped_box) {
    eh a = child(u"a", 10), t = child(u"t", 30);
    t->style->margin[1] = px(5);
    box->style->margin[1] = px(7);
    lay(box.get(), {a.get(), t.get()});
    line_kind::instance().setup_on(v, *t);
    settle(t.get());
    // a has no line and is passed over; t starts at 10 + 5 = 15, and its first baseline is 12
    // further down.
    run(300);
    // Brings the box's own top margin of 7 into its layout, as the baseline counts from the margin
    // box.
    box->measure_borders_y(v, {0, 0});
    EXPECT_EQ(box->kind->inline_baseline(v, *box), 7 + 15 + 12); // t's content is at 15
    // A box that clips vertically answers with its content's bottom, not with a line: 10 + 5 + 30
    // = 45, plus the margin.
    box->style->overflow_y = html::OVERFLOW_HIDDEN;
    EXPECT_EQ(box->kind->inline_baseline(v, *box), 7 + 45); // the content box's bottom
}

TEST_F(block_layout, the_content_range_avoids_the_floats_at_its_rows) {
    eh a = child(u"a", 10), b = child(u"b", 10);
    lay(box.get(), {a.get(), b.get()});
    run(300);
    eh f = make(tag::DIV);
    html::block::instance().setup_on(v, *f);
    settle(f.get());
    // The float gets a layout parent without being pushed among the box's children, so it takes no
    // part in stacking a and b.
    f->set_layout_parent(box.get());
    f->style->float_ = html::float_to_value(1);
    f->layout->width = 60;
    f->layout->height = 12; // reaches b's first rows
    box->fctx(v, true)->push_left(v, 0, f.get());
    gool::geom::range_t<int> r(0, 300);
    // The rows count from the top of the child passed in, not from the box's; the float ends at
    // row 12, so it still overlaps the first two of them.
    box->kind->content_x_range_at(v, *box, {0, 5}, b.get(), r);
    EXPECT_EQ(r, gool::geom::range_t<int>(60, 300)); // b starts at 10: rows 10..15
    // The call narrows the range in place, so it is set back to the full width before the next
    // one.
    r = {0, 300};
    // Rows 5 to 9 of b are 15 to 19 of the box, past the float's end at 12.
    box->kind->content_x_range_at(v, *box, {5, 9}, b.get(), r);
    EXPECT_EQ(r, gool::geom::range_t<int>(0, 300)); // below the float
    box->layout->fctx->reset(v);
}

TEST_F(block_layout, intrinsic_widths_count_children_and_floats) {
    eh a = make(tag::DIV), b = make(tag::DIV), abs = make(tag::DIV);
    a->style->width = px(120);
    a->style->margin[0] = px(10);
    b->style->width = px(60);
    abs->style->width = px(500);
    abs->style->position = html::style::POSITION_ABSOLUTE;
    lay(box.get(), {a.get(), b.get(), abs.get()});
    box->kind->calc_intrinsic_widths(v, *box);
    // The widest child with its margins decides: 120 + 10 = 130 against 60, and the absolute child
    // of 500 is left out.
    EXPECT_EQ(box->layout->min_content_width, 130);
    EXPECT_EQ(box->layout->max_content_width, 130);

    // A float of a descendant counts through the box's floats context.
    eh f = make(tag::DIV);
    html::block::instance().setup_on(v, *f);
    settle(f.get());
    f->set_layout_parent(box.get());
    // The float's widths come in through this context and not through the children; the larger of
    // 130 and 200 wins.
    box->layout->fctx = new html::floats_ctx(v, box.get());
    f->style->float_ = html::float_to_value(1);
    f->layout->min_content_width = 200;
    f->layout->max_content_width = 200;
    box->layout->fctx->push_left(v, 0, f.get());
    // Drops the sizes found above, so the second result is worked out afresh with the float.
    box->layout->drop_minmax_dim();
    box->kind->calc_intrinsic_widths(v, *box);
    EXPECT_EQ(box->layout->min_content_width, 200);
    EXPECT_EQ(box->layout->max_content_width, 200);
    box->layout->fctx->reset(v);
}

// A submenu waiting to be shown (collapsed) and one shown in its own window
// do not widen the item that holds them.
TEST_F(block_layout, intrinsic_widths_leave_out_collapsed_and_popup_children) {
    eh a = make(tag::DIV), waiting = make(tag::MENU), shown = make(tag::MENU);
    a->style->width = px(40);
    waiting->style->width = px(300);
    waiting->style->visibility = html::style::VISIBILITY_COLLAPSE;
    shown->style->width = px(200);
    lay(box.get(), {a.get(), waiting.get(), shown.get()});
    shown->flags |= html::element::DETACHED_FROM_FLOW;
    box->kind->calc_intrinsic_widths(v, *box);
    // Counting either menu would give 300 or 200 instead of a's 40.
    EXPECT_EQ(box->layout->min_content_width, 40);
    EXPECT_EQ(box->layout->max_content_width, 40);
}

} // namespace
