#include <gtest/gtest.h>
#include <cmath>
#include "surface_fixture.h"
#include "xgl/path.h"

using namespace gool;
using test::surface_fixture;

namespace {

tool::handle<xgl::path> square(float x, float y, float side) {
    tool::handle<xgl::path> p = new xgl::path();
    p->set(pointf(x, y), sizef(side, side));
    return p;
}

} // namespace

using raster_path_fill = surface_fixture;

TEST_F(raster_path_fill, a_new_path_is_even_odd) {
    // A five-pointed star drawn as one contour through every second point.
    tool::handle<xgl::path> star = new xgl::path();
    const float pi = 3.14159265f;
    for (int i = 0; i < 5; ++i) {
        float a = -pi / 2 + float(i) * 4 * pi / 5;
        pointf v(30 + 25 * std::cos(a), 30 + 25 * std::sin(a));
        if (i == 0) star->move_to(v, false);
        else star->line_to(v, false);
    }
    star->close();
    EXPECT_FALSE(star->is_inside(pointf(30, 30))); // the hole
    EXPECT_TRUE(star->is_inside(pointf(30, 10)));  // a ray
    g->fill(argb(0xFF000000), star.get());
    EXPECT_EQ(alpha(30, 30), 0);
    EXPECT_EQ(alpha(30, 12), 255);
    star->set_even_odd(false);
    EXPECT_TRUE(star->is_inside(pointf(30, 30)));
}

TEST(raster_path, lines_and_their_last_points) {
    static const struct {
        bool relative;
        float arg;
        pointf end;
        bool vertical;
    } cases[] = {
        {true, 5, pointf(6, 2), false},
        {false, 5, pointf(5, 2), false},
        {true, 5, pointf(1, 7), true},
        {false, 5, pointf(1, 5), true},
    };
    for (const auto& c : cases) {
        xgl::path p;
        p.move_to(pointf(1, 2), false);
        if (c.vertical) p.vline_to(c.arg, c.relative);
        else p.hline_to(c.arg, c.relative);
        EXPECT_EQ(p.lastp(), c.end) << c.relative << c.vertical;
    }
    xgl::path p;
    EXPECT_TRUE(p.is_empty());
    p.start(pointf(3, 4), true);
    p.line_to(pointf(2, 2), true);
    p.cubic_to(pointf(10, 10), pointf(8, 0), pointf(0, 12), false);
    EXPECT_EQ(p.lastp(), pointf(10, 10)); // the end point comes first
    EXPECT_EQ(p.bounds(), rectf(0, 0, 10, 12)); // control points included
    p.set_lastp(pointf(11, 11));
    EXPECT_EQ(p.lastp(), pointf(11, 11));
    p.reset();
    EXPECT_TRUE(p.is_empty());
}

TEST(raster_path, svg_arcs) {
    // Radii of 0 and an end at the start add nothing, not even a line.
    for (auto radii : {sizef(0, 10), sizef(10, 0)}) {
        xgl::path p;
        p.move_to(pointf(0, 0), false);
        p.arc_to(pointf(20, 0), radii, 0, false, true, false);
        EXPECT_EQ(p.sk_path.verb_list().size(), 1);
    }
    xgl::path same;
    same.move_to(pointf(4, 4), false);
    same.arc_to(pointf(4, 4), sizef(5, 5), 0, false, true, false);
    EXPECT_EQ(same.sk_path.verb_list().size(), 1);

    // Radii too small for the ends grow into a half ellipse; the sweep flag
    // turns it clockwise on screen, over the top of the chord, its absence
    // under it.
    for (bool sweep : {true, false}) {
        xgl::path p;
        p.move_to(pointf(0, 0), false);
        p.arc_to(pointf(20, 0), sizef(2, 1), 0, false, sweep, false);
        rectf b = p.bounds();
        EXPECT_NEAR(p.lastp().x, 20, 1e-3);
        EXPECT_NEAR(p.lastp().y, 0, 1e-3);
        EXPECT_NEAR(b.e.x - b.s.x, 20, 1e-3);
        // Radii (2, 1) scaled by 5 to (10, 5): the arc reaches 5 from the chord.
        if (sweep) EXPECT_NEAR(b.s.y, -5, 0.6f);
        else EXPECT_NEAR(b.e.y, 5, 0.6f);
        EXPECT_TRUE(p.is_inside(pointf(10, sweep ? -3.0f : 3.0f)));
    }

    // Relative ends and a rotated ellipse: the end lands where asked.
    xgl::path r;
    r.move_to(pointf(5, 5), false);
    r.arc_to(pointf(10, 10), sizef(12, 6), 0.5f, true, false, true);
    EXPECT_NEAR(r.lastp().x, 15, 1e-3);
    EXPECT_NEAR(r.lastp().y, 15, 1e-3);
}

TEST(raster_path, sine_and_cosine_snap_to_zero) {
    float c = 1;
    EXPECT_EQ(xgl::SkScalarSinCos(3.14159265f / 2, &c), 1.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(xgl::SkScalarSinCos(1.0f / 8192, nullptr), 0.0f);
    EXPECT_NE(xgl::SkScalarSinCos(1.0f / 1024, nullptr), 0.0f);
}

TEST(raster_path, hits_on_the_stroke) {
    xgl::path line;
    line.move_to(pointf(0, 10), false);
    line.line_to(pointf(20, 10), false);
    EXPECT_EQ(line.is_on_stroke(pointf(10, 10.4f), 1).val(9), 1u);
    EXPECT_EQ(line.is_on_stroke(pointf(10, 12), 1).val(9), 0u);
    EXPECT_EQ(line.is_on_stroke(pointf(100, 100), 1).val(9), 0u);
    EXPECT_EQ(line.is_on_stroke(pointf(21, 10), 1).val(9), 0u); // butt caps end at the ends
}

TEST(raster_path, combining_squares_by_pixel_regions) {
    tool::handle<xgl::path> a = square(0, 0, 10), b = square(5, 5, 10);
    static const struct {
        path::COMBINE_MODE mode;
        pointf in, out;
        rectf bounds;
    } cases[] = {
        {path::INTERSECTION, pointf(7, 7), pointf(2, 2), rectf(5, 5, 10, 10)},
        {path::UNION, pointf(12, 12), pointf(2, 13), rectf(0, 0, 15, 15)},
        {path::XOR, pointf(2, 2), pointf(7, 7), rectf(0, 0, 15, 15)},
        {path::DIFFERENCE, pointf(2, 2), pointf(12, 12), rectf(0, 0, 10, 10)},
    };
    for (const auto& c : cases) {
        tool::handle<path> r = a->combine(c.mode, b);
        ASSERT_TRUE(r) << int(c.mode);
        EXPECT_EQ(r->bounds(), c.bounds) << int(c.mode);
        EXPECT_TRUE(r->is_inside(c.in)) << int(c.mode);
        EXPECT_FALSE(r->is_inside(c.out)) << int(c.mode);
    }
    // Pixel cells whose centres are covered: a square from 0.6 to 9.4 becomes 1 to 9.
    tool::handle<xgl::path> inset = square(0.6f, 0.6f, 8.8f);
    EXPECT_EQ(inset->combine(path::UNION, nullptr)->bounds(), rectf(1, 1, 9, 9));
    EXPECT_TRUE(square(0, 0, 4)->combine(path::INTERSECTION, square(20, 20, 4))->is_empty());
}
