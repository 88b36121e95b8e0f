/*
 * Exercises the stages of a text flow: splitting analysed runs, stepping over clusters, letter
 * spacing, bidi order, used alignment, justification, the visual order of a line, and dropping.
 * Most tests first call setup(), which shapes real text, and then compare the flow's runs, glyphs
 * and advances with hand-worked values. Where a test needs a state that shaping does not give, it
 * puts runs, lines or glyph runs into the flow itself. gtest builds a new fixture for each test,
 * so nothing put into the flow carries over to the next one.
 */
#include "gool/font.h"
#include "html/dom/text.h"
#include "html/layout/text/text_fixture.h"

using namespace text_test;
using namespace html::tflow;

namespace {

struct flow_model : with_text_view {
    // Replaces the flow's runs with bare ones that carry only a bidi level, so the runs no longer
    // match any shaped text. Entry i of the result is the index of the run shown in the i-th place
    // from the left.
    std::vector<uint32_t> order_of(std::initializer_list<unsigned> levels) {
        flow.runs.clear();
        for (unsigned l : levels) {
            text_run r;
            r.level_bits = uint16_t(l);
            flow.runs.push(r);
        }
        tool::array<uint32_t> order;
        flow.produce_bidi_ordering(0, uint32_t(flow.runs.size()), order);
        return std::vector<uint32_t>(order.begin(), order.end());
    }
};

TEST(text_analysis_runs, split_and_fetch) {
    text_analysis a;
    text_analysis::linked_run r;
    r.run.start = 0, r.run.length = 10, r.next = 1;
    a.linked_runs.push(r);
    r.run.start = 10, r.run.length = 5, r.next = 2;
    a.linked_runs.push(r);

    // The argument is a text position, not an index: 12 lies in the run that covers 10 to 15,
    // which is index 1.
    a.set_current_run(12);
    EXPECT_EQ(a.current_run, 1u);
    a.split_current_run(10); // at the start: nothing changes
    EXPECT_EQ(a.linked_runs.size(), 2);
    // A position beyond all runs falls back to run 0, and the split below relies on that.
    a.set_current_run(99);
    EXPECT_EQ(a.current_run, 0u);

    // The back part, 4 to 10, is appended at index 2 and linked in between, so the chain reads 0,
    // 2, 1. Text order is therefore given by the next links and not by the array's order.
    a.split_current_run(4);
    ASSERT_EQ(a.linked_runs.size(), 3);
    EXPECT_EQ(a.current_run, 2u);
    EXPECT_EQ(a.linked_runs[0].run.length, 4u);
    EXPECT_EQ(a.linked_runs[0].next, 2u);
    EXPECT_EQ(a.linked_runs[2].run.start, 4u);
    EXPECT_EQ(a.linked_runs[2].run.source_offset, 4u);
    EXPECT_EQ(a.linked_runs[2].next, 1u);

    uint32_t len = 6; // exactly the run: no split, the next run becomes current
    text_run* got = a.fetch_next_run(len);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->start, 4u);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(a.current_run, 1u);
    EXPECT_EQ(a.linked_runs.size(), 3);
    // The current run covers 10 to 15, so asking for 2 splits it at 12 and the rest lands at index
    // 3.
    len = 2; // shorter: the front part is answered
    got = a.fetch_next_run(len);
    EXPECT_EQ(got->length, 2u);
    EXPECT_EQ(a.linked_runs.size(), 4);
    EXPECT_EQ(a.run(3).start, 12u);
    EXPECT_EQ(a.run(77).length, 0u); // out of range reads an empty run
}

TEST_F(flow_model, cluster_positions) {
    cluster_position_t c{7, 3, 9};
    flow.set_cluster_position(c, 2); // no runs: unchanged
    EXPECT_EQ(c.pos, 7u);
    EXPECT_EQ(flow.get_cluster_range_width(c, c), 0.f);

    // Each text node gets its own run here: "ab" has glyphs 0 and 1, and "fi" shapes to the single
    // glyph 2 in this font.
    setup({txt(u"ab"), txt(u"fi")}, [](html::style& s) { s.font_family = u"DejaVu Serif"; });
    ASSERT_EQ(flow.runs.size(), 2);
    ASSERT_EQ(flow.runs[1].glyph_count, 1u); // the ligature
    cluster_position_t p;
    flow.set_cluster_position(p, 99); // past the end: the last run
    EXPECT_EQ(p.run, 1);
    EXPECT_EQ(p.run_end, 4u);
    flow.set_cluster_position(p, 2);
    cluster_position_t q = p;
    flow.advance_cluster_position(q); // both characters of the ligature in one step
    EXPECT_EQ(q.pos, 4u);
    EXPECT_EQ(flow.get_cluster_range_width(p, q), flow.advances[2]);
    cluster_position_t a;
    flow.set_cluster_position(a, 0);
    flow.advance_cluster_position(a);
    EXPECT_EQ(a.pos, 1u);
    // This step leaves the first run, so the run index has to move on together with the position.
    flow.advance_cluster_position(a);
    EXPECT_EQ(a.pos, 2u);
    EXPECT_EQ(a.run, 1);
    // Past the last cluster the glyph start equals the glyph count, 3, which is one beyond the
    // last valid index.
    EXPECT_EQ(flow.get_cluster_glyph_start(q), 3u);
}

TEST_F(flow_model, letter_spacing) {
    // The value is in thousandths of a pixel, so 2000 adds the 2 px expected below.
    auto spaced = [](html::style& s) { s.letter_spacing = html::size_v(2000, html::size_v::PX); };
    eh inline_block = with_style(html_test::styled_el(html::tag::SPAN, {txt(u"x")}), styled(2, spaced));
    // spaced text, an inline block, spaced text, then a run without spacing
    eh p = setup({txt(u"ab"), inline_block, txt(u"cd"), span({txt(u"ef")}, [](html::style&) {})}, spaced);
    // Two glyphs each for "ab", "cd" and "ef", and one placeholder for the inline block.
    ASSERT_EQ(flow.glyphs.size(), 7);
    text_flow unspaced; // shaped alone, without the letter-spacing step
    osx::text_analysis::exec(view, p.get(), unspaced, p->children.items());
    float added[7];
    // Comparing with the unspaced shaping leaves only the added space, so the expected values do
    // not depend on the font's metrics.
    for (int i = 0; i < 7; ++i) added[i] = flow.advances[i] - unspaced.advances[i];
    EXPECT_FLOAT_EQ(added[0], 2); // a
    EXPECT_FLOAT_EQ(added[1], 2); // b, before the inline block
    EXPECT_FLOAT_EQ(added[2], 0); // the placeholder gets none
    EXPECT_FLOAT_EQ(added[3], 2); // c
    EXPECT_FLOAT_EQ(added[4], 0); // d: the next run's style has no letter spacing
    EXPECT_FLOAT_EQ(added[5], 0);
    EXPECT_FLOAT_EQ(added[6], 0); // the last cluster never
    expect_invariants();
}

TEST_F(flow_model, bidi_ordering) {
    EXPECT_EQ(order_of({0}), (std::vector<uint32_t>{0}));
    EXPECT_EQ(order_of({0, 0, 0}), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(order_of({0, 1, 1, 0}), (std::vector<uint32_t>{0, 2, 1, 3}));
    // right-to-left paragraph: the left-to-right runs keep their order
    EXPECT_EQ(order_of({1, 2, 2, 1}), (std::vector<uint32_t>{3, 1, 2, 0}));
    EXPECT_EQ(order_of({1, 1, 2, 1}), (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(order_of({0, 2, 0}), (std::vector<uint32_t>{0, 1, 2})); // an even drop reverses nothing
    // Reversing the level 2 runs first gives 0 1 3 2 4 5; reversing everything of level 1 or more
    // then gives 0 4 2 3 1 5, which puts runs 2 and 3 back in reading order.
    EXPECT_EQ(order_of({0, 1, 2, 2, 1, 0}), (std::vector<uint32_t>{0, 4, 2, 3, 1, 5}));
}

TEST(text_align, used_alignment) {
    enum { L = 1, C = 2, R = 3, J = 4, unset = -1 };
    // Values 1 and 3 name fixed sides and swap when mirrored. Values 5 and 6 follow the direction:
    // with direction 1, 5 gives R and 6 gives L. Direction 2 gives R for both.
    static const struct {
        int align, direction;
        bool mirrored;
        unsigned used;
    } cases[] = {
        {unset, unset, false, L}, {0, 1, false, R}, {1, 0, false, L}, {1, 0, true, R}, {2, 1, false, C},
        {3, 0, false, R},         {3, 0, true, L},  {4, 0, false, J}, {5, 2, false, R}, {5, 0, false, L},
        {5, 1, false, R},         {6, 1, false, L}, {6, 0, false, R}, {6, 2, false, R}, {9, 1, false, R},
    };
    for (const auto& c : cases) {
        html::style s;
        if (c.align != unset) s.text_align = c.align;
        if (c.direction != unset) s.direction = c.direction;
        if (c.mirrored) s.mapping.word = 3u << 27;
        EXPECT_EQ(used_text_align(s), c.used) << c.align << " " << c.direction << " " << c.mirrored;
    }
}

TEST_F(flow_model, justification) {
    eh p = setup({txt(u"a b c")});
    cluster_position_t from, to;
    flow.set_cluster_position(from, 0);
    flow.set_cluster_position(to, 5);
    float total = flow.get_cluster_range_width(from, to);
    float a = flow.advances[0];

    flow.reset_glyph_runs();
    // The space shared out is the width less the total, plus one: total + 9 gives 10, which is 5
    // for each space.
    flow.produce_justified_advances(view, *p, 0, total - 1 + 10, from, to); // 10 px over two spaces
    EXPECT_FLOAT_EQ(flow.used_advance(1), flow.advances[1] + 5);
    EXPECT_FLOAT_EQ(flow.used_advance(3), flow.advances[3] + 5);
    EXPECT_FLOAT_EQ(flow.used_advance(0), a);

    // The second width leaves 40 px, 20 for each space and so above the 16 px em, and the line
    // stays as shaped.
    for (float width : {total - 1.f, total - 1 + 40.f}) { // nothing to add; more than one em a space
        flow.reset_glyph_runs();
        flow.produce_justified_advances(view, *p, 0, width, from, to);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(flow.used_advance(i), flow.advances[i]);
    }
}

TEST_F(flow_model, visual_positions_of_a_line) {
    // The runs cover 0 to 3, 3 to 5 (the Hebrew) and 5 to 8.
    setup({txt(u"ab \u05d0\u05d1 cd")});
    ASSERT_EQ(flow.runs.size(), 3);
    // Positions in a right-to-left run carry this flag and come in descending order, since the
    // last character stands leftmost.
    const uint32_t R = text_flow::INDEX_RTL;
    flow.lines.push(line_info{0, 0, 0, 0, 0, 0, 5, 0}); // "ab " and the Hebrew, not the rest
    flow.lines.push(line_info{0, 0, 0, 0, 0, 0, 4, 0}); // the Hebrew run goes on past the line's end
    tool::array<uint32_t> out;
    ASSERT_TRUE(flow.text_positions_in_visual_order(0, out));
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), (std::vector<uint32_t>{0, 1, 2, 4 | R, 3 | R}));
    out.clear();
    ASSERT_TRUE(flow.text_positions_in_visual_order(1, out));
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), (std::vector<uint32_t>{0, 1, 2, 3 | R}));
    EXPECT_FALSE(flow.text_positions_in_visual_order(2, out));
}

TEST_F(flow_model, drop_and_text) {
    eh inline_block = with_style(html_test::styled_el(html::tag::SPAN, {txt(u"in")}), styled(2));
    setup({txt(u"x "), inline_block, txt(u" y")});
    tool::array<char16_t> out, inside;
    // The inline block's own text stands in the result where the flow holds its placeholder.
    flow.get_text(view, out);
    inline_block->get_ui_text(view, inside);
    EXPECT_EQ(u16(out.items()), u"x " + u16(inside.items()) + u" y");
    flow.in_flow = true;
    flow.drop();
    EXPECT_FALSE(flow.chars.is_empty()); // a running pass keeps its arrays
    flow.in_flow = false;
    flow.drop();
    EXPECT_TRUE(flow.chars.is_empty());
    EXPECT_TRUE(flow.runs.is_empty());
    EXPECT_TRUE(flow.nodes.is_empty());

    flow.set_glyph_run(0, 6, 0, 1, inline_block.get(), nullptr, nullptr, 0, false, 0, 0);
    // This run starts at 1 and holds 2, so it ends at 3: both 2 and 3 find it, while 4 finds
    // nothing.
    flow.set_glyph_run(0, 6, 1, 2, nullptr, nullptr, nullptr, 0, false, 0, 0);
    EXPECT_EQ(flow.glyph_runs[0].get_inline_block_element(), inline_block.get());
    EXPECT_EQ(find_glyph_run(flow.glyph_runs.items(), 2), &flow.glyph_runs[1]);
    EXPECT_EQ(find_glyph_run(flow.glyph_runs.items(), 3), &flow.glyph_runs[1]); // ends right there
    EXPECT_EQ(find_glyph_run(flow.glyph_runs.items(), 4), nullptr);
}

} // namespace
