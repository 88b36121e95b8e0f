/*
 * Checks which element find_element returns for a point, and the element queries about focus,
 * atomic boxes, disabling and display. Most tests build on one box with two stacked children;
 * layout() must run before a point is tested, since it attaches the children and gives them sizes.
 * A test then changes state, style, flags, animations or behaviors directly and asks again,
 * without a new layout. Points are relative to the box, and the find mode separates plain lookups
 * from input, which skips more elements. The last test times the lookup on a large tree and
 * records the figure.
 */
#include <chrono>
#include "html/view/scrollbar.h"
#include "../layout/layout_fixture.h"
#include "html/dom/generated_content.h"
#include "html/behaviors/ctl.h"
#include "html/dom/tag.h"
#include "html/paint/animation.h"
#include "html/paint/z_ctx.h"

namespace element_hit_test {

namespace {

using namespace layout_test;
using html::tag;
using E = html::element;

// A 200 × 100 box laid out by block layout over two 20 px rows.
struct hit_testing : fixture {
    eh box = make(tag::DIV, u"box");
    eh first = make(tag::DIV, u"first"), second = make(tag::DIV, u"second");

    // The children get their heights here but no parent yet; lay() attaches them in layout().
    hit_testing() {
        doc->style->display = 3;
        doc->append(box.get(), nullptr);
        for (const eh& e : {first, second}) e->style->height = px(20);
    }
    void layout() {
        lay(box.get(), {first.get(), second.get()});
        // The width pass stacks the two 20 px rows, and the height is then set to 100. That leaves
        // y from 40 to 100 covered by the box alone.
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
    // Below both rows no child contains the point, so the box answers for itself.
    EXPECT_EQ(hit(5, 60), box.get());
    EXPECT_EQ(hit(250, 5), nullptr);
    EXPECT_EQ(hit(250, 5, html::FIND_PLAIN, false), first.get()) << "not exact: the nearest";
}

TEST_F(hit_testing, disabled_and_pointer_ignoring_elements_are_skipped_for_input) {
    layout();
    first->state |= E::STATE_DISABLED;
    // The disabled child does not swallow the point: input goes to the box behind it, while a
    // plain lookup still finds the child.
    EXPECT_EQ(hit(5, 5, html::FIND_INPUT), box.get());
    EXPECT_EQ(hit(5, 5, html::FIND_PLAIN), first.get());
    second->style->pointer_events = 1;
    EXPECT_EQ(hit(5, 25, html::FIND_INPUT), box.get());
    second->style->visibility = 1; // hidden: no mode finds it
    EXPECT_EQ(hit(5, 25, html::FIND_PLAIN), box.get());
}

namespace {
// An animation that paints pictures over its element's children.
struct picture_effect : html::animation {
    html::ANIMATION_KIND type() const override { return html::ANIMATION_BLOCKS_INPUT; }
};
} // namespace

TEST_F(hit_testing, an_input_blocking_animation_hides_the_children_from_input_only) {
    layout();
    const tool::handle<html::animation> plain = new html::animation(), effect = new picture_effect();
    box->animations = plain;
    EXPECT_EQ(hit(5, 5, html::FIND_INPUT), first.get());
    effect->next = plain;
    box->animations = effect;
    EXPECT_EQ(hit(5, 5, html::FIND_INPUT), box.get());
    EXPECT_EQ(hit(5, 5, html::FIND_PLAIN), first.get());
    effect->next = nullptr; // only the first animation counts
    // effect->next was cleared just before this. Otherwise the two animations would hold each
    // other through their handles in a cycle.
    plain->next = effect;
    box->animations = plain;
    EXPECT_EQ(hit(5, 5, html::FIND_INPUT), first.get());
    plain->next = nullptr;
    box->animations = nullptr;
}

TEST_F(hit_testing, an_element_flagged_to_take_every_point_answers_outside_its_box) {
    layout();
    EXPECT_EQ(hit(250, 5), nullptr);
    box->flags |= E::HITS_OUTSIDE_BOX;
    EXPECT_EQ(hit(250, 5), box.get());
    EXPECT_EQ(hit(5, 5), first.get()) << "the children still come first";
}

TEST_F(hit_testing, rounded_corners_of_a_clipping_element_miss) {
    layout();
    for (size_v& r : box->style->border_radius) r = px(40);
    EXPECT_EQ(hit(199, 99), box.get()) << "visible overflow keeps the rectangle";
    box->style->overflow_x = 1;
    box->style->overflow_y = 1;
    // The corner circle has its centre at (160, 60) and radius 40. The point is 39 away on both
    // axes, about 55 in all, so it lies outside the curve.
    EXPECT_EQ(hit(199, 99), nullptr);
    EXPECT_EQ(hit(1, 1), nullptr);
    EXPECT_EQ(hit(100, 50), box.get());
    // 25 away from the centre (40, 40) on both axes is about 35, inside the radius, so the child
    // is reached.
    EXPECT_EQ(hit(15, 15), first.get());
}

TEST_F(hit_testing, generated_after_lies_over_the_children) {
    layout();
    box->generated = new html::css_content();
    eh after = make(35);
    // Parent and owner are set by hand because generated content is not in the child list. The box
    // was laid out before this element existed, so its layout and its 50 by 10 size are supplied
    // here too.
    after->parent = box.get();
    after->set_owner(box.get());
    box->generated->after = after;
    html::block::instance().setup_on(v, *after);
    settle(after.get());
    after->layout->width = 50;
    after->layout->height = 10;
    EXPECT_EQ(hit(5, 5), after.get());
    // x = 60 is beyond the generated element's width of 50, so the child underneath answers.
    EXPECT_EQ(hit(60, 5), first.get());
    after->style->z_index = 1; // left to the stacking context
    EXPECT_EQ(hit(5, 5), first.get());
}

TEST_F(hit_testing, a_point_on_a_scrollbar_answers_the_element) {
    layout();
    // An overlay bar's box, kept from the border box's corner.
    tool::handle<html::scrollbar> bar(new html::scrollbar_indicator(true, false));
    box->layout->scroll.vsb(bar.get());
    // No layout has placed this bar, so it is marked as placed by hand along with its box.
    box->layout->scroll.bars->placed = true;
    bar->set_box(html::recti(184, 0, 200, 100));
    // The first child is under this point too, since it spans the full 200 px, but the bar from
    // 184 to 200 comes first and stands for its element.
    EXPECT_EQ(hit(190, 5), box.get());
    EXPECT_EQ(hit(5, 5), first.get());
}

namespace {
// A block that moves the child it is told of by (3, 4).
struct shifting_block : html::block {
    const E* moved = nullptr;
    html::pointi child_shift(html::view&, const E&, const E* child) const override {
        return child == moved ? html::pointi(3, 4) : html::pointi();
    }
};
} // namespace

TEST_F(hit_testing, a_relative_shift_adds_what_the_parent_layout_reports) {
    layout();
    first->style->left = px(5);
    first->style->bottom = px(7);
    EXPECT_EQ(first->rel_shift(v, second.get()), html::pointi()) << "static";
    first->style->position = html::style::POSITION_RELATIVE;
    // A relative left of 5 moves right and a bottom of 7 moves up, hence -7.
    EXPECT_EQ(first->rel_shift(v, second.get()), html::pointi(5, -7));
    EXPECT_EQ(first->rel_shift(v, first.get()), html::pointi()) << "the element itself";
    first->style->top = px(2);
    shifting_block kind;
    kind.moved = second.get();
    const html::layout_class* was = box->kind;
    box->kind = &kind;
    // The offsets (5, 2), where top now beats bottom, plus the reported (3, 4) give (8, 6). For
    // the box itself nothing is reported, so (5, 2) remains.
    EXPECT_EQ(first->rel_shift(v, second.get()), html::pointi(8, 6));
    EXPECT_EQ(first->rel_shift(v, box.get()), html::pointi(5, 2));
    // kind is a local, so the box gets its former layout back before kind is destroyed.
    box->kind = was;
}

namespace {
class focus_taker : public html::ctl {
public:
    bool focusable(const E*) const override { return true; }
};
class atomic_behavior : public html::ctl {
public:
    bool is_atomic_box() const override { return true; }
};
class typed_behavior : public html::ctl {
public:
    explicit typed_behavior(int t) : t(t) {}
    int get_type() const override { return t; }
    int t;
};
} // namespace

TEST_F(hit_testing, focusability_by_state_visibility_tab_index_behaviors_and_scrolling) {
    layout();
    // An empty tabindex counts like 0. With -1 the element takes focus only if something else
    // grants it, such as scrolling overflow. Being disabled, state bit 34 or display 0 refuse
    // focus even with tabindex 0.
    static const struct {
        const char16_t* tabindex; // null: none
        uint64_t state;
        int overflow_y, display;
        bool want;
    } cases[] = {
        {nullptr, 0, html::UNDEFINED_INT, 3, false},
        {u"0", 0, html::UNDEFINED_INT, 3, true},
        {u"", 0, html::UNDEFINED_INT, 3, true},
        {u"-1", 0, html::UNDEFINED_INT, 3, false},
        {u"-1", 0, 2, 3, true},        // a scroller
        {nullptr, 0, 1, 3, false},     // hidden overflow does not scroll
        {u"0", E::STATE_DISABLED, html::UNDEFINED_INT, 3, false},
        {u"0", 1ull << 34, html::UNDEFINED_INT, 3, false},
        {u"0", 0, html::UNDEFINED_INT, 0, false},
        {nullptr, 1ull << 33, html::UNDEFINED_INT, 3, true}, // a focus target by its kind
    };
    for (const auto& c : cases) {
        // Removed first so that a row without a tabindex does not inherit the one set by the row
        // before.
        first->atts.remove(html::ATTR_TABINDEX);
        if (c.tabindex) first->atts.set(html::ATTR_TABINDEX, c.tabindex);
        first->state = c.state;
        first->style->overflow_y = c.overflow_y;
        first->style->display = c.display;
        EXPECT_EQ(first->is_focusable(v), c.want) << (c.tabindex ? "tabindex" : "none") << " " << c.state << " "
                                                   << c.overflow_y << " " << c.display;
    }
    // The last row leaves a state bit that grants focus by itself. With it cleared and tabindex at
    // -1, the behavior alone can make the next check true.
    first->state = 0;
    first->style->overflow_y = html::UNDEFINED_INT;
    first->atts.set(html::ATTR_TABINDEX, u"-1");
    first->attach_behavior(v, new focus_taker());
    EXPECT_TRUE(first->is_focusable(v));
    first->detach_behaviors(&v);
}

TEST_F(hit_testing, atomic_boxes_and_controls_inside_edited_content) {
    layout();
    for (unsigned t : {tag::BR, tag::BUTTON, tag::SELECT, tag::HR, tag::IMG, tag::IFRAME, tag::FRAME, tag::PICTURE,
                       tag::ICON}) {
        first->tag = t;
        EXPECT_TRUE(first->is_atomic_box()) << t;
    }
    // Goes back to a tag that is not atomic by itself, so that display and the parent's state
    // decide below.
    first->tag = tag::DIV;
    first->style->display = 2; // inline-block: a unit only where the parent is edited
    EXPECT_FALSE(first->is_atomic_box());
    box->state |= E::STATE_CONTENT_EDITABLE;
    EXPECT_TRUE(first->is_atomic_box());
    first->style->visibility = 3;
    EXPECT_FALSE(first->is_atomic_box());
    // The visibility that has just turned the answer to false is still set; the behavior's word
    // overrides it.
    first->attach_behavior(v, new atomic_behavior());
    EXPECT_TRUE(first->is_atomic_box()) << "its behavior says so";
    first->detach_behaviors(&v);
    // Controls of types 2 to 25 but 4 are disabled inside edited content.
    for (int t : {0, 2, 4, 5, 25, 26}) {
        first->attach_behavior(v, new typed_behavior(t));
        // The values test both ends of the range: 2 and 25 are disabled, 0 and 26 are not, and 4
        // is the exception inside it.
        EXPECT_EQ(first->is_disabled(), t >= 2 && t <= 25 && t != 4) << t;
        first->detach_behaviors(&v);
    }
    // Disabling follows from the parent's edited state at the time of asking and is not stored on
    // the child: type 5 is enabled again once the bit is gone.
    box->state &= ~E::STATE_CONTENT_EDITABLE;
    first->attach_behavior(v, new typed_behavior(5));
    EXPECT_FALSE(first->is_disabled());
    first->detach_behaviors(&v);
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
    // Display 9 is the row that is neither inline nor block, so one answer cannot be taken as the
    // opposite of the other.
    for (const auto& c : cases) {
        e->style->display = c.display;
        EXPECT_EQ(e->is_inline_element(v), c.in) << c.display;
        EXPECT_EQ(e->is_block_element(v), c.block) << c.display;
    }
    e->style->display = 0;
    EXPECT_FALSE(e->is_it_visible(&v));
    e->state |= E::STATE_POPUP;
    EXPECT_TRUE(e->is_it_visible(&v)) << "a popup shows whatever its style says";
    // A popup is visible yet takes no space, so the two queries must not stand in for each other.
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
        // 99 cells and their row make 100 elements, 10,000 over 100 rows. At 1 px a cell, a row is
        // 99 px high and the rows end at 9900.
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
    // x stays between 5 and 154 and y below 9900, inside the rows, so each lookup must find
    // something. Steps of 37 spread the points over the rows instead of testing one place
    // repeatedly.
    for (int i = 0; i < n; ++i) found += hit(5 + i % 150, (i * 37) % 9900) != nullptr;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    // Checks the lookups and also makes their results count, so the timed loop has to do its work.
    // The time itself is reported, not tested, so a slow machine does not fail.
    EXPECT_EQ(found, n);
    RecordProperty("ns_per_find_element", std::to_string(ns / n));
    std::printf("find_element on 10,000 elements: %lld ns\n", static_cast<long long>(ns / n));
}

} // namespace

} // namespace element_hit_test
