#pragma once
// tool::date_time: an instant as a count of 100-ns ticks since 1601-01-01 00:00
// in the wall time of the value's zone, plus the zone shift that count includes
// (wall time minus UTC), so ticks - shift is always the UTC instant. Calendar
// fields follow the proleptic Gregorian calendar; years -29000..29000 convert.
//
// Split by topic: tool/date_time_locale.cpp holds the locale-dependent texts,
// which the platform's locale services (tool/os_services.h) supply.
#include "tool/string.h"

struct tm;

namespace tool {

class date_time {
public:
    // Which parts a value carries; parse_iso reports them, date values store them.
    enum PARTS : unsigned {
        DT_HAS_DATE = 1,
        DT_HAS_TIME = 2,
        DT_HAS_SECONDS = 4,
        DT_UTC = 0x10,
    };
    enum date_format_order { DF_MDY = 0, DF_DMY = 1, DF_YMD = 2 };
    enum time_format_hours { TF_12H = 0, TF_24H = 1 };
    enum time_format_marker_pos { TF_MARKER_AFTER = 0, TF_MARKER_BEFORE = 1 };

    // Broken-down form. day_of_year (0 for 1 January) and day_of_week (0 Monday)
    // are filled by the ticks-to-fields conversion only.
    struct datetime_s {
        int year = 0, month = 0, day = 0;
        int hours = 0, minutes = 0, seconds = 0;
        int millis = 0, micros = 0, nanos = 0;
        int day_of_year = 0, day_of_week = 0;
    };

    static constexpr long long TICKS_PER_SECOND = 10000000;
    static constexpr long long TICKS_PER_DAY = 864000000000;
    // 1970-01-01 00:00 UTC.
    static constexpr long long UNIX_EPOCH_TICKS = 116444736000000000;
    // The day on which time-only values sit (year, month and day all 0).
    static constexpr long long TIME_ONLY_DAY = -584755;
    static const int month_day_in_year[13];

    long long ticks = 0;
    long long shift = 0;

    date_time() = default;
    date_time(long long ticks, long long shift) : ticks(ticks), shift(shift) {}
    // Fields to ticks with shift 0; a year out of range gives ticks 0.
    date_time(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0, int millis = 0,
              int micros = 0, int nanos = 0);
    explicit date_time(const struct tm& t);

    static bool is_leap_year(int year);
    static int days_in_month(int year, int month); // 0 for a month outside 1..12

    // The current time to the microsecond, in UTC or made local.
    static date_time now(bool utc);
    // The local offset in force now, in ticks (or milliseconds).
    static long long local_offset();
    static long long local_offset_ms() { return local_offset() / 10000; }

    // Fields to ticks; false (nothing stored) for a year out of range or a
    // result beyond the tick range.
    static bool cvt(long long& ticks, const datetime_s& f);
    static void cvt(datetime_s& f, long long ticks);
    static void cvt(struct tm& t, const datetime_s& f);

    // Fields to ticks keeping the shift; false and unchanged for a year out of range.
    bool set(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0, int millis = 0,
             int micros = 0, int nanos = 0);
    bool set(const datetime_s& f);
    datetime_s fields() const;

    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hours() const { return fields().hours; }
    int minutes() const { return fields().minutes; }
    int seconds() const { return fields().seconds; }
    int millis() const { return fields().millis; }
    int micros() const { return fields().micros; }
    int nanos() const { return fields().nanos; }
    int day_of_week() const { return fields().day_of_week; }
    int day_of_year() const { return fields().day_of_year; }

    // Each replaces one field and recomposes; the shift stays. Out-of-range
    // fields carry (31 January, month 2 gives 2 or 3 March).
    void year(int v);
    // Months count from January of the value's year: 12 keeps the year,
    // 13 is next January, 0 is last December; a negative count changes nothing.
    void month(int v);
    void day(int v);
    void hours(int v);
    void minutes(int v);
    void seconds(int v);
    void millis(int v);
    void micros(int v);
    void nanos(int v);

    void to_local() { to_timezone(local_offset()); }
    void to_utc() { to_timezone(0); }
    void to_timezone(long long s) {
        ticks = ticks - shift + s;
        shift = s;
    }
    void from_timezone(long long s) { to_timezone(-s); }

    // UTC milliseconds since 1601.
    long long absolute_millis() const { return (ticks - shift) / 10000; }
    void absolute_millis(long long ms) {
        ticks = ms * 10000;
        shift = 0;
    }

    bool has_time() const { return ticks % TICKS_PER_DAY != 0; }
    // False for time-only values.
    bool has_date() const;

    void systemtime(struct tm& t) const;
    // strftime formatting of the fields as stored.
    string format(const char* pattern) const;
    ustring format(const char16_t* pattern) const;
    // A time pattern: h/hh, H/HH, m/mm, s/ss, t/tt become %I, %H, %M, %S, %p;
    // other characters reach strftime as they are. The locale is not consulted.
    ustring locale_format_time(const char16_t* pattern, const ustring& locale) const;

    // Locale texts; a locale that the platform cannot resolve gives an empty
    // text or the defaults (DF_MDY and '/', TF_12H and TF_MARKER_AFTER).
    // The instant formatted with an LDML date pattern, in UTC wall time.
    ustring locale_format(const char16_t* pattern, const ustring& locale) const;
    // The locale's standard date (long or short) and/or time (medium or short),
    // in UTC when the shift is 0, else in the system's local zone.
    ustring default_format(bool long_form, PARTS parts, const ustring& locale) const;
    static int first_day_of_week(const ustring& locale); // 0 Monday ... 6 Sunday
    // form below 3 narrow, 3 and 4 abbreviated, from 5 the full name.
    static ustring week_day_name(int day, int form, const ustring& locale);
    static void date_format(date_format_order& order, char16_t& separator, const ustring& locale);
    static void time_format(time_format_hours& hours, time_format_marker_pos& position, ustring& am, ustring& pm,
                            const ustring& locale);

    // ISO-8601: "2020-01-02", "2020-01-02T10:30", "10:30", seconds with a
    // fraction, 'Z' or a "+hh:mm" / "+hhmm" offset. Reports the parts read,
    // 0 (and the zero value) on failure.
    static date_time parse_iso(chars text, unsigned& parts);
    static date_time parse_iso(wchars text, unsigned& parts);
    // Writes the parts named; with DT_UTC the value is shown in the current
    // local zone with its offset ("12:30+02:00").
    string emit_iso(unsigned parts) const;

    friend bool operator==(const date_time& a, const date_time& b) {
        return a.ticks == b.ticks && a.shift == b.shift;
    }
};

// ±(hours × 3600 + minutes × 60) seconds in ticks; 0 when no tick count holds that.
long long time_zone_shift(bool positive, unsigned hours, unsigned minutes);
// "local", "utc"/"UTC" or "[+|-]hh:mm"; 0 for anything else (an offset too
// large for a tick count included).
long long time_zone_shift(chars text);

} // namespace tool
