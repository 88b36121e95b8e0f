/*
 * Draws runs of glyphs onto small raster images and compares the images pixel by pixel or probes
 * chosen points. A run is measured from a font and text, and its view is passed to the fixture's
 * draw, which paints the shadows and the glyphs on a clear image. Where a test looks at shadows
 * alone, the text itself is drawn fully transparent. Pen positions are checked separately as plain
 * numbers, without any drawing.
 */
#include <gtest/gtest.h>
#include <vector>
#include "app_fixture.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/glyph_run.h"
#include "xgl/graphics.h"

namespace {

using gool::pointf;

// A run of the text's glyphs, measured by the font, ready to draw.
struct text_run : xgl::measured_run {
    text_run(const xgl::font* f, const char16_t* text) : xgl::measured_run(f, text) {}
};

struct glyph_runs : test::with_xgl_application {
    static constexpr int w = 120, h = 60;
    tool::handle<xgl::font> block_font = make_font(u"DejaVu Sans", 40);

    // The run drawn on a clear image.
    tool::handle<raster::image> draw(const xgl::glyph_run_view& run, pointf at, gool::argb colour,
                                     std::vector<xgl::text_shadow> shadows = {}, gool::argb text_colour = 0xFF000000) {
        tool::handle<raster::image> img = raster::image::make(w, h);
        raster::surface_canvas canvas(img);
        tool::handle<xgl::graphics> g = new xgl::graphics(&canvas, true);
        // The slice points into the shadows parameter, which lives until this function returns.
        // text_colour is passed apart from colour so that a shadow without its own colour can be
        // visible under transparent text.
        xgl::draw_glyph_run(g, run, at, colour, tool::slice<xgl::text_shadow>(shadows.data(), shadows.size()),
                            text_colour);
        canvas.flush();
        return img;
    }
    // Takes plain pointers so that draw(...) can be passed directly: the temporary handle keeps
    // its image alive to the end of the full expression.
    static bool same(raster::image* a, raster::image* b) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a->pixel(x, y) != b->pixel(x, y)) return false;
        return true;
    }
    // Counts pixels that are not entirely clear, so faint antialiased edges count as well.
    static int ink(raster::image* a) {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += a->pixel(x, y) != 0;
        return n;
    }
};

} // namespace

TEST_F(glyph_runs, the_origin_snaps_to_the_middle_of_its_whole_pixel) {
    text_run run(block_font, u"Il");
    tool::handle<raster::image> at_10_5 = draw(run.view, pointf(10.5f, 40), 0xFF000000);
    // Two blank images would also compare equal, so there must be real ink first.
    ASSERT_GT(ink(at_10_5), 20);
    EXPECT_TRUE(same(draw(run.view, pointf(10.7f, 40), 0xFF000000), at_10_5));
    EXPECT_FALSE(same(draw(run.view, pointf(11.0f, 40), 0xFF000000), at_10_5));
    // The fraction is cut towards zero: -0.7 becomes 0 and then 0.5. Rounding down would give -0.5
    // and a different image.
    EXPECT_TRUE(same(draw(run.view, pointf(-0.7f, 40), 0xFF000000), draw(run.view, pointf(0.5f, 40), 0xFF000000)));
}

TEST_F(glyph_runs, pens_move_after_glyphs_left_to_right_and_before_them_right_to_left) {
    const uint16_t glyphs[] = {1, 2, 3};
    const float advances[] = {9, 5, 6};
    xgl::glyph_run_view run;
    run.glyphs = tool::slice<uint16_t>(glyphs, 3);
    run.advances = tool::slice<float>(advances, 3);
    run.first_glyph = 1;
    run.glyph_count = 3; // reaches past the arrays: reads advance 0
    pointf at[3];
    // Starting at index 1, the advances are 5, 6 and 0, and the 9 is skipped. Each pen is the sum
    // of the advances before it: 0, then 5, then 5 + 6 = 11.
    ASSERT_EQ(xgl::glyph_positions(run, at, 3), 3u);
    EXPECT_EQ(at[0].x, 0);
    EXPECT_EQ(at[1].x, 5);
    EXPECT_EQ(at[2].x, 11);
    run.right_to_left = true;
    // Now each glyph's own advance is taken off first: 0 - 5 = -5, then -5 - 6 = -11, and the
    // missing advance leaves the last at -11.
    xgl::glyph_positions(run, at, 3);
    EXPECT_EQ(at[0].x, -5);
    EXPECT_EQ(at[1].x, -11);
    EXPECT_EQ(at[2].x, -11);
}

TEST_F(glyph_runs, a_crisp_shadow_is_the_text_in_its_colour_at_its_offset) {
    text_run run(block_font, u"Ag");
    tool::handle<raster::image> shadowed =
        draw(run.view, pointf(10, 40), 0x00000000, {{15, 5, 0, true, 0xFFFF0000}});
    // The offset is added to the origin: 10 + 15 = 25 and 40 + 5 = 45.
    EXPECT_TRUE(same(shadowed, draw(run.view, pointf(25, 45), 0xFFFF0000)));
    // Without a colour it takes the text colour.
    EXPECT_TRUE(same(draw(run.view, pointf(10, 40), 0x00000000, {{15, 5, 0, false, 0}}, 0xFFFF0000), shadowed));
}

TEST_F(glyph_runs, a_blurred_shadow_glows_outside_the_glyphs_only) {
    text_run run(block_font, u"\u2588"); // a full block: a solid square of ink
    tool::handle<raster::image> img = draw(run.view, pointf(40, 45), 0x00000000, {{0, 0, 4, true, 0xFF0000FF}});
    float adv = run.advances[0];
    // Half an advance to the right of the origin and a third of the ascent above the baseline is
    // well inside the block.
    int mid_x = 40 + int(adv / 2), mid_y = 45 - int(block_font->ascent / 3);
    EXPECT_EQ(img->pixel(mid_x, mid_y) >> 24, 0u);                 // nothing under the glyph
    EXPECT_GT(img->pixel(40 - 2, mid_y) >> 24, 0u);                // a glow beside it
    // The mask keeps red and green, which must both be zero in a pure blue glow.
    EXPECT_EQ(img->pixel(40 - 2, mid_y) & 0x00FFFF00, 0u);         // in the shadow's blue
    EXPECT_EQ(img->pixel(2, mid_y), 0u);                           // fading out within a few sigmas
}

TEST_F(glyph_runs, shadows_draw_in_list_order_before_the_text) {
    text_run run(block_font, u"\u2588");
    // The shadows have no offset, so they and the block all cover this point, and its colour shows
    // which was drawn last.
    int x = 40 + int(run.advances[0] / 2), y = 30;
    tool::handle<raster::image> two =
        draw(run.view, pointf(40, 45), 0x00000000, {{0, 0, 0, true, 0xFFFF0000}, {0, 0, 0, true, 0xFF00FF00}});
    EXPECT_EQ(two->pixel(x, y), 0xFF00FF00u); // the later shadow covers the earlier
    tool::handle<raster::image> over = draw(run.view, pointf(40, 45), 0xFF0000FF, {{0, 0, 0, true, 0xFFFF0000}});
    EXPECT_EQ(over->pixel(x, y), 0xFF0000FFu); // the text covers its shadows
}

TEST_F(glyph_runs, nothing_without_a_face_or_glyphs) {
    text_run run(block_font, u"A");
    // The font is usable here, so the zero count alone has to stop the drawing.
    run.view.glyph_count = 0;
    EXPECT_EQ(ink(draw(run.view, pointf(10, 40), 0xFF000000)), 0);
    // Built directly instead of through make_font, and declared before the run that points to it
    // so that it outlives that run.
    xgl::font bare(u"DejaVu Sans", 12, 400, false, gool::FONT_RENDERING_SNAP_PIXEL); // never initialised
    text_run none(&bare, u"A");
    EXPECT_EQ(ink(draw(none.view, pointf(10, 40), 0xFF000000)), 0);
}
