// The plain text editor on a page shaped with real fonts: text loaded as
// lines and read back, typing, pasting and Enter making lines as undoable
// steps, the plain clipboard, the script interface and its text files.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "editor_page.h"
#include "html/behaviors/plaintext.h"
#include "html/dom/document_commands.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_class.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "sdk/eom_passport.h"
#include "sdk/ostrel.h"
#include "tool/environment.h"
#include "tool/function_value.h"

// The engine's global, declared outside this file's namespace.
extern int runtime_features;

namespace plaintext_test {

namespace {

using html::bookmark;
using html::element;
using html::behavior::plaintext_ctl;
using paint_test::strings;
using paint_test::utf8;

UINT64 plain_atom(const char* name) { return std::hash<std::string>()(name) | 1; }

struct plaintext : paint_test::editor_page<plaintext_ctl> {
    void open(const std::string& content, const std::string& atts = "", const std::string& style = "") {
        close();
        load("<style>#e { font: 16px 'DejaVu Sans Mono' }" + style + "</style><plaintext id=e" + atts + ">" +
                 content + "</plaintext>",
             400, 300);
        w->dispatch_behavior_events = true;
        // The stock style sheet attaches the editor once "plaintext" is registered.
        attach(nullptr, true);
        ed = dynamic_cast<plaintext_ctl*>(e->get_behavior(plaintext_ctl::PLAINTEXT_TYPE));
        if (!ed) {
            ed = new plaintext_ctl();
            ASSERT_TRUE(e->attach_behavior(*w, ed));
            w->commit_update(false);
            snapshot();
            posted();
        }
    }
    // Loads the text as the content, laid out, every slice of it made.
    void text(const char16_t* chars) {
        e->clear(w.get());
        ed->set_text(*w, *e, tool::wchars(chars), {}, {});
        w->commit_update(false);
        slices();
    }
    // Runs the slice timer as the window would until no line waits; the
    // number of slices.
    int slices() {
        int n = 0;
        while (ed->waiting() && n < 10000) {
            ed->on_timer(*w, e, plaintext_ctl::SLICE_TIMER, html::TIMER_INTERNAL);
            ++n;
        }
        return n;
    }
    // Each line's text; "-" for a line without a child.
    strings lines() {
        strings out;
        for (const tool::handle<html::node>& c : e->children) {
            if (!c->is_element()) continue;
            auto* line = static_cast<element*>(c.get());
            out.push_back(line->children.is_empty() ? "-" : utf8(line->first_node()->chars()));
        }
        return out;
    }
    // "line,offset" of a selection end as the script sees it.
    std::string where(const bookmark& b) {
        const tool::value v = ed->api_position(b);
        if (!v.is_array() || v.get_array()->items.size() != 2) return "none";
        return std::to_string(v.nth_element(0).get_int()) + "," + std::to_string(v.nth_element(1).get_int());
    }
    std::string content() {
        tool::array<char16_t> out;
        ed->get_text(*w, *e, out);
        return utf8(out.items());
    }
    html::node* line_node(int i) { return ed->line_text(i); }
    bookmark at(int line, int offset) { return bookmark(line_node(line), offset, false); }
    std::string file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(plaintext, text_is_cut_into_lines_and_read_back) {
    const std::u16string long_run(50000, u'x');
    static const struct {
        std::u16string in;
        strings lines;
        std::string out;
    } cases[] = {
        {u"", {""}, ""},
        {u"a", {"a"}, "a"},
        {u"a\n", {"a", ""}, "a\n"},
        // The first break sets the text's convention; the rest follow it.
        {u"a\r\nb\rc\nd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd"},
        {u"a\nb\r\nc", {"a", "b", "c"}, "a\nb\nc"},
        {u"a\rb", {"a", "b"}, "a\rb"},
        {u"\n\n", {"", "", ""}, "\n\n"},
        {u"\r\n\r\n", {"", "", ""}, "\r\n\r\n"},
    };
    open("");
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(tool::wchars(c.in.data(), c.in.size())));
        text(c.in.c_str());
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(content(), c.out);
        // What get_text gives loads back to the same lines.
        const std::string again = content();
        text(tool::ustring(tool::string(again.c_str()).chars()).c_str());
        EXPECT_EQ(lines(), c.lines);
        EXPECT_FALSE(ed->can_undo());
    }
    text(long_run.c_str());
    strings lengths;
    for (const std::string& l : lines()) lengths.push_back(std::to_string(l.size()));
    EXPECT_EQ(lengths, strings({"24000", "24000", "2000"}));
}

TEST_F(plaintext, attaching_loads_values_and_answers_the_editor_queries) {
    open("");
    EXPECT_EQ(ed->get_type(), 40);
    EXPECT_EQ(lines(), strings({""}));
    EXPECT_TRUE(e->is_empty());
    open("  \n ");
    EXPECT_EQ(lines(), strings({""}));
    open("", " value='a&#10;b'");
    EXPECT_EQ(lines(), strings({"a", "b"}));
    EXPECT_FALSE(e->is_empty());
    // Markup that is not lines has its text loaded as lines; the text that
    // layout puts before the lines of an editable DIV is not a line.
    close();
    load("<div id=e>a<b>b</b></div>", 400, 300);
    e = by_id(u"e");
    ed = new plaintext_ctl();
    ASSERT_TRUE(e->attach_behavior(*w, ed));
    w->commit_update(false);
    EXPECT_EQ(lines(), strings({"ab"}));
    EXPECT_EQ(ed->line_count(), 1);
    EXPECT_EQ(utf8(ed->api_get_content().chars()), "ab");
    ASSERT_NE(ed->line_text(0), nullptr);

    open("");
    text(u"\n");
    EXPECT_FALSE(e->is_empty()); // two empty lines
    e->clear(w.get());
    tool::array<char16_t> none;
    ed->get_text(*w, *e, none);
    EXPECT_EQ(none.size(), 0);

    tool::value v;
    text(u"p\nq");
    ASSERT_TRUE(ed->get_value(*w, e, v));
    EXPECT_EQ(utf8(v.get(u"").chars()), "p\nq");
    ASSERT_TRUE(ed->set_value(*w, e, tool::value()));
    EXPECT_EQ(lines(), strings({""}));

    static const struct {
        const char* atts;
        bool spell;
    } spelling[] = {{"", false}, {" spellcheck", true}, {" spellcheck=yes", true}, {" spellcheck=off", false},
                    {" spellcheck=no", false}, {" spellcheck=false", false}};
    for (const auto& s : spelling) {
        open("", s.atts);
        EXPECT_EQ(ed->can_spell_check(*w), s.spell) << s.atts;
    }
}

TEST_F(plaintext, offsets_map_the_selection_both_ways) {
    open("");
    text(u"a\nbc");
    ed->select(*w, bookmark(line_node(1), 1, true), bookmark(line_node(0), 0, false));
    tool::array<char16_t> out;
    tool::t_value<int> anchor_at, caret_at;
    ed->get_text(*w, *e, out, anchor_at, caret_at);
    EXPECT_EQ(caret_at.val(), 4);
    EXPECT_EQ(anchor_at.val(), 0);

    // getContent then setContent keeps a caret at a line's end at that end.
    ed->select(*w, bookmark(line_node(1), 1, true), bookmark(line_node(1), 1, true));
    tool::value got, done;
    ASSERT_TRUE(ed->on_x_method_call(*w, e, tool::chars("getContent"), nullptr, 0, got));
    tool::value args[3] = {got.nth_element(0), got.nth_element(1), got.nth_element(2)};
    e->clear(w.get());
    ASSERT_TRUE(ed->on_x_method_call(*w, e, tool::chars("setContent"), args, 3, done));
    EXPECT_EQ(lines(), strings({"a", "bc"}));
    out.clear();
    tool::t_value<int> a2, c2;
    ed->get_text(*w, *e, out, a2, c2);
    EXPECT_EQ(c2.val(), 4);
    EXPECT_EQ(a2.val(), 4);
    // Typing goes in at the end of the line.
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"!"), bookmark()));
    EXPECT_EQ(lines(), strings({"a", "bc!"}));
}

TEST_F(plaintext, typing_merges_and_text_with_breaks_becomes_lines) {
    open("");
    text(u"abcd");
    ed->select(*w, at(0, 2), bookmark());
    for (const char16_t* c : {u"x", u"y", u"z"}) ASSERT_TRUE(ed->insert_text(*w, tool::wchars(c), bookmark()));
    EXPECT_EQ(lines(), strings({"abxyzcd"}));
    EXPECT_EQ(ed->undo_stack.size(), 1);
    EXPECT_EQ(posted(), strings({"4/0", "4/5", "4/5"}));
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(lines(), strings({"abcd"}));

    static const struct {
        const char16_t* chars;
        int line, offset;
        strings out;
    } pastes[] = {
        {u"x\ny\nz", 0, 2, {"abx", "y", "zcd"}},
        {u"x\n", 0, 4, {"abcdx", ""}},
        {u"\ny", 0, 0, {"", "yabcd"}},
        {u"one\r\ntwo\rthree", 0, 4, {"abcdone", "two", "three"}},
    };
    for (const auto& p : pastes) {
        SCOPED_TRACE(utf8(tool::wchars(p.chars)));
        text(u"abcd");
        posted();
        ed->select(*w, at(p.line, p.offset), bookmark());
        ASSERT_TRUE(ed->insert_text(*w, tool::wchars(p.chars), bookmark()));
        EXPECT_EQ(lines(), p.out);
        EXPECT_EQ(ed->undo_stack.size(), 1);
        EXPECT_EQ(posted(), strings({"4/1"}));
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(lines(), strings({"abcd"}));
        ASSERT_TRUE(ed->redo(*w));
        EXPECT_EQ(lines(), p.out);
    }
    // A trailing break leaves an empty line that holds an empty text.
    text(u"ab");
    ed->select(*w, bookmark(line_node(0), 1, true), bookmark());
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"c\n"), bookmark()));
    ASSERT_NE(line_node(1), nullptr);
    EXPECT_EQ(line_node(1)->chars().length, 0u);

    // Over a selection across two lines the text replaces it.
    text(u"abc\ndef");
    ed->select(*w, at(1, 1), at(0, 1));
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"X"), bookmark()));
    EXPECT_EQ(lines(), strings({"aXef"}));
}

TEST_F(plaintext, enter_makes_lines) {
    static const struct {
        int line, offset;
        bool after;
        strings out;
        int caret_line;
    } cases[] = {
        // At a line's end a childless line goes after it (layout gives the
        // empty editable line an empty text); at its start one goes before
        // it and the caret stays on the line's text.
        {0, 1, true, {"ab", "", "cd"}, 1},
        {0, 0, false, {"", "ab", "cd"}, 1},
        {0, 1, false, {"a", "b", "cd"}, 1},  // in the middle: split
    };
    open("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        text(u"ab\ncd");
        ed->select(*w, bookmark(line_node(c.line), c.offset, c.after), bookmark());
        ASSERT_TRUE(command(u"edit:insert-break"));
        EXPECT_EQ(lines(), c.out);
        EXPECT_EQ(where(ed->caret_position()), std::to_string(c.caret_line) + ",0");
        EXPECT_EQ(ed->undo_stack.size(), 1);
        ASSERT_TRUE(ed->undo(*w));
        EXPECT_EQ(lines(), strings({"ab", "cd"}));
    }
    // Typing into a line Enter made gives it its text.
    text(u"ab");
    ed->select(*w, bookmark(line_node(0), 1, true), bookmark());
    ASSERT_TRUE(command(u"edit:insert-break"));
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"q"), bookmark()));
    EXPECT_EQ(lines(), strings({"ab", "q"}));
    // Across two lines: removed, then broken.
    text(u"abc\ndef");
    ed->select(*w, at(1, 2), at(0, 1));
    ASSERT_TRUE(command(u"edit:insert-break"));
    EXPECT_EQ(lines(), strings({"a", "f"}));
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(lines(), strings({"abc", "def"}));
}

TEST_F(plaintext, tab_indent_and_the_plain_clipboard) {
    open("");
    text(u"ab\ncd\nef");
    w->set_focus(e, 0, false);
    ed->select(*w, at(0, 1), bookmark());
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"\t"), bookmark()));
    EXPECT_EQ(lines()[0], "a\tb");
    command(u"format:indent");
    EXPECT_EQ(lines(), strings({"a\tb", "cd", "ef"}));

    html::clipboard::set_text(tool::wchars(u"before"));
    EXPECT_FALSE(ed->copy(*w));
    tool::ustring s;
    html::clipboard::get(s);
    EXPECT_EQ(utf8(s.chars()), "before");
    ed->select(*w, at(2, 1), at(0, 2));
    ASSERT_TRUE(ed->copy(*w));
    html::clipboard::get(s);
    EXPECT_EQ(utf8(s.chars()).substr(0, 1), "b");
    tool::array<unsigned char> html_bytes;
    tool::string url;
    EXPECT_FALSE(html::clipboard::get_html(html_bytes, url));

    // Only HTML (or an image) on the clipboard: nothing to paste.
    html::clipboard::empty();
    html::clipboard::_set_html(tool::chars("<b>x</b>"));
    EXPECT_FALSE(ed->can_paste(*w));
    html::clipboard::set_text(tool::wchars(u"1\n2"));
    ASSERT_TRUE(ed->can_paste(*w));
    ed->select(*w, at(1, 0), bookmark());
    ASSERT_TRUE(command(u"edit:paste"));
    EXPECT_EQ(lines(), strings({"a\tb", "1", "2cd", "ef"}));
}

TEST_F(plaintext, script_lines_content_and_selection) {
    open("");
    text(u"a\nb\nc");
    EXPECT_EQ(utf8(ed->api_get_content().chars()), "a\nb\nc");
    EXPECT_EQ(ed->line_count(), 3);

    ASSERT_TRUE(ed->api_set_content(tool::value(tool::ustring(u"x\n"))));
    EXPECT_EQ(lines(), strings({"x", ""}));
    tool::value pair[2] = {tool::value(tool::ustring(u"x")), tool::value(tool::ustring(u"y"))};
    ASSERT_TRUE(ed->api_set_content(tool::value::make_array(tool::slice<tool::value>(pair, 2))));
    EXPECT_EQ(lines(), strings({"x", "y"}));
    EXPECT_FALSE(ed->api_set_content(tool::value(5)));
    EXPECT_EQ(ed->line_count(), 0);

    text(u"a\nb\nc");
    ASSERT_TRUE(ed->api_remove_line(0, 0));
    EXPECT_EQ(lines(), strings({"b", "c"}));
    ASSERT_TRUE(ed->api_append_line(tool::value(tool::ustring(u"a\nb"))));
    EXPECT_EQ(lines(), strings({"b", "c", "a\nb"}));
    ASSERT_TRUE(ed->api_insert_line(1, tool::value::make_array(tool::slice<tool::value>(pair, 2))));
    EXPECT_EQ(lines(), strings({"b", "x", "y", "c", "a\nb"}));
    ASSERT_TRUE(ed->api_remove_line(1, 2));
    EXPECT_EQ(lines(), strings({"b", "c", "a\nb"}));
    EXPECT_FALSE(ed->api_insert_line(0, tool::value(3)));

    EXPECT_FALSE(ed->api_select_range(3, 0, 0, 0));
    ASSERT_TRUE(ed->api_select_range(0, 0, 1, 99));
    EXPECT_EQ(where(ed->anchor_position()), "0,0");
    EXPECT_EQ(where(ed->caret_position()), "1,1");
    EXPECT_EQ(utf8(ed->api_selection_text().chars()), "b\nc");
    ASSERT_TRUE(ed->api_select_all());
    EXPECT_EQ(where(ed->caret_position()), "0,0");

    // Indexed lines: reading past the end gives nothing, writing there is refused.
    const OSTREL_API* saved = html::view::plugin_api;
    OSTREL_API table{};
    table.OstrelAtomValue_api = &plain_atom;
    html::view::plugin_api = &table;
    eom_passport_t* p = ed->asset_get_passport();
    html::view::plugin_api = saved;
    ASSERT_NE(p, nullptr);
    {
        tool::value key(3), out, in(tool::ustring(u"z"));
        EXPECT_FALSE(p->item_getter(ed, reinterpret_cast<const VALUE*>(&key), reinterpret_cast<VALUE*>(&out)));
        EXPECT_FALSE(p->item_setter(ed, reinterpret_cast<const VALUE*>(&key), reinterpret_cast<const VALUE*>(&in)));
        key = tool::value(1.7);
        ASSERT_TRUE(p->item_getter(ed, reinterpret_cast<const VALUE*>(&key), reinterpret_cast<VALUE*>(&out)));
        EXPECT_EQ(utf8(out.get(u"").chars()), "c");
        ASSERT_TRUE(p->item_setter(ed, reinterpret_cast<const VALUE*>(&key), reinterpret_cast<const VALUE*>(&in)));
        EXPECT_EQ(lines(), strings({"b", "z", "a\nb"}));
        // Iteration stops at the first line without a text.
        text(u"p\nq");
        e->append(tool::handle<html::node>(new element(html::tag::TEXT)), nullptr);
        e->append(tool::handle<html::node>(new element(html::tag::TEXT)), nullptr);
        e->children.last()->set_chars(tool::wchars(u"r"), nullptr);
        strings seen;
        tool::value state(0);
        while (p->next(ed, &state, reinterpret_cast<VALUE*>(&out))) seen.push_back(utf8(out.get(u"").chars()));
        EXPECT_EQ(seen, strings({"p", "q"}));
    }

    // Line changes outside the history drop it: undo has nothing to replay.
    text(u"ab");
    ed->select(*w, at(0, 1), bookmark());
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"x"), bookmark()));
    ASSERT_TRUE(ed->api_insert_line(0, tool::value(tool::ustring(u"top"))));
    const html::command_state undo = html::query_command(*w, e, e, tool::wchars(u"edit:undo"), tool::value());
    EXPECT_EQ(undo.value.get_int(), 2);
    EXPECT_EQ(lines(), strings({"top", "axb"}));
}

// Numbered lines, each ended by `ending`; after line `long_at` a run longer
// than a line may be.
std::u16string numbered_lines(int n, const char16_t* ending, int long_at = -1) {
    std::u16string big;
    for (int i = 0; i < n; ++i) {
        for (char c : std::to_string(i)) big += char16_t(c);
        (big += u" lorem ipsum") += ending;
        if (i == long_at) (big += std::u16string(plaintext_ctl::MAX_LINE + 10, u'x')) += ending;
    }
    return big;
}

// A large text: the first screen's lines at once, the rest made in slices.
// Until then what reads the whole text answers from the waiting text, with
// the same lines a text made whole gives (a run cut at MAX_LINE, its own
// line break, the empty last line), and what needs the lines makes them.
TEST_F(plaintext, a_large_text_shows_its_first_lines_and_makes_the_rest_in_slices) {
    open("", "", "#e { height: 200px }");
    const std::u16string big = numbered_lines(1500, u"\r\n", 1000);
    // What the text gives made whole at once (offsets given: all lines).
    e->clear(w.get());
    ed->set_text(*w, *e, tool::wchars(big.data(), big.size()), 0, 0);
    ASSERT_FALSE(ed->waiting());
    const strings whole = lines();
    ASSERT_EQ(whole.size(), 1503u);
    EXPECT_TRUE(whole[1001] == std::string(plaintext_ctl::MAX_LINE, 'x'));
    EXPECT_EQ(whole[1002], "xxxxxxxxxx");
    EXPECT_EQ(whole.back(), "");
    const std::string whole_text = content();

    const std::string path = ::testing::TempDir() + "/plaintext-sliced.txt";
    const int features = runtime_features;
    runtime_features = 1;
    const tool::ustring big_value(tool::wchars(big.data(), big.size()));
    ASSERT_TRUE(ed->api_set_content(tool::value(big_value)));
    w->commit_update(false);
    ASSERT_TRUE(ed->waiting());
    EXPECT_EQ(lines().size(), size_t(plaintext_ctl::FIRST_LINES));
    // Read from the waiting text: content, value, line count, emptiness, a file.
    // (EXPECT_TRUE: a failure would print the whole text.)
    EXPECT_TRUE(utf8(ed->api_get_content().chars()) == whole_text);
    EXPECT_TRUE(content() == whole_text);
    tool::value value;
    ASSERT_TRUE(ed->get_value(*w, e, value));
    EXPECT_TRUE(utf8(value.get(u"").chars()) == whole_text);
    EXPECT_EQ(ed->line_count(), 1503);
    EXPECT_FALSE(ed->is_empty());
    ASSERT_TRUE(ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false).get_bool());
    EXPECT_TRUE(file(path) == whole_text);
    EXPECT_TRUE(ed->waiting());
    // A slice is no change of the user's.
    ed->on_timer(*w, e, plaintext_ctl::SLICE_TIMER, html::TIMER_INTERNAL);
    EXPECT_TRUE(ed->waiting());
    EXPECT_FALSE(ed->is_modified());
    EXPECT_FALSE(ed->can_undo());

    // Typed into a line made while others wait: the slices keep the edit
    // and undo, and each slice lays out only what it made.
    ed->select(*w, at(0, 0), bookmark());
    ASSERT_TRUE(ed->insert_text(*w, tool::wchars(u"k"), bookmark()));
    const int made = int(lines().size());
    EXPECT_GE(slices(), 1);
    EXPECT_GT(int(lines().size()), made);
    strings edited = whole;
    edited[0] = "k" + edited[0];
    EXPECT_TRUE(lines() == edited);
    EXPECT_EQ(ed->line_count(), 1503);
    ASSERT_TRUE(command(u"edit:undo"));
    EXPECT_TRUE(lines() == whole);
    EXPECT_TRUE(content() == whole_text);

    // What needs the lines makes them all at once.
    const std::function<void()> needs_lines[] = {
        [&] { ed->api_select_range(1400, 1, 1400, 2); },
        [&] { ed->api_select_all(); },
        [&] { w->set_focus(e, 0, false), w->on_key(0, html::KEY_END, html::ALT_CONTROL, 0); },
        [&] { e->w3_scroll_size(*w); },
        [&] { ed->api_append_line(tool::value(tool::ustring(u"z"))); },
        [&] { tool::ustring t; ed->get_text(*w, *e, t); },
        [&] { e->get_node_text(); },
    };
    for (size_t i = 0; i < std::size(needs_lines); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ed->api_set_content(tool::value(big_value)));
        ASSERT_TRUE(ed->waiting());
        needs_lines[i]();
        EXPECT_FALSE(ed->waiting());
        EXPECT_GE(lines().size(), whole.size());
    }
    ASSERT_TRUE(ed->api_set_content(tool::value(big_value)));
    e->w3_scroll_size(*w);
    ed->api_select_range(1400, 1, 1400, 2);
    EXPECT_EQ(where(ed->caret_position()), "1400,2");

    // Replaced while lines wait: the waiting text goes with the old content.
    const std::function<void()> replaces[] = {
        [&] { ed->api_set_content(tool::value(tool::ustring(u"new"))); },
        [&] { ed->set_value(*w, e, tool::value(tool::ustring(u"new"))); },
        [&] { e->clear(w.get()), e->append(tool::handle<html::node>(new element(html::tag::TEXT)), w.get()); },
    };
    for (size_t i = 0; i < std::size(replaces); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ed->api_set_content(tool::value(big_value)));
        replaces[i]();
        slices();
        EXPECT_LE(lines().size(), 1u);
        EXPECT_LE(ed->line_count(), 1);
    }
    runtime_features = features;
    std::remove(path.c_str());
}

// With line numbers a large text opens as one without: the first lines
// laid out at once, the rest in slices, alike lines sharing their style.
// Every tenth number is dark and the last line takes the room below it, as
// when the text is made whole (while lines wait, the last one made is
// incomplete and takes none).
TEST_F(plaintext, line_numbers_open_a_large_text_in_slices) {
    open("", " linenumbers", "#e { height: 200px }");
    const std::u16string big = numbered_lines(6000, u"\n");
    ASSERT_TRUE(ed->api_set_content(tool::value(tool::ustring(tool::wchars(big.data(), big.size())))));
    w->commit_update(false);
    ASSERT_TRUE(ed->waiting());
    auto line = [&](int i) { return static_cast<element*>(e->children[i].get()); };
    const int first = int(lines().size());
    EXPECT_EQ(first, int(plaintext_ctl::FIRST_LINES));
    snapshot();
    EXPECT_TRUE(line(0)->is_layout_valid());
    EXPECT_GT(line(0)->layout->height, 0);
    ed->on_timer(*w, e, plaintext_ctl::SLICE_TIMER, html::TIMER_INTERNAL);
    w->commit_update(false);
    EXPECT_TRUE(ed->waiting()) << "one slice made it all";
    EXPECT_TRUE(line(int(lines().size()) - 1)->get_state().bits & element::STATE_INCOMPLETE);
    // The lines differ only by their place: they share a few styles, not
    // a cascade each.
    const uint64_t cascades = element::cascades_run();
    slices();
    w->commit_update(false);
    EXPECT_LT(element::cascades_run() - cascades, 600u);
    ASSERT_EQ(ed->line_count(), 6001);
    ASSERT_EQ(int(lines().size()), 6001);
    for (int i : {0, 8, 9, 10, 19, first - 1, first, 5998, 5999, 6000}) {
        SCOPED_TRACE(i);
        const html::style& st = *line(i)->get_style(*w);
        EXPECT_EQ(line(i)->element_index_in_parent() + 1, i + 1) << "its number";
        EXPECT_EQ(st.list_marker_color.to_argb() & 0xFFFFFF, (i + 1) % 10 ? 0xAAAAAAu : 0u);
        EXPECT_EQ(st.padding[html::SIDE_BOTTOM].is_flex(), i == 6000);
        EXPECT_FALSE(line(i)->state & element::STATE_INCOMPLETE);
    }
}

// Both stock sets flow the lines vertically, and a slice of a large text
// lays out only the lines it adds: a line placed before it is not placed
// again (a mark put in its place stays). Made whole, the lines stand one
// under another.
TEST_F(plaintext, both_sets_flow_vertically_and_a_slice_lays_out_only_its_lines) {
    const std::u16string big = numbered_lines(6000, u"\n");
    for (const char* atts : {"", " linenumbers"}) {
        SCOPED_TRACE(atts);
        open("", atts, "#e { height: 200px }");
        ASSERT_TRUE(ed->api_set_content(tool::value(tool::ustring(tool::wchars(big.data(), big.size())))));
        w->commit_update(false);
        EXPECT_EQ(e->kind->kind(), html::LAYOUT_VERTICAL);
        auto line = [&](int i) { return static_cast<element*>(e->children[i].get()); };
        auto check_placed_in_order = [&] {
            ASSERT_EQ(lines().size(), 6001u);
            EXPECT_EQ(e->kind->kind(), html::LAYOUT_VERTICAL);
            for (int i : {0, 299, 300, 1000, 5998, 5999}) EXPECT_LT(line(i)->layout->y, line(i + 1)->layout->y) << i;
        };
        ed->on_timer(*w, e, plaintext_ctl::SLICE_TIMER, html::TIMER_INTERNAL);
        ASSERT_TRUE(ed->waiting());
        element* early = line(int(plaintext_ctl::FIRST_LINES) + 10);
        const int y = early->layout->y, mark = y + 12345;
        early->layout->y = mark;
        const size_t before = lines().size();
        ed->on_timer(*w, e, plaintext_ctl::SLICE_TIMER, html::TIMER_INTERNAL);
        w->commit_update(false);
        ASSERT_GT(lines().size(), before);
        EXPECT_EQ(early->layout->y, mark);
        early->layout->y = y;
        slices();
        w->commit_update(false);
        check_placed_in_order();
        // The waiting lines made at once (a script read the lines, or the
        // slices took too long) are placed too.
        open("", atts, "#e { height: 200px }");
        ASSERT_TRUE(ed->api_set_content(tool::value(tool::ustring(tool::wchars(big.data(), big.size())))));
        w->commit_update(false);
        ed->on_timer(*w, e, plaintext_ctl::SLICE_TIMER, html::TIMER_INTERNAL);
        ASSERT_TRUE(ed->waiting());
        ASSERT_TRUE(ed->complete_content(*w, e));
        w->commit_update(false);
        // The update leaves the document's layout to the paint, which
        // measures it.
        w->doc()->measure(*w, w->client_size);
        check_placed_in_order();
    }
}


// A file keeps the line break it came with: saving rewrites no line of an LF
// file nor of a CR LF one; a new document uses LF.
// Ctrl+End in a long text, then a short content: the view must not stay
// scrolled past the new text's end (a blank editor).
TEST_F(plaintext, a_shorter_text_brings_the_scroll_position_within_it) {
    // The editor fills what its parent's flow leaves it, as an application lays it out.
    open("", "", "html, body { margin: 0; height: 100% } body { flow: vertical } #e { height: * }");
    std::u16string many;
    for (int i = 0; i < 400; ++i) many += u"line\n";
    text(many.c_str());
    w->set_focus(e, 0, false);
    ASSERT_TRUE(w->on_key(0, html::KEY_END, html::ALT_CONTROL, 0));
    w->commit_update(false);
    const int scrolled = e->scroll_pos().y;
    EXPECT_GT(scrolled, 1000);
    const auto range = [&] { return std::max(0, e->content_dim().y - e->client_rect(*w).height()); };
    EXPECT_LE(scrolled, range() + 1);
    static const char16_t* const shorter[] = {u"alpha\nbeta\ngamma\n", u""};
    for (const char16_t* t : shorter) {
        text(many.c_str());
        ASSERT_TRUE(w->on_key(0, html::KEY_END, html::ALT_CONTROL, 0));
        w->commit_update(false);
        ASSERT_TRUE(ed->api_set_content(tool::value(tool::ustring(t))));
        w->commit_update(false);
        snapshot();
        EXPECT_EQ(e->scroll_pos().y, 0) << utf8(tool::wchars(t, std::char_traits<char16_t>::length(t)));
    }
    // Longer than the view but shorter than the offset: its last line at the bottom.
    text(many.c_str());
    ASSERT_TRUE(w->on_key(0, html::KEY_END, html::ALT_CONTROL, 0));
    w->commit_update(false);
    ASSERT_TRUE(ed->api_set_content(tool::value(tool::ustring(many.substr(0, 100 * 5).c_str()))));
    w->commit_update(false);
    snapshot();
    EXPECT_GT(e->scroll_pos().y, 0);
    EXPECT_LE(e->scroll_pos().y, range() + 1);
}

TEST_F(plaintext, files_are_utf8_lines_with_their_own_line_break_between) {
    open("");
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/plaintext-saved.txt";
    text(u"a");
    ed->select(*w, bookmark(line_node(0), 0, true), bookmark());
    ASSERT_TRUE(command(u"edit:insert-break"));
    ed->api_append_line(tool::value(tool::ustring(u"b\u00e9")));
    EXPECT_EQ(lines(), strings({"a", "", "b\xC3\xA9"}));
    const int features = runtime_features;
    runtime_features = 0;
    const tool::value off = ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false);
    EXPECT_EQ(utf8(off.get(u"").chars()), "file I/O is disabled");
    EXPECT_FALSE(std::ifstream(path).good());
    runtime_features = 1;
    // A document from the network saves nothing, whatever the host allows.
    const tool::string own_url = w->doc()->url;
    w->doc()->set_url(tool::string("http://127.0.0.1:8080/page.htm"));
    const tool::value remote = ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false);
    EXPECT_EQ(utf8(remote.get(u"").chars()), "file I/O is disabled");
    EXPECT_FALSE(std::ifstream(path).good());
    w->doc()->set_url(own_url);
    // No name is refused: it would name the page itself.
    const tool::value unnamed = ed->api_save(tool::ustring(), false);
    EXPECT_EQ(utf8(unnamed.get(u"").chars()), "no file to save to: give a path or a file URL as text");
    EXPECT_TRUE(ed->is_modified());
    ASSERT_TRUE(ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false).get_bool());
    EXPECT_EQ(file(path), "a\n\nb\xC3\xA9");
    EXPECT_FALSE(ed->is_modified());
    for (const char* kept : {"x\r\ny\r\n", "x\ny\n"}) {
        {
            std::ofstream f(path, std::ios::binary);
            f << kept;
        }
        text(u"other");
        ASSERT_TRUE(ed->api_load(tool::ustring(tool::string(("file://" + path).c_str()).chars())));
        for (int i = 0; i < 50 && ed->pending_request; ++i) w->run_idle();
        EXPECT_EQ(lines(), strings({"x", "y", ""}));
        ASSERT_TRUE(ed->api_append_line(tool::value(tool::ustring(u"z"))));
        ASSERT_TRUE(ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false).get_bool());
        EXPECT_EQ(file(path), std::string(kept) + (kept[1] == '\r' ? "\r\nz" : "\nz"));
    }
    tool::value none;
    ASSERT_TRUE(ed->on_x_method_call(*w, e, tool::chars("emptyDocument"), nullptr, 0, none));
    ASSERT_TRUE(ed->api_append_line(tool::value(tool::ustring(u"n"))));
    EXPECT_EQ(utf8(ed->api_get_content().chars()), "\nn");
    text(u"a\r\n\r\nb\u00e9");
    ASSERT_TRUE(ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false).get_bool());

    // Loading the file gives the same lines, every one with its text.
    text(u"other");
    ASSERT_TRUE(ed->api_load(tool::ustring(tool::string(("file://" + path).c_str()).chars())));
    for (int i = 0; i < 50 && ed->pending_request; ++i) w->run_idle();
    EXPECT_EQ(lines(), strings({"a", "", "b\xC3\xA9"}));
    EXPECT_EQ(ed->line_count(), 3);

    tool::value arg(tool::ustring(u"/nonexistent-folder/x.txt")), result;
    ASSERT_TRUE(ed->on_x_method_call(*w, e, tool::chars("saveDocument"), &arg, 1, result));
    EXPECT_EQ(utf8(result.get(u"").chars()), "failed to save document");
    runtime_features = features;
    std::remove(path.c_str());
}

} // namespace

namespace {

// Figures: a keystroke in a 100,000-line document, loading and saving 10 MB,
// reading a line by index. Run with --gtest_also_run_disabled_tests.
TEST_F(plaintext, DISABLED_figures) {
    using clock = std::chrono::steady_clock;
    auto ms_since = [](clock::time_point t) {
        return std::chrono::duration<double, std::milli>(clock::now() - t).count();
    };
    open("");
    std::u16string doc;
    for (int i = 0; i < 100000; ++i) {
        doc += u"line ";
        for (char c : std::to_string(i)) doc += char16_t(c);
        doc += u" of a long document\n";
    }
    text(doc.c_str());
    ed->select(*w, bookmark(line_node(50000), 3, false), bookmark());
    // The first edit lays out every line that the load left unshaped.
    auto t0 = clock::now();
    ed->insert_text(*w, tool::wchars(u"k"), bookmark());
    std::printf("first keystroke (lays the lines out): %.0f ms\n", ms_since(t0));
    const int keys = getenv("PLAINTEXT_KEYS") ? atoi(getenv("PLAINTEXT_KEYS")) : 200;
    auto t = clock::now();
    for (int i = 0; i < keys; ++i) ed->insert_text(*w, tool::wchars(u"k"), bookmark());
    std::printf("keystroke in 100,000 lines: %.0f us\n", ms_since(t) * 1000 / keys);

    // About 10 MB of text: 125,000 lines of 80 units.
    std::u16string big;
    const std::u16string row(78, u'x');
    for (int i = 0; i < 125000; ++i) big += row + u"\r\n";
    t = clock::now();
    e->clear(w.get());
    ed->set_text(*w, *e, tool::wchars(big.data(), big.size()), {}, {});
    w->commit_update(false);
    std::printf("load %zu units: %.0f ms\n", big.size(), ms_since(t));
    const std::string path = ::testing::TempDir() + "/plaintext-figures.txt";
    const int features = runtime_features;
    runtime_features = 1;
    t = clock::now();
    const tool::value saved = ed->api_save(tool::ustring(tool::string(path.c_str()).chars()), false);
    std::printf("save: %.0f ms\n", ms_since(t));
    runtime_features = features;
    ASSERT_TRUE(saved.type() == tool::value::T_BOOL && saved.get_bool());
    EXPECT_EQ(file(path).size(), big.size()); // the last, empty line follows a CR LF
    std::remove(path.c_str());

    constexpr int reads = 100000;
    size_t total = 0;
    t = clock::now();
    for (int i = 0; i < reads; ++i) {
        // What the script's item getter does: the line's text node, then a string value.
        const tool::value line(tool::ustring(ed->line_text((i * 7919) % 125000)->chars()));
        total += line.get_chars().length;
    }
    std::printf("getLine: %.3f us (%zu)\n", ms_since(t) * 1000 / reads, total);
}

} // namespace

} // namespace plaintext_test
