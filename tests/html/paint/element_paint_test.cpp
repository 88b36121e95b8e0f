#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>
#include "html/behaviors/ctl.h"
#include "html/css/transform_values.h"
#include "html/css/transforms.h"
#include "html/dom/generated_content.h"
#include "html/layout/layout_data.h"
#include "html/paint/z_ctx.h"
#include "../../gool/fake_application.h"
#include "paint_fixture.h"

namespace element_paint_test {

using namespace paint_test;
using gool::color_v;
using html::element;
using strings = std::vector<std::string>;

namespace {

// The log writes colors as alpha, red, green, blue, so red shows up as ffff0000 and blue as
// ff0000ff.
const color_v red = color_v::literal(255, 0, 0), green = color_v::literal(0, 255, 0),
              blue = color_v::literal(0, 0, 255), black = color_v::literal(0, 0, 0),
              white = color_v::literal(255, 255, 255);

// A layout kind whose content is a line in the recording and the children
// drawn at their laid-out positions; it counts the layouts asked of it.
struct test_kind : html::layout_class {
    void draw_content(html::view& v, gool::graphics& g, element& el, gool::geom::point_t<int> origin,
                      bool) const override {
        // The cast fails quietly on a surface that is not a recorder, which lets the pixel test
        // use the same kind.
        if (auto* r = dynamic_cast<recorder*>(&g)) r->calls.push_back("content");
        for (const auto& n : el.children)
            if (n->is_element()) {
                element* c = static_cast<element*>(n.get());
                // A child's layout position is relative to its parent's origin: a child at (10,
                // 10) in a parent drawn at (5, 0) is drawn at (15, 10).
                c->draw(v, &g, {origin.x + c->layout->x, origin.y + c->layout->y});
            }
    }
    // The comma expression counts the request and then reports a width of 0. The counter is
    // mutable because the hook is const.
    int layout_width(html::view&, element&, int) const override { return ++layouts, 0; }
    mutable int layouts = 0;
};
// Shared by all the tests and never reset, so a layout caused in one test would still be counted
// in a later one.
const test_kind kind;

// A behavior answering the hooks it is told to.
struct painting_ctl : html::ctl {
    // True means the background is taken care of, and the element then paints neither its own fill
    // nor its border.
    bool draw_background(html::view&, element*, gool::graphics* g, gool::geom::point_t<int>) override {
        return background;
    }
    bool draw_content(html::view&, element*, gool::graphics*, gool::geom::point_t<int>) override {
        // Thrown in the middle of a paint, to see what unwinding restores. Without it the hook
        // returns false and the kind's content still follows.
        if (throws) throw std::runtime_error("painter failed");
        return false;
    }
    bool background = false, throws = false;
};

struct script_view : html_test::fake_view {
    // The cast is unchecked, so an element with PAINT_BACKGROUND set may be drawn only on a
    // recorder here.
    bool on_element_draw_background(gool::graphics* g, element*, html::pointi) override {
        static_cast<recorder*>(g)->calls.push_back("script-background");
        return true;
    }
};

struct element_paint : ::testing::Test {
    script_view v;
    tool::handle<html::document> doc = new html::document();
    tool::handle<recorder> surface = new recorder(); // layers hold their surface
    recorder& g = *surface;

    element_paint() {
        doc->pview(&v);
        v.root_doc = doc;
    }
    // Document and view refer to each other, so both links are cut before the members go. Members
    // are destroyed in reverse order, the document before the view.
    ~element_paint() override {
        v.root_doc = nullptr;
        doc->pview(nullptr);
    }

    // A displayed element laid out at (x, y) with a w × h content box and a
    // valid layout, with its own style.
    tool::handle<element> make(int x, int y, int w, int h, color_v background = color_v()) {
        tool::handle<element> e = new element(html::tag::symbol(tool::chars("div"), true));
        e->style = html::style::create();
        e->style->display = 3;
        e->style->background_color = background;
        e->kind = &kind;
        e->flags |= element::LAYOUT_LOCKED; // laid out by hand: check_layout leaves it
        e->layout = new html::layout_data();
        html::layout_data& d = *e->layout;
        d.x = x, d.y = y, d.width = w, d.height = h;
        // Definite content sizes keep the layout valid; putting UNDEFINED_INT into
        // min_content_width makes it stale.
        d.min_content_width = d.max_content_width = w;
        d.min_content_height = d.max_content_height = h;
        return e;
    }
    // Appending resets the child's style: it keeps the one given here.
    static void adopt(element& parent, element& child) {
        // The handle keeps the style alive while append replaces the child's own reference to it.
        tool::handle<html::style> st = child.style;
        parent.append(&child, nullptr);
        child.style = st;
    }
    static void solid_border(element& e, int w, color_v c) {
        for (int i = 0; i < 4; ++i) {
            e.style->border_style[i] = 1;
            e.style->border_color[i] = c;
            // The width goes straight into the layout because a locked layout will not take it
            // from the style. The border lies outside the content box: a 20 × 10 element with
            // width 1 covers -1,-1 to 21,11.
            e.layout->border_outer[i] = int16_t(w);
        }
    }
    strings draw(element& e, html::pointi at = {0, 0}) {
        // Each comparison covers one paint only. Nothing else recorded by the surface is cleared
        // here.
        g.calls.clear();
        e.draw(v, &g, at);
        return g.calls;
    }
};

TEST_F(element_paint, opacity_decides_between_nothing_one_layer_and_no_layer) {
    auto e = make(0, 0, 100, 50, red);
    e->layout->min_content_width = html::UNDEFINED_INT; // a stale layout
    e->style->opacity = 0;
    EXPECT_EQ(draw(*e), strings{});
    EXPECT_EQ(kind.layouts, 0) << "an invisible element is not laid out";
    EXPECT_EQ(e->painted_style.get(), e->style.get()) << "the style at last paint is set on every draw";

    e->layout->min_content_width = 100;
    e->style->opacity = 128;
    EXPECT_EQ(draw(*e, {10, 20}),
              (strings{"layer 128", "fill ffff0000 10,20-110,70", "content", "pop-layer"}));
    // draw() itself clears only the calls, so a single entry also shows that the paint at opacity
    // 0 pushed no layer.
    ASSERT_EQ(g.layer_rects.size(), 1u);
    EXPECT_EQ(g.layer_rects[0], gool::rectf(10, 20, 110, 70));

    e->style->opacity = 255;
    EXPECT_EQ(draw(*e, {10, 20}), (strings{"fill ffff0000 10,20-110,70", "content"}));
}

TEST_F(element_paint, a_filter_gets_its_layer_only_where_layers_take_filters) {
    struct filtering_application : test::fake_application {
        bool supports_filters() const override { return filters; }
        bool filters = true;
    };
    tool::handle<filtering_application> app = new filtering_application();
    g.application = app.get();
    auto e = make(0, 0, 10, 10);
    e->style->filter.list = new html::filter_v::list_t();
    e->style->filter.list->items.push(tool::value(1));
    // The element is opaque, so the layer is due to the filter alone. Without filter support the
    // content is painted directly, with no layer at all.
    EXPECT_EQ(draw(*e), (strings{"layer 255 filtered", "content", "pop-layer"}));
    app->filters = false;
    EXPECT_EQ(draw(*e), (strings{"content"}));
    // The application is local and goes away before the fixture's surface, so the surface must not
    // keep pointing to it.
    g.application = nullptr;
}

TEST_F(element_paint, layers_in_order_with_the_border_after_the_content_of_a_clipping_element) {
    auto e = make(0, 0, 20, 10, red);
    solid_border(*e, 1, blue);
    e->style->foreground_color = green;
    // Background and foreground cover the whole border box. The left and right strips span only
    // the content height, 0 to 10, while the top and bottom ones run from -1 to 21 and take the
    // corners, so no border pixel is filled twice.
    const strings visible = {"fill ffff0000 -1,-1-21,11",
                             "fill ff0000ff -1,0-0,10", "fill ff0000ff 20,0-21,10",
                             "fill ff0000ff -1,-1-21,0", "fill ff0000ff -1,10-21,11",
                             "content", "fill ff00ff00 -1,-1-21,11"};
    EXPECT_EQ(draw(*e), visible);
    // Clipping moves just the four border fills behind the content in the order; the foreground
    // stays last.
    e->style->overflow_x = 1; // hidden
    const strings hidden = {"fill ffff0000 -1,-1-21,11", "content",
                            "fill ff0000ff -1,0-0,10", "fill ff0000ff 20,0-21,10",
                            "fill ff0000ff -1,-1-21,0", "fill ff0000ff -1,10-21,11",
                            "fill ff00ff00 -1,-1-21,11"};
    EXPECT_EQ(draw(*e), hidden);
}

TEST_F(element_paint, a_background_hook_suppresses_background_and_border_but_not_the_stack_behind) {
    auto e = make(0, 0, 20, 10, red);
    solid_border(*e, 1, blue);
    e->style->foreground_color = green;
    tool::handle<painting_ctl> b = new painting_ctl();
    b->background = true;
    e->behavior = b.get();
    EXPECT_EQ(draw(*e), (strings{"content", "fill ff00ff00 -1,-1-21,11"}));

    // The script painter's turn comes after the behaviors'.
    b->background = false;
    // With the behavior answering false, the script painter is asked. Its true drops both the fill
    // and the border, as the behavior's did.
    e->painters |= element::PAINT_BACKGROUND;
    EXPECT_EQ(draw(*e), (strings{"script-background", "content", "fill ff00ff00 -1,-1-21,11"}));
}

TEST_F(element_paint, generated_marker_paints_behind_or_in_front_by_its_z_index_once) {
    auto e = make(0, 0, 20, 10);
    auto marker = make(-8, 0, 4, 4, white);
    // With no content of its own, the marker leaves just its fill in the log: 4 × 4 at (-8, 0),
    // hence -8,0 to -4,4.
    marker->kind = &html::layout_class::none();
    e->generated = new html::css_content();
    e->generated->marker = marker;
    EXPECT_EQ(draw(*e), (strings{"fill ffffffff -8,0--4,4", "content"}));

    // With a background of its own the element paints the marker after its fill, once.
    e->style->background_color = red;
    EXPECT_EQ(draw(*e), (strings{"fill ffff0000 0,0-20,10", "fill ffffffff -8,0--4,4", "content"}));

    // An explicit 0 is not the same as an unset z-index: it moves the marker from before the
    // content to after it.
    marker->style->z_index = 0;
    EXPECT_EQ(draw(*e), (strings{"fill ffff0000 0,0-20,10", "content", "fill ffffffff -8,0--4,4"}));
}

TEST_F(element_paint, an_element_shown_in_its_popup_is_left_to_its_window) {
    auto e = make(0, 0, 20, 10, red);
    e->state |= element::STATE_POPUP;
    // The popup state alone does not hide the element; what decides is whether the document being
    // painted is the element itself.
    g.painted_document = doc.get();
    EXPECT_EQ(draw(*e), strings{});
    g.painted_document = e.get(); // the popup window paints it
    EXPECT_EQ(draw(*e), (strings{"fill ffff0000 0,0-20,10", "content"}));
}

TEST_F(element_paint, transforms_turn_about_the_origin_and_a_flat_matrix_paints_nothing) {
    auto e = make(0, 0, 100, 50, red);
    auto rotate = [&](html::size_v ox) {
        tool::handle<html::x_rotation> r = new html::x_rotation();
        r->angle = float(M_PI / 2);
        e->style->transforms = new html::transforms();
        e->style->transforms->steps.push(r.get());
        e->style->transform_origin_x = ox;
        gool::geom::trans_affine<float> m;
        e->compute_mtx(v, m, {10, 10});
        return m;
    };
    // A quarter turn leaves only its centre in place, so a point that maps to itself reveals the
    // origin used.
    auto fixed = [](const gool::geom::trans_affine<float>& m, float x, float y) {
        gool::geom::point_t<float> p = m.transform(gool::geom::point_t<float>(x, y));
        return std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f;
    };
    gool::geom::trans_affine<float> m = rotate(html::size_v());
    EXPECT_TRUE(fixed(m, 60, 35)); // (50, 25) of the border box, at the origin (10, 10)
    // A quarter turn has sine 1 and cosine 0. The absolute value leaves the direction of the turn
    // open.
    EXPECT_NEAR(std::fabs(m.shy), 1.0f, 1e-6f);
    EXPECT_NEAR(m.sx, 0.0f, 1e-6f);

    // Origin x 0 is the border box's left edge, outside the 5px border.
    solid_border(*e, 5, blue);
    m = rotate(px(0));
    EXPECT_TRUE(fixed(m, 5, 35)); // x: 10 − 5; y: the centre of the 60 high border box
    EXPECT_EQ(draw(*e, {10, 10})[0], "transform");
    EXPECT_EQ(g.n_states(), 0) << "the state pushed for the transform is popped";

    tool::handle<html::x_scaling> flat = new html::x_scaling();
    // Scaling x by 0 flattens the box to a line. The paint stops before anything is logged, even
    // the transform.
    flat->x = 0;
    e->style->transforms->steps.clear();
    e->style->transforms->steps.push(flat.get());
    EXPECT_EQ(draw(*e), strings{});
}

TEST_F(element_paint, per_paint_settings_are_undone_on_every_way_out) {
    auto parent = make(0, 0, 100, 100, red);
    auto child = make(10, 10, 20, 20, green);
    adopt(*parent, *child);
    parent->style->opacity = 100;
    child->style->image_rendering = 1;
    tool::handle<painting_ctl> failing = new painting_ctl();
    failing->throws = true;
    child->behavior = failing.get();

    // A value other than null, so the checks below tell restoring the previous element from merely
    // clearing the field.
    g.image_element = doc.get();
    // The exception leaves through two nested draws: the child's, with its image rendering set,
    // and the parent's, with its opacity layer open.
    EXPECT_THROW(parent->draw(v, &g, {0, 0}), std::runtime_error);
    EXPECT_EQ(g.image_element, doc.get());
    EXPECT_EQ(g.image_style, nullptr);
    EXPECT_EQ(g.get_style(), nullptr);
    EXPECT_EQ(g.current.style_hold.get(), nullptr);
    EXPECT_EQ(element::drawing_element, nullptr);
    EXPECT_EQ(g.layers, 0);
    EXPECT_EQ(g.n_states(), 0);

    // While painting, the surface knows the element and its style.
    struct probe : painting_ctl {
        // Runs in the middle of the child's paint and notes what the surface exposes then.
        // Returning false lets the normal painting go on.
        bool draw_background(html::view&, element* el, gool::graphics* g, gool::geom::point_t<int>) override {
            seen_element = g->image_element;
            seen_style = g->get_style();
            seen_drawing = element::drawing_element;
            return false;
        }
        element* seen_element = nullptr;
        element* seen_drawing = nullptr;
        html::style* seen_style = nullptr;
    };
    tool::handle<probe> p = new probe();
    child->behavior = p.get();
    // The same settings must also be undone when painting ends normally.
    parent->draw(v, &g, {0, 0});
    EXPECT_EQ(p->seen_element, child.get());
    EXPECT_EQ(p->seen_drawing, child.get());
    EXPECT_EQ(p->seen_style, child->style.get());
    EXPECT_EQ(g.image_element, doc.get());
    EXPECT_EQ(g.image_rendering_mode(), gool::IMAGE_RENDERING_DEFAULT);
}

TEST_F(element_paint, outlined_elements_are_counted_where_painting_stands) {
    auto e = make(0, 0, 10, 10);
    e->style->outline_style = 1;
    draw(*e);
    EXPECT_EQ(g.pending_outlines, 1);
    {
        // While this scope lives, outlined elements count towards it instead of the surface. Its
        // count is not added on closing, so the surface still has 1 afterwards, not 2.
        gool::graphics_state_restorer scope(&g, recti(0, 0, 50, 50));
        draw(*e);
        EXPECT_EQ(scope.outlines, 1);
    }
    EXPECT_EQ(g.pending_outlines, 1);
}

// Pixels: a half-transparent parent composes its overlapping children in
// one layer, so the lower child does not show through the upper one.
TEST_F(element_paint, half_opacity_composes_the_subtree_once) {
    // The children overlap from x 20 to 40, so (30, 20) samples both and (10, 20) the red one
    // alone.
    auto parent = make(0, 0, 60, 40);
    auto below = make(0, 0, 40, 40, red);
    auto above = make(20, 0, 40, 40, blue);
    adopt(*parent, *below);
    adopt(*parent, *above);
    parent->style->opacity = 128;
    raster_surface r(60, 40);
    parent->draw(v, r.g.get(), {0, 0});
    const uint32_t overlap = r.at(30, 20);
    EXPECT_NEAR(int(overlap >> 24), 128, 1);
    // Blending each child at half opacity separately would leave about 128 × 127 / 255 ≈ 64 of red
    // here.
    EXPECT_EQ((overlap >> 16) & 0xFF, 0u) << "no red under the blue";
    // Color is premultiplied by alpha, so full blue at alpha 128 reads as 128 rather than 255.
    EXPECT_NEAR(int(overlap & 0xFF), 128, 1);
    EXPECT_NEAR(int((r.at(10, 20) >> 16) & 0xFF), 128, 1);
}

} // namespace

} // namespace element_paint_test
