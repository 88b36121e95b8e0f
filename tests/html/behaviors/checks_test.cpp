// Check boxes, toggles, radios and switches: their states, values and groups.
#include <chrono>
#include <cstdio>
#include "controls_fixture.h"
#include "html/behaviors/checks.h"

using namespace html_test;
using html::element;

namespace {

// Drives check boxes, radios, switches and toggles in small loaded documents and reads the outcome
// back. Each test calls load() first, because the behaviors come from the style sheet passed there
// and not from the tag names. State is then changed through set_value, a click method call or
// mouse input, and read through the state bits and get_value. Posted events reach the log when
// events() runs the idle pass; that call also empties the log, so each comparison covers what came
// since the last one.
constexpr uint64_t CHECKED = element::STATE_CHECKED, UNCHECKED = element::STATE_UNCHECKED;
// The mixed state has no bit of its own here: it shares the one behind :empty, which is why a
// mixed box matches that selector.
constexpr uint64_t MIXED = element::STATE_EMPTY;

// "checked", "unchecked", "mixed" or "none".
std::string state_of(const element* el) {
    // Mixed is tested first, so an element that also carried one of the other two bits would still
    // read as mixed.
    if (el->state & MIXED) return "mixed";
    if (el->state & CHECKED) return "checked";
    if (el->state & UNCHECKED) return "unchecked";
    return "none";
}

std::string value_of(html::view& v, element* el) {
    tool::value out;
    el->get_value(v, out, 0);
    // Undefined and null are named before the conversion to text, so the tests can tell them
    // apart.
    if (out.is_undefined()) return "undefined";
    if (out.is_null()) return "null";
    return tool::string(out.get(u"")).c_str();
}

const char* css = "i { behavior: check } .r { behavior: radio } .s { behavior: switch }";

TEST_F(controls, the_checked_attribute_decides_the_first_state) {
    // The same attribute text is read differently by kind: checked=false gives a plain box the
    // unchecked bit, but leaves a radio or a mixed box with no bit at all. checked=null means
    // mixed only beside the mixed attribute (m2); without it the box is checked (c4).
    load("<i id=c1 checked=false></i><i id=c2 checked=' true '></i><i id=c3 checked=''></i><i id=c5></i>"
         "<i id=m1 mixed checked=false></i><i id=m4 mixed checked=true></i><i id=m2 mixed checked=null></i>"
         "<i id=m3 mixed checked=undefined></i><i id=c4 checked=null></i>"
         "<b id=r1 class=r checked=no></b><b id=r2 class=r checked=off></b><b id=r3 class=r checked=false></b>"
         "<b id=r4 class=r checked></b><b id=r5 class=r checked=yes></b><b id=r6 class=r></b>",
         css);
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"c1", "unchecked"}, {u"c2", "checked"}, {u"c3", "checked"}, {u"c5", "none"},
        {u"m1", "none"},      {u"m4", "checked"}, {u"m2", "mixed"},   {u"m3", "mixed"},
        {u"c4", "checked"},   {u"r1", "none"},
        {u"r2", "none"},      {u"r3", "none"},    {u"r4", "checked"}, {u"r5", "checked"}, {u"r6", "none"},
    };
    for (auto& [id, state] : cases) EXPECT_EQ(state_of(at(id)), state) << tool::string(tool::wchars(id)).c_str();
}

// Boxes have no children, so they match :empty by their children alone until
// their behavior answers on attaching: then only a mixed box does.
TEST_F(controls, only_a_mixed_box_matches_empty) {
    // The i:empty and b:empty rules outweigh the fixture's [id] rule, so a change of display shows
    // that the selector matched. The paragraph has no such rule and supplies the block value to
    // compare with.
    load("<i id=two></i><i id=three mixed></i><b id=r class=r></b><p id=p></p>",
         std::string(css) + " i:empty, b:empty { display: inline-block }");
    auto display = [&](const char16_t* id) { return at(id)->get_style(*w)->display; };
    const auto block = display(u"p");
    EXPECT_EQ(display(u"two"), block);
    // The mixed attribute alone allows the third state without entering it; the null value set
    // below does that.
    EXPECT_EQ(display(u"three"), block);
    EXPECT_EQ(display(u"r"), block);
    at(u"three")->set_value(*w, tool::value::make_null(), 0);
    EXPECT_NE(display(u"three"), block);
}

TEST_F(controls, clicks_cycle_two_and_three_states_with_their_values) {
    load("<i id=two checked></i><i id=three mixed></i><i id=named mixed value=yes></i>", css);
    element* two = at(u"two");
    html::method_params click(html::method_params::CLICK_METHOD);
    for (int i = 0; i < 2; ++i) {
        two->call_behavior_method(*w, click);
        EXPECT_FALSE(two->state & MIXED);
    }
    EXPECT_EQ(state_of(two), "checked");
    EXPECT_EQ(value_of(*w, two), "true");
    // Two clicks give two pairs, code 2 before code 0, both with reason 1. No code 1 appears, as
    // no mouse press took place.
    EXPECT_EQ(events(), (strings{"2/1@two", "0/1@two", "2/1@two", "0/1@two"}));

    for (const char16_t* id : {u"three", u"named"}) {
        element* e = at(id);
        e->set_value(*w, tool::value::make_null(), 0); // three-state: null is mixed
        std::vector<std::string> seen;
        for (int i = 0; i < 3; ++i) {
            // The value is read before the click, so the list holds the values of three successive
            // states and then the state after the third click, which is mixed again.
            seen.push_back(value_of(*w, e));
            e->call_behavior_method(*w, click);
        }
        seen.push_back(state_of(e));
        // Without a value attribute the box answers true and false; with value=yes it answers yes
        // when checked and undefined when unchecked.
        if (id[0] == 't') EXPECT_EQ(seen, (strings{"null", "true", "false", "mixed"}));
        else EXPECT_EQ(seen, (strings{"null", "yes", "undefined", "mixed"}));
    }
    EXPECT_TRUE(at(u"three")->get_state() & MIXED) << "selectors see the mixed state as :empty";
}

TEST_F(controls, radio_groups_by_name_scope_behavior_and_tag) {
    load("<form id=f1><b id=a1 class=r name=a></b><b id=a2 class=r name=a></b><b id=s1 class=s name=a></b></form>"
         "<form id=f2><b id=b1 class=r name=a></b></form>"
         "<div id=p><b id=u1 class=r></b><u id=u2 class=r></u><b id=u3 class=r></b></div>",
         css);
    auto check = [&](const char16_t* id) { at(id)->set_value(*w, tool::value(true), 0); };
    check(u"a1");
    check(u"b1");
    check(u"s1");
    EXPECT_EQ(state_of(at(u"a1")), "checked") << "a switch of the same name is no member";
    EXPECT_EQ(state_of(at(u"b1")), "checked") << "another form is another group";
    // Checking a2 clears a1, which shares its form, name and behavior, and leaves the switch s1
    // alone.
    check(u"a2");
    EXPECT_EQ(state_of(at(u"a1")), "unchecked");
    EXPECT_EQ(state_of(at(u"s1")), "checked");
    check(u"u1");
    check(u"u2");
    EXPECT_EQ(state_of(at(u"u1")), "checked") << "unnamed radios of other tags are independent";
    // u3 has the tag and parent of u1, so it clears u1, while u2 with its other tag keeps its
    // check.
    check(u"u3");
    EXPECT_EQ(state_of(at(u"u1")), "unchecked");
    EXPECT_EQ(state_of(at(u"u2")), "checked");
    EXPECT_EQ(value_of(*w, at(u"u1")), "undefined");
}

TEST_F(controls, a_switch_turns_on_at_the_press) {
    // The switch is pinned to the corner at 40 by 20, so the point (5, 5) used below falls inside
    // it.
    load("<b id=sw class=s></b>", ".s { position: absolute; left: 0; top: 0; width: 40px; height: 20px }" +
                                      std::string(css));
    element* sw = at(u"sw");
    move({5, 5});
    press({5, 5});
    EXPECT_EQ(state_of(sw), "checked");
    EXPECT_EQ(events(), (strings{"1/0@sw", "2/0@sw"}));
    release({5, 5});
    // The press events were taken out by the previous call, so this list shows the release alone.
    EXPECT_EQ(events(), (strings{"0/1@sw"}));
    click({5, 5});
    EXPECT_EQ(state_of(sw), "checked") << "a click never turns it off";
}

TEST_F(controls, a_toggle_takes_its_values_from_its_options) {
    load("<toggle id=t><option>off</option><option>on</option></toggle><toggle id=bare></toggle>"
         "<toggle id=init value=on><option>off</option><option>on</option></toggle>",
         "toggle { behavior: toggle }");
    element* t = at(u"t");
    t->set_value(*w, tool::value(u"on"), 0);
    EXPECT_EQ(state_of(t), "checked");
    EXPECT_EQ(value_of(*w, t), "on");
    // False matches neither option text, yet the toggle becomes unchecked and its value reads as
    // the first option, off.
    t->set_value(*w, tool::value(false), 0); // no option: the check box rules
    EXPECT_EQ(state_of(t), "unchecked");
    EXPECT_EQ(value_of(*w, t), "off");
    EXPECT_EQ(state_of(at(u"init")), "checked");
    int width = 0;
    // The behavior is asked directly for its width, and a toggle without options answers 150.
    EXPECT_TRUE(at(u"bare")->behavior->get_auto_width(*w, at(u"bare"), width));
    EXPECT_EQ(width, 150);
}

// Figures: checking one radio among 1,000 of a form.
TEST_F(controls, timing_of_checking_a_radio_among_a_thousand) {
    std::string body = "<form id=f>";
    for (int i = 0; i < 1000; ++i) body += "<b id=r" + std::to_string(i) + " class=r name=g></b>";
    load(body + "</form>", css);
    using clock = std::chrono::steady_clock;
    const int n = 200;
    auto t0 = clock::now();
    // The target alternates, so every call moves the check to another radio. The last index, 199,
    // is odd and leaves r1 checked.
    for (int i = 0; i < n; ++i) at(i % 2 ? u"r1" : u"r998")->set_value(*w, tool::value(true), 0);
    // The average includes the lookup by id. It is printed and not compared with a limit, so a
    // slow machine does not fail the test.
    const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / n;
    std::printf("[ figures  ] %.1f us to check one radio among 1000 in a form\n", us);
    EXPECT_EQ(state_of(at(u"r998")), "unchecked");
    EXPECT_EQ(state_of(at(u"r1")), "checked");
}

} // namespace
