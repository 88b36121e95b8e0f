/*
 * Builds small trees by hand, runs html::canonicalize over them and compares the child list
 * through shape(), where a text node prints as # and an element as its tag. The boolean result is
 * checked too, as it does not report a change at every depth.
 */
#include <gtest/gtest.h>
#include "fake_view.h"
#include "html/dom/canonicalize.h"

using namespace html_test;

namespace {
// The element check comes first because both casts need it.
bool anonymous_text(const nh& n) {
    return n->is_element() && static_cast<element*>(n.get())->tag_id() == tag::TEXT &&
           (static_cast<element*>(n.get())->flags & element::ANONYMOUS);
}
} // namespace

TEST(canonicalize, wraps_inline_runs_beside_blocks) {
    eh div = el(tag::DIV, {txt(u"a"), el(tag::SPAN), el(tag::P), txt(u"b")});
    // Text and span form one run, b another, so four children become three.
    EXPECT_TRUE(html::canonicalize(div));
    EXPECT_EQ(shape(div), "text p text");
    EXPECT_TRUE(anonymous_text(div->children[0]));
    EXPECT_TRUE(anonymous_text(div->children[2]));
    EXPECT_EQ(shape(static_cast<element*>(div->children[0].get())), "# span");
    EXPECT_TRUE(links_consistent(div));
    EXPECT_TRUE(links_consistent(static_cast<element*>(div->children[0].get())));
    EXPECT_FALSE(html::canonicalize(div)); // already canonical
}

TEST(canonicalize, leaves_what_needs_no_wrapping) {
    eh spaced = el(tag::DIV, {el(tag::P), txt(u" \n"), el(tag::P)});
    EXPECT_FALSE(html::canonicalize(spaced));
    EXPECT_EQ(shape(spaced), "p # p");

    eh only_text = el(tag::DIV, {txt(u"x")});
    EXPECT_FALSE(html::canonicalize(only_text));
    EXPECT_EQ(shape(only_text), "#");

    // P keeps the mixed content that a DIV would have wrapped.
    eh para = el(tag::P, {txt(u"x"), el(tag::DIV)});
    EXPECT_FALSE(html::canonicalize(para));
    EXPECT_EQ(shape(para), "# div");
}

TEST(canonicalize, nested_levels_report_the_outer_one) {
    eh inner = el(tag::DIV, {txt(u"x"), el(tag::P)});
    eh outer = el(tag::DIV, {el(tag::P), inner});
    // inner gains a wrapper, but outer's own child list is unchanged, hence false.
    EXPECT_FALSE(html::canonicalize(outer));
    EXPECT_EQ(shape(inner), "text p");
    eh single = el(tag::DIV, {el(tag::DIV, {txt(u"y"), el(tag::P)})});
    EXPECT_TRUE(html::canonicalize(single)); // one element child answers for it
}

TEST(canonicalize, inline_runs) {
    nh nodes[] = {txt(u"a"), nh(new html::comment(u"c")), el(tag::SPAN), el(tag::BUTTON), el(tag::P), txt(u"b")};
    tool::slice<nh> s(nodes, 6);
    // The leading run is cut off the slice: four nodes taken, p and b left.
    EXPECT_EQ(html::only_inlines(s).length, 4u);
    EXPECT_EQ(s.length, 2u);
    EXPECT_TRUE(html::is_space_sequence({}));
    EXPECT_FALSE(html::is_space_sequence(tool::slice<nh>(nodes, 1)));
}
