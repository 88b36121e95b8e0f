/*
 * Checks the numbers an element reports about its own geometry and look: sizes and scroll offsets
 * in different units, its offset parent, icon hit areas, variables and the box of a foreground
 * image. The tests share one small tree, with inner inside box inside the document, laid out once
 * by the fixture's constructor. They then write style and layout fields directly and query again
 * without a new layout, so a result reflects the changed field and not a reflow. Several tests
 * change the resolution or the meaning of px first, because the expected numbers depend on both.
 */
#include "../layout/layout_fixture.h"
#include "gool/bitmap.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/css/element_context.h"
#include "html/dom/tag.h"

namespace element_metrics_test {

namespace {

using namespace layout_test;
using html::tag;
using gool::color_v;

// A view of 144 pixels per inch holding a 200 × 100 box.
struct metrics : fixture {
    eh box = make(tag::DIV, u"box");
    eh inner = make(tag::DIV, u"inner");

    metrics() {
        // The resolution has to be in place before the layout below: inner's 30px become 30 × 144
        // / 96 = 45 device pixels there, and later changes to the view do not measure again.
        v.pixels_per_inch(gool::sizei(144, 144));
        doc->style->display = 3;
        doc->append(box.get(), nullptr);
        inner->style->height = px(30);
        lay(box.get(), {inner.get()});
        box->layout_width(v, 200);
        box->set_height(v, 100);
    }
};

TEST_F(metrics, scrolling_always_scales_while_sizes_follow_px_as_dip) {
    box->layout->scroll.pos = html::pointi(30, 60);
    v.px_dip = false;
    // 30 × 96 / 144 = 20 and 60 × 96 / 144 = 40. The scroll position is converted although px_dip
    // is off, whereas the size on the next line stays in device pixels.
    EXPECT_EQ(box->w3_scroll_position(v), gool::geom::point_t<float>(20, 40));
    EXPECT_EQ(inner->w3_offset_size(v), gool::geom::size_t<float>(200, 45)); // 30px at 144 ppi
    v.px_dip = true;
    // The layout still holds 45 device pixels; the query converts them to 45 × 96 / 144 = 30.
    EXPECT_EQ(inner->w3_offset_size(v), gool::geom::size_t<float>(200.0f * 96 / 144, 30));
    // Writing converts the other way, by 1.5: 10 becomes 15 and 20 becomes 30 device pixels.
    box->w3_scroll_position(v, {10, 20});
    EXPECT_EQ(box->target_scroll_pos(), html::pointi(15, 30)) << "asked; the content fits, so it rests at 0";
    EXPECT_EQ(box->pixels_per_dip(v), gool::geom::point_t<float>(1.5f, 1.5f));
}

TEST_F(metrics, the_offset_parent_is_the_nearest_positioned_ancestor_else_the_document) {
    EXPECT_EQ(inner->w3_offset_parent(v), doc.get());
    // Until here box had no position and was passed over; a relative one is enough to stop the
    // search at it.
    box->style->position = html::style::POSITION_RELATIVE;
    EXPECT_EQ(inner->w3_offset_parent(v), box.get());
    // Without any such ancestor, the view's own document.
    eh loose = make(tag::DIV);
    html::document* root = v.root_doc.get();
    // loose has no ancestors, so the answer comes from the view. Its root document is set to doc
    // for this one query and put back afterwards.
    v.root_doc = doc;
    EXPECT_EQ(loose->w3_offset_parent(v), doc.get());
    v.root_doc = root;
}

TEST_F(metrics, pixels_behind_come_from_any_ancestor_background) {
    EXPECT_TRUE(inner->no_pixels_behind(v));
    box->style->background_color = color_v::literal(255, 0, 0, 0); // fully transparent
    EXPECT_TRUE(inner->no_pixels_behind(v));
    // The document is two steps above inner, so this shows that the search goes on past box, whose
    // colour has alpha 0.
    doc->style->background_color = color_v::system(3);
    EXPECT_FALSE(inner->no_pixels_behind(v));
    // Clearing the document's colour leaves box as the one source. An alpha of 10 already counts
    // as pixels, where 0 did not.
    doc->style->background_color = color_v();
    box->style->background_color = color_v::literal(255, 0, 0, 10);
    EXPECT_FALSE(inner->no_pixels_behind(v));
}

TEST_F(metrics, a_small_icon_takes_points_up_to_six_tenths_of_an_em_from_its_centre) {
    // At 96 pixels per inch 15pt make 15 × 96 / 72 = 20 pixels, which keeps the expected edges
    // whole.
    v.pixels_per_inch(gool::sizei(96, 96));
    inner->style->font_size = size_v(15000, size_v::PT); // 20 px; 1.2 em: 24 px around the centre (2, 2)
    int16_t* icon = inner->layout->icon_box;
    icon[0] = 0, icon[1] = 0, icon[2] = 4, icon[3] = 4;
    EXPECT_TRUE(inner->is_on_icon(v, {2, 2}));
    // The widened area runs from 2 − 12 = −10 to 2 + 12 = 14 on both axes, ends included, so this
    // corner still hits while −11 and 15 miss.
    EXPECT_TRUE(inner->is_on_icon(v, {-10, 14}));
    EXPECT_FALSE(inner->is_on_icon(v, {-11, 2}));
    EXPECT_FALSE(inner->is_on_icon(v, {2, 15}));
    icon[2] = 0; // empty: never
    EXPECT_FALSE(inner->is_on_icon(v, {0, 0}));
}

TEST_F(metrics, an_icon_in_the_padding_is_hit_at_the_point_a_mouse_event_reports) {
    // A tree node's arrow: drawn at 2..13 from the border box's left edge,
    // inside a 16 px left padding behind a 1 px border, so left of the
    // content origin; mouse events give points from the border box's corner.
    v.pixels_per_inch(gool::sizei(96, 96));
    inner->style->font_size = size_v(1, size_v::PX); // no widening
    inner->layout->border_outer[0] = 1;
    inner->layout->padding_outer[0] = 16;
    inner->layout->padding_outer[1] = 4;
    int16_t* icon = inner->layout->icon_box;
    icon[0] = -15, icon[1] = 0, icon[2] = -4, icon[3] = 11;
    // The point is first moved to the content origin, which lies 1 + 16 = 17 from the left and 4
    // from the top. (7, 8) becomes (−10, 4), inside −15..−4 by 0..11; (2, 4) becomes the corner
    // (−15, 0).
    EXPECT_TRUE(inner->is_on_icon(v, {7, 8}));
    EXPECT_TRUE(inner->is_on_icon(v, {2, 4}));
    EXPECT_FALSE(inner->is_on_icon(v, {20, 8})) << "on the text, right of the arrow";
    EXPECT_FALSE(inner->is_on_icon(v, {7, 16})) << "below the arrow";
    // With TO_SELF the box is given relative to the content origin, as icon_box stores it, and not
    // relative to the border corner used for the hits.
    EXPECT_EQ(inner->foreground_image_box(v, html::element::TO_SELF).s, html::pointi(-15, 0));
}

TEST_F(metrics, variables_of_the_element_then_its_style_then_its_ancestors) {
    const unsigned name = gool::name::symbol("gap");
    // Gives −1 when no variable is found. The values below are set from the farthest source to the
    // nearest, so each new one must hide the one before.
    auto read = [&](html::element* e) {
        html::element_context ctx(nullptr, e);
        tool::value out;
        return e->get_var(ctx, name, out, nullptr) ? out.get_int(0) : -1;
    };
    EXPECT_EQ(read(inner.get()), -1);
    box->style->variables.set(name, tool::value(3));
    EXPECT_EQ(read(inner.get()), 3);
    inner->style->variables.set(name, tool::value(2));
    EXPECT_EQ(read(inner.get()), 2);
    inner->own_vars_for_write().set(name, tool::value(1));
    EXPECT_EQ(read(inner.get()), 1);
}

// Shows a 40 × 20 picture as the element's foreground.
struct picture_behavior : html::ctl {
    tool::handle<gool::image> picture = new gool::bitmap(gool::sizei(40, 20), true);
    // The pointer is lent: the picture handle keeps the image alive as long as the behavior lives.
    gool::image* get_fore_image(html::view&, html::element*) override { return picture.get(); }
};

TEST_F(metrics, the_foreground_image_box_of_a_layer) {
    using html::recti;
    using R = html::image_repeat_ev;
    // With px_dip off, a px is one device pixel here, so the lengths below carry no factor of 1.5
    // in spite of the 144 ppi.
    v.px_dip = false;
    v.client = gool::sizei(300, 150);
    html::image_def def;
    EXPECT_EQ(box->image_z_box(v, def), recti()) << "no image";
    box->attach_behavior(v, new picture_behavior());
    // The padding box (-10,-10)-(210,110) clips and positions: 220 × 120.
    for (int& p : box->layout->padding_outer) p = 10;
    EXPECT_EQ(box->image_z_box(v, def), recti(-10, -10, 30, 10)) << "natural size at the clip origin";
    def.left = pct(50);
    def.top = pct(100);
    def.right = px(5); // ignored beside a position
    // Percentages apply to the room left beside the image: −10 + 50% of (220 − 40) = 80 and −10 +
    // 100% of (120 − 20) = 90.
    EXPECT_EQ(box->image_z_box(v, def), recti(80, 90, 120, 110));
    def.left = size_v();
    def.top = size_v();
    EXPECT_EQ(box->image_z_box(v, def), recti(205, -10, 245, 10)) << "the clip width less the offset";
    def.right = size_v();

    // The offsets are unset by now, so each image starts at (−10, −10) and size alone varies.
    // Covering takes the height 120 and widens to 240, containing takes the width 220 and lowers
    // to 110, and the interface scale multiplies 40 × 20 by 1.5.
    const struct {
        size_v width, height;
        html::sizei size;
    } sizes[] = {
        {px(80), size_v(), {80, 40}},                    // the height follows the ratio 2
        {size_v(), px(30), {60, 30}},                    // and the width
        {px(10), px(50), {10, 50}},                      // both given
        {keyword(tool::value::UI_SCALE), size_v(), {60, 30}}, // 144 ppi
        {keyword(tool::value::COVER), size_v(), {240, 120}},  // ratio 2 > 220 / 120
        {keyword(tool::value::CONTAIN), size_v(), {220, 110}},
    };
    for (const auto& c : sizes) {
        def.width = c.width;
        def.height = c.height;
        EXPECT_EQ(box->image_z_box(v, def), recti(html::pointi(-10, -10), c.size)) << c.size.x;
    }
    def.width = size_v();
    def.height = size_v();

    def.left = px(20);
    def.top = px(30);
    def.repeat.word = R::REPEAT_X;
    // The axis that repeats spans the whole clip area, and the other keeps its offset: −10 + 30 =
    // 20 down to 40. For the column below, −10 + 20 = 10 across to 50.
    EXPECT_EQ(box->image_z_box(v, def), recti(-10, 20, 210, 40)) << "a row across the clip area";
    def.repeat.word = R::REPEAT_Y;
    EXPECT_EQ(box->image_z_box(v, def), recti(10, -10, 50, 110));
    def.repeat.word = R::STRETCH;
    // Stretching fills the padding box and ignores both offsets, which are still set.
    EXPECT_EQ(box->image_z_box(v, def), recti(-10, -10, 210, 110));

    // Fixed: the window clips, the padding box still bounds a single image.
    def.repeat.word = R::NO_REPEAT;
    def.attachment = 1;
    def.left = px(190);
    // A fixed image is placed from the window's corner, at 190..230 by 30..50, and is then cut at
    // the padding box's right edge, 210.
    EXPECT_EQ(box->image_z_box(v, def), recti(190, 30, 210, 50));
    box->tag = tag::BODY; // whose positioning area is the window
    EXPECT_EQ(box->image_z_box(v, def), recti(190, 30, 230, 50));
    box->tag = tag::DIV;
}

} // namespace

} // namespace element_metrics_test
