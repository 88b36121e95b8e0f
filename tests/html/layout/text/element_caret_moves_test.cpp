// Caret moves of an editing root over the lines of a real text block.
#include "html/css/style.h"
#include "html/dom/caret.h"
#include "html/layout/text/line_fixture.h"
#include "html/layout/text/text_block.h"

using namespace line_test;
using html::bookmark;

namespace {

struct caret_moves : testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    line_view view;
    eh block, holder;
    html::node* t = nullptr;

    // "aaaa bbbb" on two lines of 16 px, 10 px a character, measured as
    // the layout driver leaves it.
    void SetUp() override {
        block = with_style(html_test::styled_el(html::tag::P, {txt(u"aaaa bbbb")}), styled(3));
        holder = html_test::el(html::tag::DIV, {block}); // caret positions lie in the tree
        html::text_block::setup_on(view, *block, block->children.items());
        block->layout_width(view, 50);
        block->layout_height(view, 32);
        html::layout_data& d = *block->layout;
        d.min_content_height = d.max_content_height = 32;
        d.notified_width = d.laid_out_width;
        d.notified_height = d.laid_out_height;
        d.content_ready = true;
        block->flags |= html::element::LAYOUT_SET | html::element::LAYOUT_SET_KIND;
        t = block->children[0].get();
    }
    // The caret index after the move, or -1 when it did not move.
    int moved(int from, html::ADVANCE_DIR dir, html::pointi p = {}) {
        bookmark b(t, from, false);
        if (!block->advance(view, b, dir, p)) return -1;
        return b.node.get() == t ? b.caret_index() : -2;
    }
};

} // namespace

TEST_F(caret_moves, words_blocks_and_characters) {
    ASSERT_TRUE(block->is_layout_valid());
    EXPECT_EQ(moved(0, html::ADVANCE_WORD_RIGHT), 4); // after "aaaa"
    EXPECT_EQ(moved(9, html::ADVANCE_WORD_LEFT), 5);  // before "bbbb"
    EXPECT_EQ(moved(6, html::ADVANCE_BLOCK_START), 0);
    EXPECT_EQ(moved(2, html::ADVANCE_BLOCK_END), 9);
    EXPECT_EQ(moved(3, html::ADVANCE_NEXT_CHAR), 4);
    EXPECT_EQ(moved(3, html::ADVANCE_PREV_CHAR), 2);
    EXPECT_EQ(moved(6, html::ADVANCE_FIRST), 0);
    EXPECT_EQ(moved(0, html::ADVANCE_NEXT), 1);
    EXPECT_EQ(moved(0, html::ADVANCE_PREV), -1); // nothing before the first position in the root
}

TEST_F(caret_moves, up_and_down_find_the_neighbouring_line) {
    EXPECT_EQ(moved(1, html::ADVANCE_DOWN, {12, 5}), 6);
    EXPECT_EQ(moved(6, html::ADVANCE_UP, {12, 20}), 1);
    EXPECT_EQ(moved(6, html::ADVANCE_DOWN, {12, 20}), -1); // no line below
    EXPECT_EQ(moved(1, html::ADVANCE_UP, {12, 5}), -1);
    // Scrolled by one line: the second line shows at the top of the view,
    // the first above it.
    block->layout->scroll.pos = {0, 16};
    EXPECT_EQ(moved(1, html::ADVANCE_DOWN, {12, -12}), 6);
    EXPECT_EQ(moved(6, html::ADVANCE_UP, {12, 4}), 1);
    EXPECT_EQ(moved(6, html::ADVANCE_DOWN, {12, 4}), -1);
}
