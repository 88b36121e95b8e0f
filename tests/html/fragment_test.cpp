/*
 * Checks document fragments, which give their children away when appended, and detached elements,
 * which hold children but take no part in layout. Children are moved, not copied, so each test
 * looks at both sides: the giver must end up empty or shortened and the receiver complete. A
 * fragment put into another fragment is the exception and stays whole.
 */
#include <gtest/gtest.h>
#include "fake_view.h"

using namespace html_test;

namespace {
// Appends with a null view, so that building a fragment leaves no recorded calls.
eh fragment_of(std::initializer_list<nh> kids) {
    eh f(new html::document_fragment());
    for (const nh& k : kids) f->append(k, nullptr);
    return f;
}
} // namespace

TEST(fragment, hands_its_children_to_a_detached_element) {
    fake_view v;
    eh frag = fragment_of({txt(u"a"), el(tag::P), txt(u"b")});
    eh host(new html::detached_element(tag::DIV));
    EXPECT_TRUE(host->append(frag, &v));
    EXPECT_TRUE(frag->children.is_empty());
    EXPECT_EQ(shape(host), "# p #");
    EXPECT_TRUE(links_consistent(host));

    eh outer = fragment_of({});
    eh inner = fragment_of({txt(u"x")});
    EXPECT_TRUE(outer->append(inner, nullptr));
    // The inner fragment itself became the child; its text was not unpacked into outer.
    EXPECT_EQ(shape(outer), "_fragment");
}

TEST(fragment, appending_moves_from_the_old_parent) {
    eh old_parent = el(tag::DIV, {el(tag::P), el(tag::SPAN)});
    nh p = old_parent->children[0];
    eh host(new html::detached_element(tag::DIV));
    host->append(p, nullptr);
    EXPECT_EQ(shape(old_parent), "span");
    EXPECT_TRUE(links_consistent(old_parent));
    EXPECT_EQ(p->parent.ptr(), host.get());
}

TEST(fragment, take_nodes_detaches_them) {
    eh frag = fragment_of({txt(u"a"), el(tag::P), el(tag::SPAN)});
    EXPECT_EQ(frag->n_children(), 2);
    EXPECT_EQ(frag->child(1)->tag_id(), unsigned(tag::SPAN));
    tool::array<nh> nodes;
    // The array now holds the references, so the nodes live on without a parent.
    EXPECT_TRUE(frag->take_nodes(nodes));
    EXPECT_TRUE(frag->children.is_empty());
    ASSERT_EQ(nodes.size(), 3);
    for (const nh& n : nodes) {
        EXPECT_EQ(n->index, -1);
        EXPECT_EQ(n->parent.ptr(), nullptr);
    }
    EXPECT_FALSE(frag->is_connected());
    EXPECT_EQ(frag->node_type(), html::FRAGMENT_NODE);
    EXPECT_TRUE(frag->flags & element::ANONYMOUS);
}

TEST(fragment, detached_elements_have_no_layout) {
    fake_view v;
    eh host(new html::detached_element(tag::DIV));
    EXPECT_EQ(host->layout_kind(), html::LAYOUT_DETACHED);
    EXPECT_EQ(host->layout_width(v, 500), 0);
    EXPECT_EQ(host->layout_height(v, 500), 0);
    host->enqueue_style_change(&v, html::CHANGE_LAYOUT);
    // A detached element drops the style change instead of passing it to the view, so nothing is
    // recorded.
    EXPECT_TRUE(v.calls.empty());
    EXPECT_EQ(el(tag::DIV)->layout_kind(), html::LAYOUT_NONE);

    nh t = txt(u"x");
    host->append(t, nullptr);
    // Detaching must also reset the child's index to -1, as for a node taken from a normal parent.
    host->detach_child(t, true, &v);
    EXPECT_TRUE(host->children.is_empty());
    EXPECT_EQ(t->index, -1);
    EXPECT_FALSE(t->is_connected());
}
