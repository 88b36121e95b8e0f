/*
 * Draws glyph runs and their shadows into a 160 by 60 image and judges the result by its pixels.
 * The fixture supplies font, image, canvas and graphics; its draw() paints a run and flushes, and
 * columns_of() then tells which columns hold a colour. The cases cover direction, shadow colour
 * and blur, and runs longer than their arrays.
 */
#include "osx/glyph_run.h"
#include <gtest/gtest.h>
#include "osx/graphics.h"
#include "pixel_columns.h"
#include "platform/cairo/image.h"
#include "xgl/app_fixture.h"

namespace glyph_run_test {

namespace {

using gool::pointf;

struct platform_glyph_runs : test::with_xgl_application {
    static constexpr int w = 160, h = 60;
    tool::handle<xgl::font> font = make_font(u"DejaVu Sans", 30);
    tool::handle<raster::image> img = raster::image::make(w, h);
    raster::surface_canvas canvas{img};
    tool::handle<osx::graphics> g = new osx::graphics(&canvas, true);

    void draw(const xgl::glyph_run_view& run, pointf at, gool::argb colour, std::vector<xgl::text_shadow> shadows = {},
              gool::argb text_colour = 0xFF000000) {
        osx::osx_draw_glyph_run(g, run, at, colour, tool::slice<xgl::text_shadow>(shadows.data(), shadows.size()),
                                text_colour);
        // The pixels are read straight from the image, so the drawing has to be flushed into it
        // first.
        canvas.flush();
    }
    std::pair<int, int> columns_of(uint32_t rgb) { return test::columns_of(*img, w, h, rgb); }
};

TEST_F(platform_glyph_runs, right_to_left_runs_end_at_the_pen) {
    xgl::measured_run run(font, u"IIII");
    ASSERT_GT(run.view.glyph_count, 0u);
    // With the pen at 100 the glyphs must lie to its left; drawn left to right they would start
    // there.
    run.view.right_to_left = true;
    draw(run.view, pointf(100, 40), 0xFF000000);
    auto [lo, hi] = columns_of(0);
    ASSERT_LE(lo, hi);
    EXPECT_LT(hi, 100);
    EXPECT_GT(lo, 40);
}

TEST_F(platform_glyph_runs, shadows_take_the_text_colour_and_draw_under_the_glyphs_once) {
    xgl::measured_run run(font, u"II");
    xgl::text_shadow crisp;
    // The glyphs are blue and the text colour red, so the shadow, moved 60 to the right, can be
    // told from them.
    crisp.dx = 60; // no colour: the text colour
    draw(run.view, pointf(10, 40), 0xFF0000FF, {crisp}, 0xFFFF0000);
    test::expect_split_at(*img, w, h, 0x0000FF, 0xFF0000, 60);

    // Two shadows under translucent text: the text's own pixels are drawn
    // once over them, not once per shadow.
    img = raster::image::make(w, h);
    raster::surface_canvas c2(img);
    tool::handle<osx::graphics> g2 = new osx::graphics(&c2, true);
    xgl::text_shadow far_a, far_b;
    far_a.dx = 70, far_b.dy = 100; // both away from the glyphs
    xgl::text_shadow both[] = {far_a, far_b};
    osx::osx_draw_glyph_run(g2, run.view, pointf(10, 40), 0x80000000, tool::slice<xgl::text_shadow>(both, 2),
                            0x80000000);
    c2.flush();
    // The strongest alpha among the glyphs, left of both shadows. One pass of 0x80 gives 128; a
    // second over it would give about 192.
    int single = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 60; ++x) single = std::max(single, int(img->pixel(x, y) >> 24));
    EXPECT_NEAR(single, 0x80, 2);
}

TEST_F(platform_glyph_runs, a_blurred_shadow_spreads_beyond_the_glyphs) {
    xgl::measured_run run(font, u"II");
    xgl::text_shadow blurred;
    blurred.dx = 60, blurred.radius = 6, blurred.has_color = true, blurred.color = 0xFFFF0000;
    draw(run.view, pointf(10, 40), 0xFF000000, {blurred});
    int soft = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 60; x < w; ++x) {
            uint32_t px = img->pixel(x, y);
            int a = int(px >> 24);
            // Counts pixels that are partly transparent and have no green or blue, which leaves
            // out the opaque black glyphs.
            if (a > 0 && a < 255 && (px & 0xFFFF) == 0) ++soft;
        }
    EXPECT_GT(soft, 100); // translucent red round the glyphs' shape
}

TEST_F(platform_glyph_runs, indices_past_the_arrays_read_glyph_0) {
    const uint16_t glyphs[] = {uint16_t(font->glyph_index('I'))};
    const float advances[] = {10};
    xgl::glyph_run_view run;
    run.f = font;
    run.glyphs = tool::slice<uint16_t>(glyphs, 1);
    run.advances = tool::slice<float>(advances, 1);
    // Three glyphs over arrays of one: the first moves the pen from 10 to 20, and a missing
    // advance counts as 0, so the other two share x = 20.
    run.glyph_count = 3;
    draw(run, pointf(10, 40), 0xFF000000); // no crash; glyph 0 at 20 and 20
    auto [lo, hi] = columns_of(0);
    EXPECT_LE(lo, hi);
}

} // namespace

} // namespace glyph_run_test
