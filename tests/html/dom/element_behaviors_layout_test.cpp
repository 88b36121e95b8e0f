/*
 * Checks when an element keeps or loses its layout, and which elements stop layout propagation.
 * The tests build small trees with the fixture's add, bring them into a known state through
 * measure or direct writes to style and layout data, then call a drop or query method and look at
 * flags and validity. Order matters: add alone leaves a box that is not yet valid, so a test that
 * expects validity to be lost has to measure first. The last test swaps in a recording view to see
 * which elements a style walk reports.
 */
#include "geometry_fixture.h"
#include "html/layout/floats_ctx.h"

namespace element_behaviors_layout_test {

using namespace geometry_test;

namespace {

struct layout_invalidation : fixture {
    // Reads the flag and no sizes, so it tells whether the layout was dropped, not whether it is
    // still valid.
    static bool set_up(const eh& e) { return (e->flags & E::LAYOUT_SET) != 0; }
    // Brings a box into the state that is_layout_valid accepts: the four content limits get a
    // defined value, and the laid out and notified sizes are made equal to the current ones. A box
    // 50 wide ends with laid_out_width and notified_width at 50. The layout data must already
    // exist, since it is dereferenced at once.
    static void measure(const eh& e) {
        html::layout_data& d = *e->layout;
        d.min_content_width = d.max_content_width = d.min_content_height = d.max_content_height = 10;
        d.laid_out_width = d.notified_width = d.width;
        d.laid_out_height = d.notified_height = d.height;
    }
};

// A view that records the elements whose styles bind script classes.
struct prototype_view : html_test::fake_view {
    void on_style_resolved(E* el, html::style*) override { bound.push_back(el); }
    std::vector<E*> bound;
};

} // namespace

TEST_F(layout_invalidation, a_hidden_element_keeps_its_layout_unless_deep) {
    eh hidden = add(nullptr, 0, 0, 50, 20);
    eh inner = add(hidden.get(), 0, 0, 10, 10);
    // Display 0 is what makes the element hidden here. With the second argument false the drop
    // leaves its layout, its child's layout and the cached language alone; with true it clears all
    // three.
    hidden->style->display = 0;
    hidden->rare_for_write().lang = u"de";
    hidden->drop_layout_tree(&v, false);
    EXPECT_TRUE(set_up(hidden));
    EXPECT_TRUE(set_up(inner));
    EXPECT_EQ(hidden->rare->lang, u"de");

    hidden->drop_layout_tree(&v, true);
    EXPECT_FALSE(set_up(hidden));
    EXPECT_FALSE(set_up(inner));
    EXPECT_TRUE(hidden->rare->lang.is_empty());
}

TEST_F(layout_invalidation, a_shown_element_drops_its_subtree_and_its_positioned_list) {
    eh box = add(nullptr, 0, 0, 50, 20);
    eh inner = add(box.get(), 0, 0, 10, 10);
    eh deeper = add(inner.get(), 0, 0, 5, 5);
    // The positioned list holds inner before the drop, so finding it empty afterwards proves that
    // the drop cleared it.
    box->layout->zctx.push(v, box.get(), inner.get());
    ASSERT_FALSE(box->layout->zctx.is_empty());
    box->drop_layout_tree(&v, false);
    EXPECT_FALSE(set_up(box));
    EXPECT_FALSE(set_up(deeper));
    EXPECT_TRUE(box->layout->zctx.is_empty());
}

TEST_F(layout_invalidation, validity_needs_a_style_layout_data_and_measured_sizes) {
    eh box = add(nullptr, 0, 0, 50, 20);
    EXPECT_FALSE(box->is_layout_valid());
    measure(box);
    EXPECT_TRUE(box->is_layout_valid());
    EXPECT_TRUE(box->is_x_minmax_valid());
    // The box is 50 wide, so a notified width of 7 no longer matches. That breaks layout validity
    // but not the min and max widths, which are judged separately.
    box->layout->notified_width = 7; // a size not reported yet
    EXPECT_FALSE(box->is_layout_valid());
    EXPECT_TRUE(box->is_x_minmax_valid());
    // An undefined value marks a limit as not measured. The two axes are independent: losing the
    // minimum height leaves the x limits valid.
    box->layout->min_content_height = html::UNDEFINED_INT;
    EXPECT_TRUE(box->is_x_minmax_valid());
    EXPECT_FALSE(box->is_y_minmax_valid());

    eh bare = html_test::el(html::tag::DIV); // the null style and no data
    EXPECT_FALSE(bare->is_layout_valid());
    EXPECT_FALSE(bare->is_x_minmax_valid());
}

TEST_F(layout_invalidation, a_valid_float_container_invalidates_its_descendants) {
    eh box = add(nullptr, 0, 0, 100, 100);
    eh child = add(box.get(), 0, 0, 50, 10);
    eh grandchild = add(child.get(), 0, 0, 20, 10);
    eh floated = add(box.get(), 0, 0, 10, 10);
    for (const eh& e : {box, child, grandchild}) measure(e);
    // The pushed float is what makes the drop reach further than the box itself. The second half
    // repeats the drop on a tree without floats, and there the child stays valid.
    box->fctx(v, true)->push_left(v, 0, floated.get());
    box->drop_content_layout(&v);
    EXPECT_FALSE(box->is_x_minmax_valid());
    EXPECT_FALSE(child->is_layout_valid());
    EXPECT_FALSE(grandchild->is_layout_valid());
    EXPECT_TRUE(grandchild->is_x_minmax_valid()); // only the width was invalidated
    EXPECT_TRUE(box->layout->fctx->is_empty());

    // Without floats the descendants stay valid.
    eh plain = add(nullptr, 0, 0, 100, 100);
    eh kid = add(plain.get(), 0, 0, 50, 10);
    measure(plain);
    measure(kid);
    plain->drop_content_layout(&v);
    EXPECT_FALSE(plain->is_layout_valid());
    EXPECT_TRUE(kid->is_layout_valid());
}

TEST_F(layout_invalidation, which_elements_stop_layout_propagation) {
    enum { HIDDEN = 1, AUTO = -1, MIN_CONTENT = -2, NONE = -3 };
    // The first row is the one that stops propagation: hidden overflow, a height of 100 px and
    // display 3. Each later row changes one of these inputs, or adds a min-content width or
    // maximum height, and that single change is enough to turn the answer to false.
    static const struct {
        int overflow;      // 0 visible, 1 hidden
        int height;        // px, or AUTO, MIN_CONTENT, NONE (not given)
        int width_kw;      // 0, or MIN_CONTENT for the width
        int max_height_kw; // 0, or MIN_CONTENT
        int display;
        bool stops;
    } cases[] = {
        {HIDDEN, 100, 0, 0, 3, true},
        {HIDDEN, AUTO, 0, 0, 3, false},
        {HIDDEN, NONE, 0, 0, 3, false},
        {HIDDEN, MIN_CONTENT, 0, 0, 3, false},
        {0, 100, 0, 0, 3, false},
        {HIDDEN, 100, MIN_CONTENT, 0, 3, false},
        {HIDDEN, 100, 0, MIN_CONTENT, 3, false},
        {HIDDEN, 100, 0, 0, 1, false}, // inline
    };
    for (const auto& c : cases) {
        eh e = add(nullptr, 0, 0, 10, 10);
        html::style& s = *e->style;
        s.overflow_x = c.overflow;
        s.overflow_y = c.overflow;
        s.display = c.display;
        // NONE matches no branch, so the height stays as add left it. That keeps the "not given"
        // row apart from the explicit auto row.
        if (c.height > 0) s.height = px(c.height);
        else if (c.height == AUTO) s.height = keyword(KW_AUTO);
        else if (c.height == MIN_CONTENT) s.height = keyword(KW_MIN_CONTENT);
        if (c.width_kw) s.width = keyword(KW_MIN_CONTENT);
        if (c.max_height_kw) s.max_height = keyword(KW_MIN_CONTENT);
        EXPECT_EQ(e->stops_layout_propagation(v), c.stops)
            << c.overflow << " " << c.height << " " << c.width_kw << " " << c.max_height_kw << " " << c.display;
    }
    // Placed absolutely by left and top: stops whatever the height says.
    eh placed = add(nullptr, 0, 0, 10, 10);
    placed->style->overflow_x = 1;
    placed->style->position = 2;
    placed->style->left = px(0);
    placed->style->top = px(0);
    EXPECT_TRUE(placed->stops_layout_propagation(v));
    // Popups always stop it; an element without style never does.
    eh popup = add(nullptr, 0, 0, 10, 10);
    popup->state |= E::STATE_POPUP;
    EXPECT_TRUE(popup->stops_layout_propagation(v));
    EXPECT_FALSE(html_test::el(html::tag::DIV)->stops_layout_propagation(v));
}

TEST_F(layout_invalidation, prototypes_are_reported_without_entering_nested_documents) {
    prototype_view pv;
    eh outer = add(nullptr, 0, 0, 10, 10);
    eh bound = add(outer.get(), 0, 0, 10, 10);
    bound->style->prototype_class = "Widget";
    // The nested document has a bound element of its own. A walk that crossed into it would record
    // a second element and fail the comparison below.
    tool::handle<html::document> nested(new html::document());
    nested->style = html::style::create();
    outer->append(nested.get(), nullptr);
    eh inside = add(nested.get(), 0, 0, 10, 10);
    inside->style->prototype_class = "Other";
    outer->check_prototypes_tree(pv);
    EXPECT_EQ(pv.bound, std::vector<E*>{bound.get()});
}

} // namespace element_behaviors_layout_test
