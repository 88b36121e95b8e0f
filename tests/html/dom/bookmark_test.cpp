#include <gtest/gtest.h>
#include "html/dom/bookmark.h"
#include "../fake_view.h"

using namespace html_test;
using html::bookmark;
using html::bookmark_p;

namespace {

// body > div > (p > "abc", p > "de", p); the div has a parent so that its
// own positions are valid.
struct bookmarks : testing::Test {
    eh body = el(tag::BODY, {el(tag::DIV, {el(tag::P, {txt(u"abc")}), el(tag::P, {txt(u"de")}), el(tag::P)})});
    element* div = body->child(0);
    node* t1 = div->child(0)->children[0].get();
    node* t2 = div->child(1)->children[0].get();
    element* p3 = div->child(2);
};

TEST_F(bookmarks, document_order_follows_node_paths) {
    // Ascending document order.
    const bookmark order[] = {
        {div, 0, false}, {t1, 0, false}, {t1, 0, true}, {t1, 1, false}, {t1, 2, true}, {div, 0, true},
        {div, 1, false}, {t2, 1, false}, {div, 1, true}, {div, 2, false}, {p3, 0, false}, {div, 2, true},
    };
    const int n = int(std::size(order));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const bookmark &a = order[i], &b = order[j];
            EXPECT_EQ(a < b, i < j) << i << " " << j;
            EXPECT_EQ(a > b, i > j) << i << " " << j;
            EXPECT_EQ(a <= b, i <= j) << i << " " << j;
            EXPECT_EQ(a >= b, i >= j) << i << " " << j;
        }
}

TEST_F(bookmarks, is_between_is_half_open_and_order_free) {
    const bookmark lo(t1, 1, false), mid(t2, 0, false), hi(div, 2, false);
    EXPECT_TRUE(mid.is_between(lo, hi));
    EXPECT_TRUE(mid.is_between(hi, lo));
    EXPECT_TRUE(lo.is_between(lo, hi));
    EXPECT_TRUE(lo.is_between(hi, lo));
    EXPECT_FALSE(hi.is_between(lo, hi));
    EXPECT_FALSE(hi.is_between(hi, lo));
    EXPECT_FALSE(mid.is_between(mid, mid));
    EXPECT_FALSE(bookmark(t1, 0, false).is_between(lo, hi));
    // Any invalid bookmark: false.
    const bookmark unset(t2, html::UNDEFINED_INT, false), detached(body.get(), 0, false);
    EXPECT_FALSE(unset.is_between(lo, hi));
    EXPECT_FALSE(mid.is_between(unset, hi));
    EXPECT_FALSE(mid.is_between(lo, detached));
    EXPECT_FALSE(mid.is_between(lo, bookmark()));
}

TEST_F(bookmarks, stack_gives_the_path_below_the_root) {
    tool::array<int> path;
    bookmark(t2, 2, true).stack(path, div);
    ASSERT_EQ(path.size(), 3);
    EXPECT_EQ(path[0], 1 << 1);
    EXPECT_EQ(path[1], 0);
    EXPECT_EQ(path[2], (2 << 1) | 1);
    // Without a position the last entry is the flag alone; invalid: nothing.
    path.clear();
    bookmark(t2, html::INHERIT_INT, true).stack(path, div);
    EXPECT_EQ(path.last(), 1);
    path.clear();
    bookmark(t2, html::UNDEFINED_INT, true).stack(path, div);
    EXPECT_TRUE(path.is_empty());
}

TEST_F(bookmarks, persistent_form_survives_replaced_nodes) {
    bookmark_p p;
    p.set(bookmark(t2, 1, true), div);
    // The text node on the path is replaced by a new one at the same index.
    nh fresh = txt(u"xyz");
    div->child(1)->replace_child(t2, fresh, nullptr);
    bookmark b = p.get(div);
    EXPECT_EQ(b.node.get(), fresh.get());
    EXPECT_EQ(b.pos, 1);
    EXPECT_TRUE(b.after);
    // Setting again empties the path first.
    p.set(bookmark(div, 0, false), body.get());
    EXPECT_EQ(p.path.size(), 2);
}

TEST_F(bookmarks, persistent_form_stops_where_the_path_breaks) {
    bookmark_p p;
    p.set(bookmark(t2, 1, false), div);
    // The second paragraph loses its text: the walk stops before it.
    div->child(1)->clear(nullptr);
    EXPECT_EQ(p.get(div), bookmark(div, 1, false));
    // A step from a text node: empty.
    p.path = {0, 0, 2, 0};
    EXPECT_EQ(p.get(div), bookmark());
    p.path.clear();
    EXPECT_EQ(p.get(div), bookmark());
}

TEST_F(bookmarks, table_rows_and_denormalized_copies) {
    eh table = el(tag::TABLE, {el(tag::TR, {el(tag::TD), el(tag::TD)})});
    element* tr = table->child(0);
    EXPECT_TRUE(bookmark(tr, 0, false).at_table_row_start());
    EXPECT_FALSE(bookmark(tr, 0, false).at_table_row_end());
    EXPECT_TRUE(tr->end_pos().at_table_row_end());
    EXPECT_FALSE(bookmark(div, 0, false).at_table_row_start());

    EXPECT_EQ(bookmark::denormalized_copy(bookmark(div, 1, true)), bookmark(div, 2, false));
    // An invalid bookmark is copied as it is.
    EXPECT_EQ(bookmark::denormalized_copy(bookmark(body.get(), 1, true)), bookmark(body.get(), 1, true));
}

TEST_F(bookmarks, invalid_bookmarks_neither_move_nor_have_rectangles) {
    fake_view v;
    bookmark b(body.get(), 0, false);
    EXPECT_FALSE(b.advance_caret_pos(v, html::ADVANCE_NEXT));
    EXPECT_EQ(b, bookmark(body.get(), 0, false));
    EXPECT_TRUE(b.get_caret_rect(v).is_empty());
    EXPECT_TRUE(bookmark(t1, 0, false).get_glyph_box(v).is_empty()); // no text block
}

} // namespace
