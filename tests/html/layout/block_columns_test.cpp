/*
 * Checks how a block pours its children into columns: they stack downwards until the client height
 * is used up, then a new column starts to the right. A test queues children with child(), run()
 * hands them to the box and lays out width before height, and places() prints the positions left
 * in each child's layout. Styles must be set before run(), since nothing is laid out again
 * afterwards.
 */
#include <gtest/gtest.h>
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/block_columns.h"
#include "html/layout/layout_setup.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::block_columns;
using html::tag;

struct columns : fixture {
    eh box = make(tag::DIV, u"box");
    std::vector<eh> kids;
    columns() {
        doc->style->display = 3;
        doc->append(box.get(), nullptr);
    }
    html::element* child(int w, int h) {
        eh c = make(tag::DIV);
        // Zero leaves the size unset, which lets a test give the child a flexible height instead.
        if (w) c->style->width = px(w);
        if (h) c->style->height = px(h);
        kids.push_back(c);
        return c.get();
    }
    void run(int width, int height) {
        lay_as(block_columns::instance(), box.get(), kids);
        box->layout_width(v, width);
        box->layout_height(v, height);
    }
    std::string places() {
        std::string out;
        for (eh& c : kids)
            out += (out.empty() ? "" : " ") + std::to_string(c->layout->x) + "," +
                   std::to_string(c->layout->y);
        return out;
    }
};

TEST_F(columns, the_columns_flow_still_lays_out_as_a_block) {
    box->style->flow.code = 13;
    html::layout_kind_switch(v, *box, 13);
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_BLOCK);
    // Set up directly, the kind answers the vertical-wrap id and re-types
    // on every call.
    block_columns::instance().setup_on(v, *box);
    EXPECT_EQ(box->kind, &block_columns::instance());
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_VERTICAL_WRAP);
    html::layout_data* d = box->layout.get();
    block_columns::instance().setup_on(v, *box);
    EXPECT_NE(box->layout.get(), d);
}

TEST_F(columns, children_pour_into_columns_of_the_client_height) {
    box->style->border_spacing_x = px(10);
    // 250 holds two children of 100, so the third opens a column at 100 + 10 = 110. Three columns
    // and two gaps make the width 3 * 100 + 2 * 10 = 330.
    for (int i = 0; i < 5; ++i) child(100, 100);
    run(600, 250);
    EXPECT_EQ(places(), "0,0 0,100 110,0 110,100 220,0");
    EXPECT_EQ(box->layout->min_content_width, 330);
    EXPECT_EQ(box->layout->min_content_height, 100);
}

TEST_F(columns, clearing_starts_columns_but_never_before_the_first_child) {
    child(100, 20)->style->clear = 1; // before, on the first child: no break
    child(100, 20);
    child(100, 20)->style->clear = 1; // before: breaks with room left
    child(100, 20)->style->clear = 2; // after: the next one moves on
    child(100, 20);
    run(600, 250);
    EXPECT_EQ(places(), "0,0 0,20 100,0 100,20 200,0");
}

TEST_F(columns, a_child_taller_than_the_client_stays_in_the_first_column) {
    child(100, 400);
    run(600, 250);
    EXPECT_EQ(places(), "0,0");
    EXPECT_EQ(kids[0]->layout->height, 400);
    EXPECT_EQ(box->layout->min_content_width, 100);
}

TEST_F(columns, flexible_heights_fill_the_client_height) {
    // The rigid child keeps its 50; the other 200 is split by equal weights into 100 each.
    for (int i = 0; i < 2; ++i) child(100, 0)->style->height = flex(1000);
    child(100, 50);
    run(600, 250);
    EXPECT_EQ(places(), "0,0 0,100 0,200");
    EXPECT_EQ(kids[0]->layout->height, 100);
    EXPECT_EQ(kids[1]->layout->height, 100);
}

TEST_F(columns, bottom_alignment_moves_rigid_children_down_by_the_free_length) {
    // The children use 100 of the 250, so both move down by 150.
    box->style->content_vertical_align = html::VALIGN_BOTTOM;
    child(100, 50);
    child(100, 50);
    run(600, 250);
    EXPECT_EQ(places(), "0,150 0,200");
}

} // namespace
