// Element boxes, distances, positions in the document, view, window and
// screen frames, and view matrices.
#include "geometry_fixture.h"
#include <cmath>
#include "html/css/keyword_tables.h"
#include "html/css/shadow_def.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/generated_content.h"
#include "html/dom/text.h"
#include "html/layout/box_measure.h"
#include "html/dom/element_geometry.h"
#include "html/view/airborn_ctx.h"

namespace element_geometry_test {

using namespace geometry_test;

namespace {

// Adds nothing to the fixture; it groups the tests of an element's boxes and edge distances.
// Rectangles are written left, top, right, bottom, and distances use the same order of sides.
struct boxes : fixture {};

TEST_F(boxes, frames_of_relative_to) {
    eh a = add(nullptr, 10, 20, 100, 50);
    eh b = add(a.get(), 5, 7, 30, 40);
    // Border 1, padding 2 and margin 3 lie outside the 30 by 40 content, so the padding box grows
    // by 2, the border box by 3 and the margin box by 6 on each side.
    set_edges(b.get(), 1, 2, 3);
    v.client_screen = pointi(1000, 2000);
    // Each frame adds its origin to the border box (-3, -3, 33, 43): the parent adds (5, 7), the
    // document a further (10, 20), the screen a further (1000, 2000). The last two rows show that
    // an unknown frame number is treated as TO_SELF.
    static const struct { unsigned rel; recti box; } cases[] = {
        {E::TO_SELF, {-3, -3, 33, 43}},
        {E::TO_PARENT, {2, 4, 38, 50}},
        {E::TO_LAYOUT_PARENT, {2, 4, 38, 50}},
        {E::TO_DOCUMENT, {12, 24, 48, 70}},
        {E::TO_VIEW, {12, 24, 48, 70}},
        {E::TO_SCREEN, {1012, 2024, 1048, 2070}},
        {E::TO_WINDOW, {12, 24, 48, 70}},
        {7, {-3, -3, 33, 43}},
        {0xFFFFFFFFu, {-3, -3, 33, 43}},
    };
    for (const auto& c : cases) EXPECT_EQ(b->border_box(v, c.rel), c.box) << c.rel;
    EXPECT_EQ(b->content_box(v, E::TO_VIEW), recti(15, 27, 45, 67));
    EXPECT_EQ(b->padding_box(v), recti(-2, -2, 32, 42));
    EXPECT_EQ(b->margin_box(v), recti(-6, -6, 36, 46));
    EXPECT_EQ(b->rel_pos(v, a.get()), pointi(5, 7));
    EXPECT_EQ(b->rel_pos(v, b.get()), pointi());
}

TEST_F(boxes, border_box_sizing_keeps_edges_inside) {
    eh a = add(nullptr, 0, 0, 100, 50);
    // Inner edges are part of the element's size, so the content, padding and border boxes
    // coincide. The distances still count them: 2 + 5 = 7 on each side.
    for (int i = 0; i < 4; ++i) a->layout->border_inner[i] = 2, a->layout->padding_inner[i] = 5;
    EXPECT_EQ(a->content_box(v), recti(0, 0, 100, 50));
    EXPECT_EQ(a->padding_box(v), a->content_box(v));
    EXPECT_EQ(a->border_box(v), a->content_box(v));
    EXPECT_EQ(a->border_distance(v), recti(7, 7, 7, 7));
    // Index 0 is the left side, so only the first distance grows, from 7 to 17.
    a->layout->margin[0] = 10;
    EXPECT_EQ(a->margin_distance(v), recti(17, 7, 7, 7));
    EXPECT_EQ(a->outer_distance(v), a->margin_distance(v));
}

TEST_F(boxes, scrolling_element_without_box_sizing_keeps_padding_inside) {
    eh a = add(nullptr, 0, 0, 100, 50);
    a->style->overflow_x = html::OVERFLOW_AUTO;
    a->style->overflow_y = html::OVERFLOW_AUTO;
    for (int i = 0; i < 4; ++i) a->style->padding[i] = px(6);
    // The boxes are built from the edges kept in the layout record, so the styled padding has to
    // be measured into it on both axes before the checks.
    a->measure_borders_x(v, {200, 100});
    a->measure_borders_y(v, {200, 100});
    EXPECT_EQ(a->padding_box(v), a->content_box(v));
    EXPECT_EQ(a->border_distance(v), recti(6, 6, 6, 6));
}

TEST_F(boxes, element_without_layout_data_has_empty_boxes) {
    // Created as a bare element instead of through add(), so it has a style but no layout record.
    // The box and size queries must cope with that and answer zeros, even in the view's frame.
    eh span(new E(html::tag::SPAN));
    span->style = html::style::create();
    doc->append(span.get(), nullptr);
    EXPECT_EQ(span->content_box(v, E::TO_VIEW), recti(0, 0, 0, 0));
    EXPECT_EQ(span->dim(), sizei());
    EXPECT_EQ(span->foreground_image_box(v), recti(0, 0, 0, 0));
}

// A text block whose every text position is a caret stop and whose
// character i of a text lies at x = 10 i, 10 wide and 16 tall.
struct fixed_pitch_text : html::layout_class {
    html::LAYOUT_KIND kind() const override { return html::LAYOUT_TEXT_BLOCK; }
    bool is_caret_pos_at(html::view&, const E&, const html::bookmark&) const override { return true; }
    bool get_caret_metrics(html::view&, const E&, const html::bookmark& b, html::caret_metrics& m) const override {
        // The caret index of a bookmark set after a character is one past that character. Taking
        // one off gives both sides of a character the same box: after the c of "abc", index 3
        // becomes 2 and the box runs from 20 to 30.
        int i = b.caret_index() - (b.after ? 1 : 0);
        // An empty text has no character to measure, so it reports that there are no metrics.
        if (b.node->chars().length == 0) return false;
        m.box = recti(10 * i, 0, 10 * i + 10, 16);
        return true;
    }
};

TEST_F(boxes, inline_element_in_text_takes_the_union_of_its_character_boxes) {
    fixed_pitch_text pitch;
    eh block = add(nullptr, 5, 7, 200, 16);
    eh span(new styled(html::tag::SPAN));
    span->style = html::style::create();
    span->style->display = 1;
    block->append(span.get(), nullptr);
    span->append(tool::handle<html::node>(new html::text(tool::wchars(u"abc"))), nullptr);
    eh inline_block = add(block.get(), 40, 0, 20, 16);
    inline_block->style->display = 2;
    inline_block->append(tool::handle<html::node>(new html::text(tool::wchars(u"x"))), nullptr);
    block->kind = &pitch;
    // The span has no box of its own: the characters at 0 to 10, 10 to 20 and 20 to 30 join into
    // (0, 0, 30, 16). Its display 1 is what sets it apart from the display 2 element, which keeps
    // the box it was given.
    EXPECT_EQ(span->content_box(v), recti(0, 0, 30, 16));
    EXPECT_EQ(inline_block->content_box(v, E::TO_PARENT), recti(40, 0, 60, 16)) << "a box of its own";
    EXPECT_EQ(span->content_box(v, E::TO_VIEW), recti(5, 7, 35, 23)) << "moved by the text block";
    // A hidden span is not measured through its text. The result is not moved by the block's (5,
    // 7) either.
    span->style->visibility = 1;
    EXPECT_EQ(span->content_box(v, E::TO_VIEW), recti(0, 0, 0, 0)) << "hidden: its own empty size";
    // The document still holds the block after this function returns, while pitch is a local.
    // Putting the static block kind back keeps the tree from pointing at a destroyed object.
    block->kind = &html::block::instance();
}

TEST_F(boxes, relative_offsets_apply_without_z_index) {
    eh a = add(nullptr, 10, 10, 50, 50);
    html::style& s = *a->style;
    s.position = html::style::POSITION_RELATIVE;
    s.left = px(5);
    s.right = px(100);
    s.bottom = px(3);
    // Left 5 moves x from 10 to 15 and right 100 is ignored; bottom 3 moves y up from 10 to 7.
    EXPECT_EQ(a->pos(v), pointi(15, 7)) << "left beats right, bottom counts without top";
    s.top = px(4);
    EXPECT_EQ(a->pos(v), pointi(15, 14)) << "top beats bottom";
    s.z_index = 1;
    EXPECT_EQ(a->pos(v), pointi(10, 10)) << "a layer places itself";
    // Takes the z-index away again so that the last check depends on position alone: left and top
    // are still set but do not move a static element.
    s.z_index = tool::t_value<int>();
    s.position = html::style::POSITION_STATIC;
    EXPECT_EQ(a->pos(v), pointi(10, 10));
}

TEST_F(boxes, outline_grows_the_box_by_31_and_a_transform_by_2_more) {
    eh a = add(nullptr, 0, 0, 100, 50);
    a->style->outline_style = 1;
    // The outline reaches 31 beyond each side: 0 - 31 = -31, 100 + 31 = 131 and 50 + 31 = 81. Its
    // width and offset are still unset at this point.
    EXPECT_EQ(a->outline_box(v), recti(-31, -31, 131, 81));
    EXPECT_EQ(a->rendering_box(v), recti(-31, -31, 131, 81));
    EXPECT_EQ(a->outline_distance(v), recti(31, 31, 31, 31));
    a->style->outline_width = px(2);
    a->style->outline_offset = px(1);
    EXPECT_EQ(a->outline_border_distance(v), recti(35, 35, 35, 35));
    // Clears both lengths so that the next check starts from the plain 31 again.
    a->style->outline_width = size_v();
    a->style->outline_offset = size_v();
    // A translation by nothing still costs the extra 2: having a transform counts, not what it
    // does. 31 + 2 gives 33 on each side.
    a->style->transforms = translation(0, 0);
    EXPECT_EQ(a->rendering_box(v), recti(-33, -33, 133, 83));
    a->style->transforms = nullptr;
    a->style->outline_style = 0; // "none"
    EXPECT_EQ(a->rendering_box(v), recti(0, 0, 100, 50));
}

// An outer shadow is the box moved by its offset, grown by its blur and
// spread; a hard one (no blur, no spread) counts too. Inset ones stay inside.
TEST_F(boxes, shadows_grow_the_boxes_by_their_offset_blur_and_spread) {
    eh a = add(nullptr, 0, 0, 100, 50);
    tool::handle<html::shadow_def> sh(new html::shadow_def());
    sh->x = px(20);
    sh->y = px(10);
    // The style and the test share one shadow object, so the edits to sh below take effect without
    // assigning it again.
    a->style->box_shadow = sh;
    // The shadow covers (20, 10, 120, 60), and the result is its union with the box itself, so the
    // left and top stay at 0.
    EXPECT_EQ(a->outline_box(v), recti(0, 0, 120, 60));
    EXPECT_EQ(a->rendering_box(v), recti(0, 0, 120, 60));
    sh->blur = px(4);
    EXPECT_EQ(a->outline_box(v), recti(0, 0, 124, 64));
    sh->x = px(-20);
    sh->spread = px(2);
    // Blur 4 and spread 2 grow the shadow by 6. Moved by (-20, 10) it covers (-26, 4, 86, 66);
    // joined with the box, this gives (-26, 0, 100, 66).
    EXPECT_EQ(a->outline_box(v), recti(-26, 0, 100, 66));
    sh->kind = 1; // inset
    EXPECT_EQ(a->outline_box(v), recti(0, 0, 100, 50));
}

TEST_F(boxes, negative_margins_and_list_markers_extend_the_rendering_box) {
    eh list = add(nullptr, 0, 0, 200, 100);
    eh item = add(list.get(), 0, 0, 200, 20);
    // Index 1 is the top, so the negative margin pulls the upper edge to -4 in all three checks.
    item->layout->margin[1] = -4;
    item->style->display = 5;
    // With no padding on the list, 10 px are kept for the marker, here on the left. Right to left
    // moves them to the right edge, 200 + 10 = 210.
    EXPECT_EQ(item->rendering_box(v), recti(-10, -4, 200, 20));
    item->state |= 1ull << 29; // right to left
    EXPECT_EQ(item->rendering_box(v), recti(0, -4, 210, 20));
    // Index 2 is the right side, where the marker now sits: 25 replaces the 10, giving 225.
    list->layout->padding_outer[2] = 25;
    EXPECT_EQ(item->rendering_box(v), recti(0, -4, 225, 20)) << "the parent's padding is the marker side";
}

TEST_F(boxes, clip_boxes_by_keyword) {
    eh a = add(nullptr, 0, 0, 100, 50);
    set_edges(a.get(), 1, 2, 3);
    for (int i = 0; i < 4; ++i) a->style->hit_margin[i] = px(4);
    // Codes 0 to 3 pick the border, padding, margin and content box. Code 4 separates the two
    // layers: the background stays at the border box, while the foreground adds the hit margin, 3
    // + 4 = 7.
    static const struct { int code; recti bg, fg; } cases[] = {
        {0, {-3, -3, 103, 53}, {-3, -3, 103, 53}},
        {1, {-2, -2, 102, 52}, {-2, -2, 102, 52}},
        {2, {-6, -6, 106, 56}, {-6, -6, 106, 56}},
        {3, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {4, {-3, -3, 103, 53}, {-7, -7, 107, 57}},
    };
    for (const auto& c : cases) {
        a->style->background.clip = c.code;
        a->style->foreground.clip = c.code;
        EXPECT_EQ(a->background_clip_box(v), c.bg) << c.code;
        EXPECT_EQ(a->foreground_clip_box(v), c.fg) << c.code;
    }
    EXPECT_EQ(a->hit_margin_distance(v), recti(4, 4, 4, 4));
    a->style->background.clip = 2;
    // The loop leaves the foreground at code 4, which reaches 7 px out. Setting it back to 0 lets
    // the background's margin box alone decide the result.
    a->style->foreground.clip = 0;
    EXPECT_EQ(a->rendering_box(v), recti(-6, -6, 106, 56)) << "a margin-box clip paints the margins";
}

TEST_F(boxes, foreground_image_box_moves_with_the_content_box_in_16_bits) {
    eh a = add(nullptr, 30, 40, 100, 50);
    int16_t box[4] = {2, 3, 12, 13};
    std::copy(box, box + 4, a->layout->icon_box);
    // The stored box is relative to the content box: (2, 3, 12, 13) moved by the element's (30,
    // 40).
    EXPECT_EQ(a->foreground_image_box(v, E::TO_PARENT), recti(32, 43, 42, 53));
    a->layout->x = 32767;
    // 32767 + 2 = 32769 does not fit 16 signed bits and becomes 32769 - 65536 = -32767.
    EXPECT_EQ(a->foreground_image_box(v, E::TO_PARENT).s.x, -32767) << "wraps like the stored edges";
}

TEST_F(boxes, marker_is_placed_once_per_size_change) {
    eh li = recorded(100, 20);
    li->style->display = 5;
    li->generated = new html::css_content();
    eh marker = add(li.get(), 0, 0, 8, 8);
    marker->style->width = marker->style->height = px(8); // placing keeps its own size
    // add() is used only to get a marker with a layout record. A generated marker is not in the
    // child list, so it is taken out again and tied to the item through owner, parent and
    // generated content.
    li->remove_child(marker.get());
    marker->owner = li.get();
    marker->parent = li.get();
    li->generated->marker = marker;
    // This first query places the marker and sets MARKER_REPLACED, so asking for a rendering box
    // changes state.
    recti first = li->rendering_box(v);
    EXPECT_TRUE(li->flags & E::MARKER_REPLACED);
    marker->layout->x = -50; // placed by hand: the flag keeps it there
    recti second = li->rendering_box(v);
    // The box now starts at the marker's hand-set x of -50, which shows that the second query did
    // not place it again.
    EXPECT_EQ(second.s.x, -50);
    EXPECT_NE(first, second);
    // A new notified size lets the next rendering box place it again.
    li->set_height(v, 30);
    EXPECT_FALSE(li->flags & E::MARKER_REPLACED);
}

// ---- frames

struct frames : fixture {};

TEST_F(frames, scroll_offsets_and_client_origins_compose_into_the_view_position) {
    eh a = add(nullptr, 10, 20, 300, 300);
    eh b = add(a.get(), 5, 5, 50, 50);
    a->layout->scroll.pos = pointi(0, 30);
    a->layout->content_dx = 2;
    // Both the scroll position and content_dx of the parent are subtracted: x is 10 + 5 - 2 = 13
    // and y is 20 + 5 - 30 = -5.
    EXPECT_EQ(b->doc_pos(v), pointi(10 + 5 - 2, 20 + 5 - 30));
    EXPECT_EQ(b->view_pos(v), b->doc_pos(v));
    v.client_screen = pointi(100, 100);
    EXPECT_EQ(b->screen_pos(v), b->view_pos(v) + pointi(100, 100));
}

TEST_F(frames, positioned_children_hang_from_their_container) {
    eh a = add(nullptr, 10, 10, 300, 300);
    a->style->position = html::style::POSITION_RELATIVE;
    eh mid = add(a.get(), 50, 50, 100, 100);
    eh abs = add(mid.get(), 7, 8, 10, 10);
    abs->style->position = html::style::POSITION_ABSOLUTE;
    a->layout->scroll.pos = pointi(0, 5);
    // The search passes over mid, which has no position of its own, and stops at the relative
    // element.
    EXPECT_EQ(abs->abs_pos_parent(v), a.get());
    EXPECT_EQ(abs->layout_parent(v), a.get());
    // Without offsets: its flow position carried into the container's frame.
    EXPECT_EQ(abs->doc_pos(v), pointi(10 + 50 + 7, 10 + 50 + 8 - 5));
    gool::geom::trans_affine<float> m;
    // The matrix takes its own way to the view, so it must send the local origin to the same (67,
    // 63) as doc_pos.
    abs->view_mtx(v, m);
    EXPECT_EQ(m.transform(gool::geom::point_t<float>(0, 0)), gool::geom::point_t<float>(67, 63));
}

TEST_F(frames, parents_by_position) {
    eh a = add(nullptr, 10, 10, 300, 300);
    eh b = add(a.get(), 20, 20, 100, 100);
    eh c = add(b.get(), 3, 4, 10, 10);
    EXPECT_EQ(c->layout_parent(v), b.get());
    EXPECT_EQ(c->pos_parent(v), b.get());
    c->style->position = html::style::POSITION_FIXED;
    EXPECT_EQ(c->layout_parent(v), doc.get());
    EXPECT_EQ(c->pos_parent(v), doc.get());
    EXPECT_EQ(c->doc_pos(v), pointi(10 + 20 + 3, 10 + 20 + 4)) << "fixed: its flow position in the document's frame";
    c->style->position = html::style::POSITION_ABSOLUTE;
    EXPECT_EQ(c->layout_parent(v), doc.get()) << "no positioned ancestor";
    // An element outside a document has no parent to climb to. The queries answer null or the zero
    // point instead of failing.
    eh lone(new styled(html::tag::DIV));
    lone->style = html::style::create();
    EXPECT_EQ(lone->layout_parent(v), nullptr);
    EXPECT_EQ(lone->doc_pos(v), pointi());
    EXPECT_EQ(html::view_root(*lone), nullptr);
}

TEST_F(frames, relative_children_keep_their_flow_position) {
    eh a = add(nullptr, 10, 10, 300, 300);
    a->style->position = html::style::POSITION_RELATIVE;
    a->layout->scroll.pos = pointi(0, 5);
    eh mid = add(a.get(), 20, 30, 100, 100);
    eh rel = add(mid.get(), 1, 2, 10, 10);
    rel->style->position = html::style::POSITION_RELATIVE;
    rel->style->left = px(3);
    // The positioned ancestor is a, yet the position is summed through mid. Using a directly would
    // lose mid's (20, 30); the sum is (34, 37).
    EXPECT_EQ(rel->abs_pos_parent(v), a.get());
    EXPECT_EQ(rel->doc_pos(v), pointi(10 + 20 + 1 + 3, 10 + 30 + 2 - 5));
}

TEST_F(frames, inline_spans_and_rows_are_climbed) {
    eh text = add(nullptr, 10, 10, 200, 100);
    eh span(new E(html::tag::SPAN));
    span->style = html::style::create();
    text->append(span.get(), nullptr);
    eh box = add(span.get(), 4, 4, 20, 20);
    // A text block lays out the span's content in its own coordinates.
    struct text_kind : html::layout_class {
        html::LAYOUT_KIND kind() const override { return html::LAYOUT_TEXT_BLOCK; }
    } tk;
    text->kind = &tk;
    // The span between them adds nothing, and the layout parent skips it: 10 + 4 = 14 on both
    // axes.
    EXPECT_EQ(box->doc_pos(v), pointi(14, 14));
    EXPECT_EQ(box->layout_parent(v), text.get());
    // tk ends with this function while the document keeps the text element, so the static kind is
    // put back first.
    text->kind = &html::block::instance();
}

TEST_F(frames, floats_hang_from_their_floats_parent) {
    eh outer = add(nullptr, 100, 0, 300, 300);
    // The clipping overflow makes outer the element that holds the floats inside it.
    outer->style->overflow_x = html::OVERFLOW_HIDDEN;
    eh inner = add(outer.get(), 20, 20, 100, 100);
    eh fl = add(inner.get(), 3, 3, 10, 10);
    fl->style->float_ = html::float_to_value(1);
    // The remaining checks mean something only for an element that really floats, so the test
    // stops here otherwise.
    ASSERT_TRUE(fl->is_floated(v));
    EXPECT_EQ(fl->floats_parent(v), outer.get());
    // The float's (3, 3) counts from outer, so inner's (20, 20) is left out: 100 + 3 and 0 + 3.
    EXPECT_EQ(fl->doc_pos(v), pointi(103, 3));
}

TEST_F(frames, popups_and_airborne_elements) {
    eh a = add(nullptr, 10, 10, 100, 100);
    eh pop = add(a.get(), 40, 60, 20, 20);
    pop->state |= E::STATE_POPUP;
    doc->layout->x = 0;
    EXPECT_EQ(pop->doc_pos(v), pointi(40, 60)) << "a popup's position is in view coordinates";
    EXPECT_EQ(pop->get_windowed_container(v, true), pop.get());
    // The popup is its own window container, so its position within that window is zero.
    EXPECT_EQ(pop->window_pos(v), pointi());

    eh moved = add(a.get(), 1, 1, 20, 20);
    moved->move_ctx = new html::airborn_ctx();
    moved->move_ctx->x = 500;
    moved->move_ctx->y = 400;
    EXPECT_EQ(moved->doc_pos(v), pointi()) << "not in the view's list";
    // A move context takes effect once the element is in the view's list as well; both are needed
    // for (500, 400).
    v.airborn_elements.push(tool::weak_handle<E>(moved.get()));
    EXPECT_EQ(moved->doc_pos(v), pointi(500, 400));
    moved->move_ctx->kind = html::airborn_ctx::SCREEN_COORDINATES;
    v.client_screen = pointi(100, 50);
    // Screen coordinates are turned into view coordinates by taking off the client origin: 500 -
    // 100 = 400 and 400 - 50 = 350. The parent's (10, 10) plays no part.
    EXPECT_EQ(moved->doc_pos(v), pointi(400, 350));
    gool::geom::trans_affine<float> m;
    moved->view_mtx(v, m);
    EXPECT_EQ(m.tx, 400);
    EXPECT_EQ(m.ty, 350);
}

TEST_F(frames, view_matrix_includes_transforms_and_conversions_truncate) {
    eh a = add(nullptr, 10, 10, 100, 100);
    eh b = add(a.get(), 5, 5, 20, 20);
    a->style->transforms = translation(30, 0);
    pointi p(1, 1);
    // The sum is 1 + 5 + 10 + 30 = 46 and 1 + 5 + 10 = 16. The point is changed in place as well
    // as returned, so the inverse call below starts from (46, 16).
    EXPECT_EQ(b->transform_local_to_view(v, p), pointi(46, 16));
    EXPECT_EQ(p, pointi(46, 16));
    EXPECT_EQ(b->transform_view_to_local(v, p), pointi(1, 1));
    // translate applies just the element's own transform, without its position or its ancestors.
    EXPECT_EQ(a->translate(v, pointi(0, 0)), pointi(30, 0));
    EXPECT_EQ(a->inverse_translate(v, pointi(30, 0)), pointi(0, 0));
    EXPECT_EQ(b->translate(v, pointi(3, 3)), pointi(3, 3)) << "no transform of its own";

    // A rotation by 90° about the parent's centre turns the child's local
    // (1, 0) around it; a half pixel truncates towards zero.
    auto* r = new html::x_rotation();
    r->angle = float(M_PI / 2);
    tool::handle<html::transforms> rot(new html::transforms());
    rot->steps.push(tool::handle<html::transform_t>(r));
    a->style->transforms = rot;
    gool::geom::trans_affine<float> m;
    b->view_mtx(v, m);
    gool::geom::point_t<float> q = m.transform(gool::geom::point_t<float>(0, 0));
    // In the parent, the child's origin is (5, 5), which is (-45, -45) from the centre (50, 50). A
    // quarter turn makes that (45, -45), or (95, 5), and the parent's (10, 10) gives (105, 15).
    // The tolerance covers float rounding of the rotation.
    EXPECT_NEAR(q.x, 10 + 100 - 5, 0.01);
    EXPECT_NEAR(q.y, 10 + 5, 0.01);
    pointi back(int(q.x) , int(q.y));
    EXPECT_EQ(b->transform_view_to_local(v, back), pointi(0, 0));
}

} // namespace

} // namespace element_geometry_test
