/*
 * Checks how an svg root reads its size, view box and aspect setting, and how it maps points
 * between view-box and content coordinates. The fixture's root() builds the element inside a div,
 * record() brings its data up to date, and mapping() sets a laid-out size by hand and asks for the
 * matrix. No real layout runs, so a test that maps points must set the layout's width and height
 * first. The last test covers finding the nearest root and telling which elements are placed by
 * SVG.
 */
#include <gtest/gtest.h>
#include "../layout/layout_fixture.h"
#include "gool/name.h"
#include "html/dom/tag.h"
#include "html/layout/layout_setup.h"
#include "html/svg/svg_root.h"

namespace {

using html::block_svg;
using html::svg_root_data;
using html::tag;
using html_test::eh;

struct svg_roots : ::testing::Test {
    html_test::fake_view v;
    eh host = layout_test::make(tag::DIV);

    // An svg inside the host with the attributes, set up as a root.
    eh root(std::initializer_list<std::pair<unsigned, const char16_t*>> atts, const char16_t* aspect = nullptr) {
        eh s = layout_test::make(tag::SVG);
        for (auto& a : atts) s->atts.set(a.first, tool::wchars(a.second));
        if (aspect) s->atts.set(gool::name::symbol("preserveaspectratio"), tool::wchars(aspect));
        host->append(s, nullptr);
        html::layout_kind_switch(v, *s, html::LAYOUT_SVG_ROOT);
        return s;
    }
    // init() reads the attributes again only after a change the element was told of. The result
    // refers into the element's layout data, so it lives no longer than that does.
    svg_root_data& record(const eh& s) {
        block_svg::layout_data* d = block_svg::data_of(*s);
        EXPECT_TRUE(d);
        d->root.init(v, *s);
        return d->root;
    }
    // The size given here is the content box that the view box is fitted into; it is separate from
    // the width and height attributes held in the record.
    gool::geom::trans_affine<float> mapping(const eh& s, int w = 200, int h = 100) {
        s->layout->width = w;
        s->layout->height = h;
        return record(s).mapping(v, *s);
    }
};

TEST_F(svg_roots, size_and_view_box_from_the_attributes) {
    eh plain = root({{html::ATTR_WIDTH, u"200"}, {html::ATTR_HEIGHT, u"100"}});
    EXPECT_EQ(plain->layout_kind(), html::LAYOUT_SVG_ROOT);
    svg_root_data& r = record(plain);
    EXPECT_FLOAT_EQ(r.width, 200);
    EXPECT_FLOAT_EQ(r.height, 100);
    // Without a viewBox the root's own size stands in for it, so the mapping below is the
    // identity.
    EXPECT_FLOAT_EQ(r.view_box_width(), 200);
    EXPECT_FLOAT_EQ(r.view_box_height(), 100);
    auto m = mapping(plain);
    EXPECT_FLOAT_EQ(m.sx, 1);
    EXPECT_FLOAT_EQ(m.sy, 1);
    EXPECT_FLOAT_EQ(m.tx, 0);
    EXPECT_EQ(plain->layout->max_content_width, 200);
    EXPECT_EQ(plain->layout->min_content_width, 0);

    // A percentage resolves against nothing, and 0 becomes 100.
    eh half = root({{html::ATTR_WIDTH, u"50%"}});
    EXPECT_FLOAT_EQ(record(half).width, 100);

    // Without width, height and viewBox: 100 CSS pixels, reported in device pixels.
    v.pixels_per_inch(gool::sizei(192, 192));
    // 192 pixels per inch is twice the CSS 96, so 100 CSS pixels become 200. The change to the
    // view lasts for the rest of the test, hence its place after the checks that expect one to
    // one.
    eh none = root({});
    EXPECT_EQ(block_svg::instance().auto_width(v, *none), 200);
    EXPECT_EQ(block_svg::instance().auto_height(v, *none), 200);
}

TEST_F(svg_roots, view_box_mapping_follows_preserve_aspect_ratio) {
    // A box of 100 by 100 in 200 by 100 allows the scales 2 and 1. By default, as with meet, the
    // smaller wins and leaves 200 - 100 = 100 spare across: half of it, 50, is the offset for mid
    // and all of it for max. A slice takes the larger scale, and none uses each axis's own.
    // Keywords match in any case, as XMAXYMID shows.
    struct {
        const char16_t* aspect;
        float sx, sy, tx, ty;
    } cases[] = {
        {nullptr, 1, 1, 50, 0},
        {u"xMinYMin slice", 2, 2, 0, 0},
        {u"none", 2, 1, 0, 0},
        {u"XMAXYMID meet", 1, 1, 100, 0},
    };
    for (auto& c : cases) {
        eh s = root({{html::ATTR_WIDTH, u"200"}, {html::ATTR_HEIGHT, u"100"}, {html::ATTR_VIEWBOX, u"0 0 100 100"}},
                    c.aspect);
        auto m = mapping(s);
        EXPECT_FLOAT_EQ(m.sx, c.sx) << (c.aspect ? "aspect" : "default");
        EXPECT_FLOAT_EQ(m.sy, c.sy);
        EXPECT_FLOAT_EQ(m.tx, c.tx);
        EXPECT_FLOAT_EQ(m.ty, c.ty);
    }
    // An empty value gives the same flags as a missing attribute: centred on both axes.
    EXPECT_EQ(svg_root_data::parse_aspect(u"XMAXYMID meet"), svg_root_data::X_MAX | svg_root_data::Y_MID);
    EXPECT_EQ(svg_root_data::parse_aspect(u""), svg_root_data::X_MID | svg_root_data::Y_MID);

    // A view box of no positive width leaves the flags and maps as the identity.
    eh bad = root({{html::ATTR_WIDTH, u"200"}, {html::ATTR_HEIGHT, u"100"}, {html::ATTR_VIEWBOX, u"0,0,-10,10"}}, u"none");
    auto m = mapping(bad);
    // The aspect asks for none, yet the flags stay at their default, because the unusable view box
    // stops it from taking effect.
    EXPECT_EQ(record(bad).aspect, svg_root_data::X_MID | svg_root_data::Y_MID);
    EXPECT_FLOAT_EQ(m.sx, 1);
    EXPECT_FLOAT_EQ(m.tx, 0);
}

TEST_F(svg_roots, attribute_changes_read_the_record_again) {
    eh s = root({{html::ATTR_WIDTH, u"200"}, {html::ATTR_HEIGHT, u"100"}});
    EXPECT_FLOAT_EQ(record(s).width, 200);
    // set_attr() tells the element, so the next init reads the new width; the plain atts.set()
    // further down does not, and the record keeps 300.
    s->set_attr(html::ATTR_WIDTH, tool::wchars(u"300"), nullptr);
    EXPECT_FLOAT_EQ(record(s).width, 300);
    s->atts.set(html::ATTR_WIDTH, tool::wchars(u"400")); // behind the element's back
    EXPECT_FLOAT_EQ(record(s).width, 300);
}

TEST_F(svg_roots, points_map_both_ways_and_an_empty_root_maps_none) {
    eh s = root({{html::ATTR_WIDTH, u"200"}, {html::ATTR_HEIGHT, u"100"}, {html::ATTR_VIEWBOX, u"0 0 100 100"}});
    s->layout->width = 200;
    s->layout->height = 100;
    svg_root_data& r = record(s);
    // With scale 1 and an x offset of 50, (10, 20) goes to (60, 20), and the inverse takes the 50
    // off again.
    gool::geom::point_t<int> p = r.translate(v, *s, {10, 20}), back;
    EXPECT_EQ(p, gool::geom::point_t<int>(60, 20));
    ASSERT_TRUE(r.inverse_translate(v, *s, p, back));
    EXPECT_EQ(back, gool::geom::point_t<int>(10, 20));

    // The mapping is computed from the layout at each call, so the same record now scales x by 0
    // and has no inverse.
    s->layout->width = 0;
    EXPECT_FALSE(r.inverse_translate(v, *s, {5, 5}, back));
    // The determinant is 1 × 4 - 2 × 2 = 0: the matrix squeezes the plane onto a line, though none
    // of its factors is 0.
    EXPECT_FALSE(html::unmap_point(gool::geom::trans_affine<float>(1, 2, 2, 4, 0, 0), {1, 1}, back));
}

TEST_F(svg_roots, nearest_root_and_positioned_children) {
    eh s = root({});
    eh g = layout_test::make(tag::G);
    s->append(g, nullptr);
    eh inner = layout_test::make(tag::G);
    g->append(inner, nullptr);
    svg_root_data* r = nullptr;
    // The search passes through groups that have no SVG layout of their own, and it also hands out
    // the record of the root it finds.
    EXPECT_EQ(html::svg_root(inner.get(), &r), s.get());
    EXPECT_EQ(r, &block_svg::data_of(*s)->root);
    EXPECT_EQ(html::svg_root(host.get()), nullptr);
    EXPECT_TRUE(html::svg_positioned(*g));
    EXPECT_FALSE(html::svg_positioned(*inner)); // its parent is no SVG element yet
    // The root itself is laid out by its div like any other box; only what lies below it is placed
    // by SVG.
    EXPECT_FALSE(html::svg_positioned(*s));
}

} // namespace
