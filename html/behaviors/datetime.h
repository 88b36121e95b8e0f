#pragma once
// The records the date and time controls share: a date and a time of day,
// each carrying the time-zone shift it is written in, their conversions to
// and from tool::date_time, the "value" parsers, today and now from one
// clock, the first day of the week and the HTML escaping of the calendar
// markup.
#include "tool/array.h"
#include "tool/date_time.h"
#include "tool/string.h"

namespace html {
class element;
}
namespace tool {
class value;
}

namespace html::behavior {

// A calendar date; all zero means no date. The shift is in date-time ticks
// and is added to UTC to give the zone's wall time.
struct date {
    int year = 0, month = 0, day = 0; // month 1-12, day 1-31
    long long shift = 0;
};

// A time of day; the time input marks an empty time with -1 in the fields.
struct time {
    int hours = 0, minutes = 0, seconds = 0;
    long long shift = 0;
    // 0-23, 0-59, 0-59.
    bool in_range() const { return unsigned(hours) < 24 && unsigned(minutes) < 60 && unsigned(seconds) < 60; }
};

using byte_buffer = tool::array<unsigned char>;

// The current UTC time: the source of today and now everywhere in the date
// controls. Tests replace it to pin the day.
extern tool::date_time (*utc_clock)();

// The UTC instant of 00:00 of the date (at the time's hours, minutes and
// seconds) in the date's zone; a time alone sits on day 0.
tool::date_time to_date_time(const date& d);
tool::date_time to_date_time(const date& d, const time& t);
tool::date_time to_date_time(const time& t);
// The instant's fields in the zone; the record takes the zone as its shift.
void date_from_date_time(date& d, tool::date_time dt, long long zone);
void time_from_date_time(time& t, tool::date_time dt, long long zone);

// The date controls' value: the calendar day alone, without a zone, so that
// it names the same day wherever it is read or printed.
tool::value date_value(const date& d);
// A date value into the record: one with the UTC flag is an instant and is
// seen in the zone; one without is a calendar day and keeps its fields.
void date_from_value(date& d, const tool::value& val, long long zone);

// Year, month and day set and naming a real calendar day.
bool is_valid_date(const date& d);
// Today and now in the record's zone.
void set_today(date& d);
void set_now(time& t);

// "yyyy-mm-dd" (leading blanks and trailing text allowed), "yyyy-mm" (day 0),
// "today" or "now". False for anything else; what was read stays in the
// record. Numbers saturate at the int range.
bool parse_date_attr(date& d, tool::chars text);
// "h:m" or "h:m:s" (no range check), or "now"; the empty text and anything
// unreadable store the current time and answer false.
bool parse_time_attr(time& t, tool::chars text);

// The calendar's first day of week, 0 Monday .. 6 Sunday: "firstdayofweek"
// 1..7 of the element (of the date input whose popup shows it), else its
// language's.
int first_day_of_week_for(element* calendar);
// The first cell of the day grid: the 1st of the date's month stepped back
// to the first day of week (shift 0, wall time).
tool::date_time first_grid_day(element* calendar, const date& d);
// The full name of the date's month ("MMMM") in the language.
tool::ustring month_caption_name(const date& d, const tool::ustring& lang);
// The text as UTF-8 with " & ' < > escaped; surrogate pairs become one
// four-byte sequence, a lone surrogate U+FFFD.
void append_html_escaped(byte_buffer& out, tool::wchars text);
// The label of the calendar footer's today date.
tool::ustring get_today_caption();

// Buffer writing shared by the calendar markup.
inline void append(byte_buffer& out, tool::chars s) { out.push(tool::bytes((const unsigned char*)s.start, s.length)); }
void append_int(byte_buffer& out, int n);
// "%04u-%02u-%02u" of the fields.
void append_date_value(byte_buffer& out, int year, int month, int day);

} // namespace html::behavior
