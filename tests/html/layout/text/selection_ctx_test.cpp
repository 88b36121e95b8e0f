/*
 * Sets selections from an anchor and a caret over small paragraphs and checks what the selection
 * context answers: its type, its ranges, its text and the flag it puts on a selected element. The
 * context is shared within a test, so each new selection replaces the one before. Ranges are asked
 * over the fixture's bare flow, text over a real text block, and the element case needs no layout.
 */
#include "html/dom/bookmark.h"
#include "html/layout/text/line_fixture.h"
#include "html/layout/text/selection_ctx.h"
#include "html/layout/text/text_block.h"

using namespace line_test;
using html::bookmark;
using html::selection_ctx;

namespace {

// Bit 35 lies beyond a 32-bit integer, hence the 64-bit literal.
constexpr uint64_t selected = 1ull << 35;

struct selection : with_lines {
    tool::handle<selection_ctx> sel{new selection_ctx()};
    // A text block over the content (its positions are caret positions).
    void text_block(std::initializer_list<nh> kids) {
        block = with_style(html_test::styled_el(html::tag::P, kids), styled(3));
        html::text_block::setup_on(view, *block, block->children.items());
        // At 10 px a character, 400 px keeps the test's eleven characters on one line.
        block->set_width(view, 400);
    }
    // The first call collapses the selection onto the anchor, the second moves only the caret. In
    // the opposite order the anchor would be lost.
    void set(const bookmark& anchor, const bookmark& caret) {
        sel->set_caret_to(view, anchor, false);
        sel->set_caret_to(view, caret, true);
    }
};

TEST_F(selection, a_collapsed_selection_is_a_caret_and_ranges_come_in_document_order) {
    nh a = txt(u"hello"), b = txt(u"world");
    lay_out({a, b}, 400);
    set(bookmark(a.get(), 2, false), bookmark(a.get(), 2, false));
    EXPECT_EQ(sel->get_selection_type(view), selection_ctx::SEL_CARET);
    set(bookmark(b.get(), 3, false), bookmark(a.get(), 1, false)); // backwards
    EXPECT_EQ(sel->get_selection_type(view), selection_ctx::SEL_RANGE);
    ASSERT_EQ(sel->get_range_count(view), 1);
    bookmark s, e;
    ASSERT_TRUE(sel->get_range(view, 0, s, e));
    EXPECT_EQ(s, bookmark(a.get(), 1, false));
    // The anchor was set in the second node and the caret in the first, yet the range starts at
    // the earlier one.
    EXPECT_EQ(e, bookmark(b.get(), 3, false));
    EXPECT_FALSE(sel->get_range(view, 1, s, e));
    // s still held the first range's start, so an empty node shows that the failed call resets it.
    EXPECT_FALSE(s.node);
}

TEST_F(selection, backward_text_equals_forward_text) {
    nh a = txt(u"hello world");
    text_block({a});
    set(bookmark(a.get(), 1, false), bookmark(a.get(), 8, false));
    tool::ustring forward = sel->get_selection_text(view);
    // Positions 1 to 8 cover seven characters: the end position is exclusive.
    EXPECT_EQ(u16(forward.chars()), u"ello wo");
    set(bookmark(a.get(), 8, false), bookmark(a.get(), 1, false));
    EXPECT_EQ(u16(sel->get_selection_text(view).chars()), u16(forward.chars()));
    // A bookmark without a node leaves nothing selected, so the text is empty.
    sel->set_caret_to(view, bookmark(), false);
    EXPECT_TRUE(sel->get_selection_text(view).is_empty());
}

TEST_F(selection, a_whole_element_is_an_element_selection_and_gets_selected_until_collapsed) {
    eh img = html_test::styled_el(html::tag::IMG);
    nh t = txt(u"a");
    eh root = html_test::styled_el(html::tag::P, {t, img});
    set(img->start_pos(), img->end_pos());
    EXPECT_EQ(sel->get_selection_type(view), selection_ctx::SEL_ELEMENT);
    EXPECT_TRUE(img->state & selected);
    EXPECT_EQ(sel->get_range_count(view), 1);
    // Collapsing the selection into the neighbouring text must also take the flag off the image.
    sel->set_caret_to(view, bookmark(t.get(), 0, false), false);
    EXPECT_EQ(sel->get_selection_type(view), selection_ctx::SEL_CARET);
    EXPECT_FALSE(img->state & selected);
}

} // namespace
