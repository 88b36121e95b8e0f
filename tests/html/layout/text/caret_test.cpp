/*
 * Checks the caret side of text flow: where a caret stands, how it moves and which position or
 * node a point hits. Tests build text nodes and inline boxes, lay them out at a given width and
 * then query the flow through bookmarks, which name a node, a position and a side. Glyphs advance
 * by 10 in these fixtures, so expected coordinates can be counted by hand. Layout has to run
 * first, as the queries read its lines and glyph runs.
 */
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/generated_content.h"
#include "html/layout/text/line_fixture.h"

using namespace line_test;
using html::bookmark;

namespace {

// Turns bookmarks into short strings so that clicks and moves compare in one line. A bookmark
// without a node reads "invalid".
struct caret : with_lines {
    // "node:pos" with "+" when after; the node as its text, or its tag.
    std::string said(const bookmark& b) const {
        if (!b.node) return "invalid";
        std::string s = b.node->is_element() ? std::string(b.node->node_name().c_str())
                                             : std::string(tool::utf8(b.node->chars()).c_str());
        return s + ":" + std::to_string(b.pos) + (b.after ? "+" : "");
    }
    std::string at(int x, int y) { return said(flow.find_bookmark_at(view, {x, y})); }
    // Takes the bookmark by value, so the caller's one is unchanged while advance_caret_pos moves
    // the copy.
    std::string moved(bookmark b, int dir) {
        flow.advance_caret_pos(view, *block, b, dir, nullptr);
        return said(b);
    }
};

TEST_F(caret, line_feed_moves_the_caret_to_the_next_line) {
    nh t = txt(u"ab\ncd");
    lay_out({t}, 200, [](html::style& s) { s.white_space = 2; });
    ASSERT_EQ(lines(), "ab/|cd");
    html::caret_metrics m;
    // Position 2 is the line feed. The place after it is shown before the first glyph of the next
    // line, so after comes back false although the bookmark said true.
    ASSERT_TRUE(flow.get_metrics(view, *block, bookmark(t.get(), 2, true), m));
    EXPECT_EQ(m.line, 1u);
    EXPECT_EQ(m.x1, 0.f);
    EXPECT_FALSE(m.after);
    ASSERT_TRUE(flow.get_metrics(view, *block, bookmark(t.get(), 1, true), m));
    EXPECT_EQ(m.line, 0u);
    EXPECT_EQ(m.x1, 10.f);
    EXPECT_EQ(m.x2, 19.f);
    EXPECT_TRUE(m.after);
    EXPECT_EQ(m.line_top, 0);
    EXPECT_EQ(m.line_bottom, 15);
    EXPECT_EQ(m.glyph_top, 0);
    EXPECT_EQ(m.glyph_bottom, 15);
    // The box ends one past x2 and the glyph bottom: 19 and 15 become 20 and 16. The vertical bar
    // is the last unit of that box, 19 to 20, because the caret stands after the glyph.
    EXPECT_EQ(m.box, gool::geom::rect_t<int>(10, 0, 20, 16));
    EXPECT_EQ(m.caret_v_bar(), gool::geom::rect_t<int>(19, 0, 20, 16));
}

TEST_F(caret, horizontal_and_corner_carets_stand_on_the_glyph_box) {
    nh t = txt(u"ab\ncd");
    lay_out({t}, 200, [](html::style& s) { s.white_space = 2; });
    html::caret_metrics m;
    ASSERT_TRUE(flow.get_metrics(view, *block, bookmark(t.get(), 1, true), m)); // after "b": 10..19, 0..15
    using r = gool::geom::rect_t<int>;
    using bars = std::pair<r, r>;
    EXPECT_EQ(m.caret_h_bar(), r(10, 15, 20, 16));
    EXPECT_EQ(m.caret_bars(html::CARET_HORIZONTAL), bars(r(10, 15, 20, 16), r()));
    // The tick form moves the horizontal bar 3 to the left. Its vertical bar keeps the glyph's
    // height of 16 but is moved 3 outwards: down to 3..19 after the glyph, up to -3..13 before it.
    EXPECT_EQ(m.caret_bars(html::CARET_HORIZONTAL_TICK), bars(r(7, 15, 17, 16), r(10, 3, 11, 19)));
    // The two corner bars meet without overlapping: the vertical one stops at 15, where the
    // horizontal one starts. Before the glyph the corner moves to the left and top edges.
    EXPECT_EQ(m.caret_bars(html::CARET_ELEMENT_CORNER), bars(r(19, 0, 20, 15), r(10, 15, 20, 16)));
    m.after = false; // before "b"
    EXPECT_EQ(m.caret_h_bar(), r(10, 0, 20, 1));
    EXPECT_EQ(m.caret_bars(html::CARET_HORIZONTAL_TICK), bars(r(7, 0, 17, 1), r(10, -3, 11, 13)));
    EXPECT_EQ(m.caret_bars(html::CARET_ELEMENT_CORNER), bars(r(10, 1, 11, 16), r(10, 0, 20, 1)));
    // An unknown caret kind yields two empty bars.
    EXPECT_EQ(m.caret_bars(7), bars(r(), r()));
}

TEST_F(caret, flow_ends_before_a_final_line_feed) {
    nh t = txt(u"ab\n");
    lay_out({t}, 200, [](html::style& s) { s.white_space = 2; });
    // The last position belongs to "b", not to the line feed, so moving to the end stops after "b"
    // and opens no empty last line.
    EXPECT_EQ(flow.last_caret_pos(), 1u);
    EXPECT_EQ(moved(bookmark(t.get(), 0, false), html::ADVANCE_LAST), "ab\n:1+");
    EXPECT_EQ(moved(bookmark(t.get(), 2, false), html::ADVANCE_FIRST), "ab\n:0");
}

TEST_F(caret, left_and_right_follow_the_run_direction) {
    // Letters are at 0 and 1, the space at 2 and the right-to-left letters at 3 to 5.
    nh t = txt(u"ab \u05d0\u05d1\u05d2");
    lay_out({t}, 200);
    static const struct {
        int pos;
        bool after;
        int dir;
        int caret_index; // where the caret stands afterwards
    } cases[] = {
        {1, false, html::ADVANCE_RIGHT, 2}, {1, false, html::ADVANCE_LEFT, 0},
        {4, false, html::ADVANCE_LEFT, 5},  // right to left: left is logically forward
        {4, false, html::ADVANCE_RIGHT, 3}, {1, true, html::ADVANCE_RIGHT, 3},
        {1, false, html::ADVANCE_NEXT, 2},  {2, false, html::ADVANCE_PREV, 1},
    };
    for (const auto& c : cases) {
        bookmark b(t.get(), c.pos, c.after);
        flow.advance_caret_pos(view, *block, b, c.dir, nullptr);
        EXPECT_EQ(b.node.get(), t.get());
        // caret_index is the position plus one when after is set, so {1, true} starts at 2 and
        // moves to 3. Comparing indexes leaves open which side of a boundary the bookmark names.
        EXPECT_EQ(b.caret_index(), c.caret_index) << c.pos << (c.after ? "+ " : " ") << c.dir;
    }
}

TEST_F(caret, next_character_reports_what_it_crossed) {
    nh t = txt(u"a\U0001F600b");
    lay_out({t}, 200);
    bookmark b(t.get(), 1, false);
    tool::array<char16_t> crossed;
    flow.advance_caret_pos(view, *block, b, html::ADVANCE_NEXT, &crossed);
    EXPECT_EQ(b.caret_index(), 3); // a surrogate pair is one step
    // Both halves of the pair are reported, and the index goes from 1 to 3.
    EXPECT_EQ(crossed.size(), 2);
}

TEST_F(caret, line_ends_in_visual_order) {
    nh t = txt(u"aa bb cc");
    lay_out({t}, 35);
    ASSERT_EQ(lines(), "aa |bb |cc");
    EXPECT_EQ(moved(bookmark(t.get(), 4, false), html::ADVANCE_LINE_START), "aa bb cc:3");
    // The trailing space at 5 belongs to the second line, so the line end lies after it.
    EXPECT_EQ(moved(bookmark(t.get(), 4, false), html::ADVANCE_LINE_END), "aa bb cc:5+");
}

TEST_F(caret, clicks_find_positions) {
    nh a = txt(u"abc"), b = txt(u"de");
    // The second run begins at 105.5, so "b" covers about 85 to 95. Clicks at 87 and 93 fall on
    // either side of its middle and choose before or after.
    lay_out({a, b}, 200, [](html::style& s) { s.text_align = 2; }); // 50 wide, from 75.5
    static const struct {
        int x;
        const char* at;
    } cases[] = {
        {10, "abc:0"},   // left of the line: its first position
        {199, "de:1+"},  // right of it: its last, after
        {87, "abc:1"},   // left half of "b"
        {93, "abc:1+"},  // right half
        {120, "de:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, 5), c.at) << c.x;
    // A gap between runs: the end of the run before it.
    flow.glyph_runs[1].x += 40;
    // Shifting the second run by 40 puts x = 120 between the runs, where it had hit "e" before.
    EXPECT_EQ(at(120, 5), "abc:2+");
    // Below the last line: the last line.
    EXPECT_EQ(at(10, 500), "abc:0");
}

TEST_F(caret, clicks_mirror_in_right_to_left_runs) {
    nh t = txt(u"\u05d0\u05d1\u05d2");
    lay_out({t}, 200);
    // A right-to-left run keeps its right edge in x and its glyphs go down from there: the first
    // covers 20 to 30, the third 0 to 10. The right half of a glyph is therefore its "before"
    // side.
    ASSERT_EQ(flow.glyph_runs[0].x, 30.f); // the right edge
    EXPECT_EQ(at(27, 5), said(bookmark(t.get(), 0, false))); // the right half of the first glyph
    EXPECT_EQ(at(22, 5), said(bookmark(t.get(), 0, true)));
    EXPECT_EQ(at(3, 5), said(bookmark(t.get(), 2, true)));
}

TEST_F(caret, clicks_on_an_inline_block_take_its_nearer_side) {
    eh box = inline_block(30, 20);
    lay_out({txt(u"aa"), box, txt(u"bb")}, 200);
    // The box follows two letters, so it covers 20 to 50 with its middle at 35: 25 gives its start
    // and 45 its end.
    EXPECT_EQ(at(25, 5), said(box->start_pos()));
    EXPECT_EQ(at(45, 5), said(box->end_pos()));
    EXPECT_EQ(flow.find_node_at(view, {25, 5}, html::FIND_MODE(0), false), box.get());
}

TEST_F(caret, no_lines_give_no_position) {
    lay_out({}, 100);
    EXPECT_EQ(at(0, 0), "invalid");
    html::caret_metrics m;
    EXPECT_FALSE(flow.get_glyph_metrics(0, m));
}

TEST_F(caret, thin_space_alone_has_a_zero_width_box) {
    nh t = txt(u"\u2009");
    lay_out({t}, 100, [](html::style& s) { s.white_space = 2; });
    html::caret_metrics m;
    ASSERT_TRUE(flow.get_metrics(view, *block, bookmark(t.get(), 0, false), m));
    EXPECT_EQ(m.x1, m.x2);
}

TEST_F(caret, break_is_measured_at_its_pseudo_element) {
    eh br = with_style(html_test::styled_el(html::tag::BR), styled(1));
    eh before = inline_block(0, 0, [](html::style& s) { s.height = html::size_v(); });
    // The pseudo-element is wired up by hand: tag, generated content and parent link all have to
    // be in place before lay_out, which then shows it as "#" in the line. A caret at the break
    // takes its place from this box, at 20, right after "ab".
    before->tag = html::tag::BEFORE;
    br->generated = new html::css_content();
    br->generated->before = before;
    before->parent = br.get();
    nh t = txt(u"ab");
    lay_out({t, br, txt(u"cd")}, 200);
    ASSERT_EQ(lines(), "ab#|cd");
    html::caret_metrics m;
    ASSERT_TRUE(flow.get_metrics(view, *block, br->start_pos(), m));
    EXPECT_EQ(m.x1, 20.f);
    EXPECT_EQ(m.line, 0u);
    EXPECT_TRUE(m.element_position);
}

TEST_F(caret, selection_glyph_range) {
    nh a = txt(u"abc"), b = txt(u"de");
    lay_out({a, b}, 200);
    uint32_t first = 0, end = 0;
    // The later bookmark is passed first; the result is still ordered. Position 1 of "de" is 3 + 1
    // = 4 in the flow, and end is one past the last glyph, so the range covers "b", "c" and "d".
    ASSERT_TRUE(flow.get_sel_glyph_positions(view, *block, bookmark(b.get(), 1, false), bookmark(a.get(), 1, false),
                                             first, end));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(end, 4u);
}

TEST_F(caret, node_under_a_point) {
    nh a = txt(u"abc"), b = txt(u"de");
    lay_out({a, span({b})}, 200);
    EXPECT_EQ(flow.find_node_at(view, {5, 5}, html::FIND_MODE(0), false), a.get());
    EXPECT_EQ(flow.find_node_at(view, {45, 5}, html::FIND_MODE(0), false), b.get());
    // Points beside or below the text find no node, unlike clicks, which snap to the nearest line
    // and position.
    EXPECT_EQ(flow.find_node_at(view, {95, 5}, html::FIND_MODE(0), false), nullptr);
    EXPECT_EQ(flow.find_node_at(view, {5, 50}, html::FIND_MODE(0), false), nullptr);
}

TEST_F(caret, text_and_glyph_positions) {
    nh t = txt(u"ab cd");
    lay_out({t}, 200);
    // Starts as true so that the check for false proves the call has written it.
    bool rtl = true;
    EXPECT_EQ(flow.node_position_2_text_position(*block, bookmark(t.get(), 3, true), rtl, true), 4u);
    EXPECT_FALSE(rtl);
    // Positions past the node's end are cut to its end, whereas a node that is not part of the
    // flow gives a distinct value that callers must test for.
    EXPECT_EQ(flow.node_position_2_text_position(*block, bookmark(t.get(), 9, false), rtl, false), 5u); // nearest end
    nh other = txt(u"x");
    EXPECT_EQ(flow.node_position_2_text_position(*block, bookmark(other.get(), 0, false), rtl, false),
              text_flow::NOT_IN_FLOW);
    EXPECT_EQ(said(flow.text_position_2_node_position(9, false)), "ab cd:4+");
    // The place before character 2 is named as after character 1: the same caret place from the
    // other side.
    EXPECT_EQ(said(flow.text_position_2_node_position(2, true)), "ab cd:1+");
    EXPECT_EQ(flow.glyph_index_2_text_position(2, false), 2u);
    EXPECT_EQ(flow.glyph_index_2_text_position(99, true), 4u);
    uint32_t p = 4;
    EXPECT_TRUE(flow.next_text_position(p));
    EXPECT_EQ(p, 5u);
    EXPECT_FALSE(flow.next_text_position(p));
    int line = -1;
    EXPECT_TRUE(flow.get_line_no(5, line));
    EXPECT_EQ(line, 0);
}

} // namespace
