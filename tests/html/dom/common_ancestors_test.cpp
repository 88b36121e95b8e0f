/*
 * Checks the search for the nearest ancestor that two nodes share, whether it climbs by parents,
 * by owners or from a popup to its anchor. The trees are built by hand and the answers compared as
 * raw pointers, so the handles to the roots have to stay in scope. Null stands for "nothing
 * shared", both for null arguments and for nodes of separate trees.
 */
#include <gtest/gtest.h>
#include "../fake_view.h"

using namespace html_test;

TEST(common_ancestors, null_equal_and_ancestor_arguments) {
    eh p = el(tag::DIV, {el(tag::P), el(tag::P, {txt(u"x")})});
    element* a = p->child(0);
    element* b = p->child(1);
    node* t = b->children[0].get();
    EXPECT_EQ(node::find_common_parent(nullptr, nullptr), nullptr);
    EXPECT_EQ(node::find_base(nullptr, nullptr), nullptr);
    EXPECT_EQ(element::find_common_parent(nullptr, nullptr), nullptr);
    // One null argument is enough for a null answer.
    EXPECT_EQ(element::find_base(nullptr, a), nullptr);
    // Equal arguments: the parent for the common-parent forms, the node for bases.
    EXPECT_EQ(node::find_common_parent(a, a), p.get());
    EXPECT_EQ(node::find_common_owner(a, a), p.get());
    EXPECT_EQ(node::find_base(t, t), t);
    EXPECT_EQ(element::find_base(a, a), a);
    EXPECT_EQ(element::find_ui_base(a, a), a);
    // An ancestor answers itself.
    EXPECT_EQ(element::find_common_parent(p.get(), b), p.get());
    EXPECT_EQ(node::find_common_parent(b, t), b);
    // Siblings, and nodes below them: their parent.
    EXPECT_EQ(node::find_common_parent(a, t), p.get());
    EXPECT_EQ(element::find_common_parent(a, b), p.get());
    EXPECT_EQ(element::find_base(a, b), p.get());
    EXPECT_EQ(node::find_base(a, t), p.get());
}

TEST(common_ancestors, separate_trees_share_nothing) {
    eh x = el(tag::DIV, {el(tag::P)});
    eh y = el(tag::DIV, {el(tag::P)});
    eh lone = el(tag::SPAN);
    EXPECT_EQ(element::find_common_parent(x->child(0), y->child(0)), nullptr);
    EXPECT_EQ(node::find_common_owner(x->child(0), lone.get()), nullptr);
    EXPECT_EQ(node::find_base(x->child(0), lone.get()), nullptr);
    EXPECT_EQ(element::find_ui_base(x->child(0), y->child(0)), nullptr);
}

TEST(common_ancestors, the_kind_filter_goes_up_from_the_common_parent) {
    eh p = el(tag::DIV, {el(tag::P), el(tag::P)});
    eh root = el(tag::DIV, {p});
    // The filter names the parent's own layout kind, so the search ends at the first candidate. In
    // the next line neither p nor root is a grid, and the climb runs off the top to null.
    EXPECT_EQ(element::find_common_parent(p->child(0), p->child(1), p->layout_kind()), p.get());
    EXPECT_EQ(element::find_common_parent(p->child(0), p->child(1), html::LAYOUT_GRID), nullptr);
}

TEST(common_ancestors, owners_and_popup_anchors) {
    fake_view v;
    tool::handle<html::document> d(new html::document());
    d->pview(&v);
    eh anchor = el(tag::DIV, {el(tag::SPAN)});
    eh popup = el(tag::MENU, {el(tag::LI)});
    eh side = el(tag::FIELDSET, {popup});
    eh body = el(tag::BODY, {anchor, side});
    d->append(body.get(), nullptr);
    // The popup's element lies beside the anchor in the tree: by parents the
    // two meet only at the body.
    EXPECT_EQ(element::find_base(popup->child(0), anchor->child(0)), body.get());
    // With the state set and an anchor in the view, the climb goes li, menu, anchor and skips the
    // fieldset; the span's goes straight to the anchor.
    popup->state |= element::STATE_POPUP;
    v.anchor = anchor.get();
    EXPECT_EQ(element::find_common_ui_parent(v, popup->child(0), anchor->child(0)), anchor.get());
    // Owners take the parent's place.
    popup->child(0)->set_owner(anchor->child(0));
    // The li is now owned by the span, so its path is li, span, anchor.
    EXPECT_EQ(element::find_ui_base(popup->child(0), anchor.get()), anchor.get());
    // An element of another view, or a detached one: nothing.
    fake_view other;
    EXPECT_EQ(element::find_common_ui_parent(other, popup->child(0), anchor->child(0)), nullptr);
    eh lone = el(tag::SPAN);
    EXPECT_EQ(element::find_common_ui_parent(v, lone.get(), anchor.get()), nullptr);
    // The view's and the document's links are undone before the locals are destroyed.
    v.anchor = nullptr;
    d->pview(nullptr);
}
