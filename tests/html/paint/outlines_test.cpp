/*
 * Checks outlines around a box: solid and dotted bands, rounded rings, glows and hatches, and the
 * pass that draws them over an element tree. The fixture's one style is changed step by step and
 * drawn again, so later steps of a test keep the values set before. Bands are compared as the call
 * strings of a recording surface, blending and hatch lines as real pixels, and a glow by looking
 * it up in the view's shadow cache.
 */
#include <gtest/gtest.h>
#include "../../gool/recording_path.h"
#include "gool/shadow_bitmap.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/paint/shadow_cache.h"
#include "paint_fixture.h"
#include "xgl/application.h"

namespace outlines_test {

using namespace paint_test;
using gool::color_v;
using strings = std::vector<std::string>;

namespace {

// Keeps the paths it fills, to read their figures back.
struct path_recorder : recorder {
    using recorder::fill;
    // Declaring this overload would hide the recorder's other fill functions, hence the using line
    // above. The cast holds only while the paths filled are recording paths. The commands are
    // copied, so they can be read after the path is gone.
    void fill(argb c, const gool::path* p) override {
        recorder::fill(c, p);
        filled.push_back(static_cast<const test::recording_path*>(p)->cmds);
    }
    std::vector<std::vector<test::path_cmd>> filled;
};

struct outlines : ::testing::Test {
    // Declared first, so it is made before the view and the recorder and released after them.
    tool::handle<xgl::application> app = xgl::app_factory();
    html_test::fake_view v;
    tool::handle<html::style> st = html::style::create();
    tool::handle<path_recorder> g = new path_recorder();
    outlines() {
        st->outline_style = 1;
        st->outline_width = px(2);
        st->outline_color = color_v::literal(0, 0, 255);
    }
    strings draw(recti box) {
        // Clears calls and filled, but not the recorder's log, which goes on growing from draw to
        // draw.
        g->calls.clear();
        g->filled.clear();
        st->draw_outline(v, g.get(), box, nullptr, {});
        return g->calls;
    }
};

TEST_F(outlines, square_bands_grow_by_offset_and_width) {
    st->outline_offset = px(5);
    // The strings read left,top-right,bottom. Offset 5 plus width 2 puts the outer edge at -7 and
    // the inner one at -5. The side bands come first and run the full height, so the top and
    // bottom bands cross them at the corners.
    EXPECT_EQ(draw(recti(0, 0, 100, 50)), (strings{"fill ff0000ff -7,-7--5,57", "fill ff0000ff 105,-7-107,57",
                                                 "fill ff0000ff -7,-7-107,-5", "fill ff0000ff -7,55-107,57"}));
    st->outline_style = 2; // dotted: dash w, period 2w
    EXPECT_EQ(draw(recti(0, 0, 100, 50))[0], "line-v ff0000ff -7,-7--5,57 2/4");
}

TEST_F(outlines, opacity_and_transparency) {
    st->opacity = 128;
    EXPECT_EQ(draw(recti(0, 0, 10, 10))[0], "fill 7f0000ff -2,-2-0,12") << "255 × 128 >> 8";
    st->opacity = 0;
    EXPECT_EQ(draw(recti(0, 0, 10, 10)), strings{});
    st->opacity = 255;
    st->outline_width = px(0);
    EXPECT_EQ(draw(recti(0, 0, 10, 10)), strings{});

    // Where the bands overlap a see-through outline is darker.
    st->outline_width = px(2);
    st->outline_color = color_v::literal(0, 0, 0, 128);
    raster_surface s(40, 40);
    st->draw_outline(v, s.g.get(), recti(10, 10, 30, 30), nullptr, {});
    // The bands lie from 8 to 10, so (9, 9) is painted by both the left and the top one, and (20,
    // 9) by the top one alone.
    EXPECT_GT(s.at(9, 9) >> 24, s.at(20, 9) >> 24);
}

TEST_F(outlines, rounded_rings_add_width_and_offset_to_the_radii) {
    for (int corner = 0; corner < 8; ++corner) st->border_radius[corner] = px(10);
    struct row {
        int offset;
        float outer_y, inner_y; // where each figure starts: its top plus the top-left radius
    };
    // With offset 3 the outer edge is 5 out: top -5, radius 10 + 5. With offset -12 it is 10 in,
    // which leaves radius 0; the inner edge at 12 would have 10 - 12, held at 0 instead of going
    // negative.
    for (row r : {row{3, -5 + 15, -3 + 13}, row{-12, 10 + 0, 12 + 0}}) {
        st->outline_offset = px(r.offset);
        ASSERT_EQ(draw(recti(0, 0, 100, 50)), strings{"fill-path ff0000ff"});
        std::vector<float> starts;
        for (const auto& c : g->filled[0])
            if (c.op == "move") starts.push_back(c.p.y);
        // Both figures, outer and inner, must be in the one filled path, as that is what leaves a
        // ring.
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0], r.outer_y) << "offset " << r.offset;
        EXPECT_EQ(starts[1], r.inner_y) << "offset " << r.offset;
    }
}

TEST_F(outlines, glow_is_a_shadow_of_the_width_and_hatches_keep_square_corners) {
    st->outline_style = 9;
    st->outline_width = px(3);
    st->outline_offset = px(-3);
    draw(recti(0, 0, 100, 50));
    EXPECT_EQ(v.shadows().size(), 0) << "width + offset 0: nothing";
    st->outline_offset = px(0);
    draw(recti(0, 0, 100, 50));
    html::box_shadow_params p;
    p.blur = 3, p.color = 0xFF0000FFu, p.size = {18, 18}; // 3 × 3 down to even, + 2, + 8
    EXPECT_TRUE(v.shadows().find(p));

    st->outline_style = 10;
    for (int corner = 0; corner < 8; ++corner) st->border_radius[corner] = px(10);
    draw(recti(0, 0, 100, 50));
    // The log was not cleared between draws, so a size of 1 also shows that the two glow draws
    // added nothing to it.
    EXPECT_TRUE(g->log.size() == 1 && g->log[0] == "fill image path") << "a tinted hatch over a square ring";
}

TEST_F(outlines, hatches_are_tinted_tiles_of_diagonal_lines) {
    st->outline_style = 10;
    st->outline_width = px(8);
    raster_surface s(60, 60);
    st->draw_outline(v, s.g.get(), recti(20, 20, 40, 40), nullptr, {});
    int lines = 0;
    // The left band covers x 12 to 20, and row 30 is far from the corners, so only that band is
    // crossed.
    for (int x = 12; x < 20; ++x) {
        const uint32_t p = s.at(x, 30);
        if (p >> 24 == 255) {
            ++lines;
            EXPECT_EQ(p & 0x00FFFF00u, 0u) << "blue lines";
        }
    }
    EXPECT_EQ(lines, 2) << "a line every 4 pixels across the 8-pixel band";
    EXPECT_EQ(s.at(30, 30), 0u) << "nothing inside the box";
}

// The outline pass over a subtree of hand-laid elements.
struct outline_pass : outlines {
    tool::handle<html::element> make(int x, int y, int w, int h) {
        tool::handle<html::element> e = new html::element(html::tag::symbol(tool::chars("div"), true));
        e->style = html::style::create();
        e->style->display = 3;
        e->style->outline_style = 1;
        e->style->outline_width = px(1);
        e->style->outline_color = color_v::literal(255, 0, 0);
        e->layout = new html::layout_data();
        e->layout->x = x, e->layout->y = y, e->layout->width = w, e->layout->height = h;
        return e;
    }
    static void adopt(html::element& parent, html::element& child) {
        tool::handle<html::style> s = child.style;
        parent.append(&child, nullptr);
        child.style = s;
    }
};

TEST_F(outline_pass, skips_positioned_children_and_stops_at_clipping_ones) {
    auto root = make(0, 0, 100, 100), clip = make(10, 10, 20, 20), inner = make(1, 1, 5, 5),
         abs = make(50, 50, 10, 10);
    // Clipping on one axis is enough to keep the pass out of this child's subtree.
    clip->style->overflow_x = 1;
    abs->style->position = html::style::POSITION_ABSOLUTE;
    adopt(*root, *clip);
    adopt(*clip, *inner);
    adopt(*root, *abs);
    g->calls.clear();
    // The root has an outline of its own from make, yet this call draws only those below it.
    root->draw_outlines(v, g.get(), {0, 0}, true, false, false);
    // The clipping child's own outline (four bands), nothing of its child
    // or of the absolute one.
    ASSERT_EQ(g->calls.size(), 4u);
    // The child at 10,10 is 20 by 20, so a 1-pixel left band spans x 9 to 10 and y 9 to 31.
    EXPECT_EQ(g->calls[0], "fill ffff0000 9,9-10,31");
}

} // namespace

} // namespace outlines_test
