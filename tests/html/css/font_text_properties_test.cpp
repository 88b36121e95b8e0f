/*
 * Feeds font, text and shadow declarations to the fixture's style and checks the raw fields they
 * leave, then calls several readers directly. Declarations written as text go through font(),
 * while values that need an exact type are built by hand and reach the setter through apply().
 * Lengths are compared in thousandths of their unit, and code fields hold INT32_MIN for not set
 * and INT32_MIN + 1 for inherit. Fields persist from one declaration to the next, so fresh()
 * separates cases that must start clean, while others rely on the earlier value to prove a reset.
 */
#include <gtest/gtest.h>
#include "html/css/property_fixture.h"
#include "html/css/font_values.h"
#include "html/css/shadow_def.h"
#include "html/css/shadow_effect.h"

namespace font_text_properties_test {

using html::size_v;
using html_test::declared;
using html_test::utf8;
using V = tool::value;

namespace {

// Property numbers passed to the setter. They have to agree with the numbering it uses, so they
// cannot be changed here alone.
enum : unsigned {
    COLOR = 6,
    FONT = 7,
    FONT_FAMILY = 8,
    FONT_VARIANT = 11,
    FONT_VARIANT_LIGATURES = 12,
    FONT_WEIGHT = 14,
    LETTER_SPACING = 16,
    TEXT_ALIGN = 19,
    TEXT_DECORATION = 20,
    TEXT_DECORATION_LINE = 22,
    TEXT_SHADOW = 27,
    TEXT_WRAP = 30,
    TEXT_SELECTION = 37,
};

// Tags the text as a symbol; without the tag, V(tool::wchars(...)) makes ordinary text. The tests
// below give readers both kinds.
V sym(const char16_t* s) { return V(tool::wchars(s), V::STRING_SYMBOL); }

struct font_text : html_test::property_fixture {};

} // namespace

TEST_F(font_text, font_shorthand) {
    // The two family names arrive as separate values and are stored as one string joined by a
    // comma without a space.
    V list[] = {sym(u"bold"), sym(u"italic"), V::make_length(12000, size_v::PX), sym(u"MyFont"),
                sym(u"sans-serif")};
    EXPECT_TRUE(apply(html::set_font_text_property, FONT, tool::slice<V>(list, 5)));
    EXPECT_EQ(st->font_weight.raw(), 700);
    EXPECT_EQ(st->font_style.raw(), 1);
    EXPECT_EQ(st->font_size.units(), size_v::PX);
    EXPECT_EQ(st->font_size.number(), 12000);
    EXPECT_EQ(utf8(st->font_family), "MyFont,sans-serif");

    fresh();
    EXPECT_TRUE(font(FONT, u"bold italic 12px/1.5 MyFont, sans-serif"))
        << "as a style sheet gives it";
    EXPECT_EQ(utf8(st->font_family), "MyFont,sans-serif");
    EXPECT_EQ(st->line_height.units(), size_v::PR);
    // A unitless line height becomes a percentage: 1.5 is 150%, kept in thousandths as 150000.
    EXPECT_EQ(st->line_height.number(), 150000);

    fresh();
    EXPECT_TRUE(font(FONT, u"Arial"));
    EXPECT_EQ(st->font_size.units(), size_v::DIP) << "a family only: the system font's size";
    EXPECT_EQ(st->font_size.number(), 13000);

    fresh();
    EXPECT_TRUE(font(FONT, u"14px"));
    EXPECT_EQ(utf8(st->font_family), "DejaVu Sans") << "a size only: the system font's family";

    fresh();
    // The first "bold" fills the weight. With that taken, the second falls through to the families
    // and is joined to X.
    EXPECT_TRUE(font(FONT, u"bold bold 12px X"));
    EXPECT_EQ(utf8(st->font_family), "bold,X") << "a second weight is a family name";

    fresh();
    EXPECT_TRUE(font(FONT, u"system-ui"));
    EXPECT_EQ(utf8(st->font_family), "DejaVu Sans");
    EXPECT_EQ(st->font_weight.raw(), 400);
    EXPECT_EQ(st->font_style.raw(), 0);
    EXPECT_EQ(st->font_rendering_mode.raw(), 1);

    // There is no fresh() here, so inherit has to overwrite what system-ui just stored: the weight
    // goes from 400 to INT32_MIN + 1.
    EXPECT_TRUE(font(FONT, u"inherit"));
    EXPECT_EQ(utf8(st->font_family), "inherit");
    EXPECT_TRUE(st->font_size.is_inherit());
    EXPECT_EQ(st->font_weight.raw(), INT32_MIN + 1);
}

TEST_F(font_text, families_are_interned_ignoring_case) {
    EXPECT_TRUE(font(FONT_FAMILY, u"arial, \"Times New Roman\""));
    // Holds on to the stored string so that its buffer address can be compared after the second
    // declaration has replaced the field.
    tool::ustring first = st->font_family;
    EXPECT_EQ(utf8(first), "arial,Times New Roman");
    EXPECT_TRUE(font(FONT_FAMILY, u"Arial, \"times new roman\""));
    EXPECT_EQ(utf8(st->font_family), "arial,Times New Roman") << "the first spelling stored wins";
    EXPECT_EQ(st->font_family.chars().start, first.chars().start) << "one shared string";
    EXPECT_TRUE(font(FONT_FAMILY, u"inherit"));
    EXPECT_EQ(utf8(st->font_family), "inherit");
}

TEST_F(font_text, colors_alignment_spacing_and_lines) {
    EXPECT_TRUE(font(COLOR, u"currentcolor"));
    EXPECT_TRUE(st->color.is_undefined()) << "the inherited colour applies";
    // Leaves a defined colour behind, so that the undefined one after "12px" shows the field being
    // cleared and not merely left alone.
    EXPECT_TRUE(font(COLOR, u"transparent"));
    EXPECT_FALSE(st->color.is_undefined());
    EXPECT_TRUE(font(COLOR, u"12px")) << "a non-colour is still applied";
    EXPECT_TRUE(st->color.is_undefined());

    EXPECT_TRUE(font(TEXT_ALIGN, u"center"));
    EXPECT_EQ(st->text_align.raw(), 2);
    EXPECT_TRUE(font(TEXT_ALIGN, u"12px"));
    EXPECT_EQ(st->text_align.raw(), INT32_MIN) << "reset to not set";
    EXPECT_FALSE(font(TEXT_WRAP, u"normal"));

    EXPECT_TRUE(font(LETTER_SPACING, u"normal"));
    EXPECT_EQ(st->letter_spacing.units(), size_v::PPX);
    EXPECT_EQ(st->letter_spacing.number(), 0);
    // Puts 2px in place first. The capitalised keyword below must leave it there, whereas
    // lower-case "normal" would have stored 0 PPX.
    EXPECT_TRUE(font(LETTER_SPACING, u"2px"));
    V capital[] = {sym(u"Normal")};
    EXPECT_TRUE(apply(html::set_font_text_property, LETTER_SPACING, tool::slice<V>(capital, 1)));
    EXPECT_EQ(st->letter_spacing.units(), size_v::PX)
        << "\"Normal\" goes to the length reader, which refuses it";

    // Words are taken left to right: underline is bit 1, overline bit 2, and none clears the
    // flags. So "none underline" ends as 1 and "underline none" as 0. A flag after inherit
    // replaces it, and inherit after a flag replaces the flag.
    EXPECT_TRUE(font(TEXT_DECORATION_LINE, u"none underline"));
    EXPECT_EQ(st->text_decoration_line.raw(), 1);
    EXPECT_TRUE(font(TEXT_DECORATION_LINE, u"underline none"));
    EXPECT_EQ(st->text_decoration_line.raw(), 0);
    EXPECT_TRUE(font(TEXT_DECORATION_LINE, u"inherit overline"));
    EXPECT_EQ(st->text_decoration_line.raw(), 2);
    EXPECT_TRUE(font(TEXT_DECORATION_LINE, u"overline inherit"));
    EXPECT_TRUE(st->text_decoration_line.is_inherit()) << "inherit is never ORed into flags";

    // A background that no declaration here produces, so a single colour can be seen to leave it
    // untouched.
    st->text_selection_background_color = gool::color_v::literal(1, 2, 3);
    EXPECT_TRUE(font(TEXT_SELECTION, u"red"));
    EXPECT_EQ(st->text_selection_color, gool::color_v::literal(255, 0, 0));
    EXPECT_EQ(st->text_selection_background_color, gool::color_v::literal(1, 2, 3))
        << "one colour: selection only";
    EXPECT_TRUE(font(TEXT_SELECTION, u"red blue"));
    EXPECT_EQ(st->text_selection_background_color, gool::color_v::literal(0, 0, 255));
}

TEST_F(font_text, weights) {
    // For rows that must be refused, out is only printed in the failure message and never
    // compared.
    static const struct {
        V in;
        bool ok;
        int out;
    } cases[] = {
        {sym(u"bold"), true, 700},
        {V(tool::wchars(u"550")), true, 550},
        {V(550), true, 550},
        {V(tool::wchars(u"55x")), false, 0},
        {sym(u"bolder"), true, 900},
        {sym(u"Bold"), false, 0},
        {V(tool::wchars(u"")), false, 0},
        {V(tool::wchars(u"99999999999")), false, 0},
        {V::make_null(V::NULL_INHERIT), true, INT32_MIN + 1},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so each row starts from not set; otherwise a refused value
        // would show the weight of the row before.
        html::code_v w;
        EXPECT_EQ(html::font_weight(w, c.in), c.ok) << c.out;
        if (c.ok)
            EXPECT_EQ(w.raw(), c.out);
        else
            EXPECT_EQ(w.raw(), INT32_MIN) << "unchanged";
    }
    EXPECT_EQ(utf8(html::font_weight_to_string(html::code_v())), "");
    EXPECT_EQ(utf8(html::font_weight_to_string(html::code_v(INT32_MIN + 1))), "inherit");
    EXPECT_EQ(utf8(html::font_weight_to_string(html::code_v(550))), "550");

    // The reader refused the same text above, yet the setter returns true, so its result does not
    // tell whether the value was valid.
    EXPECT_TRUE(font(FONT_WEIGHT, u"55x")) << "the property applies whatever the value";
}

TEST_F(font_text, decoration_shorthand_and_variants) {
    // No line is named, so the underline bit can only come from the style word "wavy".
    EXPECT_TRUE(font(TEXT_DECORATION, u"red wavy 2px"));
    EXPECT_EQ(st->text_decoration_line.raw(), 1) << "a style underlines";
    EXPECT_EQ(st->text_decoration_style.raw(), 4);
    EXPECT_EQ(st->text_decoration_color, gool::color_v::literal(255, 0, 0));
    EXPECT_EQ(st->text_decoration_thickness.units(), size_v::PX);
    EXPECT_EQ(st->text_decoration_thickness.number(), 2000);

    tool::flagsv<html::text_decoration_e> line;
    tool::flagsv<html::text_decoration_style_e> style;
    gool::color_v color;
    size_v thickness;
    tool::array<V> v = declared(u"underline overline");
    EXPECT_TRUE(html::text_decoration(line, style, color, thickness, v.items()));
    EXPECT_EQ(line.raw(), 3);
    // The line was 3 after the previous call and is 1 now: the reader resets its outputs first,
    // then fills them word by word. After a false result they hold neither the old values nor a
    // complete new set.
    v = declared(u"underline foo");
    EXPECT_FALSE(html::text_decoration(line, style, color, thickness, v.items()));
    EXPECT_EQ(line.raw(), 1) << "what was read so far stays";
    V bare[] = {V(1.5)};
    EXPECT_TRUE(html::text_decoration(line, style, color, thickness, tool::slice<V>(bare, 1)));
    EXPECT_EQ(thickness.units(), size_v::DIP) << "a bare number is dips";
    EXPECT_EQ(line.raw(), INT32_MIN) << "no line without a style";

    // This keyword is matched by exact case, unlike "Small-Caps" further down, which is accepted
    // with capitals.
    EXPECT_FALSE(html::text_decoration_color(color, V(tool::wchars(u"currentColor"))));
    EXPECT_TRUE(html::text_decoration_color(color, V(tool::wchars(u"currentcolor"))));
    EXPECT_EQ(uint64_t(color.word), 0x8000000000000003ull);

    EXPECT_TRUE(font(FONT_VARIANT, u"no-common-ligatures small-caps"));
    EXPECT_EQ(st->font_variant_ligatures.raw(), 1);
    EXPECT_EQ(st->font_variant_caps.raw(), 1);
    // "normal" clears the flag read just before it, giving 0, while "none" sets all eight low
    // bits, giving 255.
    EXPECT_TRUE(font(FONT_VARIANT_LIGATURES, u"no-contextual normal"));
    EXPECT_EQ(st->font_variant_ligatures.raw(), 0);
    EXPECT_TRUE(font(FONT_VARIANT_LIGATURES, u"none"));
    EXPECT_EQ(st->font_variant_ligatures.raw(), 255);

    html::small_caps_v caps;
    EXPECT_TRUE(html::font_variant(caps, V(tool::wchars(u"Small-Caps"))));
    EXPECT_EQ(caps.raw(), 1u);
    EXPECT_FALSE(html::font_variant(caps, V(3)));
}

TEST_F(font_text, shadows) {
    tool::value_handle<html::shadow_def> head;
    // Lengths are assigned by position: x, y, blur, then spread. Three are given here, so spread
    // stays undefined. Without "inset" the kind is 255, with it 1.
    tool::array<V> v = declared(u"2px 3px 4px red");
    EXPECT_TRUE(html::shadow_style(head, v.items()));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->kind, 255u);
    EXPECT_EQ(head->x.units(), size_v::PX);
    EXPECT_EQ(head->x.number(), 2000);
    EXPECT_EQ(head->y.number(), 3000);
    EXPECT_EQ(head->blur.number(), 4000);
    EXPECT_TRUE(head->spread.is_undefined());
    EXPECT_EQ(head->color, gool::color_v::literal(255, 0, 0));

    v = declared(u"inset 0 0 5px");
    EXPECT_TRUE(html::shadow_style(head, v.items()));
    EXPECT_EQ(head->kind, 1u);
    EXPECT_EQ(head->x.units(), size_v::DIP) << "only bare numbers become dips";
    EXPECT_EQ(head->x.number(), 0);

    // Each text breaks one rule: a fifth length, a second colour, a repeated "inset", or a word
    // that is not accepted. Failure empties the handle, so a caller cannot count on keeping its
    // previous shadow.
    for (const char16_t* bad :
         {u"1px 2px 3px 4px 5px", u"1px red blue", u"inset 1px inset", u"1px outset", u"none"}) {
        v = declared(bad);
        EXPECT_FALSE(html::shadow_style(head, v.items())) << utf8(tool::ustring(bad));
        EXPECT_FALSE(head);
    }

    // Comma-separated shadows become a chain through next in the order written, with the first one
    // as the head.
    v = declared(u"1px 1px red, 2px 2px blue");
    EXPECT_TRUE(html::shadow_style(head, v.items()));
    ASSERT_TRUE(head && head->next);
    EXPECT_EQ(head->x.number(), 1000);
    EXPECT_EQ(head->next->x.number(), 2000);
    EXPECT_FALSE(head->next->next);
    // The first shadow is valid by itself; the five lengths of the second make the whole list
    // fail.
    v = declared(u"1px 1px red, 2px 2px 2px 2px 2px");
    EXPECT_FALSE(html::shadow_style(head, v.items()));
    EXPECT_FALSE(head) << "an invalid shadow drops the list";

    // shadow_style returned false for "none" above, but the property still counts as applied and
    // ends with no shadow.
    EXPECT_TRUE(font(TEXT_SHADOW, u"none")) << "the property applies";
    EXPECT_FALSE(st->text_shadow);
    EXPECT_TRUE(font(TEXT_SHADOW, u"inherit"));
    EXPECT_TRUE(
        html::shadow_def::is_identical(st->text_shadow.get(), html::shadow_def::inherit_shadow()));
    // The test keeps its own handle, so the object outlives the declaration and the addresses can
    // be compared.
    tool::handle<html::shadow_def> shared(new html::shadow_def());
    V object[] = {V(shared.get())};
    EXPECT_TRUE(apply(html::set_font_text_property, TEXT_SHADOW, tool::slice<V>(object, 1)));
    EXPECT_EQ(st->text_shadow.get(), shared.get()) << "a shadow object is shared";
}

} // namespace font_text_properties_test
