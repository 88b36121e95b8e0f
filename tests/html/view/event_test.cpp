// Event objects, the event name table and subscriptions.
#include <gtest/gtest.h>
#include "html/dom/parse_helpers.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/fake_view.h"
#include "html/view/event.h"
#include "html/view/event_table.h"

namespace event_test {

using namespace html;

namespace {

// Goes through a C string, so text after an embedded zero character would be lost; the names
// compared here hold none.
std::string narrow(const tool::ustring& s) { return tool::string(s.chars()).c_str(); }

// Returns the filled subscription by value, so a test can still set fields such as marked on its
// own copy.
subscription parsed(const char16_t* name) {
    subscription s;
    s.parse(tool::wchars(name));
    return s;
}

} // namespace

// A full name is built from the event's present fields: "~" when cmd carries SINKING, the type
// name, then a dot and the namespace if one is set. The events are changed in place between
// checks, so a name kept from construction would fail here.
TEST(event_objects, full_names) {
    event_mouse down(nullptr, 4, {}, 1);
    EXPECT_EQ(narrow(down.event_full_name()), "mousedown");
    // Or-ing keeps code 4 beneath the flag, so only the prefix changes. Assigning SINKING alone
    // would lose the event type.
    down.cmd |= SINKING;
    EXPECT_EQ(narrow(down.event_full_name()), "~mousedown");

    // Here the flag comes in through the constructor along with the code, and the name lookup has
    // to look past it to find 0x16.
    event_behavior click(nullptr, nullptr, 0x16 | SINKING, 0);
    click.ns = u"menu";
    EXPECT_EQ(narrow(click.event_full_name()), "~click.menu");

    // Built without a code, a command reads as "exec:"; code 0 turns the prefix into "check:".
    event_command cmd(nullptr, nullptr);
    cmd.name = u"copy";
    EXPECT_EQ(narrow(cmd.event_type_name()), "exec:copy");
    cmd.cmd = 0;
    EXPECT_EQ(narrow(cmd.event_type_name()), "check:copy");
    cmd.cmd = 2;
    // A code with neither prefix gives an empty string, and "copy" is dropped with it.
    EXPECT_EQ(narrow(cmd.event_type_name()), "");
}

// The name is cut at its first dot, and later dots stay in the namespace: "change.a.b" gives code
// 0x17 and "a.b". Nothing before the dot gives code 0. A type that is not in the table becomes
// 0xF0, and of these rows only that one keeps its text in the name field.
TEST(event_objects, behavior_events_from_names) {
    static const struct { const char16_t* name; int code; const char* ns; const char* custom; } cases[] = {
        {u"", 0, "", ""},
        {u".ns", 0, "ns", ""},
        {u"change.a.b", 0x17, "a.b", ""},
        {u"my-event", 0xF0, "", "my-event"},
    };
    for (const auto& c : cases) {
        event_behavior e{tool::wchars(c.name)};
        EXPECT_EQ(e.cmd, c.code) << narrow(tool::ustring(c.name));
        EXPECT_EQ(narrow(e.ns), c.ns);
        EXPECT_EQ(narrow(e.name), c.custom);
    }
}

TEST(event_objects, results_copies_buttons_and_bubbling) {
    event_exchange x(nullptr, 3);
    EXPECT_TRUE(x.result().get_bool());
    // A false result also raises DECLINED in cmd, while event_code_and_flags masks that bit out,
    // so code comparing events does not see an answered event as a different one.
    x.set_result(tool::value(false));
    EXPECT_TRUE(x.cmd & DECLINED);
    EXPECT_FALSE(x.result().get_bool());
    EXPECT_EQ(x.event_code_and_flags() & DECLINED, 0);

    tool::handle<element> a(new element(0)), b(new element(0));
    event_focus f(a, b, 2, 1, 0);
    EXPECT_EQ(f.related_target(), b.get());
    tool::handle<event> copy = f.clone();
    // A clone keeps the target but not the related element; whoever needs both ends of a focus
    // change must read them from the original.
    EXPECT_EQ(copy->related_target(), nullptr);
    EXPECT_EQ(copy->target.get(), a.get());

    EXPECT_EQ(event_mouse(nullptr, 2, {}, 0).get_button(), 0u);
    // The button number is the position of the set bit counted from one: mask 4 is bit 2, hence 3.
    // An empty mask gives 0.
    EXPECT_EQ(event_mouse(nullptr, 4, {}, 4).get_button(), 3u);
    // For a wheel event the last argument holds the travel instead of a button mask. -240 cut to
    // 16 bits is 65296; read back with its sign it is -240 again, and 120 units make one step, so
    // the delta is -2.0. Without the sign extension it would be a large positive number.
    event_mouse wheel(nullptr, 6, {}, uint32_t(uint16_t(-240)));
    EXPECT_EQ(wheel.get_button(), UNDEFINED_BUTTON);
    EXPECT_EQ(wheel.wheel_delta(), -2.0);

    for (int code : {0x1E, 0x1F}) EXPECT_FALSE(event_behavior(nullptr, nullptr, code, 0).bubbles());
    EXPECT_TRUE(event_behavior(nullptr, nullptr, 0x17, 0).bubbles());
    // Code 0x1E does not bubble by itself, as the loop above checks; an explicit set_bubbles wins
    // over that default.
    event_behavior forced(nullptr, nullptr, 0x1E, 0);
    forced.set_bubbles(true);
    EXPECT_TRUE(forced.bubbles());
    EXPECT_FALSE(event_scroll(nullptr, 0xD, 0, true, 4, 0).bubbles());
}

TEST(event_table, names_and_type_names) {
    for (const char16_t* n : {u"click", u"Click", u"CLICK"}) {
        const event_def* d = get_event_def(tool::wchars(n));
        // An assertion that ends the test, because the pointer is read on the next lines and an
        // unknown name yields null.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->group, HANDLE_BEHAVIOR_EVENT);
        EXPECT_EQ(d->code, 0x16u);
    }
    EXPECT_EQ(get_event_def(tool::wchars(u"domcontentloaded"))->code, 0xC3u);
    EXPECT_FALSE(known_element_event_name(tool::wchars(u"nonesuch")));

    EXPECT_EQ(narrow(event_mouse(nullptr, 6, {}, 0).event_type_name()), "wheel");
    EXPECT_EQ(narrow(event_behavior(nullptr, nullptr, 0xC2, 0).event_type_name()), "close");
    // Animation events share one code, and the reason selects the name: 1 stands for the start.
    EXPECT_EQ(narrow(event_behavior(nullptr, nullptr, ANIMATION, 1).event_type_name()), "animationstart");
    for (int code : {0x9, 0xA, 0xB}) EXPECT_EQ(narrow(event_mouse(nullptr, code, {}, 0).event_type_name()), "");
}

TEST(subscriptions, parse) {
    // Either prefix asks for the sinking phase and is removed before the name is looked up, so
    // code and group come out equal.
    subscription tilde = parsed(u"~click"), caret = parsed(u"^click");
    EXPECT_TRUE(tilde.capture && caret.capture);
    EXPECT_EQ(tilde.code, caret.code);
    EXPECT_EQ(tilde.group, caret.group);

    // With no type before the dot, group and code stay undefined. Such a subscription matches no
    // event here; it serves as a removal pattern further down.
    subscription ns_only = parsed(u".ns");
    EXPECT_EQ(ns_only.group, UNDEFINED_CODE);
    EXPECT_EQ(ns_only.code, UNDEFINED_CODE);
    EXPECT_EQ(narrow(ns_only.ns), "ns");
    EXPECT_FALSE(ns_only.match(event_mouse(nullptr, 4, {}, 1)));

    // The colon decides: with it the text is a command, here with an empty name; without it "exec"
    // is an unknown event name and becomes a custom behavior event.
    subscription exec = parsed(u"exec:");
    EXPECT_EQ(exec.group, HANDLE_COMMAND);
    EXPECT_EQ(exec.code, 1u);
    EXPECT_EQ(narrow(exec.command_name), "");
    subscription custom = parsed(u"exec");
    EXPECT_EQ(custom.group, HANDLE_BEHAVIOR_EVENT);
    EXPECT_EQ(custom.code, 0xF0u);
}

TEST(subscriptions, match_events) {
    // One name can cover several codes: "input" takes 0x2, 0x4, 0x6 and 0xD but not 0x5, and
    // "click" takes a mouse code as well as behavior codes. For animations the reason decides, 1
    // matching the start and 0 the end.
    static const struct { const char16_t* sub; unsigned group; int code; uint64_t reason; bool hit; } cases[] = {
        {u"input", HANDLE_BEHAVIOR_EVENT, 0x5, 0, false},
        {u"input", HANDLE_BEHAVIOR_EVENT, 0x2, 0, true},
        {u"input", HANDLE_BEHAVIOR_EVENT, 0x4, 0, true},
        {u"input", HANDLE_BEHAVIOR_EVENT, 0x6, 0, true},
        {u"input", HANDLE_BEHAVIOR_EVENT, 0xD, 0, true},
        {u"click", HANDLE_MOUSE, 0xFF, 0, true},
        {u"click", HANDLE_MOUSE, 0x4, 0, false},
        {u"click", HANDLE_BEHAVIOR_EVENT, 0x0, 0, true},
        {u"click", HANDLE_BEHAVIOR_EVENT, 0xB, 0, true},
        {u"click", HANDLE_BEHAVIOR_EVENT, 0x16, 0, true},
        {u"click", HANDLE_BEHAVIOR_EVENT, 0x80, 0, true},
        {u"animationstart", HANDLE_BEHAVIOR_EVENT, ANIMATION, 0, false},
        {u"animationstart", HANDLE_BEHAVIOR_EVENT, ANIMATION, 1, true},
        {u"animationend", HANDLE_BEHAVIOR_EVENT, ANIMATION, 0, true},
    };
    for (const auto& c : cases) {
        subscription s = parsed(c.sub);
        // The group selects which event class is built; the reason is used for behavior events
        // alone.
        bool hit = c.group == HANDLE_MOUSE ? s.match(event_mouse(nullptr, c.code, {}, 0))
                                           : s.match(event_behavior(nullptr, nullptr, c.code, c.reason));
        EXPECT_EQ(hit, c.hit) << narrow(tool::ustring(c.sub)) << " " << c.code;
    }

    event_behavior handled(nullptr, nullptr, 0x17, 0);
    handled.set_handled();
    EXPECT_FALSE(parsed(u"change").match(handled));
    // The flag is added so that the phase fits "~change"; the refusal then comes from the handled
    // mark.
    handled.cmd |= SINKING;
    EXPECT_FALSE(parsed(u"~change").match(handled));
    // A plain subscription hears the bubbling phase and a "~" one the sinking phase, so neither is
    // called twice for one event.
    EXPECT_FALSE(parsed(u"change").match(event_behavior(nullptr, nullptr, 0x17 | SINKING, 0)));
    EXPECT_TRUE(parsed(u"~change").match(event_behavior(nullptr, nullptr, 0x17 | SINKING, 0)));

    // Custom events share code 0xF0, so the names themselves are compared, and with case, unlike
    // the names in the table.
    event_behavior mine(tool::wchars(u"Mine"));
    EXPECT_TRUE(parsed(u"Mine").match(mine));
    EXPECT_FALSE(parsed(u"mine").match(mine));
    EXPECT_FALSE(parsed(u"Other").match(mine));
}

// An event without a namespace reaches every listener in the table. Otherwise each item of the
// event's namespace must be among the listener's, in whatever order: "a.b" fits "b.a.c", but not
// "a", which lacks b.
TEST(subscriptions, namespaces) {
    event_behavior plain(nullptr, nullptr, 0x17, 0);
    event_behavior ab(tool::wchars(u"change.a.b"));
    static const struct { const char16_t* sub; bool plain_hit, ab_hit; } cases[] = {
        {u"change", true, false},     // an event with a namespace never reaches a listener without one
        {u"change.b.a.c", true, true},
        {u"change.a", true, false},
        {u"change..a.b.", true, true}, // empty items are skipped
    };
    for (const auto& c : cases) {
        subscription s = parsed(c.sub);
        EXPECT_EQ(s.match(plain), c.plain_hit) << narrow(tool::ustring(c.sub));
        EXPECT_EQ(s.match(ab), c.ab_hit) << narrow(tool::ustring(c.sub));
    }
}

// Here a subscription is matched against another one. The object is the registered subscription
// and the argument the pattern; parts left out of the pattern do not restrict it, so ".menu" finds
// each event type with that item.
TEST(subscriptions, removal_patterns) {
    subscription pattern = parsed(u".menu");
    EXPECT_TRUE(parsed(u"click.menu").match(pattern));
    EXPECT_TRUE(parsed(u"keydown.x.menu").match(pattern));
    EXPECT_FALSE(parsed(u"click").match(pattern));
    EXPECT_FALSE(parsed(u"click.other").match(pattern));

    EXPECT_TRUE(parsed(u"click").match(parsed(u"click")));
    EXPECT_FALSE(parsed(u"click").match(parsed(u"change")));
    EXPECT_TRUE(parsed(u"click.menu").match(parsed(u"click")));
    subscription marked = parsed(u"click");
    // Equal text is not enough: a pattern marked 1 passes over an unmarked subscription.
    marked.marked = 1;
    EXPECT_FALSE(parsed(u"click").match(marked));
}

// With a selector, the search starts at the target and climbs through the parents to the first
// element that fits, going no higher than the root. From c, ".x" passes c and b and stops at a.
TEST(subscriptions, handler_element_by_selector) {
    auto d = html_test::parse("<div id=a class=x><div id=b><span id=c></span></div></div>");
    tool::handle<html_test::fake_view> v(new html_test::fake_view());
    element* c = d->find_by_id(tool::wchars(u"c"), true, false);
    element* b = d->find_by_id(tool::wchars(u"b"), true, false);
    event_behavior e(c, c, 0x17, 0);
    subscription s;
    s.parse(u"change");
    tool::handle<element> handler;
    EXPECT_TRUE(e.match(*v, s, handler));
    EXPECT_EQ(handler.get(), c) << "no selector: the target";

    struct {
        const char16_t* selector;
        element* root;
        const char16_t* expect; // id, or null for no match
    } cases[] = {
        {u".x", nullptr, u"a"},
        {u"span", nullptr, u"c"},
        {u"#a", b, nullptr}, // not beyond the root
        {u"#b", b, u"b"},    // the root included
        {u"p", nullptr, nullptr},
    };
    for (const auto& k : cases) {
        s.selector = k.selector;
        // Cleared for each row, so that an element found for the previous row cannot pass as this
        // row's answer.
        handler = nullptr;
        EXPECT_EQ(e.match(*v, s, handler, k.root), k.expect != nullptr);
        if (k.expect) {
            EXPECT_EQ(handler.get(), d->find_by_id(tool::wchars(k.expect), true, false));
        }
    }
    subscription other;
    other.parse(u"click");
    EXPECT_FALSE(e.match(*v, other, handler)) << "a subscription for another event";
    // The subscription still names "change", so the refusal comes from the missing target: there
    // is no chain to climb.
    event_behavior untargeted(nullptr, nullptr, 0x17, 0);
    s.selector = u".x";
    EXPECT_FALSE(untargeted.match(*v, s, handler));
}

} // namespace event_test
