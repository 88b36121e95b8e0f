/*
 * Pins down how colours are parsed, stored, resolved and converted, along with two lookups by
 * name. Text goes through parse_color into a color_v, which is compared either as a resolved ARGB
 * value or as its raw word, where the channels sit in another order. System colours resolve
 * through the replaceable global get_current_system_color, so the test that swaps it has to put
 * the old function back. Symbols live in a table that outlasts a single call, so their ids are
 * compared with each other and not with fixed numbers.
 */
#include <gtest/gtest.h>
#include "gool/color.h"
#include "gool/name.h"

using namespace gool;

namespace {
const argb NONE = 1; // marks "no colour" in the table below; no literal resolves to it
} // namespace

// Alpha comes last in the text but lands in the top byte: #f008 doubles each digit to ff 00 00 88
// and resolves to 0x88FF0000. A fractional alpha is cut, not rounded: 0.5 × 255 = 127.5 gives
// 0x7F. Half grey differs between the two models, 0x80 from hsl and 0x7F from hsv, so one
// conversion cannot replace the other.
TEST(parse_color, forms) {
    static const struct {
        const char* text;
        argb out;
    } cases[] = {
        {"#fff", 0xFFFFFFFF},
        {"#ffffff", 0xFFFFFFFF},
        {"#ff000080", 0x80FF0000},
        {"#f008", 0x88FF0000},
        {"#fffff", NONE},
        {"#1234567", NONE},
        {"#fgf", 0xFFFF0000}, // reading stops at the first channel without a digit
        {"rgb(255, 0, 0)", 0xFFFF0000},
        {"rgb(100%,0,0)", 0xFFFF0000},
        {"rgb(300,-5,0)", 0xFFFF0000}, // clamped; the minus sign is not read
        {"rgb(1,2)", NONE},
        {"rgba(0,0,255,0.5)", 0x7F0000FF},
        {"rgba(0,0,255,50%)", 0x7F0000FF},
        {"rgba(0,0,255, .5e0)", 0x7F0000FF},
        {"rgba(0,0,255)", NONE},
        {"rgba(1,2,3,)", 0xFF010203}, // no number: alpha 1
        {"rgba(1,2,3,1e9)", 0xFF010203},
        {"rgba(1,2,3,-1)", 0x00010203},
        {"hsl(360,100,50)", 0xFFFF0000},
        {"hsl(0,100,50)", 0xFFFF0000},
        {"hsl(60,100,50)", 0xFFFFFF00},
        {"hsl(120,100,25)", 0xFF008000},
        {"hsl(180,100,50)", 0xFF00FFFF},
        {"hsl(240,100,50)", 0xFF0000FF},
        {"hsl(300,100,50)", 0xFFFF00FF},
        {"hsl(0,0,50)", 0xFF808080},
        {"hsv(120,100,100)", 0xFF00FF00},
        {"hsv(400,100,100)", 0xFFFF0000}, // hue clamped to 359.99
        {"hsv(0,0,50)", 0xFF7F7F7F},
        {"RGB(1,2,3)", NONE},
        {"Red", NONE},
        {" red", NONE}, // no trimming
        {"red", 0xFFFF0000},
        {"transparent", 0x00FFFFFF},
        {"mediumpurple", 0xFF9370D8},
        {"palevioletred", 0xFFD87093},
        {"lightgrey", 0xFFD3D3D3},
        {"lightgray", NONE},
        {"rebeccapurple", NONE},
        {"feldspar", 0xFFD19275},
        {"", NONE},
    };
    for (const auto& c : cases) {
        color_v v = parse_color(tool::chars(c.text));
        // A default color_v resolves to 0x00FFFFFF, the same value as "transparent", so the ARGB
        // value cannot show that parsing failed. Rows marked NONE ask is_undefined instead.
        if (c.out == NONE) EXPECT_TRUE(v.is_undefined()) << c.text;
        else EXPECT_EQ(v.to_argb(), c.out) << c.text;
    }
    // Transparency is stored as 255 - alpha.
    EXPECT_EQ(parse_color(tool::chars("#ff000080")).word, 0x7F0000FF);
    // Opaque red has 255 - 255 = 0 in the top byte and its red channel in the lowest one, the
    // reverse of its place in ARGB.
    EXPECT_EQ(parse_color(tool::chars("red")).word, 0x000000FF);
}

TEST(color_names, lookup) {
    color_v c;
    ASSERT_TRUE(find_named_color(tool::chars("currentcolor"), c));
    EXPECT_EQ(c, color_v::system(SC_CURRENTCOLOR));
    ASSERT_TRUE(find_named_color(tool::chars("window-accent-text-color"), c)); // 24 characters
    EXPECT_EQ(c.system_id(), 39u);
    EXPECT_TRUE(find_named_color(tool::chars("tan"), c));
    // A match needs the whole name: neither a prefix of "red" nor a longer word that begins with
    // it is found.
    EXPECT_FALSE(find_named_color(tool::chars("re"), c));
    EXPECT_FALSE(find_named_color(tool::chars("redd"), c));
    // The explicit length makes the zero byte part of the name. A comparison that stops at the
    // terminator would wrongly accept it.
    EXPECT_FALSE(find_named_color(tool::chars("red\0", 4), c));
}

TEST(color_v, resolving_system_colors) {
    // Static because the lambda below captures nothing and could not reach an ordinary local.
    static argb accent = 0;
    auto saved = get_current_system_color;
    // Ids arrive with 0xFF000000 already set. Apart from the accent colour, the id itself comes
    // back as the colour, so a result shows which id was asked for.
    get_current_system_color = [](unsigned id) -> argb {
        return id == (0xFF000000 | SC_WINDOW_ACCENT_COLOR) ? accent : 0xFF000000 | id;
    };
    accent = 0xFFFFFF00; // light: 255 + 0 + 2 × 255 ≥ 512
    EXPECT_EQ(color_v::system(SC_WINDOW_ACCENT_TEXT_COLOR).to_argb(), 0xFF000000u);
    // By the same sum, 0 + 255 + 2 × 0 = 255 is below 512, so the text on it turns white.
    accent = 0xFF0000FF; // dark
    EXPECT_EQ(color_v::system(SC_WINDOW_ACCENT_TEXT_COLOR).to_argb(), 0xFFFFFFFFu);
    EXPECT_EQ(color_v::system(SC_WINDOW_SYSTEM_BACKGROUND).to_argb(), 0x00282828u);
    EXPECT_EQ(color_v::system(SC_WINDOWTEXT).to_argb(), 0xFF000008u); // handed on unchanged
    EXPECT_EQ(color_v::inherit().to_argb(), 0xFF000001u); // the marker is system colour 1
    EXPECT_EQ(color_v().to_argb(), 0x00FFFFFFu);
    // A failed EXPECT does not leave the function, so this line is still reached. An ASSERT above
    // it could leave the replacement in place for later tests.
    get_current_system_color = saved;

    EXPECT_EQ(color_v::literal(1, 2, 3, 4).to_rgb(), rgb(1, 2, 3));
}

TEST(color_models, conversions) {
    hsl red{rgb(255, 0, 0)};
    EXPECT_EQ(red.h, 0);
    EXPECT_FLOAT_EQ(red.s, 1);
    // Half of 255 + 0 is taken as the whole number 127, which puts pure red slightly below a
    // lightness of 0.5.
    EXPECT_FLOAT_EQ(red.l, 127.0f / 255);
    EXPECT_FLOAT_EQ(hsl(rgb(0, 0, 255)).h, 240);
    EXPECT_FLOAT_EQ(hsl(rgb(255, 255, 0)).h, 60); // red wins the tie with green
    EXPECT_FLOAT_EQ(hsl(argb(0x8000FF00)).h, 120);
    // (255 - 200) / (512 - 255 - 200) = 55 / 57.
    EXPECT_FLOAT_EQ(hsl(rgb(255, 200, 200)).s, 55.0f / 57); // light colours divide by 512 - max - min
    EXPECT_EQ(hsl(rgb(9, 9, 9)).s, 0);
    EXPECT_EQ(rgb(hsl(-120, 1, 0.5f)), rgb(0, 0, 255)); // hue taken modulo 360
    EXPECT_EQ(rgb(hsl(0, 1, 0)), rgb(0, 0, 0));

    hsv v;
    v.set(0, 255, 0);
    EXPECT_FLOAT_EQ(v.h, 120);
    EXPECT_FLOAT_EQ(v.s, 1);
    EXPECT_FLOAT_EQ(v.v, 1);
    v.h = 480; // written back reduced
    uint8_t r, g, b;
    v.get(r, g, b);
    EXPECT_FLOAT_EQ(v.h, 120);
    EXPECT_EQ(rgb(r, g, b), rgb(0, 255, 0));
    // With max = 0 the quotient (max - min) / max has no value, so black is given saturation 0.
    v.set(0, 0, 0);
    EXPECT_EQ(v.s, 0);

    EXPECT_EQ(rgb(cmyk{0, 255, 255, 0}), rgb(255, 0, 0));
    EXPECT_EQ(rgb(cmyk{0, 0, 0, 255}), rgb(0, 0, 0));
    EXPECT_EQ(rgb(cmyk{0, 0, 0, 0}), rgb(255, 255, 255));
}

TEST(graphics_caps, exact_names) {
    // Case counts, and a name that does not match answers 0, as the empty one does.
    EXPECT_EQ(graphics_caps(tool::chars("Metal")), 0);
    EXPECT_EQ(graphics_caps(tool::chars("metal")), 7);
    EXPECT_EQ(graphics_caps(tool::chars("software")), 1);
    EXPECT_EQ(graphics_caps(tool::chars("direct2d-warp")), 2);
    EXPECT_EQ(graphics_caps(tool::chars("gpu")), 9);
    EXPECT_EQ(graphics_caps(tool::chars("")), 0);
}

TEST(name, symbols_fold_case_and_keep_the_first_spelling) {
    // The first call decides the stored spelling, so the mixed-case form must come before the
    // other two. A test elsewhere that added the same name in another spelling would break the
    // check on symbol_name.
    unsigned foo = name::symbol("FooTestName");
    EXPECT_EQ(name::symbol(tool::chars("footestname")), foo);
    EXPECT_EQ(name::symbol(tool::string("FOOTESTNAME")), foo);
    EXPECT_EQ(name::symbol_name(foo), "FooTestName");
    // No other symbol may be added between foo and this call, or the ids would not be neighbours.
    unsigned bar = name::symbol("BarTestName");
    EXPECT_EQ(bar, foo + 1); // ids count up in order of first insertion
    // The reserved codes and ids past the last name read as id 0.
    EXPECT_EQ(name::symbol_name(name::undefined), name::symbol_name(0));
    EXPECT_EQ(name::symbol_name(name::special), name::symbol_name(0));
    EXPECT_EQ(name::symbol_name(bar + 1000), name::symbol_name(0));
    // Without this, the comparisons with symbol_name(0) could pass on empty names alone.
    EXPECT_FALSE(name::symbol_name(0).is_empty());
    // The first character alone, under the same reading of ids.
    EXPECT_EQ(name::first_char(foo), 'F');
    EXPECT_EQ(name::first_char(name::symbol("@FirstCharTest")), '@');
    EXPECT_EQ(name::first_char(name::undefined), name::symbol_name(0).chars()[0]);
    EXPECT_EQ(name::first_char(bar + 1000), name::symbol_name(0).chars()[0]);
}
