// Clickable, button and label through the view's real mouse and key input.
#include <chrono>
#include <cstdio>
#include "controls_fixture.h"
#include "html/behaviors/buttons.h"
#include "html/dom/tag.h"

using namespace html_test;
using html::element;

namespace {

constexpr uint64_t HOVER = element::STATE_HOVER, ACTIVE = element::STATE_ACTIVE, PRESSED = element::STATE_PRESSED;
constexpr int SPACE = 32, ENTER = 257, RIGHT = 262, LEFT = 263;

// The button starts at (10, 10) with the span in its top left corner. So (20, 20) hits the span,
// (50, 20) the button alone, and (150, 150) or (221, 221) neither.
struct buttons : controls {
    element* b = nullptr;
    void SetUp() override {
        load("<button id=b><span id=s>x</span></button><div id=out></div>",
             // The label's lines at the top: the positioned span moves with them.
             "#b { behavior: button; position: absolute; left: 10px; top: 10px; width: 80px; height: 30px;"
             " content-vertical-align: top }"
             "#s { behavior: clickable; position: absolute; left: 5px; top: 5px; width: 10px; height: 10px }"
             "#out { position: absolute; left: 200px; top: 200px; width: 50px; height: 50px }");
        b = at(u"b");
    }
};

TEST_F(buttons, a_held_press_follows_the_pointer_out_and_back_and_clicks_inside) {
    move({50, 20});
    press({50, 20});
    EXPECT_EQ(focus_id(), "b");
    // events() empties the log as it reads it. The later check for "0/1@b" alone therefore also
    // shows that coming back over the button sent no second press. The leading number is 1 for a
    // press and 0 for a click.
    EXPECT_EQ(events(), (strings{"1/0@b"}));
    move({52, 22}, 1);
    move({150, 150}, 1); // asks for a drag first
    move({160, 150}, 1);
    EXPECT_FALSE(b->state & (HOVER | ACTIVE | PRESSED));
    move({60, 20}, 1);
    EXPECT_TRUE(has(b, HOVER | ACTIVE | PRESSED)) << "back over the button the press goes on";
    release({60, 20});
    EXPECT_EQ(events(), (strings{"0/1@b"})) << "one press, then the click";
    EXPECT_FALSE(b->state & PRESSED);
}

TEST_F(buttons, leaving_clears_the_press_and_a_release_outside_clicks_nothing) {
    move({50, 20});
    press({50, 20});
    // Drops the press from the log, so the empty list below speaks for the moves and the release.
    events();
    move({220, 220}, 1);
    move({221, 221}, 1);
    EXPECT_FALSE(b->state & PRESSED);
    release({221, 221});
    EXPECT_EQ(events(), strings{});
    EXPECT_FALSE(b->state & PRESSED);
    // A button entered with the main button held elsewhere is not pressed.
    move({221, 221});
    press({221, 221});
    move({50, 20}, 1);
    EXPECT_FALSE(b->state & PRESSED);
    release({50, 20});
    EXPECT_EQ(events(), strings{});
}

TEST_F(buttons, the_click_of_a_clickable_inside_is_the_buttons) {
    click({20, 20});
    // The span's press is sent at once, the button's posted; the span took
    // the release, and its click bubbles up handled by the button.
    EXPECT_EQ(events(), (strings{"1/0@s", "1/0@b", "!0/0@s"}));
    html::method_params m(html::method_params::CLICK_METHOD);
    // A click asked for by method needs no press first, so a single event is logged. It lacks the
    // "!" that marks the span's click above as handled.
    b->call_behavior_method(*w, m);
    EXPECT_EQ(events(), (strings{"0/1@b"})) << "the button's own click is not handled";
}

TEST_F(buttons, keys_press_and_click_the_focused_button) {
    w->set_focus(b, 0, false);
    key(SPACE);
    // The button has to remember which key pressed it: releasing Enter while Space is down neither
    // clicks nor clears the pressed state.
    key_up(ENTER);
    EXPECT_EQ(events(), (strings{"1/1@b"})) << "Space presses; Enter's release is another key";
    EXPECT_TRUE(b->state & PRESSED);
    key_up(SPACE);
    EXPECT_EQ(events(), (strings{"0/1@b"}));
    // With one of these modifiers held, Space gives neither a press nor a click.
    for (unsigned alts : {html::ALT_SHIFT, html::ALT_CONTROL, html::ALT_COMMAND}) {
        key(SPACE, alts);
        key_up(SPACE, alts);
        EXPECT_EQ(events(), strings{}) << alts;
    }
    key(ENTER);
    key_up(ENTER);
    EXPECT_EQ(events(), (strings{"1/1@b", "0/1@b"}));
}

TEST_F(controls, arrows_step_the_focus_among_the_buttons_of_a_parent) {
    load("<div id=row><button id=a>a</button><div id=x tabindex=0></div><div id=off disabled>"
         "<button id=inoff tabindex=0>i</button></div><button id=c>c</button></div><div id=d tabindex=0></div>",
         "button { behavior: button }");
    // The stops within #row are a, x and c. x counts through its tabindex although it is no
    // button, inoff is skipped because its parent is disabled, and d lies outside the row, so
    // stepping right from c wraps to a.
    w->set_focus(at(u"a"), 0, false);
    key(RIGHT);
    EXPECT_EQ(focus_id(), "x");
    w->set_focus(at(u"c"), 0, false);
    key(RIGHT);
    EXPECT_EQ(focus_id(), "a") << "wraps to the first";
    key(LEFT);
    EXPECT_EQ(focus_id(), "c") << "and back to the last, past the disabled subtree";
}

TEST_F(controls, an_empty_input_button_shows_its_value) {
    load("<input id=ok type=button value=OK><input id=empty type=button value=''>"
         "<button id=kids value=OK>k</button>",
         "input, button { behavior: button }");
    element* ok = at(u"ok");
    // The value attribute is turned into a text child. An empty value makes none, and a button
    // with content of its own keeps just that, as the two last checks show.
    ASSERT_EQ(ok->children.size(), 1);
    element* t = static_cast<element*>(ok->children[0].get());
    EXPECT_EQ(t->tag_id(), unsigned(html::tag::TEXT));
    EXPECT_EQ(tool::string(t->get_node_text()), tool::string("OK"));
    EXPECT_EQ(at(u"empty")->children.size(), 0);
    EXPECT_EQ(at(u"kids")->children.size(), 1);
}

TEST_F(controls, a_clickable_presses_without_taking_the_focus) {
    load("<div id=c tabindex=0><div id=p></div></div><div id=other tabindex=0></div>",
         "#c { behavior: clickable; position: absolute; left: 0; top: 0; width: 100px; height: 50px }"
         "#p { position: absolute; left: 60px; top: 0; width: 40px; height: 40px }");
    element* c = at(u"c");
    // The focus starts on another element, so that a press which took it would show.
    w->set_focus(at(u"other"), 0, false);
    move({10, 10});
    EXPECT_FALSE(press({10, 10})) << "the press is left to others";
    EXPECT_EQ(focus_id(), "other");
    EXPECT_EQ(events(), (strings{"1/0@c"}));
    // Time moves by the test's call, not by waiting. The tick repeats the press event while the
    // button is still down.
    w->advance(420); // the held button ticks once
    EXPECT_EQ(events(), (strings{"1/0@c"}));
    release({10, 10});
    EXPECT_EQ(events(), (strings{"0/0@c"}));

    // A press inside a popup the clickable owns is not its own.
    at(u"p")->state |= element::STATE_POPUP;
    // #p covers x from 60 to 100 inside the clickable, so this point hits the popup and the event
    // still passes through the clickable.
    move({70, 10});
    press({70, 10});
    release({70, 10});
    EXPECT_EQ(events(), strings{});

    c->a11y_do_default_action(*w); // the activation request 146
    EXPECT_EQ(events(), (strings{"0/2@c"}));
}

TEST_F(controls, a_label_finds_its_control_and_clicks_it) {
    load("<label id=l>text <input id=box type=checkbox></label><label id=outer><label id=inner>x</label></label>"
         "<label id=lf for=t>to t</label><div id=t tabindex=0></div>",
         "input[type=checkbox] { behavior: check } label { behavior: label }"
         "#l { position: absolute; left: 0; top: 0; width: 100px; height: 20px }"
         "#lf { position: absolute; left: 0; top: 50px; width: 100px; height: 20px }");
    // A control is found among the label's descendants or through its for attribute. A nested
    // label does not count as one, so the outer label has none.
    EXPECT_EQ(html::behavior::label::control_of(at(u"l")), at(u"box"));
    EXPECT_EQ(html::behavior::label::control_of(at(u"outer")), nullptr);
    EXPECT_EQ(html::behavior::label::control_of(at(u"lf")), at(u"t"));

    click({60, 10}); // on the label, beside its box
    EXPECT_TRUE(at(u"box")->state & element::STATE_CHECKED);
    // Code 2 comes before the click, and both name the box although the pointer was on the label.
    EXPECT_EQ(events(), (strings{"2/1@box", "0/1@box"}));
    click({5, 55}); // a control that takes no click gets the focus
    EXPECT_EQ(focus_id(), "t");
}

// Figures: one click through the button (down, up, "click" delivered).
TEST_F(buttons, timing_of_a_click) {
    using clock = std::chrono::steady_clock;
    move({50, 20});
    const int n = 2000;
    auto t0 = clock::now();
    for (int i = 0; i < n; ++i) {
        press({50, 20});
        release({50, 20});
        // Reading the log in each round keeps it from growing over the 2000 clicks; its cost is
        // part of the figure.
        events();
    }
    const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / n;
    std::printf("[ figures  ] %.1f us per click routed through a button\n", us);
    // The time is printed but not checked, as it depends on the machine.
    SUCCEED();
}

} // namespace
