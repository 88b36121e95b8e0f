/*
 * Exercises the measuring of a box apart from the layout of its content: used widths, margins,
 * paddings, borders, the transform and the collapsing of vertical margins. Tests set styles on c,
 * a block inside p, or on elements of their own, measure them, and read the results back from the
 * layout data. used_width() goes through premeasure, which returns the width and also fills in the
 * horizontal margins; gap() measures two neighbours vertically and then asks for the space between
 * them. Inner and outer arrays tell which paddings and borders lie inside or outside the declared
 * size.
 */
#include <gtest/gtest.h>
#include "html/css/transforms.h"
#include "html/dom/tag.h"
#include "html/layout/box_measure.h"
#include "html/layout/used_size.h"
#include "html/view/airborn_ctx.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;
using html::UNDEFINED_INT;
using V = tool::value;

// Indexes into the four-sided arrays; left and right are written as plain 0 and 2 below.
enum { TOP = 1, BOTTOM = 3 };

struct box_measure : fixture {
    // A block `c` inside a block `p` inside the document.
    eh p = make(tag::DIV, u"p");
    eh c = make(tag::DIV, u"c");
    box_measure() {
        doc->append(p, nullptr);
        lay(p, {c});
    }
    // The container has a height of 0, as just widths are checked through this.
    int used_width(int container) { return html::premeasure(v, c, nullptr, {container, 0}, {}); }
    html::collapsed_gap gap(html::element* prev, html::element* next) {
        // Both are measured again on every call, so margins changed between two calls count; a
        // null neighbour is skipped.
        for (html::element* e : {prev, next})
            if (e) e->measure_borders_y(v, {0, 0});
        return html::overlapping_y(v, p, prev, next);
    }
};

TEST_F(box_measure, flex_width_takes_what_the_margins_leave) {
    c->style->width = flex(1000);
    c->style->margin[0] = px(10);
    c->style->margin[2] = px(10);
    // The flexible width takes the rest: 300 - 10 - 10 = 280.
    EXPECT_EQ(used_width(300), 280);
    EXPECT_EQ(c->layout->margin[0], 10);
    EXPECT_EQ(c->layout->margin[2], 10);
}

TEST_F(box_measure, flex_margins_center_a_fixed_width) {
    c->style->width = px(100);
    c->style->margin[0] = flex(1000);
    // Equal weights split the remaining 300 - 100 = 200 in halves.
    c->style->margin[2] = flex(1000);
    EXPECT_EQ(used_width(300), 100);
    EXPECT_EQ(c->layout->margin[0], 100);
    EXPECT_EQ(c->layout->margin[2], 100);
}

// An element the view is moving out of the flow with a given width takes it.
TEST_F(box_measure, a_pending_out_of_flow_width_comes_first) {
    c->style->width = px(100);
    c->move_ctx = new html::airborn_ctx();
    c->move_ctx->width = 140;
    c->move_ctx->height = 30;
    // The given 140 comes before the declared 100, in premeasure as in the computed sizes; once
    // the context is gone the style counts again.
    EXPECT_EQ(used_width(300), 140);
    EXPECT_EQ(html::computed_width(v, *c, 300), 140);
    EXPECT_EQ(html::computed_height(v, *c, {300, 300}), 30);
    c->move_ctx = nullptr;
    EXPECT_EQ(used_width(300), 100);
}

TEST_F(box_measure, minimum_and_maximum_widths) {
    c->style->width = pct(50);
    c->style->min_width = px(200);
    // 50% of 300 is 150, which the minimum raises to 200.
    EXPECT_EQ(used_width(300), 200);

    c->style->width = size_v(); // a block's automatic width is a spring
    c->style->min_width = px(200);
    c->style->max_width = px(100); // the minimum wins
    // Left alone the width would be the full 300; the maximum would cut it to 100, but the minimum
    // of 200 has the last word.
    EXPECT_EQ(used_width(300), 200);

    c->style->width = px(50);
    c->style->max_width = size_v();
    c->style->min_width = pct(50); // against a 0-wide container: ignored
    EXPECT_EQ(used_width(0), 50);
    // 50% of 400 is 200, so the minimum applies once the container has a width.
    EXPECT_EQ(used_width(400), 200);
}

TEST_F(box_measure, floats_take_their_preferred_width) {
    c->style->float_ = html::float_to_value(1);
    c->layout->max_content_width = 120;
    c->layout->min_content_width = 30;
    // With room to spare a float is as wide as its maximum content width, not as wide as the
    // container.
    EXPECT_EQ(used_width(300), 120);
    EXPECT_EQ(used_width(100), 100); // but not beyond the container
}

TEST_F(box_measure, box_sizing_splits_paddings_and_borders) {
    c->style->padding[0] = px(5);
    c->style->padding[2] = px(7);
    c->style->overflow_x = 3; // auto: with box-sizing unset the paddings go inside
    c->measure_borders_x(v, {300, 0});
    EXPECT_EQ(c->layout->padding_inner[0], 5);
    EXPECT_EQ(c->layout->padding_inner[2], 7);
    EXPECT_EQ(c->layout->padding_outer[0], 0);

    c->style->box_sizing = 2; // border-box: borders go inside too
    c->style->border_style[0] = 1;
    c->style->border_width[0] = px(3);
    c->style->border_style[2] = 1; // no width: medium
    // The left border has a declared width of 3; the right one has just a style and gets the
    // medium width, 2 pixels here.
    html::border_maxima m = c->measure_borders_x(v, {300, 0});
    EXPECT_EQ(c->layout->border_inner[0], 3);
    EXPECT_EQ(c->layout->border_inner[2], 2);
    EXPECT_EQ(c->layout->border_outer[0], 0);
    EXPECT_EQ(m.border_outer[0], 0);
    EXPECT_EQ(m.border_inner[0], UNDEFINED_INT); // no maximum part
    EXPECT_EQ(m.padding_outer[0], 0);

    c->style->box_sizing = 0;
    // An explicit 0 is not the same as unset: the overflow is still auto, yet paddings and borders
    // now go outside.
    c->measure_borders_x(v, {300, 0});
    EXPECT_EQ(c->layout->padding_outer[0], 5);
    EXPECT_EQ(c->layout->border_outer[0], 3);
    EXPECT_EQ(c->layout->border_inner[0], 0);
}

TEST_F(box_measure, a_border_mode_of_two_or_more_takes_the_border_away) {
    for (int side : {0, 1, 2, 3}) {
        c->style->border_style[side] = 1;
        c->style->border_width[side] = px(3);
    }
    static const struct {
        int mode; // border-collapse word, UNDEFINED_INT unset
        int border;
    } cases[] = {{UNDEFINED_INT, 3}, {0, 3}, {1, 3}, {2, 0}, {7, 0}, {html::INHERIT_INT, 3}};
    // Unset and inherit count as no mode and keep the border of 3, as do 0 and 1; from 2 up the
    // border measures 0.
    for (const auto& k : cases) {
        c->style->border_collapse = html::code_v(k.mode);
        c->measure_borders_x(v, {300, 0});
        c->measure_borders_y(v, {300, 0});
        // Sides 0 and 2 come from the horizontal measuring, side 1 from the vertical one, so both
        // calls must honour the mode.
        EXPECT_EQ(c->layout->border_outer[0], k.border) << k.mode;
        EXPECT_EQ(c->layout->border_outer[2], k.border) << k.mode;
        EXPECT_EQ(c->layout->border_outer[1], k.border) << k.mode;
    }
}

TEST_F(box_measure, vertical_percentages_give_nothing) {
    c->style->padding[TOP] = pct(10);
    c->style->margin[BOTTOM] = px(8);
    c->measure_borders_y(v, {300, 300});
    // 10% of 300 would be 30; a vertical percentage is dropped instead, while the margin of 8
    // pixels is kept.
    EXPECT_EQ(c->layout->padding_outer[TOP], 0);
    EXPECT_EQ(c->layout->margin[BOTTOM], 8);
    // An element without parent too (a percentage of no box is no screen size here).
    eh loose = make(tag::DIV);
    loose->style->padding[TOP] = pct(10);
    loose->measure_borders_y(v, {0, 0});
    EXPECT_EQ(loose->layout->padding_outer[TOP], 0);
}

TEST_F(box_measure, premeasure_computes_the_transform) {
    c->style->transforms = new html::transforms();
    c->style->transforms->steps.push(new html::x_translation());
    // Called for its side effect, as premeasure creates the transform context. A translation left
    // at its defaults moves nothing, so the matrix equals a default one.
    used_width(300);
    ASSERT_TRUE(c->layout->tctx);
    EXPECT_EQ(c->layout->tctx->mtx, gool::geom::trans_affine<float>());
}

TEST_F(box_measure, facing_margins_collapse) {
    static const struct {
        int bottom, top, gap;
    } cases[] = {{20, 30, 30}, {20, -10, 10}, {-20, -10, -20}, {0, 0, 0}};
    eh a = make(tag::P), b = make(tag::P);
    lay(p, {a, b});
    // The largest positive and the most negative margin are added up: 30 for 20 and 30, 20 - 10 =
    // 10, and for two negative ones 0 - 20 = -20.
    for (const auto& k : cases) {
        a->style->margin[BOTTOM] = px(k.bottom);
        b->style->margin[TOP] = px(k.top);
        EXPECT_EQ(gap(a, b).gap, k.gap) << k.bottom << " " << k.top;
    }
}

TEST_F(box_measure, a_block_takes_its_first_childs_top_margin) {
    eh child = make(tag::P);
    lay(c, {child});
    child->style->margin[TOP] = px(40);
    measure_y({c, child});
    // Start values that differ from the expected results, so the checks show that the call wrote
    // its outputs.
    int m = -1, w = -1, flag = 7;
    html::calc_margin_top(v, c, m, w, flag);
    EXPECT_EQ(m, 40);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(flag, 0);
    html::collapsed_gap g = html::overlapping_y(v, c, nullptr, child);
    EXPECT_EQ(g.gap, UNDEFINED_INT); // the margin went to c: no gap above the child

    // A top padding keeps them apart.
    c->style->padding[TOP] = px(1);
    // One pixel of padding separates the two edges: c takes over no margin any more, and the
    // child's 40 becomes a gap inside c.
    html::calc_margin_top(v, c, m, w, flag);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(html::overlapping_y(v, c, nullptr, child).gap, 40);
}

TEST_F(box_measure, body_and_documents_keep_their_margins) {
    eh body = make(tag::BODY), child = make(tag::P);
    lay(body, {child});
    child->style->margin[TOP] = px(40);
    measure_y({body, child});
    int m = -1, w = -1, flag = 7;
    html::calc_margin_top(v, body, m, w, flag);
    EXPECT_EQ(m, 0);
    // The flag keeps its 7, unlike for an ordinary block, where taking over the child's margin
    // sets it to 0.
    EXPECT_EQ(flag, 7);
    html::calc_margin_top(v, doc, m, w, flag);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(flag, 7);
}

TEST_F(box_measure, an_empty_blocks_own_margins_stay_apart) {
    eh a = make(tag::P), e = make(tag::P), b = make(tag::P);
    lay(p, {a, e, b});
    e->style->margin[TOP] = px(10);
    e->style->margin[BOTTOM] = px(20);
    // e has no content, yet its 10 and 20 do not merge into a single 20: each one faces its own
    // neighbour.
    EXPECT_EQ(gap(a, e).gap, 10);
    EXPECT_EQ(gap(e, b).gap, 20);
}

TEST_F(box_measure, facing_auto_margins_keep_twelve_points) {
    eh a = make(tag::P), b = make(tag::P);
    lay(p, {a, b});
    a->style->margin[BOTTOM] = keyword(V::AUTO);
    b->style->margin[TOP] = keyword(V::AUTO);
    // A point is 1/72 of an inch, so 12 × 96 / 72 = 16.
    EXPECT_EQ(gap(a, b).gap, 16); // 12pt at 96 ppi

    // A flex weight on a facing margin: the larger weight, no 12pt rule.
    a->style->margin[BOTTOM] = flex(2000);
    html::collapsed_gap g = gap(a, b);
    // The weight is handed back in place of a fixed distance, so the gap itself stays 0.
    EXPECT_EQ(g.weight, 2000);
    EXPECT_EQ(g.gap, 0);
}

TEST_F(box_measure, auto_sizes_of_kinds_without_one) {
    int out = 5;
    // Without an automatic size the calls return false and leave the output alone, hence the 5 to
    // compare with.
    EXPECT_FALSE(html::get_auto_width(v, c, out));
    EXPECT_FALSE(html::get_auto_height(v, c, out));
    EXPECT_EQ(out, 5);
}

} // namespace
