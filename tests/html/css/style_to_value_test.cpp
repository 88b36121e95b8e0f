#include <gtest/gtest.h>
#include "gool/cursor.h"
#include "gool/name.h"
#include "html/css/shadow_def.h"
#include "property_fixture.h"

using V = tool::value;

namespace {

struct style_to_value : html_test::property_fixture {
    bool set(unsigned id, const char16_t* text) {
        tool::array<V> v = html_test::declared(text);
        return html::set_attribute_value(ctx, *st, id, v.items(), nullptr);
    }
    // Applies a printed value again: an array's items as the declared values.
    void set_printed(html::style& target, unsigned id, const V& printed) {
        if (printed.is_array() && printed.units() == 0) {
            tool::array<V> items;
            for (const V& item : printed.get_array()->items.items()) items.push(item);
            html::set_attribute_value(ctx, target, id, items.items(), nullptr);
        } else {
            html::set_attribute_value(ctx, target, id, tool::slice<V>(&printed, 1), nullptr);
        }
    }
};

std::string text(const V& v) { return tool::string(v.get()).c_str(); }

} // namespace

TEST_F(style_to_value, printed_forms) {
    EXPECT_TRUE(set(29, u"pre-wrap"));
    V ws = st->to_value(29);
    EXPECT_EQ(ws.type(), V::T_ENUM);
    EXPECT_EQ(text(ws), "prewrap");

    EXPECT_TRUE(st->to_value(6).is_undefined()); // an unset colour
    st->color = gool::color_v::system(5);
    V sys = st->to_value(6);
    EXPECT_EQ(sys.type(), V::T_COLOR);
    EXPECT_EQ(sys.raw(), gool::color_v::system(5).word);

    EXPECT_TRUE(set(134, u"0.5"));
    EXPECT_DOUBLE_EQ(st->to_value(134).get_double(), 127.0 / 255.0);
    EXPECT_TRUE(set(134, u"inherit"));
    EXPECT_TRUE(st->to_value(134).is_null());
    EXPECT_EQ(st->to_value(134).units(), unsigned(V::NULL_INHERIT));

    EXPECT_TRUE(st->to_value(241).is_undefined());
    EXPECT_TRUE(st->to_value(tool::chars("")).is_undefined());
    EXPECT_TRUE(st->to_value(tool::chars("no-such-property")).is_undefined());
    EXPECT_EQ(text(st->to_value(tool::chars("white-space"))), "prewrap");

    EXPECT_TRUE(set(50, u"center"));
    EXPECT_TRUE(st->to_value(50).equal(st->to_value(51)));
    EXPECT_FALSE(st->to_value(50).is_undefined());

    st->cursor = gool::cursor::system(13);
    V c = st->to_value(117);
    EXPECT_TRUE(c.is_symbol());
    EXPECT_EQ(text(c), "pointer");
}

TEST_F(style_to_value, shadows) {
    EXPECT_TRUE(set(161, u"1px 2px 3px"));
    V one = st->to_value(161);
    ASSERT_TRUE(one.is_array());
    EXPECT_EQ(one.get_array()->items.size(), 3);
    EXPECT_EQ(one.nth_element(0).type(), V::T_LENGTH);

    EXPECT_TRUE(set(161, u"inset 1px 2px 3px 4px"));
    V inset = st->to_value(161);
    ASSERT_TRUE(inset.is_array());
    EXPECT_EQ(inset.get_array()->items.size(), 5);
    EXPECT_EQ(text(inset.nth_element(0)), "inset");

    // A colour is printed after the lengths, so it survives a round trip.
    EXPECT_TRUE(set(161, u"1px 2px 3px red"));
    V coloured = st->to_value(161);
    ASSERT_EQ(coloured.get_array()->items.size(), 4);
    EXPECT_EQ(coloured.nth_element(3).type(), V::T_COLOR);

    EXPECT_TRUE(set(161, u"1px 1px 1px red, 2px 2px 2px blue"));
    V two = st->to_value(161);
    ASSERT_TRUE(two.is_array());
    EXPECT_EQ(two.get_array()->items.size(), 2);
    EXPECT_TRUE(two.nth_element(0).is_array());
}

TEST_F(style_to_value, variables_by_name) {
    // The style-sheet parser keeps "--accent" under "accent".
    st->variables.set(gool::name::symbol(tool::chars("accent")), V(7));
    EXPECT_EQ(st->to_value(tool::chars("--accent")), V(7));
    EXPECT_TRUE(st->to_value(tool::chars("--other")).is_undefined());
}

TEST_F(style_to_value, round_trips) {
    struct row {
        unsigned id;
        const char16_t* text;
    } rows[] = {
        {0, u"rtl"},           {1, u"block"},          {6, u"red"},
        {8, u"Arial"},         {9, u"12px"},           {10, u"italic"},
        {14, u"700"},          {17, u"1.5"},           {19, u"center"},
        {23, u"#123456"},      {27, u"1px 2px 3px red"}, {29, u"pre-wrap"},
        {33, u"4"},            {44, u"50%"},           {46, u"border-box"},
        {54, u"blue"},         {77, u"2px"},           {96, u"3px"},
        {101, u"4px"},         {107, u"disc"},         {112, u"hidden"},
        {119, u"1px"},         {123, u"pixelated"},    {124, u"5"},
        {125, u"absolute"},    {126, u"10px"},         {130, u"\"x\""},
        {134, u"0.5"},         {150, u"5px"},          {155, u"10px"},
        {157, u"rotate(10deg) scale(2) skew(5deg) matrix(1,0,0,1,5,6) translate(3px,4px)"},
        {161, u"inset 1px 2px 3px 4px"}, {162, u"green"}, {163, u"0.25"},
        {164, u"evenodd"},     {166, u"2px"},          {167, u"round"},
        {168, u"bevel"},       {169, u"4"},            {170, u"1 2 3"},
        {172, u"1"},           {185, u"button menu"},  {203, u"dialog"},
        {218, u"Foo url(foo.js)"}, {222, u"bar"},      {224, u"url(menu.htm)"},
        {225, u"set1"},        {227, u"none"},         {228, u"none"},
        {239, u"top-left"},  {240, u"2"},
    };
    for (const row& r : rows) {
        fresh();
        set(r.id, r.text);
        V printed = st->to_value(r.id);
        EXPECT_FALSE(printed.is_undefined()) << r.id;
        tool::handle<html::style> again = html::style::create();
        set_printed(*again, r.id, printed);
        EXPECT_TRUE(again->to_value(r.id).equal(printed)) << r.id << ": " << text(printed) << " / "
                                                          << text(again->to_value(r.id));
    }
}

TEST_F(style_to_value, definition_lists_the_set_properties_by_name) {
    tool::handle<html::style> empty(html::style::create());
    EXPECT_TRUE(empty->definition().is_undefined()) << "nothing set, an empty family included";
    ASSERT_TRUE(set(29, u"pre-wrap"));
    ASSERT_TRUE(set(1, u"block"));
    V d = st->definition();
    ASSERT_TRUE(d.is_map());
    EXPECT_EQ(text(d.get_item("white-space")), "prewrap");
    EXPECT_EQ(text(d.get_item("display")), "block");
}
