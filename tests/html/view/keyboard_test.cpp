// Keyboard input of the view, key names and access keys, focus changes and
// Tab navigation, the focus states and the editing shortcuts.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/event_dispatch.h"
#include "html/view/key_names.h"

namespace keyboard_test {

using namespace html_test;
using html::element;

namespace {

tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }
std::string narrow(const tool::ustring& s) { return tool::string(s).c_str(); }

// The index is the focus event's code, 0 for focusout up to 5 for advance; other codes give "?"
// instead of reading past the table.
const char* focus_name(int code) {
    static const char* names[] = {"focusout", "focusin", "focus", "blur", "request", "advance"};
    return code >= 0 && code < 6 ? names[code] : "?";
}

// Records what an element hears (bubbling only): "id:k<cmd>:<key>",
// "id:<focus event>", "id:<command>" when run, "id:b<code>:<target id>" for
// the state notifications, "id:click".
struct recorder : html::ctl {
    // The mask names the event groups this behavior wants, and each handler below relies on its
    // group being in it. The log is a reference shared by the recorders of a test, so entries from
    // several elements stand in the order they happened.
    recorder(std::vector<std::string>& log, std::string id) : log(log), id(std::move(id)) {
        subscription = html::HANDLE_KEY | html::HANDLE_FOCUS | html::HANDLE_COMMAND | html::HANDLE_BEHAVIOR_EVENT |
                       html::HANDLE_METHOD_CALL;
    }
    // Sinking events are skipped so that an element on the path logs a key once, on the way up.
    // The answer, handles_keys, is what the view takes as "consumed".
    bool on(html::view& v, element* el, html::event_key& e) override {
        if (e.is_sinking()) return false;
        log.push_back(id + ":k" + std::to_string(e.event_code()) + ":" + std::to_string(e.code));
        // Codes 3 and 4 carry input method text; text and caret are copied so that a test can read
        // them after the event is gone.
        if (e.event_code() >= 3) {
            ime_text = narrow(tool::ustring(e.ime_text));
            ime_caret = e.ime_caret;
        }
        return handles_keys;
    }
    // Plays the part a test has switched on. Code 4 is the request, which can be refused by
    // setting DECLINED or led elsewhere by replacing the target; either way true is returned. Code
    // 5 announces a Tab step, and code 0 is focusout.
    bool on(html::view& v, element* el, html::event_focus& e) override {
        if (e.is_sinking()) return false;
        const int code = e.event_code();
        log.push_back(id + ":" + focus_name(code));
        if (code == 4 && cancel_request) {
            e.cmd |= html::DECLINED;
            return true;
        }
        if (code == 4 && redirect) {
            e.target = redirect;
            return true;
        }
        // Stored before the next line can return, so the cause is known even when the step is
        // kept.
        if (code == 5) advance_cause = e.cause;
        if (code == 5 && keeps_tab) return true;
        // The pointer is cleared before set_focus runs, because the nested change can send another
        // focusout here, which would otherwise start the same move again.
        if (code == 0 && move_on_focusout) v.set_focus(std::exchange(move_on_focusout, nullptr), 0, false);
        return false;
    }
    bool on(html::view& v, element* el, html::event_command& e) override {
        if (e.is_sinking() || !takes_commands) return false;
        // Both the check and the run are answered with true, but only the run is logged, so an
        // accepted command leaves one entry.
        if (e.event_code() == 1) log.push_back(id + ":" + narrow(e.name));
        return true;
    }
    bool on(html::view& v, element* el, html::event_behavior& e) override {
        // Only codes 0x12 and 0x1B pass; the log shows them in decimal, as b18 and b27.
        if (e.is_sinking() || (e.event_code() != 0x12 && e.event_code() != 0x1B)) return false;
        log.push_back(id + ":b" + std::to_string(e.event_code()) + ":" +
                      narrow(e.target ? e.target->atts.get(html::ATTR_ID) : tool::ustring()));
        return false;
    }
    bool on_method_call(html::view& v, element* el, html::method_params& p) override {
        // Refusing the click when clicks is off lets a test see what an access key does with an
        // element that has no click of its own.
        if (p.method_id != html::method_params::CLICK_METHOD || !clicks) return false;
        log.push_back(id + ":click");
        return true;
    }
    std::vector<std::string>& log;
    std::string id;
    bool handles_keys = false, cancel_request = false, keeps_tab = false, takes_commands = false, clicks = false;
    // Plain pointers into the loaded document; they own nothing and go stale with the next load.
    element* redirect = nullptr;
    element* move_on_focusout = nullptr;
    uint32_t advance_cause = 0;
    std::string ime_text;
    int32_t ime_caret = 0;
};

// The neighbours focus calls, faked.
class key_window : public headless_window {
public:
    // Records the request instead of scrolling, so tests can tell whether a focus change asked for
    // its element to be shown.
    bool ensure_visible(element* el, bool, html::SCROLL_MANNER) override {
        scrolled.push_back(el);
        return true;
    }
    void close_popup_tree(element* el) override { ++popup_trees_closed; }
    int window_kind() const override { return kind; }
    void enable_ime(bool on) override { ime = on; }
    // Reports the chosen item only if it lies within the element asked about, so an item left over
    // from another container is ignored.
    element* get_current(element* el) override { return current && current->belongs_to(el, false) ? current : nullptr; }
    // Gives the same window for whichever element is asked, so a test sets it just for the step
    // that needs it.
    html::iwindow* get_iwindow_of(element* el) override { return own_window; }
    bool is_active() const override { return active; }

    std::vector<element*> scrolled;
    int popup_trees_closed = 0;
    int kind = 1;
    bool ime = false;
    element* current = nullptr;
    html::iwindow* own_window = nullptr;
    bool active = false;
};

struct keyboard : ::testing::Test {
    tool::handle<key_window> w{new key_window()};
    std::vector<std::string> log;

    // Loads a page and lays it out at 400 by 300. The style gives each div a height of 10 pixels,
    // which the height checks rely on. A second call replaces the document, so element pointers
    // from the first must not be used after it.
    void load(const std::string& body) {
        w->load_html(bytes_of("<style>body { margin: 0 } div, button { display: block; height: 10px }</style><body>" +
                              body),
                     "x.htm");
        w->on_size({400, 300});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    }
    // Runs after a failed assertion too, so the view is stopped in that case as well. The log is
    // declared after the window and therefore destroyed before it; the recorders must have nothing
    // left to write by then.
    void TearDown() override {
        w->popup_windows.clear();
        w->stop();
    }
    element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    // The id must exist, since the element is used unchecked. It also becomes the prefix of the
    // log entries, and the returned handle lets a test switch the recorder's answers later.
    tool::handle<recorder> attach(const char16_t* id) {
        element* el = at(id);
        tool::handle<recorder> r(new recorder(log, narrow(tool::ustring(id))));
        el->attach_behavior(*w, r.get());
        return r;
    }
    // Empty when nothing has the focus, and also when the focused element has no id.
    std::string focus_id() {
        element* f = w->focus_element.ptr();
        return f ? narrow(f->atts.get(html::ATTR_ID)) : "";
    }
    // Command 0 is a key down and 1 a key up; characters, command 2, are sent through on_key
    // directly.
    bool key(int k, unsigned alts = 0, int cmd = 0) { return w->on_key(cmd, k, alts, 0); }
    bool has(const std::string& entry) const { return std::count(log.begin(), log.end(), entry) > 0; }
};

TEST(key_names, names_codes_and_labels) {
    struct {
        uint32_t key, alts;
        const char16_t* name;
    } names[] = {{70, 0, u"!KeyF"},   {83, 1, u"^KeyS"},  {83, 3, u"^_KeyS"}, {70, 4, u"KeyF"},
                 {88, 2, u""},        {348, 0, u""},      {999, 0, u""},      {83, 0x10, u""},
                 {83, 0x11, u"^KeyS"}, {49, 6, u"_Digit1"}, {294, 0, u"!F5"}};
    // The leading mark tells the modifiers: "!" none, "^" Control, "_" Shift, and no mark at all
    // Alt. Shift with a letter names nothing, while Shift with Alt gives "_" alone. Bit 0x10
    // yields no name by itself and leaves no trace next to Control.
    for (auto& n : names)
        EXPECT_EQ(narrow(html::get_key_name(n.key, n.alts)), narrow(tool::ustring(n.name))) << n.key << " " << n.alts;
    EXPECT_EQ(html::get_key_code_by_name(tool::chars("keya")), 65u);
    EXPECT_EQ(html::get_key_code_by_name(tool::chars("NUMPADENTER")), 335u);
    // Function keys are numbered in a row: F5 is 294 above, so F25 is 20 further, 314.
    EXPECT_EQ(html::get_key_code_by_name(tool::chars("F25")), 314u);
    EXPECT_EQ(html::get_key_code_by_name(tool::chars("nosuch")), 0u);
    // The bare prefix counts as unknown and gives 0, like any name not found.
    EXPECT_EQ(html::get_key_code_by_name(tool::chars("Key")), 0u);
    struct {
        const char16_t *text, *label;
    } labels[] = {{u"!KeyF", u"F"},          {u"^KeyS", u"Ctrl+S"}, {u"_Digit1", u"Shift+1"}, {u"KeyF", u"Alt+F"},
                  {u"!F5", u"F5"},           {u"", u"Alt+"},        {u"^_KeyS", u"Ctrl+_KeyS"}};
    // Only the first mark is translated. In "^_KeyS" the rest then begins with "_", so the "Key"
    // prefix is not recognised and stays in the label. An empty name still yields "Alt+".
    for (auto& l : labels)
        EXPECT_EQ(narrow(html::format_accesskey(tool::wchars(l.text))), narrow(tool::ustring(l.label)));
}

TEST_F(keyboard, keys_go_to_the_focus_then_the_document) {
    load("<div id=outer tabindex=0><div id=item></div></div><div id=off disabled><div id=inoff></div></div>");
    auto outer = attach(u"outer"), item = attach(u"item");
    tool::handle<recorder> doc_rec(new recorder(log, "doc"));
    w->doc()->attach_behavior(*w, doc_rec.get());

    // Nothing has the focus yet, so the key goes to the document itself.
    EXPECT_FALSE(key('Q'));
    EXPECT_TRUE(has("doc:k0:81"));
    log.clear();
    w->set_focus(at(u"outer"), 0, false);
    log.clear();
    outer->handles_keys = true;
    EXPECT_TRUE(key('Q', 0, 1));
    // A handled key still travels on: the document hears it after outer, though the call already
    // answers true.
    EXPECT_EQ(log, (std::vector<std::string>{"outer:k1:81", "doc:k1:81"}));

    // The enabled current item of the focus element gets it first.
    log.clear();
    w->current = at(u"item");
    // The key starts at item, inside the focus element, because the window now reports it as
    // current.
    key('Q');
    EXPECT_EQ(log.front(), "item:k0:81");

    // Control characters, a disabled view and a view without document: false.
    log.clear();
    // Refused although outer would handle it, so the answer comes from the character being a
    // control character. The 'q' further down, sent the same way to the same focus, is accepted.
    EXPECT_FALSE(w->on_key(2, 13, 0, html::int_undefined));
    w->set_enabled(false);
    EXPECT_FALSE(key('Q'));
    EXPECT_TRUE(log.empty());
    w->set_enabled(true);
    EXPECT_TRUE(w->on_key(2, 'q', 0, html::int_undefined));

    // A focus element that moved to another view is forgotten.
    tool::handle<key_window> other(new key_window());
    other->load_html(bytes_of("<body><p>x</p>"), "y.htm");
    // The handle keeps the element alive between its removal from one document and its insertion
    // into the other.
    tool::handle<element> moved(at(u"outer"));
    moved->parent_element()->remove_child(moved.get());
    other->doc()->append(moved.get(), other.get());
    // Assigned directly, without set_focus, which leaves this view holding an element of another
    // document. The next key must drop it, and nobody hears that key, not even the document.
    w->focus_element = moved.get();
    log.clear();
    EXPECT_FALSE(key('Q'));
    EXPECT_EQ(w->focus_element.ptr(), nullptr);
    EXPECT_TRUE(log.empty());
    // The fixture stops only its own window, so this one is stopped by hand.
    other->stop();
}

TEST_F(keyboard, default_and_cancel_buttons_tab_and_access_keys) {
    load("<div id=f tabindex=0></div><div id=ok role=default-button></div>"
         "<div id=save accesskey='!KeyS ^KeyS'></div><div id=off accesskey='!KeyD' disabled></div>"
         "<div id=plain accesskey='!KeyP'></div><div id=focusable accesskey='!KeyG' tabindex=0></div>");
    // Both recorders answer the click method; the other elements have none, so their access keys
    // fall back to focus or scrolling.
    auto ok = attach(u"ok"), save = attach(u"save");
    ok->clicks = save->clicks = true;

    EXPECT_FALSE(key(html::KEY_ESCAPE)); // no cancel button, no access key
    // Nothing has the focus, so both Enter keys go to the element with the default-button role and
    // click it, once each.
    EXPECT_TRUE(key(html::KEY_ENTER));
    EXPECT_TRUE(key(html::KEY_NUMPAD_ENTER));
    EXPECT_EQ(std::count(log.begin(), log.end(), "ok:click"), 2);

    log.clear();
    // The accesskey attribute lists two names separated by a space, "!KeyS" for the key alone and
    // "^KeyS" for Control with it; each leads to the same click.
    EXPECT_TRUE(key('S'));
    EXPECT_TRUE(key('S', html::ALT_CONTROL));
    EXPECT_EQ(std::count(log.begin(), log.end(), "save:click"), 2);
    EXPECT_FALSE(key('S', html::ALT_SHIFT)); // Shift alone names nothing
    EXPECT_FALSE(key('D'));                  // disabled
    // Unclicked: a focusable match takes the focus, another is scrolled to.
    // The behavior event offered first (0x92) goes through the real
    // dispatch, where the document's own reading of that code must not
    // swallow it.
    EXPECT_TRUE(key('G'));
    EXPECT_EQ(focus_id(), "focusable");
    EXPECT_EQ(w->scrolled, (std::vector<element*>{at(u"focusable")})); // the new focus is shown
    // Emptied so that the last entry below can only come from the 'P' key.
    w->scrolled.clear();
    EXPECT_TRUE(key('P'));
    EXPECT_NE(focus_id(), "plain");
    // This element has no tabindex and cannot take the focus, so its access key just brings it
    // into view.
    EXPECT_EQ(w->scrolled.back(), at(u"plain"));

    // Tab moves on, Shift+Tab back; with Control or Alt it stays.
    w->set_focus(at(u"f"), 0, false);
    // From f the next stop is focusable, since the elements between them have no tabindex.
    EXPECT_TRUE(key(html::KEY_TAB));
    EXPECT_EQ(focus_id(), "focusable");
    EXPECT_FALSE(key(html::KEY_TAB, html::ALT_CONTROL));
    EXPECT_FALSE(key(html::KEY_TAB, html::ALT_OPTION));
    EXPECT_EQ(focus_id(), "focusable");
    EXPECT_TRUE(key(html::KEY_TAB, html::ALT_SHIFT));
    EXPECT_EQ(focus_id(), "f");
}

// Behavior events delivered for real: the document reads the access key's
// code as its own scroll request, which must not swallow the key.
TEST_F(keyboard, an_access_key_focuses_its_element_in_a_whole_document) {
    // By default the window only records behavior events; with this set they reach the document
    // too, which is where the key could be swallowed.
    w->dispatch_behavior_events = true;
    load("<div id=first tabindex=0></div><div id=mail accesskey='KeyE' tabindex=0></div>");
    w->set_focus(at(u"first"), 0, false);
    // "KeyE" without a mark is the name for Alt with E, so the modifier is needed; E alone would
    // be looked up as "!KeyE".
    EXPECT_TRUE(key('E', html::ALT_OPTION));
    EXPECT_EQ(focus_id(), "mail");
}

TEST_F(keyboard, a_handled_alt_key_down_swallows_its_character) {
    load("<div id=f tabindex=0></div>");
    auto f = attach(u"f");
    w->set_focus(at(u"f"), 0, false);
    f->handles_keys = true;
    EXPECT_TRUE(key('F', html::ALT_OPTION));
    f->handles_keys = false;
    // The recorder no longer handles keys, so the true answer comes from the view, which remembers
    // that the key down before it was handled.
    EXPECT_TRUE(w->on_key(2, 'f', html::ALT_OPTION, html::int_undefined));
    EXPECT_FALSE(key('F', html::ALT_OPTION));
    // The second key down was not handled, and that resets the memory: this character is treated
    // as usual and refused.
    EXPECT_FALSE(w->on_key(2, 'f', html::ALT_OPTION, html::int_undefined));
}

TEST_F(keyboard, tab_order_and_wrapping) {
    // Positive indexes come first in ascending order, then 0, whatever the order in the page.
    // Elements with -1 or without an index are left out, so the cycle has three stops and the
    // fourth step returns to t1.
    load("<div id=box><div id=t3 tabindex=3></div><div id=t1 tabindex=1></div><div id=t0 tabindex=0></div>"
         "<div id=none></div><div id=neg tabindex=-1></div></div>");
    tool::handle<recorder> doc_rec(new recorder(log, "doc"));
    w->doc()->attach_behavior(*w, doc_rec.get());
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->set_focus_on(0), true);
        order.push_back(focus_id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"t1", "t3", "t0", "t1"}));
    // The recorder keeps only the latest cause. It is made of the command and a wrap flag, 0x8000:
    // forward is 0, which gives 0x8000, and backward is 1, which gives 0x8001.
    EXPECT_EQ(doc_rec->advance_cause, 0x8000u); // the last step wrapped
    EXPECT_TRUE(w->set_focus_on(1));
    EXPECT_EQ(focus_id(), "t0"); // back from the first wraps to the last
    EXPECT_EQ(doc_rec->advance_cause, 0x8001u);
    // Command 2 lands on the first element of the order and 9 on the last.
    w->set_focus_on(2);
    EXPECT_EQ(focus_id(), "t1");
    w->set_focus_on(9);
    EXPECT_EQ(focus_id(), "t0");

    // A container that navigates itself keeps the Tab key.
    doc_rec->keeps_tab = true;
    // The advance event is consumed, so the view does not move the focus, and both calls report
    // false.
    EXPECT_FALSE(w->set_focus_on(0));
    EXPECT_FALSE(key(html::KEY_TAB));
    EXPECT_EQ(focus_id(), "t0");
}

TEST_F(keyboard, focus_events_in_order_and_their_vetoes) {
    load("<div id=p><div id=a tabindex=0></div><div id=b tabindex=0><div id=child></div></div></div>"
         "<div id=c tabindex=0></div><div id=lbl for='#c'></div><div id=scope><div id=x tabindex=0></div>"
         "<div id=to for='[tabindex]' at='#scope'></div></div>");
    auto p = attach(u"p"), a = attach(u"a"), b = attach(u"b"), c = attach(u"c");
    w->set_focus(at(u"a"), 0, false);
    // Drops the entries of the first focus change, so that the list below holds one complete move
    // from a to b.
    log.clear();
    // The request comes first and travels up from the element that wants the focus, while nothing
    // has changed yet; the four other events follow only if nobody refuses.
    EXPECT_TRUE(w->set_focus(at(u"b"), 0, false));
    // focusout and focusin stop below the common parent p; blur and focus
    // travel the whole chain.
    EXPECT_EQ(log, (std::vector<std::string>{"b:request", "p:request", "a:focusout", "b:focusin", "a:blur", "p:blur",
                                             "b:focus", "p:focus"}));

    // A cancelled request changes nothing.
    log.clear();
    // The refusal comes at the request stage, before b has been told anything, so b simply stays
    // focused.
    c->cancel_request = true;
    w->set_focus(at(u"c"), 0, false);
    EXPECT_EQ(focus_id(), "b");
    c->cancel_request = false;

    // A focusout handler that moves the focus ends the request.
    b->move_on_focusout = at(u"a");
    // On its focusout, b sets the focus to a from inside this call. When control returns here, the
    // request for c is given up, since carrying on would overwrite the newer choice.
    w->set_focus(at(u"c"), 0, false);
    EXPECT_EQ(focus_id(), "a");

    // Redirection by the request, by "for" and by "for" with "at".
    c->redirect = at(u"b");
    w->set_focus(at(u"c"), 0, false);
    EXPECT_EQ(focus_id(), "b");
    EXPECT_TRUE(html::is_set(w->focus_redirected));
    // Must be taken back before the next step: the label leads to c, and a request for c would be
    // sent on to b.
    c->redirect = nullptr;
    w->set_focus(at(u"lbl"), 0, false);
    EXPECT_EQ(focus_id(), "c");
    // The selector in "for" is looked up below the element named by "at". That gives x, although a
    // is the first element with a tabindex in the document.
    w->set_focus(at(u"to"), 0, false);
    EXPECT_EQ(focus_id(), "x");

    // A child that cannot take the focus gives it to its focusable ancestor.
    w->set_focus(at(u"child"), 1, false);
    EXPECT_EQ(focus_id(), "b");
}

TEST_F(keyboard, activation_dialogs_popups_and_the_disabled_view) {
    load("<div id=a tabindex=0></div><div id=b tabindex=0></div><div id=ok role=default-button tabindex=0></div>");
    w->set_focus(at(u"b"), 0, false);
    ASSERT_EQ(w->scrolled, (std::vector<element*>{at(u"b")}));
    // Deactivation takes the focus away and keeps the element in saved_focus; activation reads it
    // from there.
    EXPECT_TRUE(w->on_focus(false));
    EXPECT_EQ(focus_id(), "");
    EXPECT_EQ(w->saved_focus.ptr(), at(u"b"));
    EXPECT_TRUE(w->on_focus(true));
    EXPECT_EQ(focus_id(), "b");
    EXPECT_EQ(w->scrolled.size(), 1u); // restored without scrolling again

    // A dialog without autofocus starts on its default button.
    w->on_focus(false);
    // Without this reset b would be restored, and the search for a default button would not be
    // reached.
    w->saved_focus.reset();
    w->kind = 2;
    w->on_focus(true);
    EXPECT_EQ(focus_id(), "ok");

    // Losing the focus closes the open popups.
    tool::handle<key_window> popup(new key_window());
    w->popup_windows.push(tool::handle<html::iwindow>(popup.get()));
    w->set_focus(nullptr, 0, false);
    // The window's override only counts, so the popup stays in the list and the test has to take
    // it out itself.
    EXPECT_EQ(w->popup_trees_closed, 1);
    w->popup_windows.clear();

    // A disabled view keeps the request and honours it when enabled again.
    w->set_enabled(false);
    // The answer is false because no focus moved, yet the wish is stored in saved_focus, where
    // enabling the view finds it.
    EXPECT_FALSE(w->set_focus(at(u"a"), 0, false));
    EXPECT_EQ(focus_id(), "");
    EXPECT_EQ(w->saved_focus.ptr(), at(u"a"));
    w->set_enabled(true);
    EXPECT_EQ(focus_id(), "a");
    popup->stop();
}

TEST_F(keyboard, focus_states_follow_the_focus) {
    load("<div id=p><div id=a tabindex=0></div><div id=b tabindex=0></div></div>");
    element *p = at(u"p"), *a = at(u"a"), *b = at(u"b");
    // Moving by navigation command gives the tab-focus state as well as focus. The owns-focus
    // state goes to the focused element and to its parents.
    w->set_focus_on(0);
    EXPECT_EQ(focus_id(), "a");
    EXPECT_TRUE(a->state & element::STATE_FOCUS);
    EXPECT_TRUE(a->state & element::STATE_TAB_FOCUS);
    EXPECT_TRUE(p->state & element::STATE_OWNS_FOCUS);
    EXPECT_TRUE(a->state & element::STATE_OWNS_FOCUS);

    a->state |= element::STATE_ACTIVE; // the main button is down on it
    // Leaving a clears its active state together with the focus states. Their common parent p goes
    // on owning the focus, because b is inside it too.
    w->set_focus(b, 1, false);
    EXPECT_EQ(a->state & (element::STATE_FOCUS | element::STATE_TAB_FOCUS | element::STATE_ACTIVE |
                          element::STATE_OWNS_FOCUS),
              0u);
    EXPECT_TRUE(b->state & element::STATE_FOCUS);
    EXPECT_FALSE(b->state & element::STATE_TAB_FOCUS); // a press focuses without tab-focus
    EXPECT_TRUE(p->state & element::STATE_OWNS_FOCUS);

    // A sinking focus event changes nothing.
    html::event_focus sinking(a, nullptr, 2 | html::SINKING, 2, 0);
    // The element is put in place directly, without any focus events, so its state is still off
    // and a wrong reaction to the sinking event would show.
    w->focus_element = a;
    a->on(*w, sinking);
    EXPECT_FALSE(a->state & element::STATE_FOCUS);
}

// The platform's order: active, then focused; blurred, then inactive.
TEST_F(keyboard, the_root_owns_the_focus_while_its_window_is_active) {
    load("<style>html:owns-focus #a { height: 20px }</style><div id=a tabindex=0></div>");
    element* root = w->doc();
    element* a = at(u"a");
    // The height tells whether the "html:owns-focus" rule applies: 20 when it matches, 10 when it
    // does not. Styles must be brought up to date and the page measured again before it is read.
    auto height = [&] {
        for (int i = 0; i < 8 && w->run_idle();) ++i; // the restyle waits for an idle pass
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        return a->border_box(*w).height();
    };
    EXPECT_EQ(height(), 10);
    // Set before on_activate, in the platform's order, so that the view finds the window active if
    // it asks.
    w->active = true;
    w->on_activate(1);
    EXPECT_TRUE(root->state & element::STATE_OWNS_FOCUS);
    EXPECT_EQ(height(), 20) << ":owns-focus on the root matches";

    w->set_focus(a, 0, false);
    // Dropping the focus clears the state from a, but must leave the root alone as long as the
    // window is active.
    w->set_focus(nullptr, 0, false);
    EXPECT_FALSE(a->state & element::STATE_OWNS_FOCUS);
    EXPECT_TRUE(root->state & element::STATE_OWNS_FOCUS) << "the window is still active";
    // Again the flag changes first; only now may the root lose the state.
    w->active = false;
    w->on_activate(0);
    EXPECT_FALSE(root->state & element::STATE_OWNS_FOCUS);
    EXPECT_EQ(height(), 10);
}

TEST_F(keyboard, disabled_and_read_only_notifications) {
    load("<div id=top><div id=mid><div id=leaf></div></div></div>");
    // The returned handles are dropped at once; the elements hold on to their attached behaviors.
    attach(u"top"), attach(u"mid"), attach(u"leaf");
    element* top = at(u"top");
    top->state_on(*w, element::STATE_READONLY);
    // Each descendant is told, from the top down, and the event's target stays the element whose
    // state changed, hence "top" in every entry. Code 27 is 0x1B.
    EXPECT_EQ(log, (std::vector<std::string>{"top:b27:top", "mid:b27:top", "leaf:b27:top"}));
    log.clear();
    tool::handle<key_window> own(new key_window());
    w->own_window = own.get();
    top->state_on(*w, element::STATE_DISABLED);
    EXPECT_TRUE(log.empty()); // after the current event
    EXPECT_FALSE(own->is_enabled()); // but its own window at once
    // Withdrawn before the idle work runs, because the window would be handed out for every
    // element asked about.
    w->own_window = nullptr;
    // Runs until the idle timer is disarmed, which delivers the postponed notifications; code 18
    // is 0x12.
    while (w->run_idle()) {}
    EXPECT_EQ(log, (std::vector<std::string>{"top:b18:top", "mid:b18:top", "leaf:b18:top"}));
    own->stop();
}

TEST_F(keyboard, editing_shortcuts) {
    load("<div id=p><div id=ed tabindex=0><div id=inner tabindex=0></div></div></div>");
    auto ed = attach(u"ed");
    ed->takes_commands = true;
    w->set_focus(at(u"ed"), 0, false);
    const unsigned C = html::ALT_CONTROL, S = html::ALT_SHIFT, A = html::ALT_OPTION, M = html::ALT_COMMAND;
    // An empty command means that the key makes none, as for Control with Alt and Z. Shift changes
    // the outcome for some keys only: with Delete it means cut even beside Control, while with
    // Backspace and Control it makes no difference.
    struct {
        int key;
        unsigned alts;
        const char* command;
    } cases[] = {{'Z', C, "edit:undo"},
                 {'Z', C | S, "edit:redo"},
                 {'Y', C, "edit:redo"},
                 {'Z', C | A, ""},
                 {'A', C, "edit:selectall"},
                 {'C', C, "edit:copy"},
                 {'X', C, "edit:cut"},
                 {'V', C, "edit:paste"},
                 {'V', C | S, "edit:paste-text"},
                 {'A', 0, ""},
                 {html::KEY_BACKSPACE, C | S, "edit:delete-word-prev"},
                 {html::KEY_BACKSPACE, A, "edit:delete-word-prev"},
                 {html::KEY_BACKSPACE, M, "edit:delete-line-start"},
                 {html::KEY_BACKSPACE, 0, "edit:delete-prev"},
                 {html::KEY_INSERT, S, "edit:paste"},
                 {html::KEY_INSERT, C, "edit:copy"},
                 {html::KEY_DELETE, S, "edit:cut"},
                 {html::KEY_DELETE, C | S, "edit:cut"},
                 {html::KEY_DELETE, C, "edit:delete-word-next"},
                 {html::KEY_DELETE, M, "edit:delete-line-end"},
                 {html::KEY_DELETE, 0, "edit:delete-next"}};
    for (auto& c : cases) {
        log.clear();
        key(c.key, c.alts);
        // The log also holds the key events ed hears, so only entries starting with "ed:edit:" are
        // compared.
        std::string want = *c.command ? std::string("ed:") + c.command : "";
        std::string got;
        for (auto& l : log)
            if (l.rfind("ed:edit:", 0) == 0) got = l;
        EXPECT_EQ(got, want) << c.key << " " << c.alts;
    }
    // Key ups and handled downs make none; a key aimed at a descendant makes
    // one, the target's own, not a second one here.
    auto commands = [&](int cmd) {
        log.clear();
        key('C', C, cmd);
        return std::count(log.begin(), log.end(), "ed:edit:copy");
    };
    EXPECT_EQ(commands(1), 0);
    ed->handles_keys = true;
    EXPECT_EQ(commands(0), 0);
    ed->handles_keys = false;
    // The focus is now inside ed. The command belongs to inner and bubbles up to ed, so exactly
    // one entry is expected; a second would mean ed had made its own.
    w->set_focus(at(u"inner"), 0, false);
    EXPECT_EQ(commands(0), 1);
}

TEST_F(keyboard, input_method_text_reaches_the_focus) {
    load("<div id=f tabindex=0></div>");
    auto f = attach(u"f");
    w->set_focus(at(u"f"), 0, false);
    log.clear();
    // With false as its first argument the text arrives as code 3, with true as code 4. As for
    // keys, the result is the handler's answer, and the key code logged is 0.
    EXPECT_FALSE(w->on_ime_chars(false, tool::wchars(u"ka"), 0, 2, 1));
    EXPECT_EQ(f->ime_text, "ka");
    EXPECT_EQ(f->ime_caret, 1);
    f->handles_keys = true;
    EXPECT_TRUE(w->on_ime_chars(true, tool::wchars(u"か"), 0, 0, html::int_undefined));
    EXPECT_EQ(log, (std::vector<std::string>{"f:k3:0", "f:k4:0"}));
}

// The figures: a key down to a focus element 20 deep, and Tab among 10,000
// focusable elements.
TEST_F(keyboard, figures) {
    std::string deep;
    // Nineteen plain divs around the focusable one make 20 levels, closed by the loop below.
    for (int i = 0; i < 20; ++i) deep += i == 19 ? "<div id=deep tabindex=0>" : "<div>";
    for (int i = 0; i < 20; ++i) deep += "</div>";
    load(deep);
    w->set_focus(at(u"deep"), 0, false);
    // Ends the test if the focus did not arrive, since the timing would then measure a different
    // path.
    ASSERT_EQ(focus_id(), "deep");
    const int keys = 2000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < keys; ++i) key('Q');
    // The average over 2000 key downs, which evens out the clock's resolution and single
    // interruptions.
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / keys;

    std::string many;
    for (int i = 0; i < 10000; ++i) many += "<div tabindex=0></div>";
    // Replaces the first page; the new elements have no ids, so the result is checked through
    // focus_element.
    load(many);
    const int tabs = 20;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < tabs; ++i) key(html::KEY_TAB);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / tabs;
    // The only check of the second half is that Tab found an element. The times are printed and
    // added to the test report, not compared with a limit, so a slow machine does not fail the
    // test.
    EXPECT_NE(w->focus_element.ptr(), nullptr);
    std::printf("key down 20 deep: %.1f us; Tab among 10000: %.2f ms\n", us, ms);
    RecordProperty("key_down_us", std::to_string(us));
    RecordProperty("tab_ms", std::to_string(ms));
}

} // namespace

} // namespace keyboard_test
