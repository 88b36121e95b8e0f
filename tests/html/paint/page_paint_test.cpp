// Painting of small pages read back as pixels: gradients over a backdrop,
// hard colour stops and box shadows inside an opacity layer.
#include <cstdlib>
#include <utility>
#include "page_fixture.h"

namespace page_paint_test {

using namespace paint_test;

namespace {

using page_paint = page;

int red(uint32_t p) { return int(p >> 16 & 0xFF); }
int green(uint32_t p) { return int(p >> 8 & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }

// A fade to "transparent" blends premultiplied: halfway it is half blue over
// the green backdrop, never a pale blue or grey, at every point along it.
TEST_F(page_paint, a_gradient_to_transparent_shows_the_backdrop) {
    load("<div id=g style='width:200px; height:20px; background:#00a000 linear-gradient(to right,#00f,transparent)'>"
         "</div>"
         "<div id=r style='width:200px; height:20px; background:#00a000 linear-gradient(to right,transparent,#00f)'>"
         "</div>"
         "<div id=h style='width:200px; height:20px; background:#00a000 "
         "linear-gradient(to right,rgba(0,0,255,0.2),rgba(0,0,255,1))'></div>");
    tool::handle<raster::image> img = snapshot();
    for (int x = 5; x < 200; x += 15) {
        SCOPED_TRACE(x);
        uint32_t p = img->pixel(x, 10), q = img->pixel(x, 30), h = img->pixel(x, 50);
        double t = (x + 0.5) / 200;
        EXPECT_LE(red(p), 3) << std::hex << p;
        EXPECT_NEAR(blue(p), 255 * (1 - t), 6) << std::hex << p;
        EXPECT_NEAR(green(p), 0xA0 * t, 6) << std::hex << p;
        EXPECT_LE(red(q), 3) << std::hex << q;
        EXPECT_NEAR(blue(q), 255 * t, 6) << std::hex << q;
        // Between two partial alphas: alpha 0.2 + 0.8 t of blue over green.
        double a = 0.2 + 0.8 * t;
        EXPECT_LE(red(h), 3) << std::hex << h;
        EXPECT_NEAR(blue(h), 255 * a, 6) << std::hex << h;
        EXPECT_NEAR(green(h), 0xA0 * (1 - a), 6) << std::hex << h;
    }
}

// Hard stops give straight edges: every row changes colour at the same
// column, 30% and 60% of the way.
TEST_F(page_paint, hard_colour_stops_are_straight) {
    load("<div id=h style='margin:10px; width:200px; height:80px;"
         " background:linear-gradient(to right,#0a0 30%,#fff 30%,#fff 60%,#00f 60%)'></div>"
         "<div id=v style='margin:10px; width:80px; height:200px;"
         " background:linear-gradient(to bottom,#0a0 30%,#fff 30%,#fff 60%,#00f 60%)'></div>",
         300, 340);
    tool::handle<raster::image> img = snapshot();
    // The first column of white and of blue along a line of pixels.
    auto edges = [&](gool::pointi from, gool::pointi step, int n) {
        int white = -1, blue_at = -1;
        for (int i = 0; i < n; ++i) {
            uint32_t p = img->pixel(from.x + i * step.x, from.y + i * step.y);
            if (white < 0 && red(p) > 0x80) white = i;
            if (blue_at < 0 && blue(p) > 0x80 && green(p) < 0x80) blue_at = i;
        }
        return std::pair{white, blue_at};
    };
    gool::recti h = box(u"h"), v = box(u"v");
    ASSERT_EQ(h.width(), 200);
    for (int y = h.s.y; y < h.e.y; ++y) EXPECT_EQ(edges({h.s.x, y}, {1, 0}, 200), std::pair(60, 120)) << "row " << y;
    ASSERT_EQ(v.height(), 200);
    for (int x = v.s.x; x < v.e.x; ++x)
        EXPECT_EQ(edges({x, v.s.y}, {0, 1}, 200), std::pair(60, 120)) << "column " << x;
}

// A box shadow is part of what an opacity layer holds: a hard offset shadow
// shows at half strength beside a half-transparent box, and its repaint area
// covers it.
TEST_F(page_paint, box_shadows_are_drawn_inside_the_opacity_layer) {
    load("<div id=a style='margin:20px; width:100px; height:40px; background:#fc0; box-shadow:6px 6px 0 #000;"
         " opacity:0.5'></div>"
         "<div id=b style='margin:20px; width:100px; height:40px; background:#fc0; box-shadow:-6px 6px 0 #000;"
         " filter:grayscale(0)'></div>"
         "<div id=t style=\"font:20px 'DejaVu Sans'; text-shadow:0 14px 0 #f00; opacity:0.5\">HHHH</div>",
         200, 200);
    tool::handle<raster::image> img = snapshot();
    gool::recti a = box(u"a"), b = box(u"b");
    const uint32_t page_px = img->pixel(190, 190);
    // Below the first box's bottom right corner, inside the shadow.
    uint32_t p = img->pixel(a.e.x + 3, a.e.y + 3);
    EXPECT_NEAR(green(p), green(page_px) / 2, 4) << std::hex << p << " over " << page_px;
    EXPECT_NEAR(red(p), red(page_px) / 2, 4) << std::hex << p;
    // Left of the second box, under its filter layer, the shadow is black.
    EXPECT_LT(green(img->pixel(b.s.x - 3, b.s.y + 20)), 0x10) << std::hex << img->pixel(b.s.x - 3, b.s.y + 20);
    // A text shadow below the last line: red rows under the box's bottom.
    gool::recti t = box(u"t");
    int red_rows = 0;
    for (int y = t.e.y; y < t.e.y + 14; ++y)
        red_rows += red(img->pixel(t.s.x + 4, y)) > green(img->pixel(t.s.x + 4, y)) + 0x40;
    EXPECT_GE(red_rows, 5);
    // The areas to repaint hold the shadows.
    html::element* ea = by_id(u"a");
    gool::recti r = ea->rendering_box(*w, html::element::TO_VIEW), o = ea->outline_box(*w, html::element::TO_VIEW);
    EXPECT_EQ(r.e.x, a.e.x + 6);
    EXPECT_EQ(r.e.y, a.e.y + 6);
    EXPECT_EQ(o.e.y, a.e.y + 6);
    EXPECT_EQ(by_id(u"b")->rendering_box(*w, html::element::TO_VIEW).s.x, b.s.x - 6);
}

} // namespace

// Huge percentages put boxes at the largest length; painting them saturates
// the places as layout does instead of overflowing, and the rest still paints.
TEST_F(page_paint, boxes_at_the_largest_length_paint_without_overflow) {
    load("<div style='margin:1e30%; border:1px solid; position:relative'>far</div>"
         "<div style='letter-spacing:1e30%; border:1px solid; position:relative'>wide</div>"
         "<div id=b style='width:50px; height:10px; background:#000'></div>");
    tool::handle<raster::image> img = snapshot();
    ASSERT_TRUE(img);
}

} // namespace page_paint_test
