/*
 * Runs text through the platform's analysis and real fonts and checks the runs, glyphs, clusters,
 * bidi levels and break flags that come out. Most tests call setup, which refills the fixture's
 * flow, then check the general invariants before looking at particular values. Results must
 * therefore be read before the next setup call. The break flag test bypasses the flow and asks the
 * analysis directly.
 */
#include <random>
#include "gool/font.h"
#include "html/dom/text.h"
#include "html/layout/text/text_fixture.h"

using namespace text_test;
using namespace html::tflow;

namespace {

// Adds nothing to its base; its name becomes the suite's name in the test report.
struct shaping : with_text_view {};

// before/after conditions of each character, " s" for white space, " h" for a soft hyphen.
std::vector<std::string> flags_of(const char16_t* text) {
    // Only the break analysis runs here, on the bare text, so no font, style or view is involved.
    osx::text_analysis a;
    a.text = tool::wchars(text);
    a.analyze_line_breakpoints();
    std::vector<std::string> out;
    for (LINE_BREAKPOINT b : a.breakpoints) {
        // In the expected strings 3 stands only after a line end, 1 on both sides of the place
        // where a line may be broken after spaces, and 2 elsewhere.
        std::string s = std::to_string(break_before(b)) + "/" + std::to_string(break_after(b));
        if (b & BREAKPOINT_WHITE_SPACE) s += " s";
        if (b & BREAKPOINT_SOFT_HYPHEN) s += " h";
        out.push_back(s);
    }
    return out;
}

TEST_F(shaping, runs_glyphs_and_clusters) {
    setup({txt(u"ab"), txt(u"cd")});
    expect_invariants();
    ASSERT_EQ(flow.runs.size(), 2); // one font, still two runs
    EXPECT_EQ(flow.runs[1].glyph_start, 2u);
    EXPECT_GT(flow.advances[0], 0.f);
    // Clusters count from the start of their own run, so the four characters give 0, 1, 0, 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flow.cluster_of(i), i % 2);

    // One empty text node still gives a caret position.
    setup({txt(u"")});
    // The empty node is represented by one zero-width space, which gives the flow a character to
    // shape and a caret to place.
    EXPECT_EQ(text(), u"\u200b");
    ASSERT_EQ(flow.runs.size(), 1);
    EXPECT_EQ(flow.runs[0].length, 1u);
    expect_invariants();
}

TEST_F(shaping, missing_characters_take_a_fallback_font) {
    setup({txt(u"a\u05d0b")}, [](html::style& s) { s.font_family = u"DejaVu Serif"; });
    expect_invariants();
    // The Hebrew letter is missing from the requested font, which splits the text into "a", the
    // letter and "b".
    ASSERT_EQ(flow.runs.size(), 3);
    gool::font* base = view.get_font(flow.runs[0].get_style(view));
    EXPECT_EQ(flow.runs[0].font.get(), base);
    gool::font* fallback = flow.runs[1].font.get();
    ASSERT_TRUE(fallback);
    EXPECT_NE(fallback, base);
    EXPECT_TRUE(fallback->has_glyph_for(0x5D0));
    // Glyph 0 is a font's missing-character glyph, so the fallback must have supplied a real one.
    EXPECT_NE(flow.glyphs[int(flow.runs[1].glyph_start)], 0);
    EXPECT_EQ(flow.runs[2].font.get(), base);
}

TEST_F(shaping, ligatures_follow_font_variant_ligatures) {
    // A negative argument leaves the property unset, which tests the default. The result is the
    // glyph count: 1 for a ligature, 2 for separate letters.
    auto glyphs_of = [&](int ligatures) {
        setup({txt(u"fi")}, [&](html::style& s) {
            s.font_family = u"DejaVu Serif";
            if (ligatures >= 0) s.font_variant_ligatures = tool::flagsv<int>(tool::t_value<int>(ligatures));
        });
        expect_invariants();
        return flow.glyphs.size();
    };
    EXPECT_EQ(glyphs_of(-1), 1);  // "fi" ligature: both characters map to its glyph
    // Read before the next glyphs_of call, which refills the flow.
    EXPECT_EQ(flow.cluster_of(1), 0);
    EXPECT_EQ(glyphs_of(1), 1);   // no-common-ligatures alone keeps them
    EXPECT_EQ(glyphs_of(255), 2); // none
}

TEST(break_flags, spaces_and_line_ends) {
    // There is one entry for each UTF-16 unit. In "a\r\nb" the carriage return has 2/2 and only
    // the line feed has 2/3, so the pair is never split and gives one line end.
    static const struct {
        const char16_t* text;
        std::vector<std::string> flags;
    } cases[] = {
        {u"ab cd", {"2/2", "2/2", "2/1 s", "1/2", "2/2"}},
        {u"a  b", {"2/2", "2/2 s", "2/1 s", "1/2"}},
        {u"a\r\nb", {"2/2", "2/2", "2/3", "1/2"}},
        {u"a\rb", {"2/2", "2/3", "1/2"}},
        // No-break spaces are white space that glues; a break may come
        // before one after ordinary spaces.
        {u"a\u00a0b", {"2/2", "2/2 s", "2/2"}},
        {u"a\u202fb\u2007c", {"2/2", "2/2 s", "2/2", "2/2 s", "2/2"}},
        {u"a \u00a0b", {"2/2", "2/1 s", "1/2 s", "2/2"}},
        {u"a\u00a0 b", {"2/2", "2/2 s", "2/1 s", "1/2"}},
        {u"a\u00adb", {"2/2", "2/2 h", "2/2"}},
        {u"a-b\tc", {"2/2", "2/2", "2/2", "2/1 s", "1/2"}}, // no punctuation rule; a tab is white space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flags_of(c.text), c.flags) << tool::string(tool::utf8(c.text)).c_str();
    }
}

TEST_F(shaping, bidi_levels_and_logical_order) {
    for (bool rtl : {false, true}) {
        setup({txt(u"ab \u05d0\u05d1\u05d2 cd")}, [&](html::style& s) { s.direction = rtl ? 1 : 0; });
        expect_invariants();
        // Latin text sits at an even level and Hebrew at an odd one. In a left-to-right paragraph
        // they get 0 and 1; in a right-to-left one, whose base level is 1, Latin rises to 2 and
        // Hebrew stays at 1.
        unsigned ltr_level = rtl ? 2 : 0;
        bool seen_rtl = false;
        for (text_run& r : flow.runs) {
            // hebrew keeps the position of the first Hebrew letter, or -1 for a run without it;
            // letters counts what is not a space.
            int hebrew = -1, letters = 0;
            for (uint32_t c = r.start; c < r.end(); ++c) {
                char16_t ch = flow.chars[int(c)];
                if (ch == 0x5D0) hebrew = int(c);
                letters += ch != ' ';
            }
            if (!letters) continue; // spaces alone resolve by their neighbours
            EXPECT_EQ(r.level(), hebrew >= 0 ? 1u : ltr_level) << rtl;
            EXPECT_EQ(r.shaper_flags & SHAPER_RTL, hebrew >= 0 ? SHAPER_RTL : 0) << rtl;
            if (hebrew < 0) continue;
            seen_rtl = true;
            // logical order: each character maps to its own glyph, in text order
            for (uint32_t c = r.start; c < r.end(); ++c) EXPECT_EQ(flow.cluster_of(c), c - r.start);
            gool::font* f = view.get_font(r.get_style(view));
            // If the glyphs were stored in visual order, the last letter's glyph would be found
            // here instead of the first one's.
            EXPECT_EQ(flow.glyphs[int(r.glyph_start + flow.cluster_of(hebrew))], f->glyph_index(0x5D0));
        }
        // Without this the Hebrew checks could be skipped for lack of such a run and the test
        // would still pass.
        EXPECT_TRUE(seen_rtl);
    }
}

TEST_F(shaping, long_runs_are_split_to_fit_the_cluster_map) {
    // The limit is static and shared with the other tests, so it is restored right after setup,
    // before an assertion could end the test early.
    uint32_t kept = osx::text_analysis::max_run_glyphs;
    osx::text_analysis::max_run_glyphs = 8;
    std::u16string s;
    for (int i = 0; i < 20; ++i) s += u"word ";
    s += u"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404"; // pairs are never cut
    setup({txt(s.c_str())});
    osx::text_analysis::max_run_glyphs = kept;
    expect_invariants();
    // The words make 100 characters; at one glyph each and at most 8 to a run, they need at least
    // 13 runs.
    EXPECT_GT(flow.runs.size(), 12);
    for (const text_run& r : flow.runs) {
        EXPECT_LE(r.glyph_count, 8u);
        EXPECT_EQ(r.source_offset, r.start); // one node: offsets follow the text
        // A run starting with a low surrogate would mean that a pair was cut in two.
        EXPECT_FALSE(flow.chars[int(r.start)] >= 0xDC00 && flow.chars[int(r.start)] <= 0xDFFF);
    }
}

TEST_F(shaping, a_huge_word_is_shaped_in_runs_the_cluster_map_can_hold) {
    // Cluster map entries are 16 bits wide and 70000 is beyond their range. The word offers no
    // space to split at, so it has to be cut inside.
    std::u16string s(70000, u'a');
    setup({txt(s.c_str())});
    expect_invariants();
    EXPECT_GT(flow.runs.size(), 1);
    EXPECT_EQ(flow.glyphs.size(), 70000);
}

TEST_F(shaping, random_text_keeps_the_invariants) {
    std::mt19937 rng(46);
    // Lone surrogates, bidi controls, a null, a combining accent, right-to-left letters, line ends
    // and a noncharacter. Two picks in a row can also form a valid surrogate pair.
    const char16_t specials[] = {0xD800, 0xDC00, 0x202E, 0x202A, 0x2067, 0x2069, 0x200F, 0, 0x0301,
                                 0x05D0, 0x0627, 0x0644, 0x0020, 0x00A0, 0x000A, 0x000D, 0xFFFF, 0xE000};
    for (int round = 0; round < 30; ++round) {
        std::u16string s;
        int n = 1 + int(rng() % 200);
        for (int i = 0; i < n; ++i) {
            // Of sixteen picks, four take a special, one any UTF-16 unit at all and eleven a plain
            // letter, which leaves ordinary text between the odd characters.
            unsigned pick = rng() % 16;
            if (pick < 4) s += specials[rng() % std::size(specials)];
            else if (pick == 4) s += char16_t(rng() % 0x10000);
            else s += char16_t('a' + rng() % 26);
        }
        // The length is passed explicitly because the text may contain nulls, at which a
        // terminated string would end.
        tool::handle<html::text> t = new html::text(tool::wchars(s.data(), s.size()));
        setup({t.get(), span({txt(u"x")})}, [&](html::style& st) {
            // Periods of 4 and 3 have no common factor, so twelve rounds go through each
            // white-space value in both directions.
            st.white_space = int(round % 4);
            st.direction = round % 3 == 0 ? 1 : 0;
        });
        expect_invariants();
    }
}

} // namespace
