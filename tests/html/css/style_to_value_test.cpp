/*
 * Checks the values a style prints for its properties, and that most of them can be declared again
 * to give the same style. set() turns declaration text into values and applies them to the
 * fixture's style st, to_value() prints a property by id or name, and set_printed() feeds the
 * printed value into another style. Declarations pile up on st within a test, so the round trip
 * calls fresh() before each row, while other tests rely on what an earlier line has set.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include "gool/cursor.h"
#include "gool/name.h"
#include "html/css/shadow_def.h"
#include "property_fixture.h"

using V = tool::value;

namespace {

// The context ctx, the style st and fresh() come from the base fixture.
struct style_to_value : html_test::property_fixture {
    // Returns whether the declaration was accepted. The parsed array stays in a local because the
    // call receives only a view of its items.
    bool set(unsigned id, const char16_t* text) {
        tool::array<V> v = html_test::declared(text);
        return html::set_attribute_value(ctx, *st, id, v.items(), nullptr);
    }
    // Applies a printed value again: an array's items as the declared values.
    void set_printed(html::style& target, unsigned id, const V& printed) {
        // One aspect handler prints as a list of one [name, url] pair.
        if (id == 219 && printed.is_array() && printed.get_array()->items.size() == 1)
            return set_printed(target, id, printed.nth_element(0));
        // An array with units 0 is spread out, so that its items arrive as separate declared
        // values. An array with other units goes in whole, as one value, just like a scalar.
        if (printed.is_array() && printed.units() == 0) {
            tool::array<V> items;
            for (const V& item : printed.get_array()->items.items()) items.push(item);
            html::set_attribute_value(ctx, target, id, items.items(), nullptr);
        } else {
            // The slice is a view of length one over the caller's value; nothing is copied here.
            html::set_attribute_value(ctx, target, id, tool::slice<V>(&printed, 1), nullptr);
        }
    }
};

// The result is built from the characters before the temporary tool::string is destroyed, so
// returning it by value is what keeps the text alive.
std::string text(const V& v) { return tool::string(v.get()).c_str(); }

} // namespace

TEST_F(style_to_value, printed_forms) {
    EXPECT_TRUE(set(29, u"pre-wrap"));
    // The keyword comes back as an enum whose text has no hyphen: declared as pre-wrap, printed as
    // prewrap.
    V ws = st->to_value(29);
    EXPECT_EQ(ws.type(), V::T_ENUM);
    EXPECT_EQ(text(ws), "prewrap");

    EXPECT_TRUE(st->to_value(6).is_undefined()); // an unset colour
    // Written straight into the field. The printed value has to carry the system colour's own
    // word, not a colour it was resolved to.
    st->color = gool::color_v::system(5);
    V sys = st->to_value(6);
    EXPECT_EQ(sys.type(), V::T_COLOR);
    EXPECT_EQ(sys.raw(), gool::color_v::system(5).word);

    EXPECT_TRUE(set(134, u"0.5"));
    // Opacity is stored in whole steps up to 255. Half of 255 is 127.5, which is kept as 127, so
    // 0.5 prints as 127/255, about 0.498.
    EXPECT_DOUBLE_EQ(st->to_value(134).get_double(), 127.0 / 255.0);
    EXPECT_TRUE(set(134, u"inherit"));
    EXPECT_TRUE(st->to_value(134).is_null());
    // Inherit prints as a null, and only its units tell it from other nulls, so a caller has to
    // look at both.
    EXPECT_EQ(st->to_value(134).units(), unsigned(V::NULL_INHERIT));

    // An id without a printed value, an empty name and an unknown name give undefined instead of
    // failing.
    EXPECT_TRUE(st->to_value(241).is_undefined());
    EXPECT_TRUE(st->to_value(tool::chars("")).is_undefined());
    EXPECT_TRUE(st->to_value(tool::chars("no-such-property")).is_undefined());
    // Lookup by name reaches the same field as id 29, which still holds the keyword set at the top
    // of this test.
    EXPECT_EQ(text(st->to_value(tool::chars("white-space"))), "prewrap");

    EXPECT_TRUE(set(50, u"center"));
    // Only 50 was declared, yet 51 prints the same value. The next check rules out that the two
    // match merely because both are undefined.
    EXPECT_TRUE(st->to_value(50).equal(st->to_value(51)));
    EXPECT_FALSE(st->to_value(50).is_undefined());

    st->cursor = gool::cursor::system(13);
    // A system cursor prints as a symbol with its CSS name, here number 13 as pointer.
    V c = st->to_value(117);
    EXPECT_TRUE(c.is_symbol());
    EXPECT_EQ(text(c), "pointer");
}

TEST_F(style_to_value, shadows) {
    EXPECT_TRUE(set(161, u"1px 2px 3px"));
    V one = st->to_value(161);
    // A fatal assertion, because the next line dereferences the array.
    ASSERT_TRUE(one.is_array());
    // A single shadow prints as a flat list holding only what was declared: three lengths, with no
    // slot for a missing colour or inset.
    EXPECT_EQ(one.get_array()->items.size(), 3);
    EXPECT_EQ(one.nth_element(0).type(), V::T_LENGTH);

    EXPECT_TRUE(set(161, u"inset 1px 2px 3px 4px"));
    V inset = st->to_value(161);
    ASSERT_TRUE(inset.is_array());
    // The word inset comes first, followed by the four lengths, which makes five items.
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
    // Two shadows print as a list of two lists, while one shadow is not wrapped. A reader tells
    // the forms apart by whether the first item is itself an array.
    EXPECT_EQ(two.get_array()->items.size(), 2);
    EXPECT_TRUE(two.nth_element(0).is_array());
}

TEST_F(style_to_value, variables_by_name) {
    // The style-sheet parser keeps "--accent" under "accent".
    st->variables.set(gool::name::symbol(tool::chars("accent")), V(7));
    // The lookup is made with the dashes and has to strip them to find the stored name. An unknown
    // variable gives undefined.
    EXPECT_EQ(st->to_value(tool::chars("--accent")), V(7));
    EXPECT_TRUE(st->to_value(tool::chars("--other")).is_undefined());
}

// Every property with a printed form: a declaration applied, printed, and
// the printed value applied to a fresh style gives the same style (so the
// same field) and prints the same again.
TEST_F(style_to_value, round_trips) {
    // The property id and the text declared for it. A new row is checked for the full round trip
    // unless its id is also listed in not_declarable.
    struct row {
        unsigned id;
        const char16_t* text;
    } rows[] = {
        {0, u"rtl"},          {1, u"inline-block"},   {2, u"hidden"},       {3, u"2"},
        {4, u"both"},         {5, u"right"},          {6, u"red"},          {8, u"Arial, serif"},
        {9, u"12px"},         {10, u"italic"},        {12, u"none"},        {14, u"700"},
        {15, u"snap-pixel"},       {16, u"1px"},           {17, u"1.5"},         {18, u"2px"},
        {19, u"center"},      {21, u"dotted"},        {22, u"underline"},   {23, u"#123456"},
        {24, u"2px"},         {25, u"3em"},           {26, u"ellipsis"},    {27, u"1px 2px 3px red"},
        {28, u"uppercase"},   {29, u"pre-wrap"},      {31, u"break-word"},  {32, u"break-all"},
        {33, u"4"},           {34, u"red"},           {35, u"blue"},        {36, u"green"},
        {38, u"isolate"},     {39, u"1px"},           {40, u"2px"},         {41, u"3px"},
        {42, u"4px"},         {43, u"5px"},           {44, u"50%"},         {46, u"border-box"},
        {47, u"content-box"}, {48, u"middle"},        {49, u"bottom"},      {50, u"center"},
        {51, u"right"},       {53, u"fixed"},         {54, u"blue"},        {55, u"url(a.png)"},
        {57, u"1px"},         {58, u"2px"},           {59, u"3px"},         {60, u"4px"},
        {61, u"no-repeat"},   {68, u"10px"},          {69, u"20px"},        {70, u"padding-box"},
        {71, u"2"},           {75, u"red"},           {76, u"solid"},       {77, u"2px"},
        {78, u"collapse"},    {81, u"red"},           {82, u"dashed"},      {83, u"3px"},
        {85, u"blue"},        {86, u"dotted"},        {87, u"4px"},         {90, u"green"},
        {91, u"double"},      {92, u"5px"},           {95, u"1px"},         {96, u"2px"},
        {97, u"3px"},         {98, u"4px"},           {100, u"1px"},        {101, u"4px"},
        {102, u"2px"},        {103, u"3px"},          {105, u"url(m.png)"}, {106, u"inside"},
        {107, u"disc"},       {108, u"red"},          {109, u"5px"},        {110, u"solid"},
        {112, u"hidden"},     {113, u"scroll"},       {115, u"contain"},    {116, u"none"},
        {117, u"pointer"},    {118, u"red"},          {119, u"1px"},        {120, u"dashed"},
        {121, u"2px"},        {123, u"pixelated"},    {124, u"5"},          {125, u"absolute"},
        {126, u"10px"},       {127, u"11px"},         {128, u"12px"},       {129, u"13px"},
        {130, u"\"x\""},      {132, u"2px"},          {133, u"3px"},        {134, u"0.5"},
        {136, u"1px"},        {137, u"2px"},          {144, u"1px"},        {145, u"2px"},
        {146, u"3px"},        {147, u"4px"},          {148, u"5px"},        {149, u"6px"},
        {150, u"7px"},        {151, u"8px"},          {155, u"10px"},       {156, u"20%"},
        {157, u"rotate(10deg) scale(2) skew(5deg) matrix(1,0,0,1,5,6) translate(3px,4px)"},
        {158, u"always"},     {159, u"avoid"},        {160, u"avoid"},
        {161, u"inset 1px 2px 3px 4px"},              {162, u"green"},      {163, u"0.25"},
        {164, u"evenodd"},    {165, u"red"},          {166, u"2px"},        {167, u"round"},
        {168, u"bevel"},      {169, u"4"},            {170, u"1 2 3"},      {171, u"2px"},
        {172, u"1"},          {173, u"blue"},         {174, u"0.5"},        {179, u"horizontal"},
        {185, u"button menu"}, {187, u"fixed"},       {188, u"red"},        {189, u"url(f.png)"},
        {191, u"1px"},        {192, u"2px"},          {193, u"3px"},        {194, u"4px"},
        {195, u"repeat-x"},   {197, u"10px"},         {198, u"20px"},       {199, u"content-box"},
        {200, u"3"},          {201, u"pointer"},      {203, u"dialog"},     {205, u"1s"},
        {206, u"2s"},         {207, u"width"},        {208, u"ease-in"},    {210, u"slide"},
        {211, u"1s"},         {212, u"2s"},           {213, u"3"},          {214, u"reverse"},
        {216, u"forwards"},   {217, u"paused"},       {218, u"Foo url(foo.js)"},
        {219, u"Bar url(bar.js)"},                    {222, u"bar"},        {223, u"hbar"},
        {224, u"url(menu.htm)"}, {225, u"set1"},      {227, u"none"},       {228, u"none"},
        {229, u"1px 2px 3px 4px"},                    {230, u"\"p.x\""},
        {233, u"linear-gradient(to right, red, blue)"},
        {234, u"radial-gradient(circle 20px at 10px 10px, red, blue)"},
        {236, u"top-left bottom-right"},        {239, u"top-left"},     {240, u"2"},
    };
    // Printed forms that are not declaration forms, so they do not read
    // back: image URLs (no image is registered until documents keep images),
    // page breaks (their integer code), animation times (milliseconds as a
    // plain int), hit-margin (the style's side order: left, top, right,
    // bottom), popup-position (its codes) and gradients (an empty call of
    // their kind).
    static const unsigned not_declarable[] = {55,  105, 189, 158, 159, 160,
                                              211, 212, 229, 233, 234, 236};
    // Clearing st first matters because whole styles are compared at the end: a field left by the
    // previous row would be missing from the second style and fail the row.
    for (const row& r : rows) {
        std::string name = std::to_string(r.id) + " " + html_test::utf8_of(tool::wchars(r.text));
        fresh();
        EXPECT_TRUE(set(r.id, r.text)) << name;
        V printed = st->to_value(r.id);
        // Rows listed as not declarable stop here. For them the test shows only that the
        // declaration is accepted and that printing it runs through.
        if (std::find(std::begin(not_declarable), std::end(not_declarable), r.id) !=
            std::end(not_declarable))
            continue;
        EXPECT_FALSE(printed.is_undefined()) << name;
        // The printed value goes onto an empty style, so whatever the second style holds came from
        // that value alone.
        tool::handle<html::style> again = html::style::create();
        set_printed(*again, r.id, printed);
        // Printing the same is not enough, as a field that is never printed could still differ, so
        // the styles are compared as well. Row 134 shows what is asked: 0.5 is stored as 127 and
        // printed as 127/255, and that has to be stored as 127 again.
        EXPECT_TRUE(again->to_value(r.id).equal(printed)) << name << ": " << text(printed) << " / "
                                                          << text(again->to_value(r.id));
        EXPECT_TRUE(*again == *st) << name << ": " << text(printed);
    }
}

TEST_F(style_to_value, definition_lists_the_set_properties_by_name) {
    tool::handle<html::style> empty(html::style::create());
    // A style with nothing set gives undefined rather than an empty map, so callers must check
    // before looking up items.
    EXPECT_TRUE(empty->definition().is_undefined()) << "nothing set, an empty family included";
    ASSERT_TRUE(set(29, u"pre-wrap"));
    ASSERT_TRUE(set(1, u"block"));
    V d = st->definition();
    // Stops the test if there is no map, since the lookups below need one. Its keys are the
    // hyphenated property names, and the values have the same text as those from to_value().
    ASSERT_TRUE(d.is_map());
    EXPECT_EQ(text(d.get_item("white-space")), "prewrap");
    EXPECT_EQ(text(d.get_item("display")), "block");
}
