// Date and time inputs: captions in the language's layout, stepping with
// carries, the date's popup calendar and the values, on a pinned day
// (2025-06-15 12:00 UTC).
#include <string>
#include "controls_fixture.h"
#include "html/behaviors/calendar.h"
#include "html/behaviors/date_inputs.h"
#include "html/behaviors/masked_edit.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"
#include "../view/popup_host.h"
#include "tool/zone_scope.h"

namespace date_inputs_test {

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

constexpr int ESC = 256, ENTER = 257, TAB = 258, RIGHT = 262, DOWN = 264, UP = 265, HOME = 268, END = 269;

tool::date_time pinned_now() { return tool::date_time(2025, 6, 15, 12, 0, 0); }

std::string s(const tool::ustring& u) { return tool::string(u).c_str(); }

// Counts the "change" reports (code 6) that reach the document.
struct change_counter : html::ctl {
    explicit change_counter(int& n) : n(n) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        if (!e.is_sinking() && e.event_code() == 6) ++n;
        return false;
    }
    int& n;
};

struct inputs : controls {
    tool::date_time (*saved)() = b::utc_clock;
    // Popups open in recording windows, as on a desktop.
    inputs() { w = new html_test::popup_window(); }
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_masked_edit();
        b::init_datetime();
    }
    void SetUp() override { b::utc_clock = &pinned_now; }
    void TearDown() override {
        b::utc_clock = saved;
        controls::TearDown();
    }
    void load_input(const std::string& type, const std::string& attrs, const std::string& lang = "en-US") {
        // The field and its caption have a size (the fonts here have none):
        // the popup opens below them, clear of the button.
        load("<div lang=" + lang + "><input #x type=" + type + " timezone=utc " + attrs +
                 "><button #next>next</button></div>",
             "#x { height: 20px } #x > caption { height: 20px; width: 90px }");
        w->set_focus(x(), 0, false);
        events();
    }
    element* x() { return at(u"x"); }
    element* caption() { return b::find_caption(x()); }
    b::masked_edit_ctl* mask() { return dynamic_cast<b::masked_edit_ctl*>(caption()->behavior.get()); }
    b::date_ctl* date() { return dynamic_cast<b::date_ctl*>(x()->behavior.get()); }
    b::time_ctl* time() { return dynamic_cast<b::time_ctl*>(x()->behavior.get()); }
    std::string text() { return caption() ? s(caption()->get_text(*w)) : "-"; }
    void select(int group) { mask()->set_current_group(*w, caption(), group); }
    element* popup() { return html::find_first(w.get(), x(), tool::wchars(u"popup"), false, false); }
    bool popup_shown() { return popup() && has(popup(), element::STATE_POPUP); }
    element* calendar() { return popup() ? html::find_first(w.get(), popup(), tool::wchars(u"widget"), false, false) : nullptr; }
    // The button's own behaviors hear the press as the shell delivers it.
    bool press_button(element* button) {
        html::event_behavior e(button, button, b::BUTTON_PRESS, 0);
        return w->send_behavior_event(e);
    }
    html::pointi center(element* el) {
        const html::recti r = el->border_box(*w, element::TO_VIEW);
        return {(r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2};
    }
    // What a desktop window does between two inputs: the posted events are
    // delivered, and its paint lays out again what a restyle left unlaid
    // (hit tests read that layout).
    void settle() {
        events();
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    }
    std::string value_text() {
        tool::value v;
        x()->get_value(*w, v, 0);
        if (v.is_undefined()) return "undefined";
        return s(v.get(u""));
    }
};

TEST_F(inputs, date_groups_follow_the_language) {
    struct row {
        const char* lang;
        const char* shown;
    } rows[] = {{"en-US", "05/07/2024"}, {"de", "07.05.2024"}, {"ja", "2024/05/07"}};
    for (const row& r : rows) {
        load_input("date", "value=2024-05-07", r.lang);
        ASSERT_TRUE(date()) << r.lang;
        EXPECT_EQ(text(), r.shown) << r.lang;
        EXPECT_FALSE(has(x(), element::STATE_INVALID));
        EXPECT_TRUE(has(caption(), element::STATE_NO_FOCUS)) << "the caption is out of the tab order";
    }
    load_input("date", "value=today");
    EXPECT_EQ(text(), "06/15/2025");
    tool::value v;
    x()->get_value(*w, v, 0);
    EXPECT_EQ(v.to_utc_date_time().fields().day, 15);

    load_input("date", "value=2024-05");
    EXPECT_EQ(text(), "  /  /    ");
    EXPECT_TRUE(has(x(), element::STATE_INVALID));
    EXPECT_EQ(value_text(), "undefined");

    tool::value r;
    EXPECT_TRUE(w->call_behavior_method(x(), tool::chars("today"), nullptr, 0, r));
    EXPECT_EQ(text(), "06/15/2025");
    tool::value arg(1);
    EXPECT_FALSE(w->call_behavior_method(x(), tool::chars("today"), &arg, 1, r));
}

TEST_F(inputs, date_groups_step_with_defaults_and_bounds) {
    load_input("date", "");
    select(0); // month
    key(UP);
    EXPECT_EQ(text(), "12/  /    ");
    x()->set_value(*w, tool::value(), 0);
    select(0);
    key(DOWN);
    EXPECT_EQ(text(), "01/  /    ");
    select(1); // day of January, this year
    key(UP);
    EXPECT_EQ(text(), "01/31/    ");
    key(UP);
    EXPECT_EQ(text(), "01/01/    ") << "31 + 1 is the 1st of the next month";

    load_input("date", "value=9999-01-10");
    select(2);
    key(UP);
    EXPECT_EQ(text(), "01/10/9999");
    x()->set_value(*w, tool::value(u"0001-03-01"), 0);
    select(2);
    key(DOWN);
    EXPECT_EQ(text(), "03/01/0000");
    x()->set_value(*w, tool::value(u"2025-01-31"), 0);
    select(0);
    key(UP);
    EXPECT_EQ(text(), "02/31/2025") << "the month steps alone";

    // Typed digits fill the groups in order.
    load_input("date", "");
    for (const char* p = "06152025"; *p; ++p) key(*p, 0, 2);
    EXPECT_EQ(text(), "06/15/2025");
    events();
    EXPECT_FALSE(has(x(), element::STATE_INVALID));
    EXPECT_EQ(value_text().substr(0, 10), "2025-06-15");
}

// A date names a day, not an instant: west of UTC (the process zone set
// here, whatever the runner's) the typed day is the value's day, its text,
// the popup calendar's day and the day it sets on another field.
TEST_F(inputs, a_date_keeps_its_day_in_a_zone_west_of_utc) {
    zone_scope west("America/New_York");
    load_input("date", "");
    for (const char* p = "06152025"; *p; ++p) key(*p, 0, 2);
    events();
    EXPECT_EQ(value_text(), "2025-06-15");
    tool::value v;
    x()->get_value(*w, v, 0);
    EXPECT_EQ(v.to_utc_date_time().fields().day, 15);

    tool::value r;
    ASSERT_TRUE(w->call_behavior_method(x(), tool::chars("showPopup"), nullptr, 0, r));
    ASSERT_TRUE(calendar());
    tool::value shown;
    calendar()->get_value(*w, shown, 0);
    EXPECT_EQ(s(shown.get(u"")), "2025-06-15");

    // The value into a field of the local zone, and an instant (the UTC
    // flag) seen in the field's zone.
    load("<div lang=en-US><input #x type=date></div>");
    x()->set_value(*w, v, 0);
    EXPECT_EQ(text(), "06/15/2025");
    x()->set_value(*w, tool::value::make_date(tool::date_time(2025, 6, 15, 2, 0, 0).ticks, 0x11), 0);
    EXPECT_EQ(text(), "06/14/2025") << "02:00 UTC is the evening before in New York";
}

// The popup's calendar and its picks; its pixels are tried in gtk_tests.
TEST_F(inputs, date_popup_calendar_and_its_picks) {
    load_input("date", "");
    tool::value r;
    EXPECT_TRUE(w->call_behavior_method(x(), tool::chars("showPopup"), nullptr, 0, r));
    ASSERT_TRUE(calendar());
    EXPECT_EQ(s(calendar()->atts.get(html::ATTR_TYPE)), "calendar");
    EXPECT_FALSE(calendar()->atts.exists(html::ATTR_VALUE)) << "an empty field opens today's month";

    // A picked day on a read-only field changes nothing.
    load_input("date", "readonly");
    date()->show_popup(*w, x());
    ASSERT_TRUE(calendar());
    html::event_behavior change(calendar(), calendar(), html::CHANGE, 0);
    w->send_behavior_event(change);
    events();
    EXPECT_EQ(text(), "  /  /    ");
    EXPECT_FALSE(popup_shown()) << "a mouse pick closes it all the same";

    // On an editable field the calendar's current day lands in the caption.
    load_input("date", "value=2024-02-10");
    date()->show_popup(*w, x());
    ASSERT_TRUE(calendar());
    EXPECT_EQ(s(calendar()->atts.get(html::ATTR_VALUE)), "2024-02-10");
    element* eleventh = html::find_first(w.get(), calendar(), tool::wchars(u"td[value='2024-02-11']"), false, false);
    ASSERT_TRUE(eleventh);
    if (element* cur = html::find_first(w.get(), calendar(), tool::wchars(u"td:current"), false, false))
        cur->state_off(*w, element::STATE_CURRENT);
    eleventh->state_on(*w, element::STATE_CURRENT);
    html::event_behavior pick(calendar(), calendar(), html::CHANGE, 1);
    w->send_behavior_event(pick);
    EXPECT_EQ(text(), "02/11/2024");
    EXPECT_TRUE(pick.cmd & html::DECLINED) << "the calendar's own change is not queued";
}

// The ways a user closes the popup: Escape puts the caption back as it was
// (the calendar's moves showed in it), Tab closes it and moves on, a click
// on the button while it shows closes it without opening it again, a day
// picked with the mouse lands and closes it.
TEST_F(inputs, date_popup_closing_paths) {
    load_input("date", "");
    int changes = 0;
    w->doc()->attach_behavior(*w, new change_counter(changes));
    key(ENTER);
    ASSERT_TRUE(popup_shown());
    EXPECT_EQ(focus_id(), "") << "the calendar has the focus";
    key(RIGHT);
    settle();
    EXPECT_EQ(text(), "06/16/2025");
    const int previewed = changes;
    EXPECT_GE(previewed, 1);
    key(ESC);
    settle();
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(text(), "  /  /    ");
    EXPECT_EQ(value_text(), "undefined");
    EXPECT_EQ(changes, previewed + 1) << "listeners that saw the preview hear it taken back";
    EXPECT_EQ(focus_id(), "x");

    key(ENTER);
    ASSERT_TRUE(popup_shown());
    key(TAB);
    settle();
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(focus_id(), "next") << "Tab is left to the view, which moves on";

    w->set_focus(x(), 0, false);
    element* button = b::find_button(x());
    ASSERT_TRUE(button);
    click(center(button));
    settle();
    ASSERT_TRUE(popup_shown());
    const size_t opened = static_cast<html_test::popup_window*>(w.get())->made.size();
    click(center(button));
    settle();
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(static_cast<html_test::popup_window*>(w.get())->made.size(), opened) << "not opened again";

    click(center(button));
    settle();
    ASSERT_TRUE(popup_shown());
    element* day = html::find_first(w.get(), calendar(), tool::wchars(u"td[value='2025-06-20']"), false, false);
    ASSERT_TRUE(day);
    // The popup's window takes no room on a headless view without text, so
    // the press and release go to the cell itself, through the view.
    for (int cmd : {4, 3}) {
        html::event_mouse m(day, cmd, center(day), 1);
        w->send_mouse_event(day, m);
    }
    settle();
    EXPECT_FALSE(popup_shown());
    EXPECT_EQ(text(), "06/20/2025");
    EXPECT_EQ(focus_id(), "x");
}

TEST_F(inputs, time_layouts_by_language) {
    load_input("time", "value=14:05:09", "de");
    ASSERT_TRUE(time());
    EXPECT_EQ(text(), "14:05:09");
    load_input("time", "value=14:05 no-seconds", "de");
    EXPECT_EQ(text(), "14:05");
    load_input("time", "value=14:05:09", "en-US");
    EXPECT_EQ(text(), " 2:05:09 PM");
    load_input("time", "", "de");
    EXPECT_EQ(value_text(), "undefined") << "an empty time has no value";
}

TEST_F(inputs, time_steps_carry_between_groups) {
    load_input("time", "value=10:59:00", "de");
    element* plus = b::find_button(x());
    ASSERT_TRUE(plus);
    element* minus = plus->next_sibling_element();
    ASSERT_TRUE(minus);
    select(1);
    press_button(plus);
    EXPECT_EQ(text(), "11:00:00");
    x()->set_value(*w, tool::value(u"00:00:00"), 0);
    select(1);
    press_button(minus);
    EXPECT_EQ(text(), "23:59:00");
    x()->set_value(*w, tool::value(u"00:00:00"), 0);
    select(0);
    press_button(minus);
    EXPECT_EQ(text(), "23:00:00");
    x()->set_value(*w, tool::value(u"10:30:00"), 0);
    select(1);
    key(HOME);
    EXPECT_EQ(text(), "10:00:00");
    key(END);
    EXPECT_EQ(text(), "10:59:00");

    load_input("time", "value=09:15", "en-US");
    select(3);
    key(UP);
    EXPECT_EQ(text(), " 9:15:00 PM") << "the marker steps itself";
    events();
    tool::value v;
    x()->get_value(*w, v, 0);
    EXPECT_EQ(v.to_utc_date_time().fields().hours, 21);
}

// The buttons press on the mouse's way down, before the field takes the
// focus: a click on a field without it still steps its "default-group".
TEST_F(inputs, time_button_click_steps_the_default_group) {
    load("<input #x type=time lang=de timezone=utc value=10:30:00 default-group=minute>"
         "<button #next>next</button>");
    w->set_focus(at(u"next"), 0, false);
    element* plus = b::find_button(x());
    ASSERT_TRUE(plus);
    click(center(plus));
    settle();
    EXPECT_EQ(text(), "10:31:00");
    EXPECT_EQ(focus_id(), "x");
    click(center(plus->next_sibling_element()));
    settle();
    EXPECT_EQ(text(), "10:30:00");
}

TEST_F(inputs, time_default_group_and_value_units) {
    load("<input #x type=time lang=de timezone=utc value=14:30 no-seconds default-group=minute>"
         "<button #next>next</button>");
    w->set_focus(at(u"next"), 0, false);
    w->set_focus(x(), 2, false);
    EXPECT_EQ(mask()->current, 1);
    tool::value v;
    x()->get_value(*w, v, 0);
    EXPECT_EQ(v.units(), 0x12u);
    const tool::date_time::datetime_s f = v.to_utc_date_time().fields();
    EXPECT_EQ(f.year * 10000 + f.month * 100 + f.day, 20250615);
    EXPECT_EQ(f.hours * 100 + f.minutes, 1430);
}

} // namespace

} // namespace date_inputs_test
