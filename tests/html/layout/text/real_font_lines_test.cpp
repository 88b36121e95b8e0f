// Line layout over real DejaVu shaping (kerning, ligatures, right-to-left
// runs): the lines tile the text, wrapped lines fit, and every caret
// position is found again under its own caret; random text in every
// white-space mode lays out and answers caret queries within the text.
#include <random>
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/layout/text/text_fixture.h"

using namespace text_test;
using html::bookmark;

namespace {

// One flow object serves all the paragraphs a test lays out. A new lay_out call refills it, so a
// reference such as f describes the latest paragraph only.
struct real_font_lines : with_text_view {
    tool::handle<text_flow> owned{new text_flow()};

    void lay_out(std::initializer_list<nh> kids, int width, const std::function<void(html::style&)>& more = {}) {
        block = with_style(html_test::styled_el(html::tag::P, kids), styled(3, more));
        // The flow is attached to the block before setup and flow_text run, so block and flow
        // already belong together when the text is analysed and broken into lines.
        block->layout = owned.get();
        owned->setup(view, *block, block->children.items());
        owned->width = width;
        owned->flow_text(view, *block);
        // Cleared by hand because the flow is called directly here, without the layout driver that
        // would end the pass.
        view.bfc = nullptr;
    }
};

// The three texts exercise different shaping: plain Latin, ligature-rich words in a serif font,
// and Hebrew inside Latin. Each must wrap at 120 px, or the per-line checks would have nothing to
// say about wrapping.
TEST_F(real_font_lines, lines_tile_the_text_and_carets_round_trip) {
    static const struct {
        const char16_t* text;
        const char16_t* family;
    } cases[] = {
        {u"The quick brown fox jumps over the lazy dog, twice: the quick brown fox.", u"DejaVu Sans"},
        {u"office fluffy waffles find the first file", u"DejaVu Serif"},
        {u"hello \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd world again", u"DejaVu Sans"},
    };
    for (const auto& c : cases) {
        nh t = txt(c.text);
        lay_out({t}, 120, [&](html::style& s) { s.font_family = c.family; });
        text_flow& f = *owned;
        SCOPED_TRACE(tool::utf8(tool::wchars(c.text)).c_str());
        ASSERT_GT(f.lines.size(), 1);
        expect_lines_tile(f);
        // The loop takes lines by reference on purpose: the index check below subtracts the
        // array's head from the address of l, which would be meaningless for a copy.
        for (const auto& l : f.lines) {
            EXPECT_GT(l.height, 0);
            float w = 0;
            for (uint32_t g = l.first_glyph_run; g <= l.last_glyph_run; ++g) {
                const auto& r = f.glyph_runs[int(g)];
                EXPECT_EQ(r.line, uint32_t(&l - f.lines.head()));
                // A line's width is the sum over its glyph runs of the used advances, the ones
                // left after line breaking. The half pixel in the limit below absorbs fractional
                // advances.
                w += text_flow::get_cluster_range_width(r.glyph_start, r.glyph_start + r.glyph_count,
                                                        f.used_advance_values());
            }
            EXPECT_LE(w, 120.5f);
        }
        // Each character's caret, clicked just inside its glyph, answers it.
        for (uint32_t p = 0; p < uint32_t(f.chars.size()); ++p) {
            if (f.chars[int(p)] == u' ') continue; // trimmed at line ends
            if (p > 0 && f.cluster_of(p) == f.cluster_of(p - 1)) continue; // inside a ligature
            html::caret_metrics m;
            ASSERT_TRUE(f.get_metrics(view, *block, bookmark(t.get(), int(p), false), m)) << p;
            // The click goes one pixel from x1 towards x2, which is into the glyph in either
            // direction. With x1 30 and x2 38 it lands at 31; in a right-to-left glyph with x1 38
            // and x2 30 it lands at 37.
            int x = int(m.x1 < m.x2 ? m.x1 + 1 : m.x1 - 1);
            bookmark b = f.find_bookmark_at(view, {x, (m.line_top + m.line_bottom) / 2});
            EXPECT_EQ(b.node.get(), t.get());
            // A flow position can be compared with a node position directly because the paragraph
            // holds a single text node.
            EXPECT_EQ(b.pos, int(p)) << "at " << x;
        }
    }
}

TEST_F(real_font_lines, random_text_lays_out_and_answers_carets) {
    // Mixes break opportunities, line ends, a zero-width space, Hebrew, Arabic and a combining
    // accent, so that random strings hit awkward neighbours often.
    static const char16_t alphabet[] = u"ab fi\t\n\r\u00a0\u2009\u200b\u05d0\u05d1\u0645\u0631\u0301-(1";
    // The fixed seed gives the same strings on every run, so a failing round can be repeated from
    // its trace.
    std::mt19937 rng(47);
    for (int round = 0; round < 150; ++round) {
        std::u16string text;
        int len = int(rng() % 40);
        for (int i = 0; i < len; ++i) {
            if (rng() % 16 == 0) {
                // A character outside the basic plane adds two UTF-16 units, so the text can grow
                // longer than len.
                text += u"\U0001F600";
                continue;
            }
            // The array's size includes the terminating null; subtracting one keeps it out of the
            // text.
            text += alphabet[rng() % (std::size(alphabet) - 1)];
        }
        // Widths run from 1 to 150 px, so some are narrower than a single glyph and force lines
        // that cannot fit.
        int ws = int(rng() % 4), width = 1 + int(rng() % 150);
        bool rtl = rng() % 3 == 0, break_all = rng() % 4 == 0;
        nh t = txt(text.c_str());
        lay_out({t}, width, [&](html::style& s) {
            s.white_space = ws;
            if (rtl) s.direction = 1;
            if (break_all) s.word_break = 2;
        });
        text_flow& f = *owned;
        SCOPED_TRACE(testing::Message() << "round " << round << " white-space " << ws << " width " << width
                                        << (rtl ? " rtl" : "") << (break_all ? " break-all" : ""));
        uint32_t n = uint32_t(f.chars.size());
        expect_lines_tile(f);
        int mn = 0, mx = 0;
        f.calc_min_max(view, *block, mn, mx);
        // Min-content may not exceed max-content, except that values up to 10 pass even when
        // max-content is smaller, as it can be for empty or very short text.
        EXPECT_LE(mn, std::max(mx, 10));
        for (int k = 0; k < 8 && n; ++k) {
            // Points run from -20 to 179 on both axes, so clicks also fall left of, above and
            // below the text and must still find a position in it.
            int x = int(rng() % 200) - 20, y = int(rng() % 200) - 20;
            bookmark b = f.find_bookmark_at(view, {x, y});
            ASSERT_EQ(b.node.get(), t.get()) << x << "," << y << " in " << f.lines.size() << " lines";
            ASSERT_GE(b.pos, 0);
            // A position equal to the length is valid: it is the caret after the last character.
            ASSERT_LE(b.pos, int(t->chars().length));
            html::caret_metrics m;
            f.get_metrics(view, *block, b, m);
            for (int dir : {0, 1, 2, 3, 8, 9, 10, 11}) {
                // Each direction starts from the clicked position again, not from where the
                // previous move ended.
                bookmark c = b;
                f.advance_caret_pos(view, *block, c, dir, nullptr);
                // A move may leave the text node; the range is checked only while the caret is
                // still in it.
                if (c.node.get() == t.get()) {
                    EXPECT_GE(c.pos, 0);
                    EXPECT_LE(c.pos, int(t->chars().length));
                }
            }
        }
    }
}

} // namespace
