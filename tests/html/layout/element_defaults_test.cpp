/*
 * Checks how an element answers questions about itself from its style, its place in the tree and
 * its flags, before any full layout pass. A test builds detached elements, writes style fields
 * directly and then asks the element or the style for the derived answer. Fields keep what was
 * last written, so later assertions in a test rest on the state left by earlier ones. Where a tree
 * matters, it is built with append, and a block layout is given only where the walk in question
 * follows layout parents.
 */
#include <gtest/gtest.h>
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;
using V = tool::value;

struct element_defaults : fixture {};

TEST_F(element_defaults, float_side_mirrors_right_to_left) {
    eh e = make(tag::DIV);
    // With no float set, the side is 0, which differs from both left (1) and right (2).
    EXPECT_EQ(e->float_side(v), 0);
    e->style->float_ = html::float_to_value(1);
    EXPECT_EQ(e->float_side(v), 1);
    // Direction 1 exchanges the sides when they are read, while the stored float stays as it was:
    // 1 reads as 2 here, and 2 reads as 1 below.
    e->style->direction = 1;
    EXPECT_EQ(e->float_side(v), 2);
    e->style->float_ = html::float_to_value(2);
    EXPECT_EQ(e->float_side(v), 1);
}

TEST_F(element_defaults, display_and_visibility_predicates) {
    // The columns are display, visibility and the two expected answers. The answers are
    // independent: collapse is still displayed but gives up its space, so neither predicate can
    // stand in for the other.
    static const struct {
        int display, visibility;
        bool not_displayed, no_space;
    } cases[] = {
        {3, 3, true, true},                 // visibility none, even displayed as a block
        {3, 1, false, false},               // hidden still takes space
        {3, 2, false, true},                // collapse
        {0, 0, true, true},                 // display none
        {INT32_MIN, INT32_MIN, true, true}, // nothing set
    };
    eh e = make(tag::DIV);
    // One element serves all rows, which works because both style fields are written on each pass
    // and nothing carries over from the row before.
    for (const auto& c : cases) {
        e->style->display = c.display;
        e->style->visibility = c.visibility;
        EXPECT_EQ(e->is_not_displayed(), c.not_displayed) << c.display << " " << c.visibility;
        EXPECT_EQ(e->takes_no_space(), c.no_space) << c.display << " " << c.visibility;
    }
}

TEST_F(element_defaults, positioning_predicates) {
    eh e = make(tag::DIV);
    e->style->position = 1; // relative
    EXPECT_FALSE(e->is_positioned_layer(v));
    EXPECT_FALSE(e->is_relative_layer());
    // A relative position is not enough for a layer; the z-index makes the difference, for both
    // predicates at once.
    e->style->z_index = 2;
    EXPECT_TRUE(e->is_positioned_layer(v));
    EXPECT_TRUE(e->is_relative_layer());
    // Puts the z-index back to unset, so that the next answer comes from the absolute position
    // alone.
    e->style->z_index = html::code_v();
    e->style->position = 2; // absolute
    EXPECT_TRUE(e->is_positioned_layer(v));
    EXPECT_FALSE(e->is_fixed_positioned(v));
    e->style->position = 3;
    EXPECT_TRUE(e->is_fixed_positioned(v));
}

TEST_F(element_defaults, anchored_positions) {
    // Anchoring needs a whole corner: left with top, or right with bottom. The mixed pairs left
    // with bottom and top with right do not count, even though they give one offset on each axis.
    static const struct {
        int position;
        bool left, top, right, bottom;
        bool anchored;
    } cases[] = {
        {2, true, true, false, false, true},  {2, false, false, true, true, true},
        {2, true, false, false, true, false}, // left and bottom only
        {2, false, true, true, false, false}, // top and right only
        {1, true, true, true, true, false},   // relative, whatever its offsets
        {4, true, true, false, false, true},  // popup
    };
    eh e = make(tag::DIV);
    for (const auto& c : cases) {
        html::style& s = *e->style;
        s.position = c.position;
        // Each side is written on every pass, and an empty size_v clears what an earlier row
        // placed there.
        s.left = c.left ? px(1) : size_v();
        s.top = c.top ? px(1) : size_v();
        s.right = c.right ? px(1) : size_v();
        s.bottom = c.bottom ? px(1) : size_v();
        EXPECT_EQ(e->has_anchored_position(v), c.anchored)
            << c.position << c.left << c.top << c.right << c.bottom;
    }
    // "auto" counts as not placed.
    e->style->position = 2;
    // The last row left right and bottom unset, so the left and top pair decides alone. With left
    // as auto only top remains, and the corner is incomplete.
    e->style->left = keyword(V::AUTO);
    e->style->top = px(1);
    EXPECT_FALSE(e->has_anchored_position(v));
}

TEST_F(element_defaults, flex_weight_sums) {
    eh e = make(tag::DIV);
    // Weights are in thousandths. The horizontal sum takes the width's 2000 and the margin's 1000,
    // which makes 3000; the 30 px and the -500 leave it there.
    e->style->width = flex(2000);
    e->style->margin[0] = flex(1000);
    e->style->margin[2] = px(30);      // pixels add nothing
    e->style->padding[0] = flex(-500); // negative weights add nothing
    EXPECT_EQ(e->horizontal_weight(v), 3000);
    EXPECT_EQ(e->vertical_weight(v), 0);
    e->style->height = flex(500);
    e->style->margin[3] = flex(250);
    // Height 500 and margin[3] 250 give 750. The horizontal weights set earlier are still in the
    // style and must not leak into this sum.
    EXPECT_EQ(e->vertical_weight(v), 750);
}

TEST_F(element_defaults, bfc_root_is_the_nearest_scrolling_block) {
    eh outer = make(tag::DIV), mid = make(tag::DIV), inner = make(tag::DIV);
    outer->append(mid, nullptr);
    mid->append(inner, nullptr);
    // Plain blocks do not qualify, and the chain ends at outer, which has no parent, so the answer
    // is null and callers have to expect that.
    EXPECT_EQ(inner->bfc_root(v), nullptr);
    outer->style->overflow_y = 3; // auto
    EXPECT_EQ(inner->bfc_root(v), outer.get());
    // Either scrolling or floating makes a root. The walk goes upwards from inner, so mid is now
    // met before outer, although outer still scrolls.
    mid->style->float_ = html::float_to_value(2);
    EXPECT_EQ(inner->bfc_root(v), mid.get());
    // A body of a document and the document itself.
    eh body = make(tag::BODY), p = make(tag::P);
    // The body has neither overflow nor float set here, yet it answers as a root once it is a
    // child of the document.
    doc->append(body, nullptr);
    body->append(p, nullptr);
    EXPECT_EQ(p->bfc_root(v), body.get());
}

TEST_F(element_defaults, layout_containers_and_table_cells) {
    eh outer = make(tag::DIV), mid = make(tag::SPAN), inner = make(tag::SPAN);
    outer->append(mid, nullptr);
    mid->append(inner, nullptr);
    html_test::nh t = html_test::txt(u"x");
    inner->append(t, nullptr);
    // No container: the walk through parents answers the topmost element,
    // the walk through layout parents nothing.
    EXPECT_EQ(t->layout_container(false), outer.get());
    EXPECT_EQ(t->layout_container(true), nullptr);
    // Setting up a block layout on outer is what lets the walk through layout parents find it;
    // before this the same call gave null.
    html::block::instance().setup_on(v, *outer);
    EXPECT_EQ(t->layout_container(true), outer.get());
    // An element that is not displayed ends the parent walk at once, so inner answers instead of
    // the topmost outer.
    inner->style->display = 0; // not displayed
    EXPECT_EQ(t->layout_container(false), inner.get());
    EXPECT_EQ(inner->containing_table_cell(), nullptr);
    eh td = make(tag::TD);
    // The cell is put above the existing tree, so the search has to climb from inner through mid
    // and outer to reach it.
    td->append(outer, nullptr);
    EXPECT_EQ(inner->containing_table_cell(), td.get());
}

TEST_F(element_defaults, padding_value_follows_box_sizing) {
    // With box_sizing unset the overflow decides whether the padding is reported: auto gives 0 in
    // PPX, hidden gives the 10 px. An explicit box_sizing settles it without regard to the
    // overflow.
    static const struct {
        int box_sizing, overflow_y;
        int pixels;
        unsigned unit;
    } cases[] = {
        {INT32_MIN, 3, 0, size_v::PPX}, // auto scrolls: the padding lies inside
        {INT32_MIN, 1, 10, size_v::PX}, // hidden does not scroll
        {0, 3, 10, size_v::PX},         // content-box ignores the overflow
        {1, 0, 0, size_v::PPX},         // padding-box
    };
    eh e = make(tag::DIV);
    e->style->padding[1] = px(10);
    for (const auto& c : cases) {
        e->style->box_sizing = c.box_sizing;
        e->style->overflow_y = c.overflow_y;
        size_v p = e->style->padding_value(1);
        EXPECT_EQ(p.unit, c.unit) << c.box_sizing << " " << c.overflow_y;
        // number() counts in thousandths, so 10 px compares as 10000.
        EXPECT_EQ(p.number(), c.pixels * 1000) << c.box_sizing << " " << c.overflow_y;
    }
    // Sides outside 0..3 read a padding as it is, never past the four.
    EXPECT_EQ(e->style->padding_value(5), px(10));
    // Both 5 and -3 land on padding[1], as their two lowest bits say: 5 & 3 is 1 and -3 & 3 is 1.
    // The last row left padding-box in force, under which side 1 itself answered 0.
    EXPECT_EQ(e->style->padding_value(-3), px(10));
}

TEST_F(element_defaults, border_width_values) {
    html::style& s = *doc->style;
    EXPECT_EQ(s.border_width_value(0), size_v(0, size_v::PPX)); // no style
    s.border_style[0] = 0;                                      // none
    // A width counts only when the border style draws something: with style none the 4 px are
    // ignored, and with solid the same 4 px come back.
    s.border_width[0] = px(4);
    EXPECT_EQ(s.border_width_value(0).unit, size_v::PPX);
    s.border_style[0] = 1; // solid
    EXPECT_EQ(s.border_width_value(0), px(4));
    s.border_width[0] = size_v();
    // A drawn border without a width falls back to the medium keyword, not to zero.
    EXPECT_TRUE(s.border_width_value(0).is_keyword(V::MEDIUM));
    EXPECT_EQ(s.border_box_width_value(0).unit, size_v::PPX);
    // The border-box variant gives 0 in PPX until box_sizing is 2; from then on it answers the
    // same as border_width_value.
    s.box_sizing = 2;
    EXPECT_TRUE(s.border_box_width_value(0).is_keyword(V::MEDIUM));
}

TEST_F(element_defaults, debug_signature_and_ui_elements) {
    eh e = make(tag::DIV, u"a");
    EXPECT_STREQ(e->debug_signature().c_str(), "div#a");
    // The class attribute is added after a dot as it stands, with its space, so two classes do not
    // become two dotted parts.
    e->atts.set(html::ATTR_CLASS, tool::wchars(u"x y"));
    EXPECT_STREQ(e->debug_signature().c_str(), "div#a.x y");
    EXPECT_EQ(e->first_ui_element(), nullptr);
    eh a = make(tag::P), b = make(tag::P);
    e->append(a, nullptr);
    e->append(html_test::txt(u"t"), nullptr);
    e->append(b, nullptr);
    EXPECT_EQ(e->first_ui_element(), a.get());
    EXPECT_EQ(e->last_ui_element(), b.get());
}

TEST_F(element_defaults, detach_child_renumbers_the_rest) {
    eh e = make(tag::DIV), a = make(tag::P), b = make(tag::P), c = make(tag::P);
    for (const eh& k : {a, b, c})
        e->append(k, nullptr);
    // Removing the first of three moves the others down by one, b from 1 to 0 and c from 2 to 1,
    // while the detached child is marked with -1.
    e->detach_child(a, true, nullptr);
    EXPECT_EQ(a->index, -1);
    EXPECT_EQ(b->node_index(), 0);
    EXPECT_EQ(c->node_index(), 1);
    EXPECT_EQ(e->children.size(), 2);
}

TEST_F(element_defaults, joining_a_parent_forgets_layout_and_straying) {
    eh p = make(tag::DIV), c = make(tag::P);
    html::block::instance().setup_on(v, *c);
    // Raises two of the checked flags by hand on a child that has already been given a layout, so
    // the append has stale state to clear.
    c->flags |= html::element::STRAYING | html::element::ANCESTRY_VALID;
    p->append(c, nullptr);
    // The masked value must be zero, so a single one of the three flags left standing fails the
    // test.
    EXPECT_FALSE(c->flags & (html::element::STRAYING | html::element::ANCESTRY_VALID | html::element::LAYOUT_SET));
}

TEST_F(element_defaults, set_text_without_view_leaves_one_text_child) {
    eh e = make(tag::DIV);
    e->append(make(tag::P), nullptr);
    e->append(html_test::txt(u"x"), nullptr);
    e->set_text(nullptr, u"new");
    // An ASSERT, because the next line indexes children[0] and must not run on an empty list.
    ASSERT_EQ(e->children.size(), 1);
    EXPECT_TRUE(e->children[0]->is_text());
}

} // namespace
