#include "html/dom/text.h"
#include "html/layout/text/flatten.h"
#include "html/layout/text/text_fixture.h"

using namespace text_test;
using html::tag;

namespace {

struct flatten : with_text_view {};

TEST_F(flatten, white_space_collapses_unless_preserved) {
    setup({txt(u"a  b")});
    EXPECT_EQ(text(), u"a b");
    setup({txt(u"a  b")}, [](html::style& s) { s.white_space = 2; });
    EXPECT_EQ(text(), u"a  b");
    // Leading white space of the flow emits nothing; a space-only node first
    // or after <br> is skipped, and the text after a <br> loses its leading spaces.
    setup({txt(u"   "), txt(u"  x"), txt(u"  "), txt(u"y")});
    EXPECT_EQ(text(), u"x y"); // a space-only node after a text stays, as one space
    eh br = with_style(html_test::styled_el(tag::BR), styled(1));
    setup({txt(u"x"), br, txt(u"   "), txt(u"  y")});
    EXPECT_EQ(text(), u"xy");
    setup({txt(u"   ")});
    EXPECT_EQ(text(), u"");
    EXPECT_TRUE(flow.runs.is_empty());
}

TEST_F(flatten, pre_normalises_line_ends) {
    setup({txt(u"x\r\ny\rz")}, [](html::style& s) { s.white_space = 2; });
    EXPECT_EQ(text(), u"x\ny\nz");
    // Each line end ends a piece; pieces that follow on in the node share a
    // run, so "y", LF (from CR) and "z" are one.
    ASSERT_EQ(flow.runs.size(), 2);
    EXPECT_EQ(flow.runs[0].length, 2u);
    EXPECT_EQ(flow.runs[1].source_offset, 3u);
    expect_invariants();
}

// Only the spaces that end the whole flow go: a span's trailing space stays,
// and a space after it collapses into it.
TEST_F(flatten, trailing_spaces_go_only_at_the_end_of_the_flow) {
    setup({span({txt(u"bold ")}), txt(u"word  ")});
    EXPECT_EQ(text(), u"bold word");
    setup({txt(u"a "), span({txt(u"end  ")})});
    EXPECT_EQ(text(), u"a end");
    setup({txt(u"x "), span({txt(u"y ")}), txt(u" z")});
    EXPECT_EQ(text(), u"x y z");
    setup({txt(u"x "), span({txt(u" y")})});
    EXPECT_EQ(text(), u"x y");
    setup({txt(u"x\u00a0"), span({txt(u" y")})}); // a no-break space is no collapsible one
    EXPECT_EQ(text(), u"x\u00a0 y");
}

TEST_F(flatten, text_transform) {
    static const struct {
        int transform;
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {1, u"hello world-wide (big)[deal]", u"Hello World-Wide (Big)[Deal]"},
        {1, u"3rd place", u"3rd Place"},
        {1, u"\u00e9t\u00e9 ok", u"\u00c9t\u00e9 Ok"},
        {2, u"stra\u00dfe abc", u"STRASSE ABC"}, // the full mapping: one code point to two
        {1, u"\u00dfa \ufb01ne", u"Ssa Fine"},
        {3, u"ABC D\u00c9", u"abc d\u00e9"},
        {2, u"\U00010428x", u"\U00010400X"}, // a Deseret pair stays a pair
    };
    for (const auto& c : cases) {
        tool::handle<html::text> t = new html::text(tool::wchars(c.in));
        static html::char_mark_t mark = 0x07;
        t->marks.size(t->length());
        t->marks[0] = &mark;
        setup({t.get()}, [&](html::style& s) { s.text_transform = c.transform; });
        EXPECT_EQ(text(), c.out) << c.transform;
        for (const text_run& r : flow.runs) EXPECT_EQ(r.mark, 0u); // transformed text carries no marks
    }
    // The pieces keep to the node's offsets: "SS" stands for the one "\u00df"
    // at 4, the text after it goes on from 5, and no position of a run lies
    // past the node's end.
    setup({txt(u"stra\u00dfe abc")}, [](html::style& s) { s.text_transform = 2; });
    ASSERT_EQ(flow.runs.size(), 2);
    EXPECT_EQ(flow.runs[0].length, 6u); // "STRASS"
    EXPECT_EQ(flow.runs[1].source_offset, 5u); // "E ABC"
    for (const text_run& r : flow.runs) EXPECT_LE(r.source_offset + r.length - 1, 10u);
    expect_invariants();
}

TEST_F(flatten, marks_cut_pieces_and_runs) {
    tool::handle<html::text> t = new html::text(tool::wchars(u"abcd"));
    static html::char_mark_t mark = 0x05;
    t->marks.size(4);
    t->marks[2] = &mark;
    t->marks[3] = &mark;
    setup({t.get()});
    ASSERT_EQ(flow.runs.size(), 2);
    EXPECT_EQ(flow.runs[0].mark, 0u);
    EXPECT_EQ(flow.runs[1].mark, 0x05u);
    EXPECT_EQ(flow.runs[1].source_offset, 2u);
}

TEST(flatten_filters, backslash_follows_the_language) {
    tool::array<char16_t> out;
    auto none = [](html::node*, uint32_t, uint32_t, uint32_t, html::char_mark_t) {};
    html::tflow::visible_chars_collapse_ws(nullptr, u"a\\b", {}, 0, out, none, u"ja-JP");
    html::tflow::visible_chars_break_nl(nullptr, u"\\", {}, 0, out, none, u"ko");
    html::tflow::visible_chars_break_nl(nullptr, u"\\", {}, 0, out, none, u"en");
    EXPECT_EQ(u16(out.items()), u"a\u00a5b\u20a9\\");
}

TEST(flatten_filters, space_classes_come_from_the_unicode_tables) {
    for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'\f', u'\v', u'\u0085'}) EXPECT_TRUE(html::is_collapsible_space(c)) << int(c);
    for (char16_t c : {u'\u00a0', u'\u2003', u'\u3000', u'\u2028', u'\u2029'})
        EXPECT_TRUE(html::is_non_collapsible_space(c)) << int(c);
    for (char16_t c : {u'a', u'\u200b', u'\u00ad', u'\0'}) EXPECT_FALSE(html::is_space_char(c)) << int(c);
    EXPECT_EQ(html::tflow::char_class(u'-'), 4);
    EXPECT_EQ(html::tflow::char_class(u'\uff15'), 2);
    EXPECT_EQ(html::tflow::char_class(u'\uff25'), 1);
    EXPECT_EQ(html::tflow::char_class(u'\u3042'), 8);
    EXPECT_EQ(html::tflow::char_class(char16_t(0xD800)), 15);
}

TEST_F(flatten, inline_blocks_and_hidden_elements) {
    eh block = with_style(html_test::styled_el(tag::SPAN, {txt(u"inside")}), styled(2));
    eh hidden = with_style(html_test::styled_el(tag::SPAN, {txt(u"gone")}), styled(0));
    eh collapsed = span({txt(u"gone")}, [](html::style& s) { s.visibility = html::style::VISIBILITY_COLLAPSE; });
    setup({txt(u"a"), block, hidden, collapsed, txt(u"b")});
    EXPECT_EQ(text(), std::u16string(u"a\0b", 3));
    ASSERT_EQ(flow.runs.size(), 3);
    const text_run& p = flow.runs[1];
    EXPECT_EQ(p.node.get(), block.get());
    EXPECT_EQ(p.glyph_count, 1u);
    EXPECT_EQ(flow.glyphs[int(p.glyph_start)], 0);
    EXPECT_EQ(flow.advances[int(p.glyph_start)], 0.f);
    EXPECT_EQ(flow.glyph_offsets[int(p.glyph_start)].x, 0.f);
    expect_invariants();
}

} // namespace
