// Fills and strokes of SVG elements: colours with their opacities, gradient
// elements named by url(#id) with their units, stops and transforms, stroke
// parameters, and the text colour for a shape given no paint at all.
#include <cmath>
#include "gool/brush.h"
#include "html/svg/svg_paint.h"
#include "svg_doc_fixture.h"
#include "tool/value.h"

namespace svg_paint_test {

namespace {

using svg_test::svg_doc;

const gool::linear_brush* linear(const tool::handle<gool::brush>& b) {
    return b && b->type() == gool::brush::LINEAR ? static_cast<const gool::linear_brush*>(b.get()) : nullptr;
}
gool::argb solid(const tool::handle<gool::brush>& b) {
    return b && b->type() == gool::brush::SOLID ? static_cast<const gool::solid_brush*>(b.get())->color : 0xDEADBEEF;
}

const char gradients[] =
    "<linearGradient id=g><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></linearGradient>"
    "<linearGradient id=back x1=100% x2=0%><stop offset=0 stop-color=red /></linearGradient>"
    "<linearGradient id=user gradientUnits=USERSPACEONUSE x2=50><stop offset=0 stop-color=red /></linearGradient>"
    "<linearGradient id=near gradientUnits=userSpace x2=0.5><stop offset=0 stop-color=red /></linearGradient>"
    "<linearGradient id=ref xlink:href=#g><stop offset=0.5 stop-color=lime /></linearGradient>"
    "<linearGradient id=skew style='transform: skew(45deg, 0deg)'><stop offset=0 stop-color=red /></linearGradient>";

TEST_F(svg_doc, linear_gradients_over_the_bounds_or_user_space) {
    load(std::string("<svg width=200 height=100><defs>") + gradients +
         "</defs>"
         "<rect id=a x=10 y=10 width=100 height=50 fill=url(#g) stroke=none />"
         "<rect id=b x=10 y=10 width=100 height=50 fill=url(#back) stroke=none />"
         "<rect id=c x=10 y=10 width=100 height=50 fill=url(#user) stroke=none />"
         "<rect id=d x=10 y=10 width=100 height=50 fill=url(#near) stroke=none />"
         "<rect id=e x=10 y=10 width=100 height=50 fill=url(#ref) stroke=none />"
         "<rect id=f x=0 y=0 width=100 height=100 fill=url(#skew) stroke=none /></svg>");
    // The bounds grow by the stroke width held before (1).
    const gool::linear_brush* a = linear(data(u"a").fill);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->start_point(), gool::pointf(9, 9));
    EXPECT_EQ(a->offset(), gool::pointf(102, 0));
    ASSERT_EQ(a->get_stops().length, 2u);
    EXPECT_EQ(a->get_stops()[0].color, 0xFFFF0000u);
    EXPECT_EQ(a->get_stops()[1].color, 0xFF0000FFu);

    const gool::linear_brush* b = linear(data(u"b").fill);
    EXPECT_EQ(b->start_point(), gool::pointf(111, 9)); // right to left
    EXPECT_EQ(b->offset(), gool::pointf(-102, 0));

    EXPECT_EQ(linear(data(u"c").fill)->start_point(), gool::pointf(0, 0));
    EXPECT_EQ(linear(data(u"c").fill)->offset(), gool::pointf(50, 0));
    // Not the user-space keyword: a fraction of the bounds.
    EXPECT_EQ(linear(data(u"d").fill)->offset(), gool::pointf(51, 0));

    const gool::linear_brush* e = linear(data(u"e").fill);
    ASSERT_EQ(e->get_stops().length, 2u); // only the referenced stops
    EXPECT_EQ(e->get_stops()[1].color, 0xFF0000FFu);

    // Under a skew the lines of equal colour are the images of the vertical
    // ones, which run along (1, 1): the vector stays perpendicular to them.
    const gool::linear_brush* f = linear(data(u"f").fill);
    ASSERT_TRUE(f);
    gool::pointf vec = f->offset();
    // A point moved along a skewed vertical line, (1, 1), gains no colour.
    EXPECT_NEAR(vec.x * 1 + vec.y * 1, 0, 0.01) << vec.x << "," << vec.y;
}

TEST_F(svg_doc, stop_offsets_and_opacities) {
    load("<svg width=10 height=10><linearGradient id=g>"
         "<stop offset=50% stop-color=red /><stop offset=1.5 /><stop offset=-2 /><stop />"
         "<stop offset=0 stop-color=red stop-opacity=0.502 /></linearGradient></svg>");
    tool::array<html::svg_color_stop> stops;
    EXPECT_TRUE(html::gather_gradient_stops(v, stops, *el(u"g")));
    ASSERT_EQ(stops.size(), 5);
    EXPECT_FLOAT_EQ(stops[0].offset, 0.5f);
    EXPECT_FLOAT_EQ(stops[1].offset, 1);
    EXPECT_FLOAT_EQ(stops[2].offset, 0);
    EXPECT_TRUE(std::isinf(stops[3].offset));
    EXPECT_EQ(stops[4].color >> 24, 127u); // (255 × 128) >> 8
    EXPECT_EQ(html::inherit_opacity(255, 128), 127u);
}

TEST_F(svg_doc, colours_strokes_and_the_text_colour_fallback) {
    load("<svg width=100 height=100 style='color: rgb(0, 128, 0)'>"
         "<rect id=bare width=10 height=10 />"
         "<rect id=none width=10 height=10 fill=none />"
         "<rect id=both-none width=10 height=10 fill=none stroke=none />"
         "<rect id=half width=10 height=10 fill=red fill-opacity=0.502 />"
         "<rect id=stroked width=10 height=10 stroke=blue stroke-dasharray='5 3 2' stroke-width=3 />"
         "<rect id=plain-stroke width=10 height=10 stroke=blue />"
         "<rect id=grad width=10 height=10 fill=url(#missing) fill-opacity=0.5 /></svg>");
    EXPECT_EQ(solid(data(u"bare").fill), 0xFF008000u);
    EXPECT_FALSE(data(u"none").fill);
    EXPECT_FALSE(data(u"both-none").fill);
    EXPECT_FALSE(data(u"both-none").stroke);
    EXPECT_EQ(solid(data(u"half").fill) >> 24, 127u);

    html::block_svg_element::layout_data& s = data(u"stroked");
    EXPECT_EQ(solid(s.stroke), 0xFF0000FFu);
    EXPECT_FALSE(s.fill); // a stroke is paint: no fallback
    EXPECT_FLOAT_EQ(s.stroke_width, 3);
    ASSERT_EQ(s.dash_array.size(), 4);
    EXPECT_FLOAT_EQ(s.dash_array[3], 2);
    html::block_svg_element::layout_data& p = data(u"plain-stroke");
    EXPECT_FLOAT_EQ(p.stroke_width, 1);
    EXPECT_FLOAT_EQ(p.miter_limit, 4);
    EXPECT_TRUE(p.dash_array.is_empty());
    // A name of no gradient gives no brush; the opacity does not touch it.
    EXPECT_FALSE(data(u"grad").fill);
}

TEST(svg_paint, comma_separated_lengths_from_arrays_only) {
    tool::array<float> out;
    out.push(7);
    EXPECT_TRUE(html::parse_comma_separated_lengths(tool::value(3), out));
    EXPECT_EQ(out.size(), 1);
    tool::value items[] = {tool::value(5), tool::value(2.5)};
    EXPECT_TRUE(html::parse_comma_separated_lengths(tool::value::make_array(tool::slice<tool::value>(items, 2)), out));
    ASSERT_EQ(out.size(), 2);
    EXPECT_FLOAT_EQ(out[1], 2.5f);
}

} // namespace

} // namespace svg_paint_test
