/*
 * Checks the predicates that compare two styles or two lengths, and the one that asks whether a
 * single style sets geometry. The comparisons mostly start from a base style, derive a second with
 * style::create(base), alter a field and expect the difference to be seen or ignored. The text
 * comparison is not symmetric: a field unset in its first argument does not count as changed.
 */
#include <gtest/gtest.h>
#include "html/css/style.h"
#include "html/css/style_changes.h"

using html::size_v;
using html::style;

namespace {

using sh = tool::handle<style>;
sh fresh() { return sh(style::create()); }

TEST(style_changes, colour_alone_needs_no_measuring) {
    sh a = fresh();
    a->font_size = size_v(12000, size_v::PT);
    a->width = size_v(10000, size_v::PX);
    sh b = style::create(a);
    b->color = gool::color_v::literal(200, 0, 0);
    EXPECT_FALSE(html::text_part_differs(*a, *b));
    EXPECT_FALSE(html::box_part_differs(*a, *b));
    b->font_size = size_v(13000, size_v::PT);
    EXPECT_TRUE(html::text_part_differs(*a, *b));
    // Unset in the first style: unchanged.
    EXPECT_FALSE(html::text_part_differs(*fresh(), *b));
    // Deriving b anew drops the font size change, so the margin is the only difference left to
    // find.
    b = style::create(a);
    b->margin[3] = size_v(1000, size_v::PX);
    EXPECT_TRUE(html::box_part_differs(*a, *b));
}

TEST(style_changes, length_differences) {
    // Undefined equals zero, and zeros are equal whatever their unit. Other lengths are not
    // converted: 1px against 1em differs by unit alone.
    static const struct {
        size_v a, b;
        bool differ;
    } cases[] = {
        {size_v(), size_v(0, size_v::PX), false},
        {size_v(0, size_v::PX), size_v(0, size_v::EM), false},
        {size_v(1000, size_v::PX), size_v(1000, size_v::PX), false},
        {size_v(1000, size_v::PX), size_v(1000, size_v::EM), true},
        {size_v(1000, size_v::PX), size_v(2000, size_v::PX), true},
        {size_v(), size_v(1000, size_v::PX), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html::lengths_differ(c.a, c.b), c.differ) << (&c - cases);

    sh a = fresh();
    sh b = fresh();
    b->padding[0] = size_v(0, size_v::PX);
    EXPECT_FALSE(html::box_part_differs(*a, *b));
}

TEST(style_changes, border_width_without_style_is_no_change) {
    sh a = fresh();
    a->border_width[1] = size_v(1000, size_v::PX);
    sh b = style::create(a);
    b->border_width[1] = size_v(5000, size_v::PX);
    EXPECT_FALSE(html::box_part_differs(*a, *b));
    // Until side 1 has a border style, 1px against 5px is ignored; with style 1 on both sides of
    // the comparison the same widths count.
    a->border_style[1] = 1;
    b->border_style[1] = 1;
    EXPECT_TRUE(html::box_part_differs(*a, *b));
}

TEST(style_changes, variable_sets_in_another_order_differ) {
    html::style_vars a, b;
    a.set(1, tool::value(1));
    a.set(2, tool::value(2));
    b.set(2, tool::value(2));
    b.set(1, tool::value(1));
    // Both sets hold the same names and values, so only the order of insertion can make them
    // differ.
    EXPECT_TRUE(html::style_vars::differs(a, b));
}

TEST(style_changes, geometry_test) {
    sh s = fresh();
    s->color = gool::color_v::literal(1, 2, 3);
    s->left = size_v(1000, size_v::PX);
    EXPECT_FALSE(html::sets_geometry(*s));
    // One offset alone is not geometry; left together with right is.
    s->right = size_v(1000, size_v::PX);
    EXPECT_TRUE(html::sets_geometry(*s));
    s = fresh();
    s->display = 3;
    EXPECT_TRUE(html::sets_geometry(*s));
}

} // namespace
