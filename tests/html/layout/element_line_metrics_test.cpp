#include <gtest/gtest.h>
#include "gool/font.h"
#include "html/css/keyword_tables.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/tag.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_setup.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;

struct line_metrics : fixture {
    html_test::fixed_font font;
    line_metrics() {
        // The font is a plain member that lives as long as the fixture. The fixture holds this
        // extra reference itself, so balanced releases by other holders cannot bring the count
        // down to zero.
        font.add_ref();
        v.font = &font;
    }
    // The font is destroyed with this derived part, before the base that owns the view, so the
    // view's pointer is cleared first and does not dangle during the base's teardown.
    ~line_metrics() override { v.font = nullptr; }
};

TEST_F(line_metrics, a_br_answers_from_its_font_and_clipping_answers_nothing) {
    eh br = make(tag::BR);
    // The value 7 differs from all the expected answers, so a result that was never written shows
    // up.
    int y = 7, h = 7, b = 7;
    ASSERT_TRUE(br->get_last_line_metrics(v, y, h, b));
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(h, 16);
    // The box scrolls or clips vertically: no line, outputs unchanged.
    eh box = make(tag::DIV);
    lay(box.get(), {br.get()});
    box->style->overflow_y = html::OVERFLOW_AUTO;
    // Seeded again because the successful call above wrote the three values; a refusal must leave
    // 7 + 7 + 7 = 21.
    y = h = b = 7;
    EXPECT_FALSE(box->get_last_line_metrics(v, y, h, b));
    EXPECT_FALSE(box->get_first_line_metrics(v, y, h, b));
    EXPECT_EQ(y + h + b, 21);
}

TEST_F(line_metrics, a_block_takes_its_last_flowing_childs_line) {
    eh box = make(tag::DIV), a = make(tag::BR), hidden = make(tag::BR);
    lay(box.get(), {a.get(), hidden.get()});
    a->layout->y = 20;
    a->style->margin[3] = px(3); // measured in place from the style
    // The hidden br is the last child, so the search has to go past it and take the line of a.
    hidden->style->display = 0;
    int y = 0, h = 0, b = 0;
    ASSERT_TRUE(box->get_last_line_metrics(v, y, h, b));
    EXPECT_EQ(y, 20);     // a's position in the box
    EXPECT_EQ(h, 16 + 3); // with a's margin below
    // The baseline is 12, the same as for the br alone: neither a's offset of 20 nor its margin is
    // added to it.
    EXPECT_EQ(b, 12);
    // A br has no first line of its own.
    EXPECT_FALSE(box->get_first_line_metrics(v, y, h, b));
}

TEST_F(line_metrics, inline_block_metrics_by_vertical_alignment) {
    eh e = make(tag::DIV);
    lay(e.get(), {});
    e->style->height = px(30);
    e->style->margin[1] = px(4);
    e->style->margin[3] = px(6);
    // Measured after the margins are written, since lay above still saw a style without them.
    e->measure_borders_y(v, {0, 0});
    int a = 1, d = 1, h = 1;
    e->style->vertical_align = html::VALIGN_MIDDLE;
    e->get_inline_block_metrics(v, a, d, h);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(d, 0);
    // For middle alignment the whole height, including the margins 4 + 6, goes into h, while
    // ascent and descent stay zero.
    EXPECT_EQ(h, e->min_height(v, e->dim()) + 10);
    // Past the known alignments: all zero.
    e->style->vertical_align = 12;
    e->get_inline_block_metrics(v, a, d, h);
    EXPECT_EQ(a + d + h, 0);
    // Baseline on the last line, a br at y 5: ascent counts the top margin,
    // descent the rest of the line and the bottom margin; the box's own
    // height (30 and its margins) lifts the ascent to fill it.
    eh br = make(tag::BR);
    lay(e.get(), {br.get()});
    br->layout->y = 5;
    e->style->vertical_align = html::VALIGN_BASELINE;
    e->get_inline_block_metrics(v, a, d, h);
    // The line is 16 high with its baseline at 12, which leaves 4 below it; the bottom margin adds
    // 6.
    EXPECT_EQ(d, 6 + 4);
    EXPECT_EQ(h, 4 + 6 + e->min_height(v, e->dim()));
    EXPECT_EQ(a, h - d);
    // The text alone would need 12 + 5 + 4 = 21 above the baseline. The box is 30 + 10 = 40 high
    // and has a descent of 10, so the ascent grows to 30.
    EXPECT_GT(a, 12 + 5 + 4);
}

TEST_F(line_metrics, shifts_add_up_to_the_stop_element) {
    eh p = make(tag::P), sub = make(tag::SPAN), sup = make(tag::SPAN);
    p->append(sub.get(), nullptr);
    sub->append(sup.get(), nullptr);
    sub->style->vertical_align = html::VALIGN_SUB;
    sup->style->vertical_align = html::VALIGN_SUPER;
    EXPECT_EQ(sub->get_baseline_shift(v, p.get()), 4);           // x-height / 2 down
    EXPECT_EQ(sup->get_baseline_shift(v, sub.get()), 4 - 8 - 1); // up past the parent's
    // Positive shifts go down. The walk adds each element's own shift until it meets the stop
    // element, which adds nothing: 4 for sub and -5 for sup make -1.
    EXPECT_EQ(sup->get_baseline_shift(v, p.get()), 4 + (4 - 8 - 1));
    EXPECT_EQ(p->get_baseline_shift(v, nullptr), 0);
}

TEST_F(line_metrics, end_positions_count_children) {
    eh e = make(tag::DIV);
    html::bookmark b = e->end_pos();
    EXPECT_EQ(b.node.get(), e.get());
    // An empty element answers 0, not -1, so the position stays valid without children.
    EXPECT_EQ(b.pos, 0);
    EXPECT_TRUE(b.after);
    e->append(make(tag::SPAN).get(), nullptr);
    e->append(make(tag::SPAN).get(), nullptr);
    // The position is the index of the last child and not the count: two children give 1.
    EXPECT_EQ(e->end_pos().pos, 1);
}

TEST_F(line_metrics, scan_floats_places_the_first_float_of_the_first_child_chain) {
    eh outer = make(tag::DIV), a = make(tag::DIV), b = make(tag::DIV), f = make(tag::DIV);
    doc->append(outer.get(), nullptr);
    lay(outer.get(), {a.get()});
    lay(a.get(), {b.get()});
    lay(b.get(), {f.get()});
    outer->layout->width = 300;
    a->layout->width = b->layout->width = 300;
    a->layout->y = 25;
    // The scan looks below the element it is called on, so f, having no child, finds nothing.
    EXPECT_FALSE(f->scan_floats(v, outer.get())); // no child
    EXPECT_FALSE(a->scan_floats(v, nullptr));
    EXPECT_FALSE(a->scan_floats(v, outer.get())); // nothing floats
    // Only now does f float, to the right. The same call from a that failed above then descends
    // through b and reaches it.
    f->style->float_ = html::float_to_value(2);
    f->style->width = px(40);
    f->style->height = px(10);
    ASSERT_TRUE(a->scan_floats(v, outer.get()));
    html::floats_ctx* fc = outer->fctx(v, false);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(f->layout->width, 40);
    EXPECT_EQ(f->layout->height, 10);
    // On the right, from a's top (25) in outer down its 10 px.
    EXPECT_EQ(fc->right.size(), 1);
    EXPECT_EQ(fc->left.size(), 0);
    // The 40 px on the right leave 300 - 40 = 260. Rows 25 to 34 are the float's ten rows, and the
    // rows up to 24 keep the full width.
    EXPECT_EQ(fc->get_space_at(v, {25, 34}, outer.get()).e, 260);
    EXPECT_EQ(fc->get_space_at(v, {0, 24}, outer.get()).e, 300);
    // The lists are emptied while the view and the elements are still alive.
    fc->reset(v);
}

TEST_F(line_metrics, targets_and_list_numbers) {
    eh label = make(tag::DIV), input = make(tag::INPUT, u"name");
    doc->append(label.get(), nullptr);
    doc->append(input.get(), nullptr);
    label->atts.set(html::ATTR_FOR, tool::wchars(u"#nothing"));
    // A target id that matches no element falls back to the element itself, not to null.
    EXPECT_EQ(label->get_target(v, true), label.get());
    label->atts.set(html::ATTR_FOR, tool::wchars(u"#name"));
    EXPECT_EQ(label->get_target(v, false), input.get());
    EXPECT_EQ(input->get_target(v, true), input.get());

    // A null value leaves the attribute out, so the item takes its number from the list.
    auto li = [](const char16_t* value) {
        eh e = make(tag::LI);
        e->style->display = html::geometry::DISPLAY_LIST_ITEM;
        if (value) e->atts.set(html::ATTR_VALUE, tool::wchars(value));
        return e;
    };
    eh ol = make(tag::OL);
    ol->atts.set(html::ATTR_START, tool::wchars(u"5"));
    eh items[] = {li(nullptr), li(nullptr), li(nullptr)};
    for (eh& i : items) ol->append(i.get(), nullptr);
    // The start value is the number of the first item, so three items count 5, 6, 7.
    EXPECT_EQ(items[2]->get_list_index(), 7);
    // Despite the variable's name this is an ordered list too, but without a start value.
    eh ul = make(tag::OL);
    eh numbered = li(u"10"), next = li(nullptr), para = make(tag::P), after = li(nullptr);
    for (eh i : {numbered, next, para, after}) ul->append(i.get(), nullptr);
    // An explicit value also moves the items after it: 10 is followed by 11.
    EXPECT_EQ(next->get_list_index(), 11);
    EXPECT_EQ(after->get_list_index(), 1); // a paragraph restarts the count
}

} // namespace

namespace {

TEST_F(line_metrics, a_plain_element_answers_its_own_start_by_halves) {
    eh e = make(tag::SPAN);
    doc->append(e.get(), nullptr);
    e->layout = new html::layout_data();
    settle(e.get());
    e->layout->width = 100;
    e->layout->height = 20;
    // Keeps a reference to the kind before the calls, so the last check can tell by address that
    // the calls did not replace it.
    const html::layout_class& plain = *e->kind;
    EXPECT_EQ(plain.find_text_pos(v, *e, {10, 5}, html::FIND_PLAIN), html::bookmark(e.get(), 0, false));
    // The middle belongs to the second half: with a width of 100, x 10 answers before the element
    // and x 50 already after it.
    EXPECT_EQ(plain.find_text_pos(v, *e, {50, 5}, html::FIND_PLAIN), html::bookmark(e.get(), 0, true));
    EXPECT_EQ(plain.find_text_pos(v, *e, {99, 19}, html::FIND_PLAIN), html::bookmark(e.get(), 0, true));
    EXPECT_EQ(e->kind, &plain) << "answered without a new layout";
}

} // namespace

namespace {

struct told : html_test::styled_element {
    using styled_element::styled_element;
    // Reads the kind inside the callback, so the recorded value also proves that the new kind is
    // in place before the element is told.
    void on_layout_set(html::view&) override { kinds.push_back(int(layout_kind())); }
    std::vector<int> kinds;
};

TEST_F(line_metrics, the_element_hears_when_its_kind_is_set) {
    tool::handle<told> e(new told(tag::DIV));
    // Created directly rather than through make, so the element is given its style here before it
    // joins the document.
    e->style = html::style::create();
    doc->append(e.get(), nullptr);
    html::layout_kind_switch(v, *e, html::LAYOUT_HORIZONTAL);
    html::layout_kind_switch(v, *e, html::LAYOUT_BLOCK);
    // The exact list checks both order and number: one call for each switch, and none from joining
    // the document.
    EXPECT_EQ(e->kinds, (std::vector<int>{html::LAYOUT_HORIZONTAL, html::LAYOUT_BLOCK}));
}

} // namespace
