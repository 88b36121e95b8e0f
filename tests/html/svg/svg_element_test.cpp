/*
 * Checks how SVG shape elements turn their attributes into a drawing path, and how that path, the
 * bounds and the transform follow later changes. The fixture hangs an svg root of 200 by 100 in a
 * div, and shape() adds elements below it and gives them their SVG layout. path_of() then runs the
 * element's init and hands back the path it built. The view makes each path as a recording
 * arc_path, so the tests compare command names and operands instead of pixels. Percentages resolve
 * against the root's size, 200 across and 100 down.
 */
#include <gtest/gtest.h>
#include <string>
#include "../css/image_doc.h"
#include "../layout/layout_fixture.h"
#include "arc_path.h"
#include "gool/name.h"
#include "html/dom/tag.h"
#include "html/layout/layout_setup.h"
#include "html/svg/path_data.h"
#include "html/svg/svg_element.h"
#include "html/svg/svg_root.h"

namespace {

using html::block_svg_element;
using html::tag;
using html_test::eh;
using svg_test::arc_path;

// path_of() casts the path to arc_path without a check, so this view must go on returning that
// class.
struct path_view : html_test::fake_view {
    tool::handle<gool::path> create_path() override { return new arc_path(); }
};

using attrs = std::initializer_list<std::pair<unsigned, const char16_t*>>;

struct svg_shapes : ::testing::Test {
    path_view v;
    eh host = layout_test::make(tag::DIV);
    eh root = layout_test::make(tag::SVG);

    svg_shapes() {
        root->atts.set(html::ATTR_WIDTH, tool::wchars(u"200"));
        root->atts.set(html::ATTR_HEIGHT, tool::wchars(u"100"));
        host->append(root, nullptr);
        html::layout_kind_switch(v, *root, html::LAYOUT_SVG_ROOT);
    }
    // Without a parent the element goes straight under the root. Tests often pass the returned
    // handle on as a temporary that dies with the statement; the tree still holds the element, and
    // so its path, for the checks that follow.
    eh shape(unsigned t, attrs atts, html::element* parent = nullptr) {
        eh e = layout_test::make(t);
        for (auto& a : atts) e->atts.set(a.first, tool::wchars(a.second));
        (parent ? parent : root.get())->append(e, nullptr);
        html::layout_kind_switch(v, *e, html::LAYOUT_SVG_ELEMENT);
        return e;
    }
    // init() builds the path when it is missing or out of date and otherwise leaves it alone,
    // which the caching test relies on. The pointer is borrowed from the element's record, and it
    // is null where the element yields no path.
    const arc_path* path_of(const eh& e) {
        block_svg_element::init(v, *e);
        return static_cast<const arc_path*>(block_svg_element::data_of(*e)->path.get());
    }
};

TEST_F(svg_shapes, rectangles_and_their_radii) {
    const arc_path* p = path_of(shape(tag::RECT, {{html::ATTR_X, u"10"}, {html::ATTR_Y, u"10"}, {html::ATTR_WIDTH, u"50"},
                                                   {html::ATTR_HEIGHT, u"20"}}));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->ops(), "rect");
    EXPECT_EQ(p->cmds[0].p, gool::pointf(10, 10));
    // c1 holds the size, not the opposite corner: 50 by 20, although the right edge lies at 60.
    EXPECT_EQ(p->cmds[0].c1, gool::pointf(50, 20));

    // One radius alone serves both axes, and it is carried over before percentages are resolved:
    // rx=10% gives 10% of 200 = 20 across and 10% of 100 = 10 down.
    struct {
        attrs radii;
        gool::pointf expect;
    } cases[] = {
        {{{html::ATTR_RY, u"5"}}, {5, 5}},
        {{{html::ATTR_RX, u"5"}, {html::ATTR_RY, u"8"}}, {5, 8}},
        {{{html::ATTR_RX, u"10%"}}, {20, 10}},
    };
    for (auto& c : cases) {
        const arc_path* r = path_of(shape(tag::RECT, c.radii));
        ASSERT_EQ(r->ops(), "round-rect");
        EXPECT_EQ(r->cmds[0].c2, c.expect);
    }
    const arc_path* half = path_of(shape(tag::RECT, {{html::ATTR_WIDTH, u"50%"}, {html::ATTR_HEIGHT, u"50%"}}));
    EXPECT_EQ(half->cmds[0].c1, gool::pointf(100, 50));
}

TEST_F(svg_shapes, circles_ellipses_and_lines) {
    // A radius of 0 and a missing one act alike: the path keeps its four commands, with arcs of
    // radius 0.
    for (attrs a : {attrs{{html::ATTR_R, u"0"}}, attrs{}}) {
        const arc_path* p = path_of(shape(tag::CIRCLE, a));
        ASSERT_EQ(p->ops(), "move svg-arc svg-arc close");
        EXPECT_EQ(p->cmds[1].c1, gool::pointf(0, 0));
    }
    // The outline starts at the leftmost point, 50 - 10 = 40, takes a half circle to 60 and a
    // second one back to 40. Two arcs are needed because an SVG arc whose end points coincide
    // draws nothing.
    const arc_path* c = path_of(shape(tag::CIRCLE, {{html::ATTR_CX, u"50"}, {html::ATTR_CY, u"40"}, {html::ATTR_R, u"10"}}));
    EXPECT_EQ(c->cmds[0].p, gool::pointf(40, 40));
    EXPECT_EQ(c->cmds[1].p, gool::pointf(60, 40));
    EXPECT_EQ(c->cmds[1].b, 1); // sweep, small arc
    EXPECT_EQ(c->cmds[2].p, gool::pointf(40, 40));

    const arc_path* e = path_of(shape(tag::ELLIPSE, {{html::ATTR_RX, u"10"}, {html::ATTR_RY, u"50%"}}));
    EXPECT_EQ(e->cmds[1].c1, gool::pointf(10, 50));

    const arc_path* l = path_of(shape(tag::LINE, {{html::ATTR_X1, u"1"}, {html::ATTR_Y1, u"2"}, {html::ATTR_X2, u"3"},
                                                  {html::ATTR_Y2, u"4"}}));
    ASSERT_EQ(l->ops(), "move line");
    EXPECT_EQ(l->cmds[1].p, gool::pointf(3, 4));

    // The last L has an x but no y, so it is dropped while the move and the first line stay. The
    // even-odd entry records the setting of the fill rule and draws nothing.
    const arc_path* d = path_of(shape(tag::PATH, {{html::ATTR_D, u"M0 0 L10 10 L5"}}));
    EXPECT_EQ(d->ops(), "even-odd move line"); // the valid prefix of bad data
    EXPECT_EQ(d->cmds[0].a, 0);                // nonzero fill unless fill-rule says evenodd
}

TEST_F(svg_shapes, polylines_and_polygons) {
    // A polygon closes by itself, a polyline only when its last point repeats the first. A number
    // without its partner is dropped, as in "0,0 10", and an empty list leaves just the fill rule.
    // Repeated commas and outer spaces count as separators.
    struct {
        unsigned t;
        const char16_t* points;
        const char* ops;
    } cases[] = {
        {tag::POLYLINE, u"0,0 10,0 10,10 0,0", "even-odd move line line line close"},
        {tag::POLYLINE, u"0,0 10,0 10,10", "even-odd move line line"},
        {tag::POLYGON, u"0,0 10,0 10,10", "even-odd move line line close"},
        {tag::POLYLINE, u"0,0 10", "even-odd move"},
        {tag::POLYGON, u"", "even-odd"},
        {tag::POLYLINE, u" 0 0,,10%,50% ", "even-odd move line"},
    };
    for (auto& c : cases) EXPECT_EQ(path_of(shape(c.t, {{html::ATTR_POINTS, c.points}}))->ops(), c.ops) << c.ops;
    const arc_path* pct = path_of(shape(tag::POLYLINE, {{html::ATTR_POINTS, u"0 0 10% 50%"}}));
    EXPECT_EQ(pct->cmds.back().p, gool::pointf(20, 50));
}

// A list of points holds as many segments as path data may, the close
// included; the rest are dropped and reported once.
TEST_F(svg_shapes, points_past_the_segment_limit_are_dropped_and_reported_once) {
    // With a limit of 65536 this makes 65545 points. The close takes one place, so 65535 points
    // are kept and 10 dropped, the number the report must name.
    std::u16string points;
    for (int i = 0; i < html::max_path_segments + 9; ++i) points += i % 2 ? u"0,0 " : u"9,9 ";
    html_test::diagnostics report;
    const arc_path* p = path_of(shape(tag::POLYGON, {{html::ATTR_POINTS, points.c_str()}}));
    ASSERT_TRUE(p);
    size_t segments = 0;
    // Setting the fill rule is no segment and does not count towards the limit.
    for (const auto& c : p->cmds) segments += c.op != "even-odd";
    EXPECT_EQ(segments, size_t(html::max_path_segments));
    EXPECT_EQ(p->cmds.back().op, "close");
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0], "0:1 SVG path: 10 segments past the limit of 65536 dropped\n");
}

TEST_F(svg_shapes, use_copies_the_referenced_geometry) {
    // Interned on the first run of this test, when the name tables are already filled. At
    // namespace scope it would run earlier and could take a place meant for the attribute names.
    static const unsigned href = gool::name::symbol("xlink:href");
    shape(tag::RECT, {{html::ATTR_ID, u"r"}, {html::ATTR_X, u"5"}, {html::ATTR_WIDTH, u"10"}, {html::ATTR_HEIGHT, u"10"}});
    shape(tag::G, {{html::ATTR_ID, u"g"}});
    const arc_path* p = path_of(shape(tag::USE, {{href, u"#r"}, {html::ATTR_X, u"20"}, {html::ATTR_Y, u"7"}}));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->ops(), "rect");
    EXPECT_EQ(p->cmds[0].p, gool::pointf(5, 7)); // the referenced x wins; the use's y fills in
    // A group has no geometry to copy, an unknown id finds nothing, and a reference without its #
    // is not looked up as an id.
    EXPECT_FALSE(path_of(shape(tag::USE, {{href, u"#g"}})));
    EXPECT_FALSE(path_of(shape(tag::USE, {{href, u"#nothing"}})));
    EXPECT_FALSE(path_of(shape(tag::USE, {{href, u"r"}})));
    // A use that names itself must end without a path rather than follow its own reference for
    // ever.
    eh self = shape(tag::USE, {{href, u"#me"}, {html::ATTR_ID, u"me"}});
    EXPECT_FALSE(path_of(self));
}

TEST_F(svg_shapes, bounds_take_the_children_unless_clipped) {
    // The group has no path of its own, so the child's edges at 10 and 30 decide, moved out by 1
    // to 9 and 31. The expected rectangle is written as edges, not as a corner and a size.
    eh g = shape(tag::G, {});
    shape(tag::RECT, {{html::ATTR_X, u"10"}, {html::ATTR_Y, u"10"}, {html::ATTR_WIDTH, u"20"}, {html::ATTR_HEIGHT, u"20"}},
          g.get());
    // Grown by the stroke width (1 before any paint).
    EXPECT_EQ(block_svg_element::get_bounds(v, *g), gool::rectf(9, 9, 31, 31));

    eh hidden = shape(tag::G, {});
    // A clipping group answers for its own path alone, and it has none, so the child's 20 by 20
    // does not count.
    hidden->style->overflow_x = 1;
    shape(tag::RECT, {{html::ATTR_WIDTH, u"20"}, {html::ATTR_HEIGHT, u"20"}}, hidden.get());
    EXPECT_TRUE(block_svg_element::get_bounds(v, *hidden).is_empty());
}

TEST_F(svg_shapes, attribute_changes_rebuild_and_unchanged_styles_do_not) {
    eh r = shape(tag::RECT, {{html::ATTR_WIDTH, u"20"}, {html::ATTR_HEIGHT, u"20"}});
    const arc_path* first = path_of(r);
    // Held, so that a new path cannot be made at the freed one's address.
    const tool::handle<gool::path> held(block_svg_element::data_of(*r)->path);
    EXPECT_EQ(path_of(r), first);
    // set_attr() makes the element's record stale; the path itself is replaced at the next init,
    // inside path_of().
    r->set_attr(html::ATTR_WIDTH, tool::wchars(u"30"), nullptr);
    const arc_path* second = path_of(r);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->cmds[0].c1, gool::pointf(30, 20));
    // An equal style of another object changes nothing either.
    r->style = html::style::create();
    r->style->display = 3;
    EXPECT_EQ(path_of(r), second);
}

TEST_F(svg_shapes, a_singular_transform_maps_no_point_back) {
    eh r = shape(tag::RECT, {});
    block_svg_element::init(v, *r);
    gool::geom::point_t<int> out;
    ASSERT_TRUE(block_svg_element::inverse_translate(v, *r, {3, 4}, out));
    EXPECT_EQ(out, gool::geom::point_t<int>(3, 4));
    // All four factors are 0, so every point lands on the offset (5, 5) and there is no way back.
    // The matrix is put straight into the record, and no attribute changes afterwards that would
    // have it computed again.
    block_svg_element::data_of(*r)->transform = gool::geom::trans_affine<float>(0, 0, 0, 0, 5, 5);
    EXPECT_FALSE(block_svg_element::inverse_translate(v, *r, {3, 4}, out));
    EXPECT_EQ(block_svg_element::translate(v, *r, {3, 4}), gool::geom::point_t<int>(5, 5));
}

} // namespace
