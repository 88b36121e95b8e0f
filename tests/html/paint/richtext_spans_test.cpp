// Inline formatting in the rich text editor on a page shaped with real fonts
// (the ends of a range move to caret positions): spans applied and removed
// through the commands, the shelf at a collapsed caret, the state queries,
// and the walkers under them.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "html/behaviors/editing/editing_fixture.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document_commands.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "page_fixture.h"
#include "tool/error.h"

namespace richtext_spans_test {

namespace {

using html::bookmark;
using html::element;
using html::behavior::action;
using html::behavior::richtext_ctl;
using strings = std::vector<std::string>;

// Copies into a std::string so that gtest can compare and print the value; the copy goes through
// c_str(), so it ends at the first null character.
std::string narrow(tool::wchars s) { return tool::string(s).c_str(); }

// "input/reason" and "statechange" as the editor's element hears them.
struct heard_events : html::ctl {
    // The subscription limits this listener to behavior events. It keeps a reference to the log,
    // not a copy, so the log must live as long as the listener can be called.
    explicit heard_events(strings& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // The sinking pass is skipped, so an event that travels down and back up is written once.
        // Every path returns false, so listening never consumes the event.
        if (e.is_sinking()) return false;
        if (code == richtext_ctl::INPUT_EVENT) log.push_back("input/" + std::to_string(e.reason()));
        if (code == richtext_ctl::STATE_CHANGE_EVENT) log.push_back("statechange");
        return false;
    }
    strings& log;
};

// Builds the map {"class": cls}, the parameter through which a command is told which attributes
// its span must have.
tool::value class_is(const char16_t* cls) {
    tool::value m = tool::value::make_map();
    m.set_item("class", tool::value(cls));
    return m;
}

// A test calls open() first, since it sets e and ed, then places the selection, runs a command and
// compares dump(), selected(), captions() or posted() with what it expects.
struct richtext_spans : paint_test::page {
    element* e = nullptr;
    richtext_ctl* ed = nullptr;
    strings heard;

    // Loads the content into the editor element, with a paragraph outside it. The editor can be
    // attached only once by_id has found its element, and the page is measured last so that caret
    // positions come from laid out text. The ASSERT leaves only this function, not the test that
    // called it.
    void open(const std::string& content) {
        w->dispatch_behavior_events = true;
        load("<style>#e { font: 16px 'DejaVu Sans' } p { margin: 0 }</style><div id=e>" + content +
                 "</div><p id=out>outside</p>",
             400, 300);
        w->commit_update(false);
        e = by_id(u"e");
        ed = new richtext_ctl();
        ASSERT_TRUE(e->attach_behavior(*w, ed));
        // The listener sits on the document, above the editor's element, and hears what bubbles up
        // from it.
        w->doc()->attach_behavior(*w, new heard_events(heard));
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    }
    void TearDown() override { w->stop(); }
    element* at(const char16_t* id) { return by_id(id); }
    // The first text node under the editor that holds the needle, and the
    // position `delta` units after where the needle starts.
    bookmark find(const char16_t* needle, int delta = 0) {
        const tool::wchars n(needle);
        // Walks in document order from e and stays inside it, so the paragraph "outside" is never
        // searched.
        for (html::node* x = e; x; x = html::node_iterator::step_forward(x, e))
            if (x->is_text()) {
                // Each text node is searched by itself, so a needle that a span has split over two
                // nodes is not found. With "abcdef" in one node, find(u"abcdef", 2) is the
                // position between b and c. The delta is not checked against the length of the
                // node.
                const int i = x->chars().index_of(n);
                if (i >= 0) return bookmark(x, i + delta, false);
            }
        // A miss marks the test as failed but lets it run on with an invalid bookmark.
        ADD_FAILURE() << "no text " << narrow(n);
        return bookmark();
    }
    // Selects the needle, or collapses the caret before it (after with `end`).
    void select(const char16_t* needle) {
        // The needle's length used as the delta gives the position just after its last character.
        // The search starts over for each end, so both land in the same first match.
        ed->select(*w, find(needle), find(needle, int(tool::wchars(needle).length)));
    }
    // An invalid second bookmark means there is no other end, which leaves a collapsed caret.
    void caret_at(const char16_t* needle, int delta) { ed->select(*w, find(needle, delta), bookmark()); }
    std::string dump(const char16_t* id) { return html_test::dump(at(id)); }
    // The characters between the ends of the selection.
    std::string selected() {
        bookmark from, to;
        // The two ends come back in document order, so a selection made backwards reads the same
        // as one made forwards.
        ed->normalized(from, to);
        std::string out;
        if (!from.valid() || !to.valid()) return out;
        for (html::node* x = e; x; x = html::node_iterator::step_forward(x, e)) {
            if (!x->is_text()) continue;
            const tool::wchars t = x->chars();
            // A character counts when its leading edge is not before `from` and its trailing edge
            // is not after `to`. For the range 4 to 7 in "abc def ghi", k = 4 to 6 pass and give
            // "def"; k = 7 ends at 8, past `to`. Each character is cut to one char, so the test
            // texts stay in ASCII.
            for (int k = 0; k < int(t.length); ++k)
                if (!(bookmark(x, k, false) < from) && !(to < bookmark(x, k, true))) out += char(t[k]);
        }
        return out;
    }
    strings posted() {
        // Events are posted and arrive in idle time, so idle work runs until none is left, at most
        // eight times, which keeps a page that is never idle from hanging the test.
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        strings out;
        // The swap empties the log, so each call returns only what was heard since the last one.
        // Tests also call it just to throw away the events of their setup.
        out.swap(heard);
        return out;
    }
    // The "input" events posted, without the selection's "statechange".
    strings inputs() {
        // This drains the log through posted(), so the "statechange" entries left out here are
        // gone for later calls too.
        strings out;
        for (const std::string& s : posted())
            if (s != "statechange") out.push_back(s);
        return out;
    }
    strings captions() {
        strings out;
        // The oldest step comes first, so the captions read in the order in which the steps were
        // made.
        for (const auto& a : ed->undo_stack) out.push_back(narrow(a->caption.chars()));
        return out;
    }
    bool run(const char16_t* name, const tool::value& param = tool::value()) {
        return html::exec_command(*w, e, e, tool::wchars(name), param);
    }
    // The exec alone, without the check that exec_command asks first.
    bool exec(const char16_t* name, const tool::value& param = tool::value()) {
        // Sends the command event straight to the editor's element, so a command whose query says
        // it is disabled still reaches the code that carries it out.
        html::event_command ev(e, e);
        ev.cmd = 1;
        ev.name = tool::ustring(tool::wchars(name));
        ev.set_data(param);
        html::event_dispatch d(*w);
        return d.send(e, ev, false);
    }
    int state_of(const char16_t* name, const tool::value& param = tool::value()) {
        const html::command_state s = html::query_command(*w, e, e, tool::wchars(name), param);
        // In these tests 0 is off, 1 is on and 2 goes with a command that run() refuses. -1 means
        // that nobody handled the query or that its value is no integer.
        return s.handled ? s.value.get_int(-1) : -1;
    }
    // Types the text at the caret as typing does: the shelf is taken, the
    // selection cleared, the characters inserted and then formatted.
    bool type(const char16_t* chars) {
        return ed->exec_action(*w, tool::wchars(u"insert text"), [&](action* a) {
            // Both shelves are copied before the selection is cleared, because any change of the
            // selection empties them.
            const tool::array<unsigned> spans = ed->shelved_spans;
            const tool::array<tool::array<unsigned>> removals = ed->shelved_removals;
            bookmark pos = ed->caret;
            ed->select(*w, bookmark(), bookmark());
            // The insertion moves pos past the new characters while `first` stays where they
            // begin, so the two enclose just the typed text for the formatting below.
            bookmark first = pos;
            if (!html::behavior::insert_text_step::exec(*w, ed, a, pos, tool::wchars(chars))) return false;
            // Formatting inside the same action keeps typing and its spans in one undo step, under
            // the single caption "insert text".
            ed->apply_pending_formatting(*w, a, first, pos, spans, removals);
            ed->select(*w, pos, bookmark());
            return true;
        });
    }
    static unsigned tag(const char* name) { return html::tag::symbol(tool::chars(name, strlen(name)), true); }
};

TEST_F(richtext_spans, toggling_b_wraps_the_selected_word_in_one_step_that_undoes) {
    open("<p id=p>abc def ghi</p>");
    select(u"def");
    // Drops the events caused by loading and selecting, so that inputs() below sees only those of
    // the command.
    posted();
    EXPECT_TRUE(run(u"format:toggle-span:b|strong"));
    EXPECT_EQ(dump(u"p"), "p[id=p](\"abc \" b(\"def\") \" ghi\")");
    EXPECT_EQ(selected(), "def");
    EXPECT_EQ(captions(), strings({"apply span"}));
    EXPECT_EQ(inputs(), strings({"input/7"}));
    EXPECT_EQ(state_of(u"format:toggle-span:b|strong"), 1);
    EXPECT_TRUE(ed->undo(*w));
    // The joined text and the absence of a b are checked instead of a dump, so the undo need not
    // leave the text in a single node.
    EXPECT_EQ(narrow(at(u"p")->get_node_text().chars()), "abc def ghi");
    EXPECT_EQ(at(u"p")->find_by_tag(tag("b"), false, false), nullptr);
}

// One command over a selection from `from` (+ offset) to `to` (+ offset).
TEST_F(richtext_spans, span_commands_over_a_range) {
    static const struct {
        const char* content;
        const char16_t *from, *to;
        // Offsets are added to where each needle starts. In the first row both needles are
        // "abcdef" with offsets 2 and 4, so the range covers "cd".
        int from_at, to_at;
        const char16_t* command;
        const char16_t* cls; // the class the command names, or none
        const char* after;
    } cases[] = {
        // A b around the range is split: only the middle comes out.
        {"<p id=p><b>abcdef</b></p>", u"abcdef", u"abcdef", 2, 4, u"format:toggle-span:b|strong", nullptr,
         "p[id=p](b(\"ab\") \"cd\" b(\"ef\"))"},
        // Text inside strong: the toggle removes it (any of the list counts).
        {"<p id=p><strong>abc</strong></p>", u"abc", u"abc", 0, 3, u"format:toggle-span:b|strong", nullptr,
         "p[id=p](\"abc\")"},
        // Setting b over b: the b comes off, a new one goes on.
        {"<p id=p><b>abc</b></p>", u"abc", u"abc", 1, 2, u"format:apply-span:b", nullptr,
         "p[id=p](b(\"a\") b(\"b\") b(\"c\"))"},
        // Custom element names serve as spans.
        {"<p id=p>abc</p>", u"abc", u"abc", 0, 2, u"format:toggle-span:my-mark", nullptr,
         "p[id=p](my-mark(\"ab\") \"c\")"},
        {"<p id=p><span class=y>abc</span></p>", u"abc", u"abc", 0, 3, u"format:remove-span:span", u"x",
         "p[id=p](span[class=y](\"abc\"))"},
        {"<p id=p><span class=y>ab</span>c<span class=z>d</span></p>", u"ab", u"d", 0, 1, u"format:remove-span:span",
         nullptr, "p[id=p](\"ab\" \"c\" \"d\")"},
        {"<p id=p>abc</p>", u"abc", u"abc", 0, 3, u"format:remove-span:b", nullptr, "p[id=p](\"abc\")"},
        // Both ends outside any b: the b between them comes off.
        {"<p id=p>xx<b>mid</b>yy</p>", u"xx", u"yy", 1, 1, u"format:remove-span:b", nullptr,
         "p[id=p](\"xx\" \"mid\" \"yy\")"},
        // A b inside an unwrapped b stays.
        {"<p id=p>xx<b>a<b>c</b>d</b>yy</p>", u"xx", u"yy", 0, 2, u"format:remove-span:b", nullptr,
         "p[id=p](\"xx\" \"a\" b(\"c\") \"d\" \"yy\")"},
        // The b around an i is split above the i: ab and ef stay bold.
        {"<p id=p><b><i>abcdef</i></b></p>", u"abcdef", u"abcdef", 2, 4, u"format:remove-span:b", nullptr,
         "p[id=p](b(i(\"ab\")) i(\"cd\") b(i(\"ef\")))"},
        {"<p id=p><b>ab<i>cd</i>ef</b></p>", u"ab", u"cd", 1, 1, u"format:remove-span:b", nullptr,
         "p[id=p](b(\"a\") \"b\" i(\"c\") b(i(\"d\") \"ef\"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        SCOPED_TRACE(narrow(tool::wchars(c.command)));
        open(c.content);
        const std::string text = narrow(at(u"p")->get_node_text().chars());
        const bookmark from = find(c.from, c.from_at), to = find(c.to, c.to_at);
        // The later end is passed first, so every row also checks that a command puts the ends of
        // a backward selection in order.
        ed->select(*w, to, from);
        const std::string before = selected();
        // exec() is used so that a row does not depend on whether the command counts as enabled.
        // Rows with nothing to remove still expect true, with the content unchanged.
        EXPECT_TRUE(exec(c.command, c.cls ? class_is(c.cls) : tool::value()));
        EXPECT_EQ(dump(u"p"), c.after);
        // The selection covers the same text as before.
        EXPECT_EQ(selected(), before);
        // A command that changed nothing may leave no step to undo. Otherwise one step is undone
        // and only the text is compared, since one command can push two steps and spans may then
        // remain.
        if (ed->undo_stack.size()) {
            ASSERT_TRUE(ed->undo(*w));
            EXPECT_EQ(narrow(at(u"p")->get_node_text().chars()), text);
        }
        // Each row gets a fresh window, so no undo steps, shelf or selection carry over from the
        // row before. TearDown stops the last one.
        w->stop();
        w = new paint_test::pixel_window();
    }
}

TEST_F(richtext_spans, spans_never_cross_blocks_and_ends_in_two_roots_refuse) {
    open("<p id=p1>abc</p><p id=p2>def</p><table><tr><td id=c>cell</td></tr></table><p id=p3>after</p>");
    // The range runs from after "a" to before "f" over two paragraphs; one toggle must put a
    // separate b in each, as a span may not hold a block.
    ed->select(*w, find(u"def", 2), find(u"abc", 1));
    EXPECT_TRUE(run(u"format:toggle-span:b"));
    EXPECT_EQ(dump(u"p1"), "p[id=p1](\"a\" b(\"bc\"))");
    EXPECT_EQ(dump(u"p2"), "p[id=p2](b(\"de\") \"f\")");
    EXPECT_EQ(selected(), "bcde");

    // A range from a cell to the text after the table has two editing roots.
    const std::string cell = dump(u"c"), after = dump(u"p3");
    std::string error;
    const size_t steps = ed->undo_stack.size();
    // Calls the walker directly inside an action, to see the refusal itself. The lambda notes the
    // message and throws again, because exec_action has to see the failure to return false and
    // drop the step.
    EXPECT_FALSE(ed->exec_action(*w, tool::wchars(u"apply span"), [&](action* a) {
        bookmark s = find(u"cell", 2), t = find(u"after", 2);
        try {
            return html::behavior::apply_span_1(*w, ed, a, s, t, tag("b"), html::attribute_bag());
        } catch (const tool::error& x) {
            error = x.what();
            throw;
        }
    }));
    // The message is the text of the failed condition, so renaming those variables in the walker
    // breaks this line.
    EXPECT_EQ(error, "(root_s == root_e) && root_e");
    EXPECT_EQ(ed->undo_stack.size(), steps);
    EXPECT_EQ(dump(u"c"), cell);
    EXPECT_EQ(dump(u"p3"), after);
}

TEST_F(richtext_spans, set_span_removes_every_span_of_the_tag_then_applies_its_own) {
    open("<p id=p><span class=y>abc</span></p>");
    select(u"abc");
    // The span has class y, so asking for class x answers 0, while asking without attributes
    // accepts any span and answers 1.
    EXPECT_EQ(state_of(u"format:apply-span:span", class_is(u"x")), 0);
    EXPECT_EQ(state_of(u"format:apply-span:span"), 1);
    EXPECT_TRUE(run(u"format:apply-span:span", class_is(u"x")));
    // The removal and the new span are two undo steps. The removal goes by tag alone, which is why
    // the span of class y goes although the command names class x.
    EXPECT_EQ(captions(), strings({"remove spans", "apply span"}));
    EXPECT_EQ(dump(u"p"), "p[id=p](span[class=x](\"abc\"))");
}

TEST_F(richtext_spans, applying_b_over_b_nests_a_second_b) {
    open("<p id=p><b>abc</b></p>");
    select(u"b");
    // Called on the editor directly, apply_span removes nothing first, unlike the
    // format:apply-span command, so the old b stays around the new one.
    EXPECT_TRUE(ed->apply_span(*w, tag("b"), html::attribute_bag()));
    EXPECT_EQ(dump(u"p"), "p[id=p](b(\"a\" b(\"b\") \"c\"))");
    EXPECT_EQ(selected(), "b");
}

TEST_F(richtext_spans, pull_element_unwraps_the_span_around_the_selection) {
    open("<p id=p>ab<b>cd</b></p>");
    caret_at(u"ab", 1);
    // With the caret outside any b there is nothing to unwrap: the state is 2 and run() refuses.
    EXPECT_EQ(state_of(u"format:pull-element:b"), 2);
    EXPECT_FALSE(run(u"format:pull-element:b"));
    caret_at(u"cd", 1);
    // Inside the b the command is available but not "on": the state is 0 here, where a toggle
    // would answer 1.
    EXPECT_EQ(state_of(u"format:pull-element:b"), 0);
    EXPECT_TRUE(run(u"format:pull-element:b"));
    EXPECT_EQ(dump(u"p"), "p[id=p](\"ab\" \"cd\")");
    EXPECT_EQ(captions(), strings({"pull <b> element"}));
    // Only a caret was set before; afterwards the whole unwrapped content is selected.
    EXPECT_EQ(selected(), "cd");
}

TEST_F(richtext_spans, a_toggle_at_a_caret_waits_on_the_shelf_for_typed_text) {
    open("<p id=p>ab</p>");
    caret_at(u"ab", 2);
    posted();
    EXPECT_EQ(state_of(u"format:toggle-span:b|strong"), 0);
    EXPECT_TRUE(run(u"format:toggle-span:b|strong"));
    // No b exists in the page yet, so this 1 comes from the shelf alone.
    EXPECT_EQ(state_of(u"format:toggle-span:b|strong"), 1);
    EXPECT_EQ(posted(), strings({"statechange"}));
    EXPECT_TRUE(ed->undo_stack.is_empty()); // shelving is no step
    EXPECT_TRUE(type(u"x"));
    EXPECT_EQ(dump(u"p"), "p[id=p](\"ab\" b(\"x\"))");
    EXPECT_EQ(captions(), strings({"insert text"}));
    EXPECT_TRUE(ed->shelved_spans.is_empty());
    EXPECT_TRUE(ed->shelved_removals.is_empty());

    // Toggling twice empties the shelf and shelves no removal.
    caret_at(u"ab", 1);
    // The first toggle shelves a b and the second takes it off again. The caret is in plain text,
    // so there is no b to shelve a removal for.
    EXPECT_TRUE(run(u"format:toggle-span:b|strong"));
    EXPECT_TRUE(run(u"format:toggle-span:b|strong"));
    EXPECT_EQ(state_of(u"format:toggle-span:b|strong"), 0);
    EXPECT_TRUE(ed->shelved_spans.is_empty());
    EXPECT_TRUE(ed->shelved_removals.is_empty());
    // Clears the events of the two toggles, so the single "statechange" expected below can only
    // come from the first shelve_apply_span.
    posted();

    // The same tag twice: the second changes nothing and is not heard.
    EXPECT_TRUE(ed->shelve_apply_span(*w, tag("b")));
    EXPECT_FALSE(ed->shelve_apply_span(*w, tag("b")));
    EXPECT_EQ(posted(), strings({"statechange"}));
    // Any selection change drops the shelf.
    caret_at(u"ab", 2);
    EXPECT_TRUE(ed->shelved_spans.is_empty());

    // Removing [b, strong] with strong shelved takes strong off, no removal shelved.
    EXPECT_TRUE(ed->shelve_apply_span(*w, tag("strong")));
    const unsigned both[] = {tag("b"), tag("strong")};
    EXPECT_TRUE(ed->shelve_remove_spans(*w, tool::slice<unsigned>(both, 2)));
    EXPECT_TRUE(ed->shelved_spans.is_empty());
    EXPECT_TRUE(ed->shelved_removals.is_empty());

    // Attributes do not go on the shelf: the typed span is bare.
    EXPECT_TRUE(run(u"format:apply-span:span", class_is(u"x")));
    EXPECT_TRUE(type(u"y"));
    // The caret was after "ab", so the new span lands between that text and the b typed earlier,
    // and without class x.
    EXPECT_EQ(dump(u"p"), "p[id=p](\"ab\" span(\"y\") b(\"x\"))");
}

TEST_F(richtext_spans, a_toggle_inside_bold_shelves_a_removal_and_typed_text_leaves_the_bold) {
    open("<p id=p><b>ab</b></p>");
    caret_at(u"ab", 2);
    EXPECT_EQ(state_of(u"format:toggle-span:b|strong"), 1);
    EXPECT_TRUE(run(u"format:toggle-span:b|strong"));
    // One entry is one group of tags to remove, not one tag: toggling b|strong adds a single
    // group.
    ASSERT_EQ(ed->shelved_removals.size(), 1);
    EXPECT_EQ(state_of(u"format:toggle-span:b|strong"), 0);
    EXPECT_TRUE(type(u"x"));
    // The caret was at the end of the b, so the typed text goes after it and the b need not be
    // split.
    EXPECT_EQ(dump(u"p"), "p[id=p](b(\"ab\") \"x\")");

    // Removing every formatting span at a caret: disabled, yet it shelves.
    caret_at(u"ab", 1);
    EXPECT_EQ(state_of(u"format:remove-span:*"), 2);
    EXPECT_FALSE(run(u"format:remove-span:*")); // the check refuses first
    EXPECT_TRUE(exec(u"format:remove-span:*"));
    // Moving the caret dropped the earlier removal, so this one group is the one just shelved.
    ASSERT_EQ(ed->shelved_removals.size(), 1);
    tool::array<unsigned> all;
    html::tag::all_formatting_spans(all);
    EXPECT_EQ(ed->shelved_removals[0].size(), all.size());
    EXPECT_TRUE(ed->is_removal_shelved(tool::slice<unsigned>(all.items())));
    // The only step is the typed text; shelving a removal adds none, even when sent past the
    // check.
    EXPECT_EQ(ed->undo_stack.size(), 1);
}

TEST_F(richtext_spans, span_and_selector_containment) {
    open("<p id=p>plain <b id=b>bold</b> <span id=s class=x>sp</span></p>");
    const tool::value none;
    const unsigned b[] = {tag("b")}, span[] = {tag("span")};
    auto contains = [&](const unsigned* tags, const char16_t* cls) {
        html::attribute_bag atts;
        // Without a class the bag stays empty and sets no condition, so the tag alone decides.
        if (cls) html::value_to_attribute_bag(class_is(cls), atts);
        return ed->selection_contains(*w, tool::slice<unsigned>(tags, 1), atts);
    };
    caret_at(u"bold", 2);
    EXPECT_EQ(contains(b, nullptr), at(u"b"));
    EXPECT_EQ(ed->selection_contains(*w, tool::wchars(u"b,strong")), at(u"b"));
    // The range begins in plain text and ends inside the b. The b still counts as contained, so
    // touching part of a span is enough.
    ed->select(*w, find(u"bold", 1), find(u"plain", 1));
    EXPECT_EQ(contains(b, nullptr), at(u"b"));
    select(u"sp");
    EXPECT_EQ(contains(span, u"x"), at(u"s"));
    EXPECT_EQ(contains(span, nullptr), at(u"s"));
    EXPECT_EQ(contains(span, u"y"), nullptr);
    select(u"plain");
    EXPECT_EQ(contains(b, nullptr), nullptr);
    tool::array<tool::handle<element>> found;
    ed->select(*w, find(u"sp", 1), find(u"plain", 1));
    EXPECT_TRUE(ed->selection_contains(*w, tool::wchars(u"b,span"), found));
    ASSERT_EQ(found.size(), 2);
    // The spans found come in document order although the selection was made backwards.
    EXPECT_EQ(found[0].get(), at(u"b"));
    EXPECT_EQ(found[1].get(), at(u"s"));
}

TEST_F(richtext_spans, block_walks_and_block_containment) {
    open("<p id=p1>one</p><ul id=l><li id=i1>a</li><li id=i2>b</li></ul><p id=p2>two</p>"
         "<table id=t><tr><td id=c>cell</td></tr></table><p id=p3>three</p>");
    auto blocks = [&](bookmark s, bookmark t, bool skip_lists) {
        strings ids;
        ed->each_block_element(
            *w, s, t,
            [&](element* el, bool& skip) {
                ids.push_back(tool::string(el->atts.get(html::ATTR_ID)).c_str());
                // Setting skip keeps the walk out of the list's items, while returning false lets
                // it go on to the next block.
                skip = skip_lists && el->tag_id() == html::tag::UL;
                return false;
            },
            false);
        return ids;
    };
    // A list comes before its items, and blocks that hold only one end of the range are included.
    EXPECT_EQ(blocks(find(u"one", 1), find(u"two", 1), false), strings({"p1", "l", "i1", "i2", "p2"}));
    // The ends are given in reverse, yet the walk still runs from p1 to p2; the list is reported
    // without i1 and i2.
    EXPECT_EQ(blocks(find(u"two", 1), find(u"one", 1), true), strings({"p1", "l", "p2"}));
    EXPECT_EQ(blocks(find(u"one", 0), find(u"one", 3), false), strings({"p1"}));

    const tool::slice<unsigned> none;
    ed->select(*w, find(u"three", 2), find(u"cell", 1));
    // One end is in a cell and the other after the table, and the query answers 255 rather than 0
    // or 1.
    EXPECT_EQ(ed->selection_contains_blocks(*w, none, html::attribute_bag()), 255);
    ed->select(*w, find(u"two", 2), find(u"one", 1));
    EXPECT_EQ(ed->selection_contains_blocks(*w, none, html::attribute_bag()), 0);
    const unsigned ul[] = {html::tag::UL};
    ed->select(*w, find(u"b", 1), find(u"one", 1));
    // The range starts in p1, before the list, and ends in its second item; a list covered only in
    // part still gives 1.
    EXPECT_EQ(ed->selection_contains_blocks(*w, tool::slice<unsigned>(ul, 1), html::attribute_bag()), 1);
}

TEST_F(richtext_spans, a_cell_selection_walks_the_grid_and_formats_each_cell) {
    open("<table><tbody id=g><tr><td id=a rowspan=2>A</td><td id=b>B</td></tr>"
         "<tr><td id=c>C</td></tr><tr><td id=d>D</td><td id=x>X</td></tr></tbody></table>");
    // Ends in two different cells of one table turn the text range into a selection of cells.
    ed->select(*w, find(u"C", 1), find(u"A", 0));
    ASSERT_EQ(ed->get_selection_type(*w), html::selection_ctx::SEL_CELLS);
    strings cells;
    ed->selection_each(*w, [&](element* el, bool&) {
        if (el->tag_id() == html::tag::TD) cells.push_back(tool::string(el->atts.get(html::ATTR_ID)).c_str());
        return false;
    });
    // A spans both rows and C is in the second column, so the block between them takes in B as
    // well. A is listed once although it covers two rows, and the third row stays out.
    EXPECT_EQ(cells, strings({"a", "b", "c"}));
    EXPECT_TRUE(run(u"format:toggle-span:i"));
    EXPECT_EQ(dump(u"a"), "td[id=a rowspan=2](i(\"A\"))");
    EXPECT_EQ(dump(u"b"), "td[id=b](i(\"B\"))");
    EXPECT_EQ(dump(u"c"), "td[id=c](i(\"C\"))");
    EXPECT_EQ(dump(u"d"), "td[id=d](\"D\")");
}

// Timings for the report; run with --gtest_also_run_disabled_tests.
TEST_F(richtext_spans, DISABLED_figures) {
    using clock = std::chrono::steady_clock;
    // The microseconds of toggling bold on over the selection, then off again.
    auto toggle = [&](const bookmark& from, const bookmark& to, int n) {
        double on = 0, off = 0;
        for (int i = 0; i < n; ++i) {
            // The same range is set again before each round. The second toggle takes off the b
            // that the first put on, so every round starts from plain text.
            ed->select(*w, to, from);
            auto t0 = clock::now();
            run(u"format:toggle-span:b|strong");
            on += std::chrono::duration<double, std::micro>(clock::now() - t0).count();
            t0 = clock::now();
            run(u"format:toggle-span:b|strong");
            off += std::chrono::duration<double, std::micro>(clock::now() - t0).count();
        }
        return std::make_pair(on / n, off / n);
    };
    std::string long_text(10000, 'a');
    // A space at 7, 15, 23 and so on makes words of seven letters, so the long text can break into
    // lines.
    for (size_t i = 7; i < long_text.size(); i += 8) long_text[i] = ' ';
    open("<p id=p>" + long_text + "</p>");
    // The paragraph holds its text in one node, so positions 0 and 10000 in it are the two ends of
    // the paragraph.
    html::node* t = at(u"p")->children[0].get();
    auto r = toggle(bookmark(t, 0, false), bookmark(t, 10000, false), 3);
    std::printf("toggle-span over 10,000 characters: on %.0f us, off %.0f us\n", r.first, r.second);

    std::string paras;
    for (int i = 0; i < 1000; ++i) paras += "<p>paragraph " + std::to_string(i) + "</p>";
    w->stop();
    w = new paint_test::pixel_window();
    open(paras);
    // "paragraph 999" has 13 characters, so the offset 13 is the end of the last paragraph.
    r = toggle(find(u"paragraph 0", 0), find(u"paragraph 999", 13), 3);
    std::printf("toggle-span over 1,000 paragraphs: on %.0f us, off %.0f us\n", r.first, r.second);

    caret_at(u"paragraph 500", 4);
    const int m = 1000;
    // The clock is read once around all the queries and the total is divided by m, which keeps the
    // cost of reading it out of the figure.
    auto t0 = clock::now();
    for (int i = 0; i < m; ++i) state_of(u"format:toggle-span:b|strong");
    std::printf("check query at a caret: %.1f us\n",
                std::chrono::duration<double, std::micro>(clock::now() - t0).count() / m);
}

} // namespace

} // namespace richtext_spans_test
