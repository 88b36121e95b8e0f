// The locale texts of tool::date_time, forwarded to the platform.
#include <climits>
#include "tool/date_time.h"
#include "tool/os_services.h"

namespace tool {

namespace {
// The UTC instant as seconds since 1970.
double unix_seconds(const date_time& d) {
    long long utc;
    // ticks - shift can pass the 64-bit range. Taking away a positive shift can only overflow
    // downward and a negative one only upward, so the sign of the shift picks the limit to use.
    if (__builtin_sub_overflow(d.ticks, d.shift, &utc)) utc = d.shift > 0 ? LLONG_MIN : LLONG_MAX;
    // Both sides are divided before the subtraction, because taking the epoch's ticks from a value
    // near LLONG_MIN would overflow. With ticks 116444736010000000 and shift 0 this gives
    // 11644473601000 - 11644473600000 = 1000 ms, so 1.0 second.
    long long ms = utc / 10000 - date_time::UNIX_EPOCH_TICKS / 10000;
    return double(ms) / 1000.0;
}
} // namespace

ustring date_time::locale_format(const char16_t* pattern, const ustring& locale) const {
    return osx_date_format(locale, unix_seconds(*this), pattern);
}

ustring date_time::default_format(bool long_form, PARTS parts, const ustring& locale) const {
    // Just the instant and whether the shift is 0 go on, not the size of the shift.
    return osx_date_tostring(locale, unix_seconds(*this), long_form, parts, shift == 0);
}

int date_time::first_day_of_week(const ustring& locale) { return osx_first_day_of_week(locale); }

ustring date_time::week_day_name(int day, int form, const ustring& locale) {
    return osx_week_day_name(locale, day, form);
}

void date_time::date_format(date_format_order& order, char16_t& separator, const ustring& locale) {
    osx_locale_date_format(locale, order, separator);
}

void date_time::time_format(time_format_hours& hours, time_format_marker_pos& position, ustring& am, ustring& pm,
                            const ustring& locale) {
    osx_locale_time_format(locale, hours, position, am, pm);
}

} // namespace tool
