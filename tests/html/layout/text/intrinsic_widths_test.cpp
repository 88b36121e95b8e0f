/*
 * Checks the narrowest and widest widths that a flow of inline content reports, and how a block of
 * flexible width takes up the rest of its line. The width tests lay content out at 1000 px, so no
 * line here wraps for lack of room, then ask the flow for both numbers. The last test reads the
 * layout itself at 100 px. Expected values rest on 10 px a character.
 */
#include "html/css/style.h"
#include "html/layout/text/line_fixture.h"

using namespace line_test;
using html::size_v;

namespace {

struct intrinsic_widths : with_lines {
    std::pair<int, int> min_max(std::initializer_list<nh> kids, const std::function<void(html::style&)>& more = {}) {
        lay_out(kids, 1000, more);
        // No case expects -1, so a result left unwritten fails even where 0 is right.
        int mn = -1, mx = -1;
        flow.calc_min_max(view, *block, mn, mx);
        return {mn, mx};
    }
};

TEST_F(intrinsic_widths, by_white_space_and_breaking) {
    static const struct {
        const char16_t* text;
        int white_space, word_wrap, word_break;
        int min, max;
    } cases[] = {
        {u"aaa bbbbbb", -1, 0, 0, 60, 100},    // the longest word; the line without its end
        {u"aaa bbbbbb", -1, 0, 2, 10, 100},    // break-all
        {u"aaa bbbbbb", -1, 1, 0, 10, 100},    // break-word
        {u"ab  \ncd", 2, 0, 0, 40, 40},        // pre: the longest line, trailing spaces in
        {u"ab cdef", 1, 0, 0, 70, 70},         // nowrap: one line
        {u"ab  \ncd", 3, 0, 0, 20, 20},        // pre-wrap: spaces before a line feed do not count
        {u"abc   ", 3, 0, 0, 30, 30},          // nor at the end
    };
    for (const auto& c : cases) {
        auto mm = min_max({txt(c.text)}, [&](html::style& s) {
            // Here 0 is a value of its own, so -1 means the style keeps what it has.
            if (c.white_space >= 0) s.white_space = c.white_space;
            if (c.word_wrap) s.word_wrap = c.word_wrap;
            if (c.word_break) s.word_break = c.word_break;
        });
        EXPECT_EQ(mm, std::make_pair(c.min, c.max)) << tool::utf8(tool::wchars(c.text)).c_str();
    }
}

TEST_F(intrinsic_widths, empty_flow_is_zero) {
    auto mm = min_max({});
    EXPECT_EQ(mm, std::make_pair(0, 0));
}

TEST_F(intrinsic_widths, inline_block_counts_its_min_and_margin_box) {
    eh box = inline_block(30, 20, [](html::style& s) {
        // Lengths are in thousandths: a 5 px margin, which only the maximum includes, and a 50 px
        // min-width that overrides the width of 30.
        s.margin[html::SIDE_LEFT] = size_v(5000, size_v::PX);
        s.min_width = size_v(50000, size_v::PX);
    });
    auto mm = min_max({txt(u"ab "), box});
    EXPECT_EQ(mm.first, 50);        // its min-width beats the word
    EXPECT_EQ(mm.second, 30 + 50 + 5); // "ab " and the margin box at its used width
}

TEST_F(intrinsic_widths, flexible_block_fills_the_free_width) {
    static const struct {
        int max_width; // 0: none
        int width;
    } cases[] = {{0, 90}, {50, 50}};
    for (const auto& c : cases) {
        eh box = inline_block(0, 20, [&](html::style& s) {
            s.width = size_v(1000, size_v::SP); // 1*
            if (c.max_width) s.max_width = size_v(c.max_width * 1000, size_v::PX);
        });
        // The "a" takes 10 of the 100 px and leaves 90, which max-width can cut to 50.
        lay_out({txt(u"a"), box}, 100);
        EXPECT_EQ(box->layout->width, c.width);
        EXPECT_EQ(flow.used_advances[int(flow.runs[1].glyph_start)], float(c.width));
        EXPECT_EQ(box->layout->x, 10);
    }
}

} // namespace
