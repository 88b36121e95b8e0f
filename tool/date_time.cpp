/*
 * Keeps a moment as one 64-bit count of 100 ns ticks from 1601-01-01 and turns it into calendar
 * fields, ISO-8601 text, strftime output and back. The two cvt functions between ticks and fields
 * are the core: setters split the value into fields, change one and join them again, so a value
 * too large for its unit carries into the next. The ISO reader gathers fields and subtracts the
 * zone it read, while emit_iso moves the value to local time and writes that offset. The ticks do
 * not record a zone; only the parts flags passed beside them do. One day number, TIME_ONLY_DAY, is
 * set apart for times without a date.
 */
#include "tool/date_time.h"
#include <sys/time.h>
#include <ctime>
#include "tool/array.h"
#include "tool/value_text.h"

namespace tool {

// Days before each month of a common year, indexed from 0 for January; the last entry is the whole
// year. Leap days are left to day_number.
const int date_time::month_day_in_year[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

namespace {

// 64 bits of ticks reach about 29,227 years either side of 1601, so year 29000 fits but the lowest
// years allowed here do not: the range test at the end of cvt refuses those.
constexpr int MIN_YEAR = -29000, MAX_YEAR = 29000;
// Days from 0000-01-01 to 1601-01-01: day numbers count from 1601.
constexpr long long DAYS_BEFORE_1601 = 584754;
// Days from 1601-01-01 to 1970-01-01.
constexpr long long DAYS_BEFORE_1970 = 134774;

// Rounds down where "/" rounds toward zero, so that one tick before 1601 falls on day -1 and not
// on day 0.
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Day number (0 = 1601-01-01) of a date whose month is in 1..12; the day may be
// anything and carries.
long long day_number(long long year, int month, long long day) {
    // Counts the leap day of the year itself too, which is one too many for a date in January or
    // February; the line with is_leap_year takes it back. For 1601-01-01: 584365 + 388 + 1 + 0 =
    // 584754, which gives day 0.
    long long leaps = floor_div(year, 4) - floor_div(year, 100) + floor_div(year, 400);
    long long n = year * 365 + leaps + day + date_time::month_day_in_year[month - 1];
    if (month <= 2 && date_time::is_leap_year(int(year))) n -= 1;
    return n - DAYS_BEFORE_1601;
}

// Proleptic Gregorian date of a day number (0 = 1601-01-01).
void civil_from_day(long long n, int& year, int& month, int& day) {
    // Counting years from March puts the leap day at the end of the year, so month lengths follow
    // one formula. Day 0 gives z = 584694.
    long long z = n - DAYS_BEFORE_1970 + 719468; // days since 0000-03-01
    // The calendar repeats every 400 years, or 146097 days. Day 0 is in era 4, at doe = 306;
    // rounding down keeps doe in 0..146096 for early dates too.
    long long era = floor_div(z, 146097);
    long long doe = z - era * 146097;
    // Takes out the leap days passed so far, so that the division by 365 yields the year of the
    // era, 0..399.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March = 0. Day 0 has doy = 306, so mp = 10, which is January the 1st;
    // January and February belong to the next calendar year, hence 1600 + 1.
    long long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

// Plain comparisons, independent of the locale; a byte above 0x7F, negative where char is signed,
// just matches nothing.
inline bool is_space8(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit8(int c) { return c >= '0' && c <= '9'; }

template <typename... A> string print(const char* fmt, A... args) {
    string s;
    s.format(fmt, args...);
    return s;
}

// The ISO-8601 reader over 8-bit text.
class iso_reader {
public:
    explicit iso_reader(chars s) : text(s) {}

    // Sets `parts` only on success, so zero parts is how a caller tells a failure from a real
    // date. The zone is subtracted to reach UTC: "12:00+02:00" becomes 10:00.
    date_time read(unsigned& parts) {
        parts = 0;
        date_time::datetime_s f;
        unsigned found = 0;
        long long zone = 0;
        if (!parse(f, found, zone)) return {};
        long long ticks = 0;
        if (!date_time::cvt(ticks, f) || __builtin_sub_overflow(ticks, zone, &ticks)) return {};
        parts = found;
        return date_time(ticks, 0);
    }

private:
    // The first number is a year if "-" follows it, else the hours, so "12" alone fails for want
    // of a colon. Fields are not checked against the calendar here: cvt carries "25:00" into the
    // next day and holds month 13 to 12.
    bool parse(date_time::datetime_s& f, unsigned& found, long long& zone) {
        int first = 0;
        if (!number(first)) return false;
        if (peek() == '-') {
            text.prune(1);
            f.year = first;
            if (!number(f.month) || peek() != '-') return false;
            text.prune(1);
            if (!number(f.day)) return false;
            found = date_time::DT_HAS_DATE;
            if (text.is_empty()) return true;
            char c = peek();
            // A zone may follow a date directly, as in "2024-05-01Z"; anything else here fails the
            // text.
            if (c != ' ' && c != 'T' && c != 't') return zone_suffix(found, zone);
            text.prune(1);
            if (!number(f.hours)) return false;
        } else {
            f.hours = first;
        }
        if (peek() != ':') return false;
        text.prune(1);
        if (!number(f.minutes)) return false;
        found |= date_time::DT_HAS_TIME;
        if (peek() == ':') {
            text.prune(1);
            chars before = text;
            float s = to_float(text, 0.0f);
            // An unmoved start means that no number was read. The range test is written as a
            // negation so that NaN fails it too, and its upper bound keeps the seconds within an
            // int.
            if (text.start == before.start || !(s >= 0.0f && s < 2147483.0f)) return false;
            // To the nearest millisecond: ".7" is 700 ms, not the 699 of its float.
            long long ms = (long long)(double(s) * 1000.0 + 0.5);
            // Rounding can reach a full minute: "59.9996" gives 60000 ms, so 60 seconds and 0 ms,
            // which cvt carries into the minutes.
            f.seconds = int(ms / 1000);
            f.millis = int(ms % 1000);
            found |= date_time::DT_HAS_SECONDS;
        }
        return zone_suffix(found, zone);
    }

    // Nothing, 'Z' (whatever follows), or "+hh", "+hh:mm", "+hhmm" ending the text.
    bool zone_suffix(unsigned& found, long long& zone) {
        if (text.is_empty()) return true;
        char c = peek();
        if (c == 'Z' || c == 'z') {
            found |= date_time::DT_UTC;
            return true;
        }
        if (c != '+' && c != '-') return false;
        text.prune(1);
        const char* start = text.start;
        int hours = 0, minutes = 0;
        if (!number(hours)) return false;
        if (peek() == ':') {
            text.prune(1);
            if (!number(minutes)) return false;
        } else {
            // "+0230" is two hours thirty: the last two of more than two digits are minutes.
            size_t digits = 0;
            // Counts the digits just read by walking back from the cursor, since the value has
            // lost its leading zeros: "+0005" is five minutes but "+05" is five hours.
            for (const char* p = text.start; p > start && is_digit8(p[-1]); --p) ++digits;
            if (digits > 2) {
                minutes = hours % 100;
                hours /= 100;
            }
        }
        // Real offsets stay within a day; larger ones are not zone text.
        if (!text.is_empty() || hours > 99 || minutes > 99) return false;
        found |= date_time::DT_UTC;
        // East of Greenwich is positive. A "Z" leaves the zone at the 0 it came with.
        zone = time_zone_shift(c == '+', unsigned(hours), unsigned(minutes));
        return true;
    }

    // White space, then decimal digits; false for none or more than an int holds.
    bool number(int& out) {
        while (!text.is_empty() && is_space8(text[0])) text.prune(1);
        if (text.is_empty() || !is_digit8(text[0])) return false;
        long long v = 0;
        while (!text.is_empty() && is_digit8(text[0])) {
            // Stops growing once past the int range, so a long run of digits cannot overflow `v`,
            // yet the whole run is still consumed.
            if (v <= 0x7FFFFFFF) v = v * 10 + (text[0] - '0');
            text.prune(1);
        }
        if (v > 0x7FFFFFFF) return false;
        out = int(v);
        return true;
    }
    // Zero at the end of the text, so callers can compare with a separator without testing the
    // length first.
    char peek() const { return text.is_empty() ? 0 : text[0]; }

    // What is still unread: each step removes what it used from the front.
    chars text;
};

// The reader skips white space before numbers only, so a trailing space would otherwise fail as a
// zone suffix.
chars trim(chars s) {
    while (!s.is_empty() && is_space8(s[0])) s.prune(1);
    while (!s.is_empty() && is_space8(s.last())) --s.length;
    return s;
}

} // namespace

bool date_time::is_leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Zero for a month outside 1..12.
int date_time::days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Joins fields into ticks; on false `out` is untouched, so a failed set keeps the old value. Units
// carry into the next larger one: January 31 at 25:30 becomes February 1 at 01:30. Negative units
// work as well, because the truncated remainders are negative and subtract: hour -1 is 23:00 of
// the day before.
bool date_time::cvt(long long& out, const datetime_s& f) {
    if (f.year < MIN_YEAR || f.year > MAX_YEAR) return false;
    // Carry upward with truncating division; nanoseconds round to 100 ns, halves up.
    long long nano = (long long)f.nanos + 50;
    // After the added 50, 960 ns is 1010: one more microsecond and, from (1010 / 100) % 10, no odd
    // ticks.
    long long micro_total = nano / 1000 + f.micros;
    long long milli_total = micro_total / 1000 + f.millis;
    long long second_total = milli_total / 1000 + f.seconds;
    long long minute_total = second_total / 60 + f.minutes;
    long long hour_total = minute_total / 60 + f.hours;
    long long n;
    if (f.year == 0 && f.month == 0 && f.day == 0) {
        n = TIME_ONLY_DAY; // the time of day alone: whole days are dropped
    } else {
        // The month is held to 1..12 because it indexes a table, but the day carries: February 30
        // of 2024 becomes March 1.
        int m = f.month < 1 ? 1 : f.month > 12 ? 12 : f.month;
        n = day_number(f.year, m, (long long)f.day + hour_total / 24);
    }
    // Computed in 128 bits since the day field may hold any int, and two thousand million days in
    // ticks exceed 64 bits.
    __int128 t = ((__int128)n * 86400 + second_total % 60 + (minute_total % 60) * 60 + (hour_total % 24) * 3600) *
                     TICKS_PER_SECOND +
                 (milli_total % 1000) * 10000 + (micro_total % 1000) * 10 + (nano / 100) % 10;
    if (t > (__int128)INT64_MAX || t < (__int128)INT64_MIN) return false;
    out = (long long)t;
    return true;
}

// Splits ticks into a day and a time of day that is never negative: tick -1 is 1600-12-31
// 23:59:59.9999999.
void date_time::cvt(datetime_s& f, long long ticks) {
    long long n = floor_div(ticks, TICKS_PER_DAY);
    // From the remainder: n * TICKS_PER_DAY leaves the range near its ends.
    long long tod = ticks % TICKS_PER_DAY;
    if (tod < 0) tod += TICKS_PER_DAY;
    civil_from_day(n, f.year, f.month, f.day);
    // Counts from 0 for January 1, as tm_yday does.
    f.day_of_year = int(n - day_number(f.year, 1, 1));
    // Monday is 0: 584752 is a multiple of 7 and 1601-01-01 was a Monday. The second "+ 7) % 7"
    // brings the negative remainders of early dates into 0..6.
    f.day_of_week = int(((n + 584752) % 7 + 7) % 7);
    long long secs = tod / TICKS_PER_SECOND, r = tod % TICKS_PER_SECOND;
    f.hours = int(secs / 3600);
    f.minutes = int(secs / 60 % 60);
    f.seconds = int(secs % 60);
    f.millis = int(r / 10000);
    f.micros = int(r / 10 % 1000);
    f.nanos = int(r % 10 * 100);
}

// Copies the weekday with Monday as 0 and leaves the zone members unset; systemtime fills in both
// for strftime.
void date_time::cvt(struct tm& t, const datetime_s& f) {
    t.tm_year = f.year - 1900;
    t.tm_mon = f.month - 1;
    t.tm_mday = f.day;
    t.tm_hour = f.hours;
    t.tm_min = f.minutes;
    t.tm_sec = f.seconds;
    t.tm_wday = f.day_of_week;
    t.tm_yday = f.day_of_year;
    t.tm_isdst = 0;
}

date_time::date_time(int year, int month, int day, int hours, int minutes, int seconds, int millis, int micros,
                     int nanos) {
    set(year, month, day, hours, minutes, seconds, millis, micros, nanos);
}

// Undoes the offsets of struct tm, whose years count from 1900 and months from 0. Its zone and
// daylight saving members are not read.
date_time::date_time(const struct tm& t) {
    set(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

bool date_time::set(int year, int month, int day, int hours, int minutes, int seconds, int millis, int micros,
                    int nanos) {
    // The weekday and day of the year stay unset, as cvt works from the date alone.
    datetime_s f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hours = hours;
    f.minutes = minutes;
    f.seconds = seconds;
    f.millis = millis;
    f.micros = micros;
    f.nanos = nanos;
    return set(f);
}

bool date_time::set(const datetime_s& f) { return cvt(ticks, f); }

date_time::datetime_s date_time::fields() const {
    datetime_s f;
    cvt(f, ticks);
    return f;
}

// February 29 moved to a common year carries to March 1.
void date_time::year(int v) {
    datetime_s f = fields();
    f.year = v;
    set(f);
}

// Carries months into years before cvt, which would hold them to 12: 14 is February of the next
// year, 0 is December of the year before. A negative count becomes a huge unsigned one whose year
// is out of range, so the value stays as it was.
void date_time::month(int v) {
    datetime_s f = fields();
    unsigned m = unsigned(v);
    long long year = (long long)f.year + m / 12;
    int month = int(m % 12);
    if (month == 0) {
        month = 12;
        --year;
    }
    if (year < MIN_YEAR || year > MAX_YEAR) return;
    f.year = int(year);
    f.month = month;
    set(f);
}

// The name serves as both method and field. Values outside a unit's range carry: minutes(90) at
// 10:05 gives 11:30. When the result does not fit, the value is unchanged.
#define DATE_TIME_SETTER(name)                                                                                       \
    void date_time::name(int v) {                                                                                    \
        datetime_s f = fields();                                                                                     \
        f.name = v;                                                                                                  \
        set(f);                                                                                                      \
    }
DATE_TIME_SETTER(day)
DATE_TIME_SETTER(hours)
DATE_TIME_SETTER(minutes)
DATE_TIME_SETTER(seconds)
DATE_TIME_SETTER(millis)
DATE_TIME_SETTER(micros)
DATE_TIME_SETTER(nanos)
#undef DATE_TIME_SETTER

bool date_time::has_date() const { return floor_div(ticks, TICKS_PER_DAY) != TIME_ONLY_DAY; }

date_time date_time::now(bool utc) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm t;
    time_t secs = tv.tv_sec;
    gmtime_r(&secs, &t);
    // The microseconds are split over two fields: 123456 is 123 ms and 456 us.
    date_time r(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(tv.tv_usec / 1000),
                int(tv.tv_usec % 1000));
    if (!utc) r.to_local();
    return r;
}

// The offset in force at this moment, daylight saving included, whichever date the caller applies
// it to; 0 when the local time cannot be had.
long long date_time::local_offset() {
    time_t now = time(nullptr);
    struct tm t;
    if (!localtime_r(&now, &t)) return 0;
    return (long long)t.tm_gmtoff * TICKS_PER_SECOND;
}

void date_time::systemtime(struct tm& t) const {
    datetime_s f = fields();
    cvt(t, f);
    // From Monday = 0 to the Sunday = 0 that struct tm uses: Sunday goes from 6 to 0.
    t.tm_wday = (f.day_of_week + 1) % 7;
    t.tm_gmtoff = 0;
    t.tm_zone = nullptr;
}

string date_time::format(const char* pattern) const {
    if (!pattern || !*pattern) return string();
    struct tm t;
    systemtime(t);
    // A result that does not fit 128 bytes gets a larger buffer, not a cut or empty text.
    for (size_t size = 128; size <= 8192; size *= 8) {
        array<char> buf;
        buf.size((long long)size);
        // strftime answers 0 both when the buffer is too small and when the result is empty, so an
        // empty result tries 128, 1024 and 8192 bytes before it ends as empty text.
        size_t n = strftime(buf.head(), size, pattern, &t);
        if (n) return string(chars(buf.head(), n));
    }
    return string();
}

ustring date_time::format(const char16_t* pattern) const {
    string p{wchars(pattern)};
    return ustring(format(p.c_str()));
}

// Rewrites a time pattern for strftime: "hh:mm t" becomes "%I:%M %p". The locale argument is not
// used, and other characters pass through unchanged.
ustring date_time::locale_format_time(const char16_t* pattern, const ustring&) const {
    string in{wchars(pattern)};
    string out;
    for (size_t i = 0; i < in.length(); ++i) {
        char c = in[i];
        const char* to = c == 'h' ? "%I" : c == 'H' ? "%H" : c == 'm' ? "%M" : c == 's' ? "%S" : c == 't' ? "%p" : nullptr;
        if (!to) {
            out += c;
            continue;
        }
        if (in[i + 1] == c) ++i; // doubled letters are one conversion
        out += to;
    }
    return ustring(format(out.c_str()));
}

date_time date_time::parse_iso(chars text, unsigned& parts) { return iso_reader(trim(text)).read(parts); }

date_time date_time::parse_iso(wchars text, unsigned& parts) {
    // Only ASCII matters to the reader: other units become a byte that matches nothing.
    char local[64];
    // Declared outside the branch so that its block outlives it: `p` may point into it until the
    // parse is over.
    array<char> heap;
    char* p = local;
    if (text.length > sizeof local) {
        heap.size((long long)text.length);
        p = heap.head();
    }
    for (size_t i = 0; i < text.length; ++i) p[i] = text[i] < 0x80 ? char(text[i]) : char(0x7F);
    return parse_iso(chars(p, text.length), parts);
}

// With DT_UTC the value is taken as UTC and written in local time with its offset: 10:00 at two
// hours east gives "12:00+02:00", which parse_iso turns back into 10:00. Fractions of a second are
// not written.
string date_time::emit_iso(unsigned parts) const {
    date_time v = *this;
    long long offset = 0;
    bool utc = parts & DT_UTC;
    if (utc) {
        offset = local_offset();
        v.to_timezone(offset);
    }
    datetime_s f = v.fields();
    long long zone_minutes = offset / (60 * TICKS_PER_SECOND);
    // Taken before the value is made positive, since half an hour west has zero hours and would
    // lose its minus sign.
    char sign = zone_minutes < 0 ? '-' : '+';
    if (zone_minutes < 0) zone_minutes = -zone_minutes;
    int zh = int(zone_minutes / 60 % 60), zm = int(zone_minutes % 60);
    switch (parts & 0xF) {
    case DT_HAS_TIME:
        return utc ? print("%02d:%02d%c%02d:%02d", f.hours, f.minutes, sign, zh, zm)
                   : print("%02d:%02d", f.hours, f.minutes);
    case DT_HAS_TIME | DT_HAS_SECONDS:
        return utc ? print("%02d:%02d:%02d%c%02d:%02d", f.hours, f.minutes, f.seconds, sign, zh, zm)
                   : print("%02d:%02d:%02d", f.hours, f.minutes, f.seconds);
    case DT_HAS_DATE | DT_HAS_TIME:
        return utc ? print("%04d-%02d-%02dT%02d:%02d%c%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes, sign,
                           zh, zm)
                   : print("%04d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes);
    case DT_HAS_DATE | DT_HAS_TIME | DT_HAS_SECONDS:
        return utc ? print("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes,
                           f.seconds, sign, zh, zm)
                   : print("%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes, f.seconds);
    // Any other set of flags, none at all included, writes the date alone.
    default:
        return utc ? print("%04d-%02d-%02d%c%02d:%02d", f.year, f.month, f.day, sign, zh, zm)
                   : print("%04d-%02d-%02d", f.year, f.month, f.day);
    }
}

long long time_zone_shift(bool positive, unsigned hours, unsigned minutes) {
    // Both counts fit 64 bits in seconds; in ticks they may not.
    long long seconds = (long long)hours * 3600 + (long long)minutes * 60, s;
    if (__builtin_mul_overflow(seconds, (long long)date_time::TICKS_PER_SECOND, &s)) return 0;
    // In ticks: two hours thirty is 9000 seconds, so 90,000,000,000.
    return positive ? s : -s;
}

// Reads "local", "utc" or a signed "hh:mm"; "-03:30" is -12600 seconds in ticks. The colon is
// required here, unlike in an ISO suffix. Malformed text gives 0, which a caller cannot tell from
// UTC.
long long time_zone_shift(chars text) {
    if (text == chars("local")) return date_time::local_offset();
    if (text == chars("utc") || text == chars("UTC")) return 0;
    bool positive = true;
    if (!text.is_empty() && (text[0] == '-' || text[0] == '+')) {
        positive = text[0] == '+';
        text.prune(1);
    }
    auto number = [&text](unsigned& out) {
        while (!text.is_empty() && is_space8(text[0])) text.prune(1);
        if (text.is_empty() || !is_digit8(text[0])) return false;
        unsigned long long v = 0;
        for (; !text.is_empty() && is_digit8(text[0]); text.prune(1))
            if (v < 0xFFFFFFFF) v = v * 10 + unsigned(text[0] - '0');
        if (v > 0xFFFFFFFF) return false;
        out = unsigned(v);
        return true;
    };
    unsigned hours = 0, minutes = 0;
    if (!number(hours) || text.is_empty() || text[0] != ':') return 0;
    text.prune(1);
    if (!number(minutes) || !text.is_empty()) return 0;
    return time_zone_shift(positive, hours, minutes);
}

} // namespace tool
