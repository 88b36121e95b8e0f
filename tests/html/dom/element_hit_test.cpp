#include <chrono>
#include "../layout/layout_fixture.h"
#include "html/dom/generated_content.h"
#include "html/dom/tag.h"
#include "html/paint/z_ctx.h"

namespace {

using namespace layout_test;
using html::tag;
using E = html::element;

// A 200 × 100 box laid out by block layout over two 20 px rows.
struct hit_testing : fixture {
    eh box = make(tag::DIV, u"box");
    eh first = make(tag::DIV, u"first"), second = make(tag::DIV, u"second");

    hit_testing() {
        doc->style->display = 3;
        doc->append(box.get(), nullptr);
        for (const eh& e : {first, second}) e->style->height = px(20);
    }
    void layout() {
        lay(box.get(), {first.get(), second.get()});
        box->layout_width(v, 200);
        box->set_height(v, 100);
    }
    E* hit(int x, int y, html::FIND_MODE m = html::FIND_PLAIN, bool exact = true) {
        return box->find_element(v, {x, y}, m, exact);
    }
};

TEST_F(hit_testing, children_then_the_element_and_nothing_outside) {
    layout();
    EXPECT_EQ(hit(5, 5), first.get());
    EXPECT_EQ(hit(5, 25), second.get());
    EXPECT_EQ(hit(5, 60), box.get());
    EXPECT_EQ(hit(250, 5), nullptr);
    EXPECT_EQ(hit(250, 5, html::FIND_PLAIN, false), first.get()) << "not exact: the nearest";
}

TEST_F(hit_testing, disabled_and_pointer_ignoring_elements_are_skipped_for_input) {
    layout();
    first->state |= E::STATE_DISABLED;
    EXPECT_EQ(hit(5, 5, html::FIND_INPUT), box.get());
    EXPECT_EQ(hit(5, 5, html::FIND_PLAIN), first.get());
    second->style->pointer_events = 1;
    EXPECT_EQ(hit(5, 25, html::FIND_INPUT), box.get());
    second->style->visibility = 1; // hidden: no mode finds it
    EXPECT_EQ(hit(5, 25, html::FIND_PLAIN), box.get());
}

TEST_F(hit_testing, rounded_corners_of_a_clipping_element_miss) {
    layout();
    for (size_v& r : box->style->border_radius) r = px(40);
    EXPECT_EQ(hit(199, 99), box.get()) << "visible overflow keeps the rectangle";
    box->style->overflow_x = 1;
    box->style->overflow_y = 1;
    EXPECT_EQ(hit(199, 99), nullptr);
    EXPECT_EQ(hit(1, 1), nullptr);
    EXPECT_EQ(hit(100, 50), box.get());
    EXPECT_EQ(hit(15, 15), first.get());
}

TEST_F(hit_testing, generated_after_lies_over_the_children) {
    layout();
    box->generated = new html::css_content();
    eh after = make(35);
    after->parent = box.get();
    after->set_owner(box.get());
    box->generated->after = after;
    html::block::instance().setup_on(v, *after);
    settle(after.get());
    after->layout->width = 50;
    after->layout->height = 10;
    EXPECT_EQ(hit(5, 5), after.get());
    EXPECT_EQ(hit(60, 5), first.get());
    after->style->z_index = 1; // left to the stacking context
    EXPECT_EQ(hit(5, 5), first.get());
}

TEST_F(hit_testing, a_point_on_a_scrollbar_answers_the_element) {
    layout();
    box->layout->scroll.client = html::recti(0, 0, 184, 100);
    box->layout->scroll.vbar = new tool::resource();
    EXPECT_EQ(hit(190, 5), box.get());
    EXPECT_EQ(hit(5, 5), first.get());
}

TEST(element_display, unset_display_is_neither_inline_nor_block_nor_visible) {
    html_test::fake_view v;
    eh e = html_test::el(tag::DIV);
    e->style = html::style::create();
    EXPECT_FALSE(e->is_inline_element(v));
    EXPECT_FALSE(e->is_block_element(v));
    EXPECT_FALSE(e->is_it_visible(&v));
    static const struct {
        int display;
        bool in, block;
    } cases[] = {{1, true, false}, {2, true, false}, {7, true, false}, {3, false, true},
                 {5, false, true}, {6, false, true}, {10, false, true}, {9, false, false}};
    for (const auto& c : cases) {
        e->style->display = c.display;
        EXPECT_EQ(e->is_inline_element(v), c.in) << c.display;
        EXPECT_EQ(e->is_block_element(v), c.block) << c.display;
    }
    e->style->display = 0;
    EXPECT_FALSE(e->is_it_visible(&v));
    e->state |= E::STATE_POPUP;
    EXPECT_TRUE(e->is_it_visible(&v)) << "a popup shows whatever its style says";
    EXPECT_FALSE(e->it_takes_space(&v));
}

// Hit testing runs on every input event: ns per find_element over a laid-out
// document of 10,000 elements (100 rows of 100 cells, block layout).
TEST_F(hit_testing, figure_find_element_on_ten_thousand_elements) {
    std::vector<eh> rows;
    std::vector<html::element*> row_ptrs;
    for (int r = 0; r < 100; ++r) {
        eh row = make(tag::DIV);
        std::vector<eh> cells;
        for (int c = 0; c < 99; ++c) {
            eh cell = make(tag::DIV);
            cell->style->height = px(1);
            cells.push_back(cell);
        }
        lay_as(html::block::instance(), row.get(), cells);
        rows.push_back(row);
        row_ptrs.push_back(row.get());
    }
    lay_as(html::block::instance(), box.get(), rows);
    box->layout_width(v, 200);
    box->set_height(v, 10000);
    ASSERT_NE(hit(5, 9950), nullptr);
    const int n = 20000;
    auto t0 = std::chrono::steady_clock::now();
    int found = 0;
    for (int i = 0; i < n; ++i) found += hit(5 + i % 150, (i * 37) % 9900) != nullptr;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(found, n);
    RecordProperty("ns_per_find_element", std::to_string(ns / n));
    std::printf("find_element on 10,000 elements: %lld ns\n", static_cast<long long>(ns / n));
}

} // namespace
