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
    static inline int min_w = 50, max_w = 80, content_h = 20;
    void calc_intrinsic_widths(html::view& v, html::element& el) const override {
        el.layout->min_content_width = min_w;
        el.layout->max_content_width = max_w;
    }
    int layout_width(html::view& v, html::element& el, int width) const override {
        el.layout->width = width;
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

} // namespace
