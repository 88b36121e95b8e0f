/*
 * Hands ready-made values to the readers that convert them to style fields, and prints many of the
 * results back to text. A reader answers with a bool and writes through a reference, so tests look
 * at both, and in places also at what a refusal leaves behind. Identifiers and quoted strings are
 * different values here, and some readers treat them differently. Values are therefore built with
 * the exact type and unit that a case needs.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"
#include "html/css/value_dump.h"

using html_test::dump;
using V = tool::value;

// The symbol unit marks the text as an identifier; without it the value is a quoted string.
static V sym(const char16_t* s) { return V(tool::wchars(s), V::STRING_SYMBOL); }

TEST(value_readers, tests_of_values) {
    EXPECT_TRUE(html::is_auto_value(V::make_null(V::NULL_AUTO)));
    // Auto has two forms, a null value and a length whose unit is KEYWORD. The same number in PX
    // is just a length.
    EXPECT_TRUE(html::is_auto_value(V::make_length(V::AUTO, html::size_v::KEYWORD)));
    EXPECT_FALSE(html::is_auto_value(V::make_length(V::AUTO, html::size_v::PX)));
    EXPECT_TRUE(html::is_inherit_value(V::make_length(V::INHERIT, html::size_v::KEYWORD)));
    EXPECT_TRUE(html::is_none_value(V::make_null(V::NULL_NONE)));
    EXPECT_TRUE(html::percent_or_number(V::make_length(5000, html::size_v::PR)));
    EXPECT_FALSE(html::percent_or_number(V::make_length(5000, html::size_v::PX)));
    float f = 0;
    // A bare number is taken as degrees, so 90 gives pi / 2 = 1.5708.
    EXPECT_TRUE(html::angle_value(f, V(90)));
    EXPECT_NEAR(f, 1.5708, 1e-4);
    // Text is not converted, even when it looks like a number.
    EXPECT_FALSE(html::number_value(f, V(u"1")));
}

// Text that is no known value comes back as an identifier instead of failing, down to a lone "-".
TEST(value_readers, text_to_value) {
    static const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"--accent", "--accent"},
        {u"12px", "len:7:12000"},
        {u"12vw", "len:18:12000"},
        {u"red", "c:ff"},
        {u"foo", "foo"},
        {u"none", "null:afee"},
        {u"-", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dump(html::parse_value(tool::ustring(c.in))), c.out)
            << html_test::utf8_of(tool::wchars(c.in));
}

TEST(value_readers, colors) {
    gool::color_v c = gool::color_v::literal(1, 2, 3);
    // A refused value leaves the colour as it was, so a caller may preset a default.
    EXPECT_FALSE(html::color_value(c, V(u"red"), nullptr));
    EXPECT_EQ(c, gool::color_v::literal(1, 2, 3));
    EXPECT_TRUE(html::color_value(c, V::make_null(V::NULL_NONE), nullptr));
    EXPECT_EQ(c.word, 0xFFFFFFFF);
    EXPECT_TRUE(html::color_value(c, V::make_null(V::NULL_INHERIT), nullptr));
    EXPECT_TRUE(c.is_inherit());
    // This overload goes the other way, from colour to value, and keeps undefined as undefined.
    EXPECT_TRUE(html::color_value(gool::color_v()).is_undefined());
}

TEST(value_readers, keywords) {
    html::code_v code;
    EXPECT_FALSE(html::draggable_value(code, sym(u"Only-Copy")));
    // None is a valid draggable setting with code 0, but drop refuses it further down.
    EXPECT_TRUE(html::draggable_value(code, V::make_null(V::NULL_NONE)));
    EXPECT_EQ(code.raw(), 0);
    EXPECT_TRUE(html::draggable_value(code, sym(u"copy-move")));
    EXPECT_EQ(html_test::utf8_of(html::draggable_value_string(code).chars()), "copy-move");
    EXPECT_FALSE(html::drop_value(code, V::make_null(V::NULL_NONE)));
    EXPECT_TRUE(html::drop_value(code, sym(u"prepend")));
    EXPECT_EQ(html_test::utf8_of(html::drop_value_string(code).chars()), "prepend");

    // Percentages are stored in thousandths, lose their fraction and are clamped to 0..100: 33700
    // gives 33, 150000 gives 100 and -5000 gives 0. The words share that scale, with avoid at 100
    // and always at 0, while auto lies outside it at 255. A plain number is refused.
    static const struct {
        V in;
        int out; // -1: refused
    } breaks[] = {
        {V::make_length(150000, html::size_v::PR), 100},
        {V::make_length(33700, html::size_v::PR), 33},
        {V::make_length(-5000, html::size_v::PR), 0},
        {sym(u"auto"), 255},
        {sym(u"avoid"), 100},
        {sym(u"always"), 0},
        {V(2), -1},
    };
    for (const auto& b : breaks) {
        html::code_v pb;
        bool ok = html::page_break_style(pb, b.in);
        EXPECT_EQ(ok ? pb.raw() : -1, b.out) << dump(b.in);
    }

    V fl;
    EXPECT_TRUE(html::float_value(fl, V(u"left")));
    EXPECT_EQ(dump(fl), "'left'"); // a quoted string is kept as given
    EXPECT_TRUE(html::float_value(fl, sym(u"right")));
    EXPECT_TRUE(html::is_float_value(fl));
    EXPECT_FALSE(html::float_value(fl, sym(u"middle")));

    html::code_v first, second;
    // The names match in any case and print back in lower case.
    V two[2] = {sym(u"Top-Left"), sym(u"bottom-right")};
    EXPECT_TRUE(html::popup_position(first, second, tool::slice<V>(two, 2)));
    EXPECT_EQ(first.raw(), 7);
    EXPECT_EQ(second.raw(), 3);
    EXPECT_EQ(html_test::utf8_of(html::popup_position_string(first, second).chars()),
              "top-left bottom-right");
    V single = sym(u"bottom-center");
    // A lone value goes to the second field, and the first, which held 7, is reset to undefined.
    // Nothing of the earlier pair survives.
    EXPECT_TRUE(html::popup_position(first, second, tool::slice<V>(&single, 1)));
    EXPECT_EQ(second.raw(), 2);
    EXPECT_EQ(first.raw(), html::code_v::undefined_code);

    tool::enumv<html::overflow_e> overflow;
    V manner;
    // The keyword sets the enum, and the function is passed on whole as the manner.
    V pair[2] = {sym(u"hidden"), V::make_function(tool::ustring(u"scroll-manner"))};
    EXPECT_TRUE(html::overflow_value(overflow, manner, tool::slice<V>(pair, 2)));
    EXPECT_EQ(overflow.get(), html::OVERFLOW_HIDDEN);
    EXPECT_EQ(dump(manner), "scroll-manner()");
}

TEST(value_readers, mapping) {
    auto call = [](const char16_t* name, std::initializer_list<const char16_t*> args) {
        V f = V::make_function(tool::ustring(name));
        for (const char16_t* a : args)
            f.get_function()->push(sym(a));
        return f;
    };
    // The word holds ten fields of three bits, which leaves the top two bits spare. They are set
    // here to show what the reader does with them.
    html::mapping_v m{0xC0000000u};
    // Each argument picks the fields to fill. The margin is the lowest field, and background
    // stands for the two fields at bits 9 and 12, which is why the text names both of them.
    V ltr = call(u"left-to-right", {u"margin", u"background"});
    ASSERT_TRUE(html::mapping(m, tool::slice<V>(&ltr, 1)));
    EXPECT_EQ(m.word, 3u | 3u << 9 | 3u << 12); // spare bits cleared, other fields 0
    EXPECT_EQ(html_test::utf8_of(html::mapping_string(m).chars()),
              "left-to-right(margin,background-image,background-position) ");

    // The fields set before are gone, so a list of calls starts from zero. None is a stored value
    // of its own, unlike an empty field, which is not printed.
    V align = call(u"none", {u"alignment"});
    ASSERT_TRUE(html::mapping(m, tool::slice<V>(&align, 1)));
    EXPECT_EQ(html_test::utf8_of(html::mapping_string(m).chars()), "none(alignment) ");

    m.word = 0x40000000u;
    // A bare keyword fills all ten fields: 4 in each gives 0x24924924.
    V all = sym(u"top-to-right");
    ASSERT_TRUE(html::mapping(m, tool::slice<V>(&all, 1)));
    EXPECT_EQ(m.word, 0x40000000u | 0x24924924u); // every field 4, spare bits kept

    // The unknown name margins refuses the whole list, and the word keeps its old value even
    // though another item comes first.
    V bad[2] = {V::make_null(V::NULL_NONE), call(u"none", {u"margins"})};
    EXPECT_FALSE(html::mapping(m, tool::slice<V>(bad, 2)));
    EXPECT_EQ(m.word, 0x40000000u | 0x24924924u);
    EXPECT_EQ(html_test::utf8_of(html::mapping_string(html::mapping_v{}).chars()), "");
}
