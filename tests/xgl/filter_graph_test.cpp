/*
 * Runs filter producers, callbacks that add effects to a builder, and checks the result at three
 * levels. Colour matrices are applied to single colours, a finished paint is inspected for its
 * colour and image filters, and whole layers are drawn and read back as pixels. In the layer tests
 * the filter is given to push_layer, the figure is drawn inside, and pop_state closes the layer
 * before any pixel is read.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "surface_fixture.h"
#include "xgl/filter_graph_builder.h"

using test::surface_fixture;

namespace {

// The colour through the filter list the producer builds.
uint32_t filtered(const std::function<void(gool::filter_graph_builder*)>& f, uint32_t c) {
    xgl::filter_graph_builder b;
    f(&b);
    // A producer that leaves no colour filter behind gives the input back unchanged.
    return b.colour_filter ? b.colour_filter->apply(c) : c;
}

void expect_colour(uint32_t got, uint32_t want, const char* what) {
    // Shifts 0, 8, 16 and 24 visit blue, green, red and alpha in turn; a difference of 1 allows
    // for rounding.
    for (int s = 0; s < 32; s += 8)
        EXPECT_NEAR(test::channel(got, s), test::channel(want, s), 1) << what << std::hex << " got " << got;
}

} // namespace

TEST(raster_filters, colour_matrices) {
    using B = gool::filter_graph_builder;
    static const struct {
        const char* what;
        std::function<void(B*)> f;
        // Colours are not premultiplied. Brightness 0.2 adds 0.2 × 255 = 51 (0x33) to each colour
        // channel, so 33, 66, 99 become 66, 99, CC in hexadecimal, and blue may exceed the alpha
        // of 0x80. Grayscale and saturate weigh red differently: 0.299 × 255 gives 0x4C, 0.2126 ×
        // 255 gives 0x36.
        uint32_t in, out;
    } cases[] = {
        {"brightness adds to colour", [](B* b) { b->brightness(0.2f); }, 0x80336699, 0x806699CC},
        {"opacity halves alpha", [](B* b) { b->opacity(0.5f); }, 0xFF336699, 0x80336699},
        {"contrast 1 is the identity", [](B* b) { b->contrast(1); }, 0xC0123456, 0xC0123456},
        {"grayscale 0 is the identity", [](B* b) { b->grayscale(0); }, 0xC0123456, 0xC0123456},
        {"hue_rotate 0 is the identity", [](B* b) { b->hue_rotate(0); }, 0xC0123456, 0xC0123456},
        {"hue_rotate keeps grey", [](B* b) { b->hue_rotate(3.14159265f); }, 0xFF808080, 0xFF808080},
        {"grayscale 1 gives luma", [](B* b) { b->grayscale(1); }, 0xFFFF0000, 0xFF4C4C4C},
        {"grayscale 1 of green", [](B* b) { b->grayscale(1); }, 0xFF00FF00, 0xFF969696},
        {"invert whatever the amount", [](B* b) { b->invert(0); }, 0xFF00FF33, 0xFFFF00CC},
        {"sepia whatever the amount", [](B* b) { b->sepia(0); }, 0xFFFFFFFF, 0xFFFFFFEF},
        {"saturate 0 gives grey", [](B* b) { b->saturate(0); }, 0xFFFF0000, 0xFF363636},
        {"matrices apply in list order", [](B* b) { b->grayscale(1); b->brightness(0.5f); }, 0xFF000000, 0xFF808080},
    };
    for (const auto& c : cases) expect_colour(filtered(c.f, c.in), c.out, c.what);
}

TEST(raster_filters, kinds_stay_apart_on_the_paint) {
    raster::paint p = xgl::get_filtered_paint([](gool::filter_graph_builder* b) {
        // The && chain goes on only while each effect is accepted. The matrix sits between two
        // blurs, yet it must end up alone in the colour filter, with the blurs in the image
        // filter.
        return b->blur(2) && b->grayscale(1) && b->blur(3);
    });
    ASSERT_TRUE(p.color_filter);
    EXPECT_EQ(p.color_filter->matrix_count(), 1);
    EXPECT_TRUE(p.image_filter);
    raster::paint none = xgl::get_filtered_paint([](gool::filter_graph_builder*) { return true; });
    EXPECT_FALSE(none.color_filter);
    EXPECT_FALSE(none.image_filter);
    // Calling an empty std::function throws, and the exception must reach the caller.
    EXPECT_THROW(xgl::get_filtered_paint({}), std::bad_function_call);
}

using raster_filter_layer = surface_fixture;

// The shadow has the profile of the blurred content, one offset away: the
// shadow of the sharp content would have hard edges.
TEST_F(raster_filter_layer, drop_shadow_is_cast_by_blurred_content) {
    g->set_fill(gool::argb(0xFFFF0000));
    gool::filter_fn blur_then_shadow = [](gool::filter_graph_builder* b) {
        // The order matters: the shadow is made from the blur's output. Its own radius of 0.01
        // adds next to no softness, so both profiles can be compared directly.
        return b->blur(3) && b->drop_shadow(0xFF0000FF, 30, 0, 0.01f);
    };
    g->push_layer(gool::rectf(0, 0, 60, 60), 255, blur_then_shadow);
    g->draw_rectangle(gool::pointf(10, 20), gool::sizef(10, 20), false, true);
    g->pop_state();
    // The figure spans x 10 to 20 and its shadow x 40 to 50, so the columns test two points
    // outside the left edge and two inside.
    for (int x : {5, 8, 11, 15}) {
        int content = alpha(x, 30), shadow = alpha(x + 30, 30);
        EXPECT_NEAR(shadow, content, 3) << x;
        // Pixels are premultiplied, so a pure blue channel equals its alpha exactly.
        EXPECT_EQ(test::channel(at(x + 30, 30), 0), shadow) << x; // blue
        EXPECT_EQ(test::channel(at(x, 30), 16), content) << x;    // red
    }
    EXPECT_GT(alpha(8, 30), 20); // blurred beyond the sharp edge at 10
    EXPECT_LT(alpha(11, 30), 230);
}

// Offsets and radii that are not finite numbers, or far beyond the surface,
// are clamped or ignored: the sanitizer build stops at any undefined conversion.
TEST_F(raster_filter_layer, non_finite_and_huge_arguments) {
    const float inf = INFINITY, nan = NAN;
    // 3e9 lies just beyond a 32-bit int, whose maximum is 2147483647, and 1e30 is beyond a 64-bit
    // one too.
    const float odd[] = {1e30f, -1e30f, inf, -inf, nan, 3e9f, -3e9f};
    for (float v : odd) {
        for (int which = 0; which < 4; ++which) {
            // Captures the loop variables by reference, so the layer has to be closed within the
            // same pass.
            gool::filter_fn f = [&](gool::filter_graph_builder* b) {
                switch (which) {
                case 0: return b->drop_shadow(0xFF0000FF, v, 0, 1);
                case 1: return b->drop_shadow(0xFF0000FF, 0, v, 1);
                case 2: return b->drop_shadow(0xFF0000FF, 2, 2, v);
                default: return b->blur(v);
                }
            };
            g->set_fill(gool::argb(0xFFFF0000));
            g->push_layer(gool::rectf(0, 0, 60, 60), 255, f);
            g->draw_rectangle(gool::pointf(10, 20), gool::sizef(10, 20), false, true);
            g->pop_state();
        }
    }
    // an offset that leaves the surface moves the shadow out of sight
    g->clear(gool::recti(0, 0, 60, 60));
    g->set_fill(gool::argb(0xFFFF0000));
    g->push_layer(gool::rectf(0, 0, 60, 60), 255,
                  [](gool::filter_graph_builder* b) { return b->drop_shadow(0xFF0000FF, 1e30f, 0, 0); });
    g->draw_rectangle(gool::pointf(10, 20), gool::sizef(10, 20), false, true);
    g->pop_state();
    EXPECT_EQ(at(15, 30), 0xFFFF0000u);
    EXPECT_EQ(alpha(45, 30), 0);
}
