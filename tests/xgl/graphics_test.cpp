#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "surface_fixture.h"
#include "xgl/filter_graph_builder.h"
#include "xgl/path.h"
#include "xgl/sk_bitmap.h"

using namespace gool;
using test::surface_fixture;

namespace {

// A bitmap of one premultiplied colour, or with its left half `c` and right half clear.
tool::handle<bitmap> solid_bitmap(sizei size, argb c, bool left_half_only = false) {
    tool::handle<bitmap> b = new bitmap(size, true);
    bitmap::bits bits = b->get_bits();
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            bits.pixels[y * bits.width + x] = !left_half_only || x < bits.width / 2 ? c : 0;
    b->touch();
    return b;
}

} // namespace

using raster_surface = surface_fixture;

TEST_F(raster_surface, figures_fill_then_stroke_as_their_flags_say) {
    g->set_fill(argb(0xFFFF0000));
    g->set_stroke(argb(0xFF0000FF));
    g->set_stroke_width(4);
    g->draw_rectangle(pointf(10, 10), sizef(40, 40), false, true);
    expect_px(10, 30, 0xFFFF0000); // the stroke's band: still the fill
    expect_px(8, 30, 0);
    g->draw_rectangle(pointf(10, 10), sizef(40, 40), true, true);
    expect_px(10, 30, 0xFF0000FF); // the stroke lies on top
    expect_px(8, 30, 0xFF0000FF);
    expect_px(30, 30, 0xFFFF0000);

    // Rounded rectangles pass the caller's flags on too.
    g->clear(recti(0, 0, 60, 60));
    g->draw_rectangle(pointf(10, 10), sizef(40, 40), sizef(5, 5), sizef(5, 5), sizef(5, 5), sizef(5, 5), false, true);
    expect_px(8, 30, 0);
    expect_px(30, 30, 0xFFFF0000);
}

TEST_F(raster_surface, fill_colour_zero_removes_the_fill) {
    g->set_fill(argb(0xFF00FF00));
    g->set_fill(argb(0));
    EXPECT_EQ(g->get_fill_color(), 0u);
    g->draw_rectangle(pointf(0, 0), sizef(60, 60), false, true);
    expect_px(30, 30, 0);

    g->set_fill(argb(0x00FFFFFF)); // transparent white is a brush of its own
    EXPECT_EQ(g->get_fill_color(), 0x00FFFFFFu);
    g->set_fill(static_cast<const image*>(nullptr)); // an image brush without image paints nothing
    g->draw_rectangle(pointf(0, 0), sizef(60, 60), false, true);
    expect_px(30, 30, 0);
    EXPECT_EQ(g->get_fill_color(), 0u);
}

TEST_F(raster_surface, border_segments_dot_with_square_or_round_caps) {
    // 1 px: dots of one whole pixel on every other pixel.
    g->draw_line_h(recti(0, 10, 20, 11), 0xFF000000, 1, 2, {});
    for (int x = 1; x < 19; x += 2) EXPECT_EQ(alpha(x, 10), 255) << x;
    for (int x = 2; x < 19; x += 2) EXPECT_EQ(alpha(x, 10), 0) << x;
    g->draw_line_v(recti(30, 0, 31, 20), 0xFF000000, 1, 2, {});
    EXPECT_EQ(alpha(30, 1), 255);
    EXPECT_EQ(alpha(30, 2), 0);

    // 3 px: round dots 3 across, 6 apart, centred on whole pixels (the
    // first on x 5); a square cap would fill the corners.
    g->draw_line_h(recti(0, 20, 30, 23), 0xFF000000, 3, 6, {});
    EXPECT_EQ(alpha(5, 21), 255);
    EXPECT_GT(alpha(4, 21), 128);
    EXPECT_NEAR(alpha(4, 21), alpha(6, 21), 2);
    EXPECT_LT(alpha(3, 20), 128);
    EXPECT_EQ(alpha(8, 21), 0);

    // A period of 0 or less draws the segment solid; alpha 0 draws nothing.
    g->draw_line_h(recti(0, 40, 20, 41), 0xFF000000, 1, 0, {});
    g->draw_line_h(recti(0, 42, 20, 43), 0xFF000000, 1, -4, {});
    for (int x = 0; x < 20; ++x) EXPECT_EQ(alpha(x, 40) + alpha(x, 42), 510) << x;
    g->draw_line_h(recti(0, 50, 20, 51), 0x00FFFFFF, 1, 0, {});
    EXPECT_EQ(alpha(5, 50), 0);
}

TEST_F(raster_surface, filtered_layers_only_at_full_opacity) {
    gool::filter_fn grey = [](filter_graph_builder* b) { return b->grayscale(1); };
    g->set_fill(argb(0xFFFF0000));
    for (uint8_t opacity : {uint8_t(128), uint8_t(255)}) {
        g->clear(recti(0, 0, 60, 60));
        ASSERT_TRUE(g->push_layer(rectf(0, 0, 60, 60), opacity, grey));
        g->draw_rectangle(pointf(0, 0), sizef(60, 60), false, true);
        ASSERT_TRUE(g->pop_state() == false); // no saved state: only the layer closes
        EXPECT_EQ(g->n_layers(), 0);
        if (opacity == 128) expect_px(30, 30, 0x80800000);
        else expect_px(30, 30, 0xFF4C4C4C); // red's luma, 0.299
    }
}

TEST_F(raster_surface, mask_layers_keep_outside_or_inside_the_mask) {
    tool::handle<bitmap> mask = solid_bitmap(sizei(60, 60), 0xFF000000, true);
    tool::handle<bitmap> picture = solid_bitmap(sizei(4, 4), 0xFF00FF00);
    g->set_fill(argb(0xFFFF0000));
    for (int mode = 0; mode < 2; ++mode) {
        g->clear(recti(0, 0, 60, 60));
        // An image drawn at half opacity leaves it on the state; the mask still cuts fully.
        g->draw(picture, rectf(0, 0, 1, 1), recti(0, 0, 4, 4), 128);
        ASSERT_TRUE(g->do_push_layer(mask.get(), mode == 1, 255));
        g->draw_rectangle(pointf(0, 0), sizef(60, 60), false, true);
        ASSERT_TRUE(g->do_pop_layer());
        SCOPED_TRACE(mode);
        expect_px(45, 30, mode == 0 ? 0xFFFF0000 : 0); // outside the mask's opaque half
        expect_px(15, 30, mode == 1 ? 0xFFFF0000 : 0);
    }
    EXPECT_FALSE(g->do_push_layer(static_cast<const bitmap*>(nullptr), true, 255));
}

TEST_F(raster_surface, empty_stacks_answer_false_and_draw_nothing) {
    canvas.draw_color(0xFF123456, raster::blend_mode::src);
    EXPECT_FALSE(g->do_pop_layer());
    EXPECT_FALSE(g->do_pop_state());
    EXPECT_EQ(canvas.save_count(), 1);
    expect_px(3, 3, 0xFF123456, 0);

    // States nest with their layers and clips, and the destructor closes what is left open.
    EXPECT_EQ(g->push_state(), 0);
    g->push_layer(rectf(0, 0, 10, 10), 255, {});
    EXPECT_EQ(g->push_state(), 1);
    g->push_clip(recti(0, 0, 5, 5));
    g->pop_clip(false);
    g = nullptr;
    EXPECT_EQ(canvas.save_count(), 1);
}

TEST_F(raster_surface, begin_paint_clears_only_surfaces_without_background) {
    canvas.draw_color(0xFF123456, raster::blend_mode::src);
    g->begin_paint();
    expect_px(3, 3, 0xFF123456, 0);
    tool::handle<xgl::graphics> bare = new xgl::graphics(&canvas, true, xgl::graphics::no_background);
    bare->begin_paint();
    for (int y = 0; y < side; y += 7)
        for (int x = 0; x < side; x += 7) ASSERT_EQ(at(x, y), 0u);
}

TEST_F(raster_surface, transforms_and_their_inverse) {
    g->translate(pointf(10, 0));
    g->rotate(3.14159265f / 2, pointf(5, 5));
    pointf p = g->world_to_screen(pointf(1, 0));
    EXPECT_NEAR(p.x, 20, 1e-4); // (1, 0) about (5, 5) is (10, 1), then moved
    EXPECT_NEAR(p.y, 1, 1e-4);
    pointf back = g->screen_to_world(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    g->scale(sizef(0, 0), pointf(0, 0)); // singular: nothing to invert
    EXPECT_EQ(g->screen_to_world(pointf(7, 8)), pointf(7, 8));
    g->reset_transform(geom::trans_affine<float>());
    EXPECT_EQ(g->transform(), geom::trans_affine<float>());
}

TEST_F(raster_surface, radial_gradients_paint_an_ellipse_of_their_radii) {
    radial_brush rb(pointf(30, 30), sizef(10, 20), pointf(30, 30));
    rb.add_stop(0xFFFF0000, 0);
    rb.add_stop(0xFF0000FF, 1);
    g->set_fill(rb);
    g->draw_rectangle(pointf(0, 0), sizef(60, 60), false, true);
    // Red fades with the distance over the radius of its axis: 9.5 of 20, 4.5 of 10.
    EXPECT_NEAR(test::channel(at(30, 39), 16), 134, 8);
    EXPECT_NEAR(test::channel(at(34, 30), 16), 140, 8);
    expect_px(41, 30, 0xFF0000FF);
    expect_px(30, 30, 0xFFFF0000, 20);

    // A transform never set leaves the gradient as it is; one set moves it.
    linear_brush lb(pointf(0, 0), pointf(60, 0));
    lb.add_stop(0xFF000000, 0);
    lb.add_stop(0xFFFFFFFF, 1);
    g->set_fill(lb);
    g->draw_rectangle(pointf(0, 0), sizef(60, 60), false, true);
    EXPECT_NEAR(test::channel(at(30, 5), 16), 128, 6);
}

TEST(raster_brushes, stops_at_infinity_sit_at_zero) {
    linear_brush lb(pointf(0, 0), pointf(10, 0));
    lb.add_stop(0xFF000000, INFINITY);
    lb.add_stop(0xFFFFFFFF, 0.5f);
    tool::array<unsigned> colors;
    tool::array<float> positions;
    xgl::gradient_brush::get_stops(lb, colors, positions);
    EXPECT_EQ(colors, (tool::array<unsigned>{0xFF000000, 0xFFFFFFFF}));
    EXPECT_EQ(positions, (tool::array<float>{0, 0.5f}));
}

TEST(raster_blend, numbers_map_to_blend_modes) {
    using raster::blend_mode;
    static const blend_mode order[] = {
        blend_mode::src_over,   blend_mode::multiply,   blend_mode::screen,     blend_mode::overlay,
        blend_mode::darken,     blend_mode::lighten,    blend_mode::color_dodge, blend_mode::color_burn,
        blend_mode::hard_light, blend_mode::soft_light, blend_mode::difference, blend_mode::exclusion,
        blend_mode::hue,        blend_mode::saturation, blend_mode::color,      blend_mode::luminosity,
        blend_mode::clear,      blend_mode::src,        blend_mode::src_over,   blend_mode::dst_over,
        blend_mode::src_in,     blend_mode::dst_in,     blend_mode::src_out,    blend_mode::dst_out,
        blend_mode::src_atop,   blend_mode::dst_atop,   blend_mode::xor_,
    };
    for (int i = 0; i < 27; ++i) EXPECT_EQ(xgl::blend_mode_of(i), order[i]) << i;
    for (int i : {-1, 27, 1000, INT_MIN}) EXPECT_EQ(xgl::blend_mode_of(i), blend_mode::src_over) << i;
}

TEST_F(raster_surface, the_state_blend_mode_applies_to_figures) {
    canvas.draw_color(0xFF0000FF, raster::blend_mode::src);
    xgl::state_registers* r = static_cast<xgl::state_registers*>(g->registers());
    r->blend = 21; // destination-in: keeps the blue only where the figure is
    g->set_fill(argb(0x80FF0000));
    g->draw_rectangle(pointf(10, 10), sizef(10, 10), false, true);
    expect_px(15, 15, 0x80000080);
    expect_px(40, 40, 0xFF0000FF, 0);
}

TEST_F(raster_surface, image_rendering_picks_the_sampling) {
    static const struct {
        IMAGE_RENDERING mode;
        raster::sampling s;
    } cases[] = {
        {IMAGE_RENDERING(1), raster::sampling::nearest},
        {IMAGE_RENDERING(2), raster::sampling::cubic},
        {IMAGE_RENDERING(0), raster::sampling::linear},
        {IMAGE_RENDERING(3), raster::sampling::linear},
    };
    for (const auto& c : cases) {
        g->image_rendering_mode(c.mode);
        EXPECT_EQ(g->sampling_options(), c.s) << int(c.mode);
    }
    // Nearest neighbours keep a black and white pair sharp when magnified.
    tool::handle<bitmap> pair = solid_bitmap(sizei(2, 1), 0xFF000000, true);
    pair->get_bits().pixels[1] = 0xFFFFFFFF;
    pair->touch();
    g->image_rendering_mode(IMAGE_RENDERING(1));
    g->draw(pair, rectf(0, 0, 40, 10), recti(0, 0, 2, 1), 255);
    expect_px(19, 5, 0xFF000000, 0);
    expect_px(20, 5, 0xFFFFFFFF, 0);
}

TEST_F(raster_surface, image_opacity_carries_over_to_tiled_fills) {
    tool::handle<bitmap> green = solid_bitmap(sizei(4, 4), 0xFF00FF00);
    g->draw(green, rectf(0, 0, 4, 4), recti(0, 0, 4, 4), 128);
    expect_px(2, 2, 0x80008000);
    g->fill(green.get(), recti(10, 10, 50, 50), pointi(0, 0));
    expect_px(30, 30, 0x80008000);
    expect_px(5, 30, 0);
    g->pop_state(); // no saved state: the paint keeps its opacity until one is popped
    g->push_state();
    g->draw(green, rectf(0, 50, 4, 54), recti(0, 0, 4, 4), 255);
    g->pop_state();
    g->fill(green.get(), recti(50, 0, 60, 10), pointi(0, 0));
    expect_px(55, 5, 0x80008000);
}

TEST_F(raster_surface, tiles_start_at_the_origin_and_cells_scale_them) {
    tool::handle<bitmap> tile = solid_bitmap(sizei(4, 4), 0xFF0000FF, true); // blue, clear
    g->image_rendering_mode(IMAGE_RENDERING(1));
    g->fill(tile.get(), recti(10, 10, 50, 20), recti(0, 0, 4, 4), pointi(1, 0), sizei(8, 8));
    expect_px(10, 15, 0); // the previous tile's clear half
    expect_px(11, 15, 0xFF0000FF);
    expect_px(14, 15, 0xFF0000FF);
    expect_px(15, 15, 0);
    expect_px(19, 15, 0xFF0000FF);
    expect_px(9, 15, 0); // clipped to dst
}

TEST_F(raster_surface, bitmaps_are_drawn_from_their_own_pixels) {
    tool::handle<bitmap> b = solid_bitmap(sizei(3, 3), 0xFF00FF00);
    tool::handle<raster::image> view = xgl::sk_bitmap(b);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->pixels(), b->get_bits().pixels);
    EXPECT_EQ(xgl::sk_bitmap(b).get(), view.get()); // cached until the pixels change
    b->get_bits().pixels[0] = 0xFFFF0000;
    b->touch();
    tool::handle<raster::image> again = xgl::sk_bitmap(b);
    EXPECT_NE(again.get(), view.get());
    EXPECT_EQ(again->pixel(0, 0), 0xFFFF0000u);
    tool::handle<bitmap> none = new bitmap(sizei(0, 0), true);
    ASSERT_TRUE(xgl::sk_bitmap(none));
    EXPECT_EQ(xgl::sk_bitmap(none)->width(), 0);
}

TEST_F(raster_surface, dash_styles_and_settings) {
    g->set_stroke_width(2);
    g->dash_style(DASH_DASHED);
    EXPECT_EQ(g->dash_style(), DASH_SOLID); // the style is not read back
    g->set_stroke(argb(0xFF000000));
    g->draw_line(pointf(0, 5), pointf(60, 5));
    EXPECT_EQ(alpha(1, 5), 255); // dashes of 4, gaps of 4
    EXPECT_EQ(alpha(5, 5), 0);
    const float odd[3] = {1, 2, 3};
    g->custom_dash_style(tool::slice<float>(odd, 3), 0); // refused: solid
    g->draw_line(pointf(0, 15), pointf(60, 15));
    EXPECT_EQ(alpha(5, 15), 255);

    g->cap_style(CAP_ROUND);
    EXPECT_EQ(g->cap_style(), CAP_ROUND);
    g->line_join(JOIN_BEVEL, 10);
    EXPECT_EQ(g->line_join(), JOIN_BEVEL);
    EXPECT_TRUE(g->set_antialiasing(false));
    EXPECT_FALSE(g->set_antialiasing(true));
}

TEST_F(raster_surface, offset_moves_drawing_and_the_clip_bounds) {
    g->clip_bounds = recti(0, 0, 60, 60);
    EXPECT_EQ(g->offset(pointi(10, 20)), pointi(0, 0));
    EXPECT_EQ(g->clip_bounds, recti(-10, -20, 50, 40));
    g->fill(argb(0xFF00FF00), recti(0, 0, 2, 2));
    expect_px(10, 20, 0xFF00FF00, 0);
    EXPECT_EQ(g->offset(pointi(0, 0)), pointi(10, 20));
}

// Rectangles reaching the ends of the int range are measured in 64 bits: the
// sanitizer build stops at any signed overflow.
TEST_F(raster_surface, rectangles_at_the_ends_of_the_int_range) {
    const recti huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const recti far(INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX);
    const recti inverted(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    tool::handle<bitmap> tile = solid_bitmap(sizei(4, 4), 0xFF00FF00);
    for (const recti& r : {huge, far, inverted}) {
        g->fill(0xFFFF0000, r);
        g->fill(0xFFFF0000, r, sizei(INT_MAX, INT_MAX));
        g->clear(r);
        g->draw_line_h(r, 0xFF0000FF, 3, 7, tool::t_value<int>(INT_MAX));
        g->draw_line_v(r, 0xFF0000FF, 3, 7, tool::t_value<int>(INT_MIN));
        g->draw(tile, r, r, 255);
        g->draw(tile, r, recti(0, 0, 4, 4), 255);
        g->draw(tile, r, 255);
        g->fill(tile.get(), r, r, pointi(INT_MIN, INT_MAX), sizei(INT_MAX, INT_MAX));
        g->fill(tile.get(), r, pointi(INT_MAX, INT_MIN));
        if (g->push_clip(r)) {
            g->fill(0xFF00FF00, r);
            g->pop_clip(false);
        }
    }
    g->fill(0xFFFF0000, huge);
    expect_px(30, 30, 0xFFFF0000);
}

// Whatever the int range holds, the part on the surface paints: a fill
// (square and rounded), a fill inside a clip of that rectangle, and a line
// across it (solid and dashed), with and without a drawing offset.
TEST_F(raster_surface, rectangles_spanning_the_int_range_paint_their_visible_part) {
    const recti huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    for (pointi shift : {pointi(0, 0), pointi(-7, 13)}) {
        SCOPED_TRACE(testing::Message() << "offset " << shift.x << "," << shift.y);
        // The offset moves the origin by its amount: undone by its opposite.
        g->offset(shift);
        auto cleared = [&] { g->clear(recti(-shift.x, -shift.y, side - shift.x, side - shift.y)); };
        // A pixel given in drawing coordinates.
        auto expect_at = [&](int x, int y, uint32_t c, int tolerance) { expect_px(x + shift.x, y + shift.y, c, tolerance); };
        cleared();
        g->fill(0xFFFF0000, huge);
        for (pointi p : {pointi(0, 0), pointi(side - 1, side - 1), pointi(30, 30)}) expect_px(p.x, p.y, 0xFFFF0000, 0);
        cleared();
        g->fill(0xFFFF0000, huge, sizei(8, 8));
        for (pointi p : {pointi(0, 0), pointi(side - 1, side - 1), pointi(30, 30)}) expect_px(p.x, p.y, 0xFFFF0000, 0);
        cleared();
        ASSERT_TRUE(g->push_clip(huge));
        g->fill(0xFF00FF00, recti(10, 10, 20, 20));
        g->pop_clip(false);
        expect_at(15, 15, 0xFF00FF00, 0);
        cleared();
        g->draw_line_h(recti(INT_MIN, 20, INT_MAX, 24), 0xFF0000FF, 0, 0, tool::t_value<int>());
        for (int x : {0, 30, side - 1}) expect_px(x, 22 + shift.y, 0xFF0000FF, 2);
        EXPECT_EQ(alpha(30, 10 + shift.y), 0);
        cleared();
        // Dashes of 4 in a period of 8 from the left end: the cut keeps the phase.
        g->draw_line_h(recti(INT_MIN, 20, INT_MAX, 21), 0xFF0000FF, 4, 8, tool::t_value<int>(0));
        int painted = 0;
        for (int x = 0; x < side; ++x) painted += alpha(x, 20 + shift.y) > 128;
        EXPECT_GT(painted, side / 4);
        EXPECT_LT(painted, side * 3 / 4);
        g->offset(pointi(-shift.x, -shift.y));
    }
}
