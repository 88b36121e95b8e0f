/*
 * Declarations of effect and interaction properties are applied to a style, and the fields they
 * write are inspected. Properties are addressed by numeric id, and the fixture parses the text,
 * calls the handler under test and exposes the style as st. That style persists within a test, so
 * later declarations act on what earlier ones left, and several checks rely on it. A true result
 * means the property was handled, not that the value was stored.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/css/transform_values.h"
#include "property_fixture.h"

using V = tool::value;

namespace {

// Binds the fixture to the effect handler, so the tests give just an id and a text.
struct effects : html_test::property_fixture {
    bool set(unsigned id, const char16_t* text) { return apply(html::set_effect_property, id, text); }
};

struct interactions : html_test::property_fixture {
    bool set(unsigned id, const char16_t* text) { return apply(html::set_interaction_property, id, text); }
};

std::string str(const tool::string& s) { return s.c_str(); }

} // namespace

TEST_F(effects, opacity_codes) {
    // Numbers are clamped to 0..1 and scaled to 255 with truncation, so 0.5 gives 127. A
    // percentage is accepted but yields a special code above the 0..255 range, as inherit does.
    struct {
        const char16_t* text;
        unsigned code;
    } rows[] = {
        {u"0.5", 127}, {u"1", 255}, {u"2", 255}, {u"-1", 0}, {u"50%", 0xFFFFFFFFu}, {u"inherit", 0xFFFFFFFEu},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(set(134, r.text));
        EXPECT_EQ(st->opacity.raw(), r.code) << html_test::utf8_of(tool::wchars(r.text));
    }
    EXPECT_TRUE(set(163, u"0.5"));
    EXPECT_EQ(st->fill_opacity.raw(), 127u);
    EXPECT_TRUE(set(174, u"1")); // stop-opacity shares the stroke opacity
    EXPECT_EQ(st->stroke_opacity.raw(), 255u);
}

TEST_F(effects, fill_and_stroke) {
    // A reference within the document is kept as a name without "#" and leaves the fill colour
    // undefined.
    EXPECT_TRUE(set(162, u"url(#grad)"));
    EXPECT_EQ(str(st->fill_ref), "grad");
    EXPECT_TRUE(st->fill.is_undefined());
    // A URL with no fragment clears the earlier reference.
    EXPECT_TRUE(set(162, u"url(pattern.svg)"));
    EXPECT_EQ(str(st->fill_ref), "");

    EXPECT_TRUE(set(162, u"linear-gradient(to right, red, blue)"));
    EXPECT_TRUE(st->fill_gradient);
    // A colour is set first to show that the gradient wipes it: stroke accepts the declaration but
    // stores no gradient.
    st->stroke = gool::color_v::literal(1, 2, 3);
    EXPECT_TRUE(set(165, u"linear-gradient(to right, red, blue)"));
    EXPECT_TRUE(st->stroke.is_undefined());
    EXPECT_FALSE(st->stroke_gradient);

    EXPECT_TRUE(set(165, u"red"));
    EXPECT_TRUE(set(173, u"blue")); // stop-color overwrites the stroke colour
    EXPECT_EQ(st->stroke, gool::color_v::literal(0, 0, 255));

    EXPECT_TRUE(set(169, u"4"));
    EXPECT_EQ(float(st->stroke_miterlimit), 4.0f);
    EXPECT_TRUE(set(169, u"none"));
    // "none" means no limit and is stored as infinity.
    EXPECT_TRUE(std::isinf(st->stroke_miterlimit.raw()));

    EXPECT_TRUE(set(170, u"5"));
    // Even a single dash length becomes an array, here of one item.
    ASSERT_TRUE(st->stroke_dasharray.is_array());
    EXPECT_EQ(st->stroke_dasharray.get_array()->items.size(), 1);
}

TEST_F(effects, zoom_transform_and_shadow) {
    EXPECT_TRUE(set(240, u"150%"));
    EXPECT_EQ(float(st->zoom), 1.5f);
    EXPECT_TRUE(set(240, u"2"));
    EXPECT_EQ(float(st->zoom), 2.0f);
    EXPECT_TRUE(set(240, u"red"));
    // The unusable value is reported as handled, and the zoom of 2 stays.
    EXPECT_EQ(float(st->zoom), 2.0f);

    EXPECT_TRUE(set(157, u"rotate(10deg) scale(2)"));
    ASSERT_TRUE(st->transforms);
    EXPECT_EQ(st->transforms->steps.size(), 2);
    EXPECT_TRUE(set(157, u"none"));
    // "none" stores an empty list, which is different from having no list at all.
    ASSERT_TRUE(st->transforms);
    EXPECT_EQ(st->transforms->steps.size(), 0);
    EXPECT_TRUE(set(157, u"rotate(10deg) foo"));
    // One unknown function discards the whole declaration, including the valid rotate, and leaves
    // the pointer null.
    EXPECT_FALSE(st->transforms);

    EXPECT_TRUE(set(161, u"1px 2px 3px red"));
    EXPECT_TRUE(st->box_shadow);

    EXPECT_TRUE(set(155, u"10px"));
    // The length is held in thousandths of its unit, so 10px is 10000.
    EXPECT_EQ(st->transform_origin_x, html::size_v(10000, html::size_v::PX));
    EXPECT_FALSE(set(175, u"url(#m)")); // markers have no handler
}

TEST_F(interactions, names_and_urls) {
    EXPECT_TRUE(set(185, u"button menu"));
    // Several names are kept as one string, joined by a blank.
    EXPECT_EQ(str(st->behavior), "button menu");
    EXPECT_TRUE(set(185, u"none"));
    EXPECT_EQ(str(st->behavior), "none");
    V lib[] = {V(tool::ustring(u"name")), V(tool::ustring(u"x"), 5)};
    EXPECT_TRUE(apply(html::set_interaction_property, 185, tool::slice<V>(lib, 2)));
    EXPECT_EQ(str(st->behavior), "name:x");

    EXPECT_TRUE(set(218, u"Foo url(foo.js)"));
    EXPECT_EQ(str(st->prototype_class), "Foo");
    // The test looks for the file name within the stored URL instead of comparing the full text.
    EXPECT_NE(str(st->prototype_url).find("foo.js"), std::string::npos);
    EXPECT_TRUE(set(218, u"Foo"));
    // The second declaration has no URL, and the one from the first does not survive it.
    EXPECT_EQ(str(st->prototype_url), "");

    EXPECT_TRUE(set(224, u"menu1"));
    EXPECT_TRUE(set(224, u"url(menu.htm)"));
    // Name and URL live in separate fields, so giving a URL leaves the name in place.
    EXPECT_EQ(str(st->context_menu), "menu1");
    EXPECT_NE(str(st->context_menu_text).find("menu.htm"), std::string::npos);
    EXPECT_TRUE(set(224, u"none"));
    EXPECT_EQ(str(st->context_menu), "none");
    EXPECT_EQ(str(st->context_menu_text), ""); // never a URL to load

    EXPECT_TRUE(set(222, u"my-bar"));
    EXPECT_EQ(str(st->vertical_scrollbar), "my-bar");
    EXPECT_TRUE(set(222, u"12"));
    // A number is accepted without changing the stored name.
    EXPECT_EQ(str(st->vertical_scrollbar), "my-bar");
    EXPECT_TRUE(set(230, u"none"));
    EXPECT_EQ(str(st->accept_drop), "none");

    // Equal names share one interned string.
    tool::string first = st->vertical_scrollbar;
    // The copy in first outlives the old style, so the address compared below still belongs to a
    // live string.
    fresh();
    EXPECT_TRUE(set(222, u"my-bar"));
    EXPECT_EQ(st->vertical_scrollbar.chars().start, first.chars().start);
    EXPECT_FALSE(set(237, u"top-left"));
}

TEST_F(interactions, aspects_role_and_content) {
    EXPECT_TRUE(set(219, u"Init(a:1) url(x.js)"));
    // The same name replaces the earlier entry, so the count stays 1 and the parameter reads 2; a
    // different name is appended.
    EXPECT_TRUE(set(219, u"Init(a:2)"));
    ASSERT_TRUE(st->handlers.get());
    ASSERT_EQ(st->handlers->size(), 1);
    EXPECT_EQ(str((*st->handlers)[0]->name), "Init");
    EXPECT_EQ((*st->handlers)[0]->params.value(0), V(2));
    EXPECT_TRUE(set(219, u"Other"));
    EXPECT_EQ(st->handlers->size(), 2);
    EXPECT_TRUE(set(219, u"12"));
    EXPECT_EQ(st->handlers->size(), 2);

    EXPECT_TRUE(set(203, u"none"));
    EXPECT_TRUE(st->role.is_empty());
    EXPECT_TRUE(set(203, u"none button"));
    // "none" empties the role only when it stands alone; otherwise the first word is what is
    // stored.
    EXPECT_EQ(html_test::utf8(st->role), "none");

    EXPECT_TRUE(set(130, u"\"hello\""));
    V a = st->content;
    fresh();
    EXPECT_TRUE(set(130, u"\"hello\""));
    // Two styles given the same text share one buffer, hence the comparison of addresses.
    EXPECT_EQ(a.get_chars().start, st->content.get_chars().start);
}
