/*
 * Drives the drawing code through recording_surface, which notes fills, images, lines and figures
 * in lists where tests can read them back. An index such as images[4] therefore depends on the
 * order of drawing as much as on geometry. States, layers and clips are nested scopes that share
 * counters on the surface, and many checks make sure that these return to where they began. The
 * aliases of surface_fixture only give groups of tests a suite name of their own.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include "gool/resolution_provider.h"
#include "recording_surface.h"

using namespace gool;
using test::recording_surface;
using test::test_image;

namespace {
constexpr float pi = 3.14159265f;

// Each test gets its own surface, so the lists start out empty. Tests that draw several times on
// it clear the lists by hand or count on from the earlier entries.
struct surface_fixture : testing::Test {
    tool::handle<recording_surface> g = new recording_surface();
};
} // namespace

using tiling = surface_fixture;

// A channel of 0x40 under alpha 0x80 is 64 × 256 / 128 = 128, or 0x80. Alpha 0 has no such
// quotient and gives 0 for the whole colour.
TEST_F(tiling, small_tiles_of_one_colour_are_one_fill) {
    static const struct {
        argb premultiplied, plain;
    } cases[] = {
        {0x80402010, 0x80804020}, // un-premultiplied: channel × 256 / alpha
        {0x80FF8000, 0x80FFFF00}, // capped at 255
        {0xFF123456, 0xFF123456},
        {0x00123456, 0x00000000},
    };
    for (const auto& c : cases) {
        g->fills.clear();
        tool::handle<test_image> img = new test_image(sizei(4, 4), true, c.premultiplied);
        // An empty cell size means the size of the source rectangle, here 4 × 4.
        g->fill(img, recti(0, 0, 500, 300), recti(0, 0, 4, 4), pointi(0, 0), sizei(0, 0));
        ASSERT_EQ(g->fills.size(), 1u);
        EXPECT_EQ(g->fills[0].color, c.plain);
        EXPECT_EQ(g->fills[0].area, recti(0, 0, 500, 300));
        EXPECT_TRUE(g->images.empty());
    }
    // Tiles of 9 pixels and more are drawn even when of one colour.
    tool::handle<test_image> img = new test_image(sizei(4, 4), true, 0xFF000000);
    // The cell size decides, not the image: this one is 4 × 4 as well, but 9 × 9 cells make 18 / 9
    // = 2 tiles each way.
    g->fill(img, recti(0, 0, 18, 18), recti(0, 0, 4, 4), pointi(0, 0), sizei(9, 9));
    EXPECT_EQ(g->images.size(), 4u);
    EXPECT_EQ(g->images[0].dst, rectf(0, 0, 9, 9));
}

TEST_F(tiling, tiles_start_at_most_one_tile_before_the_destination) {
    tool::handle<test_image> img = new test_image(sizei(8, 8));
    // The origin is relative to the destination, so the grid passes through 10 + 5 = 15. One tile
    // back from there is 7, the last grid line at or before the left edge. The y origin of 0 falls
    // on the edge itself and needs no extra row.
    g->fill(img, recti(10, 10, 40, 30), recti(0, 0, 8, 8), pointi(5, 0), sizei(0, 0));
    ASSERT_EQ(g->images.size(), 15u); // x 7, 15, 23, 31, 39; y 10, 18, 26
    EXPECT_EQ(g->images[0].dst, rectf(7, 10, 15, 18));
    EXPECT_EQ(g->images[0].src, recti(0, 0, 8, 8));
    EXPECT_EQ(g->images[0].opacity, 255);
    // Tiles at the edges stick out of the destination, here from 7 to 47 against 10 to 40, so the
    // fill is clipped to it. The one clip pushed for this is popped again before fill returns.
    EXPECT_EQ(g->clips, std::vector<recti>{recti(10, 10, 40, 30)});
    EXPECT_EQ(g->open_clips, 0);
    EXPECT_EQ(g->clip_bounds, recti(0, 0, 1000, 1000));

    // Negative and whole-tile origins land in the same band: no tile lies
    // wholly outside the destination.
    static const struct {
        pointi origin;
        float first_x, first_y;
    } origins[] = {
        {pointi(-20, -9), 6, 9},
        {pointi(16, 0), 10, 10},
        {pointi(-8, 3), 10, 5},
    };
    for (const auto& o : origins) {
        g->images.clear();
        g->fill(img, recti(10, 10, 40, 30), recti(0, 0, 8, 8), o.origin, sizei(0, 0));
        ASSERT_FALSE(g->images.empty());
        // For the origin -20, the grid passes through 10 - 20 = -10, and whole tiles of 8 lead on
        // to -2 and 6. For 16 it passes through 26 and comes back to 10.
        EXPECT_EQ(g->images[0].dst.s, pointf(o.first_x, o.first_y));
        for (const auto& t : g->images) EXPECT_FALSE((recti(t.dst) & recti(10, 10, 40, 30)).is_empty());
    }
}

// A huge area costs what the clip shows: only tiles meeting it are drawn.
TEST_F(tiling, only_tiles_meeting_the_clip_are_drawn) {
    tool::handle<test_image> img = new test_image(sizei(10, 10));
    // The area holds 200,000,000 tiles each way, so the loop bounds have to come from the clip.
    // The grid passes through -1000000000 + 3, which puts its lines at ..., -7, 3, 13 and so on.
    g->fill(img, recti(-1000000000, -1000000000, 1000000000, 1000000000), recti(0, 0, 10, 10), pointi(3, 0), sizei(0, 0));
    ASSERT_EQ(g->images.size(), 101u * 100u); // the bounds (0,0)-(1000,1000): x from -7 to 993, y from 0 to 990
    EXPECT_EQ(g->images[0].dst, rectf(-7, 0, 3, 10));
    EXPECT_EQ(g->images.back().dst, rectf(993, 990, 1003, 1000));

    g->images.clear();
    {
        graphics_state_restorer scope(g, recti(105, 100, 120, 131));
        // The width of this rectangle is 2^32 - 1 and does not fit in an int, yet the tiles must
        // land where exact arithmetic puts them. INT_MIN ends in 8, so stepping up by tens reaches
        // 102 and 92, and the clip then meets columns 102 and 112 and rows 92 to 122.
        g->fill(img, recti(INT_MIN, INT_MIN, INT_MAX, INT_MAX), recti(0, 0, 10, 10), pointi(0, 0), sizei(0, 0));
    }
    ASSERT_EQ(g->images.size(), 2u * 4u);
    EXPECT_EQ(g->images[0].dst, rectf(102, 92, 112, 102));
    for (const auto& t : g->images) EXPECT_FALSE((recti(t.dst) & recti(105, 100, 120, 131)).is_empty());
}

TEST_F(tiling, cells_and_whole_images) {
    tool::handle<test_image> img = new test_image(sizei(10, 20));
    g->fill(img, recti(0, 0, 10, 40), pointi(0, 0)); // the whole image, its own size
    ASSERT_EQ(g->images.size(), 2u);
    EXPECT_EQ(g->images[1].dst, rectf(0, 20, 10, 40));
    EXPECT_EQ(g->images[1].src, recti(0, 0, 10, 20));
    g->images.clear();
    // The 5 × 5 cells give two tiles each way, and each shows the full 10 × 20 source.
    g->fill(img, recti(0, 0, 10, 10), recti(0, 0, 10, 20), pointi(0, 0), sizei(5, 5)); // cells scale the source
    EXPECT_EQ(g->images.size(), 4u);
    EXPECT_EQ(g->images[3].dst, rectf(5, 5, 10, 10));
    g->images.clear();
    g->fill(img, recti(0, 0, 10, 10), recti(3, 3, 3, 9), pointi(0, 0), sizei(0, 0)); // an empty source
    g->fill(nullptr, recti(0, 0, 10, 10), pointi(0, 0));
    EXPECT_TRUE(g->images.empty());
    // The two fills that drew pushed one clip each. An empty source and a null image return before
    // a clip is pushed.
    EXPECT_TRUE(g->clips.size() == 2u);
}

using expansion = surface_fixture;

TEST_F(expansion, sections_in_order) {
    tool::handle<test_image> img = new test_image(sizei(30, 30));
    SECTION_DEFS defs;
    // Not a rectangle but four widths, in the order left, top, right, bottom. They cut the 30 × 30
    // image into nine parts of 10 × 10.
    defs.margins = recti(10, 10, 10, 10);
    defs.center = SECTION_DEFS::STRETCH;
    defs.left_right = SECTION_DEFS::STRETCH;
    defs.top_bottom = 0; // tiles
    g->do_expand(img, recti(0, 0, 50, 50), defs, recti());
    // The middle of the destination is 50 - 10 - 10 = 30 wide, which takes three top tiles of 10.
    // Corners come last, so they lie over whatever the edges left beneath them.
    ASSERT_EQ(g->images.size(), 13u); // centre, 3 top tiles, left, right, 3 bottom tiles, 4 corners
    EXPECT_EQ(g->images[0].dst, rectf(10, 10, 40, 40));
    EXPECT_EQ(g->images[0].src, recti(10, 10, 20, 20));
    EXPECT_EQ(g->images[1].dst, rectf(10, 0, 20, 10));
    EXPECT_EQ(g->images[4].dst, rectf(0, 10, 10, 40)); // left, stretched
    EXPECT_EQ(g->images[5].dst, rectf(40, 10, 50, 40));
    EXPECT_EQ(g->images[6].dst, rectf(10, 40, 20, 50));
    EXPECT_EQ(g->images[9].dst, rectf(0, 0, 10, 10));    // top-left
    EXPECT_EQ(g->images[10].dst, rectf(40, 0, 50, 10));  // top-right
    EXPECT_EQ(g->images[11].dst, rectf(0, 40, 10, 50));  // bottom-left
    EXPECT_EQ(g->images[12].src, recti(20, 20, 30, 30)); // bottom-right

    // A destination narrower than the source section centres its one tile.
    g->images.clear();
    // The middle is now only 25 - 20 = 5 wide for a tile of 10. Centring starts it at 10 + (5 -
    // 10) / 2 = 8 in whole numbers, so it reaches past the middle on both sides.
    g->do_expand(img, recti(0, 0, 25, 50), defs, recti());
    EXPECT_EQ(g->images[1].dst, rectf(8, 0, 18, 10));
}

TEST_F(expansion, margins_larger_than_the_image_keep_left_and_top) {
    tool::handle<test_image> img = new test_image(sizei(10, 10));
    SECTION_DEFS defs;
    // Left and top are served first: the left part takes 6 of the 10 pixels and the right one gets
    // the 4 that remain. The destination uses the same reduced width, which is why the right
    // corner starts at 100 - 4 = 96 minus the 2 it is stretched by, at 94.
    defs.margins = recti(6, 6, 6, 6);
    g->do_expand(img, recti(0, 0, 100, 50), defs, recti());
    ASSERT_EQ(g->images.size(), 4u); // the middle sections of the source are empty
    EXPECT_EQ(g->images[0].src, recti(0, 0, 6, 6));
    EXPECT_EQ(g->images[0].dst, rectf(0, 0, 6, 6));
    EXPECT_EQ(g->images[1].src, recti(6, 0, 10, 6));
    EXPECT_EQ(g->images[1].dst, rectf(94, 0, 100, 6));
}

TEST(split_sections, margins_per_axis) {
    // Filled row by row, so 3, 4 and 5 are the left, centre and right parts of the middle row.
    // With no top or bottom margin that row has the full height.
    recti s[9];
    split_sections(recti(0, 0, 10, 10), recti(0, 0, 12, 0), s); // only a right margin, too wide
    EXPECT_EQ(s[5], recti(0, 0, 10, 10));                         // the right column takes it all
    EXPECT_TRUE(s[3].is_empty());
    // The left margin is cut to the 10 pixels there are, and nothing remains for the right one,
    // even though it asked for 3.
    split_sections(recti(0, 0, 10, 10), recti(12, 0, 3, 0), s); // left wider than the area
    EXPECT_EQ(s[3], recti(0, 0, 10, 10));
    EXPECT_TRUE(s[5].is_empty());
    split_sections(recti(0, 0, 10, 10), recti(-4, 0, 0, 0), s); // negative margins count as 0
    EXPECT_EQ(s[4], recti(0, 0, 10, 10));
}

using states = surface_fixture;

TEST_F(states, end_paint_closes_states_and_layers) {
    g->push_layer(rectf(0, 0, 5, 5), 255, {}); // one in the base state
    g->push_state();
    g->push_state();
    g->push_layer(rectf(0, 0, 5, 5), 128, {});
    g->push_state();
    // layer_count belongs to the current state, while n_layers counts across all states.
    EXPECT_EQ(g->current.layer_count, 0); // a new state starts without layers
    g->push_layer(rectf(0, 0, 5, 5), 255, {});
    g->push_layer(rectf(0, 0, 5, 5), 255, {});
    EXPECT_EQ(g->n_states(), 3);
    // One in the base state, one under the second push_state and two under the third.
    EXPECT_EQ(g->n_layers(), 4);
    // Also closes the layer of the base state, which no pop_state would reach.
    g->end_paint();
    EXPECT_EQ(g->n_states(), 0);
    EXPECT_EQ(g->n_layers(), 0);
    EXPECT_EQ(g->current.layer_count, 0);
}

TEST_F(states, pop_state_closes_only_its_own_layers) {
    g->push_layer(rectf(0, 0, 5, 5), 255, {});
    g->push_state();
    g->push_layer(rectf(0, 0, 5, 5), 255, {});
    EXPECT_TRUE(g->pop_state());
    EXPECT_EQ(g->n_layers(), 1);
    // The outer state comes back with its own count, so its layer can still be closed later.
    EXPECT_EQ(g->current.layer_count, 1);
    {
        // Remembers how many states were open and pops the surplus when it goes out of scope, so
        // the two pushes below need no matching pops.
        graphics_state_depth_guard depth(g);
        g->push_state();
        g->push_state();
    }
    EXPECT_EQ(g->n_states(), 0);
    {
        // The layer opens when the object is made and closes when the last handle lets go. The
        // count goes from 1 to 2 and back.
        tool::handle<layer> l = new layer(g, rectf(0, 0, 1, 1), 255);
        EXPECT_TRUE(l->is_open());
        EXPECT_EQ(g->current.layer_count, 2);
    }
    EXPECT_EQ(g->n_layers(), 1);
    EXPECT_EQ(g->current.layer_count, 1);
    // A layer that will not close ends the unwinding instead of looping.
    g->layer_pop_fails = true;
    g->end_paint();
    EXPECT_EQ(g->n_layers(), 1);
}

TEST_F(states, clip_scopes) {
    {
        // Each scope that pushes a clip links itself into a chain through clip_scope and outer,
        // and unlinks on leaving. Scopes must therefore end in the reverse order of their
        // creation, as nested blocks make them do.
        graphics_state_restorer outer(g, recti(10, 10, 100, 100));
        EXPECT_EQ(g->clip_scope, &outer);
        {
            graphics_state_restorer inner(g, recti(50, 0, 500, 60));
            // A clip can only narrow: the inner rectangle asks for x up to 500 and y from 0, but
            // the outer one holds it to 100 and 10.
            EXPECT_EQ(g->clip_bounds, recti(50, 10, 100, 60));
            EXPECT_EQ(inner.outer, &outer);
            EXPECT_EQ(g->open_clips, 2);
        }
        EXPECT_EQ(g->clip_bounds, recti(10, 10, 100, 100));
        EXPECT_EQ(g->clip_scope, &outer);
    }
    EXPECT_EQ(g->clip_scope, nullptr);
    EXPECT_EQ(g->open_clips, 0);

    // A clip the surface refuses is not popped, but the scope still unlinks.
    g->clip_ok = false;
    {
        graphics_state_restorer scope(g, recti(1, 1, 2, 2));
        EXPECT_FALSE(scope.pushed);
    }
    EXPECT_EQ(g->clip_scope, nullptr);
    EXPECT_EQ(g->open_clips, 0);
    EXPECT_EQ(g->clip_bounds, recti(0, 0, 1000, 1000));
}

TEST_F(states, path_layers_count_and_the_state_holds_its_style) {
    tool::handle<path> clip = g->create_path();
    {
        tool::handle<layer> l = new layer(g, clip.get(), 255);
        EXPECT_TRUE(l->is_open());
        EXPECT_EQ(g->current.layer_count, 1);
    }
    EXPECT_EQ(g->n_layers(), 0);
    EXPECT_EQ(g->current.layer_count, 0);

    // The style is kept by the state that set it and let go with it.
    tool::handle<tool::resource> held = new tool::resource();
    // The cast only yields an address to compare. No style object lives there, so nothing may read
    // through the pointer.
    auto* style = reinterpret_cast<html::style*>(held.get());
    g->push_state();
    // The second argument is the object whose lifetime the state holds on to. Its count goes from
    // 1 to 2 here and back to 1 at pop_state.
    g->set_style(style, held.get());
    EXPECT_EQ(g->get_style(), style);
    EXPECT_EQ(held->get_ref_count(), 2);
    g->pop_state();
    EXPECT_EQ(g->get_style(), nullptr);
    EXPECT_EQ(held->get_ref_count(), 1);
}

TEST_F(states, outlines_count_in_the_innermost_clip_scope) {
    ++g->outline_counter();
    {
        graphics_state_restorer scope(g, recti(0, 0, 10, 10));
        ++g->outline_counter();
        ++g->outline_counter();
        EXPECT_EQ(scope.outlines, 2);
    }
    // Only the increment made outside the scope counts here. The two made inside stay with the
    // scope and are not added on leaving.
    EXPECT_EQ(g->pending_outlines, 1);
}

TEST(opaque_hint, follows_the_target_until_forced) {
    tool::handle<recording_surface> window = new recording_surface(false), bitmap = new recording_surface(true);
    // The constructor argument tells whether the surface draws into a bitmap, which may be
    // transparent and so gives no opaque hint by default.
    EXPECT_TRUE(window->opaque_hint());
    EXPECT_FALSE(bitmap->opaque_hint());
    {
        graphics_state_restorer scope(bitmap, recti(0, 0, 9, 9), false, 0); // mode 0 forces the hint
        EXPECT_TRUE(bitmap->opaque_hint());
        EXPECT_EQ(bitmap->clip_scope, nullptr); // no clip pushed
    }
    EXPECT_FALSE(bitmap->opaque_hint());
    {
        // Mode 255 leaves the hint as the target sets it, in contrast to mode 0 above.
        graphics_state_restorer scope(bitmap, recti(0, 0, 9, 9), true, 255);
        EXPECT_FALSE(bitmap->opaque_hint());
    }
}

using figures = surface_fixture;

TEST_F(figures, star_arc_and_rounded_rectangle) {
    // Five rays make ten vertices, pi / 5 apart, which alternate between the outer radii of 10 and
    // the inner ones of 2. Point 1 is therefore an inner vertex at pi / 5 and point 2 an outer one
    // at 2 × pi / 5.
    g->draw_star(pointf(0, 0), sizef(2, 2), sizef(10, 10), 0, 5, true, false);
    ASSERT_EQ(g->figures.size(), 1u);
    const auto& star = g->figures[0];
    EXPECT_EQ(star.kind, "polygon");
    ASSERT_EQ(star.points.size(), 10u);
    EXPECT_TRUE(star.stroke);
    EXPECT_FALSE(star.fill);
    EXPECT_EQ(star.points[0], pointf(10, 0)); // outer vertices on radii b
    EXPECT_NEAR(star.points[1].x, 2 * std::cos(pi / 5), 1e-5);
    EXPECT_NEAR(star.points[2].y, 10 * std::sin(2 * pi / 5), 1e-4);
    g->draw_star(pointf(0, 0), sizef(2, 2), sizef(10, 10), 0, 0, false, true);
    // With no rays a polygon is still drawn, but it has no points.
    EXPECT_TRUE(g->figures[1].points.empty());

    g->draw_arc(pointf(0, 0), sizef(10, 10), 0, pi, true, false);
    const auto& arc = g->figures[2];
    EXPECT_EQ(arc.kind, "path");
    EXPECT_TRUE(arc.stroke);
    EXPECT_FALSE(arc.fill); // the stroke flag comes first
    EXPECT_EQ(arc.cmds[0].op, "move");

    // Radii too large for the size shrink together: 10 × 10 with 10-radius corners gets 5.
    g->draw_rectangle(pointf(0, 0), sizef(10, 10), sizef(10, 10), sizef(10, 10), sizef(0, 0), sizef(0, 0), false, true);
    const auto& rr = g->figures[3];
    EXPECT_FALSE(rr.stroke);
    EXPECT_TRUE(rr.fill);
    EXPECT_EQ(rr.cmds[0].p, pointf(0, 5));
    EXPECT_EQ(rr.cmds[7].p, pointf(5, 0));
}

TEST_F(figures, lines_with_end_markers) {
    graphics::line_end_style none, arrow{1, 2, 4}, circle{2, 1, 2};
    g->draw_line(pointf(0, 0), pointf(10, 0), none, none);
    g->draw_line(pointf(3, 3), pointf(3, 3), arrow, arrow); // no direction: a plain line
    EXPECT_TRUE(g->figures.empty());
    ASSERT_EQ(g->lines.size(), 2u);

    // The circle belongs to the start point and the arrow to the end point, though the arrow is
    // recorded first.
    g->draw_line(pointf(0, 0), pointf(10, 0), circle, arrow);
    ASSERT_EQ(g->figures.size(), 2u);
    const auto& head = g->figures[0];
    EXPECT_EQ(head.kind, "polygon");
    EXPECT_TRUE(head.stroke);
    EXPECT_FALSE(head.fill);
    // The tip sits on the end point. The base lies 4 back along the line, at 10 - 4 = 6, and
    // reaches 2 to each side.
    EXPECT_EQ(head.points, (std::vector<pointf>{pointf(6, 2), pointf(10, 0), pointf(6, -2)}));
    const auto& dot = g->figures[1];
    EXPECT_EQ(dot.kind, "ellipse");
    EXPECT_EQ(dot.at, pointf(0, 0));
    EXPECT_EQ(dot.size, sizef(1, 2));
    EXPECT_TRUE(dot.stroke && dot.fill);
    // The line stops short at both markers, at 0 + 1 = 1 for the circle and 10 - 4 = 6 for the
    // arrow. It is entry 2 because the two plain lines came before it.
    EXPECT_EQ(g->lines[2], std::make_pair(pointf(1, 0), pointf(6, 0)));
}

using images = surface_fixture;

TEST_F(images, convenience_forms) {
    tool::handle<test_image> img = new test_image(sizei(6, 4));
    g->draw(img, pointi(10, 20), 200);
    g->draw(img, pointf(1.5f, 2), 255);
    g->draw(img, recti(0, 0, 30, 30), 255);  // the source is the image's size for that area
    g->draw(img, rectf(0, 0, 0, 30), 255);   // an empty destination draws nothing
    g->draw(img, recti(0, 0, 9, 9), recti(2, 2, 2, 9), 255); // nor does an empty source
    g->draw(static_cast<image*>(nullptr), pointi(0, 0), 255);
    // Three of the six calls leave a record. The empty destination, the empty source and the null
    // image do not.
    ASSERT_EQ(g->images.size(), 3u);
    EXPECT_EQ(g->images[0].dst, rectf(10, 20, 16, 24));
    EXPECT_EQ(g->images[0].opacity, 200);
    EXPECT_EQ(g->images[1].dst, rectf(1.5f, 2, 7.5f, 6));
    EXPECT_EQ(g->images[2].src, recti(0, 0, 6, 4));
    EXPECT_EQ(g->images[2].dst, rectf(0, 0, 30, 30));

    // Binds the surface and the image into a callable that takes the destination first, then the
    // source, and draws at full opacity.
    auto render = g->image_renderer(img);
    render(recti(1, 1, 4, 4), recti(0, 0, 2, 2));
    EXPECT_EQ(g->images.back().dst, rectf(1, 1, 4, 4));
    EXPECT_EQ(g->images.back().opacity, 255);
}

using settings = surface_fixture;

TEST_F(settings, brushes_scale_and_lengths) {
    test::test_brush brush;
    g->set_fill(&brush);
    EXPECT_EQ(g->get_fill_color(), 0xFF112233u);
    g->set_fill(static_cast<const gool::brush*>(nullptr));
    EXPECT_EQ(g->get_fill_color(), 0u);
    // No dash is named, so the stroke is solid.
    g->set_stroke(&brush, 3, CAP_ROUND, JOIN_BEVEL, 4);
    EXPECT_EQ(g->get_stroke_color(), 0xFF445566u);
    EXPECT_EQ(g->stroke_width, 3);
    EXPECT_EQ(g->cap, CAP_ROUND);
    EXPECT_EQ(g->join, JOIN_BEVEL);
    EXPECT_EQ(g->dash, DASH_SOLID);
    g->set_stroke(nullptr, 9, CAP_BUTT, JOIN_MITER, 4);
    EXPECT_EQ(g->get_stroke_color(), 0u);
    EXPECT_EQ(g->stroke_width, 3); // a null brush only removes the stroke

    g->set_pixel_scale(sizef(2, 2));
    EXPECT_EQ(g->pixel_scale(), sizef(2, 2));
    EXPECT_EQ(g->scales, std::vector<sizef>{sizef(2, 2)});
    EXPECT_FLOAT_EQ(g->world_to_screen(3.0f), 6);
    EXPECT_FLOAT_EQ(g->screen_to_world(6.0f), 3);
    g->reset_transform(geom::trans_affine<float>(-2, 0, 0, 3, 5, 0));
    pointf o(1, 1);
    sizef s(4, 2);
    // The point becomes -2 × 1 + 5 = 3 and 3 × 1 = 3, the size 2 × 4 = 8 and 3 × 2 = 6. The pixel
    // scale of 2 set earlier plays no part once reset_transform has replaced the matrix.
    g->world_to_screen(o, s);
    EXPECT_EQ(o, pointf(3, 3));
    EXPECT_EQ(s, sizef(8, 6)); // extents stay positive under a mirror

    tool::handle<recording_surface> other = new recording_surface();
    // Ids count up with each surface made, so no other surface may be created between the
    // fixture's and this one.
    EXPECT_EQ(other->uid, g->uid + 1);
    {
        // Switches smoothing on for the block and puts the earlier setting back at its end.
        graphics_antialiasing_guard aa(other);
        EXPECT_TRUE(other->aa);
    }
    EXPECT_FALSE(other->aa);
    EXPECT_EQ(other->class_name(), tool::chars("[native x-object]"));
}

TEST_F(figures, a_huge_ray_count_is_capped) {
    g->draw_star(pointf(0, 0), sizef(2, 2), sizef(10, 10), 0, 2000000000, false, true);
    ASSERT_EQ(g->figures.size(), 1u);
    // 4096 rays with two vertices each. Uncapped, 2 × 2000000000 vertices would not even fit in an
    // int.
    EXPECT_EQ(g->figures[0].points.size(), 8192u);
}

TEST_F(surface_fixture, resolution_falls_back_to_the_desktop) {
    EXPECT_EQ(g->get_resolution_provider(), resolution_provider::desktop());
    struct own : resolution_provider {
        sizei pixels_per_inch() const override { return sizei(144, 144); }
        void pixels_per_inch(sizei) override {}
        void reset_resolution() override {}
    } p;
    g->res_provider = &p;
    EXPECT_EQ(g->get_resolution_provider(), &p);
    // The surface belongs to the fixture and outlives the local `p`, so the pointer must be
    // cleared before the test body ends.
    g->res_provider = nullptr;
}
