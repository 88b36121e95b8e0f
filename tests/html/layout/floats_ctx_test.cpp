/*
 * Checks where floats are placed, what room they leave for lines, and how they are painted, hit
 * and forgotten. The fixture owns a block container 250 wide and a context that keeps a left and a
 * right list. A float is first given a layout inside the container and then pushed with the
 * earliest row it may take; the push finds the place, and the tests read it back from the element
 * or ask for the free span. Placement depends on what was pushed before, so the order of the calls
 * is part of each case.
 */
#include <gtest/gtest.h>
#include "../../gool/recording_surface.h"
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_geometry.h"
#include "layout_fixture.h"
#include "recording_painter.h"

namespace {

using namespace layout_test;
using html::floats_ctx;
using html::tag;
using range = floats_ctx::range;

struct floats : fixture {
    eh box = make(tag::DIV, u"box");
    tool::handle<floats_ctx> fc;

    // A container 250 wide holding the floats.
    floats() {
        doc->append(box.get(), nullptr);
        html::block::instance().setup_on(v, *box);
        settle(box.get());
        // The width is set before the context is built on the box. A later change reaches the
        // context's x_max through reset, as the reset test shows.
        box->layout->width = 250;
        fc = new floats_ctx(v, box.get());
    }
    // Runs before the members are destroyed, so the view, the container and the floats are still
    // there when the lists are emptied.
    ~floats() override { fc->reset(v); }

    // A float of the side with a content box w × h, laid into the container.
    eh make_float(const char16_t* id, int side, int w, int h) {
        // Lays the float out but does not push it, so a test can still set margins, clear or
        // direction, which count at the moment of the push.
        eh f = make(tag::DIV, id);
        f->style->float_ = html::float_to_value(side);
        box->append(f.get(), nullptr);
        html::block::instance().setup_on(v, *f);
        settle(f.get());
        // The context needs the chain of layout parents to relate a float to the container.
        f->set_layout_parent(box.get());
        f->layout->width = w;
        f->layout->height = h;
        return f;
    }
    eh left(const char16_t* id, int w, int h, int y = 0) {
        eh f = make_float(id, 1, w, h);
        // Here y is the first row allowed, not the final place: clearing, earlier floats or lack
        // of room can move the float further down.
        fc->push_left(v, y, f.get());
        return f;
    }
    eh right(const char16_t* id, int w, int h, int y = 0) {
        eh f = make_float(id, 2, w, h);
        fc->push_right(v, y, f.get());
        return f;
    }
    std::string at(const eh& f) {
        auto p = f->pos(v);
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }
};

TEST_F(floats, left_floats_sit_side_by_side_then_wrap_below_the_first_to_end) {
    // Two floats take 200 of the 250, so the third does not fit beside them. From row 50 the span
    // 100 to 250 is free, and c goes there although a still stands until row 80.
    eh a = left(u"a", 100, 80), b = left(u"b", 100, 50), c = left(u"c", 100, 30);
    EXPECT_EQ(at(a), "0,0");
    EXPECT_EQ(at(b), "100,0");
    EXPECT_EQ(at(c), "100,50"); // b covers the rows 0 .. 49: row 50 is free
    EXPECT_EQ(fc->left.size(), 3);
}

TEST_F(floats, a_right_float_margin_box_ends_at_the_span_end) {
    eh l = left(u"l", 60, 40);
    eh r = make_float(u"r", 2, 100, 20);
    r->layout->margin[html::SIDE_LEFT] = 5;
    r->layout->margin[html::SIDE_RIGHT] = 10;
    r->layout->margin[html::SIDE_TOP] = 3;
    fc->push_right(v, 0, r.get());
    // The right margin of 10 and the width of 100 give x = 250 - 10 - 100 = 140, and the top
    // margin gives y = 3.
    EXPECT_EQ(at(r), "140,3"); // margin box 135..250
    EXPECT_EQ(html::x_outer_range(v, r.get(), box.get()), range(135, 250));
    // The free span is cut by the margin boxes, so it ends at 135 and not at the content edge 140.
    EXPECT_EQ(fc->get_space_at(v, {0, 10}, box.get()), range(60, 135));
}

TEST_F(floats, clearing_and_ordering_rules) {
    eh a = left(u"a", 50, 40, 10);
    eh b = make_float(u"b", 1, 50, 10);
    b->style->clear = html::CLEAR_LEFT;
    fc->push_left(v, 0, b.get());
    // The first float starts at 10 and is 40 high, so its bottom edge is 50. Without the clear, b
    // would have fitted beside it.
    EXPECT_EQ(at(b), "0,50"); // at a's bottom edge

    eh c = right(u"c", 30, 10, 5); // pushed above the last float's top: starts there
    EXPECT_EQ(at(c), "220,50");
}

TEST_F(floats, right_to_left_exchanges_the_clear_bits) {
    eh r1 = right(u"r1", 50, 20);
    eh r2 = make_float(u"r2", 2, 50, 20);
    r2->style->direction = 1;
    r2->style->clear = html::CLEAR_LEFT; // in rtl "left" clears the own (right) list
    fc->push_right(v, 0, r2.get());
    // If the bits were not exchanged, "left" would find an empty left list and r2 would sit beside
    // r1 at 150,0.
    EXPECT_EQ(at(r2), "200,20");
}

TEST_F(floats, max_y_selects_the_lists_by_clear) {
    left(u"a", 50, 90);
    right(u"b", 50, 30);
    EXPECT_EQ(fc->get_max_y(v, box.get(), html::CLEAR_RIGHT), 30);
    EXPECT_EQ(fc->get_max_y(v, box.get(), html::CLEAR_LEFT), 90);
    EXPECT_EQ(fc->get_max_y(v, box.get(), html::CLEAR_BOTH), 90);
    eh inner = make(tag::DIV);
    box->append(inner.get(), nullptr);
    html::block::instance().setup_on(v, *inner);
    settle(inner.get());
    inner->set_layout_parent(box.get());
    inner->layout->y = 20;
    // The lowest edge is 90 in the container, and the element starts at 20, so it gets 90 - 20 =
    // 70.
    EXPECT_EQ(fc->get_max_y(v, inner.get(), html::CLEAR_BOTH), 70); // relative to the element
}

TEST_F(floats, only_block_ancestors_narrow_the_span) {
    eh blk = make(tag::DIV), span = make(tag::SPAN);
    span->style->display = 1; // inline
    box->append(blk.get(), nullptr);
    blk->append(span.get(), nullptr);
    // The outer element is set up first, so blk is ready when it becomes the layout parent of
    // span.
    for (auto [e, p] : {std::pair{blk, box}, std::pair{span, blk}}) {
        html::block::instance().setup_on(v, *e);
        settle(e.get());
        e->set_layout_parent(p.get());
    }
    blk->layout->x = 20;
    blk->layout->width = 200;
    // This box would narrow the span to 70 to 80 if it counted. Being inline it is passed over,
    // and blk's 20 to 220 stands.
    span->layout->x = 50;
    span->layout->width = 10;
    EXPECT_EQ(fc->get_space_at(v, {0, 0}, span.get()), range(20, 220));
}

TEST_F(floats, a_collapsed_float_is_taken_out_and_not_placed) {
    eh a = left(u"a", 50, 20);
    EXPECT_TRUE(fc->has(a.get()));
    a->style->visibility = 2;
    // A push takes the float out of its list first, and a collapsed one is then not put back.
    fc->push_left(v, 0, a.get());
    EXPECT_FALSE(fc->has(a.get()));
    EXPECT_TRUE(fc->is_empty());
}

TEST_F(floats, pushing_again_replaces_the_earlier_place) {
    eh a = left(u"a", 100, 20);
    // A second push moves the float instead of adding it twice, and its own earlier box does not
    // stand in its way.
    fc->push_left(v, 30, a.get());
    EXPECT_EQ(fc->left.size(), 1);
    EXPECT_EQ(at(a), "0,30");
}

// A float's bottom edge is exclusive: the float below starts on it, and
// the row at the edge has the whole width while the row above has not.
TEST_F(floats, a_float_starts_at_the_bottom_edge_of_another) {
    left(u"a", 200, 10);
    eh b = left(u"b", 200, 10); // below a: rows 10 .. 19
    EXPECT_EQ(at(b), "0,10");
    // Row 19 still has only 50 free, less than the 100 asked, so the search moves on to the edge
    // at 20.
    EXPECT_EQ(fc->find_free_space(v, {19, 30}, 100, box.get()), 20);
    EXPECT_EQ(fc->find_free_space(v, {20, 30}, 100, box.get()), 20);
    EXPECT_EQ(fc->get_space_at(v, {19, 19}, box.get()), range(200, 250));
    EXPECT_EQ(fc->get_space_at(v, {20, 25}, box.get()), range(0, 250));
    eh c = left(u"c", 200, 5, 19);
    EXPECT_EQ(at(c), "0,20");
}

TEST_F(floats, next_y_steps_past_every_spanning_float) {
    left(u"a", 50, 40);
    left(u"b", 50, 60); // beside a: 0 .. 60
    right(u"c", 50, 20, 70);
    // The last argument selects the lists, 1 for left and 3 for both. At row 10 the answer is 60,
    // the end of b, and not 40, where a ends while b still reaches on.
    EXPECT_EQ(fc->get_next_y(v, 10, 1), 60);
    // No left float covers row 75, so the row comes back unchanged; with both lists c ends it at
    // 70 + 20 = 90.
    EXPECT_EQ(fc->get_next_y(v, 75, 1), 75);
    EXPECT_EQ(fc->get_next_y(v, 75, 3), 90);
}

TEST_F(floats, intrinsic_widths_are_the_widest_outer_widths) {
    eh a = left(u"a", 50, 10), b = right(u"b", 60, 10), c = left(u"c", 10, 10);
    a->style->width = px(50);
    b->style->width = px(60);
    b->style->margin[html::SIDE_LEFT] = px(4);
    c->layout->min_content_width = 80; // no declared width: no maximum
    EXPECT_EQ(fc->get_min_width(v), 80);
    // The widest declared float is b with 60 + 4 = 64. As c has no declared width it gives no
    // maximum, so this result may lie below the minimum of 80.
    EXPECT_EQ(fc->get_max_width(v), 64);
}

TEST_F(floats, painting_drops_floats_that_left_the_document) {
    // The painter is not passed to draw, yet it receives the lines, so it has to be alive while
    // draw runs.
    recording_painter rp;
    test::recording_surface g;
    eh a = left(u"a", 50, 10), b = left(u"b", 50, 10), c = right(u"c", 50, 10), d = right(u"d", 50, 10);
    c->style->position = html::style::POSITION_ABSOLUTE; // the stacking context paints it
    d->style->position = html::style::POSITION_RELATIVE; // without a z-index: painted here
    // Removed from the tree but still in the list; the next draw is what drops it.
    a->remove(true, nullptr);
    fc->draw(v, g, {10, 5});
    // The offset 10,5 is added to the places found earlier: b stays at x 50 although a is gone,
    // and d stays at 150, left of c, which keeps its room without being painted here.
    EXPECT_EQ(rp.lines, (std::vector<std::string>{"draw div#b 60,5", "outline div#b 60,5", "draw div#d 160,5",
                                                  "outline div#d 160,5"}));
    EXPECT_FALSE(fc->has(a.get()));
    EXPECT_EQ(fc->left.size(), 1);
}

TEST_F(floats, hit_testing_finds_the_float_under_the_point) {
    eh a = left(u"a", 50, 10);
    eh b = right(u"b", 50, 10);
    EXPECT_EQ(fc->find_element(v, {210, 5}, html::FIND_PLAIN), b.get());
    EXPECT_EQ(fc->find_element(v, {10, 5}, html::FIND_PLAIN), a.get());
    EXPECT_EQ(fc->find_element(v, {100, 5}, html::FIND_PLAIN), nullptr);
    // The point lies inside a, but a has no children, so there is no node to answer with.
    EXPECT_FALSE(fc->find(v, {10, 5}).node);
}

TEST_F(floats, reset_empties_the_lists_and_stales_the_measures_in_between) {
    eh inner = make(tag::DIV);
    box->append(inner.get(), nullptr);
    html::block::instance().setup_on(v, *inner);
    settle(inner.get());
    inner->set_layout_parent(box.get());
    inner->layout->min_content_width = 10;
    eh f = make_float(u"f", 1, 10, 10);
    // Replaces the parent given by make_float, so that inner lies between the float and the
    // container and its measure has to be made stale by the reset.
    f->set_layout_parent(inner.get());
    fc->push_left(v, 0, f.get());
    box->layout->width = 300;
    fc->reset(v);
    EXPECT_TRUE(fc->is_empty());
    EXPECT_EQ(fc->x_max, 300);
    EXPECT_EQ(inner->layout->min_content_width, html::UNDEFINED_INT);
}

// Placement keeps to the floats that reach the rows asked: ten times the
// floats cost about ten times the time (checked by the benchmark), and here
// a long run places every float where the short rule says.
TEST_F(floats, a_long_column_of_floats_keeps_its_places) {
    std::vector<eh> all;
    // A left and a right float of 120 leave 10 of the 250 free, so a row takes one pair and the
    // next pair starts 10 lower.
    for (int i = 0; i < 2000; ++i) all.push_back(i % 2 ? right(u"r", 120, 10) : left(u"l", 120, 10));
    EXPECT_EQ(at(all[0]), "0,0");
    EXPECT_EQ(at(all[1]), "130,0");
    EXPECT_EQ(at(all[2]), "0,10");
    // Float 1999 is the right one of pair 999, hence x = 250 - 120 = 130 and y = 9990.
    EXPECT_EQ(at(all[1999]), "130," + std::to_string(999 * 10));
}

} // namespace
