/*
 * Checks the tables that map CSS keywords to numeric codes and back. Text goes through a parser
 * into a code, a printer turns the code into an enumerated value, and a third set of functions
 * accepts ready-made values of several types. Two markers, undefined and inherit, sit outside the
 * keyword codes. A refused input must leave the target code as it was, so many checks first store
 * a number that the call could not produce by accident.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "html/css/keyword_tables.h"
#include "html/dom/types.h"

namespace keyword_tables_test {

using html::code_v;
using V = tool::value;

namespace {

std::string utf8(const tool::ustring& s) { return tool::string(s).c_str(); }
// Makes an unquoted keyword; a string value built without STRING_SYMBOL stands for quoted text.
V symbol(const char16_t* s) { return V(tool::wchars(s), V::STRING_SYMBOL); }

using parser = bool (*)(code_v&, tool::wchars);
// The rules for "inherit" and for empty text are tested on the parsers listed here, so a new
// parser is covered only once it is added.
const parser all_parsers[] = {
    html::parse_display,
    html::parse_visibility,
    html::parse_overflow,
    html::parse_text_align,
    html::parse_vertical_align,
    html::parse_list_style_type,
    html::parse_border_style,
    html::parse_white_space,
    html::parse_direction,
    html::parse_font_style,
    html::parse_text_decoration,
    html::parse_flow,
    html::parse_clip,
    html::parse_clear,
    html::parse_layer,
    html::parse_font_rendering_mode,
    html::parse_text_anchor,
    html::parse_appearance,
    html::parse_font_variant_ligatures,
    html::parse_font_variant_caps,
    html::parse_text_decoration_style,
    html::parse_list_style_position,
    html::parse_box_sizing,
    html::parse_clip_box,
    html::parse_word_wrap,
    html::parse_word_break,
    html::parse_image_rendering,
    html::parse_content_isolate,
    html::parse_overscroll_behavior,
    html::parse_animation_fill_mode,
    html::parse_animation_direction,
    html::parse_animation_play_state,
    html::parse_text_overflow,
    html::parse_position,
    html::parse_pointer_events,
    html::parse_border_collapse,
    html::parse_text_transform,
    html::parse_popup_attachment,
    html::parse_fill_rule,
    html::parse_stroke_linecap,
    html::parse_stroke_linejoin,
};

} // namespace

TEST(keyword_tables, inherit_in_any_case_and_nothing_from_empty_text) {
    for (parser p : all_parsers) {
        for (const char16_t* w : {u"INHERIT", u"Inherit", u"inherit"}) {
            // Starting at 5 makes a code that was never written easy to tell from the marker.
            code_v c(5);
            EXPECT_TRUE(p(c, w));
            // The inherit marker has its top bit set, and raw() is signed, so the constant is
            // converted to int before the comparison.
            EXPECT_EQ(c.raw(), int(0x80000001));
        }
        code_v c(5);
        EXPECT_FALSE(p(c, u""));
        // The whole word has to match; a word that merely begins with "inherit" is refused.
        EXPECT_FALSE(p(c, u"inherits"));
        EXPECT_EQ(c.raw(), 5);
    }
}

TEST(keyword_tables, keywords_synonyms_and_printing) {
    // Several words may share one code, but a code prints as one word. "table-row-group" and
    // "table-footer-group" both give 8, and 8 prints as "table-body". The printed text can
    // therefore differ from what was written, while the code survives the round trip.
    static const struct {
        parser parse;
        tool::value (*print)(code_v);
        const char16_t* word;
        int code;
        const char* printed;
    } cases[] = {
        {html::parse_display, html::display_to_value, u"Inline-Block", 2, "inline-block"},
        {html::parse_display, html::display_to_value, u"table-row-group", 8, "table-body"},
        {html::parse_display, html::display_to_value, u"table-footer-group", 8, "table-body"},
        {html::parse_white_space, html::white_space_to_value, u"pre-wrap", 3, "prewrap"},
        {html::parse_white_space, html::white_space_to_value, u"no-wrap", 1, "nowrap"},
        {html::parse_overflow, html::overflow_to_value, u"none", -1, "none"},
        {html::parse_flow, html::flow_to_value, u"h-flow", 3, "horizontal-wrap"},
        {html::parse_text_align, html::text_align_value, u"right", 3, "right"},
        {html::parse_stroke_linecap, html::stroke_linecap_to_value, u"ROUND", 2, "round"},
        {html::parse_font_variant_ligatures, html::font_variant_ligatures_to_value, u"none", 255,
         "none"},
        {html::parse_text_transform, html::text_transform_to_value, u"uppercase", 2, "uppercase"},
        {html::parse_image_rendering, html::image_rendering_to_value, u"auto", 2,
         "optimize-quality"},
    };
    for (const auto& c : cases) {
        code_v code;
        // Stops at a refused word, since the code would then be unset and the printing checks
        // would mean nothing.
        ASSERT_TRUE(c.parse(code, c.word));
        EXPECT_EQ(code.raw(), c.code);
        V v = c.print(code);
        EXPECT_EQ(v.type(), unsigned(V::T_ENUM));
        EXPECT_EQ(utf8(v.get(u"")), c.printed);
    }
    code_v code(7);
    // Extra text after a known keyword makes the parser refuse the whole string, and the 7 stays.
    EXPECT_FALSE(html::parse_font_style(code, u"oblique 10deg"));
    EXPECT_EQ(code.raw(), 7);
    EXPECT_TRUE(html::parse_font_style(code, u"ITALIC"));
    EXPECT_EQ(code.raw(), 1);

    // The two markers bypass the keyword rows: undefined prints as an undefined value, and inherit
    // as a null whose units say inherit.
    EXPECT_TRUE(html::display_to_value(code_v(html::UNDEFINED_INT)).is_undefined());
    V inherit = html::display_to_value(code_v(html::INHERIT_INT));
    EXPECT_TRUE(inherit.is_null());
    EXPECT_EQ(inherit.units(), unsigned(V::NULL_INHERIT));
    EXPECT_EQ(utf8(html::display_to_value(42).get(u"?")), ""); // no row: no text
    // A row's position in the table is not its code: row 13 holds 18. Look codes up by search, not
    // by index.
    EXPECT_EQ(html::popup_pos_edef[13].code, 18u);
}

TEST(keyword_tables, values_to_codes) {
    code_v c;
    // The null for "none" is translated per property: 0 for display, -1 for overflow, and a
    // refusal for text-align. The null for "auto" varies in the same way, giving 0 for text-align
    // and a refusal for display.
    EXPECT_TRUE(html::display_from_value(c, V::make_null(V::NULL_NONE)));
    EXPECT_EQ(c.raw(), 0);
    EXPECT_TRUE(html::overflow_from_value(c, V::make_null(V::NULL_NONE)));
    EXPECT_EQ(c.raw(), -1);
    c = code_v(9);
    EXPECT_FALSE(html::text_align_from_value(c, V::make_null(V::NULL_NONE)));
    EXPECT_TRUE(html::text_align_from_value(c, V::make_null(V::NULL_AUTO)));
    EXPECT_EQ(c.raw(), 0);
    c = code_v(9);
    EXPECT_FALSE(html::display_from_value(c, V::make_null(V::NULL_AUTO)));
    EXPECT_EQ(c.raw(), 9);
    EXPECT_TRUE(html::display_from_value(c, V::make_null(V::NULL_INHERIT)));
    EXPECT_EQ(c.raw(), html::INHERIT_INT);

    // An enumerated value belongs to its own property only.
    V display_hidden = html::display_to_value(1);
    c = code_v(9);
    // Display and visibility both use small numbers, so accepting a foreign enumerated value would
    // silently change its meaning.
    EXPECT_FALSE(html::visibility_from_value(c, display_hidden));
    EXPECT_EQ(c.raw(), 9);
    EXPECT_TRUE(html::display_from_value(c, display_hidden));
    EXPECT_EQ(c.raw(), 1);

    // A whole number is taken as the code itself, without a keyword lookup.
    EXPECT_TRUE(html::position_from_value(c, V(42)));
    EXPECT_EQ(c.raw(), 42);
    EXPECT_TRUE(html::position_from_value(c, V(tool::wchars(u"Fixed")))); // quoted strings too
    EXPECT_EQ(c.raw(), 3);
    EXPECT_TRUE(html::appearance_from_value(c, symbol(u"none")));
    EXPECT_EQ(c.raw(), 1);
    // An undefined value, a fraction and an unknown word are all refused, so the 1 from the
    // appearance check has to remain.
    EXPECT_FALSE(html::position_from_value(c, V()));
    EXPECT_FALSE(html::position_from_value(c, V(1.5)));
    EXPECT_FALSE(html::position_from_value(c, symbol(u"sticky")));
    EXPECT_EQ(c.raw(), 1);

    EXPECT_TRUE(html::is_float_value(html::float_to_value(2)));
    // Both values carry the code 2; only the property they belong to tells them apart.
    EXPECT_FALSE(html::is_float_value(html::clear_to_value(2)));
    EXPECT_EQ(utf8(html::float_to_value(2).get(u"")), "right");
}

TEST(keyword_tables, typed_fields_share_the_codes) {
    tool::enumv<html::overflow_e> overflow;
    EXPECT_TRUE(overflow.is_undefined());
    // The argument is the fallback for an unset field.
    EXPECT_EQ(overflow.get(html::OVERFLOW_AUTO), html::OVERFLOW_AUTO);
    ASSERT_TRUE(html::parse_overflow(overflow, u"hidden"));
    EXPECT_EQ(overflow.get(), html::OVERFLOW_HIDDEN);
    ASSERT_TRUE(html::parse_overflow(overflow, u"inherit"));
    EXPECT_TRUE(overflow.is_inherit());
    EXPECT_EQ(overflow.get(), html::OVERFLOW_VISIBLE); // either marker reads as 0

    tool::flagsv<html::text_decoration_e> lines;
    // An unset field must not report flags, even though its marker is a number with bits of its
    // own.
    EXPECT_FALSE(lines.has(html::TEXT_DECORATION_UNDERLINE));
    lines.add(html::TEXT_DECORATION_UNDERLINE);
    lines.add(html::TEXT_DECORATION_LINE_THROUGH);
    EXPECT_TRUE(lines.has(html::TEXT_DECORATION_LINE_THROUGH));
    EXPECT_FALSE(lines.has(html::TEXT_DECORATION_OVERLINE));
    // The first add starts from no flags and not from the undefined marker, so underline and
    // line-through together give exactly 5.
    EXPECT_EQ(lines.raw(), 5);
}

} // namespace keyword_tables_test
