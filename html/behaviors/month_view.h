#pragma once
// The calendar markup of one month, as the calendar behaviors and scripts
// build calendars from it.
#include <cstdint>
#include <functional>
#include "tool/string.h"

namespace html {

class view;
class element;

struct month_html_view_params {
    static constexpr int not_given = INT32_MIN; // 0x80000000
    static constexpr uint8_t unset = 255;

    int year = 0;
    int month = 1; // 1-12
    int today_year = not_given, today_month = not_given, today_day = not_given;
    int first_day_of_week = not_given; // not given: the locale's
    int day_of_week_length = not_given;
    tool::ustring lang;
    uint8_t show_week_days = unset, show_month = unset, show_year = unset; // 0 no, 1 yes
    // Called once per day cell with the day, the month (1-12) and the year:
    // extra classes of the cell / the cell's content in place of its day
    // number (UTF-8). Either may be empty.
    std::function<tool::string(int day, int month, int year)> day_class, day_content;
};

// The month as a calendar table (UTF-8 markup) for the element's document.
tool::string month_html_view(view& v, element* el, const month_html_view_params& params);

} // namespace html
