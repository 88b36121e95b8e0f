// The "textarea", "edit" and "password" behaviors on a page shaped with real
// fonts: the content model, filter and length limit, typing and deleting
// with their notifications, caret keys, mouse selection, the caret blink,
// auto size, caret colours, undo, the clipboard and the script classes. Keys and mouse go through the headless view's input entries.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "sdk/eom_passport.h"
#include "gool/font.h"
#include "html/behaviors/edit.h"
#include "html/behaviors/families.h"
#include "html/behaviors/spelling.h"
#include "html/behaviors/frame.h"
#include "html/behaviors/textarea.h"
#include "html/css/style.h"
#include "html/dom/document_commands.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text/text_block.h"
#include "html/layout/text_marks.h"
#include "html/view/clipboard.h"
#include "gool/name.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"
#include "page_fixture.h"
#include "tool/utf8.h"

namespace textarea_test {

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

    void open(const std::string& attrs, const std::string& text, const std::string& css = "",
              const std::string& behavior = "textarea") {
        w->dispatch_behavior_events = true;
        w->fake_mouse = false;
        load("<style>#t { behavior: " + behavior + "; white-space: pre-wrap; font: 16px 'DejaVu Sans'; width: 300px;"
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

// Word and character moves over text of both directions end: from every
// caret place of each text, in a left-to-right and a right-to-left area,
// each word deletion, Backspace and Delete returns and takes one run of
// characters next to the caret, and each caret key returns. Visual steps
// over mixed text can go round in a cycle (a Hebrew letter that Latin
// letters follow in one word did, and the deletion never returned).
TEST_F(textarea, word_and_character_moves_over_both_directions_end) {
    static const char16_t* const texts[] = {
        u"\u05e9gilistic", u"gilistic\u05e9", u"ab \u05e9\u05dc\u05d5\u05dd cd", u"\u05e9\u05dc x\u0627\u0644 y\n\u05d0",
        u"\u05e9\u0301a\u05e9 \u0627b", u"a\n\u05e9\u05e9\n\u05e9b",
    };
    static const struct {
        const char* what;
        int key;
        unsigned alts;
    } presses[] = {
        {"ctrl+backspace", html::KEY_BACKSPACE, html::ALT_CONTROL}, {"ctrl+delete", html::KEY_DELETE, html::ALT_CONTROL},
        {"backspace", html::KEY_BACKSPACE, 0},                      {"delete", html::KEY_DELETE, 0},
        {"ctrl+left", html::KEY_LEFT, html::ALT_CONTROL},           {"ctrl+right", html::KEY_RIGHT, html::ALT_CONTROL},
        {"left", html::KEY_LEFT, 0},                                {"right", html::KEY_RIGHT, 0},
    };
    for (const char* dir : {"ltr", "rtl"})
        for (const char16_t* text : texts) {
            const std::u16string t16(text);
            const std::string t8 = tool::string(tool::wchars(t16.data(), t16.size())).c_str();
            open("spellcheck=false", "", std::string("#t { direction: ") + dir + " }");
            focus();
            for (int at = 0; at <= int(t16.size()); ++at)
                for (const auto& p : presses) {
                    SCOPED_TRACE(std::string(dir) + " " + t8 + " at " + std::to_string(at) + ": " + p.what);
                    ctl->set_text(*w, *t, tool::wchars(t16.data(), t16.size()));
                    w->commit_update(false);
                    select(at, at);
                    key(p.key, p.alts);
                    const tool::wchars now = ctl->chars();
                    const std::u16string after(now.start, now.length);
                    if (p.key == html::KEY_LEFT || p.key == html::KEY_RIGHT) {
                        EXPECT_EQ(after, t16);
                        continue;
                    }
                    // One run removed, reaching the caret from one side.
                    ASSERT_LE(after.size(), t16.size());
                    const size_t gone = t16.size() - after.size();
                    auto without = [&](int from) {
                        return from >= 0 && size_t(from) + gone <= t16.size() &&
                               after == t16.substr(0, size_t(from)) + t16.substr(size_t(from) + gone);
                    };
                    EXPECT_TRUE(without(at - int(gone)) || without(at)) << gone << " removed";
                }
        }
    // After the Hebrew letter that starts a left-to-right line the caret
    // stands at the line's left end (the letter's end side): the word
    // deletion, which goes left, returns with nothing to take.
    open("spellcheck=false", "");
    focus();
    ctl->set_text(*w, *t, tool::wchars(u"\u05e9gilistic"));
    select(1, 1);
    EXPECT_FALSE(run(u"edit:delete-word-prev"));
    EXPECT_EQ(value(), "\xd7\xa9gilistic");
    EXPECT_EQ(caret(), "1");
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
    EXPECT_FALSE(run(u"edit:redo")); // nothing to replay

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
// Typing is undone a line, or a burst between pauses, at a time: Ctrl+Z
// after "one", Enter, "two" takes "two" back, not both lines.
TEST_F(textarea, a_line_break_and_a_pause_end_an_undo_step) {
    open("", "");
    focus();
    type(u"one");
    EXPECT_TRUE(key(html::KEY_ENTER));
    type(u"two");
    EXPECT_EQ(value(), "one\ntwo");
    EXPECT_TRUE(key('Z', html::ALT_CONTROL));
    EXPECT_EQ(value(), "one\n");
    EXPECT_TRUE(key('Z', html::ALT_CONTROL));
    EXPECT_EQ(value(), "");

    type(u"ab");
    w->advance(textarea_ctl::UNDO_PAUSE_MS + 1);
    type(u"cd");
    w->advance(100);
    type(u"e");
    EXPECT_TRUE(key('Z', html::ALT_CONTROL));
    EXPECT_EQ(value(), "ab") << "a pause ends a step; a short one does not";
    // Deleting runs the same way.
    EXPECT_TRUE(key(html::KEY_BACKSPACE));
    w->advance(textarea_ctl::UNDO_PAUSE_MS + 1);
    EXPECT_TRUE(key(html::KEY_BACKSPACE));
    EXPECT_EQ(value(), "");
    EXPECT_TRUE(key('Z', html::ALT_CONTROL));
    EXPECT_EQ(value(), "a");
}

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

// --- the single-line edit and the password

namespace {

std::string text_of(tool::wchars s) { return tool::string(tool::utf8(s)).c_str(); }

struct single_line : textarea {
    void open_edit(const std::string& attrs, const std::string& text, const char* behavior = "edit") {
        open(attrs, text, "#t { white-space: pre; height: auto; overflow: hidden }", behavior);
    }
    std::string shown() { return text_of(ctl->text_node()->chars()); }
    bool call(const char* name, std::vector<tool::value> args, tool::value& out) {
        return w->call_behavior_method(t, tool::chars(name), args.empty() ? nullptr : args.data(), args.size(), out);
    }
};

TEST_F(single_line, an_edit_holds_one_line_and_leaves_enter_and_down_to_its_owner) {
    tool::handle<messages> out(new messages());
    w->set_debug_output(out.get());
    load("<style>#e { behavior: edit } #p { behavior: password }</style><div id=e>x</div><div id=p>y</div>");
    w->commit_update(false);
    EXPECT_FALSE(by_id(u"e")->behavior);
    EXPECT_FALSE(by_id(u"p")->behavior);
    for (const char* said : {"0:2 behavior:edit requires white-space:pre or prewrap\n",
                             "0:2 behavior:password requires white-space:pre or prewrap\n"})
        EXPECT_NE(std::find(out->lines.begin(), out->lines.end(), said), out->lines.end()) << said;
    w->set_debug_output(nullptr);

    open_edit("value='start'", "<b>markup</b>");
    ASSERT_EQ(t->children.size(), 1u);
    EXPECT_EQ(value(), "start");
    EXPECT_EQ(t->ctl_type(), 2);
    focus();
    select(5, 5);
    type(u"s");
    EXPECT_EQ(state(u"edit:undo"), 0);
    // A later "value" replaces the text and the history.
    t->set_attr(gool::name::symbol("value"), tool::wchars(u"later"), w.get());
    EXPECT_EQ(value(), "later");
    EXPECT_EQ(state(u"edit:undo"), 2);

    select(5, 5);
    EXPECT_TRUE(run(u"edit:paste", tool::value(tool::ustring(u"a\r\nb"))));
    EXPECT_EQ(value(), "laterab");
    EXPECT_FALSE(key(html::KEY_ENTER)); // for the form around it
    EXPECT_EQ(value(), "laterab");
    EXPECT_FALSE(ctl->check_char(13, false));

    EXPECT_FALSE(key(264));
    EXPECT_FALSE(key(265));
    EXPECT_TRUE(key(263)); // Left, Right, Home and End are always the edit's
    EXPECT_TRUE(key(269));
    static_cast<html::behavior::edit_ctl*>(ctl)->standalone = true;
    EXPECT_TRUE(key(264));

    // Focus by Tab or an access key selects the whole text; a click keeps the caret.
    for (int cause : {2, 3}) {
        w->set_focus(nullptr, 1, false);
        select(2, 2);
        w->set_focus(t, cause, false);
        EXPECT_EQ(selection(), "0-7") << cause;
    }
    w->set_focus(nullptr, 1, false);
    select(2, 2);
    focus();
    EXPECT_EQ(selection(), "2-2");
}

TEST_F(single_line, an_edit_is_sized_in_zeros_and_lines) {
    open("", "", "#t { width: max-content; height: auto; white-space: pre }", "edit");
    gool::font* f = w->get_font(t->get_style(*w));
    ASSERT_TRUE(f);
    int wd = 0, ht = 0;
    ASSERT_TRUE(ctl->get_auto_width(*w, t, wd));
    EXPECT_EQ(wd, int(std::lround(18 * f->ch_width())));
    EXPECT_GT(wd, 18 * 8);
    t->set_attr(gool::name::symbol("size"), tool::wchars(u"0"), w.get());
    ctl->get_auto_width(*w, t, wd);
    EXPECT_EQ(wd, 150);
    ASSERT_TRUE(ctl->get_auto_height(*w, t, ht));
    int ascent = 0, descent = 0, x = 0;
    f->metrics(ascent, descent, x);
    EXPECT_EQ(ht, ascent + descent);

    open("", "", "#t { width: max-content; height: auto; white-space: pre; line-height: 23px }", "edit");
    ctl->get_auto_height(*w, t, ht);
    EXPECT_EQ(ht, 23);
}

TEST_F(single_line, a_press_on_the_icon_clears_the_text_as_one_undoable_deletion) {
    open_edit("", "some text");
    focus();
    select(4, 4);
    html::event_mouse press(t, 4, at_char(1), 1);
    press.on_icon = t;
    EXPECT_TRUE(ctl->on(*w, t, press));
    EXPECT_EQ(value(), "");
    EXPECT_TRUE(run(u"edit:undo"));
    EXPECT_EQ(value(), "some text");
    EXPECT_EQ(state(u"edit:undo"), 2);
}

// An edit in a form in the document of a frame, clicked and keyed through the
// view as in the window: the click lands on the edit and puts the caret where
// it was, and End moves it.
TEST_F(single_line, a_click_and_end_in_an_edit_inside_a_frame) {
    html::behavior::init_frame();
    w->dispatch_behavior_events = true;
    w->fake_mouse = false;
    load("<style>frame { behavior: frame; display: block; width: 300px; height: 400px; margin: 30px }</style>"
         "<frame id=f></frame>",
         600, 500);
    html::element* frame = by_id(u"f");
    auto* fc = static_cast<html::behavior::frame_ctl*>(frame->get_named_behavior("frame"));
    ASSERT_NE(fc, nullptr);
    const std::string inner =
        "<html><head><style>body { margin: 20px } form { flow: vertical; border-spacing: 6px } label { display: block }"
        " input { behavior: edit; white-space: pre; font: 16px 'DejaVu Sans'; width: 200px }</style></head><body>"
        "<form><label>Name <input value='Ada'></label><label>Password <input></label><fieldset>"
        "<label>Mail <input id=mail value='ada@example.com'></label><label><input id=news> News</label></fieldset>"
        "</form></body></html>";
    ASSERT_TRUE(fc->load(*w, frame, tool::string("file:///form.htm"),
                         tool::bytes(reinterpret_cast<const unsigned char*>(inner.data()), inner.size()), tool::string()));
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    html::document* d = html::behavior::frame_ctl::root(frame);
    t = d->find_by_id(tool::wchars(u"mail"), true, false);
    ASSERT_TRUE(t);
    ctl = dynamic_cast<textarea_ctl*>(t->behavior.get());
    ASSERT_TRUE(ctl);
    const pointi third = at_char(3);
    w->on_mouse(2, 0, 0, third, 4);
    w->on_mouse(4, 1, 0, third, 4);
    w->on_mouse(3, 1, 0, third, 4);
    events();
    ASSERT_EQ(w->focus_element.ptr(), t);
    EXPECT_EQ(selection(), "3-3") << "the caret goes where the click was";
    type(u"X");
    key(html::KEY_END);
    type(u"Y");
    EXPECT_EQ(value(), "adaX@example.comY");
}

TEST_F(single_line, a_password_shows_its_mask_and_never_gives_its_secret_away) {
    open_edit("password-char='*' value='abc'", "", "password");
    EXPECT_EQ(shown(), "***");
    EXPECT_EQ(value(), "abc");
    EXPECT_EQ(t->ctl_type(), 13);
    tool::value v;
    ASSERT_TRUE(ctl->get_value(*w, t, v));
    EXPECT_EQ(text_of(v.get_chars()), "abc");
    EXPECT_EQ(v.units(), 2u);

    focus();
    select(3, 3);
    type(u"d");
    EXPECT_EQ(shown(), "****");
    EXPECT_EQ(value(), "abcd");
    key(html::KEY_BACKSPACE);
    select(0, 1);
    key(html::KEY_DELETE);
    EXPECT_EQ(value(), "bc");
    EXPECT_EQ(shown(), "**");
    run(u"edit:undo");
    EXPECT_EQ(value(), "abc");

    html::clipboard::set_text(tool::wchars(u"before"));
    select(0, 3);
    EXPECT_EQ(state(u"edit:copy"), 2);
    EXPECT_EQ(state(u"edit:cut"), 2);
    EXPECT_EQ(beeps([&] { EXPECT_FALSE(ctl->copy(*w)); }), "\a");
    EXPECT_EQ(beeps([&] { EXPECT_FALSE(ctl->cut(*w)); }), "\a");
    EXPECT_EQ(beeps([&] { key('C', html::ALT_CONTROL); }), "\a");
    EXPECT_EQ(clipboard_text(), "before");
    EXPECT_EQ(value(), "abc");
    tool::value r;
    EXPECT_TRUE(call("copy", {tool::value(false)}, r));
    EXPECT_FALSE(r.get_bool(true));
    EXPECT_TRUE(call("canCopy", {}, r));
    EXPECT_FALSE(r.get_bool(true));

    // Without a mask setting a black circle; a character above U+FFFF is one mask.
    open_edit("", "", "password");
    ctl->set_text(*w, *t, tool::wchars(u"x\U0001F600"));
    EXPECT_EQ(shown(), "\u25CF\u25CF");
    tool::ustring spoken;
    ASSERT_TRUE(ctl->a11y_get_value(*w, t, spoken));
    EXPECT_EQ(text_of(spoken.chars()), "\u25CF\u25CF\u25CF");
    focus();
    select(3, 3);
    key(html::KEY_BACKSPACE);
    EXPECT_EQ(value(), "x");
    EXPECT_EQ(shown(), "\u25CF");
}

// Ctrl+Y and Ctrl+Shift+Z replay what Ctrl+Z took back, alike in the three
// editors; a password's notifications carry no characters.
TEST_F(single_line, redo_replays_undone_edits_in_every_simple_editor) {
    for (const char* behavior : {"textarea", "edit", "password"}) {
        SCOPED_TRACE(behavior);
        if (std::string(behavior) == "textarea")
            open("", "");
        else
            open_edit("", "", behavior);
        focus();
        const unsigned C = html::ALT_CONTROL, S = html::ALT_SHIFT;
        type(u"one");
        select(0, 3);
        type(u"xy"); // over a selection: one step
        key(html::KEY_BACKSPACE);
        EXPECT_EQ(value(), "x");
        const std::vector<std::string> done = {"x", "xy", "one", ""};
        for (size_t i = 1; i < done.size(); ++i) {
            EXPECT_TRUE(key('Z', C));
            EXPECT_EQ(value(), done[i]);
        }
        EXPECT_EQ(state(u"edit:undo"), 2);
        events();
        EXPECT_EQ(state(u"edit:redo"), 0);
        EXPECT_TRUE(key('Y', C));
        EXPECT_EQ(value(), "one");
        EXPECT_EQ(caret(), "3");
        EXPECT_EQ(events(), (std::vector<std::string>{"4/4"}));
        EXPECT_TRUE(key('Z', C | S));
        EXPECT_EQ(value(), "xy");
        EXPECT_EQ(selection(), "2-2");
        EXPECT_TRUE(key('Y', C));
        EXPECT_EQ(value(), "x");
        EXPECT_EQ(state(u"edit:redo"), 2);
        EXPECT_FALSE(run(u"edit:redo"));
        if (std::string(behavior) == "password") EXPECT_EQ(shown(), "\u25CF");

        // Undo and redo of a whole step in turn come back to the same text.
        EXPECT_TRUE(key('Z', C));
        EXPECT_TRUE(key('Z', C));
        EXPECT_EQ(value(), "one");
        EXPECT_EQ(selection(), "0-3") << "the replaced text comes back selected";
        // An edit after an undo drops what could have been redone.
        select(3, 3);
        type(u"!");
        EXPECT_EQ(value(), "one!");
        EXPECT_EQ(state(u"edit:redo"), 2);
        EXPECT_FALSE(key('Y', C));
        EXPECT_TRUE(key('Z', C));
        EXPECT_EQ(value(), "one");
        EXPECT_TRUE(key('Y', C));
        EXPECT_EQ(value(), "one!");
    }
}

} // namespace

// --- the script classes and the calls by name

namespace {

UINT64 atom_of(const char* name) { return std::hash<std::string>()(name) | 1; }

struct script_class : single_line {
    eom_passport_t* p = nullptr;
    void passport() {
        const OSTREL_API* saved = html::view::plugin_api;
        OSTREL_API table{};
        table.OstrelAtomValue_api = &atom_of;
        html::view::plugin_api = &table;
        p = ctl->asset_get_passport();
        html::view::plugin_api = saved;
    }
    tool::value method(const char* name, std::vector<tool::value> args = {}) {
        tool::value out;
        for (UINT64 i = 0; i < p->method_count; ++i)
            if (p->methods[i].name == atom_of(name))
                p->methods[i].func(ctl->as_asset(), UINT(args.size()), reinterpret_cast<VALUE*>(args.data()),
                                   reinterpret_cast<VALUE*>(&out));
        return out;
    }
    const eom_property_def_t* prop(const char* name) {
        for (UINT64 i = 0; i < p->property_count; ++i)
            if (p->properties[i].name == atom_of(name)) return &p->properties[i];
        return nullptr;
    }
    tool::value get(const char* name) {
        tool::value out;
        prop(name)->getter(ctl->as_asset(), reinterpret_cast<VALUE*>(&out));
        return out;
    }
};

TEST_F(script_class, the_textarea_class_selects_inserts_and_appends) {
    open("", "hello world");
    passport();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, atom_of("textarea"));
    EXPECT_EQ(p->method_count, 5u);
    EXPECT_FALSE(prop("isStandalone"));
    EXPECT_TRUE(method("selectRange", {tool::value(6), tool::value(11.0)}).get_bool());
    EXPECT_EQ(get("selectionStart").get_int(), 6);
    EXPECT_EQ(get("selectionEnd").get_int(), 11);
    EXPECT_EQ(text_of(get("selectionText").get_chars()), "world");
    EXPECT_EQ(prop("selectionText")->setter, nullptr);
    EXPECT_TRUE(method("insertText", {tool::value(tool::ustring(u"there"))}).get_bool());
    EXPECT_EQ(value(), "hello there");
    method("selectRange", {tool::value(5), tool::value(tool::ustring(u"x"))});
    EXPECT_FALSE(ctl->caret.valid()); // a bound that is no number clears the selection
    EXPECT_TRUE(method("appendText", {tool::value(tool::ustring(u"!"))}).get_bool());
    EXPECT_EQ(value(), "hello there!");
    method("selectAll");
    EXPECT_TRUE(method("removeText").get_bool());
    EXPECT_EQ(value(), "");

    t->set_attr(gool::name::symbol("readonly"), tool::wchars(u""), w.get());
    w->commit_update(false);
    EXPECT_FALSE(method("insertText", {tool::value(tool::ustring(u"x"))}).get_bool());
    EXPECT_TRUE(method("appendText", {tool::value(tool::ustring(u"x"))}).get_bool());
    EXPECT_EQ(value(), "");
}

TEST_F(script_class, the_edit_class_adds_the_standalone_flag) {
    open_edit("", "abc");
    passport();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, atom_of("edit"));
    ASSERT_TRUE(prop("isStandalone"));
    EXPECT_FALSE(get("isStandalone").get_bool(true));
    tool::value yes(tool::ustring(u"yes"));
    prop("isStandalone")->setter(ctl->as_asset(), reinterpret_cast<VALUE*>(&yes));
    EXPECT_TRUE(ctl->is_standalone());
    focus();
    EXPECT_TRUE(key(264));
}

TEST_F(script_class, calls_by_name_match_name_and_count) {
    open("", "one");
    tool::value r;
    EXPECT_TRUE(call("undo", {tool::value(false)}, r));
    EXPECT_FALSE(r.get_bool(true));
    focus();
    select(3, 3);
    type(u"s");
    w->set_focus(nullptr, 1, false);
    EXPECT_TRUE(call("canUndo", {}, r));
    EXPECT_TRUE(r.get_bool());
    EXPECT_TRUE(call("undo", {tool::value(true)}, r));
    EXPECT_TRUE(r.get_bool());
    EXPECT_EQ(value(), "one");
    EXPECT_EQ(w->focus_element.ptr(), t);
    // What undo took back can be replayed, and taken back again.
    EXPECT_TRUE(call("redo", {tool::value(false)}, r));
    EXPECT_TRUE(r.get_bool());
    EXPECT_TRUE(call("redo", {tool::value(true)}, r));
    EXPECT_EQ(value(), "ones");
    EXPECT_TRUE(call("undo", {tool::value(true)}, r));
    EXPECT_EQ(value(), "one");

    EXPECT_TRUE(call("setSelection", {tool::value(1), tool::value(3)}, r));
    EXPECT_TRUE(call("selectionText", {}, r));
    EXPECT_EQ(text_of(r.get_chars()), "ne");
    EXPECT_FALSE(call("selectionText", {tool::value(1)}, r)); // the count is part of the name
    EXPECT_FALSE(call("SelectionText", {}, r));
    EXPECT_TRUE(call("canCopy", {}, r));
    EXPECT_TRUE(r.get_bool());
    EXPECT_TRUE(call("doCopy", {}, r));
    EXPECT_EQ(clipboard_text(), "ne");
    EXPECT_TRUE(call("canSelectAll", {}, r));
    EXPECT_TRUE(r.get_bool());
    EXPECT_TRUE(call("appendText", {tool::value(tool::ustring(u"!"))}, r));
    EXPECT_EQ(value(), "one!");
    EXPECT_TRUE(call("clearSelection", {}, r));
    EXPECT_FALSE(ctl->caret.valid());
    EXPECT_TRUE(call("selectAll", {tool::value(true)}, r));
    EXPECT_EQ(selection(), "0-4");
}

} // namespace

// --- drag and drop, input methods and spelling

namespace {

struct exchange : textarea {
    // Presses inside the selection and moves the pointer away: the view asks for a drag.
    void drag_selection(int from_offset) {
        const pointi p = at_char(from_offset);
        w->on_mouse(2, 0, 0, p, 4);
        w->on_mouse(4, 1, 0, p, 4);
        w->on_mouse(2, 1, 0, p + pointi(0, 30), 4);
        w->on_mouse(3, 1, 0, p + pointi(0, 30), 4);
    }
    static tool::handle<html::clipboard::data> text_data(const char16_t* s) {
        tool::handle<html::clipboard::data> d(new html::clipboard::data());
        d->add(new html::clipboard::text_item(tool::wchars(s)));
        return d;
    }
    bool drop(html::clipboard::data* d, pointi at, unsigned long mode, html::element* source = nullptr) {
        w->on_drag_enter(mode, d, at, source);
        w->on_drag_over(mode, d, at, source);
        return w->on_drop(mode, d, at, source);
    }
};

TEST_F(exchange, a_dragged_selection_moves_within_the_area_and_text_from_elsewhere_is_copied_in) {
    open("", "hello world");
    focus();
    select(0, 5);
    std::string offered;
    unsigned modes = 0;
    bool with_image = false;
    pointi drop_at;
    bool answer = false;
    w->drag_loop = [&](html::clipboard::data* d, unsigned& mode, element* source, gool::bitmap* image, pointi) {
        auto* item = static_cast<html::clipboard::text_item*>(d->find(html::clipboard::cf_text));
        offered = item ? text_of(item->text.chars()) : "";
        modes = mode;
        with_image = image != nullptr;
        unsigned long m = 2;
        answer = drop(d, drop_at, m); // the platform reports no source: the area knows its own drag
        mode = answer ? 2 : 0;
        return answer;
    };
    drop_at = at_char(2); // onto the selection itself
    drag_selection(2);
    EXPECT_EQ(offered, "hello");
    EXPECT_EQ(modes, 3u);
    EXPECT_TRUE(with_image);
    EXPECT_FALSE(answer);
    EXPECT_EQ(value(), "hello world");

    select(0, 5);
    drop_at = at_char(10); // before the "d"
    drag_selection(2);
    EXPECT_TRUE(answer);
    EXPECT_EQ(value(), " worlhellod");
    EXPECT_TRUE(run(u"edit:undo"));
    EXPECT_EQ(value(), "hello world"); // a move undoes as one step

    EXPECT_TRUE(drop(text_data(u"abc"), just_before(0), 1, by_id(u"t")->parent_element()));
    EXPECT_EQ(value(), "abchello world");
}

TEST_F(exchange, a_read_only_area_offers_copies_and_takes_no_drops) {
    open("readonly", "hello world");
    select(6, 11);
    unsigned modes = 0;
    w->drag_loop = [&](html::clipboard::data*, unsigned& mode, element*, gool::bitmap*, pointi) {
        modes = mode;
        return false;
    };
    drag_selection(8);
    EXPECT_EQ(modes, 1u);
    EXPECT_FALSE(drop(text_data(u"x"), at_char(2), 1));
    EXPECT_EQ(value(), "hello world");
}

TEST_F(exchange, composition_shows_uncommitted_text_and_the_result_is_input_by_the_input_method) {
    open("", "one two");
    focus();
    select(4, 7);
    events();
    const int undefined = int(0x80000000);
    ASSERT_TRUE(w->on_ime_chars(false, tool::wchars(u"t"), 0, 0, undefined));
    ASSERT_TRUE(w->on_ime_chars(false, tool::wchars(u"tw"), 0, 0, undefined));
    EXPECT_EQ(value(), "one tw");
    EXPECT_EQ(caret(), "6");
    w->on_ime_chars(false, tool::wchars(u"二"), 0, 0, 0); // the caret before the composed text
    EXPECT_EQ(value(), "one 二");
    EXPECT_EQ(caret(), "4");
    events();
    ASSERT_TRUE(w->on_ime_chars(true, tool::wchars(u"二つ"), 0, 0, undefined));
    EXPECT_EQ(value(), "one 二つ");
    const std::vector<std::string> heard = events();
    EXPECT_EQ(heard.front(), "3/1");
    EXPECT_EQ(heard.back(), "4/1");
    // The composition left no step: undo gives the word back.
    run(u"edit:undo");
    run(u"edit:undo");
    EXPECT_EQ(value(), "one two");

    for (const char* attrs : {"noime", "readonly"}) {
        open(attrs, "abc");
        focus();
        select(3, 3);
        EXPECT_TRUE(w->on_ime_chars(true, tool::wchars(u"x"), 0, 0, undefined)) << attrs;
        EXPECT_EQ(value(), "abc") << attrs;
    }
}

TEST_F(exchange, the_platform_reads_and_deletes_around_the_caret) {
    open("", "hello world");
    focus();
    select(5, 5);
    EXPECT_EQ(text_of(ctl->ime_text_before_caret(*w, t, 3).chars()), "llo");
    EXPECT_EQ(text_of(ctl->ime_text_after_caret(*w, t, 50).chars()), " world");
    select(6, 8);
    EXPECT_EQ(text_of(ctl->ime_get_selected_text(*w, t).chars()), "wo");
    EXPECT_TRUE(ctl->ime_delete_surrounding_text(*w, t, 2, 1)); // "o " and "r"
    EXPECT_EQ(value(), "hellwold");
    EXPECT_EQ(text_of(ctl->selection_text().chars()), "wo"); // still on its characters
    // Undo puts the characters back where they were.
    run(u"edit:undo");
    run(u"edit:undo");
    EXPECT_EQ(value(), "hello world");
    EXPECT_TRUE(ctl->ime_set_composing_range(*w, t, 9, 2));
    EXPECT_EQ(ctl->offset_of(ctl->ime_start), 2);
    EXPECT_EQ(ctl->offset_of(ctl->ime_end), 9);
    EXPECT_TRUE(ctl->ime_finish_composition(*w, t));
    EXPECT_FALSE(ctl->ime_start.valid());
    EXPECT_EQ(value(), "hello world");
}

struct spelling : exchange {
    // A menu of one item beside the area, as the context menu's popup would hold.
    html::element* menu_beside() {
        tool::handle<html::element> m(new html::element(html::tag::symbol(tool::chars("menu"), true)));
        tool::handle<html::element> li(new html::element(html::tag::LI));
        li->append(tool::handle<html::node>(new html::text(tool::wchars(u"Copy"))), w.get());
        m->append(li.get(), w.get());
        t->parent_element()->append(m.get(), w.get());
        return m.get();
    }
    // The "misspell" words, as "start-end" offsets.
    std::vector<std::string> misspelled() {
        std::vector<std::string> out;
        html::text* n = ctl->text_node();
        int start = -1;
        for (int i = 0; i <= n->length(); ++i) {
            bool marked = false;
            if (i < n->length()) {
                html::bookmark a(n, i, false), b(n, i, false);
                tool::ustring word;
                marked = html::get_marks_span(a, b, word, tool::chars("misspell"));
            }
            if (marked && start < 0) start = i;
            if (!marked && start >= 0) {
                out.push_back(std::to_string(start) + "-" + std::to_string(i));
                start = -1;
            }
        }
        return out;
    }
};

TEST_F(spelling, misspelled_words_are_marked_a_while_after_the_last_edit) {
    w->input_lang = u"en-us"; // as the desktop's locale gives it
    w->deliver_element_timers = true;
    open("", "good wrold");
    w->advance(400);
    EXPECT_EQ(misspelled(), (std::vector<std::string>{"5-10"}));
    focus();
    select(10, 10);
    type(u" xqzt");
    w->advance(300);
    type(u" ");
    w->advance(300);
    EXPECT_EQ(misspelled(), (std::vector<std::string>{"5-10"})); // the last request restarted the wait
    w->advance(100);
    EXPECT_EQ(misspelled(), (std::vector<std::string>{"5-10", "11-15"}));

    open("spellcheck=false", "good wrold");
    w->advance(1000);
    EXPECT_TRUE(misspelled().empty());
    open("", "wrold", "", "edit"); // an edit checks only when asked
    w->advance(1000);
    EXPECT_TRUE(misspelled().empty());
    // A language without a dictionary ("c" under LANG=C.UTF-8), or none,
    // checks with the installed English one.
    for (const char16_t* lang : {u"c", u"xx-YY"}) {
        w->input_lang = lang;
        open("", "good wrold");
        w->advance(400);
        EXPECT_EQ(misspelled(), (std::vector<std::string>{"5-10"})) << tool::string(tool::wchars(lang)).c_str();
    }
    w->input_lang = u"en-us";
    // Asked, it marks the words it starts with before any edit, as a text area does.
    for (const char* attrs : {"spellcheck=true", "spellcheck=true value='good wrold'"}) {
        open(attrs, "good wrold", "#t { white-space: pre }", "edit");
        w->advance(400);
        EXPECT_EQ(misspelled(), (std::vector<std::string>{"5-10"})) << attrs;
    }
}

TEST_F(spelling, the_context_menu_offers_suggestions_that_replace_the_word) {
    w->input_lang = u"en-US";
    w->deliver_element_timers = true;
    open("", "good wrold");
    html::element* menu = menu_beside();
    w->advance(400);
    focus();
    select(7, 7);
    html::event_behavior setup(menu, t, 0xF, 1);
    setup.set_data(tool::value::make_map());
    w->send_behavior_event(setup);
    EXPECT_EQ(text_of(ctl->selection_text().chars()), "wrold");
    EXPECT_TRUE(setup.get_data().get_item("x").get_int(-1) > 0); // the caret's place when none was given
    ASSERT_GT(menu->children.size(), 2u);
    int offered = 0;
    html::element* world = nullptr;
    for (const auto& n : menu->children) {
        if (!n->is_element()) continue;
        auto* e = static_cast<html::element*>(n.get());
        if (e->tag_id() != html::tag::LI || e->atts.get(gool::name::symbol("class")).chars() != tool::wchars(u"replacement"))
            break;
        ++offered;
        tool::array<char16_t> s;
        e->emit_text(s, false);
        if (s.items() == tool::wchars(u"world")) world = e;
    }
    EXPECT_GT(offered, 0);
    ASSERT_TRUE(world);
    auto* after = static_cast<html::element*>(menu->children[offered].get());
    EXPECT_EQ(after->tag_id(), html::tag::HR);
    // The menu runs the item's command at the area, with the item as the source.
    EXPECT_EQ(text_of(world->atts.get(gool::name::symbol("command")).chars()), "edit:replace-word");
    EXPECT_TRUE(html::exec_command(*w, world, t, tool::wchars(u"edit:replace-word"), tool::value()));
    EXPECT_EQ(value(), "good world");

    // A second menu replaces the first's suggestions.
    select(1, 1);
    html::event_behavior again(menu, t, 0xF, 1);
    again.set_data(tool::value::make_map());
    w->send_behavior_event(again);
    EXPECT_EQ(menu->children.size(), 1u); // only its own item
}

} // namespace

// The figures a text area's user feels: undoing a long history, pasting a
// megabyte, and one spell check of 100 KB. Printed; the bounds only catch a
// run away.
TEST_F(spelling, undo_paste_and_spell_check_figures) {
    using clock = std::chrono::steady_clock;
    auto ms_since = [](clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    };
    w->input_lang = u"en-US";
    open("maxlength=0", "");
    focus();
    // Alternate typing and deleting: every step is one of its own, the text stays short.
    for (int i = 0; i < 5000; ++i) {
        select(0, 0);
        ctl->insert_char(*w, 'a');
        select(0, 0);
        ctl->delete_char(*w, +1);
    }
    auto t0 = clock::now();
    int undone = 0;
    while (ctl->undo(*w)) ++undone;
    const double undo_ms = ms_since(t0);
    EXPECT_EQ(undone, 10000);

    std::u16string line = u"The quick brown fox jumps over the lazy dog, and speling is checked.\n";
    std::u16string big;
    while (big.size() < 1024 * 1024) big += line;
    select(0, 0);
    t0 = clock::now();
    ASSERT_TRUE(ctl->paste(*w, tool::wchars(big.data(), big.size())));
    w->commit_update(false);
    const double paste_ms = ms_since(t0);
    EXPECT_EQ(ctl->chars().length, big.size());

    std::u16string hundred;
    while (hundred.size() < 100 * 1024) hundred += line;
    ctl->set_text(*w, *t, tool::wchars(hundred.data(), hundred.size()));
    w->commit_update(false);
    t0 = clock::now();
    do ctl->spell_check(*w);
    while (ctl->spelling_unchecked());
    const double spell_ms = ms_since(t0);
    EXPECT_FALSE(misspelled().empty());
    std::printf("textarea: undo of 10,000 steps %.0f ms, paste of 1 MB %.0f ms, spell check of 100 KB %.0f ms\n",
                undo_ms, paste_ms, spell_ms);
    EXPECT_LT(undo_ms, 120e3);
}

// What the area's text lays out to: its characters and break flags, glyphs
// and advances, glyph runs and lines, and its content height.
std::string laid_out(html::view& v, element& el) {
    el.commit_measure(v);
    const html::text_block::layout_data* f = html::text_block::data_of(el);
    if (!f) return "<no flow>";
    std::ostringstream o;
    o << "height " << el.content_dim().y << " chars " << f->chars.size() << "\n";
    for (int i = 0; i < f->chars.size(); ++i) o << int(f->breakpoints[i]) << (i % 64 == 63 ? "\n" : " ");
    o << "\nglyphs";
    for (int g = 0; g < f->glyphs.size(); ++g) o << " " << f->glyphs[g] << ":" << f->used_advance(uint32_t(g));
    for (const html::tflow::line_info& l : f->lines)
        o << "\nline " << l.y << "/" << l.height << "/" << l.baseline << " [" << l.start << "," << l.end << ") runs "
          << l.first_glyph_run << "-" << l.last_glyph_run;
    for (const html::tflow::glyph_run& r : f->glyph_runs)
        o << "\nrun " << r.x << " " << r.glyph_start << "+" << r.glyph_count << " line " << r.line << " level "
          << int(r.level);
    return o.str();
}

// Edits of a long text with wrapped paragraphs, tabs, an empty paragraph
// and right-to-left words shape and flow again only their own paragraphs,
// and lay out to what the whole text lays out to afresh.
TEST_F(textarea, an_edit_lays_out_its_paragraphs_again_as_the_whole_text_would) {
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "paragraph " + std::to_string(i) + " with\twords that wrap over the width of the area, one "
                "after another, until it ends\n\nshort \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d line " +
                std::to_string(i) + "\n";
    open("spellcheck=false maxlength=0", text, "#t { tab-size: 4 }");
    focus();
    struct step {
        const char* what;
        std::function<void()> edit;
        bool in_place;
    };
    const step steps[] = {
        {"a letter inside a wrapped paragraph", [&] { select(40, 40), type(u"x"); }, true},
        {"a space that moves a word to the next line", [&] { select(25, 25), type(u"    "); }, true},
        {"a line break splitting a paragraph", [&] { select(60, 60), key(html::KEY_ENTER); }, true},
        {"a backspace joining two paragraphs", [&] { select(61, 61), run(u"edit:delete-prev"); }, true},
        {"a tab typed", [&] { select(150, 150), type(u"\t"); }, true},
        {"a selection across paragraphs typed over", [&] { select(100, 260), type(u"y"); }, true},
        {"lines pasted into a paragraph", [&] { select(30, 30), ctl->paste(*w, tool::wchars(u"one\ntwo\tthree\n")); }, true},
        {"the text's end deleted and typed", [&] {
             select(int(ctl->chars().length), int(ctl->chars().length)), run(u"edit:delete-prev"), type(u"z\nq");
         }, true},
        {"the first character deleted", [&] { select(0, 0), run(u"edit:delete-next"); }, true},
        {"undo and redo", [&] { ctl->undo(*w), ctl->undo(*w), ctl->redo(*w); }, true},
        {"a paragraph that starts with a combining mark", [&] {
             select(300, 300), ctl->paste(*w, tool::wchars(u"\n\u0301first words of a paragraph that wraps\n\u0301"));
         }, true},
        {"two edits before a layout", [&] {
             w->set_focus(nullptr, 0, false);
             laid_out(*w, *t);
             select(200, 200);
             ctl->paste(*w, tool::wchars(u"ab"));
             select(500, 510);
             ctl->paste(*w, tool::wchars(u"\n"));
         }, true},
    };
    laid_out(*w, *t);
    auto check = [&](const step& s) {
        SCOPED_TRACE(s.what);
        const uint64_t shaped = html::text_block::flows_set_up;
        s.edit();
        const std::string edited = laid_out(*w, *t);
        EXPECT_EQ(html::text_block::flows_set_up - shaped, s.in_place ? 0u : 1u);
        html::text_block::drop_content_layout(*w, *t);
        t->drop_minmax_dim();
        EXPECT_EQ(edited, laid_out(*w, *t));
    };
    for (const step& s : steps) check(s);
    check({"the whole text deleted", [&] { select(0, int(ctl->chars().length)), run(u"edit:delete-prev"); }, true});
    // A CR and a LF typed after it make one line end of two characters:
    // the text is laid out whole.
    focus();
    type(u"ab");
    laid_out(*w, *t);
    check({"a line feed typed after a CR", [&] { ctl->paste(*w, tool::wchars(u"\r")), key(html::KEY_ENTER); }, false});
}

} // namespace textarea_test

namespace textarea_test {

// The spell check after an edit covers the paragraphs the edits touched:
// the marks are those a check of the whole text gives, the paragraphs whose
// marks changed lay out as the whole text does afresh, and nothing is
// shaped whole.
TEST_F(spelling, an_edit_checks_its_paragraphs_to_the_marks_of_a_whole_check) {
    w->input_lang = u"en-US";
    w->deliver_element_timers = true;
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "the qick brown fox " + std::to_string(i) + " jumps ovr the lazy dog\n\nwrold peace\n";
    const tool::handle<tool::spell_checker> checker = html::behavior::spell_checker_for(tool::wchars(u"en-US"));
    ASSERT_TRUE(checker);
    // A text longer than a turn's slice is checked a slice a turn, to the
    // marks of one check of the whole.
    std::string longer;
    while (longer.size() < size_t(textarea_ctl::SPELL_SLICE) * 5 / 2) longer += text;
    open("maxlength=0", longer);
    w->advance(400);
    EXPECT_TRUE(ctl->spelling_unchecked());
    for (int i = 0; i < 10 && ctl->spelling_unchecked(); ++i) w->advance(400);
    EXPECT_FALSE(ctl->spelling_unchecked());
    std::vector<std::string> sliced = misspelled();
    html::perform_spell_check(*w, *checker, t->start_pos(), t->end_pos());
    EXPECT_EQ(sliced, misspelled());

    open("maxlength=0", text);
    w->advance(400);
    ASSERT_FALSE(misspelled().empty());
    focus();
    auto at = [&](const char* s, size_t from = 0) { return int(value().find(s, from)); };
    struct step {
        const char* what;
        std::function<void()> edit;
    };
    const step steps[] = {
        {"a letter mends a word", [&] { select(5, 5), type(u"u"); }},
        {"a misspelled word typed at a paragraph's end", [&] { select(at("dog") + 3, at("dog") + 3), type(u" zzxq"); }},
        {"a line break splits a word", [&] { select(at("peace") + 2, at("peace") + 2), key(html::KEY_ENTER); }},
        {"a backspace joins it again", [&] { select(at("\nace") + 1, at("\nace") + 1), run(u"edit:delete-prev"); }},
        {"lines pasted into a word", [&] { select(at("brown") + 2, at("brown") + 2), ctl->paste(*w, tool::wchars(u"wrold\nfoo xyzzy\nbar")); }},
        {"a selection across paragraphs deleted", [&] { select(at("ovr", 100), at("wrold", 300) + 3), run(u"edit:delete-prev"); }},
        {"undone", [&] { ctl->undo(*w); }},
        {"edits far apart before one check", [&] {
             select(1, 1), type(u"hx");
             const int end = int(ctl->chars().length) - 3;
             select(end, end), type(u"qq\nlazzy");
         }},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.edit();
        laid_out(*w, *t);
        const uint64_t shaped = html::text_block::flows_set_up;
        ctl->rq_spell_check(*w);
        w->advance(400);
        const std::string checked = laid_out(*w, *t);
        EXPECT_EQ(html::text_block::flows_set_up, shaped);
        const std::vector<std::string> marks = misspelled();
        html::perform_spell_check(*w, *checker, t->start_pos(), t->end_pos());
        EXPECT_EQ(marks, misspelled());
        // The whole check's own layout is done before the next step counts.
        w->commit_update(false);
        html::text_block::drop_content_layout(*w, *t);
        t->drop_minmax_dim();
        EXPECT_EQ(checked, laid_out(*w, *t));
    }
}

// An edit of a text whose first characters shape as one cluster, or whose
// tabs end wrapped lines, lays out as the whole text does afresh: the
// characters after the edit keep their own glyphs (a tab took its
// neighbour's and kept a font's advance), and a tab is as wide as the
// columns of its line, not of its paragraph.
TEST_F(textarea, an_edit_keeps_the_glyphs_and_tab_stops_after_it) {
    static const struct {
        const char* css;
        const char16_t* text;
        const char16_t* command; // at the start; null: "a" pasted there
    } cases[] = {
        {"#t { font: 23px 'DejaVu Sans'; width: 97px; white-space: pre; tab-size: 2 }",
         u"\u200dsupercalifragilistic\n\t\t", nullptr},
        {"#t { font: 23px 'DejaVu Sans'; width: 300px; text-align: right; tab-size: 6 }",
         u"-\u05e9\u05dc\u05d5\u05dd supercalifragilisticsupercalifragilistic\r\u05e9\u05dc\u05d5\u05dd "
         u"a\u05e9\u05dc\u05d5\u05dd \u05e9\u05dc\u05d5\u05dd \u0627a  W-aWx\t",
         u"edit:delete-word-next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        open("spellcheck=false maxlength=0", "", c.css);
        focus();
        ctl->set_text(*w, *t, tool::wchars(c.text));
        laid_out(*w, *t);
        select(0, 0);
        if (c.command) run(c.command);
        else ctl->paste(*w, tool::wchars(u"a"));
        const std::string edited = laid_out(*w, *t);
        html::text_block::drop_content_layout(*w, *t);
        t->drop_minmax_dim();
        EXPECT_EQ(edited, laid_out(*w, *t));
    }
}

} // namespace textarea_test
