/*
 * Checks the default declarations that tags get, by printing a tag's list as one line of text and
 * comparing it with the expected line. The lists come from tag::intrinsic_style(), are filled per
 * tag type by tag::setup_tag_style() and are rebuilt by html::init_symbols(). The tag table
 * outlives a single test, so a tag added here stays known afterwards.
 */
#include <gtest/gtest.h>
#include "html/css/properties.h"
#include "html/css/style_prop_list.h"
#include "html/dom/tag.h"
#include "value_dump.h"

using html::tag;

namespace {

// "property:value ..." of a default list; keywords as "e<code>".
std::string listing(const html::style_prop_list* l) {
    // A missing list prints as "null", which keeps it apart from an empty list, printed as an
    // empty string.
    if (!l) return "null";
    std::string s;
    for (const auto& it : l->declarations) {
        if (!s.empty()) s += ' ';
        s += html::cssa::symbol_name(it.id).c_str();
        s += ':';
        // The cast to int keeps negative codes readable, as in overflow:e-1.
        s += it.val.type() == tool::value::T_ENUM ? "e" + std::to_string(int(it.val.units())) : html_test::dump(it.val);
    }
    return s;
}
std::string listing(const char* name) { return listing(tag::intrinsic_style(tag::symbol(tool::chars(name), false), true)); }

TEST(tag_styles, lists_by_type_then_tag) {
    // Order and repeats are part of the expectation. The list is not reduced to one entry per
    // property: input keeps two widths, and popup starts with display:e3 and ends with display:e0.
    static const struct {
        const char* tag;
        const char* want;
    } cases[] = {
        {"div", "display:e3"},
        {"b", "display:e1 font-weight:700"},
        {"input", "display:e2 width:len:6:14 width:len:6:13"},
        {"popup", "display:e3 background-color:c:ffffff display:e0"},
        {"mark", "display:e1 background-color:c:93fcfc"},
        {"hr", "display:e3 margin-top:len:13:6000 margin-bottom:len:13:6000 height:len:13:0 "
               "border-top-width:len:13:1000 border-bottom-width:len:13:1000 border-top-style:e1 "
               "border-bottom-style:e1 border-top-color:c:8000000000000010 border-bottom-color:c:8000000000000016"},
        {"path", "display:e2 width:len:6:14 flow:e17 fill:null:ffff fill-opacity:null:ffff fill-rule:null:ffff "
                 "stroke:null:ffff stroke-width:null:ffff stroke-linecap:null:ffff stroke-linejoin:null:ffff "
                 "stroke-dasharray:null:ffff stroke-dashoffset:null:ffff stroke-opacity:null:ffff"},
        {"rect", "display:e2 width:len:6:14 flow:svg-element fill:null:ffff fill-opacity:f1 fill-rule:null:ffff "
                 "stroke:null:ffff"},
        {"tbody", "display:e8 flow:table-body width:len:4:1000 overflow:e-1 border-collapse:null:ffff"},
        {"blockquote", "display:e3 margin:[len:1:1000,len:1:2000]u0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing(c.tag), c.want) << c.tag;
}

TEST(tag_styles, type_declarations_and_unknown_types) {
    tool::handle<html::style_prop_list> l(new html::style_prop_list());
    EXPECT_TRUE(tag::setup_tag_style(tag::TAG_INFO, l));
    // A type that is not known is refused and must leave the list alone, so the listing still
    // shows only what the first call added.
    EXPECT_FALSE(tag::setup_tag_style(tag::TAG_TYPE(9), l));
    EXPECT_EQ(listing(l), "display:e0");
}

TEST(tag_styles, tags_met_later_get_a_list_when_rebuilt) {
    // The name has to be new, so that its number lies beyond the built-in tags and no list was
    // built for it.
    unsigned custom = tag::symbol(tool::chars("my-widget-h30"), true);
    ASSERT_GE(custom, unsigned(tag::STATIC_COUNT));
    // Compares pointers: until a rebuild, the new tag shares the list of tag 0 in one mode and has
    // none in the other.
    EXPECT_EQ(tag::intrinsic_style(custom, false), tag::intrinsic_style(0, true));
    EXPECT_EQ(tag::intrinsic_style(custom, true), nullptr);
    html::init_symbols(false);
    html::init_symbols(true);
    // After both rebuild calls the tag has a list of its own.
    EXPECT_EQ(listing(tag::intrinsic_style(custom, true)), "display:e4");
}

} // namespace
