/*
 * Runs the spelling pass over a paragraph with a nested span, using a fake checker that records
 * what it is given and reports a fixed range. The tests then read the marks on single characters
 * to see where the reports ended up. The pass remembers that it has run until the layout is
 * dropped, so the order of checking, clearing the record and dropping matters.
 */
#include <string>
#include <vector>
#include "html/css/char_mark.h"
#include "html/dom/bookmark.h"
#include "html/layout/text/line_fixture.h"
#include "html/layout/text/text_block.h"
#include "html/layout/text_marks.h"
#include "tool/spell_checker.h"

using namespace line_test;
using html::bookmark;
using html::text_block;

namespace {

// Records the strings it is given and reports the first four characters of
// each one that starts with "abcd".
class fake_checker : public tool::spell_checker {
public:
    // The return value is false when something was reported. Strings are stored as copies, so the
    // tests can compare them after the pass has ended.
    bool check(tool::wchars text, const report& r) override {
        seen.push_back(std::u16string(text.start, text.length));
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        if (seen.back().rfind(u"abcd", 0) != 0) return true;
        r(tool::SPELL_CORRECTIVE_ACTION, 0, 4, tool::wchars());
        return false;
    }
    tool::array<tool::ustring> guesses(tool::wchars) override { return {}; }
    std::vector<std::u16string> seen;
};

// Members are initialised in order of declaration: bold must exist before p takes it as a child,
// and both before the raw pointers t and b are read from them.
struct spelling : testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    line_view view;
    fake_checker checker;
    eh bold = with_style(html_test::styled_el(html::tag::SPAN, {txt(u"abcdef")}), styled(1));
    eh p = with_style(html_test::styled_el(html::tag::P, {txt(u"abcd efg "), bold}), styled(3));
    html::node* t = p->children[0].get();
    html::node* b = bold->children[0].get();

    eh root = with_style(html_test::styled_el(html::tag::DIV, {p}), styled(3));

    spelling() { text_block::setup_on(view, *p, p->children.items()); }
    bool misspelled(html::node* n, int i) {
        return html::mark_id_contains_class(html::mark_of(bookmark(n, i, false)), "misspell");
    }
};

TEST_F(spelling, each_text_node_is_one_string_and_reports_are_marked) {
    html::check_spelling(view, *p, checker);
    EXPECT_EQ(checker.seen, (std::vector<std::u16string>{u"abcd efg ", u"abcdef"}));
    // "abcd efg " has nine characters, of which the first four are reported. In the span, "abcdef"
    // is marked on its first four only, counted from the start of its own node.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(misspelled(t, i), i < 4) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(misspelled(b, i), i < 4) << i;

    // Once per layout.
    checker.seen.clear();
    html::check_spelling(view, *p, checker);
    EXPECT_TRUE(checker.seen.empty());
    // Dropping the layout also forgets that the text was checked, so both strings are given to the
    // checker again.
    text_block::drop_layout(*p);
    html::check_spelling(view, *p, checker);
    EXPECT_EQ(checker.seen.size(), 2u);
}

TEST_F(spelling, hidden_text_loses_its_marks_and_gains_none) {
    tool::chars cls[] = {"misspell"};
    // The mark is put on the span's last character, outside the four that the checker would
    // report, so it can only come from here.
    html::apply_marks(view, bookmark(b, 4, false), bookmark(b, 5, true), tool::slice<tool::chars>(cls, 1));
    // Makes sure the mark was there, or its absence later would prove nothing.
    ASSERT_TRUE(misspelled(b, 5));
    bold->style->visibility = 1; // hidden
    html::check_spelling(view, *p, checker);
    // Hidden text is not even given to the checker, while the visible text before it is checked as
    // usual.
    EXPECT_EQ(checker.seen, (std::vector<std::u16string>{u"abcd efg "}));
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(misspelled(b, i)) << i;
    EXPECT_TRUE(misspelled(t, 0));
}

} // namespace
