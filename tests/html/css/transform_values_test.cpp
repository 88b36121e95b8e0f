/*
 * Turns CSS transform text into lists of typed steps and checks what those steps hold, how they
 * morph and print, and what they do to a matrix. Text passes through the value parser in declared,
 * then through parse_transform, and a test casts a step to the type it expects before reading its
 * fields. A refused text gives a null handle, so the reading cases assert the list before they
 * touch its steps. The origin test differs: its parser writes into a style instead of returning a
 * list.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "html/css/style.h"
#include "html/css/transform_values.h"
#include "../fake_view.h"
#include "value_dump.h"

using html_test::declared;
using html::size_v;

namespace {

tool::handle<html::transforms> parse(const char16_t* text) {
    tool::array<tool::value> v = declared(text);
    return html::parse_transform(v.items());
}

std::string printed(const html::transforms* t) { return tool::string(html::transform_style_string(t)).c_str(); }

// The cast is unchecked, so T has to be the type that the parsed function produces. The index has
// to lie inside the list as well, because step() gives a null handle past the end.
template <typename T> const T& step(const html::transforms* t, int i) {
    return static_cast<const T&>(*t->step(i));
}

constexpr float deg = float(M_PI / 180.0);

} // namespace

TEST(transform_values, reading_steps) {
    // No values at all give a null list, while the keyword none gives a real list without steps.
    // Callers can tell the two apart.
    EXPECT_EQ(html::parse_transform({}).get(), nullptr);

    tool::handle<html::transforms> none = parse(u"none");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->steps.size(), 0);

    // A bare number counts as degrees: 45 * pi / 180 = 0.7854. The origin stays undefined unless
    // the text gives one.
    tool::handle<html::transforms> r = parse(u"rotate(45)");
    ASSERT_TRUE(r);
    EXPECT_NEAR(step<html::x_rotation>(r, 0).angle, 0.7854f, 1e-4);
    EXPECT_FALSE(step<html::x_rotation>(r, 0).origin_x.is_defined());

    r = parse(u"rotate(45deg,10px,20px)");
    ASSERT_TRUE(r);
    // Lengths are held in thousandths of their unit, so 10px is stored as 10000.
    EXPECT_EQ(step<html::x_rotation>(r, 0).origin_x, size_v(10000, size_v::PX));
    EXPECT_EQ(step<html::x_rotation>(r, 0).origin_y, size_v(20000, size_v::PX));

    // With one argument, scale and skew use it for both axes.
    tool::handle<html::transforms> s = parse(u"scale(2)");
    ASSERT_TRUE(s);
    EXPECT_EQ(step<html::x_scaling>(s, 0).x, 2.0f);
    EXPECT_EQ(step<html::x_scaling>(s, 0).y, 2.0f);

    tool::handle<html::transforms> k = parse(u"skew(10)");
    ASSERT_TRUE(k);
    EXPECT_NEAR(step<html::x_skew>(k, 0).x, 10 * deg, 1e-6);
    EXPECT_NEAR(step<html::x_skew>(k, 0).y, 10 * deg, 1e-6);
    k = parse(u"skew(red)"); // any other value reads as no angle
    ASSERT_TRUE(k);
    EXPECT_EQ(step<html::x_skew>(k, 0).x, 0.0f);

    tool::handle<html::transforms> t = parse(u"translate(10)");
    ASSERT_TRUE(t);
    EXPECT_EQ(step<html::x_translation>(t, 0).x.unit, size_v::NUMBER);
    // A missing y becomes zero in PX here, not a copy of x as with scale.
    t = parse(u"translate(10px)");
    ASSERT_TRUE(t);
    EXPECT_EQ(step<html::x_translation>(t, 0).y.unit, size_v::PX);
    EXPECT_EQ(step<html::x_translation>(t, 0).y.payload, 0);

    tool::handle<html::transforms> m = parse(u"matrix(1,2,3,4,5,6)");
    ASSERT_TRUE(m);
    const auto& mm = step<html::x_matrix>(m, 0);
    EXPECT_EQ(mm.a + mm.b + mm.c + mm.d + mm.e + mm.f, 21.0f);
}

// One bad part refuses the whole list, even after a good step as in "rotate(10deg) foo". The other
// rows break an argument rule: rotate needs both origin coordinates or neither, matrix needs more
// than three numbers, and skew and translate take no third argument.
TEST(transform_values, invalid_lists_are_null) {
    for (const char16_t* bad : {u"rotate(45deg,10px)", u"scale(2,red)", u"rotate(10deg) foo", u"translate(red)",
                                u"matrix(1,2,3)", u"spin(3)", u"skew(1,2,3)", u"translate(1px,2px,3px)"})
        EXPECT_EQ(parse(bad).get(), nullptr) << html_test::utf8_of(tool::wchars(bad));
}

TEST(transform_values, morphing_and_printing) {
    html_test::fake_view v;
    tool::handle<html::transforms> a = parse(u"scale(1)"), b = parse(u"scale(3)");
    // The morph writes into the list it is called on, so it works on a clone and leaves both ends
    // intact. Halfway from 1 to 3 is 2.
    tool::handle<html::transforms> mid(a->clone());
    mid->morph(v, nullptr, a, b, 0.5f);
    EXPECT_EQ(step<html::x_scaling>(mid, 0).x, 2.0f);
    EXPECT_EQ(step<html::x_scaling>(mid, 0).y, 2.0f);

    tool::handle<html::transforms> m1 = parse(u"matrix(1,0,0,1,5,0)"), m2 = parse(u"matrix(2,0,0,2,0,0)");
    tool::handle<html::transforms> mm(m1->clone());
    // Matrix steps are not blended: at 0.5 the list still equals m1, where a mix would have a =
    // 1.5.
    mm->morph(v, nullptr, m1, m2, 0.5f);
    EXPECT_TRUE(mm->is_identical(m1));
    EXPECT_FALSE(mm->is_identical(m2));
    EXPECT_EQ(printed(m1), "matrix(1,0,0,1,5,0)");

    EXPECT_EQ(printed(parse(u"translate(1px,2px) scale(2,2)")), "translate(1px,2px) scale(2.000000,2.000000)");
    EXPECT_EQ(printed(nullptr), "");

    // Skew prints degrees, so the text reads back as the same angle.
    html::x_skew sk;
    sk.x = sk.y = 0.5f;
    tool::handle<html::transforms> again = parse(tool::ustring(sk.to_string()).c_str());
    ASSERT_TRUE(again);
    EXPECT_NEAR(step<html::x_skew>(again, 0).x, 0.5f, 1e-4);
    // 0.5 radians are 28.648 degrees, so the first nine characters are enough to show the unit.
    EXPECT_EQ(sk.to_string().chars().sub(0, 9), tool::wchars(u"skew(28.6"));
}

TEST(transform_values, steps_change_the_matrix) {
    html_test::fake_view v;
    gool::geom::trans_affine<float> m;
    parse(u"scale(2,3)")->step(0)->apply(v, nullptr, m);
    EXPECT_EQ(m.sx, 2.0f);
    EXPECT_EQ(m.sy, 3.0f);
    gool::geom::trans_affine<float> k;
    // The shear is the tangent of the angle: 45 degrees give 1, not 0.7854.
    parse(u"skew(45deg,0)")->step(0)->apply(v, nullptr, k);
    EXPECT_NEAR(k.shx, 1.0f, 1e-6);
    EXPECT_EQ(k.shy, 0.0f);
    gool::geom::trans_affine<float> t;
    parse(u"matrix(1,0,0,1,5,6)")->step(0)->apply(v, nullptr, t);
    EXPECT_EQ(t.tx, 5.0f);
    EXPECT_EQ(t.ty, 6.0f);
}

TEST(transform_values, origin) {
    tool::handle<html::style> st = html::style::create();
    // Every call writes into the same style, so each check sees what the latest call left there.
    auto origin = [&](const char16_t* text) {
        tool::array<tool::value> v = declared(text);
        html::parse_transform_origin(*st, v.items());
    };
    origin(u"10px 20%");
    EXPECT_EQ(st->transform_origin_x, size_v(10000, size_v::PX));
    EXPECT_EQ(st->transform_origin_y, size_v(20000, size_v::PR));
    origin(u"10px");
    EXPECT_EQ(st->transform_origin_y, size_v(10000, size_v::PX));
    // x held 10px from the call before, so finding it undefined shows that a bad second value
    // clears the origin.
    origin(u"10px red");
    EXPECT_FALSE(st->transform_origin_x.is_defined());
}
