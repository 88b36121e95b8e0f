#include "html/css/style.h"
#include "html/layout/text/line_fixture.h"

using namespace line_test;
using html::size_v;

namespace {

struct line_box : with_lines {
    // The glyph counts of the line's glyph runs, in visual order.
    std::vector<uint32_t> glyph_counts(int line) const {
        std::vector<uint32_t> r;
        const line_info& l = flow.lines[line];
        for (uint32_t i = l.first_glyph_run; i <= l.last_glyph_run; ++i) r.push_back(flow.glyph_runs[int(i)].glyph_count);
        return r;
    }
};

TEST_F(line_box, alignment_places_the_pen) {
    static const struct {
        int text_align, direction;
        float x;
    } cases[] = {
        {0, 0, 0},     {1, 0, 0},    {2, 0, 40.5f}, // l + (r - l + 1 - W) / 2
        {3, 0, 80},    {0, 1, 80},   {5, 1, 80},   {6, 1, 0},
    };
    for (const auto& c : cases) {
        lay_out({txt(u"ab")}, 100, [&](html::style& s) {
            s.text_align = c.text_align;
            if (c.direction) s.direction = c.direction;
        });
        EXPECT_EQ(line_x(0), c.x) << c.text_align << " " << c.direction;
    }
}

TEST_F(line_box, justify_spreads_all_but_the_last_line) {
    lay_out({txt(u"aa bb cc dd")}, 85, [](html::style& s) { s.text_align = 4; });
    ASSERT_EQ(lines(), "aa bb cc |dd");
    // (85 + 1 - 80) / 2 spaces: 3 more each; the trailing space gets none.
    EXPECT_EQ(flow.used_advance(2), 13.f);
    EXPECT_EQ(flow.used_advance(5), 13.f);
    EXPECT_EQ(flow.used_advance(8), 10.f);
    EXPECT_EQ(line_x(1), 0.f);
    // The last line of a right-to-left paragraph goes right.
    lay_out({txt(u"aa bb cc dd")}, 85, [](html::style& s) {
        s.text_align = 4;
        s.direction = 1;
    });
    EXPECT_EQ(line_x(1), 65.f);
}

TEST_F(line_box, right_to_left_run_keeps_its_right_edge) {
    lay_out({txt(u"ab \u05d0\u05d1\u05d2")}, 200);
    ASSERT_EQ(flow.glyph_runs.size(), 2);
    EXPECT_EQ(flow.glyph_runs[1].level & 1, 1);
    EXPECT_EQ(flow.glyph_runs[0].x, 0.f);
    EXPECT_EQ(flow.glyph_runs[1].x, 60.f); // 30 + 30: the pen moved on from its left edge
}

TEST_F(line_box, trailing_spaces_get_no_glyphs_when_collapsing) {
    lay_out({txt(u"aa bb")}, 35);
    ASSERT_EQ(lines(), "aa |bb");
    EXPECT_EQ(glyph_counts(0), std::vector<uint32_t>{2});
    // Unless the flow ends in a thin space.
    lay_out({txt(u"aa bb\u2009")}, 35);
    EXPECT_EQ(glyph_counts(0), std::vector<uint32_t>{3});
    // Preserved spaces keep theirs.
    lay_out({txt(u"aa bb")}, 35, [](html::style& s) { s.white_space = 3; });
    EXPECT_EQ(glyph_counts(0), std::vector<uint32_t>{3});
}

TEST_F(line_box, line_height_shares_the_extra_space) {
    static const struct {
        size_v line_height;
        int baseline, height;
    } cases[] = {
        {size_v(), 12, 16},                            // the font box: ascent 12, descent 4
        {size_v(21000, size_v::PX), 14, 21},           // 5 more: 2 above, 3 below
        {size_v(10000, size_v::PX), 9, 10},            // 6 less: 3 off each side
        {size_v(150000, size_v::PR), 16, 24},          // 150% of the font box
        {size_v(2000, size_v::NUMBER), 24, 32},        // twice the size: reference height plus half the extra
    };
    for (const auto& c : cases) {
        lay_out({txt(u"ab")}, 100, [&](html::style& s) { s.line_height = c.line_height; });
        EXPECT_EQ(flow.lines[0].baseline, c.baseline) << tool::string(c.line_height.to_string()).c_str();
        EXPECT_EQ(flow.lines[0].height, c.height) << tool::string(c.line_height.to_string()).c_str();
    }
}

TEST_F(line_box, superscript_raises_the_ascent) {
    lay_out({txt(u"a"), span({txt(u"2")}, [](html::style& s) { s.vertical_align = 5; })}, 100);
    // The shift of a superscript is a third of 16 px upwards.
    EXPECT_EQ(flow.lines[0].baseline, 12 + 5);
    EXPECT_EQ(flow.lines[0].height, 16 + 5);
    EXPECT_EQ(flow.glyph_runs[1].valign, 5);
}

TEST_F(line_box, top_aligned_block_alone_sets_the_height) {
    eh box = inline_block(30, 40, [](html::style& s) { s.vertical_align = 1; });
    lay_out({box}, 100);
    EXPECT_EQ(flow.lines[0].height, 40);
    EXPECT_EQ(box->layout->y, 0);
    // Beside text it still hangs from the line's top.
    eh top = inline_block(30, 40, [](html::style& s) { s.vertical_align = 1; });
    lay_out({txt(u"ab"), top}, 100);
    EXPECT_EQ(flow.lines[0].height, 40);
    EXPECT_EQ(flow.lines[0].baseline, 12);
    EXPECT_EQ(top->layout->y, 0);
    EXPECT_EQ(top->layout->x, 20);
}

TEST_F(line_box, bottom_and_middle_blocks) {
    eh bottom = inline_block(30, 40, [](html::style& s) { s.vertical_align = 3; });
    lay_out({txt(u"ab"), bottom}, 100);
    EXPECT_EQ(flow.lines[0].height, 40);
    EXPECT_EQ(flow.lines[0].baseline, 36); // the text sits at the bottom
    EXPECT_EQ(bottom->layout->y, 0);
    eh middle = inline_block(30, 40, [](html::style& s) { s.vertical_align = 2; });
    lay_out({txt(u"ab"), middle}, 100);
    EXPECT_EQ(flow.lines[0].height, 40);
    EXPECT_EQ(flow.lines[0].baseline, 24); // 12 + (40 - 16) / 2
    EXPECT_EQ(middle->layout->y, 0);
}

} // namespace
