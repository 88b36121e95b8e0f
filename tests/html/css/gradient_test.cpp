/*
 * Parses gradient functions from text and checks the geometry, the colour stops and the object
 * behaviour that result. Small helpers turn lengths and stop positions into strings, so that a
 * whole result compares in one line. The tests run from parsing, through stop placement and
 * failure, to equality, cloning and morphing between two gradients. Morphing writes into a clone
 * and reads both end states from the originals.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "html/css/gradient.h"
#include "html/css/value_dump.h"
#include "html/fake_view.h"
#include "html/paint/property_ctx.h"

namespace gradient_test {

using html_test::parsed;
using V = tool::value;

namespace {

// An undefined length prints as "-", which keeps "not given" distinct from a real zero such as
// "0%".
std::string text_of(const html::size_v& s) { return s.is_defined() ? tool::string(s.to_string()).c_str() : "-"; }

// Positions are fractions of the gradient line. Printing with %g rounds them to six significant
// digits, so a computed 0.45 compares as text without a tolerance.
std::string stops_of(const html::gradient& g) {
    std::string s;
    char buf[32];
    for (const html::gradient_stop& st : g.stops) {
        std::snprintf(buf, sizeof buf, "%s%g", s.empty() ? "" : " ", st.position);
        s += buf;
    }
    return s;
}

// The handle starts empty and EXPECT does not stop the test, so after a failed parse the caller
// receives whatever the handle then holds.
tool::value_handle<html::gradient> gradient_of(const char16_t* text) {
    tool::value_handle<html::gradient> g;
    EXPECT_TRUE(html::background_gradient(g, parsed(text))) << tool::string(tool::wchars(text)).c_str();
    return g;
}

// The cast is unchecked: call it only where the text or an earlier kind() check makes the gradient
// linear. The same goes for radial() and radial gradients.
const html::linear_gradient& linear(const tool::value_handle<html::gradient>& g) {
    return static_cast<const html::linear_gradient&>(*g);
}
const html::radial_gradient& radial(const tool::value_handle<html::gradient>& g) {
    return static_cast<const html::radial_gradient&>(*g);
}

} // namespace

TEST(gradient, linear_geometry) {
    // "to right" is stored as its opposite edge, the start at 0% 50%. The end stays undefined, and
    // an infinite angle means that none was given.
    auto g = gradient_of(u"linear-gradient(to right, red, blue)");
    ASSERT_EQ(g->kind(), html::gradient::LINEAR);
    EXPECT_EQ(text_of(linear(g).start.x), "0%");
    EXPECT_EQ(text_of(linear(g).start.y), "50%");
    EXPECT_EQ(text_of(linear(g).end.x), "-");
    EXPECT_TRUE(std::isinf(linear(g).angle));
    EXPECT_EQ(stops_of(*g), "0 1");
    EXPECT_EQ(g->stops[0].color, gool::color_v::literal(255, 0, 0));

    // With an angle neither point is filled in; 45deg is kept in radians, 45 * pi / 180 =
    // 0.785398.
    g = gradient_of(u"linear-gradient(45deg, red, blue)");
    EXPECT_NEAR(linear(g).angle, 0.785398, 1e-5);
    EXPECT_EQ(text_of(linear(g).start.x), "-");
    EXPECT_EQ(text_of(linear(g).end.y), "-");

    // Both points: a start at the left edge, an end at a length; "top" first
    // sends the length after it to x.
    g = gradient_of(u"linear-gradient(left, top 10px, red, blue)");
    EXPECT_EQ(text_of(linear(g).start.x) + " " + text_of(linear(g).start.y), "0% 50%");
    EXPECT_EQ(text_of(linear(g).end.x) + " " + text_of(linear(g).end.y), "10px 0%");
}

TEST(gradient, stop_positions_are_fixed_up) {
    // A missing first position becomes 0 and a missing last one 1. A position below its
    // predecessor is raised to it, so 50%, 20% gives 0.5 0.5. Gaps are divided evenly: between 10%
    // and 70% two open stops are (0.7 - 0.1) / 3 = 0.2 apart, at 0.3 and 0.5.
    static const struct {
        const char16_t* in;
        const char* stops;
    } cases[] = {
        {u"linear-gradient(left, red, blue 30%, green)", "0 0.3 1"},
        {u"linear-gradient(left, red 50%, blue 20%)", "0.5 0.5"},
        {u"linear-gradient(left, red, green, blue)", "0 0.5 1"},
        {u"linear-gradient(left, red 10%, lime, aqua, blue 70%, black)", "0.1 0.3 0.5 0.7 1"},
        {u"linear-gradient(left, red, lime, blue 90%)", "0 0.45 0.9"},
    };
    for (const auto& c : cases) {
        auto g = gradient_of(c.in);
        EXPECT_EQ(stops_of(*g), c.stops) << tool::string(tool::wchars(c.in)).c_str();
    }
}

TEST(gradient, radial_shapes) {
    // One radius fills both axes, and a given radius makes the shape EXPLICIT even though the word
    // was "circle".
    auto g = gradient_of(u"radial-gradient(circle 20px at 10px 10px, red, blue)");
    ASSERT_EQ(g->kind(), html::gradient::RADIAL);
    EXPECT_EQ(radial(g).shape, html::radial_gradient::EXPLICIT);
    EXPECT_EQ(text_of(radial(g).radius.x) + " " + text_of(radial(g).radius.y), "20px 20px");
    EXPECT_EQ(text_of(radial(g).center.x) + " " + text_of(radial(g).center.y), "10px 10px");
    EXPECT_EQ(stops_of(*g), "0 1");

    // "cover" is read as another name for the farthest corner.
    g = gradient_of(u"radial-gradient(ellipse cover, red, blue)");
    EXPECT_EQ(radial(g).shape, html::radial_gradient::ELLIPSE);
    EXPECT_EQ(radial(g).size, html::radial_gradient::FARTHEST_CORNER);

    g = gradient_of(u"radial-gradient(circle closest-side, red, blue)");
    EXPECT_EQ(radial(g).shape, html::radial_gradient::CIRCLE);
    EXPECT_EQ(radial(g).size, html::radial_gradient::CLOSEST_SIDE);

    // The older form: a centre, then the shape and size keywords.
    g = gradient_of(u"radial-gradient(center, circle farthest-side, red, blue)");
    EXPECT_EQ(text_of(radial(g).center.x), "50%");
    EXPECT_EQ(radial(g).shape, html::radial_gradient::CIRCLE);
    EXPECT_EQ(radial(g).size, html::radial_gradient::FARTHEST_SIDE);
}

TEST(gradient, a_shape_word_alone_takes_the_farthest_corner) {
    // The last row puts a centre before the shape word; the first two give none and must end at
    // the same 50% 50%.
    struct {
        const char16_t* in;
        html::radial_gradient::SHAPE shape;
        const char* stops;
    } cases[] = {
        {u"radial-gradient(circle, red, blue)", html::radial_gradient::CIRCLE, "0 1"},
        {u"radial-gradient(ellipse, red, green, blue)", html::radial_gradient::ELLIPSE, "0 0.5 1"},
        {u"radial-gradient(50% 50%, circle, red, blue)", html::radial_gradient::CIRCLE, "0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tool::string(tool::wchars(c.in)).c_str());
        auto g = gradient_of(c.in);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->kind(), html::gradient::RADIAL);
        EXPECT_EQ(radial(g).shape, c.shape);
        EXPECT_EQ(radial(g).size, html::radial_gradient::FARTHEST_CORNER);
        EXPECT_EQ(stops_of(*g), c.stops);
        EXPECT_EQ(text_of(radial(g).center.x) + " " + text_of(radial(g).center.y), "50% 50%");
    }
    // Another word alone is still no shape.
    tool::value_handle<html::gradient> none;
    EXPECT_FALSE(html::background_gradient(none, parsed(u"radial-gradient(square, red, blue)")));
}

TEST(gradient, failures_leave_the_handle_as_it_was) {
    tool::value_handle<html::gradient> g = gradient_of(u"linear-gradient(left, red, blue)");
    // Comparing addresses shows that a failed parse neither clears nor replaces the gradient,
    // unlike shadow_style, which empties its handle.
    html::gradient* before = g.get();
    static const char16_t* const bad[] = {
        u"linear-gradient(left, red 10px, blue)", // a stop position must be a percentage
        u"linear-gradient(red, blue)",            // two parameters are not enough
        u"linear-gradient(left, red, 3)",
        u"conic-gradient(left, red, blue)",
        u"10px",
    };
    for (const char16_t* text : bad) {
        EXPECT_FALSE(html::background_gradient(g, parsed(text))) << tool::string(tool::wchars(text)).c_str();
        EXPECT_EQ(g.get(), before);
    }
    // none is one shared object.
    tool::value_handle<html::gradient> a, b;
    EXPECT_TRUE(html::background_gradient(a, V::make_null(V::NULL_NONE)));
    EXPECT_TRUE(html::background_gradient(b, V::make_null(V::NULL_NONE)));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->kind(), html::gradient::NONE);
    // The shared none object turns back into an undefined value, not into the null that it was
    // read from.
    EXPECT_TRUE(a->to_value().is_undefined());
}

TEST(gradient, equality_hash_and_copies) {
    auto a = gradient_of(u"linear-gradient(to right, red, blue 40%)");
    auto b = gradient_of(u"linear-gradient(to right, red, blue 40%)");
    // Differs from a only in the position of the last stop, which is enough to be unequal but not
    // to be incompatible.
    auto c = gradient_of(u"linear-gradient(to right, red, blue 60%)");
    auto r = gradient_of(u"radial-gradient(circle 20px at 10px 10px, red, blue)");
    EXPECT_TRUE(a.is_identical(b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->equal(*c));
    EXPECT_TRUE(a->not_equal(*c));
    EXPECT_TRUE(a->is_compatible(*c)); // same geometry, as many stops
    EXPECT_FALSE(a->is_compatible(*r));

    // A separate object that must still compare equal and hash alike.
    tool::handle<html::gradient> copy = r->clone();
    EXPECT_NE(copy.get(), r.get());
    EXPECT_TRUE(copy->equal(*r));
    EXPECT_EQ(copy->hash(), r->hash());
    EXPECT_EQ(html_test::dump(r->to_value()), "radial-gradient()");

    EXPECT_FALSE(a->is_transparent());
    // One transparent stop among opaque ones is enough.
    EXPECT_TRUE(gradient_of(u"linear-gradient(left, red, transparent)")->is_transparent());
}

TEST(gradient, readers_of_the_parts) {
    html::length_point pt;
    // f is only a wrapper: nth_element(0) takes its first parameter, which is what the reader is
    // given. Three lengths are too many for a point, and "to" accepts one side here, not two.
    EXPECT_FALSE(html::parse_gradient_position(parsed(u"f(1px 2px 3px)").nth_element(0), pt));
    EXPECT_FALSE(html::parse_gradient_position(parsed(u"f(to top left)").nth_element(0), pt));
    pt = {};
    EXPECT_TRUE(html::parse_gradient_position(parsed(u"f(to bottom)").nth_element(0), pt));
    // "to bottom" yields the starting point, so it is the top edge that comes back.
    EXPECT_EQ(text_of(pt.x) + " " + text_of(pt.y), "50% 0%");

    tool::float_v angle;
    html::size_v len;
    // The angle has to come before the length; the reverse order is refused below. 90deg is pi / 2
    // = 1.570796.
    EXPECT_TRUE(html::parse_angled_gradient(parsed(u"f(90deg 10px)").nth_element(0), angle, len));
    EXPECT_NEAR(angle.raw(), 1.570796, 1e-5);
    EXPECT_EQ(text_of(len), "10px");
    EXPECT_FALSE(html::parse_angled_gradient(parsed(u"f(10px 90deg)").nth_element(0), angle, len));
}

TEST(gradient, transitions_move_stops_and_geometry) {
    html_test::fake_view v;
    auto a = gradient_of(u"linear-gradient(10px 0px, 30deg, red 20%, blue 60%)");
    auto b = gradient_of(u"linear-gradient(30px 0px, 90deg, blue 40%, red 100%)");
    ASSERT_TRUE(a->is_compatible(*b));
    tool::handle<html::gradient> mid = a->clone();
    mid->morph(v, nullptr, *a, *b, 0.5);
    // Halfway, each position is the mean of its pair: 20% and 40% give 0.3, 60% and 100% give 0.8.
    // Red to blue gives 127.5 per channel, stored as 127.
    EXPECT_EQ(stops_of(*mid), "0.3 0.8");
    EXPECT_EQ(mid->stops[0].color, gool::color_v::literal(127, 0, 127));
    auto& lg = static_cast<const html::linear_gradient&>(*mid);
    EXPECT_EQ(text_of(lg.start.x), "20px");
    EXPECT_NEAR(lg.angle, 1.047198, 1e-5); // 60deg

    // Without an angle at the start there is none in between; stops without
    // a position at the start keep the fixed-up ones.
    auto c = gradient_of(u"radial-gradient(circle 10px at 0px 0px, red, blue)");
    auto d = gradient_of(u"radial-gradient(circle 30px at 20px 0px, red, blue)");
    tool::handle<html::gradient> rm = c->clone();
    // A quarter of the way: the radius is 10 + 0.25 * 20 = 15 and the centre 0 + 0.25 * 20 = 5.
    rm->morph(v, nullptr, *c, *d, 0.25);
    auto& rg = static_cast<const html::radial_gradient&>(*rm);
    EXPECT_EQ(text_of(rg.radius.x) + " " + text_of(rg.center.x), "15px 5px");
    EXPECT_EQ(stops_of(*rm), "0 1");

    // Stop colours mix as painting mixes colours: against a stop that the
    // shorter list lacks there is no colour in between.
    auto e = gradient_of(u"linear-gradient(0px 0px, 0deg, red 0%, rgba(0,0,255,0.5) 50%, lime 100%)");
    auto f = gradient_of(u"linear-gradient(0px 0px, 0deg, blue 0%, red 100%)");
    tool::handle<html::gradient> em = e->clone();
    em->morph(v, nullptr, *e, *f, 0.5);
    for (int i = 0; i < 3; ++i) {
        // The second list has two stops, so the third is paired with an undefined colour and must
        // come out undefined itself.
        gool::color_v to = i < f->stops.size() ? f->stops[i].color : gool::color_v();
        // The expected colour is computed by morph_color, so this checks that both agree and not a
        // fixed result.
        EXPECT_EQ(em->stops[i].color, html::morph_color(v, nullptr, e->stops[i].color, to, 0.5)) << i;
    }
    EXPECT_TRUE(em->stops[2].color.is_undefined());
}

} // namespace gradient_test
