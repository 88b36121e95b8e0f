// Commands checked and run through the delivery walk, and attributes given as values.
#include <gtest/gtest.h>
#include "html/behaviors/ctl.h"
#include "html/dom/attribute_bag.h"
#include "gool/name.h"
#include "html/dom/document_commands.h"
#include "html/view/event.h"
#include "../fake_view.h"

using namespace html_test;

namespace {

// Answers commands as told, logging each code it sees.
struct commander : html::ctl {
    commander() { subscription = html::HANDLE_COMMAND; }
    bool on(html::view&, html::element*, html::event_command& e) override {
        // The way down is passed over, so a delivery is logged once, on the way up.
        if (e.is_sinking()) return false;
        const int code = e.event_code();
        seen.push_back(code);
        // Code 0 is the check and code 1 the run. A disabled command is marked by the flag in cmd
        // while the return value still says "handled", which keeps "disabled" apart from "nobody
        // knows this command".
        if (code == 0 && disabled) e.cmd |= html::DECLINED;
        if (code == 0) e.set_data(tool::value(7));
        return handles;
    }
    // When false, the codes are still logged but the walk goes on to the next candidate.
    bool handles = true, disabled = false;
    std::vector<int> seen;
};

// A view, a document and one target element whose behavior is the commander. Members are destroyed
// in reverse order, so the commander goes first and the view's handle last.
struct commands : ::testing::Test {
    tool::handle<fake_view> held = new fake_view(); // deliveries hold the view
    fake_view& v = *held;
    tool::handle<html::document> doc = new html::document();
    tool::handle<html::element> target = el(tag::DIV);
    tool::handle<commander> c = new commander();
    commands() {
        doc->pview(&v);
        v.root_doc = doc;
        doc->append(target.get(), nullptr);
        target->behavior = c.get();
    }
    // The behavior is taken off the target before the commander is destroyed; then view and
    // document, which point at each other, are parted.
    ~commands() override {
        target->behavior = nullptr;
        v.root_doc = nullptr;
        doc->pview(nullptr);
    }
};

} // namespace

TEST_F(commands, check_then_run) {
    EXPECT_TRUE(html::exec_command(v, nullptr, target.get(), u"edit:copy", tool::value()));
    // One call makes two deliveries: the check, then the run that the check allowed.
    EXPECT_EQ(c->seen, (std::vector<int>{0, 1}));
    html::command_state q = html::query_command(v, nullptr, target.get(), u"edit:copy", tool::value());
    EXPECT_TRUE(q.handled);
    EXPECT_EQ(q.value.get_int(), 7) << "the parameter as the handler left it";

    c->seen.clear();
    c->disabled = true;
    EXPECT_FALSE(html::exec_command(v, nullptr, target.get(), u"edit:copy", tool::value()));
    EXPECT_EQ(c->seen, (std::vector<int>{0})) << "a disabled command never runs";
    q = html::query_command(v, nullptr, target.get(), u"edit:copy", tool::value());
    EXPECT_TRUE(q.handled);
    // A declined check answers 2 in place of the handler's own 7, and still counts as handled.
    EXPECT_EQ(q.value.get_int(), 2);

    // The handler is still disabled here, so it sets both its flag and its data, but by returning
    // false it makes them count for nothing: the answer is unhandled and without a value.
    c->handles = false;
    q = html::query_command(v, nullptr, target.get(), u"edit:copy", tool::value());
    EXPECT_FALSE(q.handled);
    EXPECT_TRUE(q.value.is_undefined());
    EXPECT_FALSE(html::exec_command(v, nullptr, target.get(), u"edit:copy", tool::value()));
}

// A command sent to a container reaches the view's command target inside
// it first; one outside the container, or none, changes nothing.
TEST_F(commands, the_command_target_inside_the_target_has_it_first) {
    tool::handle<html::element> inner = el(tag::DIV), aside = el(tag::DIV);
    target->append(inner.get(), nullptr);
    doc->append(aside.get(), nullptr);
    // Each element has its own commander, so the logs tell who was asked.
    tool::handle<commander> ic = new commander(), ac = new commander();
    inner->behavior = ic.get();
    aside->behavior = ac.get();
    // The command is sent to the same target each time; what changes between the runs is the
    // view's command target and whether the inner commander takes it.
    auto run = [&] { return html::exec_command(v, nullptr, target.get(), u"edit:copy", tool::value()); };
    EXPECT_TRUE(run());
    EXPECT_TRUE(ic->seen.empty()) << "no command target: the walk goes up from the target";
    v.command_target = inner.get();
    c->seen.clear();
    EXPECT_TRUE(run());
    EXPECT_EQ(ic->seen, (std::vector<int>{0, 1}));
    EXPECT_TRUE(c->seen.empty()) << "taken inside: the target's walk does not run";
    // The inner commander now sees both codes without taking them, so its refusal must end neither
    // the check nor the run.
    ic->handles = false;
    ic->seen.clear();
    EXPECT_TRUE(run());
    EXPECT_EQ(ic->seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(c->seen, (std::vector<int>{0, 1})) << "not taken: the target's walk follows";
    v.command_target = aside.get();
    c->seen.clear();
    EXPECT_TRUE(run());
    EXPECT_TRUE(ac->seen.empty()) << "outside the target";
    // Commands bubble to an element's event owner; scrolling follows the tree.
    ASSERT_TRUE(inner->set_event_owner(aside.get()));
    html::event_command cmd(inner.get(), nullptr);
    html::event_scroll scroll(inner.get(), 0, 0, true, 1, 0);
    EXPECT_EQ(cmd.get_logical_parent(inner.get()), aside.get());
    EXPECT_EQ(scroll.get_logical_parent(inner.get()), target.get());
    // Without a command target, the owner is the one way left for the command to reach the element
    // outside. The inner commander still refuses, which lets the command leave the inner element
    // at all.
    v.command_target = nullptr;
    ac->seen.clear();
    EXPECT_TRUE(html::exec_command(v, nullptr, inner.get(), u"edit:copy", tool::value()));
    EXPECT_EQ(ac->seen, (std::vector<int>{0, 1})) << "the owner, not the parent";
    // The two commanders are destroyed before the elements, being declared after them, so they are
    // taken off first.
    inner->behavior = nullptr;
    aside->behavior = nullptr;
}

TEST(value_to_attribute_bag, names_pairs_and_maps) {
    html::attribute_bag bag;
    // A bare string is a name without a value: the attribute exists and reads as empty.
    EXPECT_TRUE(html::value_to_attribute_bag(tool::value(tool::ustring(u"checked")), bag));
    unsigned checked = gool::name::symbol("checked");
    ASSERT_TRUE(bag.exists(checked));
    EXPECT_EQ(bag.get(checked), tool::ustring());

    tool::array<tool::value> one;
    one.push(tool::value(tool::ustring(u"title")));
    // An array has to hold a name and a value. With the name alone it is refused, unlike the bare
    // string above, and the bag is left as it was.
    EXPECT_FALSE(html::value_to_attribute_bag(tool::value::make_array(one.items()), bag));
    EXPECT_FALSE(bag.exists(gool::name::symbol("title")));

    tool::array<tool::value> pair = one;
    pair.push(tool::value(tool::ustring(u"hello")));
    EXPECT_TRUE(html::value_to_attribute_bag(tool::value::make_array(pair.items()), bag));
    EXPECT_EQ(bag.get(gool::name::symbol("title")), tool::ustring(u"hello"));

    // A number names no attribute.
    EXPECT_FALSE(html::value_to_attribute_bag(tool::value(42), bag));
}

namespace {

// Logs the scroll events it receives: code and axis.
struct scroll_log : html::ctl {
    scroll_log() { subscription = html::HANDLE_SCROLL; }
    bool on(html::view&, html::element*, html::event_scroll& e) override {
        if (e.is_sinking()) return false;
        // Code 4 on the vertical axis is logged as "4v".
        seen.push_back(std::to_string(e.event_code()) + (e.vertical ? "v" : "h"));
        // Taking the event is what makes the document's key handler answer true below.
        return true;
    }
    std::vector<std::string> seen;
};

} // namespace

TEST_F(commands, keys_scroll_the_focus_element) {
    tool::handle<scroll_log> log = new scroll_log();
    // The log takes the commander's place, and the commander is put back at the end because the
    // log is a local and the element outlives it.
    target->behavior = log.get();
    v.focus_element = target.get();
    for (uint32_t key : {267u, 262u, 268u, 269u}) {
        // The second argument is the key's phase: 0 is a key-down and 1 a key-up.
        html::event_key k(doc.get(), 0, key);
        EXPECT_TRUE(doc->on(v, k)) << key;
    }
    // One entry for each key, in order: 267 gives 4v, 262 gives 2h, 268 gives 0v and 269 gives 1v.
    EXPECT_EQ(log->seen, (std::vector<std::string>{"4v", "2h", "0v", "1v"}));
    html::event_key other(doc.get(), 0, 65);
    EXPECT_FALSE(doc->on(v, other));
    html::event_key up(doc.get(), 1, 267);
    EXPECT_FALSE(doc->on(v, up)) << "key-downs only";

    // A child document converts no key.
    tool::handle<html::document> child(new html::document());
    target->append(child.get(), nullptr);
    html::event_key k(child.get(), 0, 267);
    EXPECT_FALSE(child->on(v, k));
    // Still the four entries from the loop: the other key, the key-up and the child's key sent
    // nothing.
    EXPECT_EQ(log->seen.size(), 4u);
    target->behavior = c.get();
}

TEST_F(commands, navigation_defaults) {
    // Sends the document a navigate event (127) carrying a map of url and target name. True means
    // the document dealt with it, false that it is left to others.
    auto navigate = [&](const char16_t* url, const char16_t* target_name) {
        tool::value data = tool::value::make_map();
        data.set_item("url", tool::value(tool::ustring(url)));
        data.set_item("target", tool::value(tool::ustring(target_name)));
        html::event_behavior e(nullptr, doc.get(), 127, 0);
        e.set_data(data);
        return doc->on(v, e);
    };
    tool::handle<html::element> named = el(tag::DIV);
    // The fragment "#part" is matched against this name attribute.
    named->atts.set(html::ATTR_NAME, u"part");
    doc->append(named.get(), nullptr);
    EXPECT_TRUE(navigate(u"#part", u"")) << "scrolled into view";
    EXPECT_FALSE(navigate(u"", u""));
    EXPECT_FALSE(navigate(u"#", u""));
    EXPECT_FALSE(navigate(u"page.htm", u"_blank"));
    // Covers the four calls above: the scroll into view and the three that were left alone.
    EXPECT_TRUE(v.fetched.empty()) << "no navigation";

    // A named frame gets the document.
    tool::handle<html::element> frame = el(tag::symbol(tool::chars("iframe"), true));
    frame->atts.set(html::ATTR_NAME, u"side");
    doc->append(frame.get(), nullptr);
    // Requests now stay in v.waiting unanswered, so that the test can look at them.
    v.delay_data = true;
    EXPECT_TRUE(navigate(u"file:///x/page.htm", u"side"));
    ASSERT_EQ(v.waiting.size(), 1u);
    // The request carries the frame as its element, which is how the answer finds its place.
    EXPECT_EQ(v.waiting[0]->element.ptr(), frame.get());

    // A hyperlink click becomes a navigate event with the resolved href.
    doc->url = "file:///x/index.htm";
    tool::handle<html::element> link = el(tag::A);
    link->atts.set(html::ATTR_HREF, u"next.htm");
    link->atts.set(gool::name::symbol("target"), u"side");
    doc->append(link.get(), nullptr);
    // The click (128) is turned into a navigate event with the link's own target, "side", so the
    // named frame above takes it and a second request waits.
    html::event_behavior click(link.get(), link.get(), 128, 0);
    EXPECT_TRUE(doc->on(v, click));
    ASSERT_EQ(v.waiting.size(), 2u);
    EXPECT_STREQ(v.waiting[1]->url.c_str(), "file:///x/next.htm");
    // One without an address goes nowhere (it would reload this document).
    link->atts.remove(html::ATTR_HREF);
    html::event_behavior bare(link.get(), link.get(), 128, 0);
    EXPECT_FALSE(doc->on(v, bare));
    EXPECT_EQ(v.waiting.size(), 2u);
}

namespace {

// Hears the document's broadcasts; refuses the close when told to.
struct unload_ear : html::ctl {
    unload_ear() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        // Both passes of a walk would be logged here, so the log {199, 200} below also shows that
        // a broadcast arrives once.
        codes.push_back(e.event_code());
        // The refusal travels in the flag; the return value stays false, so hearing the broadcast
        // is not the same as taking it.
        if (refuse && e.event_code() == 199) e.cmd |= html::DECLINED;
        return false;
    }
    std::vector<int> codes;
    bool refuse = false;
};

// A tooltip (or another popup) window that records its dismissal.
struct popup_window : fake_view {
    explicit popup_window(uint8_t type) { set_window_type(type); }
    // Records the call and closes nothing, so the window can still be examined afterwards.
    void dismiss() override { dismissed = true; }
    bool dismissed = false;
};

} // namespace

TEST_F(commands, close_and_unload_requests_are_broadcast_and_a_refusal_keeps_the_document) {
    tool::handle<unload_ear> ear = new unload_ear();
    target->behavior = ear.get();
    // The request 193 is broadcast as 199, which may be refused, and 198 as 200. False from the
    // document means that nobody objected.
    html::event_behavior close(doc.get(), doc.get(), 193, 0);
    EXPECT_FALSE(doc->on(v, close));
    html::event_behavior before(doc.get(), doc.get(), 198, 0);
    EXPECT_FALSE(doc->on(v, before));
    EXPECT_EQ(ear->codes, (std::vector<int>{199, 200}));

    ear->refuse = true;
    EXPECT_FALSE(v.ask_unload(doc.get(), 0)) << "the close is refused";
    html::event_behavior again(doc.get(), doc.get(), 193, 0);
    // After a refusal the document takes the request itself and copies the flag onto it, so the
    // sender can read the outcome from cmd.
    EXPECT_TRUE(doc->on(v, again));
    EXPECT_TRUE(again.cmd & html::DECLINED);
    // Only the document's own request is broadcast.
    ear->codes.clear();
    html::event_behavior other(target.get(), target.get(), 193, 0);
    EXPECT_FALSE(doc->on(v, other));
    EXPECT_TRUE(ear->codes.empty());
    // The ear is a local, so it is taken off the element before it is destroyed.
    target->behavior = c.get();
}

TEST_F(commands, focus_and_scroll_into_view_requests) {
    // The second element gets the focus. The first is the source, and without one the request is
    // not taken.
    html::event_behavior focus(target.get(), target.get(), 34, 0);
    EXPECT_TRUE(doc->on(v, focus));
    EXPECT_EQ(v.focus_element.ptr(), target.get());
    html::event_behavior no_source(nullptr, doc.get(), 34, 0);
    EXPECT_FALSE(doc->on(v, no_source));
    // The owner asks for it a turn after a menu choice closed the menus: the
    // focus left in the closed menu comes back; one the user put elsewhere
    // meanwhile (a press on the menu bar) stays there.
    tool::handle<html::element> menu = el(tag::MENU), item = el(tag::LI), bar = el(tag::DIV);
    doc->append(menu.get(), nullptr);
    menu->append(item.get(), nullptr);
    doc->append(bar.get(), nullptr);
    // The focus lies inside the source menu, so it moves to the target.
    v.focus_element = item;
    html::event_behavior after_choice(menu.get(), target.get(), 34, 0);
    EXPECT_TRUE(doc->on(v, after_choice));
    EXPECT_EQ(v.focus_element.ptr(), target.get());
    // The bar is outside the source menu. The request still answers true, as it was understood,
    // but the focus does not move.
    v.focus_element = bar;
    html::event_behavior after_press(menu.get(), target.get(), 34, 0);
    EXPECT_TRUE(doc->on(v, after_press));
    EXPECT_EQ(v.focus_element.ptr(), bar.get());

    // With the queue on, scrolling into view is put off: the request is stored with its element
    // instead of being done at once. It needs no source, unlike the focus request.
    v.use_queue = true;
    html::event_behavior scroll(nullptr, target.get(), 146, 0);
    EXPECT_TRUE(doc->on(v, scroll));
    const html::update_queue& q = v.queue;
    ASSERT_EQ(q.scroll_requests.size(), 1);
    EXPECT_EQ(q.scroll_requests[0].el.ptr(), target.get());
    v.use_queue = false;
}

TEST_F(commands, a_key_down_removes_the_tooltips_newest_first) {
    tool::handle<popup_window> tip = new popup_window(html::TOOLTIP_WINDOW);
    tool::handle<popup_window> menu = new popup_window(html::POPUP_WINDOW);
    // The tooltip is pushed first, so the menu is the newer window. A search from the newest has
    // to pass over the menu and go on to reach the tooltip.
    v.popup_windows.push(tip.get());
    v.popup_windows.push(menu.get());
    html::event_key up(doc.get(), 1, 65);
    doc->on(v, up);
    EXPECT_FALSE(tip->dismissed) << "key-ups leave them";
    html::event_key down(doc.get(), 0, 65);
    doc->on(v, down);
    EXPECT_TRUE(tip->dismissed);
    EXPECT_FALSE(menu->dismissed);
    // The dismissed tooltip is also gone from the view's list, which leaves the menu in first
    // place.
    ASSERT_EQ(v.popup_windows.size(), 1);
    EXPECT_EQ(v.popup_windows[0].get(), menu.get());
    // True while the window is still listed. This also empties the list before the two windows are
    // destroyed.
    EXPECT_TRUE(v.forget_window(menu.get()));
    EXPECT_FALSE(v.forget_window(menu.get()));
}
