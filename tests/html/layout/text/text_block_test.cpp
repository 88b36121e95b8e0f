/*
 * Drives text blocks through their layout life: setup, a width pass that breaks lines, a height
 * pass that places the content, then queries for metrics, carets, visible nodes, pages and names.
 * The fixture's fake font makes the expected numbers plain arithmetic, with 10 px a character and
 * 16 px a line. Passes must run in that order, since later answers read the lines and sizes that
 * earlier ones stored in the block's layout data. Some tests write those fields directly to
 * isolate one step.
 */
#include "html/css/keyword_tables.h"
#include "html/css/style.h"
#include "html/layout/block.h"
#include "html/layout/block_horizontal.h"
#include "html/layout/layout_fixture.h"
#include "html/layout/layout_setup.h"
#include "html/layout/pagination.h"
#include "html/layout/text/line_fixture.h"
#include "html/layout/text/text_block.h"

using namespace line_test;
using html::text_block;

namespace {

struct text_block_kind : testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    line_view view;
    eh block;

    // Dereferences without a check, so the block must already carry text block data.
    text_block::layout_data& flow() { return *text_block::data_of(*block); }
    // A paragraph of the content made a text block (10 px a character,
    // 16 px a line).
    eh make(std::initializer_list<nh> kids, const std::function<void(html::style&)>& more = {}) {
        block = with_style(html_test::styled_el(html::tag::P, kids), styled(3, more));
        text_block::setup_on(view, *block, block->children.items());
        return block;
    }
    // The width pass answers the height the content needs at that width, 16 px for each line; the
    // height pass in turn answers the width.
    int width_pass(int width) { return block->layout_width(view, width); }
};

TEST_F(text_block_kind, the_layout_driver_makes_paragraphs_text_blocks) {
    block = with_style(html_test::styled_el(html::tag::P, {txt(u"one two")}), styled(3));
    // Goes through the general setup, not the direct call that make uses, so that the choice of
    // layout kind is tested as well.
    html::setup_layout(view, *block);
    ASSERT_TRUE(block->is_text_block());
    ASSERT_NE(text_block::data_of(*block), nullptr);
    EXPECT_EQ(u16(flow().chars.items()), u"one two");
    EXPECT_EQ(width_pass(200), 16);
    EXPECT_EQ(flow().lines.size(), 1);
}

// The flowed width is the larger of the given width and min-content. At 20 px the wrapping text is
// flowed at 40, the width of one word; at 100 px the text that never wraps is flowed at its full
// 140, and at 200 px it keeps the 200.
TEST_F(text_block_kind, flowed_width_follows_white_space) {
    // "aaaa bbbb cccc": min-content 40, max-content 140.
    static const struct {
        int white_space, width, flowed, lines;
    } cases[] = {
        {0, 100, 100, 2}, {3, 100, 100, 2}, {1, 100, 140, 1}, {2, 100, 140, 1},
        {0, 20, 40, 3},   {1, 200, 200, 1},
    };
    for (const auto& c : cases) {
        make({txt(u"aaaa bbbb cccc")}, [&](html::style& s) { s.white_space = c.white_space; });
        int h = width_pass(c.width);
        // Lines that never wrap have no narrower content.
        EXPECT_EQ(flow().min_content_width, c.white_space == 1 || c.white_space == 2 ? 140 : 40) << c.white_space;
        EXPECT_EQ(flow().max_content_width, 140) << c.white_space;
        EXPECT_EQ(flow().laid_out_width, c.flowed) << c.white_space << " at " << c.width;
        EXPECT_EQ(flow().lines.size(), c.lines) << c.white_space << " at " << c.width;
        EXPECT_EQ(h, 16 * c.lines);
    }
}

TEST_F(text_block_kind, a_second_width_pass_at_the_same_width_answers_from_the_cache) {
    make({txt(u"aaaa bbbb cccc")});
    // "aaaa bbbb" takes 90 px of the 100 and "cccc" moves down, which gives two lines.
    ASSERT_EQ(width_pass(100), 32);
    // The value serves as a tracer: it survives a cached answer and is lost when the lines are
    // built again.
    flow().lines[0].page = 7; // a new flow would reset the lines
    EXPECT_EQ(width_pass(100), 32);
    EXPECT_EQ(flow().lines[0].page, 7);
    EXPECT_EQ(width_pass(60), 48); // another width flows again
    EXPECT_EQ(flow().lines[0].page, 0);
    // The height pass answers the width of the width pass.
    EXPECT_EQ(block->layout_height(view, 48), 60);
}

// Content of 60 px in a box of 100 leaves 40 free: middle shifts by half of it, bottom by the
// whole and top by none. Baseline, an unset value and display 2 leave the shift as it was.
TEST_F(text_block_kind, vertical_align_shifts_the_content) {
    static const struct {
        int valign, display, shift;
    } cases[] = {
        {html::VALIGN_MIDDLE, 3, -20}, {html::VALIGN_BOTTOM, 3, -40}, {html::VALIGN_TOP, 3, 0},
        {html::VALIGN_BASELINE, 3, 5}, {0, 3, 5}, {html::VALIGN_MIDDLE, 2, 5},
    };
    for (const auto& c : cases) {
        make({txt(u"a")}, [&](html::style& s) {
            s.vertical_align = c.valign;
            s.display = c.display;
        });
        width_pass(100);
        // Overrides the 16 px that the width pass measured, to make a round amount of free space.
        flow().min_content_height = 60;
        // A start value other than 0 tells a shift set to 0, as for top, from one left untouched.
        flow().content_dy = 5;
        block->layout_height(view, 100);
        EXPECT_EQ(flow().content_dy, c.shift) << c.valign << " display " << c.display;
    }
}

// A paragraph's border and padding outside its box (content-box sizing) are
// its parent's to place: in a row of two padded paragraphs, one framed too,
// each adds them once around its line, and its line starts at the top of its
// content box.
TEST_F(text_block_kind, a_padded_paragraph_in_a_row_adds_its_padding_once) {
    using layout_test::px;
    tool::handle<html::document> doc(new html::document());
    // The document refers to the fixture's view without the layout driver, so the link is cut
    // again at the end of the test.
    doc->pview(&view);
    doc->style = styled(3);
    eh row = with_style(html_test::styled_el(html::tag::DIV), styled(3, [](html::style& s) {
                            s.border_spacing_x = px(8);
                        }));
    doc->append(row, nullptr);
    html::block_horizontal::instance().setup_on(view, *row);
    layout_test::settle(row.get());
    // Builds one padded paragraph and adds it to the row; a border of 0 means that no border style
    // is set.
    auto swatch = [&](int border) {
        eh p = with_style(html_test::styled_el(html::tag::P, {txt(u"ab")}), styled(3, [&](html::style& s) {
                              s.width = layout_test::flex(1000);
                              for (int side = 0; side < 4; ++side) {
                                  s.padding[side] = px(12);
                                  if (border) s.border_style[side] = 1, s.border_width[side] = px(border);
                              }
                          }));
        row->append(p, nullptr);
        text_block::setup_on(view, *p, p->children.items());
        layout_test::settle(p.get());
        // The row was set up while still empty, so a paragraph appended later has to be pushed
        // into its layout explicitly.
        row->layout->push(view, row.get(), p.get());
        return p;
    };
    eh plain = swatch(0), framed = swatch(3);
    // The framed paragraph is the taller one and sets the row's height: 46 px from border,
    // padding, line, padding and border.
    EXPECT_EQ(row->layout_width(view, 300), 3 + 12 + 16 + 12 + 3);
    // Two characters of 10 px: the padding and border stay out of it.
    EXPECT_EQ(text_block::data_of(*plain)->min_content_width, 20);
    // The plain paragraph counts 20 px of text and 24 of padding, the framed one 20 and 30, with 8
    // px of spacing between them: 102 in total.
    EXPECT_EQ(row->layout->min_content_width, 20 + 24 + 8 + 20 + 30);
    row->layout_height(view, 46);
    // Both stretch to the row; the framed one's content sits its border lower.
    EXPECT_EQ(plain->layout->y, 12);
    // Stretched to the row's 46 px, the plain box keeps 22 after its two paddings. The framed one
    // loses 30 and keeps the 16 of its line.
    EXPECT_EQ(plain->layout->height, 46 - 24);
    EXPECT_EQ(framed->layout->y, 15);
    EXPECT_EQ(framed->layout->height, 16);
    // Lines are placed relative to the content box; padding counted again inside the paragraph
    // would show up here.
    EXPECT_EQ(text_block::data_of(*plain)->lines[0].y, 0);
    EXPECT_EQ(text_block::data_of(*framed)->lines[0].y, 0);
    doc->pview(nullptr);
}

TEST_F(text_block_kind, line_metrics) {
    make({txt(u"aaaa bbbb")});
    // At 50 px each four-letter word gets its own line.
    width_pass(50);
    block->layout_height(view, 32);
    // Start values that no line can have, so an output left unset is noticed.
    int y = -1, h = -1, b = -1;
    ASSERT_TRUE(block->get_first_line_metrics(view, y, h, b));
    EXPECT_EQ(y, 0);
    EXPECT_EQ(h, 16);
    // The baseline lies one ascent, 12 px, below the top of the line.
    EXPECT_EQ(b, 12);
    ASSERT_TRUE(block->get_last_line_metrics(view, y, h, b));
    EXPECT_EQ(y, 16);
    // The style changes without a new layout, so the overflow must be looked at when the question
    // is asked.
    block->style->overflow_y = html::OVERFLOW_HIDDEN; // clipped: no last line to align with
    EXPECT_FALSE(block->get_last_line_metrics(view, y, h, b));
    block->style->overflow_y = html::OVERFLOW_AUTO;
    EXPECT_FALSE(block->get_last_line_metrics(view, y, h, b));
}

TEST_F(text_block_kind, bookmark_rectangles_and_steps) {
    make({txt(u"aaaa bbbb")});
    width_pass(50);
    block->layout_height(view, 32);
    // Measured and reported, as the layout driver leaves it.
    html::layout_data& d = *block->layout;
    // These fields are filled in by hand because the passes were called directly. Once the
    // reported sizes equal the laid-out ones, the layout counts as valid, which the assertion
    // confirms before any rectangle is asked for.
    d.min_content_height = d.max_content_height = 32;
    d.notified_width = d.laid_out_width;
    d.notified_height = d.laid_out_height;
    ASSERT_TRUE(block->is_layout_valid());
    html::node* t = block->children[0].get();
    // The second line starts at position 5, after "aaaa ", so position 6 is one character in, at x
    // 10. The caret there is 1 px wide, the glyph 10.
    const html::bookmark second(t, 6, false); // "b" on the second line
    EXPECT_EQ(second.get_caret_rect(view), html::recti(10, 16, 11, 32));
    EXPECT_EQ(second.get_glyph_box(view), html::recti(10, 16, 20, 32));
    // Scrolled down by 5: both move up.
    block->layout->scroll.pos = {0, 5};
    EXPECT_EQ(second.get_caret_rect(view), html::recti(10, 11, 11, 27));
    EXPECT_EQ(second.get_glyph_box(view), html::recti(10, 11, 20, 27));

    html::bookmark b(t, 3, false);
    tool::array<char16_t> crossed;
    // The step from 3 to 4 crosses the last letter of the first word, and the crossed text is
    // handed back.
    ASSERT_TRUE(b.advance_caret_pos(view, html::ADVANCE_NEXT, crossed));
    EXPECT_EQ(b.caret_index(), 4);
    EXPECT_EQ(u16(crossed.items()), u"a");
}

TEST_F(text_block_kind, an_element_being_set_up_measures_nothing) {
    make({txt(u"aaaa")});
    // Set after a complete setup, so the flag alone must stop the passes and the queries, although
    // the text is already there to be measured.
    block->flags |= html::element::LAYOUT_SETTING_UP;
    EXPECT_EQ(width_pass(100), 0);
    EXPECT_EQ(block->layout_height(view, 16), 0);
    EXPECT_TRUE(flow().lines.is_empty());
    int y, h, b;
    EXPECT_FALSE(block->get_first_line_metrics(view, y, h, b));
    EXPECT_FALSE(block->kind->is_caret_pos_at(view, *block, html::bookmark(block->children[0].get(), 0, false)));
}

TEST_F(text_block_kind, dropped_content_is_shaped_again_on_demand) {
    make({txt(u"aaaa")});
    width_pass(100);
    // The text changes without a view being told, so the flow still holds the old characters until
    // its content is dropped explicitly.
    static_cast<html::text&>(*block->children[0]).set_text(u"bb cc", nullptr);
    text_block::drop_content_layout(view, *block);
    EXPECT_FALSE(flow().analysed);
    EXPECT_TRUE(flow().chars.is_empty());
    // The width pass notices that the analysis is missing and shapes the new text: "bb cc" is 50
    // px long and breaks into two lines at 30.
    EXPECT_EQ(width_pass(30), 32);
    EXPECT_EQ(u16(flow().chars.items()), u"bb cc");
    // Data of another class gets a fresh flow.
    block->layout = new html::layout_data();
    // The block's data is no longer a text flow; the pass replaces it and shapes the text once
    // more, on one line.
    EXPECT_EQ(width_pass(100), 16);
}

TEST_F(text_block_kind, emptiness_and_ui_text) {
    make({txt(u"")});
    // An empty text node still puts a character into the flow, yet the block counts as empty.
    EXPECT_TRUE(text_block::is_placeholder(*block));
    EXPECT_TRUE(text_block::is_empty(*block));
    make({txt(u"ab"), span({txt(u"cd")})});
    EXPECT_FALSE(text_block::is_empty(*block));
    tool::array<char16_t> out;
    block->get_ui_text(view, out);
    // The text runs on through the span without a separator.
    EXPECT_EQ(u16(out.items()), u"abcd");
    tool::array<tool::handle<html::element>> kids;
    block->ui_content_children(kids);
    // Only the span is listed; the text node beside it is not an element.
    EXPECT_EQ(kids.size(), 1);
}

TEST_F(text_block_kind, visible_nodes_are_those_of_the_first_and_last_runs) {
    nh lead = span({}), ab = txt(u"ab"), cd = txt(u"cd");
    eh tail = span({cd});
    make({lead, ab, tail});
    width_pass(200);
    EXPECT_EQ(block->first_visible_node(), ab.get()) << "the empty span shows nothing";
    EXPECT_EQ(block->last_visible_node(), cd.get()) << "the text inside the last span";
    EXPECT_EQ(text_block::get_style_at(view, *block, 3), block->get_style(view));

    make({span({})}); // no text at all
    width_pass(200);
    EXPECT_EQ(block->first_visible_node(), nullptr);
    EXPECT_EQ(block->last_visible_node(), nullptr);

    // No text block was set up on this element, so the answers fall back to its first and last
    // child nodes.
    eh plain = html_test::styled_el(html::tag::DIV, {txt(u"x"), span({})}); // no flow
    EXPECT_EQ(plain->first_visible_node(), plain->first_node());
    EXPECT_EQ(plain->last_visible_node(), plain->last_node());
}

// ---- pagination: the block at y 0 of a root, lines of 16 px.
struct text_block_pages : text_block_kind {
    eh root = with_style(html_test::styled_el(html::tag::DIV), styled(3));
    html::page_range out;
    int count = 0;

    // Makes a block of the given number of lines: at 50 px each four-letter word takes a line. The
    // position is set last, after the passes, since pagination reads it from the finished layout.
    void place(int y, int lines, const std::function<void(html::style&)>& more = {}) {
        html::block::instance().setup_on(view, *root);
        std::u16string s;
        for (int i = 0; i < lines; ++i) s += i ? u" aaaa" : u"aaaa";
        make({txt(s.c_str())}, more);
        root->append(block, nullptr);
        root->layout->push(view, root.get(), block.get());
        width_pass(50);
        block->layout_height(view, lines * 16);
        block->layout->y = y;
    }
    int paginate(int top, int bottom, int page_no) {
        // The answer starts out as an empty range at the page's bottom, so a test can tell when
        // pagination moved it.
        out = {bottom, bottom};
        return html::paginate(view, *block, {top, bottom}, out, count, page_no);
    }
};

TEST_F(text_block_pages, a_block_on_or_off_the_page) {
    place(1000, 3);
    // The block spans 1000 to 1048, entirely on the page, and becomes one more item in the count.
    EXPECT_EQ(paginate(1000, 1999, 2), 1);
    EXPECT_EQ(flow().first_page, 2);
    EXPECT_EQ(flow().last_page, 2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(paginate(2000, 2999, 3), 0); // above the page
    // A block already passed keeps its page; one that is still to come, as in the next call, has
    // its page reset to 0.
    EXPECT_EQ(flow().first_page, 2);
    EXPECT_EQ(paginate(0, 999, 1), 0); // below the page
    EXPECT_EQ(flow().first_page, 0);
}

TEST_F(text_block_pages, a_cut_block_answers_its_first_line_that_does_not_fit) {
    place(70, 4); // lines 70-86, 86-102, 102-118, 118-134
    EXPECT_EQ(paginate(0, 100, 1), 1);
    EXPECT_EQ(out, html::page_range(86, 102));
    EXPECT_EQ(flow().lines[0].page, 1);
    EXPECT_EQ(flow().lines[1].page, 0);
    EXPECT_EQ(flow().first_page, 1);
    // Stays 0 while lines are still waiting for a page.
    EXPECT_EQ(flow().last_page, 0);
    // The next page takes the rest; the lines above it count too.
    count = 0;
    // The three remaining lines end at 134, well before 186; with the one above the page that
    // makes four.
    EXPECT_EQ(paginate(86, 186, 2), 4);
    EXPECT_EQ(flow().last_page, 2);
    EXPECT_EQ(flow().first_page, 1);
    // A line taller than what is left at the page top is cut, not moved on.
    count = 0;
    // The page has 9 px and the line needs 16. Moved on, it would meet the same problem on another
    // page of that size, so it is taken here; the answer counts it and the line above.
    EXPECT_EQ(paginate(86, 95, 2), 2);
    EXPECT_EQ(out, html::page_range(102, 118));
    // Called on the root, it must reach the block inside and clear both the block's pages and
    // those of its lines.
    html::drop_pagination(view, *root);
    EXPECT_EQ(flow().first_page, 0);
    for (const line_info& l : flow().lines) EXPECT_EQ(l.page, 0);
}

TEST_F(text_block_pages, page_break_values) {
    place(500, 3, [](html::style& s) { s.page_break_before = 0; });
    EXPECT_EQ(paginate(0, 999, 1), 1); // the first thing on the page stays
    // With something already on the page, the same break value now moves the block on.
    count = 1;
    EXPECT_EQ(paginate(0, 999, 1), 0);
    EXPECT_EQ(out, html::page_range(500, 548));
    // The block is given the following page's number at once, although page 1 was being filled.
    EXPECT_EQ(flow().first_page, 2);

    place(980, 3, [](html::style& s) { s.page_break_inside = 100; });
    // The block spans 980 to 1028 and would be cut at 999. With other content before it on the
    // page, it moves as a whole and the next page starts at 980.
    count = 1;
    EXPECT_EQ(paginate(0, 999, 1), 0);
    EXPECT_EQ(out.s, 980);

    place(500, 3, [](html::style& s) { s.page_break_after = 50; });
    count = 0;
    EXPECT_EQ(paginate(0, 999, 1), 1);
    // The block fits, but the next page starts right at its end, 500 plus three lines, instead of
    // at the page's bottom.
    EXPECT_EQ(out.s, 548);
}

} // namespace

namespace {

// A non-empty label wins, then the elements named by the id list, in the order of the list and not
// of the document. Their texts are trimmed and joined by one space, so " One " and "Two\n" give
// "One Two".
TEST_F(text_block_kind, accessible_name) {
    eh one = with_style(html_test::styled_el(html::tag::SPAN, {txt(u" One ")}), styled(1));
    eh two = with_style(html_test::styled_el(html::tag::SPAN, {txt(u"Two\n")}), styled(1));
    one->atts.set(html::ATTR_ID, tool::wchars(u"a"));
    two->atts.set(html::ATTR_ID, tool::wchars(u"b"));
    make({txt(u"  text  "), one, two});
    unsigned label = html::ATTR_ARIA_LABEL;
    unsigned labelledby = html::ATTR_ARIA_LABELLEDBY;
    static const struct {
        const char16_t *label, *labelledby;
        bool named;
        const char16_t* name;
    } cases[] = {
        {u"Label", u"a b", true, u"Label"},
        {u"", u"a b", true, u"One Two"},
        {nullptr, u"b a", true, u"Two One"},
        {nullptr, u"a  b", true, u"One"},  // two spaces end the list
        {nullptr, u" a b", false, u""},    // so does a leading one
        {nullptr, u"zz", false, u""},
    };
    for (const auto& c : cases) {
        block->atts.set(label, tool::wchars(c.label ? c.label : u""));
        // The block is shared by the cases, so a missing label has to be removed; an empty one is
        // a case of its own.
        if (!c.label) block->atts.remove(label);
        block->atts.set(labelledby, tool::wchars(c.labelledby));
        tool::ustring name;
        // When no id leads to an element the answer is false and the name stays empty; the
        // paragraph's own text does not step in.
        EXPECT_EQ(text_block::a11y_get_name(view, *block, name), c.named) << tool::string(tool::ustring(c.labelledby)).c_str();
        EXPECT_EQ(name, tool::ustring(c.name));
    }
    // Without labels a block outside a view that takes no focus has no name.
    block->atts.remove(label);
    block->atts.remove(labelledby);
    tool::ustring name;
    EXPECT_FALSE(text_block::a11y_get_name(view, *block, name));
}

} // namespace
