/*
 * Tests how a caret bookmark moves through a tree and which places may hold a caret. A bookmark is
 * a node, a position and an "after" flag; the tests set one, call a step or a query and compare
 * the result, often as short text made by where. Plain structural steps come first, then caret
 * positions, direction, and moves that fail and must leave the bookmark as it was. Tests that need
 * a block container put their elements in a caret_doc.
 */
#include <gtest/gtest.h>
#include "html/css/style.h"
#include "html/dom/caret.h"
#include "html/layout/layout_data.h"
#include "../fake_view.h"

using namespace html_test;
using html::bookmark;

namespace {

// A styled element showing as the display code (3 block, 1 inline, 6 table).
eh shown(unsigned t, int display, std::initializer_list<nh> kids = {}) {
    eh e = styled_el(t, kids);
    e->style = html::style::create();
    e->style->display = html::code_v(display);
    return e;
}

// Writes a bookmark as name, position and a plus sign for "after": a place after child 1 of body
// reads "body:1+". Nodes that are not elements read "#", and a bookmark without a node reads
// "none".
std::string where(const bookmark& b) {
    if (!b.node) return "none";
    std::string s = b.node->is_element() ? b.node->node_name().c_str() : "#";
    return s + ":" + std::to_string(html::pos_value(b.pos)) + (b.after ? "+" : "");
}

// A document whose measuring is left alone: caret steps ask their block
// container to commit its measurement first.
struct caret_doc {
    tool::handle<html::document> doc{new html::document(tool::string("URL"))};
    caret_doc() { doc->painters |= element::CONTENT_SUPPRESSED; }
    element* add(eh e) {
        doc->append(e, nullptr);
        return e;
    }
};

} // namespace

TEST(element_caret, structural_steps) {
    char16_t ch = 'x';
    eh div = el(tag::DIV, {txt(u"a"), el(tag::SPAN), txt(u"b")});
    eh body = el(tag::BODY, {txt(u"t"), div});
    // Child 2 is the last child, so the step leaves the div. The div is child 1 of body, which
    // gives "body:1+". ch starts as 'x' so that the 0 checked below must have been written by the
    // step.
    bookmark b(div, 2, true);
    EXPECT_TRUE(div->advance_forward(b, ch));
    EXPECT_EQ(where(b), "body:1+"); // just after the div
    EXPECT_EQ(ch, 0);

    b = bookmark(div, 0, false);
    div->advance_forward(b, ch);
    EXPECT_EQ(b, div->children[0]->start_pos());
    b = bookmark(div, 0, false);
    div->advance_backward(b, ch);
    EXPECT_EQ(where(b), "body:1"); // just before it

    // Between children: after child 0 comes before child 1; backward from
    // after a child enters it at its end.
    b = bookmark(div, 0, true);
    div->advance_forward(b, ch);
    EXPECT_EQ(where(b), "div:1");
    // Child 1 is the span. It has no children, so its end reads "span:0+".
    b = bookmark(div, 1, true);
    div->advance_backward(b, ch);
    EXPECT_EQ(where(b), "span:0+");
}

TEST(element_caret, a_disabled_button_is_one_unit) {
    char16_t ch;
    eh button = el(tag::BUTTON, {txt(u"ok"), el(tag::SPAN)});
    eh p = el(tag::P, {txt(u"a"), button});
    // While disabled, the button is crossed in one step from start to end, and its text and span
    // are not entered. The next step leaves it for the parent, and going backward mirrors this.
    button->state |= element::STATE_DISABLED;
    bookmark b(button, 0, false);
    button->advance_forward(b, ch);
    EXPECT_EQ(b, button->end_pos());
    button->advance_forward(b, ch);
    EXPECT_EQ(where(b), "p:1+");
    // The assignment yields b itself, so the call both resets the bookmark and moves it.
    button->advance_backward(b = button->end_pos(), ch);
    EXPECT_EQ(b, button->start_pos());
    button->advance_backward(b, ch);
    EXPECT_EQ(where(b), "p:1");
}

TEST(element_caret, position_tests) {
    fake_view v;
    eh empty = el(tag::DIV);
    EXPECT_TRUE(empty->is_end_pos(bookmark(empty, 0, true)));
    EXPECT_FALSE(empty->is_end_pos(bookmark(empty, 0, false)));
    // An undefined position without the "after" flag also counts as the start.
    EXPECT_TRUE(empty->is_start_pos(bookmark(empty, html::UNDEFINED_INT, false)));

    eh img = shown(tag::IMG, 1), div = shown(tag::DIV, 3, {txt(u"x")});
    eh holder = el(tag::P, {img, div});
    EXPECT_TRUE(img->is_char_pos(v, img->start_pos()));
    EXPECT_FALSE(div->is_char_pos(v, div->start_pos()));
    EXPECT_TRUE(img->is_caret_pos(v, img->start_pos()));

    // The paragraph between the tables matters: the end of table1 is refused because a paragraph
    // follows it, while table2 is the last child and its end is accepted. The start of table1
    // needs no such condition.
    eh table1 = shown(tag::TABLE, 6), p = shown(tag::P, 3, {txt(u"x")}), table2 = shown(tag::TABLE, 6);
    eh body = el(tag::BODY, {table1, p, table2});
    EXPECT_FALSE(table1->is_caret_pos(v, table1->end_pos())); // a paragraph follows
    EXPECT_TRUE(table2->is_caret_pos(v, table2->end_pos()));  // the last table in its parent
    EXPECT_TRUE(table1->is_caret_pos(v, table1->start_pos()));
    EXPECT_FALSE(div->is_caret_pos(v, div->start_pos())); // only lists, figures and tables qualify
    EXPECT_FALSE(table2->is_caret_pos(v, bookmark(table2, 1, false)));

    // A br beside visible text is no caret position of its own.
    eh br = shown(tag::BR, 1);
    // The br has visible text before it and just a blank after it. Its start is refused, but its
    // end still holds a caret.
    eh line = el(tag::P, {txt(u"a"), br, txt(u" ")});
    EXPECT_FALSE(br->is_caret_pos(v, br->start_pos()));
    EXPECT_TRUE(br->is_caret_pos(v, br->end_pos()));
}

TEST(element_caret, one_caret_position_across_two_texts) {
    nh t1 = txt(u"ab"), t2 = txt(u"cd");
    eh p = el(tag::P, {t1, t2});
    // The end of one text and the start of the next are the same place for the caret, in whichever
    // order they are given.
    EXPECT_TRUE(html::same_caret_position(t1->end_pos(), t2->start_pos()));
    EXPECT_TRUE(html::same_caret_position(t2->start_pos(), t1->end_pos()));
    EXPECT_FALSE(html::same_caret_position(t1->start_pos(), t2->start_pos()));
}

TEST(element_caret, class_words) {
    // Words are matched whole and with case, and they are split at blanks: two in a row do no
    // harm, but a tab does not separate, so "a\tb" lacks the class "b".
    static const struct {
        const char16_t* cls;
        const char* name;
        bool has;
    } cases[] = {
        {u"a  b", "b", true}, {u"a\tb", "b", false}, {u"a b", "B", false},
        {u"", "a", false},    {u"ab", "a", false},   {u"a", "a", true},
    };
    for (const auto& c : cases) {
        eh e = el(tag::DIV);
        e->atts.set(html::ATTR_CLASS, tool::wchars(c.cls));
        EXPECT_EQ(e->is_of_class(c.name), c.has) << c.name;
    }
    EXPECT_FALSE(el(tag::DIV)->is_of_class("a"));
}

TEST(element_caret, left_and_right_follow_the_direction) {
    fake_view v;
    eh span = el(tag::SPAN);
    eh p = shown(tag::P, 3, {span});
    eh body = el(tag::BODY, {p});
    for (bool rtl : {false, true}) {
        // Direction 1 swaps the two sides. In left-to-right text, left from the start of p goes
        // out to "body:0" and right goes in to "span:0"; with direction 1 the results trade
        // places.
        p->style->direction = html::code_v(rtl ? 1 : 0);
        bookmark b(p, 0, false);
        p->advance_caret_pos(v, b, html::ADVANCE_LEFT, nullptr);
        EXPECT_EQ(where(b), rtl ? "span:0" : "body:0") << rtl;
        b = bookmark(p, 0, false);
        p->advance_caret_pos(v, b, html::ADVANCE_RIGHT, nullptr);
        EXPECT_EQ(where(b), rtl ? "body:0" : "span:0") << rtl;
    }
    bookmark b(p, 0, false);
    // Direction 12 is accepted here and returns true, yet the bookmark does not move.
    EXPECT_TRUE(p->advance_caret_pos(v, b, 12, nullptr));
    EXPECT_EQ(b, bookmark(p, 0, false));
}

TEST(element_caret, advance_restores_what_it_cannot_do) {
    fake_view v;
    caret_doc d;
    // The step would leave the root.
    nh t = txt(u"ab");
    element* p = d.add(shown(tag::P, 3, {t}));
    // Position 1 with "after" is behind the "b", the last character in p. The next step would have
    // to leave p, so it fails and the bookmark is put back.
    bookmark b(t, 1, true);
    EXPECT_FALSE(html::advance(v, p, b, html::ADVANCE_NEXT, {}));
    EXPECT_EQ(b, bookmark(t, 1, true));

    // The only caret position left is the root's own end.
    eh li = shown(tag::LI, 3);
    element* ul = d.add(shown(tag::UL, 3, {li}));
    b = li->start_pos();
    // The element's own advance may stop at the end of the ul. The free function, given the same
    // ul as its root, refuses that place, returns false and restores the bookmark.
    EXPECT_TRUE(ul->advance(v, b, html::ADVANCE_NEXT, {}));
    EXPECT_EQ(b, ul->end_pos());
    b = li->start_pos();
    EXPECT_FALSE(html::advance(v, ul, b, html::ADVANCE_NEXT, {}));
    EXPECT_EQ(b, li->start_pos());

    // 12 and 13 move nothing.
    for (int dir : {12, 13}) {
        b = li->start_pos();
        EXPECT_FALSE(html::advance(v, ul, b, html::ADVANCE_DIR(dir), {}));
        EXPECT_EQ(b, li->start_pos());
    }
}

TEST(element_caret, edge_caret_positions) {
    fake_view v;
    caret_doc d;
    element* img = d.add(shown(tag::IMG, 1));
    EXPECT_EQ(img->start_caret_pos(v), img->start_pos());
    element* empty = d.add(shown(tag::DIV, 3));
    EXPECT_EQ(empty->start_caret_pos(v), empty->start_pos());
    EXPECT_EQ(empty->end_caret_pos(v), empty->end_pos());
    // A comment offers no place for a caret, so the search falls back to the element's own start
    // and end, as for an empty one.
    element* commented = d.add(shown(tag::DIV, 3, {nh(new html::comment(u"c"))}));
    EXPECT_EQ(commented->first_content_caret_pos(v), commented->start_pos());
    EXPECT_EQ(commented->last_content_caret_pos(v), commented->end_pos());

    // A table inside: its start is the first place a caret can stand.
    eh table = shown(tag::TABLE, 6);
    element* box = d.add(shown(tag::DIV, 3, {table}));
    EXPECT_EQ(box->start_caret_pos(v), table->start_pos());
    EXPECT_EQ(box->first_content_caret_pos(v), table->start_pos());
    bookmark b = box->start_pos();
    EXPECT_TRUE(box->advance(v, b, html::ADVANCE_LAST, {}));
    EXPECT_EQ(b, table->end_pos());
}

namespace {
// A layout kind that records the points find_text_pos is asked about.
class probe_kind : public html::layout_class {
public:
    // Returning an empty bookmark means that nothing was found, which is why advance fails below.
    // The list is mutable because this method is const.
    html::bookmark find_text_pos(html::view&, element&, html::pointi p, html::FIND_MODE) const override {
        probes.push_back(p);
        return {};
    }
    mutable std::vector<html::pointi> probes;
};
} // namespace

TEST(element_caret, up_and_down_probe_in_the_same_content_coordinates) {
    fake_view v;
    caret_doc d;
    nh t = txt(u"ab");
    element* box = d.add(shown(tag::DIV, 3, {t}));
    box->layout = new html::layout_data();
    // If a direction added this shift itself, its first probe would be 40 off from the expected
    // point.
    box->layout->content_dy = 40; // content shifted as a scroll would
    box->layout->min_content_height = 200;
    box->layout->height = 200;
    probe_kind kind;
    const html::layout_class* was = box->kind;
    box->kind = &kind;
    // find_text_pos adds the scroll offset itself: both directions hand it
    // the point less the view position.
    const html::pointi p(5, 10), expected = p - box->view_pos(v);
    for (auto dir : {html::ADVANCE_UP, html::ADVANCE_DOWN}) {
        // Cleared for each direction, so the first entry belongs to the move under test and not to
        // the one before.
        kind.probes.clear();
        bookmark b(t, 0, false);
        EXPECT_FALSE(box->advance(v, b, dir, p)); // nothing found: no caret rectangles here
        ASSERT_FALSE(kind.probes.empty());
        EXPECT_EQ(kind.probes.front(), expected) << dir;
    }
    // kind is a local that is destroyed before the document, so the element must not be left
    // pointing at it.
    box->kind = was;
}
