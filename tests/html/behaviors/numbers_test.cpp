// Spin boxes ("number", "integer", "decimal") and sliders: stepping,
// clamping, validation and what they tell listeners.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>
#include "controls_fixture.h"
#include "gool/font.h"
#include "gool/name.h"
#include "html/behaviors/numeric.h"
#include "html/behaviors/slider.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/event.h"

namespace numbers_test {

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

constexpr int DOWN = 264, UP = 265, RIGHT = 262, PGDN = 267;
constexpr uint64_t INVALID = element::STATE_INVALID, EMPTY = element::STATE_EMPTY;

// The prefix keeps the stored type visible in comparisons, so "i:3" and a float 3 cannot pass for
// each other. Undefined is answered first, because the last branch labels whatever is neither int
// nor float as "s:".
std::string text_of(const tool::value& v) {
    if (v.is_undefined()) return "undefined";
    const char* kind = v.type() == tool::value::T_INT ? "i:" : v.type() == tool::value::T_FLOAT ? "f:" : "s:";
    return kind + std::string(tool::string(v.get(u"")).c_str());
}

// "code/reason" of the number and slider notices (0 click, 2 and 4 input);
// a code 3 handler may replace the proposed value.
struct notice_log : html::ctl {
    // The log only observes, apart from the replacement: on() returns false on every path, so the
    // event is never claimed here. The subscription limits it to behavior events.
    explicit notice_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // Events on their sinking pass are skipped, so a notice that passes the document on the
        // way down and again on the way up is counted once.
        if (e.is_sinking() || !(code == 0 || code == 2 || code == 3 || code == 4)) return false;
        // The proposal is overwritten inside the event itself, which is where the sender finds it
        // afterwards. While replace is undefined, its default, proposals pass unchanged.
        if (code == 3 && !replace.is_undefined()) e.data = replace;
        // Code 3 announces a change that has not happened yet, so it stays out of the log and the
        // expected lists hold outcomes only.
        if (code != 3) log.push_back(std::to_string(code) + "/" + std::to_string(e.reason()));
        return false;
    }
    // A reference to the fixture's seen, so the vector has to outlive the log.
    std::vector<std::string>& log;
    tool::value replace;
};

struct numbers : controls {
    // The base suite is set up first, then both families of behaviors are registered, once for the
    // suite, before a test loads markup that needs them.
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_numeric_edit();
        b::init_bars();
    }
    notice_log* notices = nullptr;
    std::vector<std::string> seen;
    // Each call starts a new document with a new log on it, so element, behavior and notices
    // pointers taken before the call belong to the previous document and must be fetched again.
    void load_one(const std::string& body, const std::string& css = "") {
        load(body, css);
        notices = new notice_log(seen);
        // The log sits on the document rather than on the field, so it hears notices that bubble
        // up from whichever element sent them. Clearing seen comes last, which drops anything
        // logged while loading.
        w->doc()->attach_behavior(*w, notices);
        seen.clear();
    }
    html::element* x() { return at(u"x"); }
    // The value starts out undefined, so a get_value that writes nothing shows up as "undefined"
    // in text_of.
    tool::value value() {
        tool::value v;
        x()->get_value(*w, v, 0);
        return v;
    }
    std::string caption_text() {
        element* c = b::numeric_ctl::caption(x());
        return c ? tool::string(c->get_text(*w)).c_str() : "-";
    }
    // Changes are posted, not sent at once, so events() has to run before the log is read. The
    // swap empties seen, and each call therefore returns only what arrived since the one before.
    std::vector<std::string> notices_now() {
        events(); // the fixture's own log is not asked here
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    void focus() { w->set_focus(x(), 0, false); }
    // Gives null when the attached behavior is of another kind, which is what the ASSERT_TRUE
    // checks on its result rely on.
    template <typename C> C* ctl() { return dynamic_cast<C*>(x()->behavior.get()); }
};

} // namespace

// --- spin boxes

TEST_F(numbers, spin_box_builds_caption_and_buttons_and_keeps_them) {
    load_one(R"(<input id=x type=integer min=-10 max=100 step=1>)");
    x()->set_value(*w, tool::value(5), 0);
    ASSERT_TRUE(ctl<b::integer_ctl>());
    // The order of the children matters to the other tests: the plus button is read at index 1 and
    // the minus button at index 2.
    ASSERT_EQ(x()->children.size(), 3u);
    element* cap = b::numeric_ctl::caption(x());
    ASSERT_TRUE(cap);
    // Both bounds, "-10" and "100", take three characters, hence a limit of 3. Without bounds, as
    // in the second load below, the attribute is "0".
    EXPECT_EQ(tool::string(cap->atts.get(gool::name::symbol("maxlength"))), tool::string("3"));
    auto* plus = static_cast<element*>(x()->children[1].get());
    EXPECT_EQ(tool::string(plus->atts.get(html::ATTR_CLASS)), tool::string("plus"));
    EXPECT_TRUE(plus->state & element::STATE_NO_FOCUS);
    EXPECT_EQ(caption_text(), "5");
    // Attached again (a style change): the same caption and its text stay.
    x()->set_value(*w, tool::value(7), 0);
    // Comparing the caption pointer as well as its text tells a kept caption from one that was
    // rebuilt with the same content. The value was moved from 5 to 7 first, so stale text would
    // show too.
    ctl<b::numeric_ctl>()->attach(*w, x());
    EXPECT_EQ(b::numeric_ctl::caption(x()), cap);
    EXPECT_EQ(caption_text(), "7");

    load_one(R"(<input id=x type=integer>)");
    EXPECT_EQ(x()->children.size(), 3u) << "no step: the buttons still";
    EXPECT_EQ(tool::string(b::numeric_ctl::caption(x())->atts.get(gool::name::symbol("maxlength"))), tool::string("0"));
}

// Spin boxes side by side, as in a form row: each one's up and down
// buttons lie inside its own field at the right edge, and a click on them
// through the view steps that field (the buttons once lay outside the field,
// under the next one, which took the clicks).
TEST_F(numbers, spin_buttons_lie_inside_their_field_and_clicks_step_it) {
    load_one("<div id=row><div class=box><input id=n type=number min=0 max=10 step=0.5 value=2.5></div>"
             "<div class=box><input id=i type=integer min=-10 max=100 step=5 value=20></div>"
             "<div class=box><input id=d type=decimal max=5 step=0.25 value=1></div></div>",
             "body { font: 14px 'DejaVu Sans' } #row { flow: horizontal; border-spacing: 12px }"
             " .box { width: 120px } input { display: inline-block; width: 110px; height: 24px }");
    struct row {
        const char16_t* id;
        double up, down;
    };
    // One click up and one down must return to the start: 2.5 to 3 and back, 20 to 25 and back, 1
    // to 1.25 and back. No result touches a bound, so clamping cannot hide a wrong step.
    for (const row& r : {row{u"n", 3.0, 2.5}, row{u"i", 25, 20}, row{u"d", 1.25, 1}}) {
        element* field = at(r.id);
        ASSERT_EQ(field->children.size(), 3u);
        // All boxes are taken in view coordinates, so they can be compared with each other and
        // their centres passed straight to click().
        const html::recti outer = field->border_box(*w, element::TO_VIEW);
        auto* plus = static_cast<element*>(field->children[1].get());
        auto* minus = static_cast<element*>(field->children[2].get());
        const html::recti up = plus->border_box(*w, element::TO_VIEW), down = minus->border_box(*w, element::TO_VIEW);
        // Inside this loop b is a rectangle and hides the namespace alias b.
        for (const html::recti& b : {up, down}) {
            EXPECT_FALSE(b.is_empty());
            EXPECT_GE(b.s.x, outer.s.x);
            EXPECT_LE(b.e.x, outer.e.x) << "inside the field's right edge";
            EXPECT_GE(b.s.y, outer.s.y);
            EXPECT_LE(b.e.y, outer.e.y);
            EXPECT_GE(b.e.x, outer.e.x - 2) << "at the field's right edge";
        }
        EXPECT_LE(up.e.y, down.s.y + 1) << "up over down";
        const auto centre = [](const html::recti& b) { return html::pointi((b.s.x + b.e.x) / 2, (b.s.y + b.e.y) / 2); };
        click(centre(up));
        events();
        // The same variable serves both reads. If the second read wrote nothing, the value after
        // the up click would remain and fail the comparison with r.down.
        tool::value v;
        field->get_value(*w, v, 0);
        EXPECT_DOUBLE_EQ(v.get_double(0), r.up) << tool::string(r.id).c_str();
        w->advance(1000); // no double click
        click(centre(down));
        events();
        field->get_value(*w, v, 0);
        EXPECT_DOUBLE_EQ(v.get_double(0), r.down) << tool::string(r.id).c_str();
    }
}

TEST_F(numbers, arrows_step_in_the_domain_of_each_kind) {
    // The expected type is part of each row. A number field gives an int once the result is whole:
    // 2 + 0.5 reads "f:2.5", one more press reads "i:3". The integer field drops the fraction of
    // 7.9 instead of rounding it, since 8 - 2 would give 6, not 5. At the ends of the 32-bit range
    // a step stays put and does not wrap round.
    struct row {
        const char* html;
        int key, presses;
        const char* after;
    } rows[] = {
        {R"(<input id=x type=number value=2.5 step=1>)", UP, 1, "f:3.5"},
        {R"(<input id=x type=number value=2 step=0.5>)", UP, 1, "f:2.5"},
        {R"(<input id=x type=number value=2 step=0.5>)", UP, 2, "i:3"},
        {R"(<input id=x type=integer value=7.9 step=2>)", DOWN, 1, "i:5"},
        {R"(<input id=x type=number max=10 value=9.5 step=1>)", UP, 1, "i:10"},
        {R"(<input id=x type=integer value=2147483647 step=1>)", UP, 1, "i:2147483647"},
        {R"(<input id=x type=integer value=-2147483648 step=1>)", DOWN, 1, "i:-2147483648"},
    };
    for (const row& r : rows) {
        load_one(r.html);
        focus();
        // The key counts as handled even when the value is already at its bound and cannot move.
        for (int i = 0; i < r.presses; ++i) EXPECT_TRUE(key(r.key)) << r.html;
        EXPECT_EQ(text_of(value()), r.after) << r.html;
    }
    load_one(R"(<input id=x type=decimal value=2 step=1>)");
    // A decimal field keeps the float type even for a whole number such as 2, unlike the number
    // kind above.
    EXPECT_EQ(ctl<b::numeric_ctl>()->current.type(), unsigned(tool::value::T_FLOAT));
    load_one(R"(<input id=x type=integer value=1e12>)");
    EXPECT_EQ(text_of(value()), "i:2147483647") << "held at the 32-bit bound";
}

TEST_F(numbers, a_change_posts_input_once_with_its_reason) {
    // 9.5 + 1 is 10.5, cut to the max of 10. That is still a change, so it is announced once; the
    // next press arrives at 10 again and stays silent.
    load_one(R"(<input id=x type=number max=10 value=9.5 step=1>)");
    focus();
    key(UP);
    EXPECT_EQ(notices_now(), strings({"4/1"}));
    key(UP);
    EXPECT_EQ(notices_now(), strings()) << "already at the max";
    EXPECT_EQ(caption_text(), "10");

    load_one(R"(<input id=x type=integer value=2147483647 step=1>)");
    focus();
    key(UP);
    EXPECT_EQ(notices_now(), strings()) << "saturated: nothing changed";

    // Buttons step with reason 2, the wheel with reason 0.
    load_one(R"(<input id=x type=number value=1 step=1>)", "#x { display: block; width: 200px; height: 20px }"
                                                          " #x > * { display: block; height: 10px }");
    focus();
    auto* plus = static_cast<element*>(x()->children[1].get());
    auto* minus = static_cast<element*>(x()->children[2].get());
    // The button presses are sent as behavior events, without going through the mouse, and each
    // send gets an event object of its own.
    html::event_behavior press(plus, plus, 1, 0);
    w->send_behavior_event(press);
    html::event_behavior press_minus(minus, minus, 1, 0);
    EXPECT_EQ(text_of(value()), "i:2");
    w->send_behavior_event(press_minus);
    EXPECT_EQ(text_of(value()), "i:1");
    html::event_behavior press_minus2(minus, minus, 1, 0);
    w->send_behavior_event(press_minus2);
    EXPECT_EQ(text_of(value()), "i:0");
    // The wheel event goes straight to the behavior; 120 is one notch and makes one step, from 0
    // to 1.
    html::event_mouse wheel(x(), 6, {5, 5}, 120);
    EXPECT_TRUE(x()->behavior->on(*w, x(), wheel));
    // Four changes give four notices in the order they happened: three from the buttons, one from
    // the wheel. They are not merged, as the slider's inputs are.
    EXPECT_EQ(notices_now(), strings({"4/2", "4/2", "4/2", "4/0"}));
}

TEST_F(numbers, bounds_clamp_max_first_then_min) {
    // The bounds are crossed, min 5 above max 3, so no value can satisfy both and the outcome
    // depends on how the clamps are applied. Up from 3 ends at 5, Up from 5 ends at 3.
    for (auto [start, up, after] : {std::tuple{"3", true, "i:5"}, std::tuple{"5", true, "i:3"}}) {
        load_one(std::string(R"(<input id=x type=number min=5 max=3 step=1 value=)") + start + ">");
        focus();
        key(up ? UP : DOWN);
        EXPECT_EQ(text_of(value()), after) << start;
    }
}

TEST_F(numbers, validation_drives_invalid_and_empty) {
    load_one(R"(<input id=x type=number step=1 max=5>)");
    EXPECT_TRUE(has(x(), EMPTY));
    EXPECT_FALSE(has(x(), INVALID));
    bool empty = false;
    // The flag starts as false, so a true can only come from the call.
    x()->behavior->is_empty(*w, x(), empty);
    EXPECT_TRUE(empty);
    element* cap = b::numeric_ctl::caption(x());
    // Writing to the caption directly goes round set_value, which is why validate() is called by
    // hand further down.
    cap->set_text(w.get(), u"abc");
    // 99 marks an untouched output. The call returns true even though the caption holds no number,
    // so a caller cannot tell from the return value whether a number was read.
    tool::value out(99);
    EXPECT_TRUE(x()->behavior->get_value(*w, x(), out));
    EXPECT_EQ(text_of(out), "i:99") << "no number in the caption: out untouched";
    ctl<b::numeric_ctl>()->validate(*w, x());
    EXPECT_TRUE(has(x(), INVALID));
    EXPECT_FALSE(has(x(), EMPTY));
    // A value over the max is flagged as invalid when set, whereas the arrows clamp theirs. No
    // validate() call follows here: set_value updates the state itself, in both directions.
    x()->set_value(*w, tool::value(7), 0);
    EXPECT_TRUE(has(x(), INVALID)) << "above max";
    x()->set_value(*w, tool::value(4), 0);
    EXPECT_FALSE(has(x(), INVALID));
    // Stepping from text that is no number starts from 0.
    cap->set_text(w.get(), u"abc");
    // The result is 0 + 1 = 1 and not 5, so the last good value, 4, is not used as a starting
    // point.
    focus();
    key(UP);
    EXPECT_EQ(text_of(value()), "i:1");
}

TEST_F(numbers, a_changing_handler_replaces_the_new_value) {
    load_one(R"(<input id=x type=number value=1 step=1>)");
    // The key proposes 2, the handler puts 42 in its place, and the field takes that. The notice
    // that follows still carries the reason of the key press.
    notices->replace = tool::value(42);
    focus();
    key(UP);
    EXPECT_EQ(caption_text(), "42");
    EXPECT_EQ(notices_now(), strings({"4/1"}));
}

TEST_F(numbers, without_a_numeric_step_the_value_steps_by_one) {
    // A step that is no number behaves like a missing one: 1 + 1 from the key + 1 from the wheel
    // gives 3.
    for (const char* markup : {R"(<input id=x type=number value=1 step=abc>)", R"(<input id=x type=number value=1>)"}) {
        load_one(markup);
        EXPECT_EQ(x()->children.size(), 3u) << markup;
        focus();
        EXPECT_TRUE(key(UP)) << markup;
        html::event_mouse wheel(x(), 6, {5, 5}, 120);
        EXPECT_TRUE(x()->behavior->on(*w, x(), wheel)) << markup;
        EXPECT_EQ(text_of(value()), "i:3") << markup;
    }
}

TEST_F(numbers, auto_width_counts_digits_of_the_caption_font) {
    // Without a max there are no digits to count, and the width is a fixed 64.
    load_one(R"(<input id=x type=number>)");
    int out = -1;
    EXPECT_TRUE(x()->behavior->get_auto_width(*w, x(), out));
    EXPECT_EQ(out, 64);
    // The 1000 has four digits and the expected width has room for five. The 6 in the sum is the
    // caption's two side margins of 3px, with padding set to zero so nothing else adds to it.
    load_one(R"(<input id=x type=number max=1000>)", "#x > caption { margin: 0 3px; padding: 0 }");
    element* cap = b::numeric_ctl::caption(x());
    gool::font* f = w->get_font(cap->get_style(*w));
    // The digit width is rounded before it is multiplied: at 7.6 a digit counts as 8, so five take
    // 40, not 38. Without a font the width is 0.
    const int digit = int((f ? f->ch_width() : 0) + 0.5f);
    auto* minus = static_cast<element*>(x()->children[2].get());
    // Only one button's width enters the sum, plus its horizontal extra; a negative content width
    // counts as 0.
    const int buttons = std::max(0, minus->max_content_width(*w)) + minus->outer_int_x_extra(*w);
    x()->behavior->get_auto_width(*w, x(), out);
    EXPECT_EQ(out, 5 * digit + 6 + buttons);
}

// --- sliders

TEST_F(numbers, slider_makes_its_knob_and_range) {
    load_one(R"(<input id=x type=hslider>)");
    auto* s = ctl<b::slider_ctl>();
    ASSERT_TRUE(s);
    element* k = s->knob(x());
    ASSERT_TRUE(k);
    EXPECT_EQ(k->tag, unsigned(html::tag::BUTTON));
    EXPECT_EQ(tool::string(k->atts.get(html::ATTR_CLASS)), tool::string("slider"));
    EXPECT_EQ(text_of(value()), "i:0");
    tool::value r;
    // Called with no arguments, the method reads the property. Neither bound is in the markup, so
    // this is the default of 100.
    s->on_x_method_call(*w, x(), "max", nullptr, 0, r);
    EXPECT_EQ(text_of(r), "i:100");

    // With min given alone, the range runs from 0 to 10 and the slider is inverted: the 10 from
    // the markup is read back as max.
    load_one(R"(<input id=x type=hslider min=10>)");
    s = ctl<b::slider_ctl>();
    EXPECT_TRUE(s->inverted);
    s->on_x_method_call(*w, x(), "max", nullptr, 0, r);
    EXPECT_EQ(text_of(r), "i:10");
    s->on_x_method_call(*w, x(), "min", nullptr, 0, r);
    EXPECT_EQ(text_of(r), "i:0");
}

TEST_F(numbers, slider_values_snap_to_the_step) {
    // With min=3 and step=5 the stops are counted from min: 3, 8, 13, 18. So 9 goes to 8 and 11
    // goes to 13. The max can be reached although it is not a stop: 21 ends at 20.
    struct row {
        const char* attrs;
        double set;
        const char* after;
    } rows[] = {
        {"min=3 max=20 step=5", 9, "i:8"},        {"min=3 max=20 step=5", 11, "i:13"},
        {"min=3 max=20 step=5", 21, "i:20"},      {"min=0.1 max=1 step=0.25", 0.3, "f:0.25"},
        {"min=0 max=100", 1e12, "i:100"},
    };
    for (const row& r : rows) {
        load_one(std::string("<input id=x type=hslider ") + r.attrs + ">");
        x()->set_value(*w, tool::value(r.set), 0);
        EXPECT_EQ(text_of(value()), r.after) << r.attrs << " " << r.set;
    }
    // A value read as an integer is held at the 32-bit bound.
    load_one("<input id=x type=hslider min=0 max=300000000000>");
    // The max of 300000000000 leaves 1e11 within the range, so the cut to 2147483647 comes from
    // the integer limit and not from the slider's own bounds.
    x()->set_value(*w, tool::value(1e11), 0);
    EXPECT_EQ(text_of(value()), "i:2147483647");
}

TEST_F(numbers, slider_position_follows_the_value) {
    // A value of 25 in 0 to 100 is a quarter of the 200px height. A vertical slider counts from
    // the bottom, so the position is 200 - 50 = 150px from the top; inverted, it is 50px. The raw
    // number is in thousandths of a pixel, hence 150000 and 50000.
    for (auto [inv, px] : {std::pair{"", 150000}, std::pair{" inverted", 50000}}) {
        load_one(std::string("<input id=x type=vslider value=25") + inv + ">",
                 "#x { display: block; width: 20px; height: 200px; padding: 0; border: none; margin: 0 }");
        // The layout has to be measured first, because the position is worked out from the
        // element's height.
        w->doc()->measure(*w, w->client_size);
        ctl<b::slider_ctl>()->on_size_changed(*w, x());
        tool::value pos;
        EXPECT_TRUE(x()->own_vars().get(gool::name::symbol("slider-position"), pos));
        EXPECT_EQ(pos.raw(), px) << inv;
        EXPECT_EQ(pos.units(), unsigned(tool::value::PPX));
    }
}

TEST_F(numbers, slider_mouse_keys_and_wheel) {
    // The track is 100px wide for a range of 100, with no border, padding or margin, so an x
    // coordinate equals the value expected there.
    load_one(R"(<input id=x type=hslider max=100 value=0><span id=out></span>)",
             "#x { display: block; width: 100px; height: 20px; padding: 0; border: none; margin: 0 }"
             " #x > button { display: block; width: 10px; height: 20px; margin: 0; padding: 0 }");
    // The buddy is named only after loading, so attach() runs again with the attribute in place.
    // The span then shows the slider's value, checked as "70" below.
    x()->set_attr(gool::name::symbol("buddy"), u"out", w.get());
    ctl<b::slider_ctl>()->attach(*w, x());
    w->doc()->measure(*w, w->client_size);
    // A press on the track jumps and drags; the release clicks.
    // The press as the track gets it (the knob's own box depends on the sheet).
    html::event_mouse down(x(), 4, {50, 10}, 1);
    EXPECT_TRUE(x()->behavior->on(*w, x(), down));
    // The press went to the behavior directly and not through the view, so the pressed state is
    // set by hand before the moves, which do go through the view.
    x()->state |= element::STATE_PRESSED;
    EXPECT_EQ(text_of(value()), "i:50");
    // The x of 52 differs from the current 50 on purpose: a jump would show as 52.
    html::event_mouse on_knob(ctl<b::slider_ctl>()->knob(x()), 4, {52, 10}, 1);
    EXPECT_TRUE(x()->behavior->on(*w, x(), on_knob));
    EXPECT_EQ(text_of(value()), "i:50") << "a press on the knob does not jump";
    // The value follows the pointer's place on the track. Counting the distance from the last
    // press, 70 - 52 = 18, would give 68.
    move({70, 10}, 1);
    EXPECT_EQ(text_of(value()), "i:70");
    release({70, 10});
    // The value changed twice, to 50 and then to 70, before events() ran, yet one input notice
    // comes out, followed by the click of the release.
    EXPECT_EQ(notices_now(), strings({"2/0", "0/0"})) << "the inputs of one turn merge";
    EXPECT_EQ(tool::string(at(u"out")->get_text(*w)), tool::string("70"));
    // focus() was not called in this test: the press moved the focus to the slider, and the key
    // presses below depend on that.
    EXPECT_EQ(focus_id(), "x");
    // Keys post click with reason 1; right-to-left keys and the wheel.
    key(RIGHT);
    EXPECT_EQ(text_of(value()), "i:71");
    EXPECT_EQ(notices_now(), strings({"2/1", "0/1"}));
    EXPECT_FALSE(key(UP)) << "horizontal: Up is not handled";
    // The slider takes 360, three notches, for one step from 71 to 72, while a spin box steps on a
    // single notch of 120.
    html::event_mouse wheel(x(), 6, {5, 5}, 360);
    EXPECT_TRUE(x()->behavior->on(*w, x(), wheel));
    EXPECT_EQ(text_of(value()), "i:72") << "three notches: one step";
}

TEST_F(numbers, slider_pages_ranges_and_script_properties) {
    load_one(R"(<input id=x type=hslider min=0 max=60 step=1 value=0>)");
    focus();
    // Page Down raises the value of this horizontal slider, from 0 to 10.
    key(PGDN);
    EXPECT_EQ(text_of(value()), "i:10");
    auto* s = ctl<b::slider_ctl>();
    // Only the two bounds are passed. The step=1 from the markup does not survive the call.
    tool::value args[2] = {tool::value(0), tool::value(50)}, r;
    EXPECT_TRUE(s->on_x_method_call(*w, x(), "sliderRange", args, 2, r));
    s->on_x_method_call(*w, x(), "step", nullptr, 0, r);
    EXPECT_EQ(text_of(r), "i:0") << "the step is unset";
    // An unset step is held as a non-finite number, while script reads it as 0. Code that uses the
    // field has to test it with isfinite first.
    EXPECT_FALSE(std::isfinite(s->step));

    // The vertical slider mirrors the horizontal one: Up steps it, and Right is left unhandled.
    load_one(R"(<input id=x type=vslider value=5>)");
    focus();
    key(UP);
    EXPECT_EQ(text_of(value()), "i:6");
    EXPECT_FALSE(key(RIGHT));

    // Right-to-left direction is turned into inversion, both as an attribute on the element and as
    // the behavior's flag.
    load_one(R"(<input id=x type=hslider dir=rtl>)");
    EXPECT_TRUE(x()->atts.exists(gool::name::symbol("inverted")));
    EXPECT_TRUE(ctl<b::slider_ctl>()->inverted);
}

// Loose upper bounds only (shared, loaded machines): a step (3 sent, caption
// set, validated, 4 posted) and a drag move to the repainted knob, on a
// sanitized build.
TEST_F(numbers, timings) {
    load_one(R"(<input id=x type=integer step=1 value=0>)");
    focus();
    // Loading and focusing are done before the clock starts, so only the key presses are timed.
    // The final value of 200 proves that all 200 steps took effect.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) key(UP);
    const double step_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 200;
    EXPECT_EQ(text_of(value()), "i:200");

    load_one(R"(<input id=x type=hslider>)", "#x { display: block; width: 200px; height: 20px }");
    w->doc()->measure(*w, w->client_size);
    html::event_mouse down(x(), 4, {0, 10}, 1);
    x()->behavior->on(*w, x(), down);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        // Each move goes one pixel further along the 200px track, so the pointer is at a new place
        // every time.
        move({i % 200, 10}, 1);
        ctl<b::slider_ctl>()->draw_background(*w, x(), nullptr, {0, 0});
    }
    const double move_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 200;
    printf("spin box step %.1f us, slider drag move %.1f us\n", step_us, move_us);
    // The limits are in microseconds for one operation, so 100000 allows a tenth of a second each;
    // the printed figures show the actual cost.
    EXPECT_LT(step_us, 100000);
    EXPECT_LT(move_us, 100000);
}

} // namespace numbers_test
