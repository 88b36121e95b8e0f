/*
 * Checks a plain block after layout: which child a point hits, where a caret lands, what is
 * painted and clipped, and when a background counts as opaque. stack() builds the child list and
 * lays it out once; tests then move or resize laid-out boxes directly to create gaps and overflow,
 * so such changes must follow stack(). Hits go through an ordered search and a generic one, which
 * must agree for children in flow order. The drawing tests add a painter and a surface that record
 * calls for comparison, and the background test works on bare styles without layout.
 */
#include <gtest/gtest.h>
#include "../../gool/recording_surface.h"
#include "html/css/keyword_tables.h"
#include "html/dom/bookmark.h"
#include "html/dom/tag.h"
#include "html/layout/layout_validation.h"
#include "layout_fixture.h"
#include "recording_painter.h"

namespace {

using namespace layout_test;
using html::tag;
using pointi = gool::geom::point_t<int>;

struct block_hits : fixture {
    eh box = make(tag::DIV, u"box");
    std::vector<eh> kids;
    block_hits() {
        doc->style->display = 3; // visible all the way up
        doc->append(box.get(), nullptr);
    }

    // Children of the heights, each `gap` below the one before; laid out in 300.
    void stack(std::vector<int> heights, int gap = 0) {
        std::vector<html::element*> raw;
        for (size_t i = 0; i < heights.size(); ++i) {
            std::u16string id = u"c" + std::u16string(1, char16_t(u'0' + i % 10));
            eh c = make(tag::DIV, id.c_str());
            c->style->height = px(heights[i]);
            // The gap is a top margin and the first child has none, so the stack starts at 0.
            if (i) c->style->margin[1] = px(gap);
            kids.push_back(c);
            raw.push_back(c.get());
        }
        // The box is set up with no children first, since each one is then pushed into its layout
        // by hand.
        lay(box.get(), {});
        for (html::element* c : raw) {
            box->append(c, nullptr);
            html::block::instance().setup_on(v, *c);
            box->layout->push(v, box.get(), c);
        }
        box->layout_width(v, 300);
        box->set_height(v, box->layout->min_content_height);
    }
    html::element* find(pointi p, bool exact, bool generic = false) {
        const html::block& k = html::block::instance();
        return generic ? k.find_child_element_generic(v, *box, p, html::FIND_PLAIN, exact)
                       : k.find_child_element(v, *box, p, html::FIND_PLAIN, exact);
    }
};

TEST_F(block_hits, a_gap_hits_nothing_exactly_and_the_nearer_child_otherwise) {
    stack({20, 20});
    kids[1]->layout->y = 30; // c0 0..20, c1 30..50, no margins between
    for (bool generic : {false, true}) {
        EXPECT_EQ(find({5, 25}, true, generic), nullptr);
        // 22 lies 2 below the first child and 8 above the second.
        EXPECT_EQ(find({5, 22}, false, generic), kids[0].get()) << generic;
        EXPECT_EQ(find({5, 25}, false, generic), kids[1].get()) << generic; // a tie: the later
        EXPECT_EQ(find({5, 35}, true, generic), kids[1].get());
        EXPECT_EQ(find({5, 90}, false, generic), kids[1].get());
        EXPECT_EQ(find({400, 10}, true, generic), nullptr);
    }
}

TEST_F(block_hits, the_ordered_search_agrees_with_the_generic_one) {
    std::vector<int> heights;
    // Heights from 1 to 13 in a fixed mixed order, so a failure can be repeated.
    for (int i = 0; i < 1000; ++i) heights.push_back(1 + (i * 7919) % 13);
    stack(heights, 0);
    // Gaps and hidden children break the rows up.
    for (int i = 3; i < 1000; i += 17) kids[i]->style->visibility = 1;
    // The scan begins and ends outside the box, and x -1 lies left of it, so misses are compared
    // as well as hits.
    for (int y = -3; y < box->layout->height + 3; y += 3)
        for (int x : {-1, 150})
            ASSERT_EQ(find({x, y}, true), find({x, y}, true, true)) << x << "," << y;
}

TEST_F(block_hits, transformed_children_are_searched_without_order) {
    stack({20, 20, 20});
    kids[0]->layout->y = 100; // drawn far below its place in the flow
    // The ordered search needs children that follow each other downwards. The flag says that this
    // may not hold, so y 105 still finds the first child at 100 to 120.
    box->flags |= html::element::CHILD_TRANSFORMED;
    EXPECT_EQ(find({5, 105}, true), kids[0].get());
}

TEST_F(block_hits, caret_positions_around_the_children) {
    stack({20, 20}, 10);
    // Both points miss the box, which ends at 20 + 10 + 20 = 50; the caret goes to the nearest end
    // of the stack.
    html::bookmark above = box->kind->find_text_pos(v, *box, {5, -8}, html::FIND_PLAIN);
    EXPECT_EQ(above.node.get(), kids[0].get());
    html::bookmark below = box->kind->find_text_pos(v, *box, {5, 80}, html::FIND_PLAIN);
    EXPECT_EQ(below.node.get(), kids[1].get());
}

TEST_F(block_hits, beside_an_empty_block_the_position_is_on_it) {
    stack({20});
    // Narrowed after layout, the child leaves 100 to 300 of the box free, so x 250 is beside it. x
    // 20 is on its left half and gives the side before.
    kids[0]->layout->width = 100;
    html::bookmark right = box->kind->find_text_pos(v, *box, {250, 5}, html::FIND_PLAIN);
    EXPECT_EQ(right.node.get(), kids[0].get());
    EXPECT_TRUE(right.after);
    html::bookmark left = box->kind->find_text_pos(v, *box, {20, 5}, html::FIND_PLAIN);
    EXPECT_EQ(left.node.get(), kids[0].get());
    EXPECT_FALSE(left.after);
}

TEST_F(block_hits, rows_are_found_through_the_hit_test) {
    stack({20, 20}, 10);
    int row = -1;
    EXPECT_TRUE(box->kind->get_row_at(v, *box, 35, row));
    EXPECT_EQ(row, 1);
}

struct block_draw : block_hits {
    recording_painter rp;
    test::recording_surface g;
    std::vector<std::string> drawn() const { return rp.of("draw"); }
};

TEST_F(block_draw, many_children_paint_from_the_first_one_in_view) {
    stack(std::vector<int>(9, 20));
    box->style->overflow_y = html::OVERFLOW_HIDDEN;
    // Scrolled by 100: the first five children lie above the surface.
    box->kind->draw_content(v, g, *box, {0, -100}, true);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"draw div#c5 0,0", "draw div#c6 0,20",
                                                 "draw div#c7 0,40", "draw div#c8 0,60"}));
    // Positioned descendants below the content paint however many children there are.
    EXPECT_EQ(rp.of("z-lower").size(), 1u);
    EXPECT_EQ(rp.of("z-upper").size(), 1u);
}

TEST_F(block_draw, overflow_decides_whether_children_sticking_out_paint) {
    stack({20, 20, 20});
    // The children end at 20, 40 and 60, so in a box of 30 the second crosses the edge and the
    // third lies wholly outside. When overflow is hidden the second is painted and left to the
    // clip, and the third is skipped.
    box->set_height(v, 30);
    box->kind->draw_content(v, g, *box, {0, 0}, true);
    EXPECT_EQ(drawn().size(), 3u); // visible: the clip reaches far beyond the box
    EXPECT_TRUE(g.clips.empty());

    // The recorder keeps adding lines, so those of the first pass must go before the second is
    // compared.
    rp.lines.clear();
    box->style->overflow_x = box->style->overflow_y = html::OVERFLOW_HIDDEN;
    box->kind->draw_content(v, g, *box, {0, 0}, true);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"draw div#c0 0,0", "draw div#c1 0,20"}));
    ASSERT_EQ(g.clips.size(), 1u);
    EXPECT_EQ(g.clips[0], html::recti(0, 0, 300, 30));
}

TEST_F(block_draw, clip_box_margin_box_clips_to_the_margin_box) {
    stack({20});
    box->style->overflow_x = box->style->overflow_y = html::OVERFLOW_HIDDEN;
    box->style->clip_box = 4;
    box->layout->margin[0] = box->layout->margin[1] = 5;
    box->layout->margin[2] = box->layout->margin[3] = 7;
    box->kind->draw_content(v, g, *box, {10, 10}, true);
    ASSERT_EQ(g.clips.size(), 1u);
    // From the origin 10: 10 - 5 = 5 on the near sides, 10 + 300 + 7 = 317 and 10 + 20 + 7 = 37 on
    // the far ones.
    EXPECT_EQ(g.clips[0], html::recti(5, 5, 317, 37));
    EXPECT_EQ(box->clip_box(v, html::element::TO_PARENT), html::recti(-5, -5, 307, 27));
    v.root_doc = doc;
    EXPECT_EQ(html::clip_rect(v, *doc).s.x, 0); // the document's box is never widened
    v.root_doc = nullptr;
}

TEST(block_background, opaque_backgrounds) {
    // Each false row changes one feature of the first row, so the label of a failing case names
    // the cause.
    static const struct {
        const char* what;
        unsigned opacity;
        gool::color_v color;
        int radius, border_style;
        gool::color_v border_color;
        bool opaque;
    } cases[] = {
        {"opaque colour", 0xFFFFFFFFu, gool::color_v::literal(1, 2, 3), 0, 0, {}, true},
        {"translucent box", 127, gool::color_v::literal(1, 2, 3), 0, 0, {}, false},
        {"translucent colour", 0xFFFFFFFFu, gool::color_v::literal(1, 2, 3, 100), 0, 0, {}, false},
        {"no background", 0xFFFFFFFFu, {}, 0, 0, {}, false},
        {"rounded corner", 0xFFFFFFFFu, gool::color_v::literal(1, 2, 3), 4, 0, {}, false},
        {"solid opaque border", 0xFFFFFFFFu, gool::color_v::literal(1, 2, 3), 0, 1,
         gool::color_v::literal(0, 0, 0), true},
        {"dashed border", 0xFFFFFFFFu, gool::color_v::literal(1, 2, 3), 0, 3,
         gool::color_v::literal(0, 0, 0), false},
        {"transparent border", 0xFFFFFFFFu, gool::color_v::literal(1, 2, 3), 0, 1,
         gool::color_v::literal(0, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        tool::handle<html::style> s(html::style::create());
        s->opacity = c.opacity;
        s->background_color = c.color;
        // One rounded corner is enough to let what lies behind show through.
        if (c.radius) s->border_radius[2] = s->border_radius[3] = px(c.radius);
        if (c.border_style) {
            s->border_style[3] = c.border_style;
            s->border_width[3] = px(1);
            s->border_color[3] = c.border_color;
        }
        EXPECT_EQ(html::style::has_opaque_background(*s), c.opaque) << c.what;
    }
}

} // namespace
