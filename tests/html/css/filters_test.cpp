/*
 * Two kinds of filter declarations are covered: CSS filter lists, and image transformations built
 * as a linked chain of filter objects. Parsed values go to the respective reader, and the outcome
 * is checked by item count for lists and by printed text for chains. The two readers fail
 * differently: a refused list leaves a fresh target undefined, while a bad transformation clears
 * the existing chain and usually reports a message. The last test works on the filter objects
 * themselves, covering printing, equality, cloning and the system colour hook.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/css/filter_v.h"
#include "html/css/image_filters.h"
#include "html/css/image_doc.h"
#include "tool/stream.h"

using html_test::declared;
using V = tool::value;

namespace {

// Prints one link and does not follow its next pointer; walking the chain is left to chain_of.
std::string emitted(const gool::image_filter& f) {
    tool::array<char> out;
    tool::mem_stream_o<char> s(out);
    f.emit(s);
    return std::string(out.begin(), out.end());
}

// The chain as text, links joined by " ".
std::string chain_of(const gool::image_filter* f) {
    // A null chain gives "null", so a missing chain can't be mistaken for one that prints nothing.
    std::string s;
    for (; f; f = f->next) s += (s.empty() ? "" : " ") + emitted(*f);
    return s.empty() ? "null" : s;
}

} // namespace

TEST(filters, css_filter_lists) {
    // A count of 0 is an accepted list holding no filters: "none" drops even the blur written
    // before it. Drop-shadow needs at least two lengths and takes at most four, plus one colour,
    // with or without commas.
    static const struct {
        const char16_t* in;
        int stored; // -1: refused
    } cases[] = {
        {u"blur(2px) brightness(50%)", 2},
        {u"blur(2px) sepia(0.5) hue-rotate(90deg)", 3},
        {u"blur(2)", -1}, // a bare number is no length here
        {u"invert();", 1}, // ";": an empty call ends a declaration text only before one
        {u"invert(1, 2, 3)", 1},
        {u"opacity(1, 2)", -1},
        {u"hue-rotate(90)", -1},
        {u"drop-shadow(1px)", -1},
        {u"drop-shadow(1px, 2px, red, blue)", -1},
        {u"drop-shadow(1px, 2px, 0, 4px, 5px, red)", -1}, // five lengths
        {u"drop-shadow(1px, 2px, 0, 4px, red)", 1},
        {u"drop-shadow(1px, 2px, red)", 1},
        {u"drop-shadow(1px 2px 3px red)", 1},
        {u"blur(2px) none", 0},
        {u"bogus(1)", -1},
        {u"blur(2px) 3px", -1},
    };
    for (const auto& c : cases) {
        // A new target for each row, so that a refused list can be seen to leave it undefined.
        html::filter_v f;
        tool::array<V> values = declared(c.in);
        bool ok = html::filter_value(f, values.items());
        std::string what = tool::string(tool::wchars(c.in)).c_str();
        EXPECT_EQ(ok, c.stored >= 0) << what;
        if (c.stored < 0) {
            EXPECT_FALSE(f.is_defined()) << what;
            continue;
        }
        // The list is dereferenced next, so a missing one has to stop the test here.
        ASSERT_TRUE(f.is_defined()) << what;
        EXPECT_EQ(f.list->items.size(), c.stored) << what;
        EXPECT_EQ(f.is_none(), c.stored == 0) << what;
    }
    // Equal lists compare equal; the text form is empty.
    html::filter_v a, b;
    html::filter_value(a, declared(u"blur(2px)").items());
    html::filter_value(b, declared(u"blur(2px)").items());
    EXPECT_TRUE(a == b);
    // Equal lists must hash alike, although each was built separately.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_TRUE(html::filter_string(a).is_empty());
    // An empty list changes nothing.
    EXPECT_TRUE(html::filter_value(a, tool::slice<V>()));
    EXPECT_TRUE(a == b);
}

TEST(filters, image_transformations) {
    // Contrast and brightness are clamped to 0..1 with 0.5 as the neutral value, and gamma is
    // capped at 4, so 9 prints as 4.0. An integer opacity counts in 255ths: 128 / 255 = 0.501961,
    // while 0.5 is taken as it is. A colour given to hue supplies its own hue, 120 for #00ff00.
    // Unlike in a filter list, "none" is a link of its own here and does not clear the others.
    static const struct {
        const char16_t* in;
        const char* chain;
    } cases[] = {
        {u"contrast(2)", "contrast-brightness-gamma(1.0,0.5,1.0)"},
        {u"brightness(-1)", "contrast-brightness-gamma(0.5,0.0,1.0)"},
        {u"gamma(3)", "contrast-brightness-gamma(0.5,0.5,3.0)"},
        {u"contrast-brightness-gamma(0.2, 0.8, 9)", "contrast-brightness-gamma(0.2,0.8,4.0)"},
        {u"hue(red)", "hue(0)"},
        {u"hue(90)", "hue(90)"},
        {u"hue(1.5708rad)", "hue(90)"},
        {u"hue('#00ff00')", "hue(120)"},
        {u"saturation(0.25)", "saturation(0.250000)"},
        {u"opacity(128)", "opacity(0.501961)"},
        {u"opacity(0.5)", "opacity(0.500000)"},
        {u"colorize(red)", "colorize(rgb(255,0,0))"},
        {u"color-schema(red)", "color-schema(rgb(255,0,0))"},
        {u"color-schema(red, lime, blue, white, black)",
         "color-schema(rgb(255,0,0),rgb(0,255,0),rgb(0,0,255),rgb(255,255,255),rgb(0,0,0))"},
        {u"flip-x() flip-y() none", "flip-x() flip-y() none"},
    };
    for (const auto& c : cases) {
        // The chain is stored in the style's background, which starts without one for each row.
        tool::handle<html::style> st = html::style::create();
        html::image_transformation(st, st->background, declared(c.in).items());
        EXPECT_EQ(chain_of(st->background.transformation), c.chain) << tool::string(tool::wchars(c.in)).c_str();
    }
}

TEST(filters, image_transformation_failures_are_reported_and_clear_the_chain) {
    // Valid links before the faulty one are dropped too, as in "flip-x() bogus()". A value that is
    // no function, such as the 3 in the last row, clears the chain without a message.
    static const struct {
        const char16_t* in;
        const char* line; // "" when nothing is reported
    } cases[] = {
        {u"opacity(50%)", "2:2 image-transformation, opacity() function: bad opacity value"},
        {u"color-schema(red, blue)",
         "2:2 image-transformation, color-schema() function: wrong number of arguments - either 1 or 5"},
        {u"color-schema(3)", "2:2 image-transformation, color-schema() function: bad color value"},
        {u"flip-x() bogus();", "2:2 image-transformation, function 'bogus' is not supported"},
        {u"contrast(1, 2)", "2:2 image-transformation, contrast() function: wrong number of arguments - 1"},
        {u"contrast-brightness-gamma(1)",
         "2:2 image-transformation, contrast-brightness-gamma() function: wrong number of arguments - 3"},
        {u"colorize(nothing)", "2:2 image-transformation, colorize() function: bad color value: nothing"},
        {u"hue(10px)", "2:2 image-transformation, hue() function: bad hue value: 10px"},
        {u"flip-x() 3", ""},
    };
    for (const auto& c : cases) {
        tool::handle<html::style> st = html::style::create();
        // A chain and a set flag are put in place first; otherwise the checks for clearing would
        // pass on an untouched style.
        st->background.transformation = new gool::image_filter_flip_y();
        st->background.transformation_additive = true;
        // The collector has to exist before the call whose messages it gathers.
        html_test::diagnostics d;
        html::image_transformation(st, st->background, declared(c.in).items());
        std::string what = tool::string(tool::wchars(c.in)).c_str();
        EXPECT_EQ(st->background.transformation.get(), nullptr) << what;
        EXPECT_FALSE(st->background.transformation_additive) << what;
        // The count is asserted first because the line is indexed just below.
        ASSERT_EQ(d.lines.size(), c.line[0] ? 1u : 0u) << what;
        if (c.line[0]) {
            EXPECT_EQ(d.lines[0], std::string(c.line) + "\n") << what;
        }
    }
}

TEST(filters, the_marker_alone_keeps_the_chain) {
    tool::handle<html::style> st = html::style::create();
    // The handle in the style owns this object; the raw pointer serves to check that the very same
    // link is still there.
    gool::image_filter* old = new gool::image_filter_flip_y();
    st->background.transformation = old;
    html::image_transformation(st, st->background, declared(u"~").items());
    EXPECT_EQ(st->background.transformation.get(), old);
    EXPECT_TRUE(st->background.transformation_additive);
    // An empty list touches neither the chain nor its content.
    html::image_transformation(st, st->background, tool::slice<V>());
    EXPECT_EQ(st->background.transformation.get(), old);

    html::image_transformation(st, st->background, declared(u"~ hue(10)").items());
    // The marker only sets the flag: the new chain holds hue alone, and the old flip-y is not
    // linked behind it.
    EXPECT_EQ(chain_of(st->background.transformation), "hue(10)");
    EXPECT_TRUE(st->background.transformation_additive);
}

TEST(filters, kinds_print_compare_and_copy) {
    gool::image_filter_hue hue;
    hue.value = 45.9f;
    // The hue is cut to a whole number when printed, not rounded.
    EXPECT_EQ(emitted(hue), "hue(45)");
    gool::image_filter_color_schema_1 white;
    // Alpha 128 of 255 is 50.2 percent and prints as 50%.
    white.color = gool::make_argb(128, 255, 255, 255);
    EXPECT_EQ(emitted(white), "color-schema(rgba(255,255,255,50%))");
    EXPECT_EQ(white.schema_size(), 1);

    // clone copies one link and shares the rest of the chain.
    tool::handle<gool::image_filter> tail = new gool::image_filter_flip_x();
    white.next = tail;
    tool::handle<gool::image_filter> copy = white.clone();
    EXPECT_EQ(copy->next.get(), tail.get());
    EXPECT_TRUE(copy->equal(&white));
    EXPECT_EQ(copy->hash(), white.hash());
    white.next = nullptr;

    gool::image_filter_colorize tint;
    tint.color = white.color;
    EXPECT_FALSE(tint.equal(&white)); // same colour, another kind
    gool::image_filter_saturation sat;
    sat.value = 45.9f;
    // Both hold 45.9, so the kind is what makes them differ.
    EXPECT_FALSE(sat.equal(&hue));
    EXPECT_TRUE(gool::image_filter_flip_y().equal(tool::handle<gool::image_filter>(new gool::image_filter_flip_y())));
    EXPECT_FALSE(gool::image_filter_flip_y().equal(tail));

    // color-schema(system) takes the theme's five colours.
    auto saved = gool::get_current_system_color;
    // The replacement puts the low byte of the id into red, so the printed colours reveal which
    // ids were asked for and in what order.
    gool::get_current_system_color = [](unsigned id) { return gool::make_argb(255, id & 0xFF, 0, 0); };
    tool::handle<html::style> st = html::style::create();
    html::image_transformation(st, st->background, declared(u"color-schema(system)").items());
    gool::get_current_system_color = saved;
    ASSERT_TRUE(st->background.transformation);
    EXPECT_EQ(st->background.transformation->schema_size(), 5);
    EXPECT_EQ(emitted(*st->background.transformation),
              "color-schema(rgb(21,0,0),rgb(16,0,0),rgb(15,0,0),rgb(22,0,0),rgb(20,0,0))");
}
