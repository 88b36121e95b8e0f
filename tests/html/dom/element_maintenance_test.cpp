/*
 * Exchanges elements in small hand-built trees and asks scrolling boxes to put off their
 * measuring, then reads the outcome from the tree and from a view that records the calls it
 * receives. The swap tests run no layout pass: laid writes the coordinates by hand, so positions
 * that move or stay show whether swap_locations exchanged the boxes itself or left them to a new
 * layout. v.of picks the recorded calls of one name, in order. The last two tests load markup
 * through a fixture instead, because style rules and a document URL need a parsed document.
 */
#include <gtest/gtest.h>
#include "html/css/style.h"
#include "html/layout/block_table.h"
#include "html/layout/layout_data.h"
#include "tool/function_value.h"
#include "element_style_fixture.h"

using namespace html_test;

namespace {

// A laid-out box at (x, y), 10 × 10, with the given style record.
eh laid(unsigned t, html::style* st, int x, int y, int w = 10) {
    eh e = styled_el(t);
    e->style = st;
    e->layout = new html::layout_data();
    html::layout_data& d = *e->layout;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = 10;
    // The four content sizes stay at 10 whatever w is, so boxes made with different w differ in
    // their width alone.
    d.min_content_width = d.max_content_width = d.min_content_height = d.max_content_height = 10;
    return e;
}

// Reads the layout record without testing for one, so it suits elements made by laid.
html::pointi at(const element* e) { return {e->layout->x, e->layout->y}; }

} // namespace

TEST(swap_locations, refused_pairs_change_nothing) {
    eh tr = el(tag::TR), td = el(tag::TD), th = el(tag::TH), div = el(tag::DIV);
    eh inner = el(tag::SPAN);
    eh outer = el(tag::DIV, {inner});
    eh root = el(tag::BODY, {tr, td, th, div, outer});
    // Taken before the six refused calls, so one comparison afterwards covers them together.
    const std::string before = shape(root);
    EXPECT_FALSE(element::swap_locations(tr, div, nullptr));
    EXPECT_FALSE(element::swap_locations(td, th, nullptr));
    EXPECT_FALSE(element::swap_locations(div, div, nullptr));
    // Either way round, one inside the other would become its own ancestor.
    EXPECT_FALSE(element::swap_locations(outer, inner, nullptr));
    EXPECT_FALSE(element::swap_locations(inner, outer, nullptr));
    EXPECT_FALSE(element::swap_locations(root, inner, nullptr));
    EXPECT_EQ(shape(root), before);
    // shape prints the tags of the direct children and nothing deeper, so inner's place inside
    // outer needs a check of its own.
    EXPECT_EQ(inner->parent.ptr(), outer.get());

    // The null view is accepted: the tree changes and nobody is told. A th may trade places with a
    // div, although td against th was refused above. The children tr, td, th, div, outer become
    // tr, td, div, th, outer, and outer prints as div.
    EXPECT_TRUE(element::swap_locations(th, div, nullptr));
    EXPECT_EQ(shape(root), "tr td div th div");
    EXPECT_TRUE(links_consistent(root));
}

TEST(swap_locations, different_parents_queue_both_with_a_model_change) {
    fake_view v;
    eh a = el(tag::A), b = el(tag::SPAN);
    eh pa = el(tag::P, {txt(u"x"), a}), pb = el(tag::DIV, {b});
    EXPECT_TRUE(element::swap_locations(a, b, &v));
    EXPECT_EQ(shape(pa), "# span");
    EXPECT_EQ(shape(pb), "a");
    EXPECT_TRUE(links_consistent(pa) && links_consistent(pb));
    // The order counts in this comparison: b, now in the first argument's old place, is queued
    // before a, while pa, the first argument's old parent, is told of its new content before pb.
    EXPECT_EQ(v.of("add_to_update"), (std::vector<call>{{"add_to_update", b, html::CHANGE_MODEL},
                                                        {"add_to_update", a, html::CHANGE_MODEL}}));
    EXPECT_EQ(v.of("on_content_change"),
              (std::vector<call>{{"on_content_change", pa, 3}, {"on_content_change", pb, 3}}));
}

TEST(swap_locations, a_parentless_element_takes_the_others_place) {
    fake_view v;
    eh loose = el(tag::SPAN), placed = el(tag::A);
    eh p = el(tag::P, {txt(u"x"), placed, txt(u"y")});
    EXPECT_TRUE(element::swap_locations(loose, placed, &v));
    EXPECT_EQ(shape(p), "# span #");
    EXPECT_TRUE(links_consistent(p));
    // The lack of a parent changes sides too: placed loses its parent link, and its index becomes
    // -1, the value for an element that is nobody's child.
    EXPECT_EQ(placed->parent.ptr(), nullptr);
    EXPECT_EQ(placed->index, -1);
    // Only the element now in the document is queued.
    EXPECT_EQ(v.of("add_to_update"), (std::vector<call>{{"add_to_update", loose, html::CHANGE_MODEL}}));
    EXPECT_EQ(v.of("on_content_change"), (std::vector<call>{{"on_content_change", p, 3}}));

    // Two parentless elements: nothing to tell anyone.
    eh c = el(tag::SPAN), d = el(tag::SPAN);
    // Without clearing the log, the calls of the first swap would still be in it and the check for
    // silence would fail.
    v.calls.clear();
    EXPECT_TRUE(element::swap_locations(c, d, &v));
    EXPECT_TRUE(v.calls.empty());
}

TEST(swap_locations, equal_siblings_exchange_only_their_positions) {
    fake_view v;
    tool::handle<html::style> st(html::style::create());
    // Both boxes share one style record and measure 10 × 10, so each fits exactly where the other
    // stood and no new layout is needed.
    eh a = laid(tag::DIV, st, 0, 0), b = laid(tag::DIV, st, 0, 10);
    eh p = laid(tag::DIV, st, 0, 0, 20);
    p->append(a, nullptr);
    p->append(b, nullptr);
    // Set by hand because no layout has run here; the check further down needs the flag up
    // beforehand to show that the swap leaves it alone.
    p->flags |= element::LAYOUT_SET;
    // The parent's kind drops what it keeps of its content's layout.
    struct content_kind : html::layout_class {
        mutable int drops = 0;
        void on_drop_content_layout(html::view*, element&) const override { ++drops; }
    } kind;
    p->kind = &kind;
    EXPECT_TRUE(element::swap_locations(a, b, &v));
    EXPECT_EQ(kind.drops, 1);
    // kind is a local declared after p and is destroyed before it, so p must stop pointing at it
    // first.
    p->kind = &html::layout_class::none();
    EXPECT_EQ(shape(p), "div div");
    EXPECT_EQ(p->children[0].get(), b.get());
    EXPECT_EQ(at(a), html::pointi(0, 10));
    EXPECT_EQ(at(b), html::pointi(0, 0));
    // The parent keeps its layout set up: no relayout of its children.
    EXPECT_TRUE(p->flags & element::LAYOUT_SET);
    // Both boxes are repainted, in argument order, since each now shows at other coordinates.
    EXPECT_EQ(v.of("refresh"), (std::vector<call>{{"refresh", a, 0}, {"refresh", b, 0}}));

    // Rows carry their cells along.
    eh c1 = laid(tag::TD, st, 0, 0), c2 = laid(tag::TD, st, 5, 0);
    eh r1 = laid(tag::TR, st, 0, 0), r2 = laid(tag::TR, st, 0, 10);
    r1->append(c1, nullptr);
    r2->append(c2, nullptr);
    eh body = laid(tag::TBODY, st, 0, 0, 20);
    body->append(r1, nullptr);
    body->append(r2, nullptr);
    r1->kind = r2->kind = &html::block_table_row::instance();
    EXPECT_TRUE(element::swap_locations(r1, r2, &v));
    EXPECT_EQ(at(r1), html::pointi(0, 10));
    // The cells trade their offsets as the rows do: c1 stays a child of r1 but takes the x of 5
    // that c2 had, and c2 takes 0.
    EXPECT_EQ(at(c1), html::pointi(5, 0));
    EXPECT_EQ(at(c2), html::pointi(0, 0));
}

TEST(swap_locations, unequal_siblings_relayout_the_parent) {
    fake_view v;
    tool::handle<html::style> st(html::style::create());
    // b is 30 wide against 10 for a. Trading coordinates would no longer give a correct picture,
    // so the order of the children changes at once and the parent loses LAYOUT_SET.
    eh a = laid(tag::DIV, st, 0, 0), b = laid(tag::DIV, st, 0, 10, 30);
    eh p = laid(tag::DIV, st, 0, 0, 40);
    p->append(a, nullptr);
    p->append(b, nullptr);
    p->flags |= element::LAYOUT_SET;
    EXPECT_TRUE(element::swap_locations(a, b, &v));
    EXPECT_EQ(p->children[0].get(), b.get());
    EXPECT_EQ(at(a), html::pointi(0, 0)); // positions wait for the new layout
    EXPECT_FALSE(p->flags & element::LAYOUT_SET);
}

TEST(delayed_measure, a_scroller_with_more_than_eight_children_waits_for_its_timer) {
    fake_view v;
    // The two counts on either side of the limit: 9 children start the timer and set the pending
    // flag, 8 do neither.
    for (int n : {9, 8}) {
        tool::handle<html::style> st(html::style::create());
        st->overflow_y = html::code_v(html::OVERFLOW_AUTO);
        eh div = styled_el(tag::DIV);
        div->style = st;
        for (int i = 0; i < n; ++i)
            div->append(el(tag::P), nullptr);
        // The view serves both rounds, so a timer from the round with 9 children would spoil the
        // check for none in the round with 8.
        v.started_timers.clear();
        bool delayed = div->request_delayed_measure(v, false);
        EXPECT_EQ(delayed, n == 9) << n;
        EXPECT_EQ(bool(div->flags & element::DELAYED_MEASURE_PENDING), n == 9) << n;
        if (n == 9)
            EXPECT_EQ(v.started_timers, (std::vector<fake_view::timer>{{div, 20, 5, html::TIMER_INTERNAL}}));
        else
            EXPECT_TRUE(v.started_timers.empty());
    }
}

TEST(delayed_measure, the_search_covers_children_and_grandchildren_only) {
    fake_view v;
    auto scroller = [] {
        tool::handle<html::style> st(html::style::create());
        st->overflow_y = html::code_v(html::OVERFLOW_SCROLL);
        eh s = styled_el(tag::DIV);
        s->style = st;
        // Nine children put the box over the limit, so in this test its depth alone decides the
        // outcome.
        for (int i = 0; i < 9; ++i)
            s->append(el(tag::P), nullptr);
        return s;
    };
    eh deep = scroller(), near = scroller();
    // deep sits three levels below root, one beyond the search, so the request is declined
    // although deep itself would qualify.
    eh root = el(tag::DIV, {el(tag::DIV, {el(tag::DIV, {deep})})});
    EXPECT_FALSE(root->request_delayed_measure(v, false));
    EXPECT_TRUE(v.started_timers.empty());
    // near is a grandchild of root2, on the last level searched. The timer is started for near,
    // not for root2, which received the request.
    eh root2 = el(tag::DIV, {el(tag::DIV), el(tag::DIV, {near})});
    EXPECT_TRUE(root2->request_delayed_measure(v, false));
    EXPECT_EQ(v.started_timers.size(), 1u);
    EXPECT_EQ(v.started_timers[0].el, near.get());
}

// Adds nothing to element_style; it gives the tests below a suite name of their own.
struct style_reports : element_style {};

TEST_F(style_reports, rules_and_used_properties) {
    // A tag of its own: no default declarations come with it.
    load("<html><body><mine #hit>a</mine><mine #miss>b</mine></body></html>", "#hit { color: red; width: 10px }");
    tool::value rules, used;
    ASSERT_TRUE(by_id(u"hit")->applied_style_rules_report(v, rules));
    ASSERT_TRUE(rules.is_array());
    EXPECT_EQ(rules.get_array()->items.size(), 1);
    EXPECT_TRUE(rules.nth_element(0).is_map());
    // The same value is passed again and goes from one item to none: the report replaces what the
    // variable held and does not append to it. No matching rule still means success with an empty
    // array.
    ASSERT_TRUE(by_id(u"miss")->applied_style_rules_report(v, rules));
    EXPECT_TRUE(rules.is_array());
    EXPECT_EQ(rules.get_array()->items.size(), 0);

    ASSERT_TRUE(by_id(u"hit")->used_style_props_report(v, used));
    EXPECT_TRUE(used.is_map());
    eh loose = styled_el(tag::SPAN);
    loose->style = html::style::create();
    // For an element outside a document the call succeeds as well, but overwrites the map left
    // from the call before with undefined, even though the element has a style record.
    ASSERT_TRUE(loose->used_style_props_report(v, used));
    EXPECT_TRUE(used.is_undefined());
}

TEST_F(style_reports, doc_url_of_attached_and_detached_elements) {
    load("<p #p>x</p>");
    EXPECT_EQ(std::string(by_id(u"p")->doc_url().c_str()), "URL");
    // An element without a document yields an empty string. c_str() has to be a real pointer even
    // then, because std::string cannot be built from null.
    EXPECT_EQ(std::string(el(tag::P)->doc_url().c_str()), "");
}
