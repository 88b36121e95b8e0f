/*
 * Checks the in-place bitmap operations (blur, colour filters, flips) on bitmaps of a few pixels,
 * mostly by exact result. The blur is compared with a slow reference that works straight from the
 * weights, and columns are checked by transposing them into rows. The colour filters are compared
 * with values worked out by hand. Pixels hold colour premultiplied by alpha, so expected values
 * for translucent pixels are scaled down accordingly.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>
#include "gool/bitmap_filters.h"
#include "bitmap_helpers.h"

using namespace gool;
using test::make_bitmap;
using test::pixels_of;

namespace {
// v is stored as given, not multiplied by a, so callers pass a value already premultiplied:
// grey(128, 128) is white at half alpha.
argb grey(unsigned v, unsigned a = 255) { return make_argb(a, v, v, v); }

// The blur by its definition: the triangle-weighted mean of the 2r + 1
// pixels around each pixel, the end pixels repeated past the ends.
std::vector<argb> reference_blur_rows(const std::vector<argb>& px, int w, int h, int r) {
    std::vector<argb> out(px.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            argb result = 0;
            for (int j = 0; j < 4; ++j) {
                unsigned long long sum = 0;
                for (int k = -r; k <= r; ++k) {
                    // Positions past either end read the end pixel, so the weights always add up
                    // to the same total and the edges do not darken.
                    int at = std::clamp(x + k, 0, w - 1);
                    sum += (unsigned long long)(r + 1 - std::abs(k)) * ((px[y * w + at] >> (8 * j)) & 0xFF);
                }
                // The weights add up to (r + 1)²: for r = 1 they are 1, 2, 1, which makes 4. The
                // division truncates, and the blur must match that rounding exactly.
                result |= argb(sum / ((unsigned long long)(r + 1) * (r + 1))) << (8 * j);
            }
            out[y * w + x] = result;
        }
    return out;
}

std::vector<argb> transposed(const std::vector<argb>& px, int w, int h) {
    std::vector<argb> out(px.size());
    // w and h describe the input. The result is h wide and w high, so a caller must swap the two
    // when using it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[x * h + y] = px[y * w + x];
    return out;
}
} // namespace

TEST(blur, follows_the_triangle_weights_for_any_radius) {
    std::mt19937 rng(7);
    const int w = 7, h = 5;
    std::vector<argb> px(w * h);
    // The fixed seed gives the same pixels on every run. They ignore the premultiplied rule, so
    // the four bytes must be blurred as independent numbers.
    for (argb& p : px) p = rng();
    // The radii run from inside the 7 × 5 picture to its edge (6 and 7) and far beyond it (50),
    // where most of the window is repeated end pixels.
    for (int r : {1, 2, 3, 6, 7, 50}) {
        SCOPED_TRACE(r);
        tool::handle<bitmap> rows = make_bitmap(w, h, px);
        rows->blur(sizei(r, 0));
        EXPECT_EQ(pixels_of(rows), reference_blur_rows(px, w, h, r));

        tool::handle<bitmap> columns = make_bitmap(w, h, px);
        columns->blur(sizei(0, r));
        // Blurring columns must equal blurring the rows of the transposed picture, so one
        // reference serves both directions.
        EXPECT_EQ(transposed(pixels_of(columns), w, h), reference_blur_rows(transposed(px, w, h), h, w, r));
    }
}

TEST(blur, a_spike_spreads_along_its_row_only) {
    std::vector<argb> px(9 * 3, 0);
    px[9 + 4] = 0x10101010;
    tool::handle<bitmap> b = make_bitmap(9, 3, px);
    b->blur(sizei(3, 0));
    std::vector<argb> expected(9 * 3, 0);
    // For r = 3 the weights are 1, 2, 3, 4, 3, 2, 1 with total 16. The spike is 16 in each
    // channel, so every result is the weight itself.
    const unsigned row[9] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
    for (int x = 0; x < 9; ++x) expected[9 + x] = row[x] * 0x01010101u;
    EXPECT_EQ(pixels_of(b), expected);

    // Zero and negative radii leave the pixels as they were.
    for (sizei nothing : {sizei(0, 0), sizei(-4, -1)}) {
        b = make_bitmap(9, 3, px);
        b->blur(nothing);
        EXPECT_EQ(pixels_of(b), px);
    }
    // Huge radii are bounded, not a hang or an overflow.
    b = make_bitmap(9, 3, px);
    // The pixels are not compared here; the call only has to return.
    b->blur(sizei(INT32_MAX, INT32_MAX));
}

TEST(colour_filters, transparent_pixels_stay_zero) {
    const std::vector<std::function<void(bitmap*)>> filters = {
        [](bitmap* b) { cvt_grey(b, 0xFF336699); },
        [](bitmap* b) { cvt_grey(b, 0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444, 0xFF555555); },
        [](bitmap* b) { cvt_cbg(b, 0.9f, 0.9f, 2.2f); },
        [](bitmap* b) { cvt_opacity(b, 0.5f); },
        [](bitmap* b) { cvt_colorize(b, 0xFFFF8040); },
        [](bitmap* b) { cvt_hue(b, 90); },
        [](bitmap* b) { cvt_saturation(b, 1); },
    };
    for (size_t i = 0; i < filters.size(); ++i) {
        // The second pixel has colour bits under zero alpha, which has no premultiplied meaning;
        // it too must come out as 0.
        tool::handle<bitmap> b = make_bitmap(2, 1, {0, 0x00FFFFFF});
        filters[i](b);
        EXPECT_EQ(pixels_of(b), (std::vector<argb>{0, 0})) << i;
    }
}

TEST(colour_filters, opacity_scales_alpha_and_marks_the_bitmap_transparent) {
    tool::handle<bitmap> b = make_bitmap(1, 1, {0xFFFF8000}, false);
    uint64_t changes = b->change_count();
    // Factors of 1 or more and NaN do nothing at all: the pixels, the transparency mark and the
    // change count stay as they were.
    cvt_opacity(b, 1.0f);
    cvt_opacity(b, 7.0f);
    cvt_opacity(b, std::nanf(""));
    EXPECT_EQ(pixels_of(b)[0], 0xFFFF8000u);
    EXPECT_FALSE(b->is_transparent());
    EXPECT_EQ(b->change_count(), changes);

    cvt_opacity(b, 0.5f); // a = 127; alpha 127 × 255 >> 8 = 126
    // Colour is scaled along with alpha to stay premultiplied: green goes from 128 to 128 × 127 >>
    // 8 = 63, which is 0x3F.
    EXPECT_EQ(pixels_of(b)[0], 0x7E7E3F00u);
    EXPECT_TRUE(b->is_transparent());
    EXPECT_GT(b->change_count(), changes);

    // A negative factor counts as 0, which clears the whole pixel.
    cvt_opacity(b, -1.0f);
    EXPECT_EQ(pixels_of(b)[0], 0u);
}

TEST(colour_filters, contrast_brightness_gamma) {
    static const struct {
        float c, b, g;
        unsigned in, out;
    } cases[] = {
        {0.5f, 0.5f, 1, 100, 100},  // neutral
        {1.0f, 0.5f, 1, 100, 72},   // contrast doubles the distance from 128
        {1.0f, 0.5f, 1, 200, 255},
        {0.5f, 0.75f, 1, 100, 164}, // brightness adds (0.75 − 0.5) × 256
        {0.5f, 0.0f, 1, 100, 0},
        {0.5f, 0.5f, 2, 128, 64},   // (128 / 256)² × 256
    };
    // Results are held to 0..255: at contrast 1 an input of 200 would give 128 + 72 × 2 = 272 and
    // ends at 255, and at brightness 0 an input of 100 would give −28 and ends at 0.
    for (const auto& c : cases) {
        tool::handle<bitmap> b = make_bitmap(1, 1, {grey(c.in)});
        cvt_cbg(b, c.c, c.b, c.g);
        EXPECT_EQ(pixels_of(b)[0], grey(c.out)) << c.c << " " << c.b << " " << c.g << " " << c.in;
    }
    // Neutral settings on a translucent pixel only round through un-premultiplying.
    tool::handle<bitmap> b = make_bitmap(1, 1, {0x80402010});
    cvt_cbg(b, 0.5f, 0.5f, 1);
    EXPECT_EQ(pixels_of(b)[0], 0x80402010u);
    // Unreasonable numbers give some colour, not undefined behaviour.
    cvt_cbg(b, std::nanf(""), 1e30f, -std::numeric_limits<float>::infinity());
}

TEST(colour_filters, grey_palette) {
    const argb c1 = 0xFF000010, c2 = 0xFF000020, c3 = 0xFF000030, c4 = 0xFF000040, c5 = 0xFF102030;
    // White takes the last palette colour, at its own alpha.
    tool::handle<bitmap> b = make_bitmap(3, 1, {grey(255), grey(128, 128), 0xFFFF0000});
    cvt_grey(b, c1, c2, c3, c4, c5);
    std::vector<argb> px = pixels_of(b);
    EXPECT_EQ(px[0], c5);
    EXPECT_EQ(px[1], 0x80081018u); // c5 at alpha 128, premultiplied
    EXPECT_EQ(px[2], 0xFFFF0000u); // strongly coloured: kept

    // One colour: five shades of its hue, the lightest for white.
    b = make_bitmap(1, 1, {grey(255)});
    cvt_grey(b, 0xFF0000FF);
    argb shade = pixels_of(b)[0];
    // The shades keep the hue of pure blue, so red and green stay 0. The blue value is checked
    // only loosely, as near full.
    EXPECT_EQ(red_of(shade), 0u);
    EXPECT_EQ(green_of(shade), 0u);
    EXPECT_GE(blue_of(shade), 250u);
}

TEST(colour_filters, colorize_hue_and_saturation) {
    tool::handle<bitmap> b = make_bitmap(2, 1, {grey(0), grey(255)});
    cvt_colorize(b, 0xFF804020);
    // The colour replaces black, one lower per channel after rounding (0x80 gives 0x7F), while
    // white stays white.
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{0xFF7F3F1F, 0xFFFFFFFF}));

    b = make_bitmap(1, 1, {0xFFFF0000});
    cvt_hue(b, 120);
    EXPECT_EQ(pixels_of(b)[0], 0xFF00FF00u);
    cvt_saturation(b, 0);
    // Pure green without saturation turns white, not mid-grey: the strongest channel keeps its 255
    // and the others rise to meet it.
    EXPECT_EQ(pixels_of(b)[0], 0xFFFFFFFFu);
    // Results for NaN and infinity are not checked; these calls only have to return.
    cvt_saturation(b, std::nanf(""));
    cvt_hue(b, std::numeric_limits<float>::infinity());
}

TEST(flips, reverse_rows_and_columns) {
    // The values 1 to 9 are labels for the nine positions, not meaningful colours.
    tool::handle<bitmap> b = make_bitmap(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    cvt_flip_x(b);
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    cvt_flip_y(b);
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // The member function reverses the order of the rows as cvt_flip_y does, so it undoes the flip
    // above.
    b->flip_vertically();
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{3, 2, 1, 6, 5, 4, 9, 8, 7}));

    // A bitmap with deferred storage has no pixels yet, and flipping it must not bring them into
    // being.
    tool::handle<bitmap> lazy = new bitmap(sizei(2, 2), true, bitmap::storage::deferred);
    lazy->flip_vertically();
    EXPECT_FALSE(lazy->has_pixels());
}
