// Menus of document elements through the view's real mouse, key and focus
// handling, over a headless window whose platform makes recording popup
// windows and whose clock is turned by hand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include "../view/popup_host.h"
#include "controls_fixture.h"
#include "html/behaviors/menus.h"
#include "gool/name.h"
#include "html/dom/tag.h"
#include "html/view/popup.h"

namespace menus_test {

using namespace html_test;
using html::element;
using html::pointi;
using html::recti;
namespace b = html::behavior;

namespace {

constexpr uint64_t CURRENT = element::STATE_CURRENT, POPUP = element::STATE_POPUP,
                   CHECKED = element::STATE_CHECKED;
constexpr int ESCAPE = 256, ENTER = 257, TAB = 258, RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265;

// Records where each popup was asked to go.
class menu_window : public popup_window {
public:
    bool show_popup(element* el, element* anchor, int type, uint32_t placement, pointi pos, int mode) override {
        // Recorded before the window is asked, so a request that fails is listed too. The entry
        // reads id, colon, placement, as in "sub:25".
        shown.push_back(id_of(el) + ":" + std::to_string(placement));
        return headless_window::show_popup(el, anchor, type, placement, pos, mode);
    }
    static std::string id_of(const element* el) {
        // Both a null element and one without an id give the empty string, so elements that a test
        // wants to tell apart need ids.
        return el ? tool::string(el->atts.get(html::ATTR_ID)).c_str() : "";
    }
    std::vector<std::string> shown;
};

// The menu events the document hears: "code/reason@id", with the number of
// open popups for the item click (it must come before any closes).
struct menu_log : html::ctl {
    // Keeps references to the fixture's log and to the view; both must outlive the document it is
    // attached to.
    menu_log(std::vector<std::string>& log, html::view& v) : log(log), v(v) {
        subscription = html::HANDLE_BEHAVIOR_EVENT;
    }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // Skips the sinking pass, so an event that travels down and up again is listed once, and
        // lets through just the four codes these tests compare.
        if (e.is_sinking() || !(code == 2 || code == 10 || code == 11 || code == 34)) return false;
        std::string entry = std::to_string(code) + "/" + std::to_string(e.reason()) + "@" + menu_window::id_of(e.target);
        // The count is taken at the moment of delivery; "open=0" therefore proves that the menus
        // were gone before the click was heard.
        if (code == 11) entry += " open=" + std::to_string(v.popup_windows.size());
        log.push_back(entry);
        // Leaves the event unhandled, so the menus and buttons behave as they would without the
        // log.
        return false;
    }
    std::vector<std::string>& log;
    html::view& v;
};

// A menu is hidden until it carries the popup state; the class .inplace outranks the tag rule and
// shows its menu at a fixed place. Fixed item sizes give every visible item a box the mouse can
// hit.
const char* const menu_css =
    "menu { behavior: menu; display: none; margin: 0; padding: 0; width: 80px }"
    "menu:popup { display: block } li, option { display: block; height: 20px; margin: 0 }"
    ".inplace { display: block; position: absolute; left: 300px; top: 100px }"
    "#bar { behavior: menu-bar; flow: horizontal; position: absolute; left: 0; top: 0; height: 20px; margin: 0;"
    " padding: 0 } #bar > li { width: 60px }";

struct menus : ::testing::Test {
    tool::handle<menu_window> w{new menu_window()};
    std::vector<std::string> log;

    static void SetUpTestSuite() {
        // The behaviors must be registered before load() parses CSS that names them.
        html::behavior::init_buttons();
        html::behavior::init_menu();
        // The input inside a menu is an "edit", as in a real document: its
        // caret, put on the element itself, once kept it alive after stop.
        html::behavior::init_edit_ctl();
    }
    void load(const std::string& body, const std::string& css = "") {
        // These switches are set before the load. The tests rely on them for real mouse input, for
        // events that reach the log and for timers that fire from advance().
        w->fake_mouse = false;
        w->dispatch_behavior_events = true;
        w->deliver_element_timers = true;
        const std::string html = std::string("<style>body { margin: 0 } ") + menu_css + css + "</style><body>" + body;
        w->load_html(tool::bytes((const unsigned char*)html.data(), html.size()), "file:///d/m.htm");
        w->on_size({400, 300});
        w->commit_update(false);
        // Boxes must exist before the first center(), which works from laid out coordinates.
        w->doc()->measure(*w, w->client_size);
        w->doc()->attach_behavior(*w, new menu_log(log, *w));
    }
    void TearDown() override { w->stop(); }

    element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    std::vector<std::string> events() {
        // Draining first collects the posted events too. A test that wants only what was sent at
        // once reads log directly instead.
        drain();
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    void drain() {
        // Stops after 8 turns at the latest, so work that posts itself again cannot loop forever.
        for (int i = 0; i < 8 && w->run_idle(); ++i) {}
    }
    pointi center(element* el) {
        // Brings the layout up to date first, as a menu that has just opened has no valid box
        // before that; the result is in view coordinates, which on_mouse expects.
        w->commit_update(false);
        const recti r = el->border_box(*w, element::TO_VIEW);
        return pointi((r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2);
    }
    bool move(pointi p, unsigned buttons = 0) { return w->on_mouse(2, buttons, 0, p, 4); }
    void press(pointi p) { w->on_mouse(4, 1, 0, p, 4); }
    void release(pointi p) { w->on_mouse(3, 1, 0, p, 4); }
    // Posts are not delivered here, so a menu that opens on the next turn is still closed until
    // the test calls drain().
    void click(pointi p) {
        move(p);
        press(p);
        release(p);
    }
    // Returns whether the key was taken; several tests check the false, which leaves the key to
    // someone else.
    bool key(int k, unsigned alts = 0) { return w->on_key(0, k, alts, 0); }
    std::string focus_id() { return menu_window::id_of(w->focus_element.ptr()); }
    // Empty when no item is current, and also for a current item without an id.
    std::string current(element* menu) { return menu_window::id_of(b::get_current_item(*w, menu)); }
    static bool open(const element* el) { return el->state & POPUP; }
    std::vector<std::string> shown() {
        // Hands over the list and empties it, so each check sees only the popups asked for since
        // the last one.
        std::vector<std::string> out;
        out.swap(w->shown);
        return out;
    }
};

using strings = std::vector<std::string>;

// --- The model.

TEST_F(menus, which_elements_are_items_and_where_submenus_are) {
    load("<menu id=m class=inplace><li id=off disabled>x</li><li id=li>a</li><option id=opt>b</option>"
         "<div id=d><option id=deep>c</option><span id=roled style='--role: menu-item'>r</span></div>"
         "<li id=two><div><menu id=first><li id=n1>1</li></menu></div><menu id=second><li>2</li></menu></li>"
         "</menu><select><option id=sel>s</option></select>");
    html::view& v = *w;
    // A disabled item does not count, nor does an option below a plain div or in a select. An
    // element whose --role says menu-item counts even inside that div, and n1 is an item of its
    // own nested menu.
    const struct {
        const char16_t* id;
        bool item;
    } cases[] = {{u"off", false}, {u"li", true}, {u"opt", true}, {u"deep", false}, {u"sel", false},
                 {u"roled", true}, {u"n1", true}};
    for (const auto& c : cases) EXPECT_EQ(b::is_menu_item(v, at(c.id)), c.item) << tool::string(tool::ustring(c.id)).c_str();
    EXPECT_EQ(b::get_submenu(v, at(u"two")), at(u"first")) << "inside a div, the first of two";
    EXPECT_EQ(b::get_submenu(v, at(u"li")), nullptr);
    EXPECT_FALSE(b::is_visible_menu_item_of(v, at(u"m"), at(u"n1"))) << "a nested menu's item is not the outer's";
    at(u"n1")->state |= CURRENT;
    // The search stops at nested menus: n1 is current, yet the outer menu reports none.
    EXPECT_EQ(b::get_current_item(v, at(u"m")), nullptr);
    // Climbs from an element to the item of this very menu that contains it, so n1 leads to the
    // outer item two.
    EXPECT_EQ(b::get_item(v, at(u"m"), at(u"n1")), at(u"two"));
}

TEST_F(menus, prepare_and_the_first_current_item) {
    load("<menu id=m class=inplace><li id=a>a<menu id=sub><li id=s1 disabled>1</li><li id=s2>2</li></menu></li>"
         "<li id=c>c</li></menu>");
    html::view& v = *w;
    element *a = at(u"a"), *c = at(u"c");
    c->set_attr(gool::name::symbol("popup"), tool::wchars(), nullptr); // stale: c has no submenu
    c->state |= CURRENT;
    // Recomputes the popup marks from the actual content, adding one to a and removing the one
    // from c, and clears any highlight left from an earlier opening.
    b::prepare_popup(v, at(u"m"));
    EXPECT_TRUE(a->atts.exists(gool::name::symbol("popup")));
    EXPECT_FALSE(c->atts.exists(gool::name::symbol("popup")));
    EXPECT_FALSE(c->state & CURRENT);

    // The first item is disabled and holds a submenu: its first enabled item leads.
    a->set_attr(html::ATTR_DISABLED, tool::wchars(), w.get());
    b::setup_current_item(v, at(u"m"), false);
    // s1 is disabled as well, so the search goes on to s2 inside the submenu of the disabled first
    // item.
    EXPECT_TRUE(at(u"s2")->state & CURRENT);
    // With true the menu itself becomes current instead of one of its items.
    b::setup_current_item(v, at(u"sub"), true);
    EXPECT_TRUE(at(u"sub")->state & CURRENT);
}

// --- The menu.

struct popup_menus : menus {
    element *anchor = nullptr, *m = nullptr;
    void SetUp() override {
        // One item of each kind: with a submenu, plain, disabled, hidden and with an input. The
        // menu "flat" holds the same kind of submenu but is laid out in place, for comparison.
        load("<div id=anchor tabindex=0></div>"
             "<menu id=m><li id=a>A<menu id=sub><li id=s1>1</li><li id=s2>2</li></menu></li>"
             "<li id=b>B</li><li id=off disabled>off</li><li id=hid style='display:none'>h</li>"
             "<li id=c>C<input id=in tabindex=0></li></menu>"
             "<menu id=flat class=inplace><li id=fa>A<menu id=fsub><li>1</li></menu></li><li id=fb>B</li></menu>",
             "#anchor { position: absolute; left: 10px; top: 10px; width: 50px; height: 20px }");
        anchor = at(u"anchor");
        m = at(u"m");
        // The anchor has the focus before the menu opens, which is what lets the focus return to
        // it once the chain closes.
        w->set_focus(anchor, 0, false);
        b::prepare_popup(*w, m);
        ASSERT_TRUE(w->show_popup(m, anchor, 0x202, 2, pointi(), 1));
        w->set_focus(m, 0, true);
        drain();
        // Throws away the record of m's own opening; the tests compare later popups only.
        shown();
    }
};

TEST_F(popup_menus, hovering_opens_a_submenu_late_and_keeps_it_across_a_short_detour) {
    element* sub = at(u"sub");
    move(center(at(u"a")));
    EXPECT_EQ(current(m), "a");
    EXPECT_FALSE(open(sub));
    // The submenu opens 50 ms after the pointer arrives: at 49 it is still closed, one more opens
    // it.
    w->advance(49);
    EXPECT_FALSE(open(sub));
    w->advance(1);
    EXPECT_TRUE(open(sub));
    EXPECT_EQ(shown(), strings{"sub:25"});
    move(center(at(u"b")));
    // Leaving the item starts a close timer. 300 ms is not enough to fire it and 400, further
    // down, is; coming back in between cancels it, as the 500 ms wait shows.
    w->advance(300);
    move(center(at(u"a")));
    w->advance(500);
    EXPECT_TRUE(open(sub)) << "back on its item before the close timer";
    move(center(at(u"b")));
    w->advance(400);
    EXPECT_FALSE(open(sub));

    // A menu laid out in place highlights but opens nothing by hovering.
    move(center(at(u"fa")));
    // Ten times the delay that opened the popup's submenu, so a late opening would have been seen.
    w->advance(500);
    EXPECT_TRUE(at(u"fa")->state & CURRENT);
    EXPECT_FALSE(open(at(u"fsub")));
    EXPECT_EQ(shown(), strings{});
}

TEST_F(popup_menus, keys_walk_the_items_and_the_submenus) {
    EXPECT_TRUE(key(DOWN));
    EXPECT_EQ(current(m), "a");
    key(DOWN);
    // From a to b and then to c, past the disabled and the hidden item.
    key(DOWN);
    EXPECT_EQ(current(m), "c") << "disabled and hidden items are skipped";
    EXPECT_EQ(focus_id(), "in") << "the input of an item reached by keys takes the focus";
    // The input took the focus away, so the menu gets it back before more keys are sent.
    w->set_focus(m, 0, true);
    key(DOWN);
    EXPECT_EQ(current(m), "a") << "wraps";
    // Up from the first item wraps to the last one that can be chosen.
    key(UP);
    EXPECT_EQ(current(m), "c");
    key(DOWN);
    // With Shift held the arrow is refused and the current item stays where it was.
    EXPECT_FALSE(key(DOWN, html::ALT_SHIFT));
    EXPECT_EQ(current(m), "a");

    element* sub = at(u"sub");
    // Right opens the submenu at once, without the hover delay, and makes its first item current.
    EXPECT_TRUE(key(RIGHT));
    EXPECT_TRUE(open(sub));
    EXPECT_EQ(current(sub), "s1");
    key(DOWN);
    EXPECT_EQ(current(sub), "s2") << "keys reach the submenu that has the keyboard";
    EXPECT_EQ(current(m), "a");
}

TEST_F(popup_menus, left_closes_a_submenu_and_escape_only_a_popup) {
    element* sub = at(u"sub");
    key(DOWN);
    key(RIGHT);
    ASSERT_TRUE(open(sub));
    // Empties the log of the highlight events so far; the check after Enter has to find nothing.
    events();
    // Enter on an item whose submenu is open does nothing.
    w->set_focus(m, 0, true);
    sub->state &= ~element::STATE_FOCUSABLE;
    EXPECT_TRUE(key(ENTER));
    EXPECT_TRUE(open(sub));
    EXPECT_EQ(events(), strings{});
    // Restores the bit removed above, so that Left meets the submenu in its usual state.
    sub->state |= element::STATE_FOCUSABLE;
    // Left closes one level and gives the keyboard to the parent menu; Escape then closes that
    // one.
    EXPECT_TRUE(key(LEFT));
    EXPECT_FALSE(open(sub));
    EXPECT_EQ(focus_id(), "m");
    EXPECT_TRUE(key(ESCAPE));
    EXPECT_FALSE(open(m));

    w->set_focus(at(u"flat"), 0, false);
    EXPECT_FALSE(key(ESCAPE)) << "a menu in place leaves Escape to the document";
}

TEST_F(popup_menus, a_choice_closes_the_chain_before_its_click) {
    element* sub = at(u"sub");
    // Down makes a current, Right opens its submenu on s1 and the next Down reaches s2.
    key(DOWN);
    key(RIGHT);
    key(DOWN);
    events();
    key(ENTER);
    EXPECT_FALSE(open(sub)) << "a command that opens a dialog finds no menu over it";
    // Read without draining: the click was sent from inside the key handling, with no popup open
    // any more.
    EXPECT_EQ(log, strings{"11/1@s2 open=0"});
    log.clear();
    // Delivers what the choice only posted, here the closing notice for the chain.
    drain();
    EXPECT_FALSE(open(sub));
    EXPECT_FALSE(open(m));
    // The submenu's own owner, its item, lies in a menu that closed too.
    EXPECT_EQ(events(), strings{"34/0@anchor"}) << "the owner of the whole chain hears of it";
    EXPECT_EQ(focus_id(), "anchor") << "and takes the focus back";
}

TEST_F(popup_menus, a_release_over_another_item_only_clears_the_current_one) {
    move(center(at(u"b")));
    press(center(at(u"b")));
    move(center(at(u"c")), 1);
    move(center(at(u"b")), 1);
    EXPECT_EQ(current(m), "b");
    // One event 10 for each change of highlight; pressing the item that is already current adds
    // none.
    EXPECT_EQ(events(), (strings{"10/0@b", "10/0@c", "10/0@b"}));
    // Sets the state bits by hand, so the release falls on b while c is current. No click follows,
    // the highlight goes and the menu stays open.
    at(u"b")->state &= ~CURRENT;
    at(u"c")->state |= CURRENT;
    release(center(at(u"b")));
    EXPECT_EQ(current(m), "");
    EXPECT_TRUE(open(m));
    move(center(at(u"b")));
    // Now the item under the pointer is the current one, and the release chooses it without
    // another press.
    release(center(at(u"b")));
    // The highlight came first in time but was posted, while the click is sent at once and so
    // overtakes it.
    EXPECT_EQ(events(), (strings{"11/0@b open=0", "10/0@b", "34/0@anchor"})) << "the menu closes, the click is sent, the rest posted";
}

TEST_F(popup_menus, the_focus_leaving_closes_it_an_input_inside_keeps_it) {
    // The input lies inside the menu, so focus moving there does not count as leaving.
    w->set_focus(at(u"in"), 0, false);
    EXPECT_TRUE(open(m));
    w->set_focus(anchor, 0, false);
    EXPECT_FALSE(open(m));
}

// --- The menu bar.

struct bars : menus {
    element *bar = nullptr, *file = nullptr, *edit = nullptr, *fm = nullptr, *em = nullptr;
    void SetUp() override {
        // Two items with submenus, one without and a disabled one at the end, which covers
        // switching, plain clicks and wrapping.
        load("<ul id=bar><li id=file>File<menu id=fm><li id=new>New</li><li id=quit>Quit</li></menu></li>"
             "<li id=edit>Edit<menu id=em><li id=cut>Cut</li><li id=copy>Copy</li></menu></li>"
             "<li id=help>Help</li><li id=dead disabled>Dead</li></ul><div id=other tabindex=0></div>");
        bar = at(u"bar");
        file = at(u"file");
        edit = at(u"edit");
        fm = at(u"fm");
        em = at(u"em");
    }
};

TEST_F(bars, a_press_opens_the_submenu_on_the_next_turn_and_hovering_switches) {
    move(center(file));
    move(center(edit));
    EXPECT_EQ(current(bar), "") << "hovering before a press highlights nothing";
    press(center(file));
    EXPECT_EQ(current(bar), "file");
    EXPECT_EQ(focus_id(), "bar");
    // The press highlights and focuses at once but only posts the opening, so the submenu appears
    // after drain().
    EXPECT_FALSE(open(fm));
    drain();
    EXPECT_TRUE(open(fm));
    EXPECT_EQ(shown(), strings{"fm:18"});
    EXPECT_EQ(current(fm), "") << "opened by the mouse, nothing is highlighted";
    release(center(file));
    press(center(file));
    drain();
    EXPECT_TRUE(open(fm)) << "a press on the open item does nothing";
    EXPECT_EQ(shown(), strings{});
    release(center(file));

    move(center(edit));
    // The old submenu closes during the move itself; the new one is posted and opens on the next
    // turn.
    EXPECT_FALSE(open(fm));
    drain();
    EXPECT_TRUE(open(em));
    EXPECT_EQ(current(bar), "edit");

    // A choice in the submenu leaves the bar item current and the bar focused
    // (by keys: a pointer that then rests outside the bar would clear it).
    key(DOWN);
    key(ENTER);
    // Enter sends the click for cut directly, so it comes before the highlight of cut, which Down
    // had only posted. Event 34 goes to edit, the bar item that owns the submenu.
    EXPECT_EQ(events(), (strings{"10/0@file", "10/0@edit", "11/1@cut open=0", "10/0@cut", "34/0@edit", "10/1@edit"}));
    EXPECT_FALSE(open(em));
    EXPECT_EQ(current(bar), "edit");
    EXPECT_EQ(focus_id(), "bar");
}

// A choice made with the mouse in a submenu leaves no bar item highlighted:
// the pointer is off the bar, and no leave would clear it later.
TEST_F(bars, a_mouse_choice_in_a_submenu_clears_the_bar_highlight) {
    press(center(file));
    release(center(file));
    drain();
    ASSERT_TRUE(open(fm));
    element* item = at(u"new");
    // The item lies in the popup below the bar, so from here on the pointer is outside the bar.
    move(center(item));
    press(center(item));
    release(center(item));
    drain();
    events();
    EXPECT_FALSE(open(fm));
    EXPECT_EQ(current(bar), "");
    // Checks the bit on the element itself besides asking current(), which goes through the item
    // search.
    EXPECT_FALSE(file->state & element::STATE_CURRENT);
    EXPECT_EQ(focus_id(), "bar");
}

TEST_F(bars, keys_open_choose_and_wrap) {
    w->set_focus(bar, 0, false);
    // The last item, dead, is disabled, so Left with nothing current ends on help.
    EXPECT_TRUE(key(LEFT));
    EXPECT_EQ(current(bar), "help") << "Left from nothing goes to the last item";
    EXPECT_TRUE(key(ENTER));
    // help has no submenu, so Enter clicks it at once; its highlight event was posted earlier but
    // is delivered in front here.
    EXPECT_EQ(events(), (strings{"10/1@help", "11/1@help open=0"}));
    EXPECT_TRUE(key(RIGHT));
    EXPECT_EQ(current(bar), "file") << "wraps past the disabled last item";
    drain();
    EXPECT_TRUE(open(fm));
    // Opened by keys, the submenu starts with its first item current; opened by the mouse it had
    // none.
    EXPECT_EQ(current(fm), "new");
    // Escape closes the submenu and leaves the bar current, so the following Down opens the same
    // one again.
    key(ESCAPE);
    EXPECT_FALSE(open(fm));
    EXPECT_FALSE(key(DOWN)) << "Down opens the submenu and leaves the key to others";
    // No drain is needed here: Down opens the submenu directly, although it reports the key as not
    // taken.
    EXPECT_TRUE(open(fm));
    EXPECT_EQ(current(fm), "new");
    key(DOWN);
    EXPECT_EQ(current(fm), "quit");
    key(RIGHT); // the leaf leaves Right to the bar
    drain();
    EXPECT_FALSE(open(fm));
    EXPECT_TRUE(open(em));
    EXPECT_EQ(current(em), "cut");

    // The pointer resting on the item current when the keys began (help)
    // does not take the highlight back; moving elsewhere first lets it.
    move(center(at(u"help")));
    EXPECT_EQ(current(bar), "edit");
    // Passing over another item first makes the return to help count as a real move.
    move(center(edit));
    move(center(at(u"help")));
    EXPECT_EQ(current(bar), "help");
}

TEST_F(bars, script_clicks_and_forced_moves) {
    html::event_behavior act(nullptr, at(u"dead"), b::DEFAULT_ACTION, 0);
    // The default action can be sent to any element, so the disabled check has to be made when it
    // arrives, not when a click is produced.
    w->send_behavior_event(act);
    EXPECT_EQ(events(), strings{}) << "a disabled item is not clicked";
    html::event_behavior help(nullptr, at(u"help"), b::DEFAULT_ACTION, 0);
    EXPECT_TRUE(w->send_behavior_event(help));
    EXPECT_EQ(events(), strings{"11/1@help open=0"});

    // A forced move opens the new submenu without the focus in the bar and
    // leaves the old one open.
    w->set_focus(at(u"other"), 0, false);
    // The test needs the control itself, to open a submenu and hand it an event past the view's
    // own mouse handling.
    auto* ctl = static_cast<b::menu_bar_ctl*>(bar->get_named_behavior(tool::chars("menu-bar")));
    ASSERT_TRUE(ctl);
    ctl->show_submenu(*w, bar, file, true);
    // Marks file as the item being left, as the direct show_submenu call is not relied on to do
    // it.
    file->state |= CURRENT;
    html::event_mouse e(at(u"edit"), 0x102, center(edit), 0);
    // Goes straight to the control, so the focus stays on "other" while the bar switches items.
    ctl->on(*w, bar, e);
    EXPECT_TRUE(open(fm)) << "the bar leaves the old submenu open";
    EXPECT_EQ(current(bar), "edit");
    // The new submenu is posted here as well and opens on the next turn.
    drain();
    EXPECT_TRUE(open(em));
}

// --- Popup menus of buttons.

struct buttons_with_menus : menus {
    void SetUp() override {
        // Four ways to a menu: a child of the button, a child aligned by CSS, one elsewhere named
        // by the menu attribute, and a button with none, which has to ask for it.
        load("<button id=btn>Go<menu id=m><li id=one>1</li><li id=two>2</li></menu></button>"
             "<button id=right style='--align-popup: right'>R<menu id=rm><li>r</li></menu></button>"
             "<button id=far menu='#remote'>F</button><button id=asks>A</button><div id=other tabindex=0></div>"
             "<menu id=remote><li id=x>x</li></menu>",
             "button { behavior: button popup-menu; display: block; width: 60px; height: 20px }");
    }
};

TEST_F(buttons_with_menus, a_click_opens_below_or_as_aligned_and_a_choice_refocuses) {
    click(center(at(u"btn")));
    drain();
    element* m = at(u"m");
    EXPECT_TRUE(open(m));
    // Placement 2 is what a button without --align-popup asks for; the one aligned right below
    // asks for 25.
    EXPECT_EQ(shown(), strings{"m:2"});
    EXPECT_EQ(focus_id(), "m");
    EXPECT_EQ(current(m), "one");
    key(DOWN);
    key(ENTER);
    drain();
    EXPECT_FALSE(open(m));
    // After the choice the focus is back on the button, not on the menu that has closed.
    EXPECT_EQ(focus_id(), "btn");

    click(center(at(u"right")));
    click(center(at(u"far")));
    drain();
    EXPECT_EQ(shown(), (strings{"rm:25", "remote:2"}));
    EXPECT_TRUE(open(at(u"remote")));
    key(TAB);
    EXPECT_FALSE(open(at(u"remote"))) << "Tab away closes it";
}

TEST_F(buttons_with_menus, the_dismissing_click_does_not_reopen) {
    element *btn = at(u"btn"), *m = at(u"m");
    click(center(btn));
    drain();
    ASSERT_TRUE(open(m));
    // This click first dismisses the open menu and then reaches the button, which must not open
    // the menu again.
    click(center(btn));
    drain();
    EXPECT_FALSE(open(m));
    // The clock is turned by hand, so 399 ms is exact and the click still falls in the guard; 401
    // ms later the next one opens the menu.
    w->advance(399);
    click(center(btn));
    drain();
    EXPECT_FALSE(open(m)) << "still inside the guard";
    w->advance(401);
    click(center(btn));
    drain();
    EXPECT_TRUE(open(m));
}

// Answers "popuprequest" with the element given.
struct popup_answer : html::ctl {
    explicit popup_answer(element* with) : with(with) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        if (e.is_sinking() || e.event_code() != b::MENU_POPUP_REQUEST) return false;
        ++asked;
        // The answer travels back in the event's source, and returning true marks the request as
        // answered.
        e.set_source(with);
        return true;
    }
    element* with;
    int asked = 0;
};

TEST_F(buttons_with_menus, a_popup_request_handler_supplies_the_popup) {
    element* asks = at(u"asks");
    // The handle keeps the handler alive and reachable, so its answer can be changed between the
    // two requests.
    tool::handle<popup_answer> self(new popup_answer(asks));
    asks->attach_behavior(*w, self.get());
    // Sends the click event itself, without mouse input, so the result of the handling can be read
    // from the return value.
    html::event_behavior own(asks, asks, b::BUTTON_CLICK, 0);
    EXPECT_TRUE(w->send_behavior_event(own)) << "answered with itself: nothing, yet handled";
    EXPECT_EQ(shown(), strings{});
    self->with = at(u"remote");
    html::event_behavior again(asks, asks, b::BUTTON_CLICK, 0);
    EXPECT_TRUE(w->send_behavior_event(again));
    EXPECT_TRUE(open(at(u"remote")));
}

// --- Popup selectors.

TEST_F(menus, a_selector_shows_chooses_and_reads_its_value) {
    // Button s has no caption and must get one from the item whose value matches; k brings its
    // own, which must keep its text. The id rule keeps the closed menu laid out but invisible, so
    // its items have widths to measure.
    load("<button id=s value=42><menu id=sm><li id=v1 value=1>One</li><li id=v42 value=42>Forty-two wide item</li>"
         "<li id=none>None</li><li id=t value=true>T</li></menu></button>"
         "<button id=k value=1><caption id=kc>Kept</caption><menu><li value=1>One</li></menu></button>",
         "button { behavior: button popup-selector; display: block; position: absolute; top: 100px; height: 20px }"
         "#k { top: 150px } #sm { display: block; visibility: collapse } #v42 { display: block; width: 150px }");
    element *s = at(u"s"), *sm = at(u"sm");
    element* caption = b::popup_selector_ctl::get_caption(s);
    ASSERT_TRUE(caption);
    EXPECT_EQ(tool::string(caption->get_node_text()), tool::string("Forty-two wide item"));
    EXPECT_EQ(tool::string(at(u"kc")->get_node_text()), tool::string("Kept"));
    // The selector's own value (the button before it in the chain answers its pressed state).
    html::ctl* sel = s->get_named_behavior(tool::chars("popup-selector"));
    ASSERT_TRUE(sel);
    tool::value val;
    sel->get_value(*w, s, val);
    // The attribute text "42" comes back as the number 42.
    EXPECT_EQ(val, tool::value(42));
    int wide = 0;
    // The item v42 is 150 px wide by CSS, so the automatic width cannot be less.
    ASSERT_TRUE(sel->get_auto_width(*w, s, wide));
    EXPECT_GE(wide, 150) << "the widest item sizes the selector while its popup is closed";

    click(center(s));
    drain();
    ASSERT_TRUE(open(sm));
    // Opening marks the item that matches the present value as both checked and current.
    EXPECT_TRUE(at(u"v42")->state & CHECKED);
    EXPECT_TRUE(at(u"v42")->state & CURRENT);
    EXPECT_FALSE(at(u"v1")->state & CURRENT) << "the keys start from the chosen value";
    // Delivers and forgets the events of the opening before the next choice.
    events();
    move(center(at(u"none")));
    press(center(at(u"none")));
    release(center(at(u"none")));
    drain();
    EXPECT_EQ(s->atts.get(html::ATTR_VALUE), tool::ustring(u"42")) << "an item without a value changes nothing";

    // No item has the value 7, so the call fails and value and caption stay as they were.
    EXPECT_FALSE(sel->set_value(*w, s, tool::value(7)));
    EXPECT_EQ(tool::string(caption->get_node_text()), tool::string("Forty-two wide item"));
    EXPECT_TRUE(sel->set_value(*w, s, tool::value(tool::ustring(u"true"))));
    sel->get_value(*w, s, val);
    // Set as the text "true", the value reads back as a boolean, just as "42" read back as a
    // number.
    EXPECT_EQ(val, tool::value(true));
    EXPECT_EQ(tool::string(caption->get_node_text()), tool::string("T"));
}

// --- Figures: one Down in a long popup menu.

TEST_F(menus, down_in_a_500_item_menu) {
    std::string items;
    for (int i = 0; i < 500; ++i) items += "<li>item " + std::to_string(i) + "</li>";
    load("<menu id=m class=inplace>" + items + "</menu>");
    element* m = at(u"m");
    w->set_focus(m, 0, false);
    // Makes item 0 current before the clock starts, so the 200 timed keys end on item 200.
    key(DOWN);
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int steps = 200;
    // No drain inside the loop: posted events pile up and are delivered after the measurement, so
    // only the key handling is timed.
    for (int i = 0; i < steps; ++i) key(DOWN);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / steps;
    element* cur = b::get_current_item(*w, m);
    ASSERT_TRUE(cur);
    // Proves that each timed key moved exactly one item, so the average is not taken over keys
    // that did nothing.
    EXPECT_EQ(tool::string(cur->get_node_text()), tool::string("item 200"));
    std::printf("menus.down_in_a_500_item_menu: %.1f us per Down\n", us);
    EXPECT_LT(us, 20000.0); // an upper bound only
    drain();
}

} // namespace

} // namespace menus_test
