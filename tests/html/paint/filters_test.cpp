// Filter lists into filter graphs, through a recording builder and in pixels.
#include <gtest/gtest.h>
#include <cmath>
#include "gool/filter_graph_builder.h"
#include "html/css/filter_v.h"
#include "html/css/image_filters.h"
#include "html/paint/filter_graph.h"
#include "tool/function_value.h"
#include "../css/value_dump.h"
#include "paint_fixture.h"

namespace filters_test {

using namespace paint_test;

namespace {

// Writes each builder call down as a line of text, in call order, and answers true so that the
// graph goes on to its next function. Tests compare the lines, which checks order and arguments
// together.
struct recording_builder : gool::filter_graph_builder {
    bool blur(float s) override { return note("blur", s); }
    bool brightness(float x) override { return note("brightness", x); }
    bool contrast(float x) override { return note("contrast", x); }
    bool grayscale(float x) override { return note("grayscale", x); }
    bool hue_rotate(float r) override { return note("hue-rotate", r); }
    bool invert(float x) override { return note("invert", x); }
    bool opacity(float x) override { return note("opacity", x); }
    bool saturate(float x) override { return note("saturate", x); }
    bool sepia(float x) override { return note("sepia", x); }
    bool drop_shadow(gool::argb c, float dx, float dy, float s) override {
        char b[96];
        // The colour prints as eight hex digits with alpha first, so opaque red reads ffff0000; %g
        // prints whole offsets without a fraction.
        std::snprintf(b, sizeof b, "drop-shadow %08x %g %g %g", c, dx, dy, s);
        calls.push_back(b);
        return true;
    }
    bool note(const char* name, float x) {
        char b[64];
        // Four significant digits hide float noise: 90 degrees is 1.570796 radians and prints as
        // 1.571.
        std::snprintf(b, sizeof b, "%s %.4g", name, x);
        calls.push_back(b);
        return true;
    }
    std::vector<std::string> calls;
};

// Parses the text as a declared value would be. The expectation does not stop the test, so a
// failed parse still returns whatever f holds.
html::filter_v filters_of(const char16_t* text) {
    html::filter_v f;
    EXPECT_TRUE(html::filter_value(f, html_test::declared(text).items()));
    return f;
}

struct filters : ::testing::Test {
    html_test::fake_view v;
    tool::handle<html::element> el = html_test::el(html::tag::DIV);
    filters() {
        el->style = html::style::create();
        // Literal 10, 20, 30 is 0a141e in hex, the colour expected from a drop-shadow that names
        // none.
        el->style->color = gool::color_v::literal(10, 20, 30);
    }
    // The builder lives only for this call and its lines are copied out. Pass ok to see whether
    // the graph was completed; the lines alone can't tell a failure from an empty list.
    std::vector<std::string> graph(const html::filter_v& f, bool* ok = nullptr) {
        recording_builder b;
        bool done = html::produce_filter_graph(v, el.get(), f, &b, true);
        if (ok) *ok = done;
        return b.calls;
    }
};

} // namespace

TEST_F(filters, each_function_makes_its_call) {
    using strings = std::vector<std::string>;
    EXPECT_EQ(graph(filters_of(u"invert(0)")), strings{"invert 1"}) << "the argument is ignored";
    EXPECT_EQ(graph(filters_of(u"hue-rotate(90deg)")), strings{"hue-rotate 1.571"});
    // Percentages reach the builder as fractions, 50% as 0.5 and 25% as 0.25, and the calls keep
    // the order of the list.
    EXPECT_EQ(graph(filters_of(u"blur(4px) brightness(50%) contrast(2) grayscale(0.5) opacity(25%) saturate(3) sepia(1)")),
              (strings{"blur 4", "brightness 0.5", "contrast 2", "grayscale 0.5", "opacity 0.25", "saturate 3",
                       "sepia 1"}));
    // The missing third length becomes a blur of 0.
    EXPECT_EQ(graph(filters_of(u"drop-shadow(red 2px 3px)")), strings{"drop-shadow ffff0000 2 3 0"});
    EXPECT_EQ(graph(filters_of(u"drop-shadow(2px 3px 4px)")), strings{"drop-shadow ff0a141e 2 3 4"})
        << "the text colour by default";
    EXPECT_EQ(graph(html::filter_v()), strings{});
}

TEST_F(filters, numbers_unknown_names_and_bad_shadows) {
    // A plain number for hue-rotate is degrees; names the graph does not know are passed over.
    html::filter_v f;
    f.list = new html::filter_v::list_t();
    tool::value hue = tool::value::make_function(tool::ustring(u"hue-rotate"));
    hue.get_function()->push(tool::value(90));
    f.list->items.push(hue);
    f.list->items.push(tool::value(tool::ustring(u"not a call")));
    f.list->items.push(tool::value::make_function(tool::ustring(u"wobble")));
    bool ok = false;
    EXPECT_EQ(graph(f, &ok), std::vector<std::string>{"hue-rotate 1.571"});
    // Passing over the bare string and the unknown call does not count as a failure.
    EXPECT_TRUE(ok);

    // Five lengths: the graph fails at once.
    html::filter_v five = filters_of(u"drop-shadow(1px 2px 3px 4px) blur(2px)");
    // The parsed shadow has four lengths already; the one pushed below, 5000 thousandths or 5
    // pixels, is the fifth.
    tool::function_value* shadow = five.list->items[0].get_function();
    ASSERT_TRUE(shadow);
    shadow->push(tool::value::make_length(5000, html::size_v::PX));
    // The blur after the shadow is not reached either, so nothing at all was recorded.
    EXPECT_EQ(graph(five, &ok), std::vector<std::string>{});
    EXPECT_FALSE(ok);
}

TEST(filter_pixels, invert_and_a_failed_graph) {
    raster_surface s(4, 4);
    html_test::fake_view v;
    tool::handle<html::element> el = html_test::el(html::tag::DIV);
    el->style = html::style::create();
    html::filter_v invert = filters_of(u"invert(0)");
    {
        // The inner block ends the layer before the pixel is read, so what s.at sees is the
        // composed result. The lambda's captures all outlive the layer.
        gool::layer l(s.g.get(), gool::rectf(0, 0, 2, 4), 255,
                      [&](gool::filter_graph_builder* b) { return html::produce_filter_graph(v, el.get(), invert, b, true); });
        s.g->fill(opaque(0xFF0000), recti(0, 0, 2, 4));
    }
    // Each channel of red is turned over: FF becomes 00, and the two zeros become FF.
    EXPECT_EQ(s.at(0, 0), opaque(0x00FFFF));

    html::filter_v bad = filters_of(u"invert(1) drop-shadow(1px 2px)");
    // The stray string goes into the second function, after a good invert. Red rather than cyan at
    // the end shows that the part already built is not applied.
    bad.list->items[1].get_function()->push(tool::value(tool::ustring(u"nonsense")));
    {
        gool::layer l(s.g.get(), gool::rectf(2, 0, 4, 4), 255,
                      [&](gool::filter_graph_builder* b) { return html::produce_filter_graph(v, el.get(), bad, b, true); });
        s.g->fill(opaque(0xFF0000), recti(2, 0, 4, 4));
    }
    EXPECT_EQ(s.at(3, 0), opaque(0xFF0000)) << "a failed graph composes unfiltered";
}

TEST(tinted_image, recolours_through_the_colorize_filter) {
    EXPECT_FALSE(html::tinted_image(nullptr, 0xFF00FF00u));
    std::string raw = "BGRA";
    // Appends 2 and then 1 as four bytes each, high byte first: the shifts 24, 16, 8 and 0 turn 2
    // into 0, 0, 0, 2.
    for (int v : {2, 1})
        for (int shift = 24; shift >= 0; shift -= 8) raw.push_back(char((v >> shift) & 0xFF));
    // Two pixels of four bytes: the first is black with alpha FF, the second all zero. Only the
    // first is looked at below.
    raw += std::string{0, 0, 0, char(0xFF), 0, 0, 0, 0};
    tool::handle<gool::image> img = gool::image::create(tool::bytes((const unsigned char*)raw.data(), raw.size()), "x");
    ASSERT_TRUE(img);
    tool::handle<gool::image> t = html::tinted_image(img.get(), 0xFF00FF00u);
    ASSERT_TRUE(t);
    // The tint is made in another image; the source is not handed back.
    EXPECT_NE(t.get(), img.get());
    gool::argb c = 0;
    ASSERT_TRUE(t->is_solid_color(recti(0, 0, 1, 1), c));
    // The mask leaves out the green byte, so alpha, red and blue must match exactly; green is
    // checked apart, with room for rounding below FF.
    EXPECT_EQ(c & 0xFFFF00FFu, 0xFF000000u) << "black takes the tint";
    EXPECT_GE((c >> 8) & 0xFF, 0xF0u);
}

} // namespace filters_test
