#include <gtest/gtest.h>
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/css/keyword_tables.h"
#include "html/dom/side_data.h"
#include "html/dom/size_change_notifier.h"
#include "../fake_view.h"

using namespace html_test;

TEST(side_data, line_numbers_and_sequential_ids) {
    eh e = el(tag::STYLE);
    EXPECT_EQ(e->line_no(), int(0x80000000));
    EXPECT_EQ(e->sequential_id(), "");
    e->line_no(5);
    e->line_no(9);
    EXPECT_EQ(e->line_no(), 5);
    EXPECT_EQ(e->side_data.size(), 2);
    e->sequential_id(tool::string("B"));
    EXPECT_EQ(e->sequential_id(), "B");
}

TEST(side_data, reading_delayed_values_drops_them_all) {
    eh e = el(tag::DIV);
    e->line_no(1);
    e->delay_value(tool::value(1));
    e->sequential_id(tool::string("A"));
    e->delay_value(tool::value(2));
    EXPECT_EQ(e->delayed_value().get_int(0), 1);
    ASSERT_EQ(e->side_data.size(), 2);
    EXPECT_TRUE(e->side_data[0]->is_of_type(html::line_no_holder::marker()));
    EXPECT_TRUE(e->side_data[1]->is_of_type(html::sequential_id_holder::marker()));
    EXPECT_TRUE(e->delayed_value().is_undefined());
}

TEST(side_data, applied_html_is_one_record) {
    eh e = el(tag::DIV);
    EXPECT_EQ(e->applied_html(), nullptr);
    e->applied_html(u"<b>1</b>");
    e->applied_html(u"<b>2</b>");
    ASSERT_NE(e->applied_html(), nullptr);
    EXPECT_EQ(*e->applied_html(), u"<b>2</b>");
    EXPECT_EQ(e->side_data.size(), 1);
}

TEST(display_keywords, display_and_float) {
    static const struct {
        const char16_t* word;
        bool ok;
        int32_t code;
    } cases[] = {
        {u"INHERIT", true, html::INHERIT_INT},
        {u"table-row-group", true, 8},
        {u"Block", true, 3},
        {u"none", true, 0},
        {u"table-cell", true, 10},
        {u"flex", false, 77},
    };
    for (const auto& c : cases) {
        html::code_v code(77);
        EXPECT_EQ(html::parse_display(code, c.word), c.ok);
        EXPECT_EQ(code.raw(), c.code);
    }
    EXPECT_TRUE(html::float_to_value(html::UNDEFINED_INT).is_undefined());
    EXPECT_TRUE(html::float_to_value(html::INHERIT_INT).is_null());
    tool::value right = html::float_to_value(2);
    EXPECT_EQ(right.get(u""), u"right");
}

TEST(element, position_tests_read_the_style) {
    static const struct {
        int32_t position;
        bool relative, positioned, out_of_flow;
    } cases[] = {
        {html::UNDEFINED_INT, false, false, false},
        {html::style::POSITION_STATIC, false, false, false},
        {html::style::POSITION_RELATIVE, true, true, false},
        {html::style::POSITION_ABSOLUTE, false, true, true},
        {html::style::POSITION_POPUP, false, true, true},
    };
    for (const auto& c : cases) {
        eh e = el(tag::DIV);
        tool::handle<html::style> s(new html::style());
        s->position = c.position;
        e->style = s;
        EXPECT_EQ(e->is_relative(nullptr), c.relative) << c.position;
        EXPECT_EQ(e->is_positioned(nullptr), c.positioned) << c.position;
        EXPECT_EQ(e->is_out_of_flow(nullptr), c.out_of_flow) << c.position;
    }
}

TEST(size_change_notifier, one_notification_per_burst) {
    fake_view v;
    eh e = el(tag::DIV);
    e->flags |= element::LAYOUT_SET;
    html::size_change_notifier::post(v, *e);
    html::size_change_notifier::post(v, *e);
    ASSERT_EQ(v.posted.size(), 1u);
    // A busy window postpones it.
    v.window.busy = 1;
    EXPECT_FALSE((*v.posted[0])());
    EXPECT_TRUE(v.of("on_element_client_size_changed").empty());
    v.window.busy = 0;
    EXPECT_TRUE((*v.posted[0])());
    EXPECT_EQ(v.of("on_element_client_size_changed").size(), 1u);
    html::size_change_notifier::post(v, *e);
    EXPECT_EQ(v.posted.size(), 2u);
}

TEST(cssa, symbol_of_a_slice_needs_no_terminator) {
    const char text[] = "display: block";
    EXPECT_EQ(html::cssa::symbol(tool::chars(text, 7)), html::cssa::lookup("display"));
}
