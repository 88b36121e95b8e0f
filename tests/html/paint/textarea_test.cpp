// The "textarea" behavior on a page shaped with real fonts: its content
// model, filter and length limit, typing and deleting with their
// notifications, caret keys, mouse selection, the caret blink, auto size and
// caret colours. Keys and mouse go through the headless view's input entries.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "html/behaviors/families.h"
#include "html/behaviors/textarea.h"
#include "html/css/style.h"
#include "html/dom/document_commands.h"
#include "html/dom/text.h"
#include "html/view/clipboard.h"
#include "gool/name.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"
#include "page_fixture.h"
#include "tool/utf8.h"

namespace {

using html::element;
using html::pointi;
using html::behavior::textarea_ctl;

// "changing" and "input" as the root hears them: "3/0:x" (code, reason,
// data), "4/2". Optionally answers "changing" with replacement text.
struct listener : html::ctl {
    std::vector<std::string>& log;
    tool::ustring replacement;
    explicit listener(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        if (e.is_sinking() || (code != 3 && code != 4)) return false;
        std::string s = std::to_string(code) + "/" + std::to_string(e.reason());
        if (e.data.is_string()) s += ":" + std::string(tool::string(tool::utf8(e.data.get_chars())).c_str());
        log.push_back(s);
        if (code != 3 || !replacement.length()) return false;
        e.data = tool::value(replacement);
        return true;
    }
};

struct messages : html::view_debug_output {
    std::vector<std::string> lines;
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        lines.push_back(std::to_string(subsystem) + ":" + std::to_string(severity) + " " + tool::string(text).c_str());
    }
};

struct textarea : paint_test::page {
    std::vector<std::string> log;
    listener* heard = nullptr;
    element* t = nullptr;
    textarea_ctl* ctl = nullptr;

    static void SetUpTestSuite() { html::behavior::init_edits(); }
    // Posted events still due reach the log before it goes.
    void TearDown() override { w->stop(); }

    void open(const std::string& attrs, const std::string& text, const std::string& css = "") {
        w->dispatch_behavior_events = true;
        w->fake_mouse = false;
        load("<style>#t { behavior: textarea; white-space: pre-wrap; font: 16px 'DejaVu Sans'; width: 300px;"
             " height: 120px; overflow-y: auto; padding: 0; border: none } " + css + "</style>"
             "<div id=t " + attrs + ">" + text + "</div>",
             400, 200);
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        heard = new listener(log);
        w->doc()->attach_behavior(*w, heard);
        t = by_id(u"t");
        ASSERT_TRUE(t && t->behavior);
        ctl = dynamic_cast<textarea_ctl*>(t->behavior.get());
        ASSERT_TRUE(ctl);
    }
    void focus() { w->set_focus(t, 1, false); }
    std::string value() { return tool::string(tool::utf8(ctl->chars())).c_str(); }
    // Delivers what was posted; answers the log and clears it.
    std::vector<std::string> events() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    bool type(const std::u16string& s) {
        bool all = true;
        for (char16_t c : s) all &= w->on_key(2, c, 0, 0);
        return all;
    }
    bool key(int k, unsigned alts = 0) { return w->on_key(0, k, alts, 0); }
    // Where the caret stands: "offset" plus "+" when after, or "none".
    std::string caret() {
        if (!ctl->caret.valid()) return "none";
        return std::to_string(ctl->caret.caret_index());
    }
    std::string selection() { return std::to_string(ctl->selection_start()) + "-" + std::to_string(ctl->selection_end()); }
    // The view point in the middle of the character at the offset.
    pointi at_char(int offset) {
        html::bookmark a(ctl->text_node(), offset, false), b(ctl->text_node(), offset, true);
        const html::recti ra = a.get_caret_rect(*w), rb = b.get_caret_rect(*w);
        return {(ra.s.x + rb.s.x) / 2, (ra.s.y + ra.e.y) / 2};
    }
    // Just right of the caret bar before the character at the offset.
    pointi just_before(int offset) {
        const html::recti r = html::bookmark(ctl->text_node(), offset, false).get_caret_rect(*w);
        return {r.s.x + 1, (r.s.y + r.e.y) / 2};
    }
    void select(int a, int b) { ctl->select(*w, a, b); }
    // The state a command query answers: 0 enabled, 2 disabled, -1 not handled.
    int state(const char16_t* name) {
        const html::command_state s = html::query_command(*w, t, t, tool::wchars(name), tool::value());
        return s.handled ? s.value.get_int(-1) : -1;
    }
    bool run(const char16_t* name, const tool::value& data = tool::value()) {
        return html::exec_command(*w, t, t, tool::wchars(name), data);
    }
    static std::string clipboard_text() {
        tool::ustring s;
        if (!html::clipboard::get(s)) return "<none>";
        return tool::string(tool::utf8(s.chars())).c_str();
    }
    std::string beeps(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(textarea, attaches_only_on_preformatted_white_space_and_flattens_the_content) {
    tool::handle<messages> out(new messages());
    w->set_debug_output(out.get());
    load("<style>#n { behavior: textarea }</style><div id=n>x</div>");
    w->commit_update(false);
    EXPECT_FALSE(by_id(u"n")->behavior);
    const std::string said = "0:2 behavior:textarea requires white-space:pre or pre-wrap\n";
    EXPECT_NE(std::find(out->lines.begin(), out->lines.end(), said), out->lines.end());
    w->set_debug_output(nullptr);

    open("", "<b>ab</b>c");
    ASSERT_EQ(t->children.size(), 2);
    ASSERT_TRUE(t->children[0]->is_text() && t->children[1]->is_text());
    EXPECT_EQ(value(), "abc");
    EXPECT_EQ(std::u16string(t->children[1]->chars().start, 1), u"\n");
    EXPECT_EQ(t->ctl_type(), 11);
}

TEST_F(textarea, typing_sends_changing_then_posts_input_and_a_handler_may_replace_the_text) {
    open("", "ab");
    focus();
    events();
    ctl->select(*w, 1, 1);
    ASSERT_TRUE(type(u"x"));
    EXPECT_EQ(log, (std::vector<std::string>{"3/0:x"})); // sent at once
    EXPECT_EQ(events(), (std::vector<std::string>{"3/0:x", "4/0"}));
    EXPECT_EQ(value(), "axb");
    EXPECT_TRUE(ctl->caret.after);
    EXPECT_EQ(ctl->caret.pos, 1); // on the "x", after it

    heard->replacement = u"yz";
    type(u"q");
    EXPECT_EQ(value(), "axyzb");
    EXPECT_EQ(caret(), "4");
}

TEST_F(textarea, the_filter_decides_which_characters_go_in) {
    open("", "");
    const struct {
        const char16_t* filter;
        const char16_t* accepted;
        const char16_t* refused;
    } cases[] = {
        {u"0~9", u"059", u"a/:~"},
        {u"^a~z", u"A0~-", u"amz"},
        {u"\\~", u"~", u"a\\"},
        {u"a~", u"a~", u"b"},
    };
    for (const auto& c : cases) {
        t->set_attr(gool::name::symbol("filter"), tool::wchars(c.filter, std::char_traits<char16_t>::length(c.filter)), w.get());
        for (const char16_t* p = c.accepted; *p; ++p) EXPECT_TRUE(ctl->check_char(*p, false)) << char(*p);
        for (const char16_t* p = c.refused; *p; ++p) EXPECT_FALSE(ctl->check_char(*p, false)) << char(*p);
    }
    // CR only where there are lines; other controls never.
    EXPECT_TRUE(ctl->check_char(13, false));
    EXPECT_FALSE(ctl->check_char(9, false));

    t->set_attr(gool::name::symbol("filter"), tool::wchars(u"0~9"), w.get());
    focus();
    EXPECT_EQ(beeps([&] { type(u"1a2"); }), "\a"); // the refused one beeps
    EXPECT_EQ(value(), "12");
    EXPECT_EQ(beeps([&] { ctl->insert_range(*w, tool::wchars(u"3b4"), html::bookmark(), true); }), "");
    EXPECT_EQ(value(), "1234"); // dropped silently
    ctl->set_text(*w, *t, tool::wchars(u"x9y"));
    EXPECT_EQ(value(), "9");
}

TEST_F(textarea, the_length_limit_beeps_and_cuts) {
    open("", "");
    focus();
    std::u16string full(4096, u'a');
    ctl->set_text(*w, *t, tool::wchars(full.data(), full.size()));
    ctl->select(*w, 4096, 4096);
    EXPECT_EQ(beeps([&] { type(u"b"); }), "\a");
    EXPECT_EQ(ctl->chars().length, 4096u);

    t->set_attr(gool::name::symbol("maxlength"), tool::wchars(u"0"), w.get());
    type(u"b");
    EXPECT_EQ(ctl->chars().length, 4097u);

    t->set_attr(gool::name::symbol("maxlength"), tool::wchars(u"5"), w.get());
    ctl->set_text(*w, *t, tool::wchars(u"1234567"));
    EXPECT_EQ(value(), "12345");
    // Replacing "23" leaves room for two.
    select(1, 3);
    EXPECT_EQ(beeps([&] { ctl->insert_range(*w, tool::wchars(u"abcd"), html::bookmark(), true); }), "\a");
    EXPECT_EQ(value(), "1ab45");
}

TEST_F(textarea, deleting_reports_its_reason_and_read_only_refuses_edits) {
    open("", "abc");
    focus();
    select(0, 0);
    events();
    EXPECT_TRUE(ctl->delete_char(*w, -1)); // nothing before the start
    EXPECT_EQ(value(), "abc");
    EXPECT_EQ(events(), (std::vector<std::string>{"3/2", "4/2"}));
    select(3, 3);
    ctl->delete_char(*w, -1);
    EXPECT_EQ(value(), "ab");
    events();
    select(0, 1);
    ctl->delete_char(*w, 0);
    EXPECT_EQ(value(), "b");
    EXPECT_EQ(events(), (std::vector<std::string>{"3/3", "4/3"}));

    t->set_attr(gool::name::symbol("readonly"), tool::wchars(u""), w.get());
    w->commit_update(false);
    select(0, 0);
    EXPECT_FALSE(type(u"x")); // bubbles
    EXPECT_FALSE(ctl->delete_char(*w, 1));
    EXPECT_EQ(value(), "b");
    EXPECT_TRUE(key(262)); // Right still moves
    EXPECT_EQ(caret(), "1");
}

TEST_F(textarea, caret_keys_move_collapse_and_extend) {
    open("", "hello world\nab\nhello world");
    focus();
    select(2, 5);
    EXPECT_TRUE(key(263));
    EXPECT_EQ(selection(), "2-2"); // collapsed to the start, no further
    EXPECT_TRUE(key(263, html::ALT_SHIFT));
    EXPECT_EQ(selection(), "1-2");
    select(0, 0);
    EXPECT_TRUE(key(263)); // consumed at the start
    EXPECT_EQ(caret(), "0");

    select(9, 9); // "hello wor|ld"
    EXPECT_TRUE(key(264));
    EXPECT_EQ(caret(), "14"); // the end of "ab"
    EXPECT_TRUE(key(264));
    EXPECT_EQ(caret(), "24"); // back in the first column
    EXPECT_TRUE(key(265));
    EXPECT_TRUE(key(265));
    EXPECT_EQ(caret(), "9");
    EXPECT_TRUE(key(265)); // no line above: the text area still takes it
    EXPECT_EQ(caret(), "9");

    select(14, 14);
    EXPECT_TRUE(key(268));
    EXPECT_EQ(caret(), "12");
    EXPECT_TRUE(key(268, html::ALT_CONTROL));
    EXPECT_EQ(caret(), "0");
    EXPECT_TRUE(key(269, html::ALT_CONTROL));
    EXPECT_EQ(caret(), "26");
    EXPECT_TRUE(key(html::KEY_ENTER));
    EXPECT_EQ(value(), "hello world\nab\nhello world\n");
    EXPECT_FALSE(key(263, html::ALT_OPTION)); // Alt is the platform's
}

TEST_F(textarea, the_mouse_selects_words_lines_and_extends) {
    open("", "hello world\nnext");
    const pointi in_hello = at_char(2), before_w = just_before(6), in_world = at_char(8);
    w->on_mouse(2, 0, 0, in_hello, 4);
    w->on_mouse(4, 1, 0, in_hello, 4);
    w->on_mouse(3, 1, 0, in_hello, 4);
    EXPECT_EQ(w->focus_element.ptr(), t);
    w->on_mouse(5, 1, 0, in_hello, 4);
    EXPECT_EQ(selection(), "0-5");
    // A press inside the selection and a release without moving collapse it there.
    w->on_mouse(4, 1, 0, in_hello, 4);
    EXPECT_EQ(selection(), "0-5");
    w->on_mouse(3, 1, 0, in_hello, 4);
    EXPECT_EQ(selection(), "2-2");

    w->on_mouse(2, 0, 0, before_w, 4);
    w->on_mouse(4, 1, 0, before_w, 4);
    w->on_mouse(3, 1, 0, before_w, 4);
    w->on_mouse(5, 1, 0, before_w, 4);
    EXPECT_EQ(selection(), "5-6"); // the blank

    w->on_mouse(15, 1, 0, in_world, 4);
    EXPECT_EQ(selection(), "0-11"); // the line, up to its break

    select(2, 2);
    w->on_mouse(2, 0, 0, in_world, 4);
    w->on_mouse(4, 1, html::ALT_SHIFT, in_world, 4);
    w->on_mouse(3, 1, html::ALT_SHIFT, in_world, 4);
    EXPECT_EQ(selection(), "2-8");
}

TEST_F(textarea, focus_shows_a_blinking_caret_and_blur_hides_it) {
    open("", "abc");
    EXPECT_EQ(ctl->caret_state(), 0);
    focus();
    EXPECT_EQ(ctl->caret_state(), 2);
    EXPECT_EQ(caret(), "0");
    w->deliver_element_timers = true;
    w->advance(500);
    EXPECT_EQ(ctl->caret_state(), 1);
    w->advance(500);
    EXPECT_EQ(ctl->caret_state(), 2);
    w->set_focus(nullptr, 1, false);
    EXPECT_EQ(ctl->caret_state(), 0);
    w->advance(1500);
    EXPECT_EQ(ctl->caret_state(), 0);
}

TEST_F(textarea, select_by_offsets_and_select_all_of_a_long_text) {
    open("maxlength=0", "");
    focus();
    select(-1, -1);
    EXPECT_FALSE(ctl->caret.valid());
    EXPECT_FALSE(ctl->anchor.valid());
    std::u16string big(40000, u'q');
    ctl->set_text(*w, *t, tool::wchars(big.data(), big.size()));
    ctl->select_all(*w);
    EXPECT_EQ(selection(), "0-40000");
    type(u"a");
    EXPECT_EQ(value(), "a");
}

TEST_F(textarea, auto_size_follows_cols_and_rows) {
    open("", "", "#t { width: max-content; height: auto; line-height: 20px }");
    int wd = 0, ht = 0;
    ASSERT_TRUE(ctl->get_auto_width(*w, t, wd));
    ASSERT_TRUE(ctl->get_auto_height(*w, t, ht));
    EXPECT_EQ(wd, 300);
    EXPECT_EQ(ht, 150);
    t->set_attr(gool::name::symbol("cols"), tool::wchars(u"10"), w.get());
    t->set_attr(gool::name::symbol("rows"), tool::wchars(u"3"), w.get());
    ctl->get_auto_width(*w, t, wd);
    ctl->get_auto_height(*w, t, ht);
    EXPECT_EQ(wd, 120); // 10 x 16 x 3 / 4
    EXPECT_EQ(ht, 80);  // 20 x 3 x 4 / 3
}

TEST_F(textarea, the_caret_colour_contrasts_with_the_background) {
    const struct {
        const char* css;
        gool::argb caret;
    } cases[] = {
        {"", 0xFF000000},
        {"background-color: #777777", 0xFFFFFFFF},
        {"background-color: #888888", 0xFF000000},
        {"background-color: #102030", 0xFFEFDFCF},
        {"background-color: transparent", 0xFF000000},
        {"background-color: #777777; text-selection-caret-color: #FF0000", 0xFFFF0000},
    };
    for (const auto& c : cases) {
        open("", "a", std::string("#t {") + c.css + "}");
        EXPECT_EQ(ctl->selection_caret_color(*w), c.caret) << c.css;
    }
    open("", "a", "#t { text-selection-background-color: #3366CC }");
    EXPECT_EQ(ctl->selection_fore_color(*w), 0x7F3366CCu);
}

} // namespace

// What a keystroke costs in a text of 10,000 lines of 10 units. The figures
// are printed; the bounds only catch a run away.
TEST_F(textarea, typing_into_ten_thousand_lines_stays_interactive) {
    using clock = std::chrono::steady_clock;
    open("maxlength=0", "");
    std::u16string big;
    for (int i = 0; i < 10000; ++i) big += std::u16string(9, char16_t(u'a' + i % 26)) + u"\n";
    ctl->set_text(*w, *t, tool::wchars(big.data(), big.size()));
    focus();
    w->commit_update(false);
    auto per_key = [&](int offset, int keys, const std::function<void()>& f) {
        select(offset, offset);
        w->commit_update(false);
        const auto start = clock::now();
        for (int i = 0; i < keys; ++i) {
            f();
            w->commit_update(false);
        }
        return std::chrono::duration<double, std::micro>(clock::now() - start).count() / keys;
    };
    const double at_end = per_key(int(big.size()), 3, [&] { type(u"x"); });
    const double in_middle = per_key(int(big.size()) / 2, 3, [&] { type(u"x"); });
    EXPECT_EQ(ctl->chars().length, big.size() + 6);
    const double down = per_key(0, 50, [&] { key(264); });
    EXPECT_EQ(ctl->caret.caret_index(), 50 * 10);
    const auto start = clock::now();
    ctl->select_all(*w);
    ctl->delete_char(*w, 0);
    w->commit_update(false);
    const double wipe = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    EXPECT_EQ(ctl->chars().length, 0u);
    std::printf("textarea of 10,000 lines: %.0f us a key at the end, %.0f us in the middle, %.0f us a Down, %.1f ms to "
                "select all and delete\n", at_end, in_middle, down, wipe);
    EXPECT_LT(at_end, 5e6);
    EXPECT_LT(down, 5e6);
}

TEST_F(textarea, backspace_delete_and_the_word_deletions_come_as_edit_commands) {
    open("", "one two three");
    focus();
    select(7, 7);
    EXPECT_TRUE(key(html::KEY_BACKSPACE));
    EXPECT_EQ(value(), "one tw three");
    EXPECT_TRUE(key(html::KEY_DELETE));
    EXPECT_EQ(value(), "one twthree");
    EXPECT_TRUE(key(html::KEY_BACKSPACE, html::ALT_CONTROL)); // the word before
    EXPECT_EQ(value(), "one three");
    EXPECT_EQ(caret(), "4");
    EXPECT_TRUE(key(html::KEY_DELETE, html::ALT_CONTROL));
    EXPECT_EQ(value(), "one ");
    // Deletions answer a query as handled, with no state; paste-text is not ours.
    EXPECT_TRUE(html::query_command(*w, t, t, tool::wchars(u"edit:delete-prev"), tool::value()).handled);
    EXPECT_FALSE(html::query_command(*w, t, t, tool::wchars(u"edit:paste-text"), tool::value()).handled);

    t->set_attr(gool::name::symbol("readonly"), tool::wchars(u""), w.get());
    w->commit_update(false);
    EXPECT_FALSE(run(u"edit:delete-prev"));
    EXPECT_EQ(value(), "one ");
}

TEST_F(textarea, select_all_copy_cut_and_paste_go_through_the_clipboard) {
    open("filter='^#'", "");
    focus();
    EXPECT_EQ(state(u"edit:selectall"), 2); // nothing to select
    EXPECT_EQ(state(u"edit:copy"), 2);
    ctl->set_text(*w, *t, u"alpha beta");
    EXPECT_EQ(state(u"edit:selectall"), 0);
    EXPECT_TRUE(key('A', html::ALT_CONTROL));
    EXPECT_EQ(selection(), "0-10");

    select(6, 10);
    EXPECT_EQ(state(u"edit:copy"), 0);
    EXPECT_TRUE(key('C', html::ALT_CONTROL));
    EXPECT_EQ(clipboard_text(), "beta"); // exactly the selected characters
    select(0, 6);
    EXPECT_TRUE(key('X', html::ALT_CONTROL));
    EXPECT_EQ(clipboard_text(), "alpha ");
    EXPECT_EQ(value(), "beta");
    events();

    select(4, 4);
    EXPECT_EQ(state(u"edit:paste"), 0);
    EXPECT_TRUE(key('V', html::ALT_CONTROL));
    EXPECT_EQ(value(), "betaalpha ");
    EXPECT_EQ(events(), (std::vector<std::string>{"3/0:alpha ", "4/0"}));
    // A string in the command's data is pasted in place of the clipboard;
    // the filter drops what it refuses.
    select(0, 4);
    EXPECT_TRUE(run(u"edit:paste", tool::value(tool::ustring(u"#x#"))));
    EXPECT_EQ(value(), "xalpha ");

    t->set_attr(gool::name::symbol("maxlength"), tool::wchars(u"9"), w.get());
    select(7, 7);
    EXPECT_EQ(beeps([&] { run(u"edit:paste"); }), "\a");
    EXPECT_EQ(value(), "xalpha al");

    t->set_attr(gool::name::symbol("readonly"), tool::wchars(u""), w.get());
    w->commit_update(false);
    select(0, 1);
    EXPECT_EQ(state(u"edit:cut"), 2);
    EXPECT_EQ(state(u"edit:paste"), 2);
    EXPECT_EQ(state(u"edit:copy"), 0);
}

TEST_F(textarea, undo_restores_typing_and_deleting_a_step_at_a_time) {
    open("", "one two");
    focus();
    EXPECT_EQ(state(u"edit:undo"), 2);
    EXPECT_EQ(state(u"edit:redo"), 2);
    EXPECT_TRUE(run(u"edit:redo")); // a successful no-op

    // Three letters at one place are one step; after a caret move, another.
    select(3, 3);
    type(u"abc");
    select(0, 0);
    type(u"x");
    EXPECT_EQ(value(), "xoneabc two");
    events();
    EXPECT_TRUE(run(u"edit:undo"));
    EXPECT_EQ(value(), "oneabc two");
    EXPECT_EQ(events(), (std::vector<std::string>{"4/4"}));
    EXPECT_TRUE(key('Z', html::ALT_CONTROL));
    EXPECT_EQ(value(), "one two");
    EXPECT_EQ(state(u"edit:undo"), 2);

    // Typing over a selected word, then undo: the word comes back selected.
    select(4, 7);
    type(u"zz");
    EXPECT_EQ(value(), "one zz");
    run(u"edit:undo");
    EXPECT_EQ(value(), "one two");
    EXPECT_EQ(selection(), "4-7");

    // Three Backspaces are one step; the characters come back selected.
    select(7, 7);
    for (int i = 0; i < 3; ++i) key(html::KEY_BACKSPACE);
    EXPECT_EQ(value(), "one ");
    // A deletion elsewhere is a step of its own, undone first.
    select(0, 0);
    key(html::KEY_DELETE);
    EXPECT_EQ(value(), "ne ");
    run(u"edit:undo");
    EXPECT_EQ(value(), "one ");
    EXPECT_EQ(selection(), "0-1");
    run(u"edit:undo");
    EXPECT_EQ(value(), "one two");
    EXPECT_EQ(selection(), "4-7");

    // Forward deletions at one place join too.
    select(0, 0);
    key(html::KEY_DELETE);
    key(html::KEY_DELETE);
    EXPECT_EQ(value(), "e two");
    run(u"edit:undo");
    EXPECT_EQ(value(), "one two");
    EXPECT_EQ(selection(), "0-2");

    // Replacing the text releases the history.
    type(u"q");
    ctl->set_text(*w, *t, u"new");
    EXPECT_EQ(state(u"edit:undo"), 2);
    EXPECT_FALSE(run(u"edit:undo"));
}

// Each step re-lays the whole text out: 1,000 steps keep the run short.
TEST_F(textarea, undoing_a_thousand_steps) {
    open("maxlength=0", "");
    focus();
    for (int i = 0; i < 1000; ++i) {
        select(0, 0); // a caret move: each letter a step of its own
        ctl->insert_char(*w, 'a');
    }
    const auto t0 = std::chrono::steady_clock::now();
    int undone = 0;
    while (ctl->undo(*w)) ++undone;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    std::printf("undo of 1,000 steps: %lld ms\n", (long long)ms.count());
    EXPECT_EQ(undone, 1000);
    EXPECT_EQ(value(), "");
}
