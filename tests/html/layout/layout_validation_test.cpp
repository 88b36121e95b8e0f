#include <gtest/gtest.h>
#include "html/dom/tag.h"
#include "html/css/keyword_tables.h"
#include "html/layout/layout_setup.h"
#include "html/layout/layout_validation.h"
#include "html/layout/used_size.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;
using html::UNDEFINED_INT;

// A block whose content measures `min_w` to `max_w` wide and `content_h` high.
struct measured_kind : html::block {
    static inline int min_w = 50, max_w = 80, content_h = 20, width_passes = 0;
    void calc_intrinsic_widths(html::view& v, html::element& el) const override {
        el.layout->min_content_width = min_w;
        el.layout->max_content_width = max_w;
    }
    int layout_width(html::view& v, html::element& el, int width) const override {
        el.layout->width = width;
        ++width_passes;
        calc_intrinsic_widths(v, el);
        el.layout->min_content_height = content_h;
        el.layout->max_content_height = content_h;
        return content_h;
    }
    static const measured_kind& instance() {
        static const measured_kind k;
        return k;
    }
};

struct layout_validation : fixture {
    eh box = make(tag::DIV, u"box");
    ~layout_validation() override { html::set_layout_kind(html::LAYOUT_BLOCK, nullptr); }
    layout_validation() {
        // Setting the box up again keeps it measured by the fake kind.
        html::set_layout_kind(html::LAYOUT_BLOCK, &measured_kind::instance());
        html::block::instance().setup_on(v, *doc);
        doc->layout->width = 300;
        doc->layout->height = 200;
        doc->append(box, nullptr);
        measured_kind::instance().setup_on(v, *box);
        settle(box.get());
        measured_kind::min_w = 50, measured_kind::max_w = 80, measured_kind::content_h = 20;
        v.calls.clear();
    }
    int dimension_changes() const {
        int n = 0;
        for (const auto& c : v.calls)
            if (c.op == "add_to_update" && c.el == box.get() && c.kind == html::CHANGE_DIMENSION)
                ++n;
        return n;
    }
};

TEST_F(layout_validation, measure_inplace_sizes_an_unsized_element) {
    EXPECT_TRUE(html::measure_inplace(v, *box, false));
    EXPECT_EQ(box->layout->width, 80); // shrinks to its content
    EXPECT_EQ(box->layout->height, 20);
    EXPECT_FALSE(html::measure_inplace(v, *box, false)); // nothing changed since
}

TEST_F(layout_validation, measure_inplace_needs_a_container) {
    eh loose = make(tag::DIV);
    measured_kind::instance().setup_on(v, *loose);
    settle(loose.get());
    EXPECT_FALSE(html::measure_inplace(v, *loose, false));
    EXPECT_EQ(loose->layout->width, 0);
}

// A query on an element whose content changed commits its measurement: the
// element answers with a valid layout at the size it had.
TEST_F(layout_validation, a_query_commits_the_measurement_of_a_changed_element) {
    box->set_width(v, 100);
    box->set_height(v, 20);
    ASSERT_TRUE(box->is_layout_valid());
    box->layout->drop_minmax_dim(); // its content changed
    measured_kind::content_h = 40;
    ASSERT_FALSE(box->is_layout_valid());
    EXPECT_TRUE(html::do_ensure_valid_layout(v, *box));
    EXPECT_EQ(box->layout->width, 100);
    EXPECT_EQ(box->layout->min_content_height, 40);
}

TEST_F(layout_validation, typing_into_a_fixed_height_block_stays_local) {
    box->style->height = px(30);
    box->set_width(v, 100);
    box->set_height(v, 30);
    EXPECT_EQ(html::try_update_inplace(v, *box), 0);
    EXPECT_EQ(dimension_changes(), 0);
    EXPECT_EQ(box->layout->width, 100);

    measured_kind::min_w = 150; // the text got wider than the block
    EXPECT_EQ(html::try_update_inplace(v, *box), 0);
    EXPECT_EQ(dimension_changes(), 1);
}

TEST_F(layout_validation, content_height_changes_go_to_the_view) {
    box->set_width(v, 100);
    box->set_height(v, 20);
    EXPECT_EQ(html::try_update_inplace(v, *box), 0);
    EXPECT_EQ(dimension_changes(), 0);
    measured_kind::content_h = 40; // a new line: the height follows the content
    EXPECT_EQ(html::try_update_inplace(v, *box), 0);
    EXPECT_EQ(dimension_changes(), 1);
}

TEST_F(layout_validation, overlay_bars_take_no_room) {
    box->style->overflow_x = box->style->overflow_y = html::OVERFLOW_AUTO;
    measured_kind::min_w = 90, measured_kind::content_h = 150;
    box->set_width(v, 100);
    measured_kind::width_passes = 0;
    box->set_height(v, 100); // the scrollbars follow the height
    const html::scroll_ctx& sc = box->layout->scroll;
    EXPECT_TRUE(sc.has_v_scrollbar()); // 150 high in 100
    EXPECT_FALSE(sc.has_h_scrollbar()); // 90 wide still fits: the bar lies over the content
    EXPECT_EQ(box->client_rect(v), html::recti(0, 0, 100, 100));

    measured_kind::content_h = 20; // the content fits again: both bars go
    box->layout->drop_minmax_dim();
    box->set_height(v, 100);
    EXPECT_FALSE(sc.has_v_scrollbar());
    EXPECT_FALSE(sc.has_h_scrollbar());
    EXPECT_EQ(box->client_rect(v), html::recti(0, 0, 100, 100));
}

TEST_F(layout_validation, scrolling_handed_over_keeps_the_bars_as_they_are) {
    box->style->overflow_y = html::OVERFLOW_SCROLL;
    box->layout->scroll.handed_over = 1; // a virtual list scrolls the element
    box->set_width(v, 100);
    box->set_height(v, 100);
    EXPECT_FALSE(box->layout->scroll.has_v_scrollbar());
    box->layout->scroll.handed_over = 0;
    box->update_scrollbars(v);
    EXPECT_TRUE(box->layout->scroll.has_v_scrollbar()); // scroll: always

    // An overflow change rebuilds the bars through refresh_scrollbars.
    box->style->overflow_y = html::OVERFLOW_VISIBLE;
    box->refresh_scrollbars(v);
    EXPECT_FALSE(box->layout->scroll.has_v_scrollbar());
}

TEST_F(layout_validation, scrolling_containers_and_fitting_in_full) {
    eh inner = make(tag::DIV);
    box->append(inner, nullptr);
    html::block::instance().setup_on(v, *inner);
    settle(inner.get());
    inner->set_layout_parent(box.get());
    EXPECT_EQ(inner->get_scrollable_container(v, true), doc.get()); // none scrolls: the document
    box->style->overflow_y = html::OVERFLOW_HIDDEN;
    EXPECT_EQ(inner->get_scrollable_container(v, false), box.get());
    EXPECT_EQ(box->get_scrollable_container(v, true), box.get());

    box->layout->width = 100, box->layout->height = 50;
    doc->layout->width = 300, doc->layout->height = 200;
    inner->layout->width = 90, inner->layout->height = 40;
    EXPECT_TRUE(inner->can_be_seen_in_full(v));
    inner->layout->height = 60;
    EXPECT_FALSE(inner->can_be_seen_in_full(v));
    EXPECT_TRUE(doc->can_be_seen_in_full(v)); // the root
}

// Used sizes: the same element and container.
using used_size = layout_validation;

TEST_F(used_size, computed_width_rules) {
    box->style->min_width = px(120);
    box->style->max_width = px(100);
    EXPECT_EQ(html::computed_width(v, *box, 300), 120); // the minimum wins

    box->style->min_width = size_v();
    box->style->width = px(500);
    box->style->max_width = keyword(11); // auto: at most the parent's known width
    EXPECT_EQ(html::computed_width(v, *box, 300), 300);

    box->style->max_width = size_v();
    box->style->width = flex(1000);
    box->style->float_ = html::float_to_value(1);
    EXPECT_EQ(html::computed_width(v, *box, 300), 80); // a floated flex width: its content
}

TEST_F(used_size, computed_height_of_a_flex_height) {
    box->style->height = flex(1000);
    box->style->min_height = px(5);
    EXPECT_EQ(html::computed_height(v, *box, {0, 0}), 20); // overflow visible: the content
    box->style->overflow_y = 1;                            // hidden
    EXPECT_EQ(html::computed_height(v, *box, {0, 0}), 5);  // 0, then the minimum
}

TEST_F(used_size, the_root_knows_its_width) {
    EXPECT_EQ(html::known_width(v, *doc), 300);
    EXPECT_TRUE(html::is_defined_width(v, *doc));
    v.client = {640, 480};
    EXPECT_EQ(html::known_width_of_parent(v, *doc), 640);
    EXPECT_FALSE(html::is_defined_width(v, *box));
}

TEST_F(used_size, known_heights_follow_the_ancestors) {
    eh inner = make(tag::DIV);
    box->append(inner, nullptr);
    EXPECT_EQ(html::known_height(v, *doc), 200);
    EXPECT_EQ(html::known_height(v, *inner), 200); // nothing fixed: the root's
    box->style->height = flex(1000);
    inner->style->height = pct(50);
    EXPECT_EQ(html::known_height(v, *inner), 100); // through the flex parent to the root
    inner->style->max_height = px(60);
    EXPECT_EQ(html::known_height(v, *inner), 60);
    EXPECT_EQ(html::known_height_of_parent(v, *inner), 200);
    EXPECT_FALSE(html::is_defined_height(v, *inner)); // a percentage of a flex height
    box->style->height = px(80);
    EXPECT_TRUE(html::is_defined_height(v, *inner));
    EXPECT_TRUE(html::is_height_of_parent_defined(v, *inner));
    EXPECT_TRUE(html::is_width_of_parent_defined(v, *doc));
}

TEST_F(used_size, ellipsis_only_for_clipped_lines_that_do_not_wrap) {
    static const struct {
        int overflow_x, white_space, text_overflow, width;
        bool need;
    } cases[] = {
        {html::OVERFLOW_HIDDEN, 1, 1, 50, true},          // nowrap
        {html::OVERFLOW_HIDDEN_SCROLL, 2, 2, 50, true},   // pre, path ellipsis
        {html::OVERFLOW_HIDDEN, 3, 1, 50, false},         // pre-wrap wraps
        {html::OVERFLOW_HIDDEN, 0, 1, 50, false},         // normal wraps
        {html::OVERFLOW_VISIBLE, 1, 1, 50, false},        // not clipped
        {html::OVERFLOW_HIDDEN, 1, 0, 50, false},         // clip
        {html::OVERFLOW_HIDDEN, 1, 1, 80, false},         // it fits
    };
    box->layout->max_content_width = 80;
    for (const auto& c : cases) {
        box->style->overflow_x = c.overflow_x;
        box->style->white_space = c.white_space;
        box->style->text_overflow = c.text_overflow;
        box->layout->width = c.width;
        EXPECT_EQ(box->need_ellipsis(v), c.need) << c.overflow_x << " " << c.white_space;
    }
    box->style->overflow_y = html::OVERFLOW_HIDDEN;
    box->style->white_space = 0;
    box->layout->height = 10;
    box->layout->min_content_height = 30;
    EXPECT_TRUE(box->need_multiline_ellipsis(v));
    box->style->white_space = 1;
    EXPECT_FALSE(box->need_multiline_ellipsis(v));
}

} // namespace
