// Drop-down selects: the parts they build, the caption, opening and closing
// the pop-up list, and what they tell listeners.
#include <chrono>
#include <cstdio>
#include "../view/popup_host.h"
#include "controls_fixture.h"
#include "html/behaviors/dropdowns.h"
#include "html/view/event.h"
#include "html/dom/generated_content.h"
#include "html/dom/text.h"
#include "html/view/popup.h"

namespace dropdowns_test {

using namespace html_test;
using html::element;
using html::pointi;
using html::recti;
namespace b = html::behavior;

namespace {

// Short names for the state bits the tests mask out, both from an element's state and from the
// accessibility state.
constexpr uint64_t EXPANDED = element::STATE_EXPANDED, COLLAPSED = element::STATE_COLLAPSED;
constexpr uint64_t CHECKED = element::STATE_CHECKED, POPUP = element::STATE_POPUP;
// Key codes for key(); ALT goes in as its modifier argument.
constexpr int ESC = 256, ENTER = 257, TAB = 258, DOWN = 264, PGDN = 267;
constexpr unsigned ALT = 4;

// Writes a value with its kind, so that the integer 7 ("i:7") and the text 7 ("s:7") do not
// compare equal. Arrays recurse, giving for example "[s:Apple,s:Cherry]".
std::string text_of(const tool::value& v) {
    if (v.is_undefined()) return "undefined";
    if (v.is_array()) {
        std::string s = "[";
        // The counter is 0 for the first item, which therefore gets no comma before it.
        for (int i = 0; auto& x : v.get_array()->items) s += (i++ ? "," : "") + text_of(x);
        return s + "]";
    }
    // Two kinds are told apart: integers, and the rest, which is written as text.
    const char* kind = v.type() == tool::value::T_INT ? "i:" : "s:";
    return kind + std::string(tool::string(v.get(u"")).c_str());
}

// Records where each popup was placed.
class dd_window : public popup_window {
public:
    // The base class makes the window and adds it to `made`, so the last entry there is the one
    // just opened. A refused window adds nothing, which lets the tests read the size of `shown` as
    // the number of openings.
    tool::handle<html::iwindow> create_window(element* el, element* anchor, int type, int mode,
                                              std::function<recti()> place) override {
        tool::handle<html::iwindow> p = popup_window::create_window(el, anchor, type, mode, std::move(place));
        if (p) shown.push_back(made.back()->frame);
        return p;
    }
    std::vector<recti> shown;
};

// The drop-down's notices as "code/reason@tag-or-id".
struct notice_log : html::ctl {
    explicit notice_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // The same event can pass on its way down as well as up; skipping the sinking pass avoids
        // a second entry. Of the remaining codes just 6 and 29 are logged.
        if (e.is_sinking() || !(code == 6 || code == 29)) return false;
        element* s = e.source();
        // A source without an id, or no source at all, leaves the part after "@" empty, as in the
        // "6@" of the editable test.
        tool::ustring id = s ? s->atts.get(html::ATTR_ID) : tool::ustring();
        log.push_back(std::to_string(code) + "@" + tool::string(id).c_str());
        // Answers false because the log merely listens and must not count as having handled the
        // notice.
        return false;
    }
    std::vector<std::string>& log;
};

struct dropdowns : controls {
    // This static function hides the one of the base class, so the base setup is called by hand.
    // The edits are needed for the editable caption.
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_selects();
        b::init_edits();
    }
    // The same object as w, kept with its own type to reach the clock and the recorded frames. The
    // ownership lies with w.
    dd_window* win = nullptr;
    std::vector<std::string> notes;

    dropdowns() {
        win = new dd_window();
        w = win;
    }
    // A drop-down #s at the top left, 20 px options.
    void load_dd(const std::string& body, const std::string& css = "") {
        load(body, "#s { width: 120px; } option { display: block; height: 20px; margin: 0; padding: 0 } " + css);
        // Attached for each load, and before events() delivers what loading posted. A notice
        // caused by building the control would thus turn up in the next heard(), and a test
        // expecting none covers the load as well.
        w->doc()->attach_behavior(*w, new notice_log(notes));
        // Styles and layout are brought up to date by hand, since the tests read boxes and hit
        // points right after loading.
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        events();
    }
    b::dd_select_ctl* dd() {
        html::ctl* c = at(u"s")->behavior.get();
        // The type is checked before the cast, so markup that got another behavior, or none,
        // answers null. The multi-select passes this check too.
        return c && c->get_type() == 10 ? static_cast<b::dd_select_ctl*>(c) : nullptr;
    }
    // Goes through dd(), so the element must have its drop-down behavior.
    element* list() { return dd()->popup.ptr(); }
    std::string caption() { return tool::string(dd()->caption->get_text(*w)).c_str(); }
    tool::value value() {
        tool::value v;
        at(u"s")->get_value(*w, v, 0);
        return v;
    }
    // A closed list still exists as an element; what tells open from closed is its popup state
    // bit.
    bool open() { return list() && (list()->state & POPUP); }
    // Delivers what was posted; answers the notices and clears them.
    std::vector<std::string> heard() {
        // Notices are posted, not sent at once, so they must be delivered before the log is read.
        events();
        std::vector<std::string> out;
        // The swap leaves the log empty, so the next call answers what happened since this one.
        out.swap(notes);
        return out;
    }
    // Where the view's hit test meets the element (popups included).
    pointi point_on(element* el) {
        // Scans from the top in steps of 1 px down and 10 px across. The first hit lies on the
        // element's top edge, and the answer is moved 2 px inside: an option starting at y=40
        // gives y=42. A hit on a descendant counts as well. Callers check for a negative y, which
        // means nothing was found.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; x += 10)
                if (element* hit = w->find_element({x, y}, html::FIND_INPUT); hit && hit->belongs_to(el, true))
                    return {x, y + 2};
        return {-1, -1};
    }
    void toggle() {
        // Imitates the button's press event without the mouse. It is posted, so the list has not
        // reacted until events() has run.
        b::post_event(*w, at(u"s"), dd()->button, b::BUTTON_PRESS, 0);
        events();
        // The popup window lays its root out when it paints; headless, here.
        w->commit_update(false);
        // A list that was closed or refused to open is left alone.
        if (open()) list()->check_layout(*w);
    }
};

// The ids a to d make the log readable: "29@b" is a notice from Banana.
const char* FRUIT = "<select id=s><option id=a>Apple</option><option id=b>Banana</option>"
                    "<option id=c>Cherry</option><option id=d>Date</option></select>";

TEST_F(dropdowns, builds_caption_button_and_list_once_and_leaves_author_parts_alone) {
    load_dd(FRUIT);
    ASSERT_TRUE(dd());
    EXPECT_EQ(dd()->behavior_name(), std::string("dropdown-select"));
    element* s = at(u"s");
    // Caption, button and list; the options no longer count, having moved into the list.
    ASSERT_EQ(s->children.size(), 3u);
    element* p = list();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tag_id(), html::tag::POPUP);
    EXPECT_TRUE(p->is_of_class("list"));
    EXPECT_EQ(at(u"a")->parent_element(), p) << "the options moved into the list";
    EXPECT_EQ(dd()->caption->parent_element(), s);
    EXPECT_EQ(tool::string(dd()->button->atts.get(html::ATTR_ROLE)), tool::string("dropdown"));
    // The built parts carry the synthetic mark, which tells them from parts the author wrote.
    for (element* e : {p, dd()->caption.get(), dd()->button.get()}) EXPECT_TRUE(e->state & element::STATE_SYNTHETIC);
    EXPECT_EQ(caption(), "Apple") << "nothing checked or current: the first option";
    EXPECT_EQ(p->get_named_behavior("select") != nullptr, true) << "the list is a select list";

    // A content change on the element attaches again and builds nothing more.
    b::post_event(*w, s, s, html::CONTENT_CHANGED, 0);
    events();
    EXPECT_EQ(s->children.size(), 3u);

    // All three parts are in the markup here. They are compared by identity, and the child count
    // stays at three, so nothing was built beside them.
    load_dd("<select id=s><caption id=cap>mine</caption><button role=dropdown id=btn></button>"
            "<popup class=list id=l><option id=a>Apple</option></popup></select>");
    ASSERT_TRUE(dd());
    EXPECT_EQ(dd()->caption.get(), at(u"cap"));
    EXPECT_EQ(list(), at(u"l"));
    EXPECT_EQ(at(u"s")->children.size(), 3u);
    EXPECT_EQ(caption(), "mine") << "the author's caption is not filled at attach";
}

TEST_F(dropdowns, caption_shows_the_selected_the_first_or_no_option) {
    // The second option is the selected one, so the result cannot come from the rule that falls
    // back to the first.
    load_dd("<select id=s><option id=a>Apple</option><option id=b selected>Banana</option></select>");
    EXPECT_EQ(caption(), "Banana");
    EXPECT_EQ(text_of(value()), "s:Banana");
    load_dd("<select id=s placeholder='Pick one'><option id=a>Apple</option><option>Banana</option></select>");
    // With a placeholder the first option is not taken as a default. An empty caption holds a
    // single space, not an empty text.
    EXPECT_EQ(caption(), " ");
    bool empty = false;
    EXPECT_TRUE(dd()->is_empty(*w, at(u"s"), empty));
    EXPECT_TRUE(empty);
    // The first option has no value attribute, so its text 42 becomes the integer. The second has
    // one, so setting 7 finds it by value while the caption shows its text.
    load_dd("<select id=s as=integer><option id=a>42</option><option id=b value=7>seven</option></select>");
    EXPECT_EQ(text_of(value()), "i:42");
    at(u"s")->set_value(*w, tool::value(7), 0);
    EXPECT_EQ(caption(), "seven");
    EXPECT_EQ(text_of(value()), "i:7");
    // The log was not read earlier in this test, so this also covers the three loads.
    EXPECT_EQ(heard(), strings{}) << "values set by script notify nothing";
}

TEST_F(dropdowns, open_list_moves_live_escape_restores_enter_keeps) {
    load_dd(FRUIT);
    element* s = at(u"s");
    // The select gets the focus first, so that closing the list has a place to return it to.
    w->set_focus(s, 0, false);
    toggle();
    ASSERT_TRUE(open());
    EXPECT_TRUE(s->state & EXPANDED);
    // The list has no id, hence the empty string; the next line names it by pointer.
    EXPECT_EQ(focus_id(), "") << "the list has the focus";
    EXPECT_EQ(w->focus_element.ptr(), list());
    EXPECT_EQ(win->shown.size(), 1u);
    const recti box = s->border_box(*w, element::TO_VIEW);
    // The popup's frame includes the window's client origin while the control's box is relative to
    // the view, so 120 is added before they are compared.
    EXPECT_GE(win->shown[0].s.y, box.e.y + 120) << "below the control (client origin at 120)";

    key(DOWN);
    key(DOWN);
    EXPECT_EQ(caption(), "Cherry") << "the caption follows the list while open";
    // Moving in an open list posts 29 for each option reached and no 6, because nothing has been
    // chosen yet.
    EXPECT_EQ(heard(), (strings{"29@b", "29@c"}));
    key(ESC);
    EXPECT_FALSE(open());
    // Two moves are taken back at once: Escape returns to the option that was current when the
    // list opened.
    EXPECT_EQ(caption(), "Apple");
    EXPECT_EQ(heard(), strings{}) << "Escape posts nothing";
    EXPECT_TRUE(s->state & COLLAPSED);
    EXPECT_EQ(focus_id(), "s");

    // Moves the clock past the delay that refuses a quick reopening after a close.
    win->now += 1000;
    toggle();
    ASSERT_TRUE(open());
    key(DOWN);
    // Read here so that the log is empty again, and the 6 found after Enter stands alone.
    EXPECT_EQ(heard(), (strings{"29@b"}));
    key(ENTER);
    EXPECT_FALSE(open());
    EXPECT_EQ(caption(), "Banana");
    EXPECT_EQ(heard(), (strings{"6@b"})) << "the change is posted once, on dismissal";
    EXPECT_EQ(text_of(value()), "s:Banana");
}

TEST_F(dropdowns, a_press_while_open_closes_and_the_guard_refuses_a_quick_reopen) {
    load_dd(FRUIT);
    // Ticks near the counter's wrap: the guard still counts 403 ms.
    win->now = 0xFFFFFF00u;
    toggle();
    ASSERT_TRUE(open());
    const recti btn = dd()->button->border_box(*w, element::TO_VIEW);
    // Taken 2 px inside the button's corner, so the point does not sit on its edge.
    const pointi at_btn{btn.s.x + 2, btn.s.y + 2};
    move(at_btn);
    press(at_btn);
    release(at_btn);
    events();
    EXPECT_FALSE(open()) << "the press closed the list and was consumed";
    // The start value lies 256 ticks before the wrap, so the 32-bit counter now reads 146, less
    // than when the list closed. The elapsed time is still 402, one short of the limit.
    win->now += 402;
    toggle();
    EXPECT_FALSE(open()) << "within 403 ms the toggle does not reopen";
    // One more millisecond is enough, so the refused toggle did not start the wait again.
    win->now += 1;
    toggle();
    EXPECT_TRUE(open()) << "after 403 ms it does";
    win->now += 1000;
    // The clock was moved on, so what happens next does not depend on the delay.
    key(TAB);
    events();
    EXPECT_FALSE(open()) << "Tab closes the list";
}

TEST_F(dropdowns, closed_keys_change_at_once_modified_down_opens_letters_type_ahead) {
    load_dd(FRUIT);
    element* s = at(u"s");
    w->set_focus(s, 0, false);
    key(DOWN);
    EXPECT_FALSE(open());
    EXPECT_EQ(caption(), "Banana");
    // With the list closed a move is a choice, so the 6 is posted along with the 29 and comes
    // before it. In an open list the same key gives just the 29.
    EXPECT_EQ(heard(), (strings{"6@b", "29@b"}));
    // Sent as a typed character, not as a key code. The small letter finds "Date" with its
    // capital.
    w->on_key(2, 'd', 0, 0);
    EXPECT_EQ(caption(), "Date") << "type-ahead";
    key(DOWN, ALT);
    EXPECT_TRUE(open()) << "a modifier with Down opens";
}

TEST_F(dropdowns, mouse_choice_in_the_open_list_closes_it_and_reports) {
    load_dd(FRUIT);
    toggle();
    ASSERT_TRUE(open());
    // The hit test below reads the layout, so it must be current with the list open.
    w->commit_update(false);
    const pointi p = point_on(at(u"c"));
    ASSERT_GE(p.y, 0);
    move(p);
    press(p);
    release(p);
    EXPECT_FALSE(open());
    EXPECT_EQ(caption(), "Cherry");
    strings got = heard();
    EXPECT_FALSE(got.empty());
    // Just the last entry is compared, since the pointer's way to the option may leave others
    // before it.
    EXPECT_EQ(got.back(), "6@c");
}

TEST_F(dropdowns, passport_methods_and_accessibility) {
    load_dd(FRUIT);
    element* s = at(u"s");
    w->set_focus(s, 0, false);
    // Here the argument is about the focus: the list opens, and false leaves the focus on the
    // select.
    EXPECT_TRUE(dd()->api_show_popup(false));
    EXPECT_TRUE(open());
    EXPECT_EQ(focus_id(), "s") << "showPopup(false) keeps the focus";
    EXPECT_EQ(dd()->get_options_element(s), list());
    html::ui_state st;
    EXPECT_TRUE(dd()->a11y_get_state(*w, s, st));
    EXPECT_TRUE(st.bits & EXPANDED);
    tool::ustring v;
    EXPECT_TRUE(dd()->a11y_get_value(*w, s, v));
    EXPECT_EQ(tool::string(v), tool::string("Apple"));
    // The same method called by name reads its argument differently: false closes the list, and no
    // argument opens it.
    tool::value no(false), r;
    EXPECT_TRUE(w->call_behavior_method(s, tool::chars("showPopup"), &no, 1, r));
    EXPECT_FALSE(open()) << "showPopup(false) by name closes an open list";
    EXPECT_TRUE(w->call_behavior_method(s, tool::chars("showPopup"), nullptr, 0, r));
    EXPECT_TRUE(open());
    EXPECT_TRUE(dd()->api_hide_popup());
    EXPECT_FALSE(open());
    events();
    // Starts from an empty state, so the bits found are those of this call and not left over from
    // the open list.
    st = html::ui_state();
    dd()->a11y_get_state(*w, s, st);
    EXPECT_TRUE(st.bits & COLLAPSED);
}

TEST_F(dropdowns, multi_select_counts_checked_options_and_a_click_on_one_checks_it_keeping_the_list) {
    load_dd("<select id=s multiple><option id=a>Apple</option><option id=b>Banana</option>"
            "<option id=c>Cherry</option><option id=d>Date</option></select>");
    ASSERT_TRUE(dd());
    EXPECT_EQ(dd()->behavior_name(), std::string("dropdown-multi-select"));
    auto* m = static_cast<b::dd_multi_select_ctl*>(dd());
    ASSERT_TRUE(m->counter);
    // One part more than the plain drop-down: the counter, which stands third among the children.
    EXPECT_EQ(at(u"s")->children.size(), 4u);
    EXPECT_EQ(at(u"s")->children[2].get(), m->counter.get());
    auto counter = [&] { return std::string(tool::string(m->counter->get_text(*w)).c_str()); };
    EXPECT_EQ(caption(), " ");
    EXPECT_EQ(counter(), " ");
    // With one option checked the caption alone tells it, so the counter stays blank.
    at(u"s")->set_value(*w, tool::value(tool::ustring(u"Banana")), 0);
    EXPECT_EQ(caption(), "Banana");
    EXPECT_EQ(counter(), " ");
    tool::value three = tool::value::make_array();
    for (const char16_t* t : {u"Apple", u"Cherry", u"Date"}) three.push(tool::value(tool::ustring(t)));
    at(u"s")->set_value(*w, three, 0);
    // Three options are checked: the caption names the first, and the counter gives the remaining
    // two.
    EXPECT_EQ(counter(), "+2");
    EXPECT_EQ(caption(), "Apple");
    EXPECT_EQ(text_of(value()), "[s:Apple,s:Cherry,s:Date]");

    toggle();
    ASSERT_TRUE(open());
    w->commit_update(false);
    const pointi p = point_on(at(u"b"));
    ASSERT_GE(p.y, 0);
    // A click anywhere on an option checks or unchecks it and keeps the list
    // open for the next one (it once closed the list and checked nothing).
    for (bool checked : {true, false}) {
        // Both clicks land on the same point, so the clock is moved on to keep them apart.
        w->advance(1000); // no double click
        move(p);
        press(p);
        release(p);
        events();
        EXPECT_EQ(bool(at(u"b")->state & CHECKED), checked);
        EXPECT_TRUE(open());
    }
    EXPECT_EQ(counter(), "+2") << "Banana unchecked again";
    w->advance(1000);
    move(p);
    press(p);
    release(p);
    events();
    // Banana makes four checked options, the first in the caption and three in the counter.
    EXPECT_EQ(counter(), "+3");
    // Banana was checked last but stands second: the array follows the order of the options, not
    // that of the clicks.
    EXPECT_EQ(text_of(value()), "[s:Apple,s:Banana,s:Cherry,s:Date]");
    key(ESC);
    events();
    EXPECT_FALSE(open());

    // With the author's own parts no counter is added, so the member stays null and code using it
    // has to check.
    load_dd("<select id=s multiple><caption>c</caption><button role=dropdown></button>"
            "<popup class=list><option id=a selected>Apple</option></popup></select>");
    EXPECT_FALSE(static_cast<b::dd_multi_select_ctl*>(dd())->counter) << "author markup gets no counter";
}

} // namespace

namespace {

// Figures for a drop-down of 10,000 options, printed for the notes.
TEST_F(dropdowns, ten_thousand_options_figures) {
    // Prints timings and sets no limit on them, so a slow machine does not fail it. The list is
    // held to 200 px with scrolling, so its window stays small while its content is long.
    std::string body = "<select id=s>";
    for (int i = 0; i < 10000; ++i) body += "<option>Option " + std::to_string(i) + "</option>";
    load_dd(body + "</select>", "popup { height: 200px; overflow-y: auto }");
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    element* s = at(u"s");
    w->set_focus(s, 0, false);

    // Covers everything from the press to the laid-out list, including the update and layout that
    // a painting window would do by itself.
    auto t0 = clock::now();
    toggle();
    w->commit_update(false);
    list()->check_layout(*w);
    const double open_ms = ms(clock::now() - t0);
    ASSERT_TRUE(open());

    t0 = clock::now();
    for (int i = 0; i < 5; ++i) key(PGDN);
    const double page_ms = ms(clock::now() - t0) / 5;
    // Shows that the page keys really moved the current option, so the time was not taken on keys
    // that did nothing.
    EXPECT_NE(caption(), "Option 0");

    t0 = clock::now();
    for (int i = 0; i < 20; ++i) dd()->set_caption(*w, s);
    // Milliseconds for 20 calls, turned into microseconds for one: 2 ms in total would print as
    // 100.
    const double caption_us = ms(clock::now() - t0) * 1000 / 20;
    std::printf("dropdown of 10000 options: press to laid-out list %.1f ms, PageDown %.2f ms, caption %.1f us\n",
                open_ms, page_ms, caption_us);
}

} // namespace

TEST_F(dropdowns, the_closed_select_fits_its_widest_option_and_the_open_list_its_select) {
    // The wide option is neither the first nor selected, so the caption's text cannot account for
    // the width. The auto width comes after the fixture's 120 px in the same sheet and overrides
    // it.
    load_dd("<select id=s><option id=a>A</option><option id=b style='width: 150px'>B</option></select>",
            "#s { width: auto }");
    element* s = at(u"s");
    const int closed = s->border_box(*w).width();
    EXPECT_GE(closed, 150) << "a closed list has no layout of its own to measure";
    toggle();
    ASSERT_TRUE(open());
    ASSERT_EQ(win->shown.size(), 1u);
    EXPECT_GE(win->shown[0].width(), closed) << "the open list is at least as wide as the select";
    key(ESC);
    // The width is compared after a fresh layout, so a change caused by closing would be seen.
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    EXPECT_EQ(s->border_box(*w).width(), closed) << "closing the list keeps the width";
}

TEST_F(dropdowns, a_placeholder_shows_in_the_empty_caption) {
    load_dd("<select id=s placeholder='Pick one'><option>Apple</option></select>");
    element* cap = dd()->caption;
    // Asking for the style comes first, because the hint is an element generated from the
    // caption's style.
    cap->get_style(*w);
    element* hint = cap->generated ? cap->generated->before.get() : nullptr;
    ASSERT_TRUE(hint) << "the stock sheet's placeholder rule applies to the caption";
    EXPECT_EQ(tool::string(html::content_value_text(hint->get_style(*w)->content, hint)), tool::string("Pick one"));
    at(u"s")->set_value(*w, tool::value(tool::ustring(u"Apple")), 0);
    // Setting the value changes what the caption's style depends on. The update and the new style
    // request let the generated hint go before it is looked for.
    w->commit_update(false);
    cap->get_style(*w);
    EXPECT_FALSE(cap->generated && cap->generated->before) << "a chosen option hides the hint";
}

// The "editable" caption is the single-line edit: typing makes the value.
TEST_F(dropdowns, an_editable_caption_takes_typed_text_as_the_value) {
    load_dd("<select id=s editable><option id=r>Red</option><option id=g selected>Green</option></select>");
    element* s = at(u"s");
    ASSERT_TRUE(dd()->is_editable(s));
    EXPECT_EQ(caption(), "Green");
    bool empty = true;
    EXPECT_TRUE(dd()->is_empty(*w, s, empty));
    EXPECT_FALSE(empty);
    // The focus goes to the caption, not the select, so that the typed letter reaches the edit
    // instead of searching the options.
    w->set_focus(dd()->caption, 0, false);
    tool::value done;
    // With all the text selected the letter replaces "Green"; otherwise it would be added to it.
    w->call_behavior_method(dd()->caption, tool::chars("doSelectAll"), nullptr, 0, done);
    w->on_key(2, 'x', 0, 0);
    EXPECT_EQ(caption(), "x");
    EXPECT_EQ(text_of(value()), "s:x") << "the typed text is the value";
    strings got = heard();
    ASSERT_FALSE(got.empty());
    // The notice comes from an element without an id, unlike a choice from the list, which names
    // its option.
    EXPECT_EQ(got.back(), "6@");
    EXPECT_FALSE(dd()->current_option) << "the edit's notice drops the current option";
    // An editable select takes a value that matches no option as plain text. The next value does
    // match one, and the current option is set again.
    s->set_value(*w, tool::value(tool::ustring(u"Teal")), 0);
    EXPECT_EQ(caption(), "Teal") << "a value no option has stays as free text";
    s->set_value(*w, tool::value(tool::ustring(u"Red")), 0);
    EXPECT_EQ(dd()->current_option.get(), at(u"r"));
}

TEST_F(dropdowns, the_list_opens_under_its_select_after_the_layout_above_changed) {
    // A select between blocks stands in an anonymous paragraph; when the
    // block above grows just before the list opens, the list is placed by
    // the new layout, not by where the select was.
    load_dd("<div id=box><div id=t style='height:30px'></div>" + std::string(FRUIT) + "<div>out</div></div>",
            "#box { width: 180px } #s { width: 100% }");
    element* s = at(u"s");
    const int before = s->border_box(*w, element::TO_VIEW).s.y;
    // Grows the block from 30 to 54 px, which must move the select down by 24. The list is opened
    // straight after, with no layout asked for in between.
    at(u"t")->set_attr(html::ATTR_STYLE, tool::wchars(u"height:54px"), w);
    toggle();
    ASSERT_TRUE(open());
    ASSERT_EQ(win->shown.size(), 1u);
    const recti box = s->border_box(*w, element::TO_VIEW);
    EXPECT_EQ(box.s.y, before + 24);
    // Exact, not a lower bound: a list placed by the old layout would be 24 px too high.
    EXPECT_EQ(win->shown[0].s.y, box.e.y + 120) << "right below the control (client origin at 120)";
}

} // namespace dropdowns_test
