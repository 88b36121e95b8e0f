#include "osx/graphics.h"
#include <gtest/gtest.h>
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "osx/image_conversion.h"
#include "platform/cairo/image.h"
#include "xgl/surface_fixture.h"

namespace graphics_test {

namespace {

using gool::pointf;
using gool::sizef;

// The fixture's image and canvas, drawn through the platform surface.
struct platform_surface : test::surface_fixture {
    tool::handle<osx::graphics> g = new osx::graphics(&canvas, true);
};

TEST_F(platform_surface, shapes_fill_then_stroke_with_the_brushes_set) {
    // Neither brush: nothing.
    g->draw_rectangle(pointf(2, 2), sizef(10, 10), true, true);
    EXPECT_EQ(at(6, 6), 0u);
    // Both: the stroke lies over the fill.
    g->set_fill(0xFF0000FF);
    g->set_stroke(0xFFFF0000);
    g->set_stroke_width(2);
    g->draw_rectangle(pointf(2, 2), sizef(10, 10), true, true);
    EXPECT_EQ(at(7, 7), 0xFF0000FFu);
    EXPECT_EQ(at(2, 7), 0xFFFF0000u);
    // The fill flag off: only the outline.
    g->draw_rectangle(pointf(20, 20), sizef(10, 10), true, false);
    EXPECT_EQ(at(25, 25), 0u);
    EXPECT_EQ(at(20, 25), 0xFFFF0000u);
}

TEST_F(platform_surface, gradient_fills_stay_inside_the_figure) {
    gool::linear_brush b(pointf(0, 0), pointf(40, 0));
    b.add_stop(0xFF00FF00, 0);
    b.add_stop(0xFF00FF00, 1);
    g->set_fill(b);
    EXPECT_EQ(g->get_fill_color(), 0u);
    g->draw_ellipse(pointf(20, 20), sizef(8, 8), false, true);
    EXPECT_EQ(at(20, 20), 0xFF00FF00u);
    EXPECT_EQ(at(2, 2), 0u);
    EXPECT_EQ(at(20, 5), 0u);
}

TEST_F(platform_surface, radial_brushes_paint_ellipses_of_their_radii) {
    gool::radial_brush b(pointf(20, 20), sizef(10, 20), pointf(20, 20));
    b.add_stop(0xFF0000FF, 0);
    b.add_stop(0xFF0000FF, 0.5f);
    b.add_stop(0x000000FF, 1);
    g->set_fill(b);
    g->draw_rectangle(pointf(0, 0), sizef(40, 40), false, true);
    EXPECT_EQ(alpha(20, 20), 255);
    EXPECT_GT(alpha(20, 33), 128); // within the taller radius
    EXPECT_LT(alpha(33, 20), 3);   // beyond the narrower one
}

TEST_F(platform_surface, ellipse_centre_and_radii_are_truncated) {
    g->set_fill(0xFF000000);
    g->draw_ellipse(pointf(10.7f, 10.7f), sizef(5.9f, 5.9f), false, true);
    // The circle {5, 5, 15, 15}: radius 5 round (10, 10).
    EXPECT_EQ(alpha(10, 10), 255);
    EXPECT_NEAR(alpha(5, 10), alpha(14, 10), 2); // symmetric about x = 10
    EXPECT_EQ(alpha(15, 10), 0);
    EXPECT_EQ(alpha(10, 15), 0);
}

TEST_F(platform_surface, arcs_are_pies_with_a_fill_and_open_without) {
    const float quarter = 3.14159265f / 2;
    g->set_fill(0xFF000000);
    g->draw_arc(pointf(10, 10), sizef(8, 8), 0, quarter, false, true);
    EXPECT_EQ(alpha(13, 13), 255); // inside the quarter pie
    EXPECT_EQ(alpha(7, 13), 0);
    // Without a fill brush an open arc: no chord to the centre.
    g->set_fill(gool::argb(0));
    g->set_stroke(0xFF000000);
    g->set_stroke_width(1);
    g->draw_arc(pointf(30, 10), sizef(8, 8), 0, quarter, true, true);
    EXPECT_EQ(alpha(34, 10), 0);
    // Unequal radii: the arc reaches (rx, 0) and (0, ry).
    g->draw_arc(pointf(10, 30), sizef(4, 8), 0, quarter, true, false);
    EXPECT_GT(alpha(14, 30), 0);
    EXPECT_GT(alpha(10, 37), 0);
    EXPECT_EQ(alpha(17, 30), 0);
}

TEST_F(platform_surface, dotted_lines) {
    // Transparent colour or empty rectangle: nothing.
    g->draw_line_h(gool::recti(gool::pointi(0, 0), gool::pointi(40, 2)), 0x00FF0000, 2, 4, {});
    g->draw_line_h(gool::recti(gool::pointi(10, 5), gool::pointi(10, 8)), 0xFFFF0000, 2, 4, {});
    for (int x = 0; x < side; ++x) EXPECT_EQ(at(x, 1), 0u);
    // Width 1, round caps set: the ends stay butt, so nothing spills before x = 10.
    g->cap_style(gool::CAP_ROUND);
    g->draw_line_h(gool::recti(gool::pointi(10, 10), gool::pointi(30, 11)), 0xFF000000, 40, 40, {});
    EXPECT_EQ(alpha(9, 10), 0);
    EXPECT_EQ(alpha(12, 10), 255);
    // Width 2 keeps the round cap: it reaches past the start.
    g->draw_line_h(gool::recti(gool::pointi(10, 20), gool::pointi(30, 22)), 0xFF000000, 40, 40, {});
    EXPECT_GT(alpha(9, 21), 0);
}

// Dots one pixel thick and one long fall on whole pixels, whatever the
// parity of the line's length and in either direction: every other pixel
// full, the ones between bare (half-pixel dots made a grey solid line).
TEST_F(platform_surface, thin_dots_cover_whole_pixels) {
    for (int length : {20, 21}) {
        const int y = length == 20 ? 30 : 40;
        g->draw_line_h(gool::recti(gool::pointi(10, y), gool::pointi(10 + length, y + 1)), 0xFF000000, 1, 2, {});
        g->draw_line_v(gool::recti(gool::pointi(length + 20, 2), gool::pointi(length + 21, 2 + length)), 0xFF000000,
                       1, 2, {});
        int full = 0, bare = 0, full_v = 0, bare_v = 0;
        for (int i = 0; i < length; ++i) {
            full += alpha(10 + i, y) == 255, bare += alpha(10 + i, y) == 0;
            full_v += alpha(length + 20, 2 + i) == 255, bare_v += alpha(length + 20, 2 + i) == 0;
        }
        EXPECT_EQ(full + bare, length) << length;
        EXPECT_NEAR(full, length / 2, 1) << length;
        EXPECT_EQ(full_v + bare_v, length) << length;
        EXPECT_NEAR(full_v, length / 2, 1) << length;
    }
}

TEST_F(platform_surface, dash_styles_follow_the_width_and_cap) {
    auto* regs = static_cast<xgl::state_registers*>(g->registers());
    g->set_stroke_width(2);
    g->dash_style(gool::DASH_DASHED);
    ASSERT_TRUE(regs->paint.dash);
    EXPECT_EQ(regs->paint.dash->intervals[0], 8);
    EXPECT_EQ(regs->paint.dash->intervals[1], 8);
    g->cap_style(gool::CAP_BUTT);
    g->dash_style(gool::DASH_DOTTED);
    EXPECT_EQ(regs->paint.dash->intervals[0], 2);
    EXPECT_EQ(regs->paint.dash->intervals[1], 2);
    EXPECT_EQ(g->dash_style(), gool::DASH_DOTTED);
    g->cap_style(gool::CAP_ROUND);
    g->dash_style(gool::DASH_DOTTED);
    EXPECT_FLOAT_EQ(float(regs->paint.dash->intervals[0]), 0.1f);
    EXPECT_EQ(regs->paint.dash->intervals[1], 4);
    // The state keeps the style.
    g->push_state();
    g->dash_style(gool::DASH_SOLID);
    EXPECT_FALSE(regs->paint.dash);
    g->pop_state();
    EXPECT_EQ(g->dash_style(), gool::DASH_DOTTED);
}

TEST_F(platform_surface, states_and_layers) {
    EXPECT_FALSE(g->do_pop_state());
    g->push_layer(gool::rectf(pointf(0, 0), pointf(20, 20)), 128, {});
    g->fill(0xFF000000, gool::recti(gool::pointi(0, 0), gool::pointi(40, 40)));
    g->do_pop_layer();
    EXPECT_NEAR(alpha(5, 5), 128, 2);
    EXPECT_EQ(alpha(30, 30), 0); // clipped to the layer

    // A mask layer keeps only what lies under the mask's ink.
    tool::handle<gool::bitmap> mask = new gool::bitmap(gool::sizei(side, side), true);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < 10; ++x) mask->row_pixels(y)[x] = 0xFFFFFFFF;
    mask->touch();
    g->do_push_layer(mask, true, 255);
    g->fill(0xFFFF0000, gool::recti(gool::pointi(0, 30), gool::pointi(40, 40)));
    g->do_pop_layer();
    EXPECT_EQ(at(5, 35), 0xFFFF0000u);
    EXPECT_EQ(at(20, 35), 0u);
}

TEST(platform_path, rules_of_the_platform_path) {
    osx::path p;
    gool::rectf b = p.bounds();
    EXPECT_EQ(b.s.x, 0);
    EXPECT_EQ(b.e.y, 0);
    p.line_to(pointf(5, 5), false); // no start yet: nothing
    EXPECT_TRUE(p.is_empty());
    p.move_to(pointf(5, 5), false);
    p.quadratic_to(pointf(10, 0), pointf(0, 10), true);
    EXPECT_EQ(p.lastp().x, 15);
    EXPECT_EQ(p.lastp().y, 5);
    EXPECT_EQ(p.sk_path.points()[1].x, 5); // the control, relative to (5, 5)
    EXPECT_EQ(p.sk_path.points()[1].y, 15);

    // An empty inner polygon still makes a second contour; the fill is even-odd.
    osx::path q;
    gool::geom::polygon_t<float> outer, inner;
    outer.push(pointf(10, 10)), outer.push(pointf(20, 10)), outer.push(pointf(20, 20));
    q.set_even_odd(false);
    q.set(outer, inner);
    EXPECT_TRUE(q.sk_path.is_even_odd());
    int moves = 0;
    for (uint8_t v : q.sk_path.verb_list()) moves += v == raster::path::MOVE;
    EXPECT_EQ(moves, 2);
}

// Arcs keep both radii; combining follows the mode (checked by the bounds
// of two overlapping squares).
TEST(platform_path, arcs_are_elliptical_and_combining_follows_the_mode) {
    osx::path arc;
    arc.move_to(pointf(40, 20), false);
    arc.add_arc(pointf(20, 20), sizef(20, 10), 0, 6.2831853f);
    gool::rectf b = arc.bounds();
    EXPECT_NEAR(b.e.x - b.s.x, 40, 0.5);
    EXPECT_NEAR(b.e.y - b.s.y, 20, 0.5);

    auto square = [](float x) {
        tool::handle<osx::path> p = new osx::path();
        p->move_to(pointf(x, 0), false);
        p->line_to(pointf(x + 10, 0), false);
        p->line_to(pointf(x + 10, 10), false);
        p->line_to(pointf(x, 10), false);
        p->close();
        return p;
    };
    tool::handle<osx::path> a = square(0), c = square(5);
    static const struct {
        gool::path::COMBINE_MODE mode;
        float left, right;
    } cases[] = {{gool::path::UNION, 0, 15}, {gool::path::INTERSECTION, 5, 10}, {gool::path::DIFFERENCE, 0, 5}};
    for (const auto& k : cases) {
        tool::handle<gool::path> r = a->combine(k.mode, c);
        ASSERT_TRUE(r) << k.mode;
        gool::rectf rb = r->bounds();
        EXPECT_NEAR(rb.s.x, k.left, 0.01) << k.mode;
        EXPECT_NEAR(rb.e.x, k.right, 0.01) << k.mode;
    }
}

// An image fill clipped to a path paints inside the path only; a sharp
// corner past the miter limit is cut off.
TEST_F(platform_surface, image_fills_inside_a_clip_path_and_the_miter_limit) {
    tool::handle<gool::bitmap> tile = new gool::bitmap(gool::sizei(2, 2), false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tile->row_pixels(y)[x] = 0xFF00FF00;
    tile->touch();
    tool::handle<gool::path> clip = g->create_path();
    clip->move_to(pointf(10, 10), false);
    clip->line_to(pointf(30, 10), false);
    clip->line_to(pointf(30, 30), false);
    clip->line_to(pointf(10, 30), false);
    clip->close();
    ASSERT_TRUE(g->push_clip(clip));
    g->set_fill(tile.get());
    g->draw_rectangle(pointf(0, 0), sizef(40, 40), false, true);
    g->pop_clip(true);
    EXPECT_EQ(at(20, 20), 0xFF00FF00u);
    EXPECT_EQ(at(5, 5), 0u);

    // A narrow wedge: its miter would reach far beyond the tip.
    // Answers the alpha 4 px past the tip.
    auto wedge = [](float limit) {
        tool::handle<raster::image> out = raster::image::make(60, 60);
        raster::surface_canvas cv(out);
        tool::handle<osx::graphics> s = new osx::graphics(&cv, true);
        tool::handle<gool::path> p = s->create_path();
        p->move_to(pointf(5, 36), false);
        p->line_to(pointf(35, 38), false);
        p->line_to(pointf(5, 40), false);
        s->set_stroke(0xFFFF0000);
        s->set_stroke_width(4);
        s->line_join(gool::JOIN_MITER, limit);
        s->draw_path(p, true, false);
        cv.flush();
        return test::channel(out->pixel(39, 38), 24);
    };
    EXPECT_GT(wedge(100), 0);
    EXPECT_EQ(wedge(1), 0);
}

TEST(platform_bitmap_surface, starting_content_transparency_and_write_back) {
    tool::handle<gool::bitmap> bmp = new gool::bitmap(gool::sizei(4, 4), true);
    bmp->row_pixels(0)[0] = 0xFF00FF00;
    bmp->touch();
    {
        tool::handle<osx::bitmap_graphics> g = osx::bitmap_graphics::create(bmp, osx::bitmap_graphics::keep_content);
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->transparent_target());
        g->fill(0xFFFF0000, gool::recti(gool::pointi(2, 2), gool::pointi(4, 4)));
        // Not in the bitmap until the surface goes.
        EXPECT_EQ(bmp->row(3)[3], 0u);
    }
    EXPECT_EQ(bmp->row(0)[0], 0xFF00FF00u); // kept
    EXPECT_EQ(bmp->row(3)[3], 0xFFFF0000u);
    {
        tool::handle<osx::bitmap_graphics> g = osx::bitmap_graphics::create(bmp, 0);
        g->fill(0xFF0000FF, gool::recti(gool::pointi(3, 3), gool::pointi(4, 4)));
    }
    EXPECT_EQ(bmp->row(0)[0], 0u); // started transparent
    EXPECT_EQ(bmp->row(3)[3], 0xFF0000FFu);
    EXPECT_FALSE(osx::bitmap_graphics::create(bmp, 0xFFFFFFFF)->transparent_target());
    EXPECT_TRUE(osx::bitmap_graphics::create(bmp, 0xFEFFFFFF)->transparent_target());
    EXPECT_FALSE(osx::bitmap_graphics::create(nullptr, 0));
}

} // namespace


namespace {

TEST(platform_images, converted_once_until_a_pixel_changes_and_copied_top_first) {
    tool::handle<gool::bitmap> bmp = new gool::bitmap(gool::sizei(1, 2), true);
    bmp->row_pixels(0)[0] = 0xFFFF0000;
    bmp->row_pixels(1)[0] = 0xFF0000FF;
    bmp->touch();
    tool::handle<raster::image> a = osx::osx_image(bmp);
    EXPECT_EQ(osx::osx_image(bmp).get(), a.get());
    bmp->row_pixels(1)[0] = 0xFF00FF00;
    bmp->touch();
    EXPECT_NE(osx::osx_image(bmp).get(), a.get());

    tool::handle<raster::image> ttb = osx::osx_ttb_image(bmp);
    ASSERT_TRUE(ttb);
    EXPECT_EQ(ttb->pixels()[0], 0xFFFF0000u);
    EXPECT_EQ(ttb->pixels()[1], 0xFF00FF00u);
    EXPECT_FALSE(osx::osx_ttb_image(nullptr));
}

} // namespace

} // namespace graphics_test
