/*
 * Checks the conversion of CSS lengths to pixels, and the size operations built on it: resolving
 * font sizes, springs and morphing. Each test sets up a fake view with its density, client size or
 * font, builds elements with styles where they matter, and reads the result for one axis at a
 * time. Sizes hold their number in thousandths of the unit, so 10000 with PX is 10px. Changes to
 * the view or a style apply to the conversions that follow, so the checks depend on their order.
 */
#include <gtest/gtest.h>
#include "gool/font.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/layout/layout_data.h"
#include "html/dom/document.h"
#include "../fake_view.h"

using namespace html_test;
using html::size_v;
using V = tool::value;

namespace {

// A font whose "0" is 7 pixels wide.
struct fake_font : gool::font {
    bool has_glyph_for(unsigned) const override { return true; }
    unsigned glyph_index(unsigned c) const override { return c; }
    bool glyph_metrics(unsigned short, float, float& w, float& h) const override {
        // Counts the calls so that a test can see whether the width is remembered.
        ++measured;
        w = 7, h = 10;
        return true;
    }
    // Mutable because glyph_metrics is const but still has to count.
    mutable int measured = 0;
};

// An element whose calc() expressions all answer 42 and record the axis.
struct calc_element : html::element {
    calc_element() : element(html::tag::DIV) {}
    tool::value eval_calc(tool::eval::conduit*, bool horizontal, html::pixels& conv) override {
        // Keeps the axis of the latest call, which shows that width and height requests reach the
        // expression as different questions.
        last_horizontal = horizontal;
        return tool::value(42);
    }
    bool last_horizontal = false;
};

// Without a second argument the zoom stays undefined, which differs from a zoom of 1: only a
// defined value counts as the element having one.
tool::handle<html::style> style_with(int font_points, float zoom = tool::float_v::undefined_value) {
    tool::handle<html::style> s(new html::style());
    // The size is stored in points because font-relative units can be worked out only from a font
    // size in points.
    s->font_size = size_v(font_points * 1000, size_v::PT);
    s->zoom = tool::float_v(zoom);
    return s;
}

float width(fake_view& v, html::element* e, size_v len, gool::sizei box = {}) {
    return html::pixels(v, e, len, box).width_f();
}
float height(fake_view& v, html::element* e, size_v len, gool::sizei box = {}) {
    return html::pixels(v, e, len, box).height_f();
}

} // namespace

TEST(pixels, units_against_the_view_and_box) {
    fake_view v;
    // 192 pixels per inch is twice the CSS base of 96, so 10px gives 20 and 72pt, one inch, gives
    // 192.
    v.pixels_per_inch(gool::sizei(192, 192));
    eh parent = el(tag::DIV, {el(tag::P)});
    html::element* e = parent->first_element();
    EXPECT_FLOAT_EQ(width(v, e, size_v(10000, size_v::PX)), 20);
    EXPECT_FLOAT_EQ(width(v, e, size_v(10000, size_v::PPX)), 10); // device pixels never scale
    EXPECT_FLOAT_EQ(width(v, e, size_v(10000, size_v::DIP)), 20);
    EXPECT_FLOAT_EQ(width(v, e, size_v(72000, size_v::PT)), 192);
    // With this switch off, px is treated as a device pixel and no longer follows the density.
    v.px_dip = false;
    EXPECT_FLOAT_EQ(width(v, e, size_v(10000, size_v::PX)), 10);
    EXPECT_FLOAT_EQ(width(v, e, size_v(V::MEDIUM, size_v::KEYWORD)), 4);
    // "auto" has no length of its own and converts to 0.
    EXPECT_FLOAT_EQ(width(v, e, size_v(V::AUTO, size_v::KEYWORD)), 0);
    EXPECT_FLOAT_EQ(width(v, e, size_v(V::SYSTEM_BORDER_WIDTH, size_v::KEYWORD)), 10);
    EXPECT_FLOAT_EQ(width(v, e, size_v(1000000, size_v::CM)), 75590.55f); // 1000cm fits
}

TEST(pixels, percentages_of_the_box_or_the_screen) {
    fake_view v;
    v.workarea = gool::geom::rect_t<int>(0, 0, 1000, 600);
    // The parent element has no parent itself, and the child has one. That difference decides what
    // a percentage of an empty box refers to.
    eh parent = el(tag::DIV, {el(tag::P)});
    html::element* child = parent->first_element();
    size_v half(50000, size_v::PR);
    EXPECT_FLOAT_EQ(width(v, child, half, gool::sizei(300, 80)), 150);
    EXPECT_FLOAT_EQ(height(v, child, half, gool::sizei(300, 80)), 40);
    // An empty box: nothing inside a parent, the work area without one.
    EXPECT_FLOAT_EQ(width(v, child, half), 0);
    EXPECT_FLOAT_EQ(width(v, parent, half), 500);
    EXPECT_FLOAT_EQ(height(v, parent, half), 300);
    EXPECT_FLOAT_EQ(width(v, nullptr, half), 500);
    // Background positions place the image inside the area.
    EXPECT_FLOAT_EQ(html::image_position_pixels(v, child, size_v(100000, size_v::PR),
                                                gool::sizei(300, 80), gool::sizei(100, 20))
                        .width_f(),
                    200);
}

TEST(pixels, font_relative_units_and_zoom) {
    fake_view v;
    eh parent = el(tag::DIV, {el(tag::P)});
    html::element* child = parent->first_element();
    child->style = style_with(12);
    // 12pt is 16 pixels at 96 per inch, so 2em is 32. An ex counts as half an em, which makes 2ex
    // 16.
    EXPECT_FLOAT_EQ(width(v, child, size_v(2000, size_v::EM)), 32);
    EXPECT_FLOAT_EQ(width(v, child, size_v(2000, size_v::EX)), 16);
    // Without an element there is no font size to multiply, so the result is 0.
    EXPECT_FLOAT_EQ(width(v, nullptr, size_v(2000, size_v::EM)), 0);
    // A font size never resolved to points gives nothing.
    child->style->font_size = size_v(12000, size_v::PX);
    EXPECT_FLOAT_EQ(width(v, child, size_v(2000, size_v::EM)), 0);
    // Zoom: an element with a zoom inside a parent with one scales by the parent's.
    child->style = style_with(12, 1);
    parent->style = style_with(12, 2);
    // The unzoomed 32 is doubled by the parent's zoom of 2, and 10px becomes 20 in the same way.
    // Device pixels stay at 10.
    EXPECT_FLOAT_EQ(width(v, child, size_v(2000, size_v::EM)), 64);
    EXPECT_FLOAT_EQ(width(v, child, size_v(10000, size_v::PX)), 20);
    EXPECT_FLOAT_EQ(width(v, child, size_v(10000, size_v::PPX)), 10);
    v.px_dip = false;
    // Once px means device pixels, zoom no longer applies to it either.
    EXPECT_FLOAT_EQ(width(v, child, size_v(10000, size_v::PX)), 10);
}

TEST(pixels, viewport_units_mark_the_view) {
    fake_view v;
    v.client = gool::sizei(800, 400);
    EXPECT_FALSE(v.uses_viewport_units);
    EXPECT_FLOAT_EQ(width(v, nullptr, size_v(10000, size_v::VW)), 80);
    // The conversion itself sets the flag, as a side effect of meeting a viewport unit.
    EXPECT_TRUE(v.uses_viewport_units);
    // The smaller and larger side are picked whatever axis is asked for: 10% of 400 is 40, and 10%
    // of 800 is 80.
    EXPECT_FLOAT_EQ(height(v, nullptr, size_v(10000, size_v::VMIN)), 40);
    EXPECT_FLOAT_EQ(height(v, nullptr, size_v(10000, size_v::VMAX)), 80);
}

TEST(pixels, layout_sizes_calc_and_ch) {
    fake_view v;
    tool::handle<calc_element> e(new calc_element());
    tool::handle<html::layout_data> ld(new html::layout_data());
    ld->width = 200, ld->height = 50, ld->max_content_width = 120,
    ld->min_content_height = html::INHERIT_INT;
    e->layout = ld;
    EXPECT_FLOAT_EQ(width(v, e, size_v(V::MAX_CONTENT, size_v::KEYWORD)), 120);
    // The minimum height was filled with a marker number and not a measurement, and it must come
    // out as 0.
    EXPECT_FLOAT_EQ(height(v, e, size_v(V::MIN_CONTENT, size_v::KEYWORD)), 0);
    EXPECT_FLOAT_EQ(width(v, e, size_v(50000, size_v::PR_WIDTH)), 100);
    // height(50%) uses the element's own height of 50 when the box is empty, giving 25. The next
    // check passes a box 80 high, and half of that is 40.
    EXPECT_FLOAT_EQ(width(v, e, size_v(50000, size_v::PR_HEIGHT)), 25);
    EXPECT_FLOAT_EQ(height(v, e, size_v(50000, size_v::PR_HEIGHT), gool::sizei(0, 80)), 40);
    // A height the style fixes is the base of height(%), not the box's.
    tool::handle<html::style> fixed(html::style::create());
    fixed->height = size_v(30000, size_v::PPX);
    tool::handle<html::style> was = e->style;
    e->style = fixed;
    // Half of the fixed 30 device pixels is 15; the box height of 80 would have given 40.
    EXPECT_FLOAT_EQ(height(v, e, size_v(50000, size_v::PR_HEIGHT), gool::sizei(0, 80)), 15);
    e->style = was;

    tool::handle<tool::eval::conduit> c(new tool::eval::conduit());
    size_v calc;
    calc.set_expression(c);
    EXPECT_FLOAT_EQ(height(v, e, calc), 42);
    EXPECT_FALSE(e->last_horizontal);
    EXPECT_FLOAT_EQ(width(v, e, calc), 42);
    EXPECT_TRUE(e->last_horizontal);

    tool::handle<fake_font> f(new fake_font());
    v.font = f;
    e->style = style_with(12);
    EXPECT_FLOAT_EQ(width(v, e, size_v(2000, size_v::CH)), 14);
    EXPECT_FLOAT_EQ(width(v, e, size_v(3000, size_v::CH)), 21);
    // Two different ch lengths were converted, yet the "0" was measured a single time, so its
    // width is kept between calls.
    EXPECT_EQ(f->measured, 1); // measured once
}

TEST(pixels, dips_and_springs) {
    fake_view v;
    // The axes differ on purpose: 10 device pixels across are 10 / 2 = 5 dips, while 12 down are
    // 12 / 1.5 = 8.
    v.pixels_per_inch(gool::sizei(192, 144));
    EXPECT_FLOAT_EQ(html::dips(v, nullptr, size_v(10000, size_v::PPX), {}).width_f(), 5);
    EXPECT_FLOAT_EQ(html::dips(v, nullptr, size_v(12000, size_v::PPX), {}).height_f(), 8);

    // A percentage fills the pixels and leaves the weight undefined; a spring unit does the
    // reverse. Callers tell the two apart by which field is set.
    size_v::px_spring s = size_v(50000, size_v::PR).pixels_n_spring_w(v, nullptr, 300);
    EXPECT_EQ(s.pixels, 150);
    EXPECT_EQ(s.weight, html::UNDEFINED_INT);
    s = size_v(2500, size_v::SP).pixels_n_spring_h(v, nullptr, 300);
    EXPECT_EQ(s.weight, 2500);
    EXPECT_EQ(s.pixels, html::UNDEFINED_INT);
    EXPECT_EQ(size_v().pixels_n_spring_w(v, nullptr, 300).max, html::UNDEFINED_INT);
}

TEST(size_v, resolve_font_sizes_to_points) {
    fake_view v;
    v.client = gool::sizei(800, 400);
    size_v base(12000, size_v::PT);
    // All rows start from a base of 12pt. 1.5em gives 18pt, and a relative step adds or removes
    // 2pt. 16px is 16 * 72 / 96 = 12pt, and 1vw of an 800 wide client is 8px, or 6pt.
    static const struct {
        int payload;
        unsigned unit;
        int points;
    } cases[] = {
        {1500, size_v::EM, 18000},
        {1000, size_v::EX, 6000},
        {50000, size_v::PR, 6000},
        {1, size_v::REL, 14000},
        {-1, size_v::REL, 10000},
        {V::XX_LARGE, size_v::KEYWORD, 36000},
        {V::INHERIT, size_v::KEYWORD, 12000},
        {16000, size_v::PX, 12000},
        {96000, size_v::PPX, 72000},
        {1000, size_v::IN, 72000},
        {1000, size_v::VW, 6000},
    };
    for (const auto& c : cases) {
        size_v s(c.payload, size_v::unit_type(c.unit));
        s.resolve(v, base);
        EXPECT_EQ(s.unit, size_v::PT) << c.unit;
        EXPECT_EQ(s.number(), c.points) << c.unit;
    }
    // The vw row has marked the view, so resolving a font size has the same side effect as
    // converting a length.
    EXPECT_TRUE(v.uses_viewport_units);
}

TEST(size_v, morph) {
    fake_view v;
    eh e = el(tag::DIV);
    e->style = style_with(12);
    size_v s;
    // Pixels and percentages are not mixed: the result takes the percentage unit and is scaled by
    // progress, so half of 50% is 25%.
    EXPECT_TRUE(s.morph(v, e, size_v(10000, size_v::PX), size_v(50000, size_v::PR), 0.5));
    EXPECT_EQ(s.unit, size_v::PR);
    EXPECT_EQ(s.number(), 25000);
    // The return value tells whether the size changed, so repeating the same step answers false.
    EXPECT_FALSE(
        s.morph(v, e, size_v(10000, size_v::PX), size_v(50000, size_v::PR), 0.5)); // unchanged

    s.morph(v, e, size_v(1000, size_v::SP), size_v(20000, size_v::PX), 0);
    EXPECT_EQ(s.unit, size_v::SP);
    EXPECT_EQ(s.number(), 1000);
    s.morph(v, e, size_v(1000, size_v::SP), size_v(20000, size_v::PX), 1);
    EXPECT_EQ(s.number(), 0);

    // 10px to 2em (24px here): both ends become device pixels.
    s.morph(v, e, size_v(10000, size_v::PX), size_v(1500, size_v::EM), 0.5);
    EXPECT_EQ(s.unit, size_v::PPX);
    // Halfway between 10 and 24 device pixels is 17.
    EXPECT_EQ(s.number(), 17000);
}
