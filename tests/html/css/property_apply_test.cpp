/*
 * Checks how declared values reach the fields of a style. Text is parsed into an array of values,
 * the property name is looked up as an id, and set_attribute_value passes the values to the
 * handler for that id; the tests then read the style back as printed text. Properties differ in
 * what they do with a value they cannot use: some keep the old field, some clear it, and only some
 * report failure. The tests pin this down one property at a time, often by applying a usable value
 * first and a refused one after it.
 */
#include <gtest/gtest.h>
#include <functional>
#include "gool/name.h"
#include "gool/path_image.h"
#include "html/css/border_values.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/properties.h"
#include "html/css/property_apply.h"
#include "html/css/property_text.h"
#include "html/css/style.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_parser.h"
#include "html/dom/element.h"
#include "html/css/value_dump.h"

using html::size_v;
using html::style;
using html_test::dump;
using V = tool::value;

namespace {

// An element with the one variable --len = 7px.
struct var_element : html::element {
    var_element() : html::element(0) {}
    bool get_var(const html::element_context&, unsigned name, V& out, const html::style*) const override {
        // Variable names arrive as interned numbers and without the leading dashes.
        if (name != gool::name::symbol("len")) return false;
        out = V::make_length(7000, size_v::PX);
        return true;
    }
};

// Parses the text as it would stand after the colon of a declaration. A parse error is recorded
// with EXPECT, since ASSERT needs a function that returns nothing, and the values read so far are
// still returned.
tool::array<V> parse(const char16_t* text) {
    tool::string url("file:///a.css");
    html::css_istream in(tool::wchars(text), url, 1);
    tool::array<V> out;
    bool important = false;
    EXPECT_TRUE(html::crack_attribute_value(nullptr, url, in, out, important, nullptr))
        << html_test::utf8_of(tool::wchars(text));
    return out;
}

// Calls the dispatcher by id, for values or ids that text cannot express. The element is optional
// and is needed only where something must be looked up through it, such as a variable.
bool apply_values(style& st, unsigned id, tool::slice<V> values, html::element* el = nullptr) {
    html::element_context ctx(nullptr, el);
    return html::set_attribute_value(ctx, st, id, values, nullptr);
}

// Applies the declaration "prop: text" to the style.
bool apply(style& st, const char* prop, const char16_t* text) {
    unsigned id = html::cssa::lookup(prop);
    EXPECT_NE(id, html::cssa::no_property) << prop;
    // The array is held in a variable because the slice made from it is read during the call
    // below.
    tool::array<V> values = parse(text);
    return apply_values(st, id, values.items());
}

// Prints a size as "len:unit:number" with the number in thousandths, so 7px reads "len:7:7000".
std::string len(const size_v& s) { return dump(s.to_value()); }
// The parameter is a reference to an array of exactly four, so the compiler rejects a field with
// another count. Index 0 is left, then top, right and bottom.
std::string sides(const size_v (&s)[4]) {
    return len(s[0]) + " " + len(s[1]) + " " + len(s[2]) + " " + len(s[3]);
}
// The eight radii are four pairs, horizontal then vertical, in the order top left, top right,
// bottom right, bottom left.
std::string radii(const style& st) {
    std::string out;
    for (int i = 0; i < 8; ++i) out += (i ? " " : "") + len(st.border_radius[i]);
    return out;
}

} // namespace

TEST(set_attribute_value, dispatch_edges) {
    style st;
    EXPECT_TRUE(apply_values(st, 44, {})) << "an empty list applies";
    // The empty list reports success although nothing was written.
    EXPECT_TRUE(st.width.is_undefined());
    V px = V::make_length(5000, size_v::PX);
    // Built-in ids end at 240, so 241 has no handler and is refused.
    EXPECT_FALSE(apply_values(st, 241, {&px, 1}));
    EXPECT_FALSE(apply_values(st, 0xFFFFFFFF, {&px, 1}));

    EXPECT_TRUE(apply(st, "display", u"block"));
    html::code_v block = st.display;
    EXPECT_FALSE(apply(st, "display", u"1px")) << "the parser's answer";
    // Display passes the refusal on to the caller and keeps its old code.
    EXPECT_EQ(st.display.raw(), block.raw());
    EXPECT_TRUE(apply(st, "clear", u"both"));
    EXPECT_TRUE(st.clear.is_defined());
    EXPECT_TRUE(apply(st, "clear", u"1px"));
    // Clear behaves the other way round: the call reports success, and the unusable value resets
    // the field to undefined.
    EXPECT_EQ(st.clear.raw(), html::code_v::undefined_code);

    // The effect family applies opacity.
    EXPECT_TRUE(apply(st, "opacity", u"0.5"));
    // Opacity is kept on a scale of 255, and 0.5 * 255 = 127.5 is cut down to 127.
    EXPECT_EQ(st.opacity.raw(), 127u);
}

TEST(set_attribute_value, ids_without_handler_change_nothing) {
    V px = V::make_length(5000, size_v::PX);
    for (unsigned id : {30u, 62u, 63u, 64u, 65u, 66u, 72u, 175u, 176u, 177u, 178u, 202u, 237u, 238u}) {
        // A new style for each id lets the check below compare against an untouched one and name
        // the id at fault.
        style st;
        EXPECT_FALSE(apply_values(st, id, {&px, 1})) << id;
        EXPECT_TRUE(style::equal(&st, tool::handle<style>(new style()))) << id;
    }
}

TEST(set_attribute_value, var_reaches_the_handler_resolved) {
    tool::handle<var_element> el = new var_element();
    style st;
    tool::array<V> values = parse(u"var(--len)");
    // The array still holds the var() call; the dispatcher swaps in the element's 7px before the
    // width handler sees it.
    EXPECT_TRUE(apply_values(st, html::cssa::lookup("width"), values.items(), el));
    EXPECT_EQ(len(st.width), "len:7:7000");
}

TEST(set_attribute_value, long_lists_go_through_the_heap_buffer) {
    style st;
    tool::array<V> values;
    // Each value differs from the others, so the last item shows that neither the count nor the
    // order suffered on the way.
    for (int i = 0; i < 40; ++i) values.push(V::make_length(1000 * (i + 1), size_v::PX));
    EXPECT_TRUE(apply_values(st, html::cssa::lookup("flow-rows"), values.items()));
    ASSERT_TRUE(st.flow_rows.is_array());
    EXPECT_EQ(st.flow_rows.get_array()->items.size(), 40);
    EXPECT_EQ(dump(st.flow_rows.get_array()->items[39]), "len:7:40000");
}

TEST(set_attribute_value, box_sides) {
    // Text runs top, right, bottom, left, but storage starts at left. "5px 6px 7px 8px" is
    // therefore stored as 8, 5, 6, 7. With two values the second serves left and right; with three
    // the last is the bottom. Five values change nothing.
    static const struct {
        const char* prop;
        const char16_t* text;
        const char* sides; // left top right bottom after "1px 2px 3px 4px" was set
    } cases[] = {
        {"margin", u"5px", "len:7:5000 len:7:5000 len:7:5000 len:7:5000"},
        {"margin", u"5px 6px", "len:7:6000 len:7:5000 len:7:6000 len:7:5000"},
        {"margin", u"5px 6px 7px", "len:7:6000 len:7:5000 len:7:6000 len:7:7000"},
        {"margin", u"5px 6px 7px 8px", "len:7:8000 len:7:5000 len:7:6000 len:7:7000"},
        {"margin", u"5px 6px 7px 8px 9px", "len:7:4000 len:7:1000 len:7:2000 len:7:3000"},
        // A value that is no length: margin copies nothing, padding copies the left.
        {"margin", u"red", "len:7:4000 len:7:1000 len:7:2000 len:7:3000"},
        {"padding", u"red", "len:7:4000 len:7:4000 len:7:4000 len:7:4000"},
        {"hit-margin", u"red", "len:7:4000 len:7:4000 len:7:4000 len:7:4000"},
        {"padding", u"3", "len:13:3000 len:13:3000 len:13:3000 len:13:3000"},
        {"border-width", u"red", "len:7:4000 len:7:1000 len:7:2000 len:7:3000"},
        {"border-width", u"2px 3px", "len:7:3000 len:7:2000 len:7:3000 len:7:2000"},
    };
    for (const auto& c : cases) {
        style st;
        // Setting four different sides first makes it visible which of them the second declaration
        // copied, replaced or left alone.
        EXPECT_TRUE(apply(st, c.prop, u"1px 2px 3px 4px"));
        EXPECT_TRUE(apply(st, c.prop, c.text)) << c.prop;
        // Picks the field by reference. All four candidates are arrays of four sizes, which is
        // what allows one conditional expression to choose between them.
        const auto& field = std::string(c.prop) == "margin"    ? st.margin
                            : std::string(c.prop) == "padding" ? st.padding
                            : std::string(c.prop) == "hit-margin" ? st.hit_margin
                                                                : st.border_width;
        EXPECT_EQ(sides(field), c.sides) << c.prop << ": " << html_test::utf8_of(tool::wchars(c.text));
    }
}

TEST(set_attribute_value, box_properties) {
    style st;
    // One value serves both width and height.
    EXPECT_TRUE(apply(st, "size", u"10px"));
    EXPECT_EQ(len(st.width), "len:7:10000");
    EXPECT_EQ(len(st.height), "len:7:10000");
    EXPECT_TRUE(apply(st, "size", u"1px 2px"));
    EXPECT_EQ(len(st.height), "len:7:2000");
    EXPECT_TRUE(apply(st, "size", u"1px 2px 3px"));
    // Three values are too many, and size then clears both fields instead of keeping the earlier
    // ones.
    EXPECT_TRUE(st.width.is_undefined() && st.height.is_undefined());

    // Ids 50 and 51 write the same field, so whichever is applied last wins.
    EXPECT_TRUE(apply_values(st, 50, parse(u"left").items()));
    html::code_v left = st.horizontal_align;
    EXPECT_TRUE(apply_values(st, 51, parse(u"right").items()));
    EXPECT_NE(st.horizontal_align.raw(), left.raw());
    EXPECT_TRUE(apply_values(st, 50, parse(u"left").items()));
    EXPECT_EQ(st.horizontal_align.raw(), left.raw());

    EXPECT_TRUE(apply(st, "min-width", u"10"));
    // A bare number gets unit 14 here but 13 for width just below, so the two properties read
    // unitless numbers by different rules.
    EXPECT_EQ(len(st.min_width), "len:14:10000");
    EXPECT_TRUE(apply(st, "width", u"10"));
    EXPECT_EQ(len(st.width), "len:13:10000");
    EXPECT_TRUE(apply(st, "min-width", u"red"));
    EXPECT_TRUE(st.min_width.is_undefined()) << "a value that is no length clears";
    EXPECT_TRUE(apply(st, "width", u"red"));
    EXPECT_EQ(len(st.width), "len:13:10000") << "a value that is no length keeps";

    EXPECT_TRUE(apply(st, "overscroll-behavior", u"contain none"));
    EXPECT_EQ(st.overscroll_behavior_x.raw(), 1);
    // The first word goes to x and the second to y. A single word covers both, which is why y
    // changes from 2 to 1 in the next step.
    EXPECT_EQ(st.overscroll_behavior_y.raw(), 2);
    EXPECT_TRUE(apply(st, "overscroll-behavior", u"contain"));
    EXPECT_EQ(st.overscroll_behavior_y.raw(), 1);

    EXPECT_TRUE(apply(st, "flow-rows", u"1*"));
    ASSERT_TRUE(st.flow_rows.is_array());
    EXPECT_EQ(st.flow_rows.units(), 0u);
    // Even a single track is wrapped in an array, so readers of the field need not handle a lone
    // value.
    EXPECT_EQ(st.flow_rows.get_array()->items.size(), 1);

    EXPECT_TRUE(apply(st, "z-index", u"7"));
    EXPECT_EQ(st.z_index.raw(), 7);
    EXPECT_TRUE(apply(st, "baseline-shift", u"2"));
    EXPECT_EQ(len(st.baseline_shift), "len:13:2000");
    EXPECT_TRUE(apply(st, "flow", u"horizontal"));
    // Flow, like display, reports a value it cannot use.
    EXPECT_FALSE(apply(st, "flow", u"1px"));
}

TEST(set_attribute_value, overflow_and_scroll_manner) {
    style st;
    EXPECT_TRUE(apply(st, "overflow", u"auto scroll-manner(step: 10px)"));
    // The keyword and the function are sorted by what they are, and each is copied to both axes.
    EXPECT_EQ(st.overflow_x.raw(), html::OVERFLOW_AUTO);
    EXPECT_EQ(st.overflow_y.raw(), html::OVERFLOW_AUTO);
    ASSERT_TRUE(st.scroll_manner_x.is_function());
    EXPECT_EQ(dump(st.scroll_manner_x), dump(st.scroll_manner_y));

    EXPECT_TRUE(apply(st, "overflow-x", u"hidden"));
    EXPECT_EQ(st.overflow_x.raw(), html::OVERFLOW_HIDDEN);
    // The single-axis property must not touch the other axis, which still holds auto.
    EXPECT_EQ(st.overflow_y.raw(), html::OVERFLOW_AUTO);
    EXPECT_TRUE(apply(st, "overflow", u"bogus"));
    // An unknown word clears both axes and the scroll manner set earlier, and the call still
    // reports success.
    EXPECT_TRUE(st.overflow_x.is_undefined() && st.overflow_y.is_undefined());
    EXPECT_TRUE(st.scroll_manner_y.is_undefined());

    EXPECT_TRUE(apply(st, "scroll-manner", u"scroll-manner(step: 3px)"));
    // A scroll manner given on its own again covers both axes.
    EXPECT_TRUE(st.scroll_manner_x.is_function() && st.scroll_manner_y.is_function());
}

TEST(set_attribute_value, side_shorthands) {
    style st;
    EXPECT_TRUE(apply(st, "border-left", u"inherit"));
    // "inherit" has to reach style, width and colour together, and each field type has its own
    // marker for it: a code, a keyword size and a 64-bit colour word.
    EXPECT_EQ(uint32_t(st.border_style[0].raw()), 0x80000001u);
    EXPECT_TRUE(st.border_width[0].is_keyword(V::INHERIT));
    EXPECT_EQ(uint64_t(st.border_color[0].word), 0x8000000000000001ull);

    // Style, width and colour are recognised by type, so both orders have to produce the same
    // side.
    style a, b;
    apply(a, "border-top", u"red 2px solid");
    apply(b, "border-top", u"solid red 2px");
    EXPECT_EQ(a.border_style[1].raw(), b.border_style[1].raw());
    EXPECT_EQ(a.border_color[1].word, b.border_color[1].word);
    EXPECT_EQ(len(a.border_width[1]), "len:7:2000");
    EXPECT_EQ(len(b.border_width[1]), "len:7:2000");

    style c;
    // The width is set beforehand, so the later check can show that the shorthand did not replace
    // it.
    apply(c, "border-right-width", u"4px");
    apply(c, "border-right", u"2 solid");
    html::code_v solid;
    // Reads the code for "solid" through the value reader, so that the test does not depend on its
    // number.
    html::border_style_from_value(solid, V(tool::wchars(u"solid"), V::STRING_SYMBOL));
    EXPECT_EQ(c.border_style[2].raw(), solid.raw());
    EXPECT_EQ(len(c.border_width[2]), "len:7:4000") << "the integer is taken as a style code";

    style d;
    apply(d, "border-left", u"3px dashed blue");
    apply(d, "border-top", u"green");
    // The width goes to the left side first, and then the whole left side is copied to the others.
    // The green set on top is therefore replaced by the blue from the left, although "1px" names
    // no colour.
    EXPECT_TRUE(apply(d, "border", u"1px"));
    for (int side = 1; side < 4; ++side) {
        EXPECT_EQ(len(d.border_width[side]), "len:7:1000") << side;
        EXPECT_EQ(d.border_color[side].word, d.border_color[0].word) << side;
        EXPECT_EQ(d.border_style[side].raw(), d.border_style[0].raw()) << side;
    }
    EXPECT_FALSE(d.border_color[0].is_undefined()) << "the left colour is kept";
}

TEST(set_attribute_value, border_styles_colours_and_spacing) {
    style st;
    EXPECT_TRUE(apply(st, "border-style", u"dotted dashed"));
    html::code_v dotted = st.border_style[0];
    // The shorthand reads one style only: "dashed" is ignored and all four sides become dotted.
    for (int side = 0; side < 4; ++side) EXPECT_EQ(st.border_style[side].raw(), dotted.raw());
    EXPECT_TRUE(apply(st, "border-style", u"bogus"));
    // An unknown word leaves the four sides as they were, whereas the property for a single side,
    // applied next, clears its field.
    for (int side = 0; side < 4; ++side) EXPECT_EQ(st.border_style[side].raw(), dotted.raw());
    EXPECT_TRUE(apply(st, "border-left-style", u"bogus"));
    EXPECT_EQ(st.border_style[0].raw(), html::code_v::undefined_code);

    // Three colours go to top, then left and right, then bottom. The comparisons below check that
    // left and right match and that the other pairs differ.
    EXPECT_TRUE(apply(st, "border-color", u"#010101 #020202 #030303"));
    uint32_t top = uint32_t(st.border_color[1].word), lr = uint32_t(st.border_color[0].word),
             bottom = uint32_t(st.border_color[3].word);
    EXPECT_NE(top, lr);
    EXPECT_NE(lr, bottom);
    EXPECT_EQ(st.border_color[2].word, st.border_color[0].word);
    EXPECT_TRUE(apply(st, "border-color", u"1px"));
    // A value that is no colour clears all four sides instead of keeping them.
    for (int side = 0; side < 4; ++side) EXPECT_TRUE(st.border_color[side].is_undefined());

    EXPECT_TRUE(apply(st, "border-spacing-x", u"4"));
    // The same 4 becomes unit 14 through the single-axis property and unit 13 through the
    // shorthand.
    EXPECT_EQ(len(st.border_spacing_x), "len:14:4000");
    EXPECT_TRUE(apply(st, "border-spacing", u"4"));
    EXPECT_EQ(len(st.border_spacing_x), "len:13:4000");
    EXPECT_EQ(len(st.border_spacing_y), "len:13:4000");

    EXPECT_TRUE(apply(st, "outline-shift", u"1px 2px"));
    EXPECT_TRUE(apply(st, "outline-shift", u"5px 6px 7px"));
    // Three values are too many for two axes, so the earlier pair stays.
    EXPECT_EQ(len(st.outline_shift_x), "len:7:1000");
    EXPECT_EQ(len(st.outline_shift_y), "len:7:2000");
}

TEST(set_attribute_value, outline) {
    style st;
    EXPECT_TRUE(apply(st, "outline", u"1px 3px"));
    EXPECT_EQ(len(st.outline_width), "len:7:1000");
    // The first length is the width and the second the offset. With a third length the offset is
    // overwritten, which is why 5px wins over 3px below.
    EXPECT_EQ(len(st.outline_offset), "len:7:3000");
    EXPECT_TRUE(apply(st, "outline", u"1px 3px 5px"));
    EXPECT_EQ(len(st.outline_offset), "len:7:5000");
    style o;
    // A new style, so that width, style and colour can only come from this one declaration in
    // mixed order.
    EXPECT_TRUE(apply(o, "outline", u"solid red 2.5"));
    EXPECT_EQ(len(o.outline_width), "len:14:2500") << "bare numbers are plain numbers";
    EXPECT_TRUE(o.outline_style.is_defined());
    EXPECT_FALSE(o.outline_color.is_undefined());
}

TEST(set_attribute_value, corner_radii) {
    style st;
    EXPECT_TRUE(apply(st, "border-radius", u"10px 20px 30px"));
    EXPECT_EQ(radii(st), "len:7:10000 len:7:10000 len:7:20000 len:7:20000 "
                         "len:7:30000 len:7:30000 len:7:10000 len:7:10000");

    // The separator is an ordinary string value here. Numbers before it are horizontal radii and
    // numbers after it vertical ones, so each corner gets the pair 10px and 20px.
    V string_slash[] = {V::make_length(10000, size_v::PX), V(tool::wchars(u"/")),
                        V::make_length(20000, size_v::PX)};
    EXPECT_TRUE(apply_values(st, 139, {string_slash, 3}));
    EXPECT_EQ(radii(st), "len:7:10000 len:7:20000 len:7:10000 len:7:20000 "
                         "len:7:10000 len:7:20000 len:7:10000 len:7:20000");

    // The slash pair of the value parser splits the groups the same way.
    style p;
    EXPECT_TRUE(apply(p, "border-radius", u"10px / 20px"));
    EXPECT_EQ(radii(p), radii(st));
    EXPECT_TRUE(apply(p, "border-radius", u"1px 2px / 3px 4px"));
    // Each group is spread over the corners separately. Two values alternate, giving the pairs 1
    // and 3, 2 and 4, then both again.
    EXPECT_EQ(radii(p), "len:7:1000 len:7:3000 len:7:2000 len:7:4000 "
                        "len:7:1000 len:7:3000 len:7:2000 len:7:4000");

    std::string before = radii(st);
    EXPECT_TRUE(apply(st, "border-radius", u"1px 2px 3px 4px 5px")) << "the property still applies";
    EXPECT_EQ(radii(st), before);
    // The handler itself refuses five values, but the dispatcher does not pass that on. Callers
    // who need to know must call the handler directly.
    EXPECT_FALSE(html::border_radius_8(st, parse(u"1px 2px 3px 4px 5px").items()));

    EXPECT_TRUE(apply(st, "border-top-right-radius", u"red"));
    // A value that is no length clears both radii of the named corner and no others.
    EXPECT_TRUE(st.border_radius[2].is_undefined() && st.border_radius[3].is_undefined());
    EXPECT_TRUE(apply(st, "border-bottom-left-radius-y", u"9px"));
    EXPECT_EQ(len(st.border_radius[7]), "len:7:9000");
    // The property for the vertical radius leaves the horizontal one of that corner at 10px.
    EXPECT_EQ(len(st.border_radius[6]), "len:7:10000");
}

TEST(set_attribute_value, radius_drops_the_border_shape) {
    style st;
    EXPECT_TRUE(apply(st, "border-shape", u"path(M 0 0 L 10 10 Z)"));
    ASSERT_TRUE(st.border_shape);
    // Applying a radius removes the shape set before, so the two never stay in force together
    // after this order of calls.
    EXPECT_TRUE(apply(st, "border-radius", u"3px"));
    EXPECT_FALSE(st.border_shape);

    EXPECT_TRUE(apply(st, "border-shape", u"'M 0 0 L 1 1'")) << "the property still applies";
    EXPECT_FALSE(st.border_shape);
    // A quoted path is not accepted as a shape. As with the radii, only the direct call to the
    // handler shows the refusal.
    EXPECT_FALSE(html::border_shape(st, parse(u"'M 0 0 L 1 1'").items()));
}

TEST(length_value, printed_forms) {
    EXPECT_TRUE(html::length_value(size_v()).is_undefined());
    V none = html::length_value(size_v(V::LENGTH_NONE, size_v::KEYWORD));
    EXPECT_TRUE(none.is_null());
    // "none" prints as a null with no units, so it differs from the null used for inherit.
    EXPECT_EQ(none.units(), 0u);
    V auto_ = html::length_value(size_v(V::AUTO, size_v::KEYWORD));
    EXPECT_TRUE(auto_.is_string());
    // "auto" is a plain string with units 0 here, not an unquoted keyword, and code that tests for
    // keywords will not match it.
    EXPECT_EQ(auto_.units(), 0u);
    EXPECT_EQ(html_test::utf8_of(auto_.get_chars()), "auto");
    EXPECT_EQ(dump(html::length_value(size_v(3000, size_v::PX))), "len:7:3000");
}

TEST(property_text, parse_entry_points) {
    unsigned width = html::cssa::lookup("width");
    html::style_prop_list list;
    // An empty text still adds a declaration, and its value is undefined. This differs from a text
    // that does not parse, which adds nothing.
    html::parse_css_property_as(nullptr, width, tool::slice<char16_t>(), list);
    ASSERT_EQ(list.declarations.size(), 1);
    EXPECT_TRUE(list.declarations[0].val.is_undefined());
    html::parse_css_property_as(nullptr, width, tool::wchars(u"1px 2px"), list);
    ASSERT_EQ(list.declarations.size(), 2);
    // Several values are packed into one array value, while a single value is stored as it is,
    // without an array around it.
    EXPECT_EQ(dump(list.declarations[1].val), "[len:7:1000,len:7:2000]u0");
    html::parse_css_property_as(nullptr, width, tool::wchars(u"#zzz"), list);
    EXPECT_EQ(list.declarations.size(), 2) << "nothing stored for a text that does not parse";

    html::style_prop_map map;
    // Here success is 0 and a text that does not parse gives 2, so the result must not be read as
    // a boolean.
    EXPECT_EQ(html::parse_attribute_value(nullptr, map, width, tool::ustring(u"3px")), 0);
    EXPECT_EQ(dump(map.declarations.last().val), "len:7:3000");
    EXPECT_EQ(html::parse_attribute_value(nullptr, map, width, tool::ustring(u"3px 4px")), 0);
    EXPECT_EQ(dump(map.declarations.last().val), "[len:7:3000,len:7:4000]u0");
    EXPECT_EQ(html::parse_attribute_value(nullptr, map, width, tool::ustring(u"#zzz")), 2);
}
