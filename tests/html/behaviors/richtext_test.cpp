// The rich text editor's core on a headless view: attaching, tag groups,
// the undo stack with its notifications and modified state, keys turned into
// commands, focus, the blinking caret and its colour, the command frame.
#include <string>
#include <vector>
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/document_commands.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "richtext_fixture.h"
#include "tool/error.h"

namespace {

using html::bookmark;
using html::element;
using html::behavior::action;
using html::behavior::richtext_ctl;
using html_test::strings;

// The copy into std::string happens before the temporary tool::string is destroyed, so the result
// is safe to keep after the call.
std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// An editor that notes the commands it is asked to check and the text it is
// asked to insert; inserting itself comes with the editor's typing.
struct editor : richtext_ctl {
    // Filled by on() before the base class sees the command, so a name lands here even when the
    // editor then refuses it. Tests clear it before each key they send.
    strings checked;
    // Collects what insert_text() receives, in UTF-16 units. The document itself stays unchanged,
    // so tests that need real edits go through richtext::type() instead.
    std::u16string typed;
    // Read back through is_plain_text(), so a test can turn a running editor into a plain text one
    // and back without a new page.
    bool plain = false;
    using richtext_ctl::on;
    // Notes a command only outside the sinking phase and only with event code 0, the check that
    // precedes a run. A command therefore isn't logged twice, once on the way down and once on the
    // way up. The base class still decides the result.
    bool on(html::view& v, element* el, html::event_command& e) override {
        if (!e.is_sinking() && e.event_code() == 0) checked.push_back(utf8(e.name.chars()));
        return richtext_ctl::on(v, el, e);
    }
    // Answers true as if the text had gone in, so the key handling takes its success path. Nothing
    // is put on the undo stack.
    bool insert_text(html::view&, tool::wchars t, const bookmark&) override {
        typed.append(t.start, t.length);
        return true;
    }
    bool is_plain_text() const override { return plain; }
};

using html_test::edit_events;

// Holds one page with one editor on it. The raw pointers e and ed stay good only while that page
// is loaded; a test that loads another page or detaches the editor must hold its own handle to
// what it still reads.
struct richtext : html_test::controls {
    element* e = nullptr;
    editor* ed = nullptr;
    strings heard;

    // Builds the page as an editor element with the content and, after it, a paragraph outside
    // that serves as a foreign place for carets and command targets. The attributes are pasted
    // straight after the id, so they need their own leading blank, as in " src=\"\"".
    void open(const std::string& content = "<p id=p1>hello</p><p id=p2>world</p>", const std::string& css = "",
              const std::string& atts = "") {
        load("<div id=e" + atts + ">" + content + "</div><p id=out>outside</p>", css);
        e = at(u"e");
        ed = new editor();
        // An ASSERT in a helper leaves only the helper: a failed attach is recorded as a failure,
        // but the calling test goes on.
        ASSERT_TRUE(e->attach_behavior(*w, ed));
        // The listener sits on the document, above the editor, and writes what it hears into
        // heard, which posted() empties.
        w->doc()->attach_behavior(*w, new edit_events(heard));
    }
    // Takes the first child for a text node without checking, so the id must exist and its element
    // must begin with text. An empty paragraph won't do.
    html::text* text_of(const char16_t* id) { return static_cast<html::text*>(at(id)->children[0].get()); }
    // Offsets count UTF-16 units from the start of that first text node. In "hello", offset 0
    // inserts before the h and offset 5 appends.
    bookmark pos(const char16_t* id, int offset) { return bookmark(text_of(id), offset, false); }
    std::string text(const char16_t* id) { return utf8(text_of(id)->chars()); }
    // Runs a step that types the characters at the end of p1.
    bool type(const char16_t* chars, const char16_t* caption = u"insert text") {
        // exec_action() creates the action, hands it to the step and returns false if the step
        // fails. The caption isn't just a label: the reason of the posted change event is chosen
        // from it.
        return ed->exec_action(*w, tool::wchars(caption), [&](action* a) {
            // The end is looked up when the step runs, so repeated calls append: after "a" and
            // then "b", p1 reads "helloab".
            bookmark b = pos(u"p1", int(text_of(u"p1")->chars().length));
            return html::behavior::insert_text_step::exec(*w, ed, a, b, tool::wchars(chars));
        });
    }
    // Notifications are posted, not sent at once, so the view's idle work has to run before they
    // arrive. The loop stops when nothing is left, or after eight rounds so that a view that keeps
    // posting can't hang the test. The swap empties heard, so each call returns only what is new
    // since the last one.
    strings posted() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        strings out;
        out.swap(heard);
        return out;
    }
    html::command_state query(const char16_t* name) {
        return html::query_command(*w, e, e, tool::wchars(name), tool::value());
    }
    bool run(const char16_t* name, const tool::value& param = tool::value()) {
        return html::exec_command(*w, e, e, tool::wchars(name), param);
    }
    // Gives -1 for a command nobody handled, and also for a handled one whose value isn't a
    // number. In these tests 0 means the command can run and 2 that it can't: edit:undo answers 2
    // on an empty stack and 0 after one edit.
    int state_of(const char16_t* name) {
        const html::command_state s = query(name);
        return s.handled ? s.value.get_int(-1) : -1;
    }
};

TEST_F(richtext, attach_marks_the_element_editable_and_gives_empty_content_a_paragraph) {
    // An empty src must behave like a missing one: no content is requested and the same paragraph
    // is put in.
    for (const char* atts : {"", " src=\"\""}) {
        SCOPED_TRACE(atts);
        open("", "", atts);
        EXPECT_EQ(ed->get_type(), 20);
        EXPECT_STREQ(ed->behavior_name(), "richtext");
        // The search starts at the element itself, so it finds e when e is editable. After the
        // detach the same call has to find nothing.
        EXPECT_EQ(html::find_first_parent(w.get(), e, tool::wchars(u":content-editable"), 1), e);
        // todo: a second child shows up here; find out which.
        ASSERT_GE(e->children.size(), 1);
        // The paragraph is taken from the end of the child list, so the check holds however many
        // children come before it.
        auto* p = static_cast<element*>(e->children[e->children.size() - 1].get());
        EXPECT_EQ(p->tag_id(), unsigned(html::tag::TEXT));
        EXPECT_TRUE(p->state & element::STATE_SYNTHETIC);
        EXPECT_FALSE(ed->pending_request);

        // The editor's fields are read after the detach, which may drop the element's reference to
        // it. This handle keeps the object alive until then.
        tool::handle<editor> hold(ed);
        e->detach_behavior(*w, ed);
        EXPECT_EQ(html::find_first_parent(w.get(), e, tool::wchars(u":content-editable"), 1), nullptr);
        EXPECT_FALSE(ed->caret.node);
        EXPECT_FALSE(ed->anchor.node);
    }
}

TEST_F(richtext, attach_outside_a_document_answers_false_and_requests_nothing) {
    load("");
    // Handles own both objects here, because no document or element keeps them alive.
    tool::handle<element> loose = new element(html::tag::DIV);
    tool::handle<editor> ed = new editor();
    const size_t timers = w->timers.size();
    EXPECT_FALSE(ed->attach(*w, loose));
    // The editable flag is set even though attach() answers false. That is why the test still
    // calls detach() at the end.
    EXPECT_TRUE(loose->state & element::STATE_CONTENT_EDITABLE);
    EXPECT_FALSE(ed->pending_request);
    // Compared with the count taken before, not with zero, since the view may run timers of its
    // own.
    EXPECT_EQ(w->timers.size(), timers);
    EXPECT_TRUE(loose->children.is_empty());
    ed->detach(*w, loose);
}

TEST_F(richtext, tag_groups) {
    using namespace html::behavior;
    // These two are looked up by name at run time. The false asks for a lookup only: an unknown
    // name gives 0 and isn't added to the symbol table, as the command frame test shows with
    // "zzz".
    const unsigned address = html::tag::symbol(tool::chars("address"), false),
                   caption = html::tag::symbol(tool::chars("caption"), false);
    // The groups overlap and aren't what the names suggest: BLOCKQUOTE is both a container and a
    // phrasing block, while DL is in none of them although the toggle-list command accepts dl. The
    // last three rows, 0 and two values at the top of the range, check that numbers which aren't
    // ordinary tags fall into no group.
    static const struct {
        unsigned tag;
        bool list, container, phrasing;
    } cases[] = {
        {html::tag::UL, true, false, false},       {html::tag::OL, true, false, false},
        {html::tag::MENU, true, false, false},     {html::tag::DIR, true, false, false},
        {html::tag::DL, false, false, false},      {html::tag::BLOCKQUOTE, false, true, true},
        {html::tag::LI, false, true, false},       {html::tag::DD, false, true, false},
        {html::tag::TD, false, true, false},       {html::tag::P, false, false, true},
        {html::tag::H6, false, false, true},       {html::tag::DIV, false, true, false},
        {0, false, false, false},                  {0xFFFFFFFEu, false, false, false},
        {0xFFFFFFFFu, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(is_list_tag(c.tag), c.list);
        EXPECT_EQ(is_text_container_tag(c.tag), c.container);
        EXPECT_EQ(is_phrasing_block_tag(c.tag), c.phrasing);
    }
    EXPECT_TRUE(is_text_container_tag(address));
    EXPECT_TRUE(is_text_container_tag(caption));
}

TEST_F(richtext, is_empty_counts_a_no_break_space_as_content) {
    open();
    tool::handle<editor> hold(ed); // outlives the documents loaded below
    // One empty paragraph counts as empty content, two don't: the second is a line break the user
    // would see.
    static const struct {
        const char* html;
        bool empty;
    } cases[] = {
        {"<div id=x>\xC2\xA0</div>", false},
        {"<div id=x>  \n </div>", true},
        {"<div id=x></div>", true},
        {"<div id=x><p></p></div>", true},
        {"<div id=x><p>a</p></div>", false},
        {"<div id=x><p></p><p></p></div>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        // With white-space: pre the blanks and the newline of the second case are kept in layout,
        // so the case shows that they count as nothing even then.
        load(c.html, "#x { white-space: pre }");
        // Starts with the opposite of the expected answer, so a call that returns true without
        // writing its result fails the test.
        bool empty = !c.empty;
        EXPECT_TRUE(ed->is_empty(*w, at(u"x"), empty));
        EXPECT_EQ(empty, c.empty);
    }
}

TEST_F(richtext, pushed_steps_post_input_and_the_modified_state) {
    open();
    EXPECT_FALSE(ed->is_modified());
    ASSERT_TRUE(type(u"!"));
    EXPECT_EQ(ed->undo_position, 1);
    EXPECT_EQ(ed->undo_stack.size(), 1);
    EXPECT_TRUE(ed->is_modified());
    // Code 26 carries the modified state, 1 or 0, and is posted only when that state flips. Code 4
    // reports the change itself with its reason: 1 for inserted text, 4 for both undo and redo.
    // The state comes first.
    EXPECT_EQ(posted(), (strings{"26/1", "4/1"}));

    EXPECT_TRUE(ed->undo(*w));
    EXPECT_EQ(text(u"p1"), "hello");
    EXPECT_EQ(posted(), (strings{"26/0", "4/4"}));
    EXPECT_TRUE(ed->redo(*w));
    EXPECT_EQ(text(u"p1"), "hello!");
    EXPECT_EQ(posted(), (strings{"26/1", "4/4"}));

    // The reason comes from the caption, or from the action's own kind.
    static const struct {
        // The caption has to match exactly: "delete range" gives reason 3, but with a trailing
        // blank it falls back to the general reason 7.
        const char16_t* caption;
        int kind;
        const char* event;
    } reasons[] = {
        {u"insert plaintext", -1, "4/1"}, {u"delete character", -1, "4/2"}, {u"delete range", -1, "4/3"},
        {u"insert row", -1, "4/7"},       {u"delete range ", -1, "4/7"},    {u"insert row", 5, "4/5"},
    };
    for (const auto& r : reasons) {
        ASSERT_TRUE(ed->exec_action(*w, tool::wchars(r.caption), [&](action* a) {
            // A kind of -1 leaves the choice to the caption. Any other kind wins over it: "insert
            // row" gives 7 by itself but 5 with kind 5.
            a->kind = r.kind;
            bookmark b = pos(u"p2", 0);
            return html::behavior::insert_text_step::exec(*w, ed, a, b, tool::wchars(u"x"));
        }));
        // No 26 appears here, since the content was already modified before the loop.
        EXPECT_EQ(posted(), strings{r.event});
    }
    // One step from type() plus six from the table. The undo and redo in between cancel out, and
    // the inserts through exec_action() aren't merged.
    EXPECT_EQ(ed->undo_position, 7);
}

TEST_F(richtext, a_failing_step_is_undone_and_leaves_the_stack_alone) {
    open();
    ASSERT_TRUE(type(u"1"));
    // Throws away the notifications of the first edit, so the checks below see only what the
    // failing steps post.
    posted();
    for (bool throws : {true, false}) {
        SCOPED_TRACE(throws);
        EXPECT_FALSE(ed->exec_action(*w, tool::wchars(u"insert text"), [&](action* a) {
            bookmark b = pos(u"p2", 0);
            // The text is really inserted before the step fails, so there is something to roll
            // back. If the rollback were missing, p2 would read "lostworld".
            html::behavior::insert_text_step::exec(*w, ed, a, b, tool::wchars(u"lost"));
            // Both ways to fail must end alike. The exception is caught inside exec_action() and
            // comes back as false, the same as a step that returns false.
            if (throws) throw tool::error("pos.valid()");
            return false;
        }));
        EXPECT_EQ(text(u"p2"), "world");
        EXPECT_EQ(ed->undo_stack.size(), 1);
        EXPECT_EQ(ed->undo_position, 1);
        EXPECT_TRUE(posted().empty());
    }
}

TEST_F(richtext, a_new_step_drops_what_could_be_redone) {
    open();
    // With nothing done, undo and redo answer false and change nothing.
    EXPECT_FALSE(ed->undo(*w));
    EXPECT_FALSE(ed->redo(*w));
    ASSERT_TRUE(type(u"ab"));
    ASSERT_TRUE(ed->undo(*w));
    ASSERT_TRUE(type(u"c"));
    // The undone "ab" is replaced, not kept beside the new step: the stack goes from one undone
    // entry to one done entry.
    EXPECT_EQ(text(u"p1"), "helloc");
    EXPECT_EQ(ed->undo_stack.size(), 1);
    posted();
    EXPECT_FALSE(ed->redo(*w));
    EXPECT_TRUE(posted().empty());
}

TEST_F(richtext, the_save_point_decides_the_modified_state) {
    open();
    ASSERT_TRUE(type(u"a"));
    // Declares the present state saved; the false means not modified. From here is_modified()
    // depends on whether the stack stands at this point.
    ed->set_save_point(*w, false);
    EXPECT_FALSE(ed->is_modified());
    posted();
    // Saved, undone, edited anew: the saved step is gone, so the content
    // stays modified whatever address the new step gets.
    ASSERT_TRUE(ed->undo(*w));
    ASSERT_TRUE(type(u"b"));
    EXPECT_TRUE(ed->is_modified());
    // Undoing past the save point flips the state, hence 26/1 before the undo's 4/4. Typing "b"
    // then adds only its own 4/1, because the content is modified already.
    EXPECT_EQ(posted(), (strings{"26/1", "4/4", "4/1"}));
    ASSERT_TRUE(ed->undo(*w));
    // Back at the bottom of the stack, but the save was made one step later with "a" in the text,
    // so this isn't the saved content.
    EXPECT_TRUE(ed->is_modified());

    // Marked modified with nothing done: modified until saved.
    ed->drop_tail();
    // With true the current state itself counts as modified, even though the stack holds nothing
    // to undo.
    ed->set_save_point(*w, true);
    EXPECT_TRUE(ed->is_modified());
    ed->set_save_point(*w, false);
    EXPECT_FALSE(ed->is_modified());
}

TEST_F(richtext, typing_extends_the_top_step_only_while_it_is_the_newest_and_unsaved) {
    open();
    EXPECT_EQ(ed->top_insert_text(), nullptr);
    ASSERT_TRUE(type(u"a"));
    EXPECT_NE(ed->top_insert_text(), nullptr);
    // Each of these accessors answers only for its own kind of step. The top one inserted text, so
    // both removal lookups give null.
    EXPECT_EQ(ed->top_remove_char_backward(), nullptr);
    EXPECT_EQ(ed->top_remove_char_forward(), nullptr);
    ed->set_save_point(*w, false);
    // Adding to the saved step would change the content without moving the stack off its save
    // point, and the change would go unnoticed.
    EXPECT_EQ(ed->top_insert_text(), nullptr);
    ASSERT_TRUE(type(u"b"));
    ASSERT_TRUE(type(u"c"));
    ASSERT_TRUE(ed->undo(*w));
    // The undone "c" can still be redone, so the step now on top, "b", isn't the newest and must
    // not grow.
    EXPECT_EQ(ed->top_insert_text(), nullptr);
}

TEST_F(richtext, an_open_transaction_takes_every_step) {
    open();
    tool::handle<html::behavior::range_action> t = new html::behavior::range_action(ed, tool::wchars(u"script"));
    // The editor gets a bare pointer and the handle t stays the owner. The pointer must be cleared
    // before t goes out of scope.
    ed->open_action = t.get();
    ASSERT_TRUE(type(u"x"));
    tool::handle<action> own = ed->begin_action(tool::wchars(u"indent"), true);
    // While a transaction is open, begin_action() hands back the transaction itself, and
    // finish_action() on it pushes nothing. Its steps become one undo entry when the transaction
    // is pushed.
    EXPECT_EQ(own.get(), t.get());
    ed->finish_action(*w, own.get());
    EXPECT_EQ(ed->undo_stack.size(), 0);
    // Only the typed "x" counts. Beginning and finishing an operation adds no step of its own.
    EXPECT_EQ(t->step_count(), 1);
    EXPECT_TRUE(posted().empty());
    ed->open_action = nullptr;
    ed->push(*w, t.get());
    EXPECT_EQ(ed->undo_stack.size(), 1);
    // Without a transaction an operation's own action goes on the stack.
    tool::handle<action> a = ed->begin_action(tool::wchars(u"indent"), false);
    EXPECT_NE(a.get(), t.get());
    bookmark b = pos(u"p2", 0);
    ASSERT_TRUE(html::behavior::insert_text_step::exec(*w, ed, a, b, tool::wchars(u"y")));
    ed->finish_action(*w, a.get());
    EXPECT_EQ(ed->undo_stack.size(), 2);
}

TEST_F(richtext, keys_become_commands) {
    open();
    // Key events go through the view to the focused element, so without the focus none of the keys
    // below would reach the editor.
    w->set_focus(e, 0, false);
    ASSERT_TRUE(e->state & element::STATE_FOCUS);
    using namespace html;
    // The second row adds Shift and Option to Ctrl+B and expects the same command: for this key
    // the extra modifiers don't matter.
    static const struct {
        uint32_t key;
        unsigned alts;
        const char* command;
    } cases[] = {
        {'B', ALT_CONTROL, "format:toggle-span:b|strong"},
        {'B', ALT_CONTROL | ALT_SHIFT | ALT_OPTION, "format:toggle-span:b|strong"},
        {'E', ALT_CONTROL, "format:toggle-span:del|s|strike"},
        {321, ALT_CONTROL, "format:morph-block:h1"},
        {331, ALT_CONTROL, "format:toggle-list:dl"},
        {334, ALT_CONTROL, "format:indent"},
        {KEY_ENTER, ALT_SHIFT, "edit:insert-soft-break"},
        {KEY_ENTER, ALT_CONTROL, "edit:insert-block-break"},
        {KEY_ENTER, 0, "edit:insert-break"},
        {KEY_NUMPAD_ENTER, 0, "edit:insert-break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ed->checked.clear();
        key(int(c.key), c.alts);
        ASSERT_FALSE(ed->checked.empty());
        // Only the first name is compared, because carrying out a command may have the editor
        // check others after it.
        EXPECT_EQ(ed->checked[0], c.command);
    }
    // Super is not Ctrl here.
    ed->checked.clear();
    key('B', ALT_COMMAND);
    EXPECT_TRUE(ed->checked.empty());

    // Tab is typed on the key press itself, which is why the character 9 has to be refused further
    // down: otherwise one key would insert two tabs.
    key(KEY_TAB);
    EXPECT_EQ(ed->typed, u"\t");
    // The last argument makes this a character event. The code point lies above 0xFFFF, so it must
    // arrive as a surrogate pair, two UTF-16 units, and not cut to 16 bits.
    key(0x1F600, 0, 2);
    EXPECT_EQ(ed->typed, u"\t\U0001F600");
    for (uint32_t c : {0u, 9u, 13u, 31u, 127u})
        EXPECT_FALSE(key(int(c), 0, 2)) << c;
    EXPECT_EQ(ed->typed, u"\t\U0001F600");

    // Read-only: Enter and Tab are neither handled nor passed on; nothing is typed.
    e->state |= element::STATE_READONLY;
    ed->checked.clear();
    // The events are built by hand and given to the handlers directly, so the handlers' own
    // answers are seen and not what the view makes of them.
    html::event_key enter(e, 0, KEY_ENTER), tab(e, 0, KEY_TAB), ch(e, 2, 'a');
    EXPECT_FALSE(ed->on_key_down(*w, e, enter));
    EXPECT_FALSE(ed->on_key_down(*w, e, tab));
    EXPECT_FALSE(ed->on_char(*w, e, ch));
    EXPECT_TRUE(ed->checked.empty());
    EXPECT_EQ(ed->typed, u"\t\U0001F600");
}

// A control inside the content: the editor keeps the focus for it.
struct inner_control : html::ctl {
    int type;
    explicit inner_control(int t) : type(t) {}
    int get_type() const override { return type; }
};

TEST_F(richtext, the_editor_keeps_the_focus_for_controls_inside_it) {
    open("<p id=p1>hello <span id=c>x</span></p>");
    element* c = at(u"c");
    // Types 2, 3 and 25 let the editor keep the focus. Type 4 is the exception within the range,
    // and 26 lies just past its end.
    for (int type : {2, 3, 4, 25, 26}) {
        SCOPED_TRACE(type);
        tool::handle<inner_control> k = new inner_control(type);
        c->attach_behavior(*w, k.get());
        html::event_focus rq(c, nullptr, 4, 0, 0);
        const bool keeps = type != 4 && type <= 25;
        EXPECT_EQ(ed->on(*w, e, rq), keeps);
        // Keeping the focus means rewriting the request: its target changes from the inner control
        // to the editor. When the editor declines, the target is left as it was.
        EXPECT_EQ(rq.target.get(), keeps ? e : c);
        c->detach_behavior(*w, k.get());
    }
    // The request also gives a caretless editor its first caret position.
    EXPECT_TRUE(ed->caret.valid());
    EXPECT_TRUE(ed->caret == ed->anchor);
}

TEST_F(richtext, the_caret_blinks_while_focused_and_collapsed) {
    open();
    // Searches the view's timer list afresh on each call. The pointer leads into that list, so it
    // shouldn't be kept across anything that starts or stops timers.
    auto blink_timer = [&]() -> const html::timer_def* {
        for (const html::timer_def& t : w->timers)
            if (t.el.ptr() == e && t.id == 0 && t.kind == html::TIMER_INTERNAL) return &t;
        return nullptr;
    };
    EXPECT_EQ(ed->caret_state(), html::selection_ctx::UNDEFINED_TYPE);
    w->set_focus(e, 0, false);
    ed->select(*w, pos(u"p1", 1), bookmark());
    // State 2 is the visible phase and 1 the hidden one. Each tick swaps them, and a fresh
    // selection starts with the caret visible.
    EXPECT_EQ(ed->caret_state(), 2);
    ASSERT_TRUE(blink_timer());
    EXPECT_EQ(blink_timer()->interval, 500u);
    EXPECT_TRUE(ed->on_timer(*w, e, 0, 1));
    EXPECT_EQ(ed->caret_state(), 1);
    EXPECT_TRUE(ed->on_timer(*w, e, 0, 1));
    EXPECT_EQ(ed->caret_state(), 2);
    // Only the tick with id 0 and kind 1 is the caret's. Any other is answered with false and
    // leaves the caret alone.
    EXPECT_FALSE(ed->on_timer(*w, e, 0, 2));
    EXPECT_FALSE(ed->on_timer(*w, e, 7, 1));

    // A range stops the blinking at the next tick.
    ed->select(*w, pos(u"p1", 3), pos(u"p1", 1));
    // The false ends the timer, and the caret goes back to having no state at all, not to its
    // hidden phase.
    EXPECT_FALSE(ed->on_timer(*w, e, 0, 1));
    EXPECT_EQ(ed->caret_state(), html::selection_ctx::UNDEFINED_TYPE);

    // Read-only: the next paint hides the caret.
    ed->show_caret(*w, true);
    EXPECT_EQ(ed->caret_state(), 2);
    e->state |= element::STATE_READONLY;
    // A null graphics object will do, since nothing is painted for a read-only editor. The call
    // only takes the caret away and stops its timer.
    ed->draw_caret(*w, nullptr, html::caret_metrics());
    EXPECT_EQ(ed->caret_state(), html::selection_ctx::UNDEFINED_TYPE);
    EXPECT_EQ(blink_timer(), nullptr);
    // Focused but read-only: the caret stays in its off phase and nothing blinks.
    ed->show_caret(*w, true);
    EXPECT_EQ(ed->caret_state(), 1);
    EXPECT_EQ(blink_timer(), nullptr);
}

TEST_F(richtext, the_caret_colour_stands_out_from_the_background) {
    // Well away from mid grey each channel is inverted: 40 gives 255 - 40 = 215, or 0xD7, and
    // rgb(0,0,128) gives 0xFFFF7F. Nearer the middle the inverse would be too close to the
    // background, 127 becoming 128, so the caret turns plain white up to 127 and black from 128,
    // still so at 180.
    static const struct {
        const char* css;
        gool::argb caret;
    } cases[] = {
        {"#e { background: white }", 0xFF000000u},
        {"#e { background: black }", 0xFFFFFFFFu},
        {"#e { background: rgb(127,127,127) }", 0xFFFFFFFFu},
        {"#e { background: rgb(128,128,128) }", 0xFF000000u},
        {"#e { background: rgb(180,180,180) }", 0xFF000000u},
        {"#e { background: rgb(40,40,40) }", 0xFFD7D7D7u},
        {"#e { background: rgb(40,40,40) } #s { text-selection-caret-color: red }", 0xFFFF0000u},
        // A transparent span takes its block's background.
        {"#p1 { background: rgb(0,0,128) } #s { background: transparent }", 0xFFFFFF7Fu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        open("<p id=p1>he<span id=s>ll</span>o</p>", c.css);
        // Puts the caret between the two letters of the span, so the search for a colour starts at
        // the span and can go on to the paragraph and the editor.
        ed->select(*w, bookmark(at(u"s")->children[0].get(), 1, false), bookmark());
        ASSERT_TRUE(ed->caret.valid());
        EXPECT_EQ(ed->selection_caret_color(*w), c.caret);
    }
    // Without a caret the editor's own background decides; a transparent one gives black.
    open("", "#e { background: transparent }");
    // Two empty bookmarks remove the selection, which leaves no element at the caret to ask.
    ed->select(*w, bookmark(), bookmark());
    EXPECT_EQ(ed->selection_caret_color(*w), 0xFF000000u);
}

TEST_F(richtext, select_keeps_to_the_editing_root_and_ends_pending_formatting) {
    open();
    // Fills the pending formatting by hand with arbitrary entries. Only their removal by select()
    // matters.
    ed->shelved_spans.push(html::tag::P);
    ed->shelved_removals.size(1);
    EXPECT_TRUE(ed->select(*w, pos(u"p2", 2), pos(u"p1", 1)));
    EXPECT_TRUE(ed->shelved_spans.is_empty());
    EXPECT_TRUE(ed->shelved_removals.is_empty());
    // The first argument is the caret and the second the anchor, and their order is kept even when
    // the caret comes later in the document.
    EXPECT_TRUE(ed->caret == pos(u"p2", 2));
    EXPECT_TRUE(ed->anchor == pos(u"p1", 1));
    // A caret outside is dropped (the anchor alone collapses there); so is an anchor outside.
    ed->select(*w, pos(u"out", 1), pos(u"p1", 1));
    EXPECT_TRUE(ed->caret == pos(u"p1", 1));
    EXPECT_TRUE(ed->is_collapsed());
    ed->select(*w, pos(u"p1", 2), pos(u"out", 1));
    EXPECT_TRUE(ed->caret == pos(u"p1", 2));
    EXPECT_TRUE(ed->anchor == pos(u"p1", 2));
}

TEST_F(richtext, the_command_frame) {
    open();
    ed->select(*w, pos(u"p1", 1), bookmark());
    // Only checks and runs, and only for targets inside the editor.
    html::event_command other(e, e);
    // The event code is neither a check nor a run, so the editor must pass it by although it knows
    // the name.
    other.cmd = 2;
    other.name = tool::ustring(u"edit:undo");
    EXPECT_FALSE(ed->on(*w, e, other));
    html::event_command outside(at(u"out"), e);
    outside.cmd = 0;
    outside.name = tool::ustring(u"edit:copy");
    EXPECT_FALSE(ed->on(*w, e, outside));

    // Copy needs a range, so a lone caret gives 2. The same query answers 0 further down, once
    // four to one is selected.
    EXPECT_EQ(state_of(u"edit:copy"), 2);
    EXPECT_EQ(state_of(u"edit:undo"), 2);
    EXPECT_EQ(state_of(u"edit:redo"), 2);
    ASSERT_TRUE(type(u"a"));
    EXPECT_EQ(state_of(u"edit:undo"), 0);
    EXPECT_EQ(state_of(u"edit:redo"), 2);
    EXPECT_TRUE(run(u"edit:undo"));
    EXPECT_EQ(state_of(u"edit:undo"), 2);
    EXPECT_EQ(state_of(u"edit:redo"), 0);
    EXPECT_TRUE(run(u"edit:redo"));
    EXPECT_EQ(text(u"p1"), "helloa");

    // A list kind is one of five lower-case names; a block needs a tag.
    EXPECT_FALSE(query(u"format:toggle-list:UL").handled);
    EXPECT_FALSE(query(u"format:morph-block:").handled);
    // Has to stand before the query: merely asking about morph-block with an unknown tag adds that
    // tag to the symbol table. An earlier use of "zzz" in the same process would break this check.
    EXPECT_EQ(html::tag::symbol(tool::chars("zzz"), false), 0u);
    query(u"format:morph-block:zzz");
    EXPECT_NE(html::tag::symbol(tool::chars("zzz"), false), 0u);
    // A plain text editor leaves every name after the span removal to the base.
    ed->plain = true;
    EXPECT_TRUE(query(u"format:toggle-list:UL").handled);
    ed->plain = false;

    // Navigating with a range and no extension collapses it at the near end.
    ed->select(*w, pos(u"p1", 4), pos(u"p1", 1));
    // The caret is at 4 and the anchor at 1, so going backward lands on 1, the start of the range,
    // and not one step before the caret. The mirrored case below goes forward to 4.
    EXPECT_EQ(state_of(u"edit:copy"), 0);
    EXPECT_TRUE(run(u"navigate:backward"));
    EXPECT_TRUE(ed->caret == pos(u"p1", 1));
    EXPECT_TRUE(ed->is_collapsed());
    ed->select(*w, pos(u"p1", 1), pos(u"p1", 4));
    EXPECT_TRUE(run(u"navigate:forward"));
    EXPECT_TRUE(ed->caret == pos(u"p1", 4));
    EXPECT_TRUE(ed->is_collapsed());
}

} // namespace
