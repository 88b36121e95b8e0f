// Declared, intrinsic and minimum/maximum sizes and the whole-pixel extras.
#include "geometry_fixture.h"
#include "html/dom/element_geometry.h"
#include "html/view/airborn_ctx.h"

namespace element_dimensions_test {

using namespace geometry_test;

namespace {

// Width, content minima and content maxima are all different numbers here, so the value a query
// returns shows which of them it used.
struct dimensions : fixture {
    // An element with min content width 80 (max 120) and min content
    // height 30 (max 45), laid out by the recording kind.
    eh sized() {
        // The content widths live in rec, the shared recording kind, while the content heights go
        // into the element's own layout record. Changing rec later in a test therefore changes
        // what e answers.
        eh e = recorded(100, 40);
        rec.min_w = 80;
        rec.max_w = 120;
        e->layout->min_content_height = 30;
        e->layout->max_content_height = 45;
        return e;
    }
};

// A fixed width counts first, then min-width, then the min content width 80. A minimum raises the
// result and a maximum caps it: width 100 with min-width 150 gives 150, and content 80 with
// max-width 60 gives 60.
TEST_F(dimensions, min_width_follows_width_min_width_and_max_width) {
    const size_v none;
    static const struct {
        size_v width, min, max;
        int overflow;
        int expect;
    } cases[] = {
        {px(100), px(50), none, html::UNDEFINED_INT, 100},
        {px(100), px(150), none, html::UNDEFINED_INT, 150},
        {none, px(10), none, html::UNDEFINED_INT, 10},        // wins over the wider content
        {none, none, none, html::UNDEFINED_INT, 80},          // the content
        {none, none, none, html::OVERFLOW_HIDDEN, 0},         // a clipping box can shrink
        {none, none, px(60), html::UNDEFINED_INT, 60},
        {keyword(KW_MAX_CONTENT), none, none, html::UNDEFINED_INT, 120},
        {keyword(KW_AUTO), none, none, html::UNDEFINED_INT, 80}, // no auto width: the content
        {flex(1000), none, none, html::OVERFLOW_AUTO, 0},
        {px(10), none, none, html::OVERFLOW_NONE, 80},       // overflow none keeps the content
        {pct(50), none, none, html::UNDEFINED_INT, 150},     // of the container width 300
    };
    for (const auto& c : cases) {
        // A new element per row keeps the style of the row before out of the result; the printed
        // number is the row's index.
        eh e = sized();
        e->style->width = c.width;
        e->style->min_width = c.min;
        e->style->max_width = c.max;
        e->style->overflow_x = c.overflow;
        EXPECT_EQ(e->min_width(v, 300), c.expect) << &c - cases;
    }
}

TEST_F(dimensions, max_width_and_heights) {
    eh e = sized();
    e->style->width = px(100);
    e->style->max_width = px(50);
    EXPECT_EQ(e->max_width(v, 300), 100) << "the larger of width and max-width";
    // With neither width nor max-width there is no upper bound, which is reported as UNDEFINED_INT
    // rather than as the max content width 120.
    e->style->width = size_v();
    e->style->max_width = size_v();
    EXPECT_EQ(e->max_width(v, 300), html::UNDEFINED_INT);
    e->style->width = keyword(KW_AUTO);
    EXPECT_EQ(e->max_width(v, 300), html::UNDEFINED_INT);
    rec.auto_w = 70;
    EXPECT_EQ(e->max_width(v, 300), 70);
    // A minimum above the auto width lifts the upper bound too: 70 becomes 90.
    e->style->min_width = px(90);
    EXPECT_EQ(e->max_width(v, 300), 90);

    e->style->height = keyword(KW_AUTO);
    rec.auto_h = 40;
    EXPECT_EQ(e->min_height(v, {300, 300}), 40) << "a behavior's auto height is definite";
    rec.auto_h = html::UNDEFINED_INT;
    EXPECT_EQ(e->min_height(v, {300, 300}), 30);
    EXPECT_EQ(e->max_height(v, {300, 300}), html::UNDEFINED_INT);
    e->style->max_height = px(200);
    EXPECT_EQ(e->max_height(v, {300, 300}), 200);
    e->style->height = px(20);
    e->style->max_height = size_v();
    EXPECT_EQ(e->min_height(v, {300, 300}), 20);
    // Unlike the width case above, the maximum wins here: a height of 20 capped at 10 gives 10,
    // although the content needs 30.
    e->style->max_height = px(10);
    EXPECT_EQ(e->min_height(v, {300, 300}), 10);
}

TEST_F(dimensions, airborne_sizes_override_the_style) {
    eh e = sized();
    e->style->width = px(100);
    e->move_ctx = new html::airborn_ctx();
    // INHERIT_INT reads as a real width of 0, not as unset, so it beats both the styled 100 and
    // the content's 80.
    e->move_ctx->width = html::INHERIT_INT; // zero
    e->move_ctx->height = 66;
    EXPECT_EQ(e->declared_width(v), 0);
    EXPECT_EQ(e->min_width(v, 300), 0);
    EXPECT_EQ(e->declared_height(v), 66);
    EXPECT_EQ(e->max_height(v, {}), 66);
    // set_width returns the resulting height. The requested 500 is replaced by the airborne 0
    // before the layout runs, as the recorded width shows.
    EXPECT_EQ(e->set_width(v, 500), 66);
    EXPECT_EQ(rec.widths, std::vector<int>{0});
}

TEST_F(dimensions, declared_sizes) {
    eh parent = add(nullptr, 0, 0, 400, 100);
    eh e = add(parent.get(), 0, 0, 10, 10);
    e->kind = &rec;
    rec.min_w = 80;
    e->layout->min_content_height = 30;
    e->style->width = pct(50);
    EXPECT_EQ(e->declared_width(v), 200);
    e->style->width = size_v();
    e->style->min_width = px(33);
    EXPECT_EQ(e->declared_width(v), 33) << "falls back to min-width";
    // A missing max-width is the largest 32-bit int here, whereas max_width reports UNDEFINED_INT
    // for no bound.
    EXPECT_EQ(e->declared_max_width(v), 2147483647);
    EXPECT_EQ(e->declared_height(v), 30) << "unset: the content height";
    e->style->min_height = px(50);
    EXPECT_EQ(e->declared_height(v), 50);
    // The min-height of 50 is still set, but a content keyword as height gives the content's 30
    // unraised.
    e->style->height = keyword(KW_MIN_CONTENT);
    EXPECT_EQ(e->declared_height(v), 30);
    // A length beyond 32 bits counts as unset, not as a wrapped size.
    e->style->width = pct(2000000);
    // 2000000% is a factor of 20000. Of 2000000 that is 40000000000, beyond 32 bits; of 200 it is
    // 4000000, which fits.
    EXPECT_EQ(e->max_width(v, 2000000), html::UNDEFINED_INT);
    EXPECT_EQ(e->max_width(v, 200), 4000000);
}

TEST_F(dimensions, min_defined_sizes) {
    eh e = sized();
    EXPECT_EQ(e->min_defined_width(v, true), 0);
    e->style->width = px(50);
    EXPECT_EQ(e->min_defined_width(v, true), 50);
    // The flag decides whether the fixed width counts: 50 with it, 0 without.
    EXPECT_EQ(e->min_defined_width(v, false), 0);
    e->style->overflow_x = html::OVERFLOW_VISIBLE;
    EXPECT_EQ(e->min_defined_width(v, true), 80) << "a set overflow keeps the content";
    e->style->min_height = keyword(KW_MAX_CONTENT);
    EXPECT_EQ(e->min_defined_height(v, false), 30) << "either content keyword is the min content height";
}

TEST_F(dimensions, extras_and_halves) {
    // div2d rounds towards zero and div2u away from it, so the two halves of an odd size add up to
    // the whole: 1 + 2 = 3 and -1 - 2 = -3.
    EXPECT_EQ(html::div2d(3), 1);
    EXPECT_EQ(html::div2u(3), 2);
    EXPECT_EQ(html::div2d(-3), -1);
    EXPECT_EQ(html::div2u(-3), -2);
    eh e = sized();
    html::style& s = *e->style;
    for (int i = 0; i < 4; ++i) {
        s.border_style[i] = 1;
        s.border_width[i] = px(3);
        s.padding[i] = px(2);
        s.margin[i] = px(5);
    }
    // With the flag set, half of each border counts, one side rounded down and the other up:
    // padding 2 + 2, borders 1 + 2, in total 7. Without it both borders count whole, giving 10.
    EXPECT_EQ(e->cell_int_x_extra(v, true), 4 + 1 + 2);
    EXPECT_EQ(e->cell_int_x_extra(v, false), 4 + 6);
    EXPECT_EQ(e->cell_int_y_extra(v, true), 4 + 1 + 2);
    EXPECT_EQ(e->borpad_int_x_extra(v), 10);
    EXPECT_EQ(e->outer_int_x_extra(v), 20);
    EXPECT_EQ(e->outer_int_y_extra(v), 20);
    EXPECT_EQ(e->min_inline_margin_box_width(v), 80 + 20);
    // A floated element adds nothing to the inline width, not even its margins.
    s.float_ = html::float_to_value(1);
    EXPECT_EQ(e->min_inline_margin_box_width(v), 0);
}

TEST_F(dimensions, container_and_layout_direction) {
    eh parent = add(nullptr, 0, 0, 400, 100);
    eh e = add(parent.get(), 0, 0, 10, 10);
    EXPECT_EQ(html::get_container_dim(v, *e), sizei(400, 100));
    EXPECT_EQ(html::get_container_dim(v, *doc), v.client);
    EXPECT_TRUE(html::is_in_vertical_layout(*e));
    EXPECT_TRUE(html::is_in_horizontal_layout(*e)) << "a single child of a block";
    // A second child ends the case in which one child counts as laid out in both directions.
    add(parent.get(), 0, 0, 10, 10);
    EXPECT_FALSE(html::is_in_horizontal_layout(*e));
}

TEST_F(dimensions, intrinsic_sizes_are_computed_once) {
    eh e = sized();
    // Clearing the heights that sized() filled in forces the query to work them out. The single
    // recorded width 100 also shows that the two width queries before it ran no layout.
    e->layout->min_content_height = html::UNDEFINED_INT;
    e->layout->max_content_height = html::UNDEFINED_INT;
    EXPECT_EQ(e->min_content_width(v), 80);
    EXPECT_EQ(e->max_content_width(v), 120);
    e->min_content_height(v);
    EXPECT_EQ(rec.widths, std::vector<int>{100}) << "heights come from a layout at the current width";
}

} // namespace

} // namespace element_dimensions_test
