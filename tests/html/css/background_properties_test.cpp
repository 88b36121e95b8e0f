/*
 * Drives html::set_background_property with property ids and CSS text, then checks what ends up in
 * a style: colours, gradients, the background and foreground layers, and list markers. A test
 * builds on one style object, so a step sees what the earlier ones left behind, and reordering
 * steps can change the expected values. The returned flag tells whether the id has a handler, not
 * whether the value was usable, so rejected values are detected by looking at the style
 * afterwards. Image requests are observed through the last entry the document recorded in its
 * calls.
 */
#include <gtest/gtest.h>
#include <string>
#include "gool/cursor.h"
#include "gool/image_filter.h"
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/image_doc.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"

using html_test::declared;
using V = tool::value;

namespace {

// gtest builds a new fixture for each test, so no style or recorded call carries over. doc has to
// stay declared above ctx: members are initialised in declaration order and ctx takes its pointer
// from doc.
struct background_properties : ::testing::Test {
    tool::handle<html_test::image_doc> doc = new html_test::image_doc();
    html::element_context ctx{nullptr, doc.get()};
    tool::handle<html::style> st = html::style::create();

    bool set(unsigned id, const char16_t* text) {
        // The parsed values stay in a local so that the items passed on remain alive through the
        // call.
        tool::array<V> values = declared(text);
        return html::set_background_property(ctx, *st, id, values.items(), nullptr);
    }
    // The end point of the background gradient when it is a linear one.
    std::string gradient_end() const {
        // A missing gradient and one of another kind both give "none". The kind is tested first
        // because the static_cast below checks nothing at run time.
        if (!st->background_gradient || st->background_gradient->kind() != html::gradient::LINEAR) return "none";
        auto& g = static_cast<const html::linear_gradient&>(*st->background_gradient);
        return tool::string(g.end.x.to_string() + u" " + g.end.y.to_string()).c_str();
    }
};

// An undefined size prints as "-", which keeps it apart from a size that was set to auto. The
// temporary string lives until the returned std::string has been built from its characters.
std::string text_of(const html::size_v& s) { return s.is_defined() ? tool::string(s.to_string()).c_str() : "-"; }

} // namespace

TEST_F(background_properties, four_colour_backgrounds) {
    // Equal colours in places 1-2 and 3-4 give a vertical gradient, ending at 0% 100%. The first
    // colour also becomes the plain background colour.
    EXPECT_TRUE(set(54, u"red red blue blue"));
    EXPECT_EQ(gradient_end(), "0% 100%");
    EXPECT_EQ(st->background_color, gool::color_v::literal(255, 0, 0));
    html::gradient* top_to_bottom = st->background_gradient;

    // With places 1 and 4 equal, and 2 and 3 equal, the gradient runs horizontally instead: it
    // ends at 100% 0% and its second stop is blue.
    EXPECT_TRUE(set(54, u"red blue blue red"));
    EXPECT_EQ(gradient_end(), "100% 0%");
    auto& g = static_cast<const html::linear_gradient&>(*st->background_gradient);
    EXPECT_EQ(g.stops[1].color, gool::color_v::literal(0, 0, 255));

    html::gradient* left_to_right = st->background_gradient;
    // Four different colours fit neither pairing. The plain colour still follows the first one,
    // lime, but the gradient object from the step before stays in place.
    EXPECT_TRUE(set(54, u"lime red blue black"));
    EXPECT_EQ(st->background_color, gool::color_v::literal(0, 255, 0));
    EXPECT_EQ(st->background_gradient.get(), left_to_right);
    EXPECT_NE(top_to_bottom, left_to_right);

    // Not a colour: the colour is reset, the gradient kept.
    EXPECT_TRUE(set(54, u"3px"));
    EXPECT_TRUE(st->background_color.is_undefined());
    EXPECT_EQ(st->background_gradient.get(), left_to_right);

    // The shorthand resets the edges, so right and bottom set before are gone.
    EXPECT_TRUE(set(59, u"10px"));
    EXPECT_TRUE(set(60, u"20px"));
    EXPECT_EQ(text_of(st->background.right) + " " + text_of(st->background.bottom), "10px 20px");
    EXPECT_TRUE(set(52, u"red"));
    // The edges come back as a defined auto; an unset edge would have printed as "-".
    EXPECT_EQ(text_of(st->background.right) + " " + text_of(st->background.bottom), "auto auto");
}

TEST_F(background_properties, layer_longhands) {
    // Height is set before width to show that each id writes its own field and leaves the other
    // alone.
    EXPECT_TRUE(set(69, u"30px"));
    EXPECT_TRUE(set(68, u"10px"));
    EXPECT_EQ(text_of(st->background.width) + " " + text_of(st->background.height), "10px 30px");
    // A single keyword fills both dimensions, replacing the two lengths set above.
    EXPECT_TRUE(set(67, u"contain"));
    EXPECT_EQ(text_of(st->background.width) + " " + text_of(st->background.height), "contain contain");
    // An offset counted from the right edge is stored in right, and left becomes auto.
    EXPECT_TRUE(set(56, u"right 10px bottom 20px"));
    EXPECT_EQ(text_of(st->background.left) + " " + text_of(st->background.right), "auto 10px");
    EXPECT_TRUE(set(58, u"center"));
    EXPECT_EQ(text_of(st->background.left), "50%");
    EXPECT_TRUE(set(53, u"local"));
    EXPECT_EQ(st->background.attachment.raw(), 2);
    EXPECT_TRUE(set(61, u"repeat-x"));
    EXPECT_EQ(st->background.repeat.mode(), html::image_repeat_ev::REPEAT_X);
    // The keyword last is stored as frame -1, while first is stored as 1, as the foreground test
    // shows.
    EXPECT_TRUE(set(71, u"last"));
    EXPECT_EQ(st->background.frame.raw(), -1);
    EXPECT_TRUE(set(70, u"content-box"));
    EXPECT_TRUE(st->background.clip.is_defined());
    EXPECT_TRUE(set(70, u"nonsense")); // pattern K: reset to not set
    EXPECT_FALSE(st->background.clip.is_defined());
    EXPECT_TRUE(set(55, u"url(bg.png)"));
    EXPECT_EQ(doc->calls.back(), "image file:///doc/bg.png");
    EXPECT_TRUE(set(220, u"flip-x();"));
    EXPECT_EQ(st->background.transformation->kind(), 7);

    // No handler: the offsets and the blend modes.
    for (unsigned id : {62u, 63u, 64u, 65u, 66u, 72u, 202u})
        EXPECT_FALSE(set(id, u"10px")) << id;
    EXPECT_FALSE(set(51, u"10px")); // another family's
    // An empty value list still returns true, because id 54 has a handler.
    EXPECT_TRUE(html::set_background_property(ctx, *st, 54, tool::slice<V>(), nullptr));
}

TEST_F(background_properties, foreground_longhands_mirror_the_background) {
    EXPECT_TRUE(set(186, u"red no-repeat"));
    EXPECT_EQ(st->foreground_color, gool::color_v::literal(255, 0, 0));
    EXPECT_TRUE(set(187, u"fixed"));
    EXPECT_EQ(st->foreground.attachment.raw(), 1);
    EXPECT_TRUE(set(188, u"blue"));
    EXPECT_EQ(st->foreground_color, gool::color_v::literal(0, 0, 255));
    EXPECT_TRUE(set(189, u"url(fg.png)"));
    EXPECT_EQ(doc->calls.back(), "image file:///doc/fg.png");
    EXPECT_TRUE(set(191, u"5px"));
    EXPECT_TRUE(set(194, u"6px"));
    EXPECT_EQ(text_of(st->foreground.top) + " " + text_of(st->foreground.bottom), "5px 6px");
    EXPECT_TRUE(set(195, u"stretch"));
    EXPECT_EQ(st->foreground.repeat.mode(), html::image_repeat_ev::STRETCH);
    // Only the height is checked here; the two lengths set next replace the keyword in both
    // dimensions.
    EXPECT_TRUE(set(196, u"cover"));
    EXPECT_EQ(text_of(st->foreground.height), "cover");
    EXPECT_TRUE(set(197, u"7px"));
    EXPECT_TRUE(set(198, u"8px"));
    EXPECT_EQ(text_of(st->foreground.width) + " " + text_of(st->foreground.height), "7px 8px");
    EXPECT_TRUE(set(200, u"first"));
    EXPECT_EQ(st->foreground.frame.raw(), 1);
    EXPECT_TRUE(set(201, u"pointer"));
    // This compares pointers, so the style must hold the very object that cursor::system hands
    // out, not an equal copy.
    EXPECT_EQ(st->foreground_image_cursor.get(), gool::cursor::system(13));
    EXPECT_TRUE(set(221, u"hue(30)"));
    EXPECT_EQ(st->foreground.transformation->kind(), 5);
    // The handle on the background side must still be null after the foreground got its
    // transformation.
    EXPECT_FALSE(st->background.transformation);
    // The background layer stayed untouched.
    EXPECT_TRUE(st->background.image.is_null());
    EXPECT_FALSE(st->background.attachment.is_defined());
}

TEST_F(background_properties, gradient_properties) {
    EXPECT_TRUE(set(233, u"linear-gradient(to right, red, blue)"));
    ASSERT_TRUE(st->background_gradient);
    EXPECT_EQ(st->background_gradient->kind(), html::gradient::LINEAR);
    html::gradient* parsed_one = st->background_gradient;
    // The call is accepted, yet the gradient parsed before stays: the same object is found
    // afterwards.
    EXPECT_TRUE(set(233, u"linear-gradient(to right, red 10px, blue)"));
    EXPECT_EQ(st->background_gradient.get(), parsed_one);

    // A gradient object is shared; another object changes nothing.
    tool::handle<html::radial_gradient> r = new html::radial_gradient();
    V object(static_cast<tool::resource*>(r.get()));
    EXPECT_TRUE(html::set_background_property(ctx, *st, 234, tool::slice<V>(&object, 1), nullptr));
    EXPECT_EQ(st->foreground_gradient.get(), r.get());
    // A cursor is passed as a tool::resource just like the gradient above, so the handler has to
    // look at what the object really is before storing it.
    tool::handle<gool::cursor> other = new gool::cursor(tool::string("x"), {});
    V not_gradient(static_cast<tool::resource*>(other.get()));
    EXPECT_TRUE(html::set_background_property(ctx, *st, 234, tool::slice<V>(&not_gradient, 1), nullptr));
    EXPECT_EQ(st->foreground_gradient.get(), r.get());
    // The value none stores the shared null gradient instead of clearing the handle, so a null
    // check alone does not tell that there is nothing to paint.
    EXPECT_TRUE(set(234, u"none"));
    EXPECT_EQ(st->foreground_gradient.get(), html::null_gradient::shared());
}

TEST_F(background_properties, gradients_given_as_layer_images) {
    struct {
        unsigned id;
        const char16_t* in;
        html::gradient::kind_t kind;
    } cases[] = {
        {55, u"linear-gradient(to right, #1d3557, #457b9d)", html::gradient::LINEAR},
        {55, u"radial-gradient(circle, red, blue)", html::gradient::RADIAL},
        {52, u"linear-gradient(to bottom, red, blue)", html::gradient::LINEAR},
        {52, u"radial-gradient(circle, red, blue)", html::gradient::RADIAL},
        {189, u"linear-gradient(to right, red, blue)", html::gradient::LINEAR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tool::string(tool::wchars(c.in)).c_str());
        // Each row starts with a new style; otherwise a gradient left by the previous row could
        // satisfy the checks.
        st = html::style::create();
        EXPECT_TRUE(set(c.id, c.in));
        auto& grad = c.id == 189 ? st->foreground_gradient : st->background_gradient;
        // A fatal check, since the next line dereferences the handle.
        ASSERT_TRUE(grad);
        EXPECT_EQ(grad->kind(), c.kind);
        // The gradient goes to its own field and must not show up as a layer image too.
        EXPECT_TRUE(st->background.image.is_null());
    }
    // An image leaves the gradient as it was, and so does a call that is no gradient.
    EXPECT_TRUE(set(55, u"radial-gradient(circle, red, blue)"));
    html::gradient* kept = st->background_gradient;
    EXPECT_TRUE(set(55, u"url(a.png)"));
    EXPECT_EQ(doc->calls.back(), "image file:///doc/a.png");
    EXPECT_EQ(st->background_gradient.get(), kept);
    // No direction precedes the colours here, and the radial gradient set above survives.
    EXPECT_TRUE(set(55, u"linear-gradient(red, blue)"));
    EXPECT_EQ(st->background_gradient.get(), kept);
}

TEST_F(background_properties, list_properties) {
    // In the shorthand, none does not cancel the marker type: square wins.
    EXPECT_TRUE(set(104, u"none square"));
    EXPECT_EQ(tool::string(html::list_style_type_to_value(st->list_style_type).get()), tool::string("square"));
    EXPECT_TRUE(set(107, u"decimal"));
    EXPECT_EQ(tool::string(html::list_style_type_to_value(st->list_style_type).get()), tool::string("decimal"));
    // An unknown keyword is accepted but clears the earlier decimal, leaving the type undefined.
    EXPECT_TRUE(set(107, u"bogus"));
    EXPECT_FALSE(st->list_style_type.is_defined());
    EXPECT_TRUE(set(106, u"inside"));
    EXPECT_TRUE(st->list_style_position.is_defined());
    EXPECT_TRUE(set(105, u"url(dot.png)"));
    EXPECT_EQ(doc->calls.back(), "image file:///doc/dot.png");
    EXPECT_TRUE(set(108, u"red"));
    EXPECT_EQ(st->list_marker_color, gool::color_v::literal(255, 0, 0));
    // A bare number is taken as a length in DIP units.
    EXPECT_TRUE(set(109, u"4"));
    EXPECT_EQ(st->list_marker_size.units(), html::size_v::DIP);
    EXPECT_TRUE(set(110, u"dotted"));
    EXPECT_TRUE(st->list_marker_style.is_defined());
}
