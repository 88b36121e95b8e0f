// Vector images drawn on the raster back end, with a stand-in for painting's
// fill and stroke set-up.
#include <gtest/gtest.h>
#include "gool/path_image.h"
#include "gool/stock_image.h"
#include "surface_fixture.h"
#include "xgl/application.h"

using namespace gool;

namespace {

// Both colours are opaque, so painted() can judge coverage by alpha alone, whether the fill or the
// stroke lies on a pixel.
constexpr argb red = 0xFFFF0000, blue = 0xFF0000FF;
// These are globals because fake_setup has no context argument to reach the fixture through. SetUp
// resets the width and the count; last_solid keeps its value until the next set-up call, so read
// it only after a draw.
float stroke_width = 0;
int setups = 0;
bool last_solid = false;

// Fills red and strokes blue `stroke_width` wide.
float fake_setup(graphics* g, const html::element*, html::style*, sizef, bool solid, uint8_t, float) {
    ++setups;
    last_solid = solid;
    g->set_fill(red);
    if (stroke_width > 0) {
        g->set_stroke(blue);
        g->set_stroke_width(stroke_width);
    } else {
        // The tests draw several images through one graphics object, so a width of 0 has to take
        // the stroke colour away; a blue set by an earlier draw would otherwise remain in force.
        g->set_stroke(argb(0));
    }
    return stroke_width;
}

struct vector_images : test::surface_fixture {
    tool::handle<xgl::application> app = new xgl::application();
    int style_marker = 0;

    void SetUp() override {
        set_fill_and_stroke_setup(fake_setup);
        stroke_width = 0;
        setups = 0;
        // The style only has to be non-null here: fake_setup leaves its style parameter unused, so
        // the address of an int is enough. Nothing may read through this pointer.
        g->image_style = reinterpret_cast<html::style*>(&style_marker);
    }
    // The set-up hook outlives the fixture, so it is withdrawn here and the next test starts
    // without the fake.
    void TearDown() override { set_fill_and_stroke_setup(nullptr); }
    // The threshold of 200 lets a slightly antialiased edge pixel count as painted, while clear()
    // demands exactly 0. A pixel with an alpha of 1 to 200 is neither, so both checks fail on it.
    bool painted(int x, int y) { return alpha(x, y) > 200; }
    bool clear(int x, int y) { return alpha(x, y) == 0; }
};

} // namespace

TEST_F(vector_images, nothing_is_drawn_without_an_image_style) {
    g->image_style = nullptr;
    tool::handle<image> images[] = {new path_image("M0 0H10V10H0Z"), boxed_path_image::get("0 0 10 10;M0 0H10V10H0Z"),
                                    stock_image::get("block")};
    // The destination is the whole surface, so a shape drawn by any of the three images would show
    // up in the sampled grid below. The zero set-up count adds that the images stop before asking
    // for colours.
    for (auto& i : images) i->draw(g, recti(0, 0, 60, 60), recti(0, 0, 10, 10), 255);
    for (int y = 0; y < side; y += 5)
        for (int x = 0; x < side; x += 5) ASSERT_TRUE(clear(x, y)) << x << "," << y;
    EXPECT_EQ(setups, 0);
}

TEST_F(vector_images, path_images_scale_to_the_destination) {
    tool::handle<path_image> square = new path_image("M0 0H10V10H0Z");
    EXPECT_EQ(square->dim(), sizei(10, 10));
    // The scale differs by axis: 40 / 10 = 4 across and 20 / 10 = 2 down. The square therefore
    // fills x 10 to 50 and y 10 to 30, and (30, 31) is just below it.
    square->draw(g, recti(10, 10, 50, 30), recti(0, 0, 10, 10), 255);
    EXPECT_TRUE(painted(11, 11));
    EXPECT_TRUE(painted(48, 28));
    EXPECT_TRUE(clear(9, 20));
    EXPECT_TRUE(clear(51, 20));
    EXPECT_TRUE(clear(30, 31));
    EXPECT_FALSE(last_solid);

    // A path without E is built once; one with E again for every new size.
    tool::handle<path> first = square->get_path(nullptr, sizei(40, 20), pointi(0, 0));
    // Holding the first path in a handle keeps its address from being reused, so equal pointers do
    // mean the same path. The size asked for differs, yet no new path is built.
    EXPECT_EQ(square->get_path(nullptr, sizei(10, 10), pointi(0, 0)).get(), first.get());
    // In this path 1* follows the width asked for, giving a right edge of 50 at width 50, while
    // the plain 4 stays 4 units at any size.
    tool::handle<path_image> band = new path_image("E M0 0 H1* V4 H0 Z");
    EXPECT_EQ(band->dim(), sizei(10, 10));
    tool::handle<path> small = band->get_path(nullptr, sizei(20, 20), pointi(0, 0));
    EXPECT_EQ(band->get_path(nullptr, sizei(20, 20), pointi(0, 0)).get(), small.get());
    tool::handle<path> wide = band->get_path(nullptr, sizei(50, 20), pointi(0, 0));
    EXPECT_NE(wide.get(), small.get());
    EXPECT_FLOAT_EQ(wide->bounds().e.x, 50);

    // Size-dependent paths draw unscaled at the destination.
    g->clear(recti(0, 0, side, side));
    // The destination is 40 × 20, so the band covers x 5 to 45 but only y 40 to 44. Had it been
    // scaled from its 10 × 10 size, it would be 8 high and (20, 46) would be painted.
    band->draw(g, recti(5, 40, 45, 60), recti(0, 0, 10, 10), 255);
    EXPECT_TRUE(painted(6, 41));
    EXPECT_TRUE(painted(44, 42));
    EXPECT_TRUE(clear(20, 46));
}

TEST_F(vector_images, path_images_tile_cell_by_cell_inside_the_area) {
    // Two quarters of each 10 × 10 cell: top left and bottom right.
    tool::handle<path_image> checks = new path_image("M0 0H5V5H0Z M5 5H10V10H5Z");
    // The area holds 4 × 4 cells. Taking a point's offset in its cell gives the expected result:
    // (17, 12) is (7, 2), the empty top right quarter; (17, 17) is (7, 7), the filled bottom right
    // one; (47, 42) is (7, 2) again.
    checks->tile(g, recti(10, 10, 50, 50), recti(0, 0, 10, 10), pointi(0, 0), sizei(10, 10));
    EXPECT_TRUE(painted(12, 12));
    EXPECT_TRUE(clear(17, 12));
    EXPECT_TRUE(painted(17, 17));
    EXPECT_TRUE(painted(42, 42));
    EXPECT_TRUE(clear(47, 42));
    EXPECT_TRUE(clear(5, 5));   // outside the area: clipped
    EXPECT_TRUE(clear(52, 52));
}

TEST_F(vector_images, strokes_stay_inside_the_destination) {
    stroke_width = 4;
    tool::handle<path_image> square = new path_image("M0 0H20V20H0Z");
    // A stroke 4 wide centred on the destination's edge at x = 10 would cover 8 to 12 and colour
    // pixel 8. That pixel must be clear, so the outline has to move inwards to make room for the
    // stroke.
    square->draw(g, recti(10, 10, 50, 50), recti(0, 0, 20, 20), 255);
    test::surface_fixture::expect_px(11, 30, blue, 40); // the stroke lies inside the edge
    EXPECT_TRUE(clear(8, 30));
    EXPECT_TRUE(clear(51, 30));
    expect_px(30, 30, red);
}

TEST_F(vector_images, boxed_images_fit_their_box_centred) {
    tool::handle<boxed_path_image> b = boxed_path_image::get("0 0 10 10;M0 0H10V10H0Z");
    // The smaller of 60 / 10 and 20 / 10 is the scale, 2, for both axes. The 40 pixels left over
    // across are split evenly, so the square runs from x = 20 to 40.
    b->draw(g, recti(0, 10, 60, 30), recti(0, 0, 24, 24), 255); // 60 × 20: a 20 × 20 square in the middle
    EXPECT_TRUE(painted(21, 11));
    EXPECT_TRUE(painted(38, 28));
    EXPECT_TRUE(clear(18, 20));
    EXPECT_TRUE(clear(42, 20));

    g->clear(recti(0, 0, side, side));
    // The same get() takes a name as well as the text of a box and a path; the assertion guards
    // the draw against a name that isn't found.
    tool::handle<boxed_path_image> cog = boxed_path_image::get("cog");
    ASSERT_TRUE(cog);
    cog->draw(g, recti(0, 0, 48, 48), recti(0, 0, 24, 24), 255);
    EXPECT_TRUE(clear(24, 24)); // the hole of the cog
    EXPECT_TRUE(painted(24, 8));
    EXPECT_TRUE(clear(55, 55));
}

TEST_F(vector_images, hollow_stock_glyphs_are_stroked_only) {
    stroke_width = 2;
    stock_image::get("arrow-left-hollow")->draw(g, recti(0, 0, 30, 50), recti(0, 0, 4, 7), 255);
    EXPECT_FALSE(last_solid);
    // fake_setup sets a red fill on each call, so a clear inside means the glyph itself leaves the
    // fill out, not that no fill colour was set.
    EXPECT_TRUE(clear(20, 25));  // inside: not filled
    EXPECT_TRUE(painted(28, 25)); // the right edge, stroked
    stock_image::get("arrow-left")->draw(g, recti(30, 0, 60, 50), recti(0, 0, 4, 7), 255);
    EXPECT_TRUE(last_solid);
    expect_px(50, 25, red);

    // Glyphs smaller than their stroke draw nothing.
    g->clear(recti(0, 0, side, side));
    // A stroke of 20 leaves no room in a 10 × 10 box: 10 − 20 is negative. The scan covers 20 × 20
    // pixels, so a stroke spilling out of the box would be caught too.
    stroke_width = 20;
    for (const char* name : {"arrow-up", "disk", "block", "circle"})
        stock_image::get(tool::chars(name))->draw(g, recti(0, 0, 10, 10), recti(0, 0, 7, 7), 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_TRUE(clear(x, y)) << x << "," << y;
}

TEST_F(vector_images, grid_glyphs_land_on_their_grid) {
    // Glyph, destination, points that are filled, points that are not.
    static const struct { const char* name; int w, h; int in[3][2]; int out[3][2]; } cases[] = {
        // chevron-right, u = 10: (10,0) (40,30) (10,60) (0,50) (20,30) (0,10)
        {"chevron-right", 50, 60, {{15, 15}, {35, 30}, {15, 45}}, {{30, 10}, {5, 30}, {45, 30}}},
        // chevron-left, u = 10: (30,0) (0,30) (30,60) (40,50) (20,30) (40,10)
        {"chevron-left", 50, 60, {{25, 15}, {5, 30}, {25, 45}}, {{10, 10}, {35, 30}, {45, 45}}},
        // chevron-down, u = 10: (10,0) (30,20) (50,0) (60,10) (30,40) (0,10)
        {"chevron-down", 60, 50, {{10, 10}, {30, 30}, {50, 10}}, {{30, 10}, {30, 45}, {5, 30}}},
        // chevron-up, u = 10: (0,30) (30,0) (60,30) (50,40) (30,20) (10,40)
        {"chevron-up", 60, 50, {{10, 30}, {30, 10}, {50, 30}}, {{30, 30}, {30, 45}, {5, 5}}},
        // cross-x, u = 10: arms from the corners to (30,30)
        {"cross-x", 60, 60, {{10, 10}, {50, 50}, {30, 30}}, {{30, 10}, {10, 30}, {50, 30}}},
        // checkmark, u = (61 − 1) / 3 = 20, rows from −1: (0,19) (0,39) (20,59) (60,19) (60,−1) (20,39)
        {"checkmark", 61, 60, {{5, 30}, {20, 50}, {50, 20}}, {{30, 10}, {20, 30}, {5, 50}}},
    };
    for (const auto& c : cases) {
        // All glyphs share one surface, so the last one must go before the next is drawn, or its
        // pixels would fail the checks for clear points.
        g->clear(recti(0, 0, side, side));
        stock_image::get(tool::chars(c.name))->draw(g, recti(0, 0, c.w, c.h), recti(0, 0, 7, 7), 255);
        for (auto& p : c.in) EXPECT_TRUE(painted(p[0], p[1])) << c.name << " " << p[0] << "," << p[1];
        // For chevron-right, the edge from (10,0) to (40,30) is at x = 20 when y = 10, so (30, 10)
        // lies to its right, outside the glyph, while (15, 15) lies left of that edge and inside.
        for (auto& p : c.out) EXPECT_TRUE(clear(p[0], p[1])) << c.name << " " << p[0] << "," << p[1];
    }
}

TEST_F(vector_images, disks_and_blocks_fill_the_inset_box) {
    stock_image::get("disk")->draw(g, recti(0, 0, 40, 40), recti(0, 0, 7, 7), 255);
    EXPECT_TRUE(painted(20, 20));
    // The corner pixel is about 25 from the centre at (20, 20), beyond the radius of at most 20.
    // The block below is checked one pixel in from its corners, where a disk would be clear.
    EXPECT_TRUE(clear(2, 2));
    stock_image::get("block")->draw(g, recti(40, 40, 60, 60), recti(0, 0, 7, 7), 255);
    EXPECT_TRUE(painted(41, 41));
    EXPECT_TRUE(painted(58, 58));
}
