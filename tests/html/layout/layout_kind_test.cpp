/*
 * Installs block layout on small hand-built elements and checks what it keeps there: the layout
 * data, the links to pushed children, and the answers to row, column and child queries. Tests
 * write positions, sizes and margins straight into that data, so the expected ranges follow from
 * numbers set a few lines earlier. Setup comes before a push, because the push goes through the
 * data that setup installs. Dropping a layout empties the child list but leaves the data object in
 * place.
 */
#include <gtest/gtest.h>
#include "html/dom/tag.h"
#include "html/layout/block.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::block;
using html::tag;
using html::UNDEFINED_INT;

// Layout data of another class, as a table kind would install.
class other_data : public html::layout_data {
public:
    // The address of a function-local static serves as the id, so it differs from the block data's
    // id and setup_on treats this object as foreign.
    const void* type_id() const override {
        static const char m = 0;
        return &m;
    }
    // Counts calls instead of unlinking anything. The counter is static and outlives each object,
    // so a test resets it before relying on it.
    void drop() override { ++drops; }
    static inline int drops = 0;
};

struct layout_kind : fixture {};

TEST_F(layout_kind, setup_twice_keeps_the_data) {
    eh e = make(tag::DIV);
    block::instance().setup_on(v, *e);
    EXPECT_EQ(e->layout_kind(), html::LAYOUT_BLOCK);
    EXPECT_TRUE(e->flags & html::element::LAYOUT_SET);
    html::layout_data* d = e->layout.get();
    // 123 is a mark: if the second setup built new data, the width would be back at 0.
    d->width = 123;
    EXPECT_EQ(block::instance().setup_on(v, *e), e.get());
    EXPECT_EQ(e->layout.get(), d);
    EXPECT_EQ(e->layout->width, 123);
}

TEST_F(layout_kind, data_of_another_class_is_replaced_without_drop) {
    eh e = make(tag::DIV);
    block::instance().setup_on(v, *e);
    // This handle and e->layout each hold a reference. Once setup replaces the data, only this one
    // remains, hence the count of 1 at the end.
    tool::handle<html::layout_data> old(new other_data());
    e->layout = old;
    other_data::drops = 0;
    block::instance().setup_on(v, *e);
    EXPECT_EQ(e->layout_kind(), html::LAYOUT_BLOCK);
    EXPECT_NE(e->layout.get(), old.get());
    EXPECT_NE(block::data_of(*e), nullptr);
    EXPECT_EQ(other_data::drops, 0);
    EXPECT_EQ(old->get_ref_count(), 1); // only the test holds it now
}

TEST_F(layout_kind, new_block_data_starts_unset_where_measures_are_taken) {
    block::layout_data d;
    for (int32_t f :
         {d.min_content_width, d.min_content_height, d.max_content_width, d.max_content_height,
          d.extent_width, d.extent_height, d.baseline, d.inline_baseline})
        EXPECT_EQ(f, UNDEFINED_INT);
    for (int32_t f :
         {d.width, d.height, d.x, d.y, d.content_dx, d.content_dy, d.laid_out_width,
          d.laid_out_height, d.notified_width, d.notified_height, d.margin[0], d.padding_inner[3]})
        EXPECT_EQ(f, 0);
    EXPECT_EQ(d.flex_height, 0);
    EXPECT_EQ(d.state, 0);
    EXPECT_FALSE(d.fctx);
    EXPECT_FALSE(d.tctx);
    // Only the class's own marker answers.
    EXPECT_TRUE(d.is_of_type(block::layout_data::class_marker()));
    // The type check is exact: block data does not answer to the marker of its base class, so a
    // caller cannot use the base marker to recognise it.
    EXPECT_FALSE(d.is_of_type(html::layout_data::class_marker()));
    EXPECT_EQ(std::string(d.class_name().start, d.class_name().length), "layout_data");
}

TEST_F(layout_kind, push_links_the_child) {
    eh p = make(tag::DIV, u"p");
    eh a = make(tag::P), b = make(tag::P);
    block::instance().setup_on(v, *p);
    // Known widths are planted here to show that a push resets both to unset, since a new child
    // can change how wide the content is.
    p->layout->min_content_width = 50;
    p->layout->max_content_width = 50;
    p->layout->push(v, p, a); // a has no parent: the push gives it one
    p->append(b, nullptr);
    p->layout->push(v, p, b);
    EXPECT_EQ(a->parent.ptr(), p.get());
    EXPECT_EQ(a->layout_parent(), p.get());
    EXPECT_EQ(a->child_index, 0);
    EXPECT_EQ(b->child_index, 1);
    EXPECT_EQ(p->layout->min_content_width, UNDEFINED_INT);
    EXPECT_EQ(p->layout->max_content_width, UNDEFINED_INT);
    EXPECT_EQ(block::n_ui_children(*p), 2);
    EXPECT_EQ(block::ui_child(*p, 1), b.get());
    EXPECT_EQ(block::ui_child(*p, 2), nullptr);
    EXPECT_EQ(block::ui_child(*p, -1), nullptr);
    EXPECT_EQ(p->layout->next_child(a), b.get());
    EXPECT_EQ(p->layout->next_child(b), nullptr);
    EXPECT_EQ(p->layout->previous_child(b), a.get());
    EXPECT_EQ(p->layout->previous_child(a), nullptr);
}

TEST_F(layout_kind, drop_unlinks_the_children) {
    eh p = make(tag::DIV), a = make(tag::P);
    lay(p, {a});
    a->set_layout_parent(p); // as pushed
    // A second handle keeps the data alive across the drop, so the pointer comparison below cannot
    // match a new object at a reused address.
    tool::handle<html::layout_data> d = p->layout;
    p->drop_layout(nullptr);
    EXPECT_EQ(p->layout.get(), d.get()); // the object stays
    EXPECT_EQ(block::n_ui_children(*p), 0);
    EXPECT_TRUE(a->layout_parent_link.is_null());
    EXPECT_FALSE(p->flags & html::element::LAYOUT_SET);
}

TEST_F(layout_kind, is_valid_needs_intrinsic_sizes_and_the_notified_size) {
    block::layout_data d;
    EXPECT_FALSE(d.is_valid());
    d.min_content_width = d.min_content_height = d.max_content_width = d.max_content_height = 0;
    // Laid-out and notified sizes both start at 0 and so agree; the four intrinsic sizes were all
    // that was missing.
    EXPECT_TRUE(d.is_valid());
    d.laid_out_width = 10;
    EXPECT_FALSE(d.is_valid());
    d.notified_width = 10;
    EXPECT_TRUE(d.is_valid());
    // The widths still agree at 10 and 10, so losing the intrinsic sizes is enough to make the
    // data invalid.
    d.drop_minmax_dim();
    EXPECT_FALSE(d.is_valid());
}

TEST_F(layout_kind, rows_and_columns_of_a_block) {
    eh p = make(tag::DIV);
    doc->style->display = 3;
    doc->append(p, nullptr);
    block::instance().setup_on(v, *p);
    int col = -1;
    EXPECT_FALSE(block::instance().get_col_at(v, *p, 5, col));
    eh a = make(tag::P), b = make(tag::P);
    lay(p, {a, b});
    // Row 0 includes its margins: it starts at 10 - 5 = 5 and ends at 10 + 20 + 5 = 35. Row 1 has
    // no margins and runs from 45 to 55, which leaves y = 40 in neither.
    a->layout->y = 10, a->layout->height = 20, a->layout->margin[1] = 5, a->layout->margin[3] = 5;
    b->layout->y = 45, b->layout->height = 10;
    const block& k = block::instance();
    EXPECT_EQ(k.n_rows(*p), 2);
    EXPECT_EQ(k.n_cols(*p), 1);
    EXPECT_TRUE(k.get_col_at(v, *p, 1000, col));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(k.at(*p, 1, 0), b.get());
    EXPECT_EQ(k.at(*p, 0, 1), nullptr);
    EXPECT_EQ(k.at(*p, 1, 1), nullptr);
    EXPECT_EQ(k.at(*p, 2, 0), nullptr);
    gool::geom::range_t<int> r;
    EXPECT_TRUE(k.get_row_y(*p, 0, r));
    EXPECT_EQ(r, gool::geom::range_t<int>(5, 35));
    EXPECT_FALSE(k.get_row_y(*p, 2, r));
    // The column is as wide as the larger of the two values, here the minimum content width of 100
    // rather than 80. The column index 3 is not checked.
    p->layout->width = 80;
    p->layout->min_content_width = 100;
    EXPECT_TRUE(k.get_col_x(*p, 3, r));
    EXPECT_EQ(r, gool::geom::range_t<int>(0, 100));
    int row = -1;
    a->layout->width = b->layout->width = 80;
    EXPECT_FALSE(k.get_row_at(v, *p, 40, row)); // between the rows
    EXPECT_TRUE(k.get_row_at(v, *p, 50, row));
    EXPECT_EQ(row, 1);
    html::layout_class::element_list out;
    k.get_row(*p, 0, out);
    // A row out of range appends a null entry instead of nothing, so the list holds one entry per
    // row asked for.
    k.get_row(*p, 7, out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].get(), a.get());
    EXPECT_EQ(out[1].get(), nullptr);
    k.get_col(*p, 5, out);
    EXPECT_EQ(out.size(), 2);
    // An element outside any view has no rows to measure.
    eh loose = make(tag::DIV), c = make(tag::P);
    lay(loose, {c});
    EXPECT_FALSE(k.get_row_y(*loose, 0, r));
}

TEST_F(layout_kind, ui_content_children_are_the_laid_out_ones) {
    eh p = make(tag::DIV), a = make(tag::P), b = make(tag::P);
    p->append(a, nullptr);
    p->append(b, nullptr);
    block::instance().setup_on(v, *p);
    html::layout_class::element_list out;
    p->ui_content_children(out);
    EXPECT_EQ(out.size(), 0); // nothing laid out yet
    // Only b is pushed although a comes first in the tree, so the list must come from the layout's
    // children and not from the DOM.
    p->layout->push(v, p, b);
    p->ui_content_children(out);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].get(), b.get());
}

TEST_F(layout_kind, dump_of_a_laid_out_subtree) {
    eh p = make(tag::DIV, u"outer"), a = make(tag::P, u"a"), b = make(tag::P);
    lay(p, {a, b});
    a->layout->width = 280, a->layout->margin[0] = 10, a->layout->margin[2] = 10;
    b->layout->y = 20;
    EXPECT_EQ(dump(p), "div#outer block 0,0 0x0 m=0,0,0,0\n"
                       "  p#a block 0,0 280x0 m=10,0,10,0\n"
                       "  p block 0,20 0x0 m=0,0,0,0\n");
}

} // namespace
