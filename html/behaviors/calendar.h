#pragma once
// "calendar": a month calendar that zooms out to the months of a year, the
// years around a decade and the decades around a century. Four views write
// the calendar's markup (caption with navigation buttons, a table of cells
// whose "value" is their date, a footer with today's date) and move its
// `:current` cell; the calendar keeps the date and the level, maps keys,
// mouse and wheel to the view shown and reports changes: "change" (6) for a
// date the user picked, "statechange" (149) when the view changed.
#include "html/behaviors/buttons.h"
#include "html/behaviors/datetime.h"

namespace html::behavior {

// What a calendar offers its views; `current` is the calendar's date, which
// the views read and write in place.
class view_parent {
public:
    virtual ~view_parent() = default;
    // Asks for the view `levels` higher / one lower; the switch is posted.
    virtual void go_up(view& v, element* calendar, int levels) = 0;
    virtual void go_down(view& v, element* calendar) = 0;
    // The user changed the date (reason: 0 click, 1 key, 2 button, wheel, today or script).
    virtual bool notify_change(view& v, element* calendar, int reason) = 0;
    // The nearest TD, TH or CAPTION from `from` up, below the calendar; null when none.
    virtual element* find_cell(element* calendar, element* from) = 0;

    date current;
};

// A view of the calendar. Reason -1 reports nothing.
class time_view : public tool::resource {
public:
    explicit time_view(view_parent* parent) : parent(parent) {}
    // Appends caption, table and footer for the date.
    virtual void render(view& v, element* calendar, const date& d, byte_buffer& out) = 0;
    virtual bool on_click(view& v, element* calendar, element* cell, event_mouse& e, int reason);
    virtual void on_drag(view& v, element* calendar, element* cell, int reason);
    // The middle part of the caption, between the navigation buttons.
    virtual void render_caption(element* calendar, byte_buffer& out, const date& d) = 0;
    virtual void go_last(view& v, element* calendar, int reason) = 0;
    virtual void go_first(view& v, element* calendar, int reason) = 0;
    virtual void move(view& v, element* calendar, int n, int reason) = 0;
    // Back for n < 0, forward otherwise: a month / a year in the day view,
    // a year, a decade or a century in the others.
    virtual void page(view& v, element* calendar, int n, int reason) = 0;
    virtual void big_page(view& v, element* calendar, int n, int reason) = 0;
    virtual int row_length() const { return 4; }
    // Shows the period of the date.
    virtual void update(view& v, element* calendar, const date& d);
    // Stores the date and makes its cell `:current`; reports it when the cell exists.
    virtual void select(view& v, element* calendar, const date& d, int reason);

    // "day", "month", "year" or "decade".
    virtual const char* cell_class() const = 0;
    // The last day of the shown month the day view met.
    int last_day = 0;

protected:
    // The "value" of the cell that stands for the date.
    virtual void cell_value(byte_buffer& out, const date& d) const;
    void page_to(view& v, element* calendar, int years, int months, int reason);

    view_parent* parent;
};

class day_view : public time_view {
public:
    using time_view::time_view;
    void render(view& v, element* calendar, const date& d, byte_buffer& out) override;
    void render_caption(element* calendar, byte_buffer& out, const date& d) override;
    void go_last(view& v, element* calendar, int reason) override;
    void go_first(view& v, element* calendar, int reason) override;
    void move(view& v, element* calendar, int n, int reason) override;
    void page(view& v, element* calendar, int n, int reason) override;
    void big_page(view& v, element* calendar, int n, int reason) override;
    int row_length() const override { return 7; }
    // In place: the caption texts and the cells' values, texts and classes.
    void update(view& v, element* calendar, const date& d) override;
    const char* cell_class() const override { return "day"; }
};

class month_view : public time_view {
public:
    using time_view::time_view;
    void render(view& v, element* calendar, const date& d, byte_buffer& out) override;
    void render_caption(element* calendar, byte_buffer& out, const date& d) override;
    void go_last(view& v, element* calendar, int reason) override;
    void go_first(view& v, element* calendar, int reason) override;
    void move(view& v, element* calendar, int n, int reason) override;
    void page(view& v, element* calendar, int n, int reason) override;
    void big_page(view& v, element* calendar, int n, int reason) override;
    const char* cell_class() const override { return "month"; }

protected:
    // A month's cell holds its 1st: the current date's month is current.
    void cell_value(byte_buffer& out, const date& d) const override;
};

// The year and century views: twelve cells F, F + step, ..., F + 11 step.
template <int STEP> class year_switcher : public time_view {
public:
    using time_view::time_view;
    void move(view& v, element* calendar, int n, int reason) override;

protected:
    // The first cell's year for the shown year.
    virtual int first_cell(int year) const = 0;
};

class year_view : public year_switcher<1> {
public:
    using year_switcher::year_switcher;
    void render(view& v, element* calendar, const date& d, byte_buffer& out) override;
    void render_caption(element* calendar, byte_buffer& out, const date& d) override;
    void go_last(view& v, element* calendar, int reason) override;
    void go_first(view& v, element* calendar, int reason) override;
    void page(view& v, element* calendar, int n, int reason) override;
    void big_page(view& v, element* calendar, int n, int reason) override;
    const char* cell_class() const override { return "year"; }

protected:
    int first_cell(int year) const override { return year - year % 10 - 1; }
};

class century_view : public year_switcher<10> {
public:
    using year_switcher::year_switcher;
    void render(view& v, element* calendar, const date& d, byte_buffer& out) override;
    void render_caption(element* calendar, byte_buffer& out, const date& d) override;
    void go_last(view& v, element* calendar, int reason) override;
    void go_first(view& v, element* calendar, int reason) override;
    void page(view& v, element* calendar, int n, int reason) override;
    void big_page(view& v, element* calendar, int n, int reason) override;
    const char* cell_class() const override { return "decade"; }

protected:
    int first_cell(int year) const override { return year / 100 * 100 - 10; }
};

// Posted to the calendar itself to step its level (reason: levels up, 0 one down).
constexpr int CALENDAR_MODE_STEP = 146;

class calendar_ctl : public ctl, public view_parent {
public:
    calendar_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    ~calendar_ctl() override;
    using ctl::on;

    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override;
    int get_type() const override { return 22; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override {}
    bool focusable(const element* el) const override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    // A date value (UTC, date part) of the current date; undefined while it is no valid date.
    bool get_value(view& v, element* el, tool::value& out) override;
    bool set_text(view& v, element& el, tool::wchars text) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    void on_lang_change(view& v, element* el) override;

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_behavior& e) override;

    void go_up(view& v, element* calendar, int levels) override;
    void go_down(view& v, element* calendar) override;
    bool notify_change(view& v, element* calendar, int reason) override;
    element* find_cell(element* calendar, element* from) override;

    virtual void post_state_change(view& v, element* el, int reason);

    // Script entries: false when the element belongs to no view.
    bool step(int n);
    // "days", "months", "years" or "century".
    const char* mode() const;
    bool set_mode(tool::wchars name);

    element* element_ = nullptr;
    tool::handle<time_view> views[4];
    tool::handle<time_view> current_view;
    int level = 0;
    bool pressed = false;
    long long zone = 0;

private:
    void setup(view& v, element* el);
    void show_view(view& v, const date& d);
    void switch_view(view& v, element* el);
    bool parse_mode(tool::wchars name);
    // A date from outside: shown and made current without a report.
    void take_date(view& v, element* el, const date& d);
};

OSTREL_CTL_FACTORY(calendar_ctl, calendar_ctl_factory, "calendar");

// Registers "calendar"; init_datetime calls it before the inputs that pop one up.
void init_calendar();

} // namespace html::behavior
