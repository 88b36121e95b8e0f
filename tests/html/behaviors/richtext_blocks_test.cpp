// Block formatting in the rich text editor: block types, quotes and their
// reset, preformatted blocks made and taken apart, indent and unindent, the
// commands' checks, and one undo step per command.
#include <chrono>
#include <cstdio>
#include <string>
#include "html/behaviors/editing/structural.h"
#include "html/dom/document_commands.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "richtext_fixture.h"
#include "tool/error.h"

namespace richtext_blocks_test {

using html::bookmark;
using html::element;
using html::node;
using html::behavior::richtext_ctl;

// Converts through a temporary tool::string; the returned std::string takes its own copy before
// that temporary dies.
std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// A test goes through open, then select or caret_in, then state_of and run, and compares content()
// with the expected markup. Positions are given as words of the content, so no case has to count
// nodes or offsets.
struct richtext_blocks : html_test::richtext_page {
    // The attribute text is put straight after id=e and so needs its own leading space, as in "
    // readonly".
    void open(const std::string& content, const std::string& atts = "") {
        open_editor("<div id=e" + atts + ">" + content + "</div>");
    }

    // The editing root's content as markup: elements by tag name, texts as
    // they are, but white space beside elements (formatting and the
    // layout's own leading space) left out.
    static std::string markup(const node* n) {
        if (n->is_text()) return utf8(static_cast<const html::text*>(n)->chars());
        const auto* el = static_cast<const element*>(n);
        const std::string name = el->node_name().c_str();
        return "<" + name + ">" + inner(el) + "</" + name + ">";
    }
    static std::string inner(const element* el) {
        bool elements = false;
        // This scan must finish before anything is written: whether a blank text before the first
        // element is dropped depends on siblings that come after it.
        for (const auto& c : el->children) elements = elements || c->is_element();
        std::string s;
        for (const auto& c : el->children) {
            if (c->is_comment()) continue;
            if (c->is_text()) {
                // The layout's own leading space stays behind when its block is undone away.
                const tool::wchars t = static_cast<const html::text*>(c.get())->chars();
                bool blank = true;
                // A no-break space lies above U+0020 and so makes a text count as not blank.
                for (char16_t ch : t) blank = blank && ch <= u' ';
                // Beside elements every blank text goes; alone in its parent only a text of
                // exactly one space does. A P that holds just a space therefore reads as <p></p>,
                // while one holding two spaces keeps them.
                if (blank && (elements || t == tool::wchars(u" "))) continue;
            }
            s += markup(c);
        }
        return s;
    }
    std::string content() { return inner(ed->editing_root()); }

    // The first text holding the word, in document order.
    html::text* text_with(const node* n, const std::u16string& word) {
        // The match has to lie within one text node. A word divided between two nodes, say by a B
        // element, is not found and gives null.
        if (n->is_text()) {
            auto* t = const_cast<html::text*>(static_cast<const html::text*>(n));
            const std::u16string s(t->chars().start, t->chars().length);
            return s.find(word) != std::u16string::npos ? t : nullptr;
        }
        for (const auto& c : static_cast<const element*>(n)->children)
            if (html::text* t = text_with(c, word)) return t;
        return nullptr;
    }
    // The position at the start (or the end) of the word's first occurrence.
    bookmark pos(const std::u16string& word, bool end = false) {
        html::text* t = text_with(e, word);
        // A missing word is reported without leaving the test, because the fatal asserts of
        // googletest work only in functions returning void. The caller then gets an invalid
        // bookmark.
        EXPECT_TRUE(t) << utf8(tool::wchars(word.data(), word.size()));
        if (!t) return bookmark();
        const std::u16string s(t->chars().start, t->chars().length);
        // The offset counts UTF-16 units within the node: the end of "words" in "some words" is 5
        // + 5 = 10, its start is 5.
        return bookmark(t, int(s.find(word) + (end ? word.size() : 0)), false);
    }
    // Anchor at the start of one word, caret at the end of another.
    void select(const std::u16string& from, const std::u16string& to) { ed->select(*w, pos(to, true), pos(from)); }
    // The second argument of select is the anchor; leaving it invalid gives a plain caret instead
    // of a range.
    void caret_in(const std::u16string& word) { ed->select(*w, pos(word), bookmark()); }

    // Goes the way a command from outside goes, through exec_command on the editor's element, and
    // keeps its answer from before the commit.
    bool run(const std::string& name) {
        const tool::ustring n(tool::string(name.c_str()).chars());
        const bool r = html::exec_command(*w, e, e, n.chars(), tool::value());
        // Pending view updates are committed here, so the tests read the content and ask for caret
        // positions after them.
        w->commit_update(false);
        return r;
    }
    // The state the editor's check sets (a disabled one reads back as 2
    // through query_command); -1 when it answers nothing.
    int own_state(const std::string& name) {
        // The event is handed to the behavior's own handler, past query_command, because that
        // function reports a combined state such as 3 as plain 2.
        html::event_command c(e, e);
        c.cmd = 0;
        c.name = tool::ustring(tool::string(name.c_str()).chars());
        ed->on(*w, e, c);
        return c.get_data().get_int(-1);
    }
    // The state a check answers; -1 when the handler declined to answer.
    int state_of(const std::string& name) {
        const tool::ustring n(tool::string(name.c_str()).chars());
        const html::command_state s = html::query_command(*w, e, e, n.chars(), tool::value());
        // The value -1 keeps "not answered" apart from 2, which is an answer: the command is known
        // but disabled.
        return s.handled ? s.value.get_int(-1) : -1;
    }
    // Captions are joined by commas, so comparing the result with a single caption also shows that
    // the command left exactly one step on the stack.
    std::string captions() {
        std::string s;
        for (const auto& a : ed->undo_stack) s += (s.empty() ? "" : ",") + utf8(a->caption.chars());
        return s;
    }
    bool undo() {
        const bool r = ed->undo(*w);
        w->commit_update(false);
        return r;
    }
    element* first(unsigned tag) { return e->find_by_tag(tag, false, true); }
};

// --- block types

TEST_F(richtext_blocks, morph_block_retags_every_text_block_or_wraps_what_has_no_block_of_its_own) {
    // In the first case the selection runs from "one" to "two", and the third paragraph is there
    // to show that a block outside it keeps its tag.
    struct {
        const char* content;
        const char16_t *from, *to;
        const char* command;
        const char* after;
    } cases[] = {
        {"<p>one</p><h2>two</h2><p>three</p>", u"one", u"two", "format:morph-block:h1",
         "<h1>one</h1><h1>two</h1><p>three</p>"},
        // Bare text beside a block: the engine's TEXT wrapper keeps its place, the text goes into the new block.
        {"<div>bare words<p>para</p></div>", u"bare", u"bare", "format:morph-block:h2",
         "<div><text><h2>bare words</h2></text><p>para</p></div>"},
        // The editing root holds the text itself: all of it goes into one new block.
        {"just some text", u"some", u"some", "format:morph-block:p", "<p>just some text</p>"},
    };
    for (const auto& k : cases) {
        open(k.content);
        // Undo is compared with this reading and not with k.content, since the page may hold TEXT
        // wrappers that the source markup lacks.
        const std::string before = content();
        select(k.from, k.to);
        // The state must be asked before the command runs, as running it changes the blocks the
        // answer depends on. Here 0 means enabled and not yet applied.
        EXPECT_EQ(state_of(k.command), 0) << k.content;
        ASSERT_TRUE(run(k.command)) << k.content;
        EXPECT_EQ(content(), k.after);
        EXPECT_EQ(captions(), "morph blocks");
        ASSERT_TRUE(undo());
        EXPECT_EQ(content(), before);
    }
}

TEST_F(richtext_blocks, morph_block_over_blocks_of_that_tag_already_is_disabled_and_changes_nothing) {
    open("<h1>one</h1><h1>two</h1>");
    select(u"one", u"two");
    EXPECT_EQ(state_of("format:morph-block:h1"), 2);
    // The editor's own method refuses as well, so the protection does not rest on the command's
    // check alone.
    EXPECT_FALSE(ed->morph_blocks(*w, ed->anchor, ed->caret, html::tag::H1, false));
    run("format:morph-block:h1");
    EXPECT_EQ(content(), "<h1>one</h1><h1>two</h1>");
    EXPECT_EQ(ed->undo_stack.size(), 0);
}

TEST_F(richtext_blocks, toggle_block_puts_blocks_into_a_quote_and_resets_the_quote) {
    // A single paragraph gives a quote holding its text directly, while several keep their P
    // elements inside one quote. In the third case b2 stands right after a quote and joins it
    // instead of getting a second one. Bare text in the root has a caption of its own, "wrap
    // block".
    struct {
        const char* content;
        const char16_t *from, *to;
        const char* after;
        const char* caption;
    } cases[] = {
        {"<p>a1</p><p>b2</p><p>c3</p>", u"a1", u"c3", "<blockquote><p>a1</p><p>b2</p><p>c3</p></blockquote>",
         "apply block"},
        {"<p>a1</p><p>b2</p>", u"a1", u"a1", "<blockquote>a1</blockquote><p>b2</p>", "apply block"},
        {"<blockquote><p>q1</p></blockquote><p>b2</p>", u"b2", u"b2", "<blockquote><p>q1</p><p>b2</p></blockquote>",
         "apply block"},
        {"some words", u"some", u"words", "<blockquote>some words</blockquote>", "wrap block"},
        // Inside a quote the same command resets it: the quote itself becomes a P.
        {"<blockquote>quoted</blockquote><p>b2</p>", u"quoted", u"quoted", "<p>quoted</p><p>b2</p>", "reset block"},
    };
    for (const auto& k : cases) {
        open(k.content);
        const std::string before = content();
        select(k.from, k.to);
        // The reset case is the one whose selection starts out inside a quote, so its caption also
        // decides the expected state: 1 there, 0 in the others.
        const bool inside = std::string(k.caption) == "reset block";
        EXPECT_EQ(state_of("format:toggle-block:blockquote"), inside ? 1 : 0) << k.content;
        ASSERT_TRUE(run("format:toggle-block:blockquote")) << k.content;
        EXPECT_EQ(content(), k.after);
        EXPECT_EQ(captions(), k.caption);
        ASSERT_TRUE(undo());
        EXPECT_EQ(content(), before);
    }
}

TEST_F(richtext_blocks, block_containers_refuse_ends_in_two_editing_roots_and_tags_no_block_lies_in) {
    // A table cell is an editing root of its own, so c1 and "after" lie in two different roots
    // although both belong to one editor.
    open("<table><tr><td>c1</td><td>c2</td></tr></table><p>after</p>");
    EXPECT_FALSE(ed->apply_block(*w, pos(u"c1"), pos(u"after"), html::tag::BLOCKQUOTE));
    EXPECT_FALSE(ed->remove_block(*w, pos(u"c1"), pos(u"after"), html::tag::BLOCKQUOTE));
    EXPECT_EQ(ed->undo_stack.size(), 0);
    // From a cell into the text after the table the blocks lie in two containers.
    select(u"c1", u"after");
    EXPECT_EQ(state_of("format:toggle-block:blockquote"), 2);
    // Two cells selected.
    ed->select(*w, pos(u"c2"), pos(u"c1"));
    // Asserted first, because the next check is about a selection of cells; a plain text range
    // would put another question to it.
    ASSERT_EQ(ed->get_selection_type(*w), html::selection_ctx::SEL_CELLS);
    EXPECT_EQ(state_of("format:toggle-block:blockquote"), 2);
    // The TBODY comes from parsing the table and is no trace of a command.
    EXPECT_EQ(content(), "<table><tbody><tr><td>c1</td><td>c2</td></tr></tbody></table><p>after</p>");
}

// --- preformatted blocks

TEST_F(richtext_blocks, toggle_pre_makes_one_pre_of_the_paragraphs_selected_whole_and_undo_restores_them) {
    // The two spaces between a and b collapse to one in the PRE, and the paragraph boundary
    // becomes a line feed. Undo must bring back both spaces, which shows that the old text is
    // restored and not rebuilt from the PRE.
    open("<p>a  b</p><p>c</p>");
    select(u"a", u"c");
    EXPECT_EQ(state_of("format:toggle-pre"), 0);
    ASSERT_TRUE(run("format:toggle-pre"));
    EXPECT_EQ(content(), "<pre>a b\nc</pre>");
    element* pre = first(html::tag::PRE);
    ASSERT_TRUE(pre);
    // The selection afterwards spans the whole PRE, so the same command can be given again at once
    // and finds itself inside it.
    EXPECT_EQ(ed->anchor, pre->start_caret_pos(*w));
    EXPECT_EQ(ed->caret, pre->end_caret_pos(*w));
    EXPECT_EQ(captions(), "apply pre");
    EXPECT_EQ(state_of("format:toggle-pre"), 1);
    ASSERT_TRUE(undo());
    EXPECT_EQ(content(), "<p>a  b</p><p>c</p>");
}

TEST_F(richtext_blocks, a_paragraph_becomes_one_line_of_white_space_runs_each_kept_by_their_last_character) {
    // Traced for the second and third case: the run space, tab, space ends in a space and leaves a
    // space; the run space, tab ends in the tab and leaves the tab. In the last case two U+2003
    // become one U+2003.
    struct {
        const char* content;
        const char* line;
    } cases[] = {
        {"<p>x&nbsp; y</p>", "x  y"},     // a no-break space stays beside a space
        {"<p>x \t y</p>", "x y"},         // a run keeps its last character
        {"<p>x \ty</p>", "x\ty"},         // which may be a tab
        {"<p>x<br>y</p>", "x y"},         // a line break within the paragraph
        {"<p>x&#x2003;&#x2003;y</p>", "x\u2003y"}, // white space beyond Latin-1
    };
    for (const auto& k : cases) {
        open(k.content);
        select(u"x", u"y");
        ASSERT_TRUE(ed->toggle_pre(*w, html::attribute_bag(), true)) << k.content;
        EXPECT_EQ(content(), "<pre>" + std::string(k.line) + "</pre>") << k.content;
    }
}

TEST_F(richtext_blocks, the_pre_takes_the_place_of_a_container_it_emptied) {
    // Both children of the DIV move into the PRE, which would leave an empty DIV behind; the PRE
    // stands in its place and undo has to bring the DIV back too.
    open("<p>p1</p><div><p>d1</p><p>d2</p></div><p>p2</p>");
    select(u"d1", u"d2");
    ASSERT_TRUE(run("format:toggle-pre"));
    EXPECT_EQ(content(), "<p>p1</p><pre>d1\nd2</pre><p>p2</p>");
    ASSERT_TRUE(undo());
    EXPECT_EQ(content(), "<p>p1</p><div><p>d1</p><p>d2</p></div><p>p2</p>");
    // Bare text beside a block: its TEXT wrapper goes whole, the PRE takes its place.
    open("bare<p>d1</p><p>d2</p>");
    select(u"bare", u"d1");
    ASSERT_TRUE(run("format:toggle-pre"));
    EXPECT_EQ(content(), "<pre>bare\nd1</pre><p>d2</p>");
}

TEST_F(richtext_blocks, toggle_pre_in_a_pre_makes_a_paragraph_per_line) {
    // The text splits into " x ", an empty line and "y". The spaces around x go, the empty line
    // becomes an empty paragraph, and the line feed at the end starts no fourth one.
    open("<pre> x \n\ny\n</pre><p>after</p>");
    select(u"x", u"y");
    EXPECT_EQ(state_of("format:toggle-pre"), 1);
    ASSERT_TRUE(run("format:toggle-pre"));
    EXPECT_EQ(content(), "<p>x</p><p></p><p>y</p><p>after</p>");
    EXPECT_EQ(captions(), "remove pre");
    element* p1 = first(html::tag::P);
    // The middle paragraph is the empty line, so two steps lead from the first to the last
    // paragraph made; the selection spans all three.
    element* p3 = p1->next_sibling_element()->next_sibling_element();
    EXPECT_EQ(ed->anchor, p1->start_caret_pos(*w));
    EXPECT_EQ(ed->caret, p3->end_caret_pos(*w));
    ASSERT_TRUE(undo());
    EXPECT_EQ(content(), "<pre> x \n\ny\n</pre><p>after</p>");
}

TEST_F(richtext_blocks, remove_pre_without_a_pre_answers_false_and_leaves_the_selection_cleared) {
    open("<p>one</p>");
    select(u"one", u"one");
    EXPECT_FALSE(ed->remove_pre(*w));
    // A false answer does not mean that nothing was touched: whoever calls remove_pre directly has
    // to set the selection again afterwards.
    EXPECT_FALSE(ed->caret.valid());
    EXPECT_EQ(ed->undo_stack.size(), 0);
    EXPECT_EQ(content(), "<p>one</p>");
}

TEST_F(richtext_blocks, a_pre_needs_text_blocks_of_one_parent_and_an_editor_that_is_not_read_only) {
    // The two P elements have different LI parents, so one PRE could not replace both. A caret in
    // one of them is fine, and no selection at all is refused.
    open("<ul><li><p>i1</p></li><li><p>i2</p></li></ul>");
    select(u"i1", u"i2");
    EXPECT_FALSE(ed->can_pre(*w));
    EXPECT_EQ(state_of("format:toggle-pre"), 2);
    caret_in(u"i1");
    EXPECT_TRUE(ed->can_pre(*w));
    ed->select(*w, bookmark(), bookmark());
    EXPECT_FALSE(ed->can_pre(*w));

    open("<p>p1</p><pre>r1</pre>", " readonly");
    caret_in(u"p1");
    EXPECT_EQ(state_of("format:toggle-pre"), 2);
    caret_in(u"r1");
    // The 3 is 1, inside a PRE, plus 2, disabled. It shows only through own_state.
    EXPECT_EQ(own_state("format:toggle-pre"), 3);
    EXPECT_FALSE(run("format:toggle-pre"));
    EXPECT_EQ(content(), "<p>p1</p><pre>r1</pre>");
}

// --- indent and unindent

TEST_F(richtext_blocks, indent_nests_items_turns_terms_into_definitions_and_quotes_other_blocks) {
    // In the second case i2 and i3 join the sublist i1 already has, where the first case makes a
    // new one. Two paragraphs get a quote each, unlike toggle-block, which puts them into one.
    struct {
        const char* content;
        const char16_t *from, *to;
        int check;
        const char* after;
    } cases[] = {
        {"<ul><li>i1</li><li>i2</li></ul>", u"i2", u"i2", 0, "<ul><li>i1<ul><li>i2</li></ul></li></ul>"},
        {"<ol><li>i1<ol><li>s1</li></ol></li><li>i2</li><li>i3</li></ol>", u"i2", u"i3", 0,
         "<ol><li><text>i1</text><ol><li>s1</li><li>i2</li><li>i3</li></ol></li></ol>"},
        {"<p>p1</p><p>p2</p>", u"p1", u"p1", 0, "<blockquote>p1</blockquote><p>p2</p>"},
        {"<p>p1</p><p>p2</p>", u"p1", u"p2", 0, "<blockquote><p>p1</p></blockquote><blockquote><p>p2</p></blockquote>"},
        {"<dl><dt>t1</dt><dd>d1</dd></dl>", u"t1", u"t1", 0, "<dl><dd>t1</dd><dd>d1</dd></dl>"},
    };
    for (const auto& k : cases) {
        open(k.content);
        const std::string before = content();
        select(k.from, k.to);
        EXPECT_EQ(state_of("format:indent"), k.check) << k.content;
        ASSERT_TRUE(run("format:indent")) << k.content;
        EXPECT_EQ(content(), k.after);
        EXPECT_EQ(captions(), "indent");
        ASSERT_TRUE(undo());
        EXPECT_EQ(content(), before);
    }
}

TEST_F(richtext_blocks, the_first_item_and_a_definition_cannot_be_indented) {
    open("<ul><li>i1</li><li>i2</li></ul><dl><dt>t1</dt><dd>d1</dd></dl>");
    caret_in(u"i1");
    EXPECT_EQ(state_of("format:indent"), 2);
    // Item i1 has no item before it to nest under, so the command is refused by its check;
    // do_indent, called past that check, answers true and changes nothing.
    EXPECT_FALSE(run("format:indent"));
    EXPECT_TRUE(ed->do_indent(*w));
    // Only a DD: nothing changes, no step, yet indenting did its part.
    caret_in(u"d1");
    EXPECT_EQ(state_of("format:indent"), 2);
    EXPECT_TRUE(ed->do_indent(*w));
    EXPECT_EQ(content(), "<ul><li>i1</li><li>i2</li></ul><dl><dt>t1</dt><dd>d1</dd></dl>");
    EXPECT_EQ(ed->undo_stack.size(), 0);
}

TEST_F(richtext_blocks, unindent_refuses_top_level_blocks_and_moves_quoted_ones_out_in_one_step) {
    open("<p>top</p><blockquote><p>q1</p><p>q2</p></blockquote>");
    caret_in(u"top");
    EXPECT_EQ(state_of("format:unindent"), 2);
    EXPECT_FALSE(run("format:unindent"));
    // The stack is checked while still empty, so the single caption read below can only come from
    // the second half.
    EXPECT_EQ(ed->undo_stack.size(), 0);

    select(u"q1", u"q2");
    EXPECT_EQ(state_of("format:unindent"), 0);
    const std::string before = content();
    ASSERT_TRUE(run("format:unindent"));
    EXPECT_EQ(captions(), "unindent");
    // With both paragraphs moved out the quote itself is gone, and the paragraphs keep their
    // order.
    EXPECT_EQ(content(), "<p>top</p><p>q1</p><p>q2</p>");
    ASSERT_TRUE(undo());
    EXPECT_EQ(content(), before);
}

TEST_F(richtext_blocks, a_read_only_editor_still_answers_unindent_but_not_indent_and_changes_nothing) {
    open("<ul><li>i1</li><li>i2</li></ul><blockquote><p>q1</p></blockquote>", " readonly");
    caret_in(u"q1");
    EXPECT_EQ(state_of("format:unindent"), 0);
    caret_in(u"i2");
    // Indent is declined outright in a read-only editor, hence -1 and not the 2 of a disabled
    // command.
    EXPECT_EQ(state_of("format:indent"), -1);
    EXPECT_FALSE(run("format:indent"));
    EXPECT_FALSE(run("format:morph-block:h1"));
    EXPECT_EQ(ed->undo_stack.size(), 0);
}

// Figures: ms to morph 10,000 paragraphs, to apply and to remove a PRE over
// 1,000, and µs per indent check.
TEST_F(richtext_blocks, DISABLED_figures) {
    using clock = std::chrono::steady_clock;
    // A steady clock is used because the wall clock may be set while a measurement runs.
    auto ms = [](clock::time_point t) {
        return std::chrono::duration<double, std::milli>(clock::now() - t).count();
    };
    auto paragraphs = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "<p>paragraph " + std::to_string(i) + "</p>";
        return s;
    };
    open(paragraphs(10000));
    // The search takes the first text that contains the words. "paragraph 9999" occurs only in the
    // last of the 10,000 paragraphs, whereas "paragraph 999" would already stop at the thousandth.
    select(u"paragraph 0", u"paragraph 9999");
    auto t = clock::now();
    ASSERT_TRUE(run("format:morph-block:h2"));
    std::printf("morph 10,000 paragraphs: %.0f ms\n", ms(t));
    t = clock::now();
    ASSERT_TRUE(undo());
    std::printf("its undo: %.0f ms\n", ms(t));

    open(paragraphs(1000));
    select(u"paragraph 0", u"paragraph 999");
    t = clock::now();
    ASSERT_TRUE(run("format:toggle-pre"));
    std::printf("apply pre over 1,000 paragraphs: %.0f ms\n", ms(t));
    t = clock::now();
    // The same command takes the PRE apart, because the run before left the whole PRE selected.
    ASSERT_TRUE(run("format:toggle-pre"));
    std::printf("remove that pre: %.0f ms\n", ms(t));

    open("<ul><li>i1</li><li>i2</li></ul>" + paragraphs(100));
    caret_in(u"i2");
    const int n = 1000;
    t = clock::now();
    for (int i = 0; i < n; ++i) state_of("format:indent");
    // Milliseconds times 1000 are microseconds, divided by the number of calls: 5 ms over 1000
    // checks print as 5.0 us.
    std::printf("indent check: %.1f us\n", ms(t) * 1000 / n);
}

} // namespace richtext_blocks_test
