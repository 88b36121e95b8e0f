// Background and foreground layers, image placement, gradient brushes and the
// fill and stroke of path images.
#include <gtest/gtest.h>
#include <cmath>
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "tool/function_value.h"
#include "gool/brush.h"
#include "html/css/filter_v.h"
#include "html/css/gradient.h"
#include "html/css/style.h"
#include "html/paint/animators.h"
#include "html/paint/gradients.h"
#include "html/paint/style_painting.h"
#include "paint_fixture.h"

namespace backgrounds_test {

using namespace paint_test;
using gool::color_v;
using gool::rectf;
using strings = std::vector<std::string>;

namespace {

// Writes a float box as corners. %g drops trailing zeros, so whole numbers read like integer boxes
// while fractions such as 600.5 stay visible.
std::string strf(const rectf& r) {
    char b[96];
    std::snprintf(b, sizeof b, "%g,%g-%g,%g", r.s.x, r.s.y, r.e.x, r.e.y);
    return b;
}

// A recorded outline that knows its box.
struct boxed_path : test::recording_path {
    using recording_path::set;
    // Keeps the box and ignores the corner radii. Nothing is recorded here, since the tests look
    // at what is done with an outline, not at how it was built.
    void set(gool::pointf o, gool::sizef sz, gool::sizef, gool::sizef, gool::sizef, gool::sizef) override {
        box = rectf(o, sz);
    }
    rectf bounds() const override { return box; }
    rectf box;
};

// The recorder with images, tiles, brushes, clips and dashes as lines too.
struct layer_recorder : recorder {
    using recorder::fill;
    void fill(const gool::brush* b, const recti& r) override { calls.push_back("fill-brush " + str(r)); }
    void fill(gool::image*, const recti& dst, const recti& src, gool::pointi origin, gool::sizei cell) override {
        calls.push_back("tile " + str(dst) + " at " + std::to_string(origin.x) + "," + std::to_string(origin.y) +
                        " cell " + std::to_string(cell.x) + "x" + std::to_string(cell.y));
    }
    // The box is written unrounded, so that a test can see whether an image was snapped to whole
    // pixels.
    void do_draw(gool::image*, const rectf& dst, const recti&, uint8_t) override { calls.push_back("image " + strf(dst)); }
    void do_expand(gool::image*, const recti& dst, const gool::SECTION_DEFS& d, const recti&) override {
        // The codes are five digits in the order top and bottom, left and right, the two spares,
        // centre. In 11112 only the centre differs.
        calls.push_back("expand " + str(dst) + " insets " + str(d.margins) + " codes " + std::to_string(d.top_bottom) +
                        std::to_string(d.left_right) + std::to_string(d.spare_a) + std::to_string(d.spare_b) +
                        std::to_string(d.center));
    }
    // Records the clip and still passes it on, so the base surface handles it as usual.
    bool push_clip(const recti& r) override {
        calls.push_back("clip " + str(r));
        return test::recording_surface::push_clip(r);
    }
    // A clip set inside a pushed state reads the same.
    void set_clip(const rectf& r) override { calls.push_back("clip " + str(recti(r))); }
    void draw_path(const gool::path* p, bool stroke, bool fill) override { calls.push_back("draw-path"); }
    // Hands the painter outlines that can answer bounds(), which is how an empty rounded box can
    // be recognized.
    tool::handle<gool::path> create_path() override { return tool::handle<gool::path>(new boxed_path()); }
    // Copies the numbers, because the slice only points at the caller's pattern.
    void custom_dash_style(tool::slice<float> pattern, float offset) override {
        dashes.assign(pattern.start, pattern.start + pattern.length);
        dash_offset = offset;
    }
    std::vector<float> dashes;
    // Starts at -1, so a test can tell an offset that was set to 0 from one that was not set.
    float dash_offset = -1;
};

// The same test image, but reported as a vector, which is placed without rounding.
struct vector_image : test::test_image {
    using test_image::test_image;
    bool is_vector() const override { return true; }
};

// Red at 0 and blue at 1, with neither angle nor end points set; a test that cares about the
// direction adds its own.
tool::handle<html::linear_gradient> two_stops() {
    tool::handle<html::linear_gradient> g(new html::linear_gradient());
    g->stops.push({color_v::literal(255, 0, 0), 0});
    g->stops.push({color_v::literal(0, 0, 255), 1});
    return g;
}

// Puts the image straight into a fresh record, so a layer can use it without loading anything.
html::image_ref holding(gool::image* img) {
    html::image_ref r;
    r.rec = new html::image_rec();
    r.rec->image = img;
    return r;
}

// Sizes are held in thousandths of their unit: 50 percent is 50000, and 10.5 pixels are written as
// 10500 below.
size_v pct(int n) { return size_v(n * 1000, size_v::PR); }

// Records the animations painting starts and links them without running them.
struct animation_view : html_test::fake_view {
    // Puts the animation at the head of the element's chain, where later paints can find it, but
    // does not call its start, so no frame advances by itself.
    bool add_animation(html::element* el, html::animation* a, const html::style*, const html::style*) override {
        ++added;
        a->next = el->animations;
        el->animations = a;
        return true;
    }
    using html_test::fake_view::add_animation;
    // Counts registrations apart from the chain, which shows whether a repeated paint tries to add
    // another animator.
    int added = 0;
};

struct layers : ::testing::Test {
    animation_view v;
    tool::handle<layer_recorder> surface = new layer_recorder();
    // Refers to the object that surface owns, so it has to be declared after it.
    layer_recorder& g = *surface;
    tool::handle<html::style> st = html::style::create();

    // Clears the record first, so the lines returned belong to this one drawing.
    strings draw_image(const recti& r, html::element* el = nullptr, bool fore = false) {
        g.calls.clear();
        st->draw_image(v, surface.get(), fore ? st->foreground : st->background, r, fore, el);
        return g.calls;
    }
};

} // namespace

TEST_F(layers, background_and_foreground_order) {
    st->background_color = color_v::literal(255, 0, 0);
    st->background.image = holding(new test::test_image(gool::sizei(10, 10)));
    st->background_gradient = two_stops().get();
    st->draw_background(v, surface.get(), recti(0, 0, 100, 50), nullptr, {});
    // Colour first, then image, then gradient. The foreground below swaps the last two.
    EXPECT_EQ(g.calls, (strings{"fill ffff0000 0,0-100,50", "image 0,0-10,10", "fill-brush 0,0-100,50"}))
        << "the gradient over the image";

    g.calls.clear();
    st->foreground_color = color_v::literal(0, 255, 0);
    st->foreground.image = holding(new test::test_image(gool::sizei(10, 10)));
    st->foreground_gradient = two_stops().get();
    st->draw_foreground(v, surface.get(), recti(0, 0, 100, 50), nullptr, {});
    EXPECT_EQ(g.calls, (strings{"fill ff00ff00 0,0-100,50", "fill-brush 0,0-100,50", "image 0,0-10,10"}))
        << "the gradient under the image";

    g.calls.clear();
    // With the image gone, colour and gradient remain. The box is 0 wide, and the colour is still
    // sent to the surface while the gradient is left out.
    st->background.image = html::image_ref();
    st->draw_background(v, surface.get(), recti(10, 10, 10, 30), nullptr, {});
    EXPECT_EQ(g.calls, (strings{"fill ffff0000 10,10-10,30"})) << "an empty box paints no gradient";
}

TEST_F(layers, rounded_corners_clip_images_and_fill_colours_directly) {
    // The eight entries are set to the same radius, so every corner is round.
    for (int i = 0; i < 8; ++i) st->border_radius[i] = px(5);
    st->background_color = color_v::literal(255, 0, 0);
    st->draw_background(v, surface.get(), recti(0, 0, 100, 50), nullptr, {});
    EXPECT_EQ(g.calls, (strings{"fill-path ffff0000"})) << "colour only: the outline filled, no layer";

    g.calls.clear();
    st->background_gradient = two_stops().get();
    st->draw_background(v, surface.get(), recti(0, 0, 100, 50), nullptr, {});
    // With round corners the gradient is painted through the outline, draw-path, and not as the
    // fill-brush rectangle a square box gets.
    EXPECT_EQ(g.calls, (strings{"fill-path ffff0000", "draw-path"}));

    g.calls.clear();
    // The gradient is still set here; only the box is empty. The colour fill goes out all the
    // same.
    st->draw_background(v, surface.get(), recti(0, 0, 0, 0), nullptr, {});
    EXPECT_EQ(g.calls, (strings{"fill-path ffff0000"})) << "an empty outline reaches no brush";

    g.calls.clear();
    // An image is a rectangle and cannot follow the outline by itself. Its presence turns the
    // whole background into a layer cut to the outline, with plain rectangles painted inside and
    // the layer popped at the end.
    st->background.image = holding(new test::test_image(gool::sizei(10, 10)));
    st->draw_background(v, surface.get(), recti(0, 0, 100, 50), nullptr, {});
    EXPECT_EQ(g.calls, (strings{"layer-path", "fill ffff0000 0,0-100,50", "image 0,0-10,10", "fill-brush 0,0-100,50",
                                "pop-layer"}));
}

TEST_F(layers, image_sizes) {
    // cover on BODY covers the window (the fake's client area is 300 × 150).
    tool::handle<html::element> body = html_test::styled_el(html::tag::BODY);
    body->style = html::style::create();
    st->background.image = holding(new test::test_image(gool::sizei(10, 20)));
    st->background.width = st->background.height = size_v(tool::value::COVER, size_v::KEYWORD);
    // The window is 300 by 150 and the image 10 by 20, so cover takes the larger factor, 30, which
    // gives 300 by 600, and adds 0.5 to the height. That exceeds the box, hence the clip to it.
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50), body.get()), (strings{"clip 0,0-100,50", "image 0,0-300,600.5"}));
    st->background.width = st->background.height = size_v(tool::value::CONTAIN, size_v::KEYWORD);
    // Contain takes the smaller factor: 150 / 20 = 7.5, so 75 by 150, still measured against the
    // window.
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50), body.get()), (strings{"clip 0,0-100,50", "image 0,0-75,150"}))
        << "contain adds no 0.5";
    // Without the body element the box of 100 by 50 is the measure: the factors are 10 and 2.5,
    // and 2.5 gives 25 by 50. The image fits, so no clip is needed.
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 0,0-25,50"})) << "contain in the box itself";

    // Keep-ratio scales by the smaller factor.
    st->background.width = st->background.height = size_v();
    // The same smaller factor of 2.5, this time asked for by the repeat mode, with width and
    // height left unset.
    st->background.repeat.word = html::image_repeat_ev::KEEP_RATIO;
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 0,0-25,50"}));
    st->background.repeat.word = html::image_repeat_ev::UNDEFINED;

    // A natural height of 0: ratio 1.
    st->background.image = holding(new test::test_image(gool::sizei(10, 0)));
    // Only the width is given, so the height has to come from the image's ratio. With a height of
    // 0 that would divide by zero; a ratio of 1 makes it 30 by 30.
    st->background.width = px(30);
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 0,0-30,30"}));
}

TEST_F(layers, offsets_and_repeats) {
    st->background.image = holding(new test::test_image(gool::sizei(10, 20)));
    st->background.left = size_v(10500, size_v::PX);
    // A percentage is taken of the free space and not of the whole box: (50 - 20) * 100% = 30,
    // which puts the image at the bottom edge.
    st->background.top = pct(100);
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 10,30-20,50"})) << "a bitmap snaps to whole pixels";
    st->background.image = holding(new vector_image(gool::sizei(10, 20)));
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 10.5,30-20.5,50"})) << "a vector keeps the fraction";

    st->background.image = holding(new test::test_image(gool::sizei(10, 20)));
    // Left is cleared so that the distance from the right edge decides: 100 - 5 - 10 = 85.
    st->background.left = st->background.top = size_v();
    st->background.right = px(5);
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 85,0-95,20"})) << "from the right edge";
    st->background.right = size_v();

    // One row of tiles, as high as the image. The tiled area is smaller than the box, and the clip
    // to the box comes first.
    st->background.repeat.word = html::image_repeat_ev::REPEAT_X;
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"clip 0,0-100,50", "tile 0,0-100,20 at 0,0 cell 10x20"}))
        << "exactly H high";
    // One column of tiles. Its width is 9 for an image 10 wide, unlike the row above, which has
    // the full 20; the cell stays 10x20 in both cases.
    st->background.repeat.word = html::image_repeat_ev::REPEAT_Y;
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"clip 0,0-100,50", "tile 0,0-9,50 at 0,0 cell 10x20"}))
        << "W - 1 wide";
    // Tiles in both directions cover the box exactly, so no clip is recorded.
    st->background.repeat.word = html::image_repeat_ev::REPEAT;
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"tile 0,0-100,50 at 0,0 cell 10x20"}));
    st->background.repeat.word = html::image_repeat_ev::STRETCH;
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"image 0,0-100,50"}));

    // Left, top, right and bottom change their meaning in this mode: they no longer move the image
    // but say how wide the four borders are that keep their size.
    st->background.repeat.word = html::image_repeat_ev::EXPAND | html::image_repeat_ev::STRETCH_MIDDLE;
    st->background.left = px(1);
    st->background.top = px(2);
    st->background.right = px(3);
    st->background.bottom = px(4);
    EXPECT_EQ(draw_image(recti(0, 0, 100, 50)), (strings{"expand 0,0-100,50 insets 1,2-3,4 codes 11112"}))
        << "the four positions are the insets; only the middle stretches";
}

TEST_F(layers, animated_frames) {
    tool::handle<gool::animated_image> anim(new gool::animated_image(gool::sizei(2, 2)));
    // Three plain frames of the same size, red, green and blue, 100 ms each.
    for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
        tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(2, 2), false));
        b->fill_color(c);
        ASSERT_TRUE(anim->add(b.get(), 100, 1, {0, 0}, gool::animated_image::BLEND_SOURCE));
    }
    tool::handle<html::element> el = html_test::styled_el(html::tag::DIV);
    el->style = html::style::create();
    st->background.image = holding(anim.get());
    st->foreground.image = holding(anim.get());
    // The animators read the element's own layers.
    el->style->background.image = st->background.image;
    el->style->foreground.image = st->foreground.image;
    // Frames in the style count from 1 while the playback state counts from 0, so 2 shows index 1.
    // A pinned frame needs no animator, and none is registered.
    st->background.frame = 2;
    draw_image(recti(0, 0, 2, 2), el.get());
    EXPECT_EQ(anim->state_for(el.get()).frame, 1) << "the second frame";
    EXPECT_FALSE(el->animations);
    EXPECT_EQ(v.added, 0);

    // Without a pinned frame the image is free to play, and painting it registers an animator.
    st->background.frame.clear();
    draw_image(recti(0, 0, 2, 2), el.get());
    // The second paint of the same layer has to find the animator from the first.
    draw_image(recti(0, 0, 2, 2), el.get());
    draw_image(recti(0, 0, 2, 2), el.get(), true);
    // Both layers show the same image object, so only the type of an animator tells which layer it
    // serves.
    int back = 0, fore = 0;
    for (html::animation* a = el->animations.get(); a; a = a->next.get()) {
        back += a->is_of_type(html::back_image_animator::marker());
        fore += a->is_of_type(html::fore_image_animator::marker());
    }
    EXPECT_EQ(back, 1) << "one per layer, registered once";
    EXPECT_EQ(fore, 1);
    // Three paints, two registrations: the repeated background paint added nothing.
    EXPECT_EQ(v.added, 2);
}

TEST(gradient_brushes, linear_geometry) {
    html_test::fake_view v;
    // Builds the brush and prints both ends of its line. The brush stores an offset and not an end
    // point, so the end is start plus offset.
    auto line = [&](html::linear_gradient& g, recti r, html::element* el = nullptr) {
        tool::handle<gool::gradient_brush> b = html::create_brush(v, r, el, g);
        auto* l = static_cast<gool::linear_brush*>(b.get());
        gool::pointf s = l->start_point(), o = l->offset();
        char text[96];
        std::snprintf(text, sizeof text, "%g,%g -> %g,%g", s.x, s.y, s.x + o.x, s.y + o.y);
        return std::string(text);
    };
    tool::handle<html::linear_gradient> g = two_stops();
    g->angle = 0;
    // Angle 0 runs from left to right at half the height of the box.
    EXPECT_EQ(line(*g, recti(0, 0, 100, 50)), "0,25 -> 100,25");
    EXPECT_EQ(html::create_brush(v, recti(0, 0, 100, 50), nullptr, *g)->get_stops().size(), 2u);

    tool::handle<html::linear_gradient> e = two_stops();
    // The numbers show start as the middle of the line and end as its length and direction: 20
    // long and level, reaching 10 to each side of 50.5.
    e->start = {pct(50), pct(50)};
    e->end = {px(20), px(0)};
    EXPECT_EQ(line(*e, recti(0, 0, 100, 100)), "40.5,50.5 -> 60.5,50.5");

    // "to right" starts at the left middle and ends at the right middle, level
    // (hard stops on a tilted line step down the box).
    tool::handle<html::linear_gradient> to_right = two_stops();
    // Only the start is given. The line still runs across the whole box, at y = (60 + 140) / 2 =
    // 100.
    to_right->start = {pct(0), pct(50)};
    EXPECT_EQ(line(*to_right, recti(10, 60, 210, 140)), "10,100 -> 210,100");

    // Mirrored mapping swaps the x coordinates.
    tool::handle<html::element> el = html_test::styled_el(html::tag::DIV);
    el->style = html::style::create();
    el->style->mapping.word = 3u << 12;
    // The same gradient as in the first case with its ends exchanged: x becomes 0 + 100 - x, and y
    // is untouched.
    EXPECT_EQ(line(*g, recti(0, 0, 100, 50), el.get()), "100,25 -> 0,25");

    // An empty box: no NaN anywhere.
    std::string empty = line(*g, recti(5, 5, 5, 5));
    // %g prints a NaN as text containing nan, so one search covers all four coordinates.
    EXPECT_EQ(empty.find("nan"), std::string::npos) << empty;
}

TEST(gradient_brushes, radial_geometry) {
    html_test::fake_view v;
    // The result is returned in a handle of its own, which keeps the brush alive after the local
    // one is gone.
    auto circle = [&](html::radial_gradient& g, html::element* el = nullptr) {
        tool::handle<gool::gradient_brush> b = html::create_brush(v, recti(0, 0, 100, 100), el, g);
        return tool::handle<gool::radial_brush>(static_cast<gool::radial_brush*>(b.get()));
    };
    tool::handle<html::radial_gradient> g(new html::radial_gradient());
    g->stops.push({color_v::literal(255, 0, 0), 0});
    g->center = {pct(50), pct(50)};
    g->shape = html::radial_gradient::CIRCLE;
    g->size = html::radial_gradient::FARTHEST_CORNER;
    tool::handle<gool::radial_brush> c = circle(*g);
    // 50 percent of the box less half a pixel. The 25 percent further down come to 24.5 in the
    // same way.
    EXPECT_FLOAT_EQ(c->centre().x, 49.5f);
    // From 49.5 the farthest corner is 50.5 away on both axes, and 50.5 times the square root of 2
    // is 71.42.
    EXPECT_NEAR(c->radii().x, 71.42f, 0.01f);
    EXPECT_EQ(c->radii().x, c->radii().y);

    g->shape = html::radial_gradient::ELLIPSE;
    c = circle(*g);
    // An ellipse through the farthest corner stretches each axis by the square root of 2. Both
    // distances are 50.5 here, so the two radii agree with the circle.
    EXPECT_FLOAT_EQ(c->radii().x, 50.5f * 1.4142135f);
    EXPECT_FLOAT_EQ(c->radii().y, 50.5f * 1.4142135f);

    // The cast makes a value that names none of the sizes. The radii come out as 0, not as
    // leftovers of an earlier size.
    g->size = html::radial_gradient::SIZE(7);
    c = circle(*g);
    EXPECT_EQ(c->radii(), gool::sizef(0, 0)) << "a size keyword outside 0-3";

    tool::handle<html::element> el = html_test::styled_el(html::tag::DIV);
    el->style = html::style::create();
    el->style->mapping.word = 3u << 12;
    g->center = {pct(25), pct(50)};
    c = circle(*g, el.get());
    // The centre would lie at 24.5; mirrored in the box from 0 to 100 it lies at 75.5.
    EXPECT_FLOAT_EQ(c->centre().x, 100 - 24.5f) << "mirrored: R.left + R.right - cx";
}

TEST(fill_and_stroke, path_images_take_the_style) {
    html_test::fake_view v;
    tool::handle<layer_recorder> g = new layer_recorder();
    tool::handle<html::style> st = html::style::create();
    st->stroke = color_v::literal(255, 0, 0);
    st->stroke_width = px(2);
    tool::array<tool::value> list;
    // An odd number of entries. Dashes and gaps need pairs, so the list is filled up by repeating
    // its last number: 5, 3, 2, 2.
    for (int n : {5, 3, 2}) list.push(tool::value(n));
    st->stroke_dasharray = tool::value::make_array(list.items());
    // A bare number, 5 in thousandths. The unit matters, as the pixel offset below shows.
    st->stroke_dashoffset = size_v(5000, size_v::NUMBER);
    st->fill = color_v::literal(0, 0, 255);
    st->fill_gradient = two_stops().get();
    // Sets colours, dashes and miter limit on the surface and returns the stroke width.
    float w = html::setup_fill_and_stroke(g.get(), nullptr, st.get(), gool::sizef(10, 10), false, 128, 1.0f);
    EXPECT_EQ(w, 2.0f);
    EXPECT_EQ(g->dashes, (std::vector<float>{5, 3, 2, 2}));
    EXPECT_EQ(g->dash_offset, 5.0f);
    EXPECT_EQ(g->miter, 4.0f) << "unset miter limit";
    // Colours are alpha, red, green, blue: an alpha of 255 at opacity 128 becomes 0x80. The stroke
    // below is halved in the same way.
    EXPECT_EQ(g->fill_color, 0x800000FFu) << "the fill colour wins over the gradient; opacity 128 halves alpha";
    EXPECT_EQ(g->stroke_color, 0x80FF0000u);

    // The same 5 with a pixel unit is not accepted as an offset, and 0 is set in its place,
    // replacing the 5 from the first call.
    st->stroke_dashoffset = px(5);
    html::setup_fill_and_stroke(g.get(), nullptr, st.get(), gool::sizef(10, 10), false, 255, 1.0f);
    EXPECT_EQ(g->dash_offset, 0.0f) << "5px is no bare number";
}

TEST(backdrop, stops_at_isolating_ancestors_and_does_not_nest) {
    html_test::fake_view v;
    tool::handle<layer_recorder> g = new layer_recorder();
    tool::handle<html::element> parent = html_test::styled_el(html::tag::DIV);
    tool::handle<html::element> child = html_test::styled_el(html::tag::DIV);
    // The child needs a parent because the backdrop is looked for by walking up its ancestors.
    parent->append(child.get(), nullptr);
    parent->style = html::style::create();
    child->style = html::style::create();
    html::filter_v blur;
    blur.list = new html::filter_v::list_t();
    tool::value call = tool::value::make_function(tool::ustring(u"blur"));
    // The filter is blur(4px), its length again in thousandths.
    call.get_function()->push(tool::value::make_length(4000, size_v::PX));
    blur.list->items.push(call);

    parent->style->opacity = 0;
    child->do_draw_backdrop(v, g.get(), recti(0, 0, 10, 10), blur);
    EXPECT_EQ(g->calls, strings{}) << "an ancestor with opacity 0 cancels the backdrop";

    parent->style->opacity = 128; // isolates: the parent is repainted, nothing above it
    // Keeps the parent's own painting out of the record, leaving the filtered layer and the clip
    // that surround the repaint.
    parent->style->display = html::rect_style::DISPLAY_NONE;
    child->do_draw_backdrop(v, g.get(), recti(0, 0, 10, 10), blur);
    EXPECT_EQ(g->calls, (strings{"layer 255 filtered", "clip 0,0-10,10", "pop-layer"}));
    // The surface carries the flag while what lies behind is repainted, and it has to be cleared
    // afterwards, or later backdrops on the same surface would be skipped.
    EXPECT_FALSE(g->backdrop) << "the flag lasts one repaint";

    g->calls.clear();
    // Raises the flag by hand, as if a backdrop were being painted already. The rest is set up as
    // in the call before, so the empty record is due to the flag alone.
    g->backdrop = true;
    child->do_draw_backdrop(v, g.get(), recti(0, 0, 10, 10), blur);
    EXPECT_EQ(g->calls, strings{}) << "no backdrop inside another";
}

} // namespace backgrounds_test
