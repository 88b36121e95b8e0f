/*
 * Checks how a vertical container divides a given height among block children with fixed and
 * flexible heights, and where it then places them. A test builds container and children with add,
 * adjusts styles or measures, calls run with a height and compares the children's heights and
 * tops. Content measures also act as a cache: a run with the same height and known measures does
 * nothing, so a test that repeats a height after a style change must forget a measure first.
 */
#include <gtest/gtest.h>
#include <vector>
#include "html/dom/tag.h"
#include "html/layout/block_vertical.h"
#include "html/layout/used_size.h"
#include "layout_fixture.h"

namespace flex_height_test {

namespace {

using namespace layout_test;
using html::tag;
using html::UNDEFINED_INT;

// Indices into the four-sided arrays of border, padding and margin.
enum { TOP = 1, BOTTOM = 3 };

// A vertical container `box` inside the document, its children blocks.
struct flex_height : fixture {
    eh box;
    std::vector<eh> kids;

    // A fresh container holding one block child per height.
    void add(const std::vector<size_v>& heights) {
        box = make(tag::DIV, u"box");
        doc->append(box, nullptr);
        kids.clear();
        html::block_vertical::instance().setup_on(v, *box);
        for (const size_v& h : heights) {
            eh k = make(tag::DIV);
            k->style->height = h;
            box->append(k, nullptr);
            html::block::instance().setup_on(v, *k);
            // Pushed after the child has its own block layout, because being in the tree does not
            // by itself enter it in the container's layout.
            box->layout->push(v, box, k);
            kids.push_back(k);
        }
    }
    void run(int height) {
        box->layout->width = 200;
        box->layout_height(v, height);
    }
    std::vector<int> heights() const {
        std::vector<int> out;
        for (const eh& k : kids)
            out.push_back(k->layout->height);
        return out;
    }
    std::vector<int> tops() const {
        std::vector<int> out;
        for (const eh& k : kids)
            out.push_back(k->layout->y);
        return out;
    }
};

TEST_F(flex_height, weights_share_the_height) {
    struct row {
        std::vector<int> weights;
        int height;
        std::vector<int> want;
    } rows[] = {
        {{1000, 3000}, 400, {100, 300}},
        {{1000, 1000, 1000}, 100, {33, 33, 34}}, // the last takes the remainder
        {{500}, 400, {200}},                     // half a star: half the space
        // 64-bit shares: 100000 × 30000 would overflow 32 bits.
        {{100000, 100000}, 30000, {15000, 15000}},
    };
    for (const row& r : rows) {
        std::vector<size_v> hs;
        for (int w : r.weights)
            hs.push_back(flex(w));
        // Builds a new container for each row, so no sizes or measures from the row before can
        // affect the shares.
        add(hs);
        run(r.height);
        EXPECT_EQ(heights(), r.want) << r.height;
    }
}

TEST_F(flex_height, children_stack_in_order) {
    add({px(30), flex(1000), px(20)});
    run(100);
    // The fixed heights go first: 100 - 30 - 20 leaves 50 for the flexible child between them.
    EXPECT_EQ(heights(), (std::vector<int>{30, 50, 20}));
    EXPECT_EQ(tops(), (std::vector<int>{0, 30, 80}));
}

TEST_F(flex_height, max_height_freezes_a_child) {
    add({flex(1000), flex(1000)});
    // An equal share would be 200. The first child stops at its limit of 50, and the other takes
    // the whole rest, 400 - 50 = 350.
    kids[0]->style->max_height = px(50);
    run(400);
    EXPECT_EQ(heights(), (std::vector<int>{50, 350}));
}

TEST_F(flex_height, content_taller_than_the_share_is_kept) {
    add({flex(1000), flex(1000)});
    // Measured as 300 high (its widths known, so nothing measures it again).
    kids[0]->layout->min_content_width = kids[0]->layout->max_content_width = 0;
    // The content beats the equal share of 200, and the excess is taken from the other child: 400
    // - 300 = 100.
    kids[0]->layout->min_content_height = 300;
    run(400);
    EXPECT_EQ(heights(), (std::vector<int>{300, 100}));
}

TEST_F(flex_height, border_box_containers_count_their_own_edges) {
    add({flex(1000)});
    // A border needs a style as well as a width to take up room.
    box->style->border_style[TOP] = 1;
    box->style->border_width[TOP] = px(10);
    box->style->padding[TOP] = px(5);
    box->style->padding[BOTTOM] = px(5);
    run(100);
    EXPECT_EQ(heights(), (std::vector<int>{100})); // content-box: edges outside

    box->style->box_sizing = 2; // border-box
    // The height stays 100, so without forgetting this measure the second run could be skipped and
    // the new box sizing would not show.
    box->layout->min_content_height = UNDEFINED_INT;
    run(100);
    // Border 10 and padding 5 + 5 come off the 100, which leaves 80, and the child starts below
    // the top edges at 10 + 5 = 15.
    EXPECT_EQ(heights(), (std::vector<int>{80}));
    EXPECT_EQ(tops(), (std::vector<int>{15}));
    EXPECT_EQ(box->layout->border_inner[TOP], 10);
    EXPECT_EQ(box->layout->padding_inner[BOTTOM], 5);
}

TEST_F(flex_height, unchanged_height_with_known_content_does_nothing) {
    add({flex(1000)});
    run(100);
    ASSERT_EQ(heights(), (std::vector<int>{100}));
    // Both content measures have to be known for the run to be skipped; the zeros mean known, as
    // opposed to UNDEFINED_INT.
    box->layout->min_content_height = 0;
    box->layout->max_content_height = 0;
    kids[0]->layout->height = 7; // a second pass would put 100 back
    run(100);
    EXPECT_EQ(kids[0]->layout->height, 7);
    // A different height lays the children out again in spite of the known measures.
    run(50);
    EXPECT_EQ(kids[0]->layout->height, 50);
}

TEST_F(flex_height, content_alignment_places_the_rest) {
    add({px(40)});
    box->style->content_vertical_align = 3; // bottom
    run(100);
    EXPECT_EQ(tops(), (std::vector<int>{60}));
    box->style->content_vertical_align = 2; // middle
    box->layout->min_content_height = UNDEFINED_INT;
    run(101);
    // The space left is 101 - 40 = 61, and half of it is rounded down to 30.
    EXPECT_EQ(tops(), (std::vector<int>{30}));
}

} // namespace

} // namespace flex_height_test
