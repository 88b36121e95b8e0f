#include <algorithm>
#include <random>
#include <vector>
#include "html/css/keyword_tables.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/css/style.h"
#include "html/layout/text/line_fixture.h"

using namespace line_test;
using html::size_v;

namespace {

enum : int { WS_NORMAL = 0, WS_NOWRAP = 1, WS_PRE = 2, WS_PRE_WRAP = 3 };

struct line_breaking : with_lines {
    struct fitted {
        bool taken;
        uint32_t end;
        float brick, width;
        int left_floats, right_floats;
    };
    // One line fitted from the flow's start.
    fitted fit(text_flow::FIT_TEXT_MODE mode) {
        cluster_position_t start, end;
        flow.set_cluster_position(start, 0);
        text_flow::element_list left, right;
        text_flow::inline_el_list flexible;
        text_flow::x_range range;
        fitted f{};
        f.taken = flow.fit_text(view, *block, true, 0, start, uint32_t(flow.chars.size()), mode, end, range, left,
                                right, flexible, f.brick, f.width);
        view.bfc = nullptr;
        f.end = end.pos;
        f.left_floats = left.size(), f.right_floats = right.size();
        return f;
    }
};

TEST_F(line_breaking, bricks_fit_the_width) {
    static const struct {
        const char16_t* text;
        int white_space, word_wrap, word_break, width;
        const char* lines;
    } cases[] = {
        // Trailing spaces are counted after the width test: "aaa bbb " is 80.
        {u"aaa bbb ccc", WS_NORMAL, 0, 0, 75, "aaa bbb |ccc"},
        {u"aaa bbb ccc", WS_NORMAL, 0, 0, 69, "aaa |bbb |ccc"},
        // A word wider than the line stays whole and overflows.
        {u"abcdefghij x", WS_NORMAL, 0, 0, 45, "abcdefghij |x"},
        // break-word: pieces narrower than the width, at least one cluster.
        {u"abcdefghij", WS_NORMAL, 1, 0, 45, "abcd|efgh|ij"},
        {u"abcdefghij", WS_NORMAL, 1, 0, 5, "a|b|c|d|e|f|g|h|i|j"},
        // break-all: every cluster is a brick.
        {u"ab cd", WS_NORMAL, 0, 2, 45, "ab c|d"},
        // nowrap and pre end lines only at mandatory breaks.
        {u"aaa bbb ccc", WS_NOWRAP, 0, 0, 35, "aaa bbb ccc"},
        {u"aa bb\ncc  dd", WS_PRE, 0, 0, 15, "aa bb/|cc  dd"},
        // pre-wrap keeps trailing spaces on the line without counting them.
        {u"aa   bb", WS_PRE_WRAP, 0, 0, 25, "aa   |bb"},
        {u"aa\n\nbb", WS_PRE_WRAP, 0, 0, 100, "aa/|/|bb"},
    };
    for (const auto& c : cases) {
        lay_out({txt(c.text)}, c.width, [&](html::style& s) {
            s.white_space = c.white_space;
            if (c.word_wrap) s.word_wrap = c.word_wrap;
            if (c.word_break) s.word_break = c.word_break;
        });
        EXPECT_EQ(lines(), c.lines) << tool::utf8(tool::wchars(c.text)).c_str() << " at " << c.width;
        EXPECT_EQ(height, 16 * flow.lines.size());
    }
}

TEST_F(line_breaking, trailing_spaces_do_not_widen_a_line) {
    lay_out({txt(u"aaa bbb ccc")}, 75, [](html::style& s) { s.text_align = 3; });
    // Right aligned: "aaa bbb" (70) ends at the right edge, its space hangs.
    EXPECT_EQ(line_x(0), 5.f);
    EXPECT_EQ(flow.glyph_runs[0].glyph_count, 7u); // the trailing space has no glyphs
}

// A page of many short paragraphs holds a flow for each: after shaping and
// after every pass no array keeps a heap granule (16 bytes) of room beyond
// its items, and plain text keeps no glyph offsets, cluster map or copy of
// the advances. Passes at other widths then lay the same flow out again from
// the blocks kept.
TEST_F(line_breaking, flows_keep_no_spare_room_between_passes) {
    auto spare = [&] {
        size_t most = 0;
        auto add = [&](const auto& a) {
            most = std::max(most, (a.capacity() - size_t(a.size())) * sizeof(a[0]));
        };
        add(flow.nodes), add(flow.chars), add(flow.runs), add(flow.breakpoints), add(flow.cluster_map);
        add(flow.glyphs), add(flow.advances), add(flow.glyph_offsets), add(flow.used_advances);
        add(flow.glyph_runs), add(flow.lines), add(flow.run_order);
        return most;
    };
    lay_out({txt(u"aaa bbb ccc")}, 75);
    EXPECT_EQ(lines(), "aaa bbb |ccc");
    EXPECT_LT(spare(), 16u);
    EXPECT_EQ(flow.glyph_offsets.capacity(), 0u);
    EXPECT_EQ(flow.cluster_map.capacity(), 0u); // one glyph per character
    EXPECT_EQ(flow.used_advances.capacity(), 0u);
    EXPECT_EQ(flow.run_order.capacity(), 0u);
    static const struct {
        int width;
        const char* lines;
    } passes[] = {{35, "aaa |bbb |ccc"}, {200, "aaa bbb ccc"}, {35, "aaa |bbb |ccc"}};
    for (const auto& p : passes) {
        flow.width = p.width;
        height = flow.flow_text(view, *block);
        view.bfc = nullptr;
        EXPECT_EQ(lines(), p.lines) << p.width;
        EXPECT_EQ(height, 16 * flow.lines.size());
        EXPECT_EQ(flow.lines.last().last_glyph_run + 1, uint32_t(flow.glyph_runs.size()));
        EXPECT_LT(spare(), 16u) << p.width;
        EXPECT_EQ(flow.used_advances.capacity(), 0u) << p.width;
    }
}

// A flow of one glyph per character keeps no cluster map; every cluster and
// caret answer is the one an explicit map of that text gives.
TEST_F(line_breaking, an_absent_cluster_map_reads_as_one_glyph_per_character) {
    lay_out({txt(u"ab c"), txt(u"de")}, 100);
    ASSERT_GE(flow.runs.size(), 2);
    ASSERT_TRUE(flow.cluster_map.is_empty());
    auto answers = [&] {
        std::vector<uint32_t> out;
        uint32_t n = uint32_t(flow.chars.size());
        for (uint32_t p = 0; p <= n; ++p) {
            cluster_position_t c;
            flow.set_cluster_position(c, p);
            out.push_back(flow.get_cluster_glyph_start(c));
            flow.advance_cluster_position(c);
            out.push_back(c.pos);
            out.push_back(flow.cluster_of(p));
            out.push_back(flow.text_position_2_glyph_index(p));
            out.push_back(flow.glyph_index_2_text_position(p, false));
            out.push_back(flow.glyph_index_2_text_position(p, true));
            uint32_t q = p, r = p;
            out.push_back(flow.next_text_position(q) ? q : 999);
            out.push_back(flow.prev_text_position(r) ? r : 999);
        }
        return out;
    };
    std::vector<uint32_t> absent = answers();
    flow.cluster_map.size(flow.chars.size());
    for (const text_run& r : flow.runs)
        for (uint32_t c = r.start; c < r.end(); ++c) flow.cluster_map[int(c)] = uint16_t(c - r.start);
    EXPECT_EQ(answers(), absent);
}

TEST_F(line_breaking, empty_flow_is_zero_high) {
    lay_out({}, 100);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(flow.lines.is_empty());
}

TEST_F(line_breaking, inner_offsets_frame_the_lines) {
    block = with_style(html_test::styled_el(html::tag::P, {txt(u"ab")}), styled(3));
    block->layout = owned.get();
    flow.setup(view, *block, block->children.items());
    flow.width = 100;
    // Inside the box (border-box sizing) the border and padding frame the
    // lines; outside it (content-box) they are the parent's to place.
    flow.border_inner[html::SIDE_TOP] = 2, flow.padding_inner[html::SIDE_TOP] = 3;
    flow.padding_inner[html::SIDE_BOTTOM] = 4;
    flow.border_outer[html::SIDE_TOP] = 7, flow.padding_outer[html::SIDE_TOP] = 11;
    flow.border_outer[html::SIDE_BOTTOM] = 13, flow.padding_outer[html::SIDE_BOTTOM] = 17;
    EXPECT_EQ(flow.flow_text(view, *block), 2 + 3 + 16 + 4);
    view.bfc = nullptr;
    EXPECT_EQ(flow.lines[0].y, 5);
}

TEST_F(line_breaking, text_indent_moves_the_first_line_only) {
    lay_out({txt(u"aaa bbb")}, 50, [](html::style& s) { s.text_indent = size_v(20000, size_v::PX); });
    EXPECT_EQ(lines(), "aaa |bbb");
    EXPECT_EQ(line_x(0), 20.f);
    EXPECT_EQ(line_x(1), 0.f);
    // Right to left: the indent comes off the right end (lines align right).
    lay_out({txt(u"aaa bbb")}, 50, [](html::style& s) {
        s.text_indent = size_v(20000, size_v::PX);
        s.direction = 1;
    });
    EXPECT_EQ(lines(), "aaa |bbb");
    EXPECT_EQ(line_x(0), 0.f);  // 50 - 20 - 30
    EXPECT_EQ(line_x(1), 20.f); // 50 - 30
}

TEST_F(line_breaking, tabs_reach_the_next_tab_stop) {
    // 8 columns of the "0" width (8 px) by default: "a" then a tab of 7 columns.
    lay_out({txt(u"a\tb")}, 500, [](html::style& s) { s.white_space = WS_PRE; });
    EXPECT_EQ(flow.used_advance(1), 56.f);
    // The pass keeps its own advances; the shaped ones stay as they were.
    EXPECT_EQ(flow.used_advances.size(), flow.advances.size());
    EXPECT_NE(flow.advances[1], 56.f);
    float shaped[3] = {flow.advances[0], 56.f, flow.advances[2]};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flow.used_advance_values()[size_t(i)], shaped[i]);
    lay_out({txt(u"ab\tc\td")}, 500, [](html::style& s) {
        s.white_space = WS_PRE;
        s.tab_size = 4;
    });
    EXPECT_EQ(flow.used_advance(2), 16.f); // column 2 → 4
    EXPECT_EQ(flow.used_advance(4), 24.f); // column 5 → 8
    // Columns count from each line's start.
    lay_out({txt(u"abc\n\tx")}, 500, [](html::style& s) {
        s.white_space = WS_PRE;
        s.tab_size = 4;
    });
    EXPECT_EQ(flow.used_advance(4), 32.f);
}

TEST(spaces_for_tab, counts_columns_from_the_line_start) {
    static const struct {
        const char16_t* line;
        uint32_t index, size, spans;
    } cases[] = {
        {u"\t", 0, 8, 8}, {u"a\t", 1, 8, 7}, {u"abcdefgh\t", 8, 8, 8},
        {u"\t\t", 1, 4, 4}, {u"a\tb\t", 3, 4, 3}, {u"", 0, 8, 1}, {u"ab", 1, 8, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html::tflow::spaces_for_tab(tool::wchars(c.line), c.index, c.size), c.spans)
            << tool::utf8(tool::wchars(c.line)).c_str() << " " << c.index;
}

TEST_F(line_breaking, inline_block_is_one_brick) {
    eh box = inline_block(30, 20);
    lay_out({txt(u"aa "), box, txt(u" bb")}, 70);
    EXPECT_EQ(lines(), "aa # |bb");
    EXPECT_EQ(flow.used_advances[int(flow.runs[1].glyph_start)], 30.f);
    EXPECT_EQ(box->layout->x, 30); // after "aa "
    // On the baseline: the line's ascent grows to the block's height.
    EXPECT_EQ(flow.lines[0].baseline, 20);
    EXPECT_EQ(flow.lines[0].height, 24);
    EXPECT_EQ(box->layout->y, 0);
}

TEST_F(line_breaking, floats_that_no_longer_fit_wait_for_the_line_end) {
    // todo: with the floats context behind the view's float services, also
    // check where the lines and the floats go.
    static const struct {
        int float_width;
        const char16_t* before;
        int deferred;
    } cases[] = {
        {60, u"aaaa ", 1}, // 50 taken, 60 more does not fit in 100: below the line
        {40, u"aaaa ", 0}, // fits beside: placed at once
        {200, u"", 0},     // the line's first brick: placed at once, however wide
    };
    for (const auto& c : cases) {
        eh fl = inline_block(c.float_width, 20, [](html::style& s) { s.float_ = html::float_to_value(1); });
        lay_out({txt(c.before), fl, txt(u"bb")}, 100);
        fitted f = fit(text_flow::FIT_NORMAL);
        EXPECT_TRUE(f.taken);
        EXPECT_EQ(f.left_floats, c.deferred) << c.float_width;
        EXPECT_EQ(f.right_floats, 0);
        EXPECT_EQ(f.end, uint32_t(flow.chars.size())); // the float takes no room on the line
    }
}

TEST_F(line_breaking, a_first_brick_too_wide_waits_for_the_second_attempt) {
    lay_out({txt(u"abc de")}, 25);
    // Beside floats the caller moves down by the brick's width, then takes it.
    fitted f = fit(text_flow::FIT_NORMAL);
    EXPECT_FALSE(f.taken);
    EXPECT_EQ(f.brick, 30.f);
    f = fit(text_flow::FIT_OVERFLOW_FIRST);
    EXPECT_TRUE(f.taken);
    EXPECT_EQ(f.end, 4u);
    EXPECT_EQ(f.width, 30.f);
}

TEST_F(line_breaking, out_of_flow_last_element_ends_the_flow) {
    eh box = inline_block(30, 20, [](html::style& s) { s.position = 2; });
    lay_out({txt(u"aa"), box}, 100);
    EXPECT_EQ(lines(), "aa#");
    lay_out({box}, 100);
    EXPECT_EQ(flow.lines.size(), 1);
}

} // namespace

namespace {

// Random mixtures of text, spans (raised, lowered, top or bottom aligned),
// inline blocks, floats and absolutely placed elements at random widths.
TEST_F(line_breaking, random_inline_content_lays_out) {
    std::mt19937 rng(4747);
    static const char16_t* words[] = {u"ab ", u"cde", u" ", u"f\tg", u"\n", u"  hij  ", u"\u05d0\u05d1 "};
    for (int round = 0; round < 200; ++round) {
        std::vector<nh> kids;
        int count = int(rng() % 8);
        for (int i = 0; i < count; ++i) {
            switch (rng() % 5) {
            case 0: kids.push_back(inline_block(int(rng() % 60), int(rng() % 40), [&](html::style& s) {
                        s.vertical_align = int(rng() % 10);
                        if (rng() % 3 == 0) s.width = html::size_v(1000, html::size_v::SP);
                        if (rng() % 4 == 0) s.float_ = html::float_to_value(1 + int(rng() % 2));
                        if (rng() % 6 == 0) s.position = 2;
                    }));
                break;
            case 1: {
                int va = int(rng() % 10);
                kids.push_back(span({txt(words[rng() % std::size(words)])}, [=](html::style& s) { s.vertical_align = va; }));
                break;
            }
            default: kids.push_back(txt(words[rng() % std::size(words)]));
            }
        }
        int ws = int(rng() % 4), width = int(rng() % 120), align = int(rng() % 5);
        block = with_style(html_test::styled_el(html::tag::P), styled(3, [&](html::style& s) {
                               s.white_space = ws;
                               s.text_align = align;
                           }));
        for (const nh& k : kids) {
            if (k->is_element() && static_cast<html::element*>(k.get())->style->display.raw() == 2)
                sized_kind::give(*static_cast<html::element*>(k.get()));
            block->append(k, nullptr);
        }
        block->layout = owned.get();
        flow.setup(view, *block, block->children.items());
        flow.width = width;
        height = flow.flow_text(view, *block);
        view.bfc = nullptr;
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(expect_lines_tile(flow), height);
        int mn = 0, mx = 0;
        flow.calc_min_max(view, *block, mn, mx);
        html::bookmark b = flow.find_bookmark_at(view, {int(rng() % 150), int(rng() % 100)});
        html::caret_metrics m;
        if (b.node) flow.get_metrics(view, *block, b, m);
    }
}

} // namespace
