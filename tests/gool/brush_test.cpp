/*
 * Checks brushes from two sides: what they install on a surface, and when two of them count as
 * equal. paint_surface records a word for the last paint set as fill and as stroke, so a test can
 * tell which overload a brush reached without drawing anything. The remaining tests compare
 * brushes and their hashes, set transforms and inspect generated colour stops. Equality and hash
 * are tested together, since equal brushes must hash alike and the hash is cached inside the
 * brush.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "gool/brush.h"
#include "recording_surface.h"

using namespace gool;

namespace {
// Remembers which kind of paint the brush installed.
struct paint_surface : test::recording_surface {
    using recording_surface::set_fill;
    using recording_surface::set_stroke;
    void set_fill(const linear_brush&) override { fill_kind = "linear"; }
    void set_fill(const radial_brush&) override { fill_kind = "radial"; }
    // A null image gets a label of its own, so it cannot pass for a real tile.
    void set_fill(const image* img) override { fill_kind = img ? "image" : "no image"; }
    void set_fill(argb c) override { fill_kind = "colour", fill_color = c; }
    void set_stroke(const linear_brush&) override { stroke_kind = "linear"; }
    void set_stroke(const radial_brush&) override { stroke_kind = "radial"; }
    void set_stroke(argb c) override { stroke_kind = "colour", stroke_color = c; }
    // The start value tells "nothing was set" apart from any paint, which the tile brush's stroke
    // relies on.
    std::string fill_kind = "untouched", stroke_kind = "untouched";
};

// Builds a fresh brush on each call with the same two stops, so two results differ only where the
// caller passes another start or changes one afterwards.
tool::handle<linear_brush> red_to_blue(pointf start = pointf(0, 0)) {
    tool::handle<linear_brush> b = new linear_brush(start, pointf(100, 0));
    b->add_stop(0xFFFF0000, 0);
    b->add_stop(0xFF0000FF, 1);
    return b;
}
} // namespace

TEST(brushes, install_themselves_as_fill_and_stroke) {
    tool::handle<test::test_image> img = new test::test_image(sizei(2, 2));
    tool::handle<brush> brushes[] = {
        new solid_brush(0xFF123456),
        red_to_blue(),
        new radial_brush(pointf(5, 5), sizef(10, 10), pointf(5, 5)),
        new tile_brush(img),
        new gradient_brush(pointf(0, 0)),
    };
    static const struct {
        unsigned type;
        const char *fill, *stroke;
        bool gradient;
    } expected[] = {
        {brush::SOLID, "colour", "colour", false},
        {brush::LINEAR, "linear", "linear", true},
        {brush::RADIAL, "radial", "radial", true},
        {brush::TILE, "image", "untouched", false}, // an image cannot stroke
        {brush::GRADIENT, "colour", "colour", true},
    };
    // Brushes and expectations are paired by index, so both tables must keep the same order and
    // length. A new surface per brush stops one brush's marks from hiding another's silence.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        tool::handle<paint_surface> g = new paint_surface();
        brushes[i]->fill(g);
        brushes[i]->stroke(g);
        EXPECT_EQ(brushes[i]->type(), expected[i].type);
        EXPECT_EQ(g->fill_kind, expected[i].fill);
        EXPECT_EQ(g->stroke_kind, expected[i].stroke);
        EXPECT_EQ(brushes[i]->is_gradient(), expected[i].gradient);
    }
    tool::handle<paint_surface> g = new paint_surface();
    brushes[0]->fill(g);
    EXPECT_EQ(g->fill_color, 0xFF123456u);
    // This uses the surface the solid brush has just filled, so reading 0 proves that the gradient
    // set a transparent colour and did not simply leave the old one.
    brushes[4]->fill(g); // a gradient without geometry paints nothing
    EXPECT_EQ(g->fill_color, 0u);
}

TEST(brushes, solid_hash_is_the_type_plus_the_colour_word) {
    solid_brush a(0x80102030), b(0x80102030), c(0x81102030);
    EXPECT_EQ(a.hash(), b.hash());
    // The colour word holds 255 - alpha, blue, green and red from the top byte down: 0x80102030
    // gives 0x7F302010. The 1 added is the type.
    EXPECT_EQ(a.hash(), 1u + 0x7F302010u);
    EXPECT_NE(a.hash(), c.hash());
}

TEST(brushes, gradients_compare_stops_geometry_start_and_transform) {
    tool::handle<linear_brush> a = red_to_blue(), b = red_to_blue();
    EXPECT_TRUE(a->is_equal(b));
    EXPECT_EQ(a->hash(), b->hash());

    tool::handle<linear_brush> moved = red_to_blue(pointf(10, 0)); // same offset, another start
    EXPECT_FALSE(a->is_equal(moved));
    EXPECT_NE(a->hash(), moved->hash());

    tool::handle<linear_brush> other_stop = red_to_blue();
    // A third stop at position 1, where blue already sits; it changes the stop list even though
    // the geometry is the same.
    other_stop->add_stop(0xFF00FF00, 1);
    EXPECT_FALSE(a->is_equal(other_stop));

    tool::handle<radial_brush> r1 = new radial_brush(pointf(5, 5), sizef(10, 10), pointf(5, 5));
    tool::handle<radial_brush> r2 = new radial_brush(pointf(6, 5), sizef(10, 10), pointf(5, 5));
    tool::handle<radial_brush> r3 = new radial_brush(pointf(5, 5), sizef(10, 12), pointf(5, 5));
    EXPECT_FALSE(r1->is_equal(r2)); // another centre
    EXPECT_NE(r1->hash(), r2->hash());
    EXPECT_FALSE(r1->is_equal(r3));
    EXPECT_FALSE(r1->is_equal(a));

    // The hash is cached, and a change of the brush forgets it.
    unsigned before = b->hash();
    // Even an identity transform is a change, because a gradient with none set holds six zeros.
    b->set_transform(geom::trans_affine<float>());
    EXPECT_FALSE(a->is_equal(b));
    EXPECT_NE(b->hash(), before);
}

TEST(brushes, transforms_belong_to_gradients_only) {
    geom::trans_affine<float> m(2, 0, 0, 2, 5, 5);
    solid_brush s(0xFF000000);
    s.set_transform(m);
    // A solid brush ignores the transform it is given and keeps answering identity.
    EXPECT_EQ(s.transform(), geom::trans_affine<float>());
    tool::handle<linear_brush> g = red_to_blue();
    EXPECT_EQ(g->transform(), geom::trans_affine<float>(0, 0, 0, 0, 0, 0)); // none set yet
    g->set_transform(m);
    EXPECT_EQ(g->transform(), m);
}

TEST(brushes, generated_stops) {
    const argb red = 0xFFFF0000, blue = 0xFF0000FF;
    tool::handle<gradient_brush> hard = new gradient_brush(pointf(0, 0));
    hard->generate_stops(red, blue, 0);
    tool::slice<color_stop> s = hard->get_stops();
    ASSERT_EQ(s.length, 256u);
    // Ratio 0 gives a hard edge between two neighbouring stops: 0 to 128 are red and 129 to 255
    // are blue.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s[i].color, i < 129 ? red : blue) << i;
    EXPECT_EQ(s[0].position, 0.0f);
    EXPECT_EQ(s[255].position, 1.0f);

    tool::handle<gradient_brush> soft = new gradient_brush(pointf(0, 0));
    soft->generate_stops(red, blue, 1);
    s = soft->get_stops();
    EXPECT_EQ(s[0].color, red);
    EXPECT_EQ(s[255].color, blue);
    // Red is 255 - 255 × 127 / 256 = 128.5 and blue 126.5, both rounded down, so the two add up to
    // 254 and not 255.
    EXPECT_EQ(red_of(s[127].color), 128u); // halfway: t = round(127 / 255 × 256) = 127
    EXPECT_EQ(blue_of(s[127].color), 126u);  // 255 × 127 >> 8

    // Ratios outside 0 … 1 (and NaN) act as the nearest end.
    tool::handle<gradient_brush> odd = new gradient_brush(pointf(0, 0));
    odd->generate_stops(red, blue, std::nanf(""));
    // The second call appends to the stops of the first, giving 512. The first 256 come from NaN,
    // which acts as 0 and shows the hard edge at 128 and 129; the next 256 come from 5, which acts
    // as 1 and runs smoothly from red to blue.
    odd->generate_stops(red, blue, 5);
    s = odd->get_stops();
    ASSERT_EQ(s.length, 512u);
    EXPECT_EQ(s[128].color, red);
    EXPECT_EQ(s[129].color, blue);
    EXPECT_EQ(s[256].color, red);
    EXPECT_EQ(s[511].color, blue);
}

TEST(brushes, grown_stop_arrays_hold_opaque_black_at_infinity) {
    tool::array<color_stop> stops;
    // Growing the array fills the new places with default stops, and infinity marks a position
    // nobody has set. The sign of the infinity is not checked.
    stops.size(2);
    for (const color_stop& s : stops) {
        EXPECT_EQ(s.color, 0xFF000000u);
        EXPECT_TRUE(std::isinf(s.position));
    }
}
