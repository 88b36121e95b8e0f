#pragma once
// "date" and "time": fields whose CAPTION child is a masked edit showing the
// date's groups in the language's order (with a drop-down button and a popup
// calendar) or the time's hours, minutes, seconds and AM/PM marker (with a
// plus and a minus button). The controls build the children, give the
// caption its groups, convert between the caption's group values and their
// own record, answer its step requests with carries between the groups and
// report changes: "input" (4) from the time, "change" (6) from the date.
#include "html/behaviors/buttons.h"
#include "html/behaviors/datetime.h"

namespace html::behavior {

// The first CAPTION / BUTTON below the element.
element* find_caption(element* el);
element* find_button(element* el);

class date_ctl : public ctl {
public:
    date_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 22; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override {}
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    bool focusable(const element*) const override { return true; }
    bool set_value(view& v, element* el, const tool::value& val) override;
    // A date value (UTC, date part) while year, month and day are all set.
    bool get_value(view& v, element* el, tool::value& out) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    void on_lang_change(view& v, element* el) override;

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;
    bool on(view& v, element* el, event_behavior& e) override;

    virtual bool show_popup(view& v, element* el);
    virtual void hide_popup(view& v, element* el);

    void build_parts(view& v, element* el);
    // The caption's groups in the language's order; stores the order.
    tool::value build_groups(element* el);
    bool set_date(view& v, element* el, const date& d);
    // The caption's three groups into the record, in the language's order;
    // true when they name a real day.
    bool parse_caption(view& v, element* el, date& d);
    // The popup (made on first use when `create`) and its calendar while shown.
    element* popup(view& v, element* el, bool create);
    element* popup_calendar(view& v, element* el);
    void forward_focus(view& v, element* el, bool gained, uint32_t cause);

    date value, saved_value;
    long long zone = 0;
    int order = 0; // 0 month-day-year, 1 day-month-year, 2 year-month-day
};

class time_ctl : public ctl {
public:
    time_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 23; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override {}
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    bool focusable(const element*) const override { return true; }
    bool set_value(view& v, element* el, const tool::value& val) override;
    // Today at the time in the element's zone; undefined while the time is empty.
    bool get_value(view& v, element* el, tool::value& out) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    void on_lang_change(view& v, element* el) override;

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;
    bool on(view& v, element* el, event_behavior& e) override;

    // The language's layout of the groups.
    struct layout {
        bool h24 = true, marker_first = false, seconds = true;
        tool::ustring am, pm;
        int count() const { return (h24 ? 2 : 3) + (seconds ? 1 : 0); }
    };
    layout layout_of(element* el) const;
    void build_parts(view& v, element* el);
    tool::value build_groups(element* el);
    tool::value caption_values(element* el, const time& t);
    // The group values into the record (-1 for the missing ones); the
    // indexes of the hour, minute and second groups.
    void parse_caption(element* el, const tool::value& values, time& t, int* indexes = nullptr);
    bool read_caption(view& v, element* el, time& t);
    void set_time(view& v, element* el, const time& t);
    void apply(view& v, element* el, const time& t);
    void forward_focus(view& v, element* el, bool gained, uint32_t cause);
    void select_default_group(view& v, element* el);

    time value{-1, -1, -1, 0};
    long long zone = 0;
};

OSTREL_CTL_FACTORY(date_ctl, date_ctl_factory, "date");
OSTREL_CTL_FACTORY(time_ctl, time_ctl_factory, "time");

} // namespace html::behavior
