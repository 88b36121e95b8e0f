// Placing a box in a slot, and the horizontal flow.
#include <gtest/gtest.h>
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/block_horizontal.h"
#include "html/layout/replace.h"
#include "row_fixture.h"

namespace {

using namespace layout_test;
using html::tag;

// ---- placing a box in a slot

TEST_F(rows, replace_h_fits_and_aligns) {
    // The paddings of 5 take 10 from every slot, and x is where the content starts, so it is never
    // below 5 here. In a slot of 300 a box of 100 leaves 300 - 10 - 100 = 190 free: centring adds
    // 95, aligning right adds all 190.
    static const struct {
        int width_kind; // 0 rigid with max-width 100, 1 half a flex unit
        int align;
        int slot;
        int x, width;
    } cases[] = {
        {0, html::ALIGN_CENTER, 300, 5 + 95, 100},      // centred in what the extras leave
        {0, html::UNDEFINED_INT, 300, 5, 100},          // no alignment: at the start
        {0, html::ALIGN_RIGHT, 300, 195, 100},
        {1, html::ALIGN_RIGHT, 210, 5 + 100, 100},      // normalised half unit; moved by the free 100
        {1, html::UNDEFINED_INT, 210, 5, 100},
    };
    for (const auto& c : cases) {
        eh box = make(tag::DIV, u"box");
        box->style->padding[0] = box->style->padding[2] = px(5);
        if (c.width_kind == 0)
            box->style->max_width = px(100);
        else
            box->style->width = flex(500);
        // The box has no children, so its size comes from its style and the slot alone.
        lay_kind(html::block::instance(), box.get(), {});
        html::replace_h(v, box.get(), c.slot, true, c.align);
        EXPECT_EQ(box->layout->x, c.x) << c.width_kind << " " << c.align;
        EXPECT_EQ(box->layout->width, c.width) << c.width_kind << " " << c.align;
    }
}

TEST_F(rows, replace_v_stretches_aligns_and_overflows) {
    // The slot is 100 high. A box of 40 in the middle gets (100 - 40) / 2 = 30 above it, and a box
    // of 150 aligned to the bottom starts at 100 - 150 = -50, so that it sticks out at the top.
    // Zero in the height columns means the style is left unset.
    static const struct {
        int height; // 0 unset
        int max_height;
        int align, baseline;
        int y, h;
    } cases[] = {
        {0, 0, html::UNDEFINED_INT, html::UNDEFINED_INT, 0, 100},    // stretched over the slot
        {0, 0, 0, html::UNDEFINED_INT, 0, 100},                      // "auto" stretches too
        {0, 60, html::UNDEFINED_INT, html::UNDEFINED_INT, 0, 60},    // up to max-height
        {150, 0, html::VALIGN_BOTTOM, html::UNDEFINED_INT, -50, 150}, // moves up by the overflow
        {40, 0, html::VALIGN_MIDDLE, html::UNDEFINED_INT, 30, 40},
        {40, 0, html::VALIGN_BASELINE, html::UNDEFINED_INT, 0, 40},  // no baseline: stays on top
    };
    for (const auto& c : cases) {
        eh box = make(tag::DIV, u"box");
        if (c.height) box->style->height = px(c.height);
        if (c.max_height) box->style->max_height = px(c.max_height);
        lay_kind(html::block::instance(), box.get(), {});
        html::replace_v(v, box.get(), 100, true, c.align, c.baseline);
        EXPECT_EQ(box->layout->y, c.y) << c.height << " " << c.align;
        EXPECT_EQ(box->layout->height, c.h) << c.height << " " << c.align;
    }
}

TEST_F(rows, replace_v_meets_the_baseline) {
    eh box = make(tag::DIV, u"box");
    box->style->height = px(30);
    lay_kind(html::block::instance(), box.get(), {});
    // Set by hand after lay_kind, since an empty box has no text to give it a baseline. The slot's
    // baseline is at 50 and the box's is 20 below its top, so the top goes to 50 - 20 = 30.
    box->layout->baseline = 20; // ascent 20
    html::replace_v(v, box.get(), 100, true, html::VALIGN_BASELINE, 50);
    EXPECT_EQ(box->layout->y, 30);
}

TEST_F(rows, get_v_align_reads_the_containers_alignment) {
    tool::handle<html::style> s = html::style::create();
    s->display = 3;
    // The second argument is the fallback. 7 comes back only where the style gives no usable
    // alignment, which tells a fallback from a value that was read.
    EXPECT_EQ(html::style::get_v_align(*s, 7), 7);
    s->vertical_align = html::VALIGN_BOTTOM;
    EXPECT_EQ(html::style::get_v_align(*s, 7), html::VALIGN_BOTTOM);
    s->display = 2; // inline-block: its vertical-align is its own place in a line
    EXPECT_EQ(html::style::get_v_align(*s, 7), 7);
    // The content's own alignment is used even for an inline-block, whose vertical-align was
    // passed over just above.
    s->content_vertical_align = html::VALIGN_MIDDLE;
    EXPECT_EQ(html::style::get_v_align(*s, 7), html::VALIGN_MIDDLE);
}

// ---- the horizontal flow

TEST_F(rows, auto_children_take_their_preferred_widths_and_centre_as_a_group) {
    eh row = make(tag::DIV, u"row");
    row->style->horizontal_align = html::ALIGN_CENTER;
    eh a = leaf(u"a", 10, 50), b = leaf(u"b", 10, 60), c = leaf(u"c", 10, 70);
    // The preferred widths add up to 50 + 60 + 70 = 180. The free 120 is halved around the group
    // as a whole, so the first child starts at 60 and the others follow without gaps.
    lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), b.get(), c.get()});
    EXPECT_EQ(run(row.get(), 300), "div#row horizontal 0,0 300x10 m=0,0,0,0\n"
                                   "  div#a block 60,0 50x10 m=0,0,0,0\n"
                                   "  div#b block 110,0 60x10 m=0,0,0,0\n"
                                   "  div#c block 170,0 70x10 m=0,0,0,0\n");
}

TEST_F(rows, a_flex_child_takes_what_auto_children_leave) {
    // At 300 the flex child gets 300 - 50 - 60 = 190. At 100 its share would be under 5, so it is
    // held at 20 and the others halve the remaining 80. At 63 they share 43, and the odd pixel
    // goes to the last one.
    static const struct {
        int width;
        int a, f, b;
    } cases[] = {
        {300, 50, 190, 60},  // room: auto children reach their preferred widths
        {100, 40, 20, 40},   // short: 10:10:1, the flex child's share is below its minimum
        {63, 21, 20, 22},   // the flex child is held at its minimum, the others share again
    };
    for (const auto& c : cases) {
        eh row = make(tag::DIV, u"row");
        eh a = leaf(u"a", 20, 50), f = leaf(u"f", 20, 500), b = leaf(u"b", 20, 60);
        // The flex width replaces the preferred width of 500, which would otherwise not fit in any
        // of these rows.
        f->style->width = flex(1000);
        lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), f.get(), b.get()});
        run(row.get(), c.width);
        EXPECT_EQ(a->layout->width, c.a) << c.width;
        EXPECT_EQ(f->layout->width, c.f) << c.width;
        EXPECT_EQ(b->layout->width, c.b) << c.width;
    }
}

TEST_F(rows, a_flex_left_margin_pushes_rigid_children_right) {
    eh row = make(tag::DIV, u"row");
    eh a = leaf(u"a", 0, 0), b = leaf(u"b", 0, 0);
    a->style->width = b->style->width = px(40);
    // The margin takes all the free space, 200 - 40 - 40 = 120, before the first child; the second
    // follows at 120 + 40 = 160.
    a->style->margin[0] = flex(1000);
    lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), b.get()});
    run(row.get(), 200);
    EXPECT_EQ(a->layout->x, 120);
    EXPECT_EQ(b->layout->x, 160);
}

TEST_F(rows, gaps_collapse_margins_with_the_spacing) {
    static const struct {
        // Of two positive margins the larger counts, and the spacing of 15 is a lower bound, not
        // an addition: 10 and 20 give 20. A negative margin is taken off the positive one, 20 - 5
        // = 15, which here equals the spacing.
        int right, left, gap;
    } cases[] = {{10, 20, 20}, {-5, 20, 15}, {30, 0, 30}};
    for (const auto& c : cases) {
        eh row = make(tag::DIV, u"row");
        row->style->border_spacing_x = px(15);
        eh a = leaf(u"a", 0, 0), b = leaf(u"b", 0, 0);
        a->style->margin[2] = px(c.right);
        b->style->margin[0] = px(c.left);
        lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), b.get()});
        // The row is not sized in this test, so the margins have to be measured by hand before the
        // gap between them is asked for.
        a->measure_borders_x(v, {0, 0});
        b->measure_borders_x(v, {0, 0});
        EXPECT_EQ(html::overlapping_x(v, row.get(), a.get(), b.get()).pixels, c.gap) << c.right;
    }
}

TEST_F(rows, rtl_rows_mirror_and_end_at_the_right) {
    eh row = make(tag::DIV, u"row");
    row->style->direction = 1;
    eh a = leaf(u"a", 0, 50), b = leaf(u"b", 0, 60);
    lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), b.get()});
    run(row.get(), 300);
    // The first child ends at the right edge, from 250 to 300, and the second lies to its left, at
    // 250 - 60 = 190.
    EXPECT_EQ(a->layout->x + a->layout->width, 300);
    EXPECT_EQ(b->layout->x, 190);
}

TEST_F(rows, overflow_starts_at_the_left_when_scrolling_else_splits) {
    // The child is 100 wider than the row. Centring splits that into 50 on each side, but a
    // scrolling row starts at 0, because content left of its origin could not be scrolled into
    // view.
    for (int overflow : {int(html::OVERFLOW_AUTO), html::UNDEFINED_INT}) {
        eh row = make(tag::DIV, u"row");
        row->style->horizontal_align = html::ALIGN_CENTER;
        row->style->overflow_x = overflow;
        eh a = leaf(u"a", 0, 0);
        a->style->width = px(300);
        lay_kind(html::block_horizontal::instance(), row.get(), {a.get()});
        run(row.get(), 200);
        EXPECT_EQ(a->layout->x, overflow == html::OVERFLOW_AUTO ? 0 : -50) << overflow;
    }
}

TEST_F(rows, baseline_children_set_the_row_baseline) {
    eh row = make(tag::DIV, u"row");
    eh a = leaf(u"a", 0, 10, 15), b = leaf(u"b", 0, 10, 22), tall = leaf(u"tall", 0, 10, 40);
    a->style->vertical_align = b->style->vertical_align = html::VALIGN_BASELINE;
    lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), b.get(), tall.get()});
    // The baselines go in after lay_kind and before run, which reads them to place the children.
    a->layout->baseline = 10; // ascent 10, descent 5
    b->layout->baseline = 20; // ascent 20, descent 2
    run(row.get(), 300);
    // The largest ascent, 20, and the largest descent, 5, come from different children and make a
    // line of 25. The tall child stretches the row to 40, and the baseline moves down in
    // proportion.
    EXPECT_EQ(html::block::data_of(*row)->inline_baseline, 32); // 20 × 40 / 25
    EXPECT_EQ(row->layout->height, 40);
    // Each top is the baseline less the child's ascent: 32 - 10 = 22 and 32 - 20 = 12.
    EXPECT_EQ(a->layout->y, 22); // its ascent meets the baseline
    EXPECT_EQ(b->layout->y, 12);
}

TEST_F(rows, a_collapsed_child_takes_no_width_and_no_gap) {
    eh row = make(tag::DIV, u"row");
    row->style->border_spacing_x = px(10);
    eh a = leaf(u"a", 0, 50), gone = leaf(u"gone", 0, 70), b = leaf(u"b", 0, 60);
    gone->style->visibility = html::style::VISIBILITY_COLLAPSE;
    lay_kind(html::block_horizontal::instance(), row.get(), {a.get(), gone.get(), b.get()});
    run(row.get(), 300);
    // Only one gap is left: 50 + 10 + 60 = 120, so the last child starts at 50 + 10 = 60.
    EXPECT_EQ(row->layout->max_content_width, 120);
    EXPECT_EQ(b->layout->x, 60);
    int col = -1;
    EXPECT_TRUE(row->kind->get_col_at(v, *row, 70, col));
    // The collapsed child keeps its index: x 70 falls in the third child, which is column 2 and
    // not 1.
    EXPECT_EQ(col, 2);
}

} // namespace
