#include <gtest/gtest.h>
#include <cairo.h>
#include <cmath>
#include <string>
#include <vector>
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "platform/fonts/face.h"
#include "platform/fonts/matcher.h"

namespace canvas_test {

using namespace raster;

namespace {

// Premultiplied channel `shift` of a pixel.
unsigned ch(uint32_t px, int shift) { return (px >> shift) & 0xFF; }

void expect_near(uint32_t px, uint32_t want, unsigned tolerance, const char* what) {
    for (int s = 0; s < 32; s += 8)
        EXPECT_NEAR(int(ch(px, s)), int(ch(want, s)), int(tolerance)) << what << std::hex << " got " << px << " want " << want;
}

paint solid(color c, bool aa = false) {
    paint p;
    p.col = c;
    p.anti_alias = aa;
    return p;
}

struct canvas_fixture : testing::Test {
    tool::handle<image> img = image::make(40, 40);
    surface_canvas c{img};
    uint32_t at(int x, int y) {
        c.flush();
        return img->pixel(x, y);
    }
};

} // namespace

using raster_canvas = canvas_fixture;

// Operators that the rasterizer applies to the whole clip must still touch
// only the shape, filled or stroked, on the canvas and inside a layer.
TEST_F(raster_canvas, unbounded_operators_change_only_the_shape) {
    static const struct {
        blend_mode mode;
        uint32_t inside; // red 50% over opaque blue, premultiplied
    } cases[] = {
        {blend_mode::clear, 0x00000000},    {blend_mode::src, 0x80800000},      {blend_mode::src_in, 0x80800000},
        {blend_mode::dst_in, 0x80000080},   {blend_mode::src_out, 0x00000000},  {blend_mode::dst_atop, 0x80000080},
        {blend_mode::src_over, 0xFF80007F}, {blend_mode::dst_out, 0x7F00007F},
    };
    for (int layered = 0; layered < 2; ++layered)
        for (int stroked = 0; stroked < 2; ++stroked)
            for (const auto& k : cases) {
                c.draw_color(layered ? 0 : 0xFF0000FF, blend_mode::src);
                if (layered) {
                    c.save_layer(nullptr, nullptr);
                    c.draw_color(0xFF0000FF, blend_mode::src);
                }
                paint p = solid(0x80FF0000);
                p.blend = k.mode;
                if (stroked) {
                    p.style = paint::stroke;
                    p.stroke_width = 10;
                    c.draw_line({10, 20}, {30, 20}, p);
                } else {
                    c.draw_rect({10, 15, 30, 25}, p);
                }
                if (layered) c.restore();
                SCOPED_TRACE(testing::Message() << "mode " << int(k.mode) << " stroked " << stroked << " layered " << layered);
                expect_near(at(20, 20), k.inside, 2, "inside");
                expect_near(at(5, 5), 0xFF0000FF, 0, "outside");
                expect_near(at(20, 35), 0xFF0000FF, 0, "below");
            }
}

// Under a scale the unbounded operators cover the scaled shape, not the
// rectangle of its user coordinates.
TEST_F(raster_canvas, unbounded_operators_follow_the_matrix) {
    c.draw_color(0xFF0000FF, blend_mode::src);
    c.save();
    c.scale(2, 2);
    paint p = solid(0x80FF0000);
    p.blend = blend_mode::src;
    c.draw_rect({2, 2, 12, 12}, p); // device 4..24
    c.restore();
    expect_near(at(6, 6), 0x80800000, 2, "inside, unscaled part");
    expect_near(at(20, 20), 0x80800000, 2, "inside, scaled part");
    expect_near(at(30, 30), 0xFF0000FF, 0, "outside");
    expect_near(at(2, 2), 0xFF0000FF, 0, "before");
}

// A paint covers the whole clip: with any unbounded operator it leaves the
// same pixels as a figure covering the canvas under that clip, whether the
// clip is whole pixels, cuts pixels or is a curve, on the canvas and in a layer.
TEST(raster_canvas_paint, an_unbounded_paint_equals_a_figure_over_the_clip) {
    const blend_mode modes[] = {blend_mode::clear,  blend_mode::src,     blend_mode::src_in,
                                blend_mode::dst_in, blend_mode::src_out, blend_mode::dst_atop};
    enum clip_kind { whole_pixels, half_pixels, oval };
    auto draw = [](surface_canvas& c, blend_mode mode, clip_kind clip, bool layered, bool as_paint) {
        c.draw_color(layered ? 0 : 0xFF0000FF, blend_mode::src);
        if (layered) c.save_layer(nullptr, nullptr), c.draw_color(0xFF0000FF, blend_mode::src);
        c.save();
        if (clip == oval) {
            path p;
            p.add_oval({8, 6, 31, 33});
            c.clip_path(p, true);
        } else {
            c.clip_rect(clip == whole_pixels ? rect{10, 10, 30, 30} : rect{10.5f, 10.25f, 29.5f, 30}, true);
        }
        paint p = solid(0x80FF0000);
        p.blend = mode;
        if (as_paint) c.draw_paint(p);
        else c.draw_rect({0, 0, 40, 40}, p);
        c.restore();
        if (layered) c.restore();
        c.flush();
    };
    for (blend_mode mode : modes)
        for (clip_kind clip : {whole_pixels, half_pixels, oval})
            for (bool layered : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " clip " << int(clip) << " layered " << layered);
                tool::handle<image> by_paint = image::make(40, 40), by_figure = image::make(40, 40);
                {
                    surface_canvas c(by_paint);
                    draw(c, mode, clip, layered, true);
                }
                {
                    surface_canvas c(by_figure);
                    draw(c, mode, clip, layered, false);
                }
                int differing = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 40; ++x) differing += by_paint->pixel(x, y) != by_figure->pixel(x, y);
                EXPECT_EQ(differing, 0);
                EXPECT_EQ(by_paint->pixel(5, 20), 0xFF0000FFu) << "left of the clip";
            }
}

TEST_F(raster_canvas, a_stroke_of_width_zero_is_one_device_pixel) {
    c.scale(4, 4);
    paint p = solid(0xFF000000);
    p.style = paint::stroke;
    p.stroke_width = 0;
    c.draw_line({1, 5.1f}, {9, 5.1f}, p); // device row 20
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += at(20, y) != 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(at(20, 20), 0xFF000000u);
    EXPECT_EQ(at(3, 20), 0u); // the line starts at device x 4
}

TEST_F(raster_canvas, layers_composite_with_alpha_and_filters) {
    c.save_layer_alpha(nullptr, 128);
    c.draw_rect({0, 0, 20, 40}, solid(0xFFFF0000));
    c.restore();
    expect_near(at(5, 5), 0x80800000, 1, "half alpha");

    // A colour matrix sees unpremultiplied colour: swap red and green.
    static const float swap[20] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    paint lp;
    lp.color_filter = color_filter::make(swap);
    c.save_layer(nullptr, &lp);
    c.draw_rect({20, 0, 40, 40}, solid(0x80FF0000));
    c.restore();
    expect_near(at(30, 5), 0x80008000, 1, "matrix");
    EXPECT_EQ(c.save_count(), 1);
    c.restore(); // nothing open: nothing happens
    EXPECT_EQ(c.save_count(), 1);
}

TEST_F(raster_canvas, blur_keeps_flat_areas_and_clamps_at_the_layer_edges) {
    for (float sigma : {1.0f, 6.0f}) {
        c.draw_color(0, blend_mode::clear);
        paint lp;
        lp.image_filter = image_filter::blur(sigma, sigma, nullptr);
        rect bounds{0, 0, 40, 40};
        c.save_layer(&bounds, &lp);
        c.draw_rect({0, 0, 40, 20}, solid(0xFF00FF00)); // top half
        c.restore();
        SCOPED_TRACE(sigma);
        expect_near(at(0, 0), 0xFF00FF00, 1, "the corner stays, edges repeat");
        expect_near(at(39, 2), 0xFF00FF00, 1, "the right edge");
        unsigned above = ch(at(20, 19), 24), below = ch(at(20, 20), 24);
        EXPECT_GT(above, 128u); // the boundary blurs evenly either side
        EXPECT_LT(below, 128u);
        EXPECT_NEAR(int(above + below), 255, 3);
        EXPECT_EQ(at(20, 39) >> 24, 0u);
    }
}

TEST_F(raster_canvas, drop_shadow_lies_under_the_content) {
    paint lp;
    lp.image_filter = image_filter::drop_shadow(5, 5, 0.01f, 0.01f, 0xFF000000, nullptr);
    c.save_layer(nullptr, &lp);
    c.draw_rect({10, 10, 20, 20}, solid(0xFFFF0000));
    c.restore();
    EXPECT_EQ(at(15, 15), 0xFFFF0000u); // content on top
    EXPECT_EQ(at(22, 22), 0xFF000000u); // shadow beyond it
    EXPECT_EQ(at(12, 22), 0u);
}

TEST_F(raster_canvas, gradient_shaders_at_partial_alpha) {
    const color stops[] = {0xFF000000, 0xFFFFFFFF};
    paint p;
    p.shader = shader::linear({0, 0}, {40, 0}, {stops, 2}, {});
    p.set_alphaf(0.5f);
    c.draw_rect({0, 0, 40, 40}, p);
    EXPECT_NEAR(int(ch(at(39, 5), 24)), 128, 1);
    EXPECT_NEAR(int(ch(at(39, 5), 16)), 126, 3);
    EXPECT_NEAR(int(ch(at(0, 5), 16)), 0, 3);
}

TEST(raster_recorder, counts_operations_and_replays_through_a_matrix) {
    recorder r;
    canvas* rc = r.begin_recording({0, 0, 10, 10});
    rc->translate(2, 0);
    EXPECT_EQ(rc->total_matrix(), matrix::translate(2, 0));
    paint p = solid(0xFF00FF00);
    rc->draw_rect({0, 0, 4, 4}, p);
    rc->draw_rect({0, 0, 50, 50}, p); // beyond the bounds: cut off when replayed
    tool::handle<picture> pic = r.finish_recording();
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->op_count(), 3);
    EXPECT_FALSE(r.finish_recording());

    tool::handle<image> img = image::make(40, 40);
    {
        surface_canvas c(img);
        matrix m = matrix::scale(2, 2);
        c.draw_picture(pic, &m, nullptr);
        EXPECT_EQ(c.save_count(), 1);
    }
    EXPECT_EQ(img->pixel(1, 1), 0u);
    EXPECT_EQ(img->pixel(19, 19), 0xFF00FF00u);
    EXPECT_EQ(img->pixel(21, 1), 0u);
}

// A matrix without inverse (a CSS scale(0), say) draws nothing while it is
// set; once a restore or a new matrix replaces it, drawing works again. An
// image drawn into an infinite rectangle draws nothing and spoils nothing either.
TEST_F(raster_canvas, a_singular_matrix_draws_nothing_and_spoils_nothing) {
    c.save();
    c.scale(0, 0);
    EXPECT_EQ(c.total_matrix(), matrix::scale(0, 0));
    c.draw_rect({0, 0, 40, 40}, solid(0xFFFF0000));
    c.clip_rect({0, 0, 40, 40}, false);
    c.restore();
    EXPECT_EQ(at(5, 5), 0u);
    EXPECT_TRUE(c.total_matrix().is_identity());
    c.draw_rect({0, 0, 10, 10}, solid(0xFF00FF00));
    EXPECT_EQ(at(5, 5), 0xFF00FF00u);

    c.set_matrix({1, 0, 0, 0, 0, 0});
    c.draw_rect({10, 0, 20, 10}, solid(0xFFFF0000));
    c.set_matrix(matrix());
    c.draw_rect({20, 0, 30, 10}, solid(0xFF0000FF));
    EXPECT_EQ(at(15, 5), 0u);
    EXPECT_EQ(at(25, 5), 0xFF0000FFu);

    tool::handle<image> tile = image::make(2, 2);
    c.draw_image_rect(tile, {0, 0, 2, 2}, {0, 20, INFINITY, 30}, sampling::nearest, nullptr);
    c.draw_rect({30, 0, 40, 10}, solid(0xFF00FF00));
    EXPECT_EQ(at(35, 5), 0xFF00FF00u);
}

// A face at the size cap drawn under a tenfold matrix is past the largest em
// the font rasterizer takes. Its glyphs still paint (from their outlines),
// and the face stays usable: a refused size used to fail every later size
// of that face for the rest of the process.
TEST_F(raster_canvas, glyphs_scaled_past_the_rasterizer_paint_and_keep_the_face_usable) {
    tool::handle<fonts::face> f = fonts::match_family("DejaVu Sans Mono", 700, false);
    ASSERT_TRUE(f);
    tool::handle<fonts::scaled_face> big = fonts::scaled_face::make(f, fonts::max_font_px);
    ASSERT_TRUE(big);
    const uint16_t glyph = uint16_t(big->glyph_index(0x2588)); // a full block
    ASSERT_NE(glyph, 0);
    const point origin{0, 0};
    struct {
        bool stroke;
        float blur;
    } cases[] = {{false, 0}, {true, 0}, {false, 3}};
    for (auto k : cases) {
        c.save();
        // A block 100,000 px an em over the whole canvas.
        c.translate(-12000, 40000);
        c.scale(10, 10);
        paint p = solid(0xFF0000FF, true);
        p.style = k.stroke ? paint::stroke : paint::fill;
        p.mask_blur = k.blur;
        c.draw_glyphs(big, tool::slice<uint16_t>(&glyph, 1), tool::slice<point>(&origin, 1), point{0, 0}, p);
        c.restore();
        if (!k.stroke && k.blur == 0) expect_near(at(20, 20), 0xFF0000FF, 2, "inside the block");
    }
    tool::handle<fonts::scaled_face> small = fonts::scaled_face::make(f, 12);
    ASSERT_TRUE(small);
    EXPECT_GT(small->ascent(), 0);
}

// Glyphs drawn in one run whose boxes touch are composited through a mask
// cut to their boxes; hinting lifts the dot of an i at 13 px a pixel above
// its outline's box. The boxes must hold the hinted images: the run draws
// the dot where the lone glyph does.
TEST_F(raster_canvas, a_run_of_touching_glyphs_keeps_what_hinting_lifts) {
    tool::handle<fonts::face> f = fonts::match_family("DejaVu Sans Mono", 400, false);
    ASSERT_TRUE(f);
    tool::handle<fonts::scaled_face> face = fonts::scaled_face::make(f, 13);
    ASSERT_TRUE(face);
    const float advance = 7.8281f; // the shaper's advance of every glyph of the face at 13 px
    std::vector<uint16_t> ids;
    std::vector<point> pos;
    for (char ch : std::string("#main")) {
        pos.push_back({advance * float(ids.size()), 0});
        ids.push_back(uint16_t(face->glyph_index(unsigned(ch))));
    }
    auto top_ink = [&](size_t first, size_t count) {
        c.draw_color(0xFFFFFFFF, blend_mode::src);
        c.draw_glyphs(face, tool::slice<uint16_t>(ids.data() + first, count), tool::slice<point>(pos.data() + first, count),
                      point{4.5f, 17}, solid(0xFF000000, true));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (ch(at(x, y), 0) < 0x80) return y;
        return -1;
    };
    const int lone_i = top_ink(3, 1);
    ASSERT_GE(lone_i, 0);
    EXPECT_EQ(top_ink(0, ids.size()), lone_i);
}

// An image made elsewhere is taken as it is when its pixels are ours
// (32-bit premultiplied, rows packed); anything else is refused and released.
TEST(raster_image, adopts_only_packed_premultiplied_surfaces) {
    static const struct {
        cairo_format_t format;
        int width, stride; // stride 0: the format's own
        bool taken;
    } cases[] = {
        {CAIRO_FORMAT_ARGB32, 8, 0, true},
        {CAIRO_FORMAT_ARGB32, 8, 48, false}, // padded rows
        {CAIRO_FORMAT_RGB24, 8, 0, false},
        {CAIRO_FORMAT_A8, 8, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(k.format) << " stride " << k.stride);
        std::vector<unsigned char> memory(size_t(k.stride) * 4);
        cairo_surface_t* s = k.stride ? cairo_image_surface_create_for_data(memory.data(), k.format, k.width, 4, k.stride)
                                      : cairo_image_surface_create(k.format, k.width, 4);
        cairo_surface_reference(s); // to see that a refused one is released
        tool::handle<image> img = image::adopt(s);
        EXPECT_EQ(bool(img), k.taken);
        EXPECT_EQ(cairo_surface_get_reference_count(s), 2u - (k.taken ? 0 : 1));
        if (img) {
            surface_canvas c(img);
            c.draw_color(0xFF00FF00, blend_mode::src);
            c.flush();
            EXPECT_EQ(img->pixel(7, 3), 0xFF00FF00u);
            EXPECT_EQ(img->pixels(), reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)));
        }
        img = nullptr;
        cairo_surface_destroy(s);
    }
    EXPECT_FALSE(image::adopt(nullptr));
}

} // namespace canvas_test
