#include "html/layout/text_marks.h"
#include <gtest/gtest.h>
#include "../fake_view.h"
#include "html/css/char_mark.h"
#include "html/dom/bookmark.h"
#include "html/dom/text.h"
#include "html/layout/text/text_block.h"

using html::bookmark;
using html_test::eh;

namespace {

struct text_marks : testing::Test {
    html_test::fake_view view;
    eh p = html_test::styled_el(html::tag::P, {html_test::txt(u"xxxxxxyz"), html_test::txt(u"xx")});
    html::node* t = p->children[0].get();
    html::node* t2 = p->children[1].get();

    bookmark at(html::node* n, int i, bool after = false) { return bookmark(n, i, after); }
    unsigned apply(int from, int to, std::initializer_list<tool::chars> cls, html::node* n = nullptr) {
        n = n ? n : t;
        return html::apply_marks(view, at(n, from), at(n, to, true), tool::slice<tool::chars>(cls.begin(), cls.size()));
    }
    html::char_mark_t word(int i) { return html::mark_of(at(t, i)); }
};

TEST_F(text_marks, applying_and_clearing) {
    EXPECT_EQ(apply(0, 1, {"a"}), 2u);
    EXPECT_EQ(apply(0, 1, {"b"}), 2u);
    EXPECT_EQ(word(0) & 0xFF, html::span_class_idx("b"));
    EXPECT_EQ((word(0) >> 8) & 0xFF, html::span_class_idx("a"));
    EXPECT_EQ(word(1), word(0));
    EXPECT_EQ(word(2), 0u);
    // Re-applying: the first position counts, the rest already hold the result.
    html::char_mark_t before = word(0);
    EXPECT_EQ(apply(0, 1, {"a"}), 1u);
    EXPECT_EQ(word(0), before);
    // Clearing a class the characters lack keeps the word and still counts.
    tool::chars none[] = {"zz"};
    EXPECT_EQ(html::clear_marks(view, at(t, 0), at(t, 0, true), tool::slice<tool::chars>(none, 1)), 1u);
    EXPECT_EQ(word(0), before);
    tool::chars bs[] = {"b"};
    tool::slice<tool::chars> b(bs, 1);
    html::clear_marks(view, at(t, 1, true), at(t, 0), b); // a reversed range walks the same
    EXPECT_EQ(word(0), html::char_mark_t(html::span_class_idx("a")));
    // Invalid ends change nothing.
    EXPECT_EQ(html::apply_marks(view, bookmark(), at(t, 0), b), 0u);
}

TEST_F(text_marks, a_full_word_takes_no_ninth_class) {
    apply(0, 0, {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"});
    html::char_mark_t full = word(0);
    EXPECT_EQ(html::span_class_count(full), 8);
    apply(0, 0, {"c9"});
    EXPECT_EQ(word(0), full);
}

TEST_F(text_marks, union_of_a_range) {
    apply(0, 0, {"a"});
    apply(1, 1, {"b"});
    apply(2, 2, {"a", "c"});
    html::char_mark_t u = html::marks_id_of_range(view, at(t, 0), at(t, 2, true));
    EXPECT_EQ(html::span_class_count(u), 3);
    for (const char* c : {"a", "b", "c"}) EXPECT_TRUE(html::mark_id_contains_class(u, c)) << c;
    EXPECT_EQ(html::marks_id_of_range(view, at(t, 1), at(t, 1)), word(1)); // collapsed
}

TEST_F(text_marks, span_of_a_class) {
    apply(0, 5, {"x"});
    apply(0, 1, {"x"}, t2); // the next node's run is another run
    bookmark s = at(t, 3), e = s;
    tool::ustring text;
    ASSERT_TRUE(html::get_marks_span(s, e, text, "x"));
    EXPECT_EQ(text, tool::ustring(u"xxxxxx"));
    EXPECT_EQ(s.caret_index(), 0);
    EXPECT_EQ(e.caret_index(), 6);
    bookmark y = at(t, 6), ye = y;
    EXPECT_FALSE(html::get_marks_span(y, ye, text, "x"));
    EXPECT_EQ(y, at(t, 6));
}

// The block is set up and laid out again with its parents, not only
// repainted: a mark may change the height of its lines. Until that update
// it keeps its shaped text, which a press finds.
TEST_F(text_marks, a_change_queues_the_blocks_layout_and_keeps_its_shaped_text_until_then) {
    html::text_block::setup_on(view, *p, p->children.items());
    auto* f = html::text_block::data_of(*p);
    ASSERT_TRUE(f->analysed);
    const int runs = f->runs.size();
    view.calls.clear();
    apply(0, 1, {"a"});
    EXPECT_TRUE(f->analysed);
    EXPECT_EQ(f->runs.size(), runs);
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls[0].el, p.get());
    EXPECT_EQ(view.calls[0].kind, int(html::CHANGE_DIMENSION));
}

} // namespace
