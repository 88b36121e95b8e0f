// Calendars: the date records and parsers, the month table of scripts, the
// four views of the "calendar" behavior and what it reports, on a pinned day
// (2025-06-15, a Sunday) and pinned languages and zones.
#include <chrono>
#include <cstdio>
#include "controls_fixture.h"
#include "gool/name.h"
#include "html/behaviors/calendar.h"
#include "html/behaviors/month_view.h"
#include "html/behaviors/time_zone.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"

namespace calendar_test {

using namespace html_test;
using html::element;
namespace b = html::behavior;

namespace {

constexpr int ENTER = 257, RIGHT = 262, LEFT = 263, DOWN = 264, UP = 265, PGDN = 267, HOME = 268, END = 269;

// Noon is twelve hours from either midnight, so a zone shift of less than that still gives the
// 15th.
tool::date_time pinned_now() { return tool::date_time(2025, 6, 15, 12, 0, 0); }

std::string s(const tool::ustring& u) { return tool::string(u).c_str(); }

// Puts the fixed clock in place for its own lifetime and restores the former one at the end, so
// that later tests in the same process are not left with the pinned day.
struct pinned_clock {
    pinned_clock() { b::utc_clock = &pinned_now; }
    ~pinned_clock() { b::utc_clock = saved; }
    // The initializer runs before the constructor's body, so this holds the clock from before the
    // pinning.
    tool::date_time (*saved)() = b::utc_clock;
};

std::string ymd(const b::date& d) {
    // Three ints of at most 11 characters, two hyphens and the terminator need 36 bytes, so even a
    // clamped year fits. Fields are printed as stored, without padding, which lets a day of 0
    // show.
    char buf[40];
    snprintf(buf, sizeof buf, "%d-%d-%d", d.year, d.month, d.day);
    return buf;
}

// "change" (6) and "statechange" (149) as "code/reason".
struct calendar_log : html::ctl {
    explicit calendar_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // An event sinks towards its target before it bubbles up. Without this check, both passes
        // could be logged.
        if (!e.is_sinking() && (code == 6 || code == 149))
            log.push_back(std::to_string(code) + "/" + std::to_string(int(e.reason())));
        // Not consumed: the logger must not change how the event is handled elsewhere.
        return false;
    }
    // A reference to the fixture's list, which has to outlive the logger.
    std::vector<std::string>& log;
};

struct calendar : controls {
    // As a member it is set up before SetUp and undone after TearDown, so the whole test sees the
    // pinned day.
    pinned_clock clock;
    // This static function hides the one of controls, so it has to call that one itself.
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        b::init_datetime();
    }
    void load_calendar(const std::string& attrs, const std::string& css = "", const std::string& lang = "en-US") {
        load("<div lang=" + lang + "><widget #c type=calendar timezone=utc " + attrs + "></widget></div>",
             "#c { behavior: calendar; width: 300px } td, th { width: 20px; height: 14px }" + css);
        // The logger sits on the document, where the calendar's bubbling events arrive. It is
        // attached after load because load brings in the document.
        w->doc()->attach_behavior(*w, new calendar_log(log));
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        w->set_focus(c(), 0, false);
    }
    element* c() { return at(u"c"); }
    // The cast is unchecked: #c must carry the calendar behavior and nothing else in its place.
    b::calendar_ctl* ctl() { return static_cast<b::calendar_ctl*>(c()->behavior.get()); }
    // The callback returns false to go on searching, so that all matches are collected. The
    // pointers own nothing; after a change of view the cells have to be fetched again.
    std::vector<element*> all(const char16_t* selector) {
        std::vector<element*> out;
        html::find_all(w.get(), c(), tool::wchars(selector), [&](element* e) {
            out.push_back(e);
            return false;
        }, false);
        return out;
    }
    element* first(const char16_t* selector) { return html::find_first(w.get(), c(), tool::wchars(selector), false, false); }
    // "-" stands for a missing element, which keeps it apart from an element with an empty value.
    // current() relies on it to say that no cell is current.
    std::string value_of(element* e) { return e ? s(e->atts.get(html::ATTR_VALUE)) : "-"; }
    std::string text_of(element* e) { return e ? s(e->get_text(*w)) : "-"; }
    std::string current() { return value_of(first(u"td:current")); }
    std::string caption() { return text_of(first(u"caption > .button:last-of-type")); }
    // An earlier key or click may have rebuilt the cells, so pending updates and layout are
    // brought up to date before the box is read. The result is in view coordinates, as the mouse
    // calls expect.
    html::pointi center_of(element* e) {
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        html::recti r = e->border_box(*w, element::TO_VIEW);
        return {r.s.x + r.width() / 2, r.s.y + r.height() / 2};
    }
    void click_on(element* e) { click(center_of(e)); }
    // One notch is 120 units. The signed amount travels in an unsigned 16-bit argument: -1 notch
    // is -120, passed as 65416.
    bool wheel(element* e, int notches) { return w->on_mouse(6, uint16_t(int16_t(notches * 120)), 0, center_of(e), 4); }
    b::date date_now() { return ctl()->current; }
};

TEST(calendar_dates, parsers_read_what_the_value_attribute_holds) {
    pinned_clock clock;
    // fields is what the record holds afterwards, also on failure: an impossible date such as
    // 2023-02-29 is rejected but its numbers are stored. A missing day reads as 0 and is accepted,
    // and a year that overflows is clamped.
    struct row {
        const char* text;
        bool ok;
        const char* fields;
    } dates[] = {
        {"2024-02-29", true, "2024-2-29"}, {"2023-02-29", false, "2023-2-29"}, {"2024-13-01", false, "2024-13-1"},
        {"2024-05", true, "2024-5-0"},     {" 2024-5-7 ", true, "2024-5-7"},  {"", false, "7-7-0"},
        {"today", true, "2025-6-15"},      {"99999999999-1-1", false, "2147483647-1-1"},
    };
    for (const row& r : dates) {
        // The sevens show which fields the parser leaves alone. An empty text gives 7-7-0, so the
        // day is cleared even when nothing can be read.
        b::date d{7, 7, 7, 0};
        EXPECT_EQ(b::parse_date_attr(d, tool::chars(r.text)), r.ok) << r.text;
        EXPECT_EQ(ymd(d), r.fields) << r.text;
    }

    struct trow {
        const char* text;
        bool ok;
        int h, m, sec;
    } times[] = {{"9:30", true, 9, 30, 0}, {"09:30:15", true, 9, 30, 15}, {"25:00", true, 25, 0, 0},
                 {"noon", false, 12, 0, 0}, {"", false, 12, 0, 0}};
    for (const trow& r : times) {
        // Starts from ones, so the 12:00:00 expected after a failure must have been written by the
        // parser. Hours are not held to a range here: 25:00 is accepted.
        b::time t{1, 1, 1, 0};
        EXPECT_EQ(b::parse_time_attr(t, tool::chars(r.text)), r.ok) << r.text;
        // Packs the time into one number for a single comparison: 9:30:15 becomes 93015.
        EXPECT_EQ(t.hours * 10000 + t.minutes * 100 + t.seconds, r.h * 10000 + r.m * 100 + r.sec) << r.text;
    }
}

TEST(calendar_dates, records_convert_through_their_zone) {
    const long long two_hours = 2 * 3600 * tool::date_time::TICKS_PER_SECOND;
    // 2024 is a leap year, so two hours before 1 March 00:00 is 29 February 22:00. The last field
    // of the record is the zone's shift in ticks.
    const b::date d{2024, 3, 1, two_hours};
    const tool::date_time utc = b::to_date_time(d);
    EXPECT_EQ(utc.shift, 0);
    EXPECT_EQ(utc.fields().day, 29) << "midnight at +02:00 is the evening before in UTC";
    b::date back;
    b::date_from_date_time(back, utc, two_hours);
    EXPECT_EQ(ymd(back), "2024-3-1");
    EXPECT_TRUE(b::is_valid_date(d));
    EXPECT_FALSE(b::is_valid_date({2023, 2, 29, 0}));
    EXPECT_FALSE(b::is_valid_date({2023, 0, 1, 0}));
}

TEST(calendar_dates, escaping_writes_code_points) {
    b::byte_buffer out;
    // The last character is a surrogate pair, two units of UTF-16 that must come out as one
    // sequence of four UTF-8 bytes. Written unit by unit, it would give invalid text.
    b::append_html_escaped(out, tool::wchars(u"<a href=\"x\">&'é\U0001F600"));
    const std::string got((const char*)out.begin(), size_t(out.length()));
    EXPECT_EQ(got, "&lt;a href=&quot;x&quot;&gt;&amp;&apos;\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(calendar, first_day_of_week_reads_one_to_seven_else_the_language) {
    struct row {
        // Attribute values 1 to 7 become days 0 to 6, with 0 for Monday. A sign or spaces around
        // the digit are accepted; all other texts fall back to the language, and en-US gives 6,
        // Sunday.
        const char* attr;
        int day;
    } rows[] = {{"1", 0}, {"7", 6}, {"+3", 2}, {" 2 ", 1}, {"0", 6}, {"8", 6}, {"-1", 6}, {"mon", 6}, {"", 6}};
    load("<p #p lang=en-US></p><p #q lang=de firstdayofweek=9></p>");
    for (const row& r : rows) {
        at(u"p")->set_attr(gool::name::symbol(tool::chars("firstdayofweek")), tool::ustring(tool::chars(r.attr)).chars(),
                           w.get());
        EXPECT_EQ(b::first_day_of_week_for(at(u"p")), r.day) << r.attr;
    }
    EXPECT_EQ(b::first_day_of_week_for(at(u"q")), 0) << "German weeks start on Monday";
}

TEST_F(calendar, month_table_has_four_to_six_rows_and_the_asked_classes) {
    load("<p #p lang=en-US></p>");
    // Each call starts from fresh parameters with Monday as the first day, and adjust changes what
    // one case needs. The result is the markup as text, so the checks search for pieces of it.
    auto table = [&](int year, int month, auto&& adjust) {
        html::month_html_view_params p;
        p.year = year;
        p.month = month;
        p.first_day_of_week = 0;
        adjust(p);
        return std::string(html::month_html_view(*w, at(u"p"), p).c_str());
    };
    auto count = [](const std::string& text, const char* what) {
        int n = 0;
        for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
        return n;
    };
    const std::string feb = table(2021, 2, [](auto&) {});
    // rfind from position 0 can match just at the start, so this tests the prefix without scanning
    // the rest.
    EXPECT_EQ(feb.rfind("<div.month-view.n2>", 0), 0u) << feb;
    // February 2021 begins on a Monday and has 28 days, which fill exactly four weeks. The search
    // text "<tr>" does not match a heading row, written as "<tr.weekdays>".
    EXPECT_EQ(count(feb, "<tr>"), 4);
    // Five empty places before the Saturday and 31 days make 36 cells, one more than five rows
    // hold.
    EXPECT_EQ(count(table(2021, 5, [](auto&) {}), "<tr>"), 6) << "May 2021 begins on a Saturday";
    // No today was given, so no day can be marked as today or as past.
    EXPECT_EQ(count(feb, ".today"), 0);
    EXPECT_EQ(count(feb, ".past"), 0);

    const std::string marked = table(2021, 2, [](html::month_html_view_params& p) {
        p.today_year = 2021, p.today_month = 2, p.today_day = 10;
        p.show_month = p.show_year = p.show_week_days = 1;
        // Day 1 returns the class without a dot and day 2 with one; both must give the same markup
        // below.
        p.day_class = [](int day, int, int) { return tool::string(day == 1 ? "holiday" : day == 2 ? ".holiday" : ""); };
        // The returned content goes into the cell as markup, without escaping: day 3 keeps its b
        // element.
        p.day_content = [](int day, int, int) { return tool::string(day == 3 ? "<b>3</b>" : "x"); };
    });
    EXPECT_NE(marked.find("<td.day.past.holiday date=\"2021-02-01\" >x</td>"), std::string::npos) << marked;
    EXPECT_NE(marked.find("<td.day.past.holiday date=\"2021-02-02\" >x</td>"), std::string::npos);
    EXPECT_NE(marked.find("<td.day.past date=\"2021-02-03\" ><b>3</b></td>"), std::string::npos);
    EXPECT_NE(marked.find("<td.day.today date=\"2021-02-10\""), std::string::npos);
    EXPECT_NE(marked.find("<caption><span.month>February</span> <span.year>2021</span></caption>"),
              std::string::npos);
    EXPECT_NE(marked.find("<tr.weekdays><th.weekday>M</th>"), std::string::npos) << marked;
}

TEST_F(calendar, day_view_shows_six_weeks_from_the_first_day_of_week) {
    // The attribute's 7 means Sunday. 1 February 2021 is a Monday, so the grid begins one day
    // earlier, on 31 January, and always six rows of seven give 42 cells.
    load_calendar("value=2021-02-10 firstdayofweek=7");
    EXPECT_EQ(all(u"td.day").size(), 42u);
    const std::vector<element*> names = all(u"th.weekday");
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(text_of(names[0]), "Sun");
    EXPECT_EQ(text_of(names[6]), "Sat");
    const std::vector<element*> days = all(u"td.day");
    EXPECT_EQ(value_of(days[0]), "2021-01-31");
    EXPECT_TRUE(days[0]->is_of_class("off")) << "Sunday is a weekend day in the first column too";
    EXPECT_TRUE(days[0]->is_of_class("other-month"));
    EXPECT_TRUE(days[0]->is_of_class("past"));
    EXPECT_FALSE(days[1]->is_of_class("off"));
    EXPECT_EQ(current(), "2021-02-10");
    EXPECT_EQ(ctl()->views[0]->last_day, 28);
    EXPECT_EQ(text_of(first(u"div.month")), "February");
    EXPECT_EQ(text_of(first(u"footer .today")), "6/15/25");
    EXPECT_TRUE(events().empty());
}

TEST_F(calendar, page_down_from_the_31st_shows_the_next_month_without_a_cell) {
    load_calendar("value=2021-01-31");
    events();
    EXPECT_TRUE(key(PGDN));
    // The key moves the month and leaves the day at 31 instead of pulling it back to 28. Such a
    // date matches no cell, which is why current() gives "-" below.
    EXPECT_EQ(ymd(date_now()), "2021-2-31");
    EXPECT_EQ(text_of(first(u"div.month")), "February");
    EXPECT_EQ(value_of(all(u"td.day")[1]), "2021-02-01") << "the grid starts on Sunday 31 January";
    EXPECT_EQ(current(), "-");
    EXPECT_EQ(events(), strings{"149/0"}) << "the in-place update tells; no change is reported";
    tool::value v;
    c()->get_value(*w, v, 0);
    EXPECT_TRUE(v.is_undefined()) << "31 February is no date";
}

TEST_F(calendar, keys_move_the_current_day_and_report_them) {
    load_calendar("value=2021-02-10");
    events();
    key(RIGHT);
    EXPECT_EQ(current(), "2021-02-11");
    key(DOWN);
    EXPECT_EQ(current(), "2021-02-18");
    key(END);
    EXPECT_EQ(current(), "2021-02-28");
    key(HOME);
    EXPECT_EQ(current(), "2021-02-01");
    key(LEFT);
    EXPECT_EQ(current(), "2021-01-31") << "stepping out of the month shows the previous one";
    EXPECT_EQ(text_of(first(u"div.month")), "January");
    EXPECT_FALSE(key(ENTER)) << "left to a surrounding control";
    // The in-place update tells at once; the changes are queued.
    EXPECT_EQ(events(), (strings{"149/0", "6/1", "6/1", "6/1", "6/1", "6/1"}));
    tool::value v;
    c()->get_value(*w, v, 0);
    EXPECT_EQ(v.type(), unsigned(tool::value::T_DATE));
    EXPECT_EQ(v.units(), 0x01u) << "a day without a zone";
    EXPECT_EQ(v.to_utc_date_time().fields().day, 31);
}

TEST_F(calendar, year_and_century_views_lay_out_their_periods) {
    load_calendar("value=2025-06-15 mode=years");
    std::vector<element*> cells = all(u"td.year");
    // The ten years of the decade and one neighbour on either side: 2019 and 2030 around 2020 to
    // 2029. Each value keeps the month and day of the current date.
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(value_of(cells[0]), "2019-06-15");
    EXPECT_EQ(value_of(cells[11]), "2030-06-15");
    EXPECT_EQ(all(u"td.other-year").size(), 2u);
    EXPECT_TRUE(cells[0]->is_of_class("other-year") && cells[11]->is_of_class("other-year"));
    EXPECT_EQ(text_of(first(u"div.decade")), "2019-2030");
    EXPECT_TRUE(cells[6]->is_of_class("today"));

    EXPECT_TRUE(ctl()->set_mode(tool::wchars(u"century")));
    cells = all(u"td.decade");
    // Again ten periods and a neighbour on each side, here the decades from 1990 to 2100. A cell's
    // value keeps the last digit of the current year, so 2025 makes the first one 1995.
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(value_of(cells[0]), "1995-06-15");
    EXPECT_EQ(value_of(cells[11]), "2105-06-15");
    EXPECT_EQ(text_of(first(u"div.century")), "1990-2100");
    EXPECT_EQ(text_of(cells[0]), "1990-\r\n1999") << "a line break after the hyphen";
    EXPECT_TRUE(cells[0]->is_of_class("other-decade"));
    EXPECT_EQ(current(), "2025-06-15");
    key(HOME);
    EXPECT_EQ(current(), "2005-06-15") << "the first decade of the century, keeping the year's digit";
    key(END);
    EXPECT_EQ(current(), "2095-06-15");
    key(RIGHT);
    EXPECT_EQ(current(), "2105-06-15") << "the last cell is still in the grid";
    EXPECT_EQ(text_of(first(u"div.century")), "1990-2100");
}

TEST_F(calendar, row_steps_in_the_year_view_keep_the_column_across_grids) {
    // The expected years fit rows of four cells. 2027 is at index 8 of the grid from 2019, column
    // 0, and DOWN leads to column 0 of the next grid, 2029. 2029 is at index 10, column 2, and
    // leads to 2031. UP from 2022, column 3, ends at 2020, the last cell of the grid before. Years
    // shared by two grids are thus not visited twice.
    struct row {
        const char* from;
        int key;
        const char* caption;
        const char* selected;
    } rows[] = {
        {"2027-01-01", DOWN, "2029-2040", "2029-01-01"},
        {"2029-01-01", DOWN, "2029-2040", "2031-01-01"},
        {"2022-01-01", UP, "2009-2020", "2020-01-01"},
        {"2024-01-01", RIGHT, "2019-2030", "2025-01-01"},
        {"2030-01-01", RIGHT, "2029-2040", "2031-01-01"},
    };
    for (const row& r : rows) {
        load_calendar(std::string("mode=years value=") + r.from);
        key(r.key);
        EXPECT_EQ(text_of(first(u"div.decade")), r.caption) << r.from;
        EXPECT_EQ(current(), r.selected) << r.from;
    }
}

TEST_F(calendar, mode_names_and_enter_switch_levels) {
    load_calendar("value=2025-06-15 mode=months");
    EXPECT_EQ(all(u"td.month").size(), 12u);
    EXPECT_STREQ(ctl()->mode(), "months");
    EXPECT_EQ(text_of(first(u"td.month")), "Jan");
    EXPECT_EQ(current(), "2025-06-01") << "the month of the current date";
    EXPECT_TRUE(key(ENTER));
    EXPECT_EQ(events(), strings{"149/0"});
    EXPECT_EQ(all(u"td.day").size(), 42u);
    // The month cell's value had day 1, but Enter goes down with the current date itself, so the
    // 15th is still there.
    EXPECT_EQ(current(), "2025-06-15");

    // Mode names are case-sensitive; an unknown one shows the days.
    load_calendar("value=2025-06-15 mode=Months");
    EXPECT_STREQ(ctl()->mode(), "days");
    load_calendar("value=2025-06-15 mode=century");
    key(ENTER);
    events();
    EXPECT_STREQ(ctl()->mode(), "years");
    // An unknown name is reported with false, but the view still changes to the days.
    EXPECT_FALSE(ctl()->set_mode(tool::wchars(u"weeks")));
    EXPECT_STREQ(ctl()->mode(), "days");
}

TEST_F(calendar, clicks_zoom_out_by_the_caption_and_in_by_the_cells) {
    load_calendar("value=2025-06-15");
    events();
    click_on(first(u"div.year.button"));
    events();
    EXPECT_STREQ(ctl()->mode(), "years");
    // The grid starts at 2019, so index 3 is 2022.
    click_on(all(u"td.year")[3]); // 2022
    EXPECT_EQ(events(), strings{"149/0"});
    EXPECT_STREQ(ctl()->mode(), "months");
    click_on(all(u"td.month")[2]); // March
    EXPECT_EQ(events(), strings{"149/0"});
    EXPECT_STREQ(ctl()->mode(), "days");
    // Unlike Enter, a click takes the date from the cell, and a month cell stands for its first
    // day.
    EXPECT_EQ(current(), "2022-03-01");

    click_on(first(u"div.month.button"));
    events();
    EXPECT_STREQ(ctl()->mode(), "months");
    click_on(first(u"div.year.button")); // the month view's caption
    events();
    EXPECT_STREQ(ctl()->mode(), "years");
    click_on(first(u"div.next.nav"));
    EXPECT_EQ(text_of(first(u"div.decade")), "2029-2040");
    // The next button moves by ten years, from 2022 to 2032, and keeps the month and day.
    EXPECT_EQ(current(), "2032-03-01");
    EXPECT_EQ(events(), strings{"6/2"});
}

TEST_F(calendar, today_is_picked_from_the_footer_or_its_cell) {
    load_calendar("value=2021-02-10");
    events();
    click_on(first(u"footer .today"));
    EXPECT_EQ(current(), "2025-06-15");
    EXPECT_EQ(text_of(first(u"div.month")), "June");
    EXPECT_EQ(events(), (strings{"149/0", "6/2"}));
    click_on(first(u"td.today"));
    // The cell was already current and its click is still reported. A click on a cell has reason
    // 0, the footer above reason 2.
    EXPECT_EQ(events(), strings{"6/0"});
}

TEST_F(calendar, a_drag_moves_the_current_cell_and_the_release_reports) {
    load_calendar("value=2021-02-10");
    events();
    // With Sunday first, index 0 is 31 January, so index n is n February here. The drag stays
    // inside the shown month, and the cells fetched once serve for all the steps.
    const std::vector<element*> days = all(u"td.day");
    press(center_of(days[10]));
    move(center_of(days[11]), 1);
    move(center_of(days[12]), 1);
    EXPECT_EQ(current(), value_of(days[12]));
    EXPECT_TRUE(events().empty());
    // Released one cell beyond the last move: the cell under the release is the one that counts,
    // and the whole drag gives a single report.
    release(center_of(days[13]));
    EXPECT_EQ(current(), value_of(days[13]));
    EXPECT_EQ(events(), strings{"6/0"});
}

TEST_F(calendar, the_wheel_walks_cells_and_pages_by_the_caption) {
    load_calendar("value=2021-02-10");
    events();
    // The wheel steps from the current day, not from the cell under the pointer: one notch down
    // goes a week on, from the 10th to the 17th.
    EXPECT_TRUE(wheel(all(u"td.day")[20], -1));
    EXPECT_EQ(current(), "2021-02-17");
    // Over the caption the direction is the other way round: a positive notch goes forward, here
    // by a month, and the negative one below goes back a year.
    wheel(first(u"div.month.button"), 1);
    EXPECT_EQ(current(), "2021-03-17");
    wheel(first(u"div.year.button"), -1);
    EXPECT_EQ(current(), "2020-03-17");
}

TEST_F(calendar, script_steps_and_values) {
    load_calendar("value=2021-02-10");
    events();
    // Steps count in days, so 7 is a week. They are reported with reason 2, like the navigation
    // buttons.
    EXPECT_TRUE(ctl()->step(1));
    EXPECT_EQ(current(), "2021-02-11");
    EXPECT_TRUE(ctl()->step(7));
    EXPECT_EQ(current(), "2021-02-18");
    EXPECT_TRUE(ctl()->step(-1));
    EXPECT_EQ(current(), "2021-02-17");
    EXPECT_EQ(events(), (strings{"6/2", "6/2", "6/2"}));

    EXPECT_TRUE(c()->set_value(*w, tool::value(tool::ustring(u"2020-12-24")), 0));
    EXPECT_EQ(current(), "2020-12-24");
    EXPECT_EQ(events(), strings{"149/0"}) << "a value from outside reports no change";
    // Setting a value that cannot be read succeeds and empties the calendar, whereas set_text
    // below refuses such a text with false.
    EXPECT_TRUE(c()->set_value(*w, tool::value(tool::ustring(u"garbage")), 0));
    bool empty = false;
    EXPECT_TRUE(ctl()->is_empty(*w, c(), empty));
    EXPECT_TRUE(empty);
    tool::value v;
    c()->get_value(*w, v, 0);
    EXPECT_TRUE(v.is_undefined());
    EXPECT_FALSE(ctl()->set_text(*w, *c(), tool::wchars(u"nope")));
    EXPECT_TRUE(c()->set_value(*w, tool::value::make_date(tool::date_time(2022, 8, 9).ticks, 0x11), 0));
    EXPECT_EQ(current(), "2022-08-09");
}

TEST_F(calendar, right_to_left_puts_next_first) {
    load_calendar("value=2021-02-10", "#c { direction: rtl }");
    element* cap = first(u"caption");
    ASSERT_TRUE(cap);
    element* first_child = nullptr;
    // The caption may hold text nodes between its elements, so the first child that is an element
    // is looked for.
    for (auto& n : cap->children)
        if (n->is_element()) {
            first_child = static_cast<element*>(n.get());
            break;
        }
    ASSERT_TRUE(first_child);
    EXPECT_TRUE(first_child->is_of_class("next"));
}

TEST_F(calendar, languages_name_months_and_days) {
    load_calendar("value=2021-03-10", "", "de");
    EXPECT_EQ(text_of(first(u"div.month")), "März");
    EXPECT_EQ(text_of(all(u"th.weekday")[0]), "Mo.");
    load_calendar("value=2021-03-10", "", "ja");
    EXPECT_EQ(text_of(first(u"div.month")), "3月");
    EXPECT_EQ(text_of(all(u"th.weekday")[0]), "日");
    // Arabic's abbreviated names are whole words: the narrow ones head the columns.
    load_calendar("value=2021-03-10", "", "ar");
    // The size is in bytes, and an Arabic letter takes two in UTF-8, so the limit of 4 allows two
    // letters at most.
    for (element* e : all(u"th.weekday")) EXPECT_LE(text_of(e).size(), 4u) << text_of(e);
}

TEST_F(calendar, a_calendar_in_a_date_popup_takes_the_input_zone) {
    // The popup's parent stands for the date input (which builds its own popup).
    load("<div #i timezone=+05:30><popup><widget #c type=calendar></widget></popup></div>"
         "<p #p timezone=bad></p><p #q></p>",
         "#c { behavior: calendar }");
    const long long five_thirty = (5 * 3600 + 30 * 60) * tool::date_time::TICKS_PER_SECOND;
    // The calendar has no timezone of its own; the shift comes from the element around its popup,
    // and the current date carries it too. 5:30 is 19800 seconds.
    EXPECT_EQ(ctl()->zone, five_thirty);
    EXPECT_EQ(ctl()->current.shift, five_thirty);
    // A zone that cannot be read counts as UTC, while a missing one means local time.
    EXPECT_EQ(b::get_time_zone_shift(*w, at(u"p")), 0);
    EXPECT_EQ(b::get_time_zone_shift(*w, at(u"q")), tool::date_time::local_offset());
}

TEST_F(calendar, figures) {
    using clock = std::chrono::steady_clock;
    load_calendar("value=2021-02-10");
    const char16_t* modes[4] = {u"days", u"months", u"years", u"century"};
    for (const char16_t* m : modes) {
        const auto t0 = clock::now();
        // After the first round the mode asked for is already the one shown.
        for (int i = 0; i < 20; ++i) ctl()->set_mode(tool::wchars(m));
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count() / 20;
        printf("render %s: %.3f ms\n", tool::string(tool::ustring(m)).c_str(), ms);
        EXPECT_LT(ms, 2000.0); // a loose bound: shared machines run several builds
    }
    ctl()->set_mode(tool::wchars(u"days"));
    const auto t0 = clock::now();
    // RIGHT and LEFT alternate between 10 and 11 February, so the figure contains no change of
    // month.
    for (int i = 0; i < 200; ++i) key(i % 2 ? LEFT : RIGHT);
    const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 200;
    printf("key step in the day view: %.1f us\n", us);
    EXPECT_LT(us, 20000.0);
}

} // namespace

} // namespace calendar_test
