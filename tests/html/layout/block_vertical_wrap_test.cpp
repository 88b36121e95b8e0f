/*
 * Stacks children in columns that run from top to bottom and checks where the columns break, then
 * runs grid queries, hit testing and painting on the result. A test sets styles and adds children
 * first, then calls run() once, which attaches the layout kinds and lays the box out, width before
 * height. Without scrolling, the widest child decides how many columns fit and the children are
 * shared out among them; with a scrolling overflow, the given height ends a column.
 */
#include <gtest/gtest.h>
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/block_vertical_wrap.h"
#include "layout_fixture.h"
#include "recording_painter.h"
#include "../../gool/recording_surface.h"

namespace {

using namespace layout_test;
using html::block_vertical_wrap;
using html::tag;
using rangei = gool::geom::range_t<int>;

struct vertical_wrap : fixture {
    eh box = make(tag::DIV, u"box");
    std::vector<eh> kids;
    vertical_wrap() {
        doc->style->display = 3;
        doc->append(box.get(), nullptr);
        box->style->flow.code = html::LAYOUT_VERTICAL_WRAP;
    }
    html::element* child(int w, int h) {
        // The id ends in the index modulo 10, so it repeats beyond ten children; tests reach them
        // through kids instead.
        std::u16string id = u"c" + std::u16string(1, char16_t(u'0' + kids.size() % 10));
        eh c = make(tag::DIV, id.c_str());
        // Zero leaves a size unset, which is how a test asks for a child without width.
        if (w) c->style->width = px(w);
        if (h) c->style->height = px(h);
        kids.push_back(c);
        return c.get();
    }
    void children(int count, int w, int h) {
        for (int i = 0; i < count; ++i) child(w, h);
    }
    void run(int width, int height) {
        // The box gets its kind and layout data before children are pushed into that layout.
        block_vertical_wrap::instance().setup_on(v, *box);
        settle(box.get());
        for (eh& c : kids) {
            box->append(c.get(), nullptr);
            html::block::instance().setup_on(v, *c);
            settle(c.get());
            box->layout->push(v, box.get(), c.get());
        }
        box->layout_width(v, width);
        box->layout_height(v, height);
    }
    // The columns as "first-last" items.
    std::string columns() {
        std::string out;
        for (const auto& c : block_vertical_wrap::wrap_data_of(*box)->columns)
            out += (out.empty() ? "" : " ") + std::to_string(c.first) + "-" + std::to_string(c.last);
        return out;
    }
    std::string xs() {
        std::string out;
        for (eh& c : kids) out += (out.empty() ? "" : " ") + std::to_string(c->layout->x);
        return out;
    }
};

TEST_F(vertical_wrap, widest_children_fix_the_number_of_columns) {
    children(10, 100, 20);
    // 350 / 100 gives 3 columns, and 10 children over 3 columns, rounded up, give 4 each; the last
    // column gets the remaining 2.
    run(350, 200);
    EXPECT_EQ(columns(), "0-3 4-7 8-9");
    EXPECT_EQ(xs(), "0 0 0 0 100 100 100 100 200 200");
    EXPECT_EQ(kids[5]->layout->y, 20);
    // The fullest column sets the height: 4 × 20 = 80.
    EXPECT_EQ(box->layout->min_content_height, 80);
    const html::layout_class& k = *box->kind;
    EXPECT_EQ(k.n_cols(*box), 3);
    EXPECT_EQ(k.n_rows(*box), 4);
    // The row comes before the column: row 1 of column 2 is child 8 + 1 = 9, and row 3 of that
    // column is empty.
    EXPECT_EQ(k.at(*box, 1, 2), kids[9].get());
    EXPECT_EQ(k.at(*box, 3, 2), nullptr);
    html::layout_class::element_list row;
    k.get_row(*box, 3, row);
    // Columns 0 and 1 reach row 3; the short last one adds nothing to the list.
    EXPECT_EQ(row.size(), 2);
    int col = -1;
    EXPECT_TRUE(k.get_col_at(v, *box, 150, col));
    EXPECT_EQ(col, 1);
    // The columns end at 300, so 320 is inside the box but in none of them.
    EXPECT_FALSE(k.get_col_at(v, *box, 320, col));
    rangei r;
    ASSERT_TRUE(k.get_col_x(*box, 2, r));
    EXPECT_EQ(r, rangei(200, 300));
}

TEST_F(vertical_wrap, children_without_width_get_a_column_each) {
    children(10, 0, 20);
    run(350, 200);
    // With no widths to go by, the children are not stacked, even though ten rows of 20 would fit
    // into 200.
    EXPECT_EQ(columns(), "0-0 1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9");
}

TEST_F(vertical_wrap, a_scrolling_container_ends_columns_at_its_height) {
    box->style->overflow_x = html::OVERFLOW_AUTO;
    box->style->border_spacing_x = px(10);
    children(5, 100, 100);
    run(350, 250);
    // Two children of 100 fit into 250 and a third does not.
    EXPECT_EQ(columns(), "0-1 2-3 4-4");
    EXPECT_EQ(xs(), "0 0 110 110 220");
    // Three columns and two gaps: 3 × 100 + 2 × 10 = 320. The minimum height is that of one child,
    // the maximum that of five stacked.
    EXPECT_EQ(box->layout->min_content_width, 320);
    EXPECT_EQ(box->layout->min_content_height, 100);
    EXPECT_EQ(box->layout->max_content_height, 500);
}

TEST_F(vertical_wrap, clearing_and_over_tall_children_start_columns) {
    box->style->overflow_x = html::OVERFLOW_AUTO;
    child(100, 300); // taller than the limit: alone, but kept
    child(100, 20);
    child(100, 20)->style->clear = 2;  // right: the next one moves on
    child(100, 20);
    child(100, 20)->style->clear = 1;  // left: starts a column itself
    // The last four children are 20 high and would share one column under 250, so the breaks
    // before 3 and 4 come from clear alone.
    run(600, 250);
    EXPECT_EQ(columns(), "0-0 1-2 3-3 4-4");
}

TEST_F(vertical_wrap, right_to_left_starts_at_the_right_edge) {
    box->style->direction = 1;
    children(6, 100, 20);
    run(350, 200);
    // Column 1 lies one column width of 100 to the left of column 0.
    EXPECT_EQ(columns(), "0-1 2-3 4-5");
    EXPECT_EQ(kids[0]->layout->x, 251);
    EXPECT_EQ(kids[2]->layout->x, 151);
}

TEST_F(vertical_wrap, children_align_within_their_column) {
    box->style->horizontal_align = html::ALIGN_RIGHT;
    child(100, 20);
    child(50, 20);
    children(2, 100, 20);
    // Two columns of 100 fit into 250; the 50 wide child moves right by 100 - 50 within its own.
    run(250, 200);
    EXPECT_EQ(columns(), "0-1 2-3");
    EXPECT_EQ(kids[1]->layout->x, 50);  // within column 0, not the content box
    EXPECT_EQ(kids[2]->layout->x, 100);
}

TEST_F(vertical_wrap, declares_a_height_of_150_without_one) {
    child(10, 10);
    run(100, 100);
    EXPECT_EQ(box->declared_height(v), 150);
    box->style->height = px(40);
    EXPECT_EQ(box->declared_height(v), 40);
}

} // namespace

namespace {

// Children of later columns lie beside, not below, the first column's.
TEST_F(vertical_wrap, hit_testing_and_painting_reach_every_column) {
    children(20, 100, 20);
    run(250, 400);
    EXPECT_EQ(columns(), "0-9 10-19");
    // Child 10 heads the second column, level with child 0, so a search going by y alone would not
    // tell them apart.
    EXPECT_EQ(box->kind->find_child_element(v, *box, {150, 5}, html::FIND_PLAIN, true), kids[10].get());
    // The painter is not passed to draw_content, so it has to exist before the call for the draws
    // to be recorded.
    recording_painter rp;
    test::recording_surface g;
    box->kind->draw_content(v, g, *box, {0, 0}, true);
    EXPECT_EQ(rp.of("draw").size(), 20u);
}

} // namespace
