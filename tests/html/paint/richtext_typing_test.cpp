// The rich text editor's typing and deleting on a page shaped with real
// fonts: lines spread over blocks, typing and deletions merged into one undo
// step, ranges removed with the blocks on both sides joined, Delete and
// Backspace, composition kept out of the undo history, placeholders.
#include <chrono>
#include <cstdio>
#include <string>
#include "editor_page.h"
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "tool/error.h"

namespace richtext_typing_test {

namespace {

using html::bookmark;
using html::element;
using html::behavior::action;
using html::behavior::richtext_ctl;
using paint_test::strings;
using paint_test::utf8;

std::string dump(html::node* n) { return paint_test::markup(n); }

// Each test loads a small page whose element e is the editor, drives the control directly or
// through its commands, and compares the printed markup, the caret as "text:offset", the undo
// stack and the posted notifications. Nearly every edit is undone again, so the undo records are
// tested along with the edits.
struct richtext_typing : paint_test::editor_page<richtext_ctl> {
    // The previous page is closed first, so a loop over cases can call this again and start with a
    // fresh control and an empty undo stack. The attributes are put straight after "id=e" and so
    // must bring their own leading space, as " noime" does.
    void open(const std::string& content, const std::string& atts = "", const std::string& tag = "div") {
        close();
        load("<style>#e { font: 16px 'DejaVu Sans' } p, ul, dl, pre { margin: 0 }</style><" + tag + " id=e" + atts +
                 ">" + content + "</" + tag + ">",
             400, 300);
        w->dispatch_behavior_events = true;
        attach(new richtext_ctl(), true);
    }
    // "id/child/...:offset": the text reached from the element by child indexes; offset -1 is its end position.
    bookmark end_at(const std::string& path) {
        // Traced for "p/1:0" in <p id=p>x<b>yz</b>w</p>: the head is "p/1" and the offset 0, "p"
        // is looked up by id, step 1 takes its second child, the B, and the descent through first
        // children ends at the text "yz". Child indexes count text nodes too.
        const size_t colon = path.find(':');
        std::string head = path.substr(0, colon);
        const int offset = std::stoi(path.substr(colon + 1));
        size_t slash = head.find('/');
        const tool::ustring id(tool::string(head.substr(0, slash).c_str()).chars());
        html::node* n = by_id(id.c_str());
        // A path without steps, such as "a:1", goes directly to the element's text.
        if (slash == std::string::npos) n = text_of(id.c_str());
        while (n && slash != std::string::npos) {
            // At the last step next is npos; the count computed from it stays huge, substr cuts it
            // at the end of the string, and storing npos in slash ends the loop.
            const size_t next = head.find('/', slash + 1);
            n = static_cast<element*>(n)->children[std::stoi(head.substr(slash + 1, next - slash - 1))].get();
            slash = next;
        }
        while (n && n->is_element()) n = static_cast<element*>(n)->children[0].get();
        // An offset of 0 or more stands before that character, so the largest one that can be
        // written this way is the last character's; -1 is there to reach the place behind it.
        return offset < 0 ? n->end_pos() : bookmark(n, offset, false);
    }
    // The default caret offset is the smallest 32-bit value, which no real offset takes; with it
    // the caret lands behind the composed text, while an explicit 0 puts it in front.
    html::event_key ime(int code, const char16_t* chars, int32_t caret_offset = int32_t(0x80000000)) {
        html::event_key k(e, code, 0);
        k.ime_text = tool::wchars(chars);
        k.ime_caret = caret_offset;
        return k;
    }
};

TEST_F(richtext_typing, lines_spread_over_blocks_of_the_container) {
    // Offsets and carets count from the start of the text. In the first case "one" completes "ab",
    // the break splits the paragraph, and "two" goes before "cd", giving caret 3; the final
    // newline opens no third block. In the PRE the break stays a character, so the caret is at 2 +
    // 3 + 1 + 3 = 9. A CR LF pair counts as one break, and the new block takes over the class of
    // the split one.
    static const struct {
        const char* content;
        int offset;
        const char16_t* chars;
        const char* out;
        const char* caret;
    } cases[] = {
        {"<p id=t>abcd</p>", 2, u"one\ntwo\n", "<p>abone</p><p>twocd</p>", "twocd:3"},
        {"<p id=t class=x>abcd</p>", 4, u"one\r\ntwo", "<p.x>abcdone</p><p.x>two</p>", "two:3"},
        {"<pre id=t>abcd</pre>", 2, u"one\ntwo\n", "<pre>abone\ntwocd</pre>", "abone\ntwocd:9"},
        {"<ul><li id=t>abcd</li></ul>", 2, u"one\ntwo", "<ul><li>abone</li><li>twocd</li></ul>", "twocd:3"},
        {"<dl><dd id=t>abcd</dd></dl>", 2, u"one\ntwo", "<dl><dd>abone</dd><dd>twocd</dd></dl>", "twocd:3"},
        // A line that ends where its text ends still starts the next line in the new part.
        {"<p id=t>ab<b>cd</b></p>", 2, u"X\nY", "<p>abX</p><p>Y<b>cd</b></p>", "Y:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        open(c.content);
        const std::string before = content();
        ASSERT_TRUE(ed->insert_text(*w, tool::wchars(c.chars), at(u"t", c.offset)));
        EXPECT_EQ(content(), c.out);
        EXPECT_EQ(where(ed->caret), c.caret);
        EXPECT_TRUE(ed->is_collapsed());
        // However many blocks the text made, it is one step and one notification, so a single undo
        // must bring back the unsplit block.
        EXPECT_EQ(ed->undo_stack.size(), 1);
        EXPECT_EQ(posted(), strings({"4/1"}));
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(content(), before);
    }
}

TEST_F(richtext_typing, typing_at_a_text_end_continues_one_step) {
    open("<p id=a>ab</p><p id=b>cd</p>");
    // A bookmark with true stands behind the character it names: index 1 of "ab" is the end of the
    // text. The empty bookmark as second argument leaves no range, only a caret.
    ed->select(*w, bookmark(text_of(u"a"), 1, true), bookmark());
    // An empty bookmark as the position makes the text go in at the caret, which each call leaves
    // behind its own character, so the next one continues there.
    for (const char16_t* c : {u"x", u"y", u"z"}) ASSERT_TRUE(ed->insert_text(*w, tool::wchars(c), bookmark()));
    EXPECT_EQ(dump(by_id(u"a")), "abxyz");
    EXPECT_EQ(ed->undo_stack.size(), 1);
    // Merging saves undo steps, not notifications: the first character posts one code, and each
    // character added to the step posts another.
    EXPECT_EQ(posted(), strings({"4/0", "4/5", "4/5"}));
    // After the caret moved elsewhere typing starts a new step.
    ed->select(*w, at(u"b", 0), bookmark());
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"q"), bookmark()));
    EXPECT_EQ(ed->undo_stack.size(), 2);
    // The first undo takes back "q" alone, the second all of "xyz".
    ASSERT_TRUE(ed->undo(*w));
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>ab</p><p>cd</p>");
}

TEST_F(richtext_typing, the_step_records_one_code_point_or_text) {
    // The emoji and "ab" both take two UTF-16 units, so length alone cannot tell them apart: the
    // surrogate pair must count as one code point and give kind 0. Empty text counts as text, not
    // as a character.
    static const struct {
        const char16_t* chars;
        int kind;
    } cases[] = {{u"\U0001F600", 0}, {u"a", 0}, {u"ab", 1}, {u"", 1}};
    open("<p id=a>ab</p>");
    for (const auto& c : cases) {
        tool::handle<action> a(new action(ed, tool::wchars(u"insert text")));
        // The insertion runs with an action held here, so that its kind can be read afterwards.
        // Nothing is undone between cases; the text only grows, and offset 1 stays valid.
        ASSERT_TRUE(ed->do_insert_chars(*w, a, at(u"a", 1), at(u"a", 1), tool::wchars(c.chars)));
        EXPECT_EQ(a->kind, c.kind);
    }
}

TEST_F(richtext_typing, typing_over_a_selection_replaces_it_in_one_step) {
    open("<p id=a>abcd</p><p id=b>efgh</p>");
    // The caret comes first and the anchor second. The range from a:1 to b:2 covers "bcd" and
    // "ef", which leaves "a" and "gh" to be joined around the typed X.
    ed->select(*w, at(u"b", 2), at(u"a", 1));
    ASSERT_TRUE(command(u"edit:insert-text", tool::value(tool::ustring(u"X"))));
    EXPECT_EQ(content(), "<p>aXgh</p>");
    EXPECT_EQ(where(ed->caret), "aXgh:2");
    // Removing the range and inserting the text must share one step; otherwise one undo would
    // bring back only half of the change.
    EXPECT_EQ(ed->undo_stack.size(), 1);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), "<p>abcd</p><p>efgh</p>");
}

TEST_F(richtext_typing, typing_beside_a_br_keeps_it) {
    // In the first two cases the paragraph holds no text at all, so the typed character needs a
    // text of its own on the right side of the BR. In the third it follows "ab".
    static const struct {
        const char* content;
        bool after;
        const char* out;
    } cases[] = {
        {"<p id=p><br id=br></p>", false, "<p>x<br></br></p>"},
        {"<p id=p><br id=br></p>", true, "<p><br></br>x</p>"},
        {"<p id=p>ab<br id=br>cd</p>", false, "<p>abx<br></br>cd</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        open(c.content);
        ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"x"), bookmark(by_id(u"br"), 0, c.after)));
        EXPECT_EQ(content(), c.out);
    }
}

TEST_F(richtext_typing, pending_formatting_is_dropped_in_a_pre) {
    open("<pre id=t>abcd</pre>");
    ed->select(*w, at(u"t", 2), bookmark());
    // The pending B is put on the list by hand, as formatting waiting for the next typed text.
    ed->shelved_spans.push(html::tag::symbol(tool::chars("b"), true));
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"x"), bookmark()));
    EXPECT_EQ(content(), "<pre>abxcd</pre>");
    // The list must be emptied even though the formatting was not applied.
    EXPECT_TRUE(ed->shelved_spans.is_empty());
}

TEST_F(richtext_typing, removing_a_range_joins_what_is_left) {
    // Ends are "id/child/child:offset" paths to a text; offset -1 is the text's end position.
    static const struct {
        // Children are counted with their texts: in a<b>bc</b>d<b>ef</b>g the B elements are 1 and
        // 3. Cutting p/1:1 to p/3:1 leaves "b" and "f", which join into one B when the elements
        // are alike and stay apart when a class or style differs. Only when they stay apart does
        // the direction show in the caret: behind "b" going backward, before "f" going forward. A
        // list item whose rest moved into the paragraph goes away, and so does a list left without
        // items.
        const char* content;
        const char *from, *to;
        bool forward;
        const char* out;
        const char* caret;
    } cases[] = {
        {"<p id=a>abc</p><p id=b>def</p>", "a:1", "b:2", false, "<p>af</p>", "af:1"},
        {"<p id=a>abc</p><p>x</p>", "a:0", "a:-1", false, "<p></p><p>x</p>", ":0"},
        {"<p id=p>x<b>yz</b>w</p>", "p/1:0", "p/1:-1", false, "<p>xw</p>", "xw:1"},
        {"<p id=p>a<b>bc</b>d<b>ef</b>g</p>", "p/1:1", "p/3:1", false, "<p>a<b>bf</b>g</p>", "bf:1"},
        {"<p id=p>a<b class=x>bc</b>d<b>ef</b>g</p>", "p/1:1", "p/3:1", false, "<p>a<b.x>b</b><b>f</b>g</p>", "b:1"},
        {"<p id=p>a<b class=x>bc</b>d<b>ef</b>g</p>", "p/1:1", "p/3:1", true, "<p>a<b.x>b</b><b>f</b>g</p>", "f:0"},
        {"<p id=a>abc</p><ul><li>one</li><li id=b>two</li></ul>", "a:1", "b:1", false, "<p>awo</p>", "awo:1"},
        {"<p id=a>abc</p><ul><li id=b>one</li><li>two</li></ul>", "a:1", "b:1", false,
         "<p>ane</p><ul><li>two</li></ul>", "ane:1"},
        // Spans of different inline styles stay apart, also once laid out.
        {"<p id=p>a<span style=\"color:red\">bc</span>d<span style=\"color:blue\">ef</span>g</p>", "p/1:1",
         "p/3:1", false, "<p>a<span>b</span><span>f</span>g</p>", "b:1"},
        // Exactly one text between two B elements goes alone; the B elements stay apart.
        {"<p id=p><b>a</b>mid<b>b</b></p>", "p/1:0", "p/1:-1", false, "<p><b>a</b><b>b</b></p>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content + std::string(c.forward ? " forward" : ""));
        open(c.content);
        const std::string before = content();
        // The caret is judged by the returned bookmark, as the editor's own caret was never set
        // here. A null caret in the table skips that check.
        const bookmark r = ed->delete_range(*w, end_at(c.from), end_at(c.to), c.forward);
        EXPECT_EQ(content(), c.out);
        if (c.caret) {
            EXPECT_EQ(where(r), c.caret);
        }
        EXPECT_EQ(posted(), strings({"4/3"}));
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(content(), before);
    }
}

TEST_F(richtext_typing, removing_all_content_leaves_one_empty_anonymous_paragraph) {
    open("<h1 id=a>title</h1><p id=b>text</p>");
    const std::string before = content();
    // Only the first block's text: the rest stays.
    ed->delete_range(*w, at(u"a", 0), text_of(u"a")->end_pos(), true);
    // A block that lost all its text stays as an empty block while other content remains.
    EXPECT_EQ(content(), "<h1></h1><p>text</p>");
    ASSERT_TRUE(ed->undo(*w));
    ASSERT_TRUE(ed->select_all(*w));
    // Unlike the case above, the range now spans both blocks, so neither the H1 nor the P
    // survives.
    const bookmark r = ed->delete_range(*w, ed->anchor, ed->caret, true);
    // The paragraph is the last child: layout may put a blank text before it.
    ASSERT_GE(e->children.size(), 1);
    EXPECT_EQ(content(), "<text></text>");
    auto* para = static_cast<element*>(e->children.last().get());
    EXPECT_EQ(para->tag_id(), unsigned(html::tag::TEXT));
    EXPECT_TRUE(para->state & element::STATE_IMPLIED);
    ASSERT_EQ(para->children.size(), 1);
    // The returned place lies in the paragraph's only child, so there is a node to type into.
    EXPECT_EQ(r.node.get(), para->children[0].get());
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(content(), before);
}

TEST_F(richtext_typing, backspace_runs_merge_into_one_step) {
    open("<p id=a>abcdef</p><p id=b>gh</p>");
    // Behind index 5, the last character: the three calls take f, e and d in turn.
    ed->select(*w, bookmark(text_of(u"a"), 5, true), bookmark());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ed->delete_backward(*w));
    EXPECT_EQ(dump(by_id(u"a")), "abc");
    EXPECT_EQ(ed->undo_stack.size(), 1);
    EXPECT_EQ(posted(), strings({"4/2", "4/6", "4/6"}));
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(dump(by_id(u"a")), "abcdef");

    // A caret move ends the run; Delete and Backspace never share one.
    open("<p id=a>abcdef</p>");
    ed->select(*w, bookmark(text_of(u"a"), 5, true), bookmark());
    ASSERT_TRUE(ed->delete_backward(*w));
    ASSERT_TRUE(ed->move_caret(*w, html::ADVANCE_LEFT, false));
    ASSERT_TRUE(ed->delete_backward(*w));
    EXPECT_EQ(ed->undo_stack.size(), 2);
    // Traced from "abcdef": Backspace takes f, the caret moves left past e, Backspace takes d,
    // Delete takes e, Backspace takes c, and "ab" is left. The caret never moves between the last
    // three deletions, yet each has its own step, because the direction changes each time.
    ASSERT_TRUE(ed->delete_forward(*w));
    ASSERT_TRUE(ed->delete_backward(*w));
    EXPECT_EQ(ed->undo_stack.size(), 4);
    EXPECT_EQ(dump(by_id(u"a")), "ab");
}

TEST_F(richtext_typing, backspace_at_a_paragraph_start_joins_it_to_the_one_before) {
    open("<p id=a>abc</p><p id=b>def</p>");
    ed->select(*w, at(u"b", 0), bookmark());
    ASSERT_TRUE(ed->delete_backward(*w));
    EXPECT_EQ(content(), "<p>abcdef</p>");
    // The caret stays at the seam, offset 3, where the second paragraph began.
    EXPECT_EQ(where(ed->caret), "abcdef:3");
    // Delete at the end of the first joins the same way.
    open("<p id=a>abc</p><p id=b>def</p>");
    // Behind "c" there is nothing left to delete in this paragraph, so Delete takes the paragraph
    // break.
    ed->select(*w, bookmark(text_of(u"a"), 2, true), bookmark());
    ASSERT_TRUE(ed->delete_forward(*w));
    EXPECT_EQ(content(), "<p>abcdef</p>");
}

TEST_F(richtext_typing, deletion_without_a_caret_in_the_editor_deletes_nothing) {
    open("<p id=a>abc</p>");
    ed->caret = ed->anchor = bookmark();
    EXPECT_FALSE(ed->delete_forward(*w));
    EXPECT_FALSE(ed->delete_backward(*w));
    EXPECT_FALSE(command(u"edit:delete-next"));
    EXPECT_EQ(content(), "<p>abc</p>");
    // Nothing lies before the first character.
    ed->select(*w, at(u"a", 0), bookmark());
    EXPECT_FALSE(ed->delete_backward(*w));
    EXPECT_EQ(content(), "<p>abc</p>");
    // A refused deletion must not leave an empty step behind, or the next undo would appear to do
    // nothing.
    EXPECT_TRUE(ed->undo_stack.is_empty());
}

TEST_F(richtext_typing, cells_are_not_deleted_and_a_range_across_cells_is_refused) {
    open("<table><tr><td id=c1>ab</td><td id=c2>cd</td></tr></table>");
    ed->select(*w, at(u"c2", 1), at(u"c1", 1));
    EXPECT_FALSE(ed->delete_forward(*w));
    // The refusal is signalled by a BEL character on standard output. Capturing starts after
    // delete_forward, so exactly the one BEL of delete_range_in is compared.
    testing::internal::CaptureStdout();
    tool::handle<action> a(new action(ed, tool::wchars(u"delete range")));
    const bookmark r = ed->delete_range_in(*w, a, at(u"c1", 1), at(u"c2", 1), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x07");
    EXPECT_FALSE(r.node);
    // An empty chain means that the action recorded no change, so there is nothing to undo.
    EXPECT_FALSE(a->chain);
    EXPECT_EQ(dump(by_id(u"c1")) + dump(by_id(u"c2")), "abcd");
}

TEST_F(richtext_typing, composition_shows_in_place_outside_the_undo_history) {
    open("<p id=a>xy</p>");
    ed->select(*w, at(u"a", 1), bookmark());
    html::event_key comp = ime(3, u"a b");
    ASSERT_TRUE(ed->on_ime_comp_string(*w, e, comp));
    // The tilde is how the markup prints U+00A0: a space in composed text is shown as a no-break
    // space. The caret is at 1 + 3 = 4, behind the composed text.
    EXPECT_EQ(dump(by_id(u"a")), "xa~by");
    EXPECT_EQ(where(ed->caret), "xa~by:4");
    EXPECT_TRUE(ed->undo_stack.is_empty());
    html::event_key at_start = ime(3, u"ab", 0);
    // A new composition string replaces the one before it instead of adding to it, and an empty
    // one takes it out and returns the caret to where composing began.
    ASSERT_TRUE(ed->on_ime_comp_string(*w, e, at_start));
    EXPECT_EQ(dump(by_id(u"a")), "xaby");
    EXPECT_EQ(where(ed->caret), "xaby:1");
    html::event_key cleared = ime(3, u"");
    ASSERT_TRUE(ed->on_ime_comp_string(*w, e, cleared));
    EXPECT_EQ(dump(by_id(u"a")), "xy");
    EXPECT_EQ(where(ed->caret), "xy:1");

    ASSERT_TRUE(ed->on_ime_comp_string(*w, e, comp));
    html::event_key result = ime(4, u"a b");
    ASSERT_TRUE(ed->on_ime_result_string(*w, e, result));
    // The result takes the place of the composed text, now with an ordinary space, and is the
    // first thing to enter the undo history. Undo therefore returns to "xy", with no trace of the
    // composition.
    EXPECT_EQ(dump(by_id(u"a")), "xa by");
    ASSERT_EQ(ed->undo_stack.size(), 1);
    EXPECT_EQ(utf8(ed->undo_stack[0]->caption.chars()), "insert text");
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(dump(by_id(u"a")), "xy");

    // Editors that take no input method ignore it.
    for (const char* atts : {" noime", " readonly"}) {
        SCOPED_TRACE(atts);
        open("<p id=a>xy</p>", atts);
        ed->select(*w, at(u"a", 1), bookmark());
        html::event_key k = ime(3, u"q");
        ed->on_ime_comp_string(*w, e, k);
        EXPECT_EQ(dump(by_id(u"a")), "xy");
    }
}

TEST_F(richtext_typing, a_placeholder_after_a_table_is_one_undo_step) {
    open("<table id=t><tr><td>x</td></tr></table>");
    const bookmark r = ed->insert_text_block_placholder(*w, by_id(u"t"), true);
    element* table = by_id(u"t");
    // Checked before the next line indexes the child behind the table. Positions are taken from
    // the table's own index because a blank text may stand before it.
    ASSERT_GT(e->children.size(), table->node_index() + 1);
    auto* p = static_cast<element*>(e->children[table->node_index() + 1].get());
    EXPECT_EQ(p->tag_id(), unsigned(html::tag::P));
    EXPECT_EQ(r.node.get(), p->first_node());
    EXPECT_EQ(posted(), strings({"4/7"}));
    ASSERT_TRUE(ed->undo(*w));
    // The table is the last child again.
    EXPECT_EQ(e->children.size(), table->node_index() + 1);
}

TEST_F(richtext_typing, word_deletion_needs_a_caret_move) {
    // A section gets no leading text before its first block: nothing lies before "one".
    open("<p id=a>one two</p>", "", "section");
    ed->select(*w, at(u"a", 0), bookmark());
    EXPECT_FALSE(command(u"edit:delete-word-prev"));
    EXPECT_EQ(content(), "<p>one two</p>");
    // Index 6 is the last character of "one two", so the caret is at the end of the text and the
    // word before it is "two".
    ed->select(*w, bookmark(text_of(u"a"), 6, true), bookmark());
    ed->select(*w, bookmark(text_of(u"a"), 6, true), bookmark());
    EXPECT_TRUE(command(u"edit:delete-word-prev"));
    // The space left at the end shows as U+00A0.
    EXPECT_EQ(content(), "<p>one~</p>");
}

} // namespace

namespace {

// Figures for the notes (a 1 MB document of 10,000 paragraphs); run with
// --gtest_also_run_disabled_tests.
TEST_F(richtext_typing, DISABLED_figures) {
    std::string content;
    const std::string words = "The quick brown fox jumps over the lazy dog while the editor keeps its undo history. ";
    for (int i = 0; i < 10000; ++i) content += "<p id=p" + std::to_string(i) + ">" + words + "</p>";
    open(content);
    using clock = std::chrono::steady_clock;
    // Microseconds since t0, divided by n. With a count of operations it gives microseconds for
    // each; the single operations below pass 1000 to get milliseconds, so 50,000 us prints as
    // 50.0.
    auto per = [](clock::time_point t0, int n) {
        return std::chrono::duration<double, std::micro>(clock::now() - t0).count() / n;
    };
    const int keys = 200;
    for (const char16_t* id : {u"p9999", u"p5000"}) {
        html::node* t = text_of(id);
        // The second character of the id picks the place: for p9999 the length is divided by 1,
        // for p5000 by 2. With 84 characters that is behind index 83, the end, or behind index 41,
        // the middle.
        ed->select(*w, bookmark(t, int(t->chars().length) / (id[1] == '9' ? 1 : 2) - 1, true), bookmark());
        const auto t0 = clock::now();
        for (int i = 0; i < keys; ++i) ed->insert_text(*w, tool::wchars(u"k"), bookmark());
        std::printf("keystroke at %s: %.0f us\n", id[1] == '9' ? "the end" : "the middle", per(t0, keys));
    }
    const auto t1 = clock::now();
    // The caret still stands behind the 200 characters typed last, in p5000, so these deletions
    // remove just those.
    for (int i = 0; i < keys; ++i) ed->delete_backward(*w);
    std::printf("merged backspace: %.0f us\n", per(t1, keys));
    // From inside the first paragraph to inside the last, so that the deletion also has to join
    // the two ends.
    ed->select(*w, at(u"p9999", 10), at(u"p0", 10));
    const auto t2 = clock::now();
    ASSERT_TRUE(ed->delete_forward(*w));
    std::printf("delete 10,000 paragraphs: %.1f ms\n", per(t2, 1000));
    const auto t3 = clock::now();
    ASSERT_TRUE(ed->undo(*w));
    std::printf("undo it: %.1f ms\n", per(t3, 1000));
    // A paragraph from the middle of the removed range can be found by its id again, so the undo
    // did bring the content back.
    EXPECT_TRUE(by_id(u"p5000"));
}

} // namespace

} // namespace richtext_typing_test
