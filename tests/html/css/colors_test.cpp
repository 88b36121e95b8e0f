/*
 * Colour values are resolved, converted, blended, printed and read back here, and the results
 * compared with fixed text or packed numbers. For the function table, text is parsed to a value,
 * resolved against a throwaway element's context, and dumped. The dump shows a colour as the hex
 * of one word holding inverted alpha, blue, green and red from the top byte down, with leading
 * zeros dropped. The later tests mostly call the context, the blend and the text conversions
 * directly.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/style.h"
#include "html/css/value_parser.h"
#include "html/dom/element.h"
#include "html/css/value_dump.h"

using html_test::dump;
using html_test::parsed;
using V = tool::value;

namespace {

// The style may be null, and then a call that depends on the style has nothing to read.
std::string resolved(const V& call, const html::style* st = nullptr) {
    tool::handle<html::element> el = new html::element(0);
    html::element_context ctx(nullptr, el, st);
    return dump(html::resolve_color_function(ctx, call));
}

std::string resolved(const char16_t* text, const html::style* st = nullptr) {
    return resolved(parsed(text), st);
}

const V current_color = V::make_function(tool::ustring(u"currentcolor"));

} // namespace

TEST(colors, functions) {
    // Opaque red is "c:ff" because its inverted alpha is 0; with alpha 0 the top byte becomes ff.
    // A fractional channel is truncated: 0.5 * 255 = 127.5 gives 7f. An angle wraps, so rotating
    // red by 400deg is 40deg, and green becomes 255 * 40 / 60 = 170, or aa. A "-" marks a result
    // that is no colour, unlike the cases where the call itself comes back.
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"rgba(255,0,0,1)", "c:ff"},
        {u"rgba(255,0,0,0)", "c:ff0000ff"},
        {u"rgb(255,0,0)", "c:ff"},
        {u"rgb(0.5,0.5,0.5)", "c:7f7f7f"},
        {u"rgb(50%,0,0)", "c:7f"},
        {u"rgb(0 0 255 / 0.5)", "c:80ff0000"},
        {u"rgb(1,2)", "rgb(1,2)"},     // too few: the call comes back
        {u"rgb(a,0,0)", "rgb(a,0,0)"}, // unreadable: the call comes back
        {u"hsl(0, 100%, 50%)", "c:ff"},
        {u"hsl(0, 1, 50%)", "c:808080"}, // an integer saturation reads as 0
        {u"hsl(0.5turn, 100%, 50%, 0)", "c:ffffff00"},
        {u"hsl(0, 100%)", "-"},
        {u"hsv(120, 100%, 100%)", "c:ff00"},
        {u"color(--x)", "-"},
        {u"color(--x, red)", "c:ff"},
        {u"tint(rgb(255,0,0), 50%)", "c:7f7fff"},
        {u"morph(rgb(255,0,0), hue: 0.5)", "c:ffff00"},
        {u"morph(rgb(255,0,0), rotate: 400deg)", "c:aaff"},
        {u"morph(rgb(0,0,0), rgb(200,100,40), mix: 0.25)", "c:a1932"},
        {u"morph(rgb(0,0,0), mix: 0.25)", "-"},
        {u"morph(rgb(255,0,0), opacify: -0.5)", "c:7f0000ff"},
        {u"morph(rgb(255,0,0), opacity: -3.0)", "c:ff0000ff"},
        {u"morph(rgb(255,0,0), opacify: 9)", "c:ff"},
        {u"morph(rgb(255,0,0), shrink: 1)", "-"},
        {u"morph(rgb(100,100,100), grayscale: 1, lighten: 0.0)", "c:646464"},
        {u"morph(1, hue: 0)", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolved(c.in), c.out) << html_test::utf8_of(tool::wchars(c.in));
}

TEST(colors, current_color_reads_the_style) {
    EXPECT_EQ(resolved(current_color), "currentcolor()"); // no style: the call comes back
    html::style st;
    // A style whose colour is unset gives no colour, which differs from having no style.
    EXPECT_EQ(resolved(current_color, &st), "-");
    st.color = gool::color_v::literal(1, 2, 3);
    EXPECT_EQ(resolved(current_color, &st), "c:30201");
}

TEST(colors, context_conversions) {
    tool::handle<html::element> el = new html::element(0);
    html::element_context ctx(nullptr, el);
    // The packed form returned here has ordinary alpha on top, then red, green and blue, unlike
    // the dumped word.
    EXPECT_EQ(ctx.color_value(parsed(u"rgb(255,0,0)")), 0xFFFF0000u);
    EXPECT_EQ(ctx.color_value(parsed(u"length(1)")), gool::color_v().to_argb());
    EXPECT_EQ(ctx.length_value(parsed(u"12px")).to_string(), tool::ustring(u"12px"));
    // An unresolved variable without a fallback leaves the length undefined; with one, the
    // fallback is used.
    EXPECT_TRUE(ctx.length_value(parsed(u"length(--w)")).is_undefined());
    EXPECT_EQ(ctx.length_value(parsed(u"length(--w, 3px)")).to_string(), tool::ustring(u"3px"));
    EXPECT_TRUE(html::is_color_value(parsed(u"tint(red)")));
    // The function name is matched with its case, so "Rgb" is not recognised.
    EXPECT_FALSE(html::is_color_value(parsed(u"Rgb(1,2,3)")));
}

TEST(colors, morph_between_alphas) {
    // A quarter of the way from black, 200, 100 and 40 become 50, 25 and 10, which is 32190A in
    // hex.
    EXPECT_EQ(gool::morph(0xFF000000, 0xFFC86428, 0.25), 0xFF32190Au);
    EXPECT_EQ(gool::morph(0x80FF0000, 0x00FF0000, 0.5), 0x40FF0000u); // one colour: alpha alone
    EXPECT_EQ(gool::morph(0x02FF0000, 0x000000FF, 0.6), 0u);          // the new alpha is 0
    // The fully transparent end adds no blue: alpha falls to 127 while the red stays at full
    // strength.
    EXPECT_EQ(gool::morph(0xFFFF0000, 0x000000FF, 0.5), 0x7FFF0000u);
}

TEST(colors, text) {
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"none", "transparent"},
        {u"RED", "rgb(255,0,0)"},
        {u"#ff000080", "rgba(255,0,0,50%)"},
        {u"", ""},
        {u"nonsense", ""},
    };
    for (const auto& c : cases) {
        gool::color_v col;
        html::from_string(col, tool::wchars(c.in));
        EXPECT_EQ(html_test::utf8_of(html::to_string(col).chars()), c.out)
            << html_test::utf8_of(tool::wchars(c.in));
    }
    gool::color_v inherit;
    html::from_string(inherit, tool::wchars(u"inherit"));
    EXPECT_TRUE(inherit.is_inherit());
}

// The same variable is passed throughout, so each check also shows whether the previous content
// was overwritten.
TEST(colors, from_value) {
    gool::color_v c = gool::color_v::literal(1, 1, 1);
    EXPECT_TRUE(gool::color_v::from_value(V(), c));
    EXPECT_TRUE(c.is_undefined());
    EXPECT_TRUE(gool::color_v::from_value(V::make_null(V::NULL_INHERIT), c));
    EXPECT_TRUE(c.is_inherit());
    EXPECT_TRUE(gool::color_v::from_value(
        V::make_color_word(gool::color_v::system(gool::SC_WINDOW).word), c));
    EXPECT_EQ(c.system_id(), unsigned(gool::SC_WINDOW));
    EXPECT_TRUE(gool::color_v::from_value(V::make_function(tool::ustring(u"currentcolor")), c));
    EXPECT_EQ(c.system_id(), unsigned(gool::SC_CURRENTCOLOR));
    // A plain number is refused and the target keeps the colour it had.
    EXPECT_FALSE(gool::color_v::from_value(V(3), c));
    EXPECT_EQ(c.system_id(), unsigned(gool::SC_CURRENTCOLOR));
}
