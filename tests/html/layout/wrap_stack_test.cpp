// Wrapping rows and stacked layers.
#include <gtest/gtest.h>
#include "html/css/keyword_tables.h"
#include "html/layout/block_horizontal_wrap.h"
#include "html/layout/block_stack.h"
#include "row_fixture.h"

namespace {

using namespace layout_test;
using html::tag;
using wrap = html::block_horizontal_wrap;

struct wraps : rows {
    // A wrap of n children of the width, 20 high.
    eh wrap_of(int n, int child_width, std::vector<eh>& kids) {
        // The wrap is set up empty and its children are then pushed one at a time, so the rows
        // must come from a later layout_width(). The children are also added to kids in document
        // order, for the caller to restyle and to check.
        eh w = make(tag::DIV, u"w");
        for (int i = 0; i < n; ++i) {
            eh c = leaf(u"c", 0, child_width, 20);
            c->style->width = px(child_width);
            kids.push_back(c);
        }
        lay_kind(wrap::instance(), w.get(), {});
        for (eh& c : kids) lay_more(w.get(), c.get());
        return w;
    }
    // The child joins the tree and gets its own block layout before the parent's layout is told
    // about it; keep this order.
    void lay_more(html::element* parent, html::element* c) {
        parent->append(c, nullptr);
        html::block::instance().setup_on(v, *c);
        settle(c);
        parent->layout->push(v, parent, c);
    }
    // "first-last" per row.
    std::string row_list(html::element* w) {
        // Both indexes are inclusive, and a space follows every row, the last one too, so expected
        // strings must end with one.
        std::string s;
        for (const auto& r : wrap::wrap_data_of(*w)->rows)
            s += std::to_string(r.first) + "-" + std::to_string(r.last) + " ";
        return s;
    }
};

TEST_F(wraps, children_break_into_rows_separated_by_the_spacing) {
    std::vector<eh> kids;
    eh w = wrap_of(5, 100, kids);
    w->style->border_spacing_y = px(10);
    w->style->box_sizing = 1; // paddings inside
    for (int i = 0; i < 4; ++i) w->style->padding[i] = px(5);
    // The paddings were set after the wrap was set up, so they are measured again before the
    // layout uses them.
    w->measure_borders_x(v, {0, 0});
    w->measure_borders_y(v, {0, 0});
    // layout_width() answers the resulting height. Of the 260, 250 remain inside the paddings,
    // enough for two children of 100 in a row; three rows of 20 with two gaps of 10 make 80, and
    // the paddings add 10.
    EXPECT_EQ(w->layout_width(v, 260), 80 + 10);
    EXPECT_EQ(row_list(w.get()), "0-1 2-3 4-4 ");
    w->layout_height(v, 90);
    EXPECT_EQ(kids[2]->layout->x, 5);
    EXPECT_EQ(kids[2]->layout->y, 5 + 30);
    EXPECT_EQ(kids[4]->layout->y, 5 + 60);
    // In the gap between two rows there is no row; columns are not answered.
    int row = -1, col = -1;
    // Row 1 spans 35 to 55, so 39 hits it, while 29 below falls into the gap from 25 to 35.
    EXPECT_TRUE(w->kind->get_row_at(v, *w, 5 + 20 + 4 + 10, row));
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(w->kind->get_row_at(v, *w, 5 + 20 + 4, row));
    EXPECT_FALSE(w->kind->get_col_at(v, *w, 10, col));
    EXPECT_EQ(w->kind->at(*w, 1, 1), kids[3].get());
    // The fullest row decides the number of columns, although the last row holds a single child.
    EXPECT_EQ(w->kind->n_cols(*w), 2);
}

TEST_F(wraps, an_over_wide_child_stands_alone_and_clear_breaks) {
    std::vector<eh> kids;
    eh w = wrap_of(4, 50, kids);
    // Wider than the 250 available: it still gets a row of its own, and the next child starts
    // another.
    kids[1]->style->width = px(400);
    kids[3]->style->clear = 1; // left: a new row although it would fit
    w->layout_width(v, 250);
    EXPECT_EQ(row_list(w.get()), "0-0 1-1 2-2 3-3 ");
    kids[3]->style->clear = html::UNDEFINED_INT;
    // The width stays at 250, so the remembered dimensions have to be dropped for the changed
    // style to take effect.
    w->layout->drop_minmax_dim();
    w->layout_width(v, 250);
    EXPECT_EQ(row_list(w.get()), "0-0 1-1 2-3 ");
}

TEST_F(wraps, auto_minimums_break_by_the_widest_child) {
    eh w = make(tag::DIV, u"w");
    eh a = leaf(u"a", 30, 30), b = leaf(u"b", 50, 50), c = leaf(u"c", 40, 40);
    // With automatic minimums each child counts as wide as the widest, 50. The natural widths 30,
    // 50 and 40 would just fit into 120, but three times 50 does not, so the third child wraps.
    for (eh* e : {&a, &b, &c}) (*e)->style->min_width = keyword(tool::value::AUTO);
    lay_kind(wrap::instance(), w.get(), {a.get(), b.get(), c.get()});
    w->layout_width(v, 120);
    EXPECT_EQ(row_list(w.get()), "0-1 2-2 ");
    EXPECT_EQ(wrap::wrap_data_of(*w)->max_child_min, 50);
}

TEST_F(wraps, rtl_rows_fill_from_the_right) {
    std::vector<eh> kids;
    eh w = wrap_of(3, 100, kids);
    w->style->direction = 1;
    run(w.get(), 250);
    // The first child of each row ends at the right edge, 250, and the following ones are placed
    // to its left.
    EXPECT_EQ(kids[0]->layout->x + 100, 250);
    EXPECT_EQ(kids[1]->layout->x + 100, kids[0]->layout->x);
    EXPECT_EQ(kids[2]->layout->x + 100, 250);
}

TEST_F(wraps, flexible_rows_grow_and_rigid_rows_follow_the_alignment) {
    std::vector<eh> kids;
    eh w = wrap_of(4, 100, kids);
    w->layout_width(v, 250);
    // layout_height() answers the width, the counterpart of layout_width() answering the height.
    EXPECT_EQ(w->layout_height(v, 100), 250);
    EXPECT_EQ(kids[2]->layout->y, 20); // rigid: rows keep 20, at the top
    w->style->vertical_align = html::VALIGN_BOTTOM;
    // Marks the height as not laid out, so that the same 100 is worked through again. The two rows
    // take 40, and the bottom alignment moves them down by the 60 left over.
    w->layout->laid_out_height = -1;
    w->layout_height(v, 100);
    EXPECT_EQ(kids[0]->layout->y, 60);
    // A flexible height in a row makes that row take the free space: 100 less the rigid first
    // row's 20 gives 80.
    kids[2]->style->height = kids[3]->style->height = flex(1000); // the second row grows
    w->style->vertical_align = html::UNDEFINED_INT;
    w->layout->drop_minmax_dim();
    w->layout_width(v, 250);
    w->layout_height(v, 100);
    EXPECT_EQ(kids[2]->layout->y, 20);
    EXPECT_EQ(kids[2]->layout->height, 80);
    EXPECT_EQ(kids[0]->layout->height, 20);
}

// ---- stacks

struct stacks : rows {
    eh stack = make(tag::DIV, u"s");
    // Joins the children's ids in the order the block's data holds them, which is the order that
    // reorder() changes.
    std::string order() {
        std::string s;
        for (const auto& c : html::block::data_of(*stack)->children)
            s += tool::string(c->atts.get(html::ATTR_ID)).c_str();
        return s;
    }
    // An undefined z leaves the style's z-index unset instead of storing the marker value.
    eh layer(const char16_t* id, int z) {
        eh c = leaf(id, 0, 50, 30);
        if (z != html::UNDEFINED_INT) c->style->z_index = z;
        return c;
    }
};

TEST_F(stacks, layers_sort_by_z_index_then_document_order) {
    // An unset z-index sorts as 0, so -1 goes below it and 1 above it. Equal values keep their
    // document order, as a before b at 70000.
    static const struct {
        int za, zb, zc;
        const char* order;
    } cases[] = {
        {2, 1, html::UNDEFINED_INT, "cba"},
        {html::UNDEFINED_INT, html::UNDEFINED_INT, html::UNDEFINED_INT, "abc"},
        {html::UNDEFINED_INT, -1, html::UNDEFINED_INT, "bac"},
        {40000, 1, -40000, "cba"}, // beyond 16 bits either way
        {70000, 70000, 0, "cab"},
    };
    for (const auto& c : cases) {
        // Each case gets a new stack, since the children of the previous case would otherwise stay
        // in it.
        stack = make(tag::DIV, u"s");
        eh a = layer(u"a", c.za), b = layer(u"b", c.zb), cc = layer(u"c", c.zc);
        lay_kind(html::block_stack::instance(), stack.get(), {a.get(), b.get(), cc.get()});
        html::block_stack::reorder(v, *stack);
        EXPECT_EQ(order(), c.order) << c.za << " " << c.zb << " " << c.zc;
    }
}

TEST_F(stacks, the_topmost_layer_is_hit_first_skipping_floats_and_positioned_ones) {
    eh a = layer(u"a", 2), b = layer(u"b", 1), top = layer(u"top", 5);
    // With z-index 5 this layer would win the hit, but it is positioned and the search skips it,
    // which leaves a at 2 above b at 1.
    top->style->position = html::style::POSITION_RELATIVE;
    lay_kind(html::block_stack::instance(), stack.get(), {a.get(), b.get(), top.get()});
    run(stack.get(), 100);
    EXPECT_EQ(stack->kind->find_child_element(v, *stack, {10, 10}, html::FIND_PLAIN, true), a.get());
}

TEST_F(stacks, attributes_place_layers_exactly_else_they_are_fitted) {
    stack->style->horizontal_align = html::ALIGN_CENTER;
    stack->style->box_sizing = 1;
    stack->style->padding[0] = px(7);
    eh exact = layer(u"x", html::UNDEFINED_INT), fitted = layer(u"f", html::UNDEFINED_INT);
    exact->atts.set(html::ATTR_X, tool::wchars(u"10"));
    exact->atts.set(html::ATTR_WIDTH, tool::wchars(u"50"));
    // This layer has only a percentage x and no width attribute, so it is not placed exactly: the
    // stack's centring decides its x.
    fitted->atts.set(html::ATTR_X, tool::wchars(u"10%"));
    fitted->style->max_width = px(40);
    lay_kind(html::block_stack::instance(), stack.get(), {exact.get(), fitted.get()});
    stack->measure_borders_x(v, {0, 0});
    // The left padding of 7 leaves 200 inside. The exact layer stands at 7 + 10, and the fitted
    // one, limited to 40, at 7 + (200 - 40) / 2.
    run(stack.get(), 207);
    EXPECT_EQ(exact->layout->x, 17);
    EXPECT_EQ(exact->layout->width, 50);
    EXPECT_EQ(fitted->layout->x, 7 + 80); // centred in 200
    EXPECT_EQ(fitted->layout->width, 40);
}

TEST_F(stacks, layers_stay_on_top_unless_the_stack_aligns_them_down) {
    eh a = layer(u"a", html::UNDEFINED_INT);
    lay_kind(html::block_stack::instance(), stack.get(), {a.get()});
    stack->layout_width(v, 100);
    stack->layout_height(v, 100);
    EXPECT_EQ(a->layout->y, 0);
    EXPECT_EQ(a->layout->height, 30);
    stack->style->vertical_align = html::VALIGN_BOTTOM;
    // Without this reset the unchanged height of 100 could pass as already laid out. At the bottom
    // the layer of 30 then starts at 100 - 30 = 70.
    stack->layout->laid_out_height = -1;
    stack->layout_height(v, 100);
    EXPECT_EQ(a->layout->y, 70);
}

TEST_F(stacks, absolute_layers_take_no_height_and_the_outline_starts_at_a_unit) {
    eh a = layer(u"a", html::UNDEFINED_INT), b = layer(u"b", html::UNDEFINED_INT);
    a->style->position = b->style->position = html::style::POSITION_ABSOLUTE;
    lay_kind(html::block_stack::instance(), stack.get(), {a.get(), b.get()});
    EXPECT_EQ(stack->layout_width(v, 100), 0);
    EXPECT_EQ(stack->layout->max_content_height, 0);
    // An empty first layer leaves the outline to b alone: its right edge is 20 + 10 and its bottom
    // 30 + 5, while the left and top stay at 0 from the starting unit box.
    a->layout->width = a->layout->height = 0;
    b->set_pos({20, 30});
    b->layout->width = 10;
    b->layout->height = 5;
    EXPECT_EQ(stack->get_content_outline(v), html::recti(0, 0, 30, 35));
    b->layout->height = 0; // empty boxes add nothing
    EXPECT_EQ(stack->get_content_outline(v), html::recti(0, 0, 1, 1));
}

} // namespace
