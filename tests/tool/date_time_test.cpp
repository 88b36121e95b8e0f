/*
 * Exercises date_time as a count of 100-nanosecond ticks from 1601-01-01 plus a zone shift:
 * building it from fields, reading fields back, parsing and writing ISO text, and moving between
 * zones. Most checks go through ymd_hm, which shows a value's fields down to the minute, so
 * seconds and smaller parts are compared separately. Tests that depend on the local zone hold a
 * zone_scope while they run.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include "tool/date_time.h"
#include "tool/zone_scope.h"

using namespace tool;
using dt = date_time;

namespace {

// Seconds are left out on purpose of the comparison text; a test that cares about them reads the
// fields itself.
std::string ymd_hm(const date_time& d) {
    dt::datetime_s f = d.fields();
    char buf[64];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hours, f.minutes);
    return buf;
}

} // namespace

TEST(date_time, epochs_and_week_days) {
    EXPECT_EQ(dt(1601, 1, 1).ticks, 0);
    EXPECT_EQ(dt(1601, 1, 1).day_of_week(), 0); // Monday
    // 1601 to 1970 is 134774 days, or 11644473600 seconds, at ten million ticks a second.
    EXPECT_EQ(dt(1970, 1, 1).ticks, 116444736000000000);
    EXPECT_EQ(dt(2024, 1, 7).day_of_week(), 6); // a Sunday
    // Days of the year count from 0: January's 31 and February's 28 days lie before 1 March, which
    // gives 59, and a leap year gives 60.
    EXPECT_EQ(dt(2021, 3, 1).day_of_year(), 59);
    EXPECT_EQ(dt(2020, 3, 1).day_of_year(), 60);
}

// Days and hours carry into the larger fields, but a month is clamped to 1..12 instead. 30
// February 2021 is two days past the 28th, so it becomes 2 March. The 1600 row has negative ticks,
// where dividing toward zero would pick the wrong day.
TEST(date_time, fields_carry) {
    static const struct {
        int y, mo, d, h;
        const char* out;
    } cases[] = {
        {2021, 2, 30, 0, "2021-03-02 00:00"},
        {2021, 13, 1, 0, "2021-12-01 00:00"}, // a month above 12 is December
        {2021, 1, 0, 0, "2020-12-31 00:00"},
        {2021, 1, 1, 25, "2021-01-02 01:00"},
        {2020, 2, 29, 0, "2020-02-29 00:00"},
        {1600, 12, 31, 1, "1600-12-31 01:00"}, // before the epoch: same day, not the next
        {2021, 1, 1, -1, "2020-12-31 23:00"},
        {2021, 0, 5, 0, "2021-01-05 00:00"}, // a month below 1 is January of the same epoch
    };
    for (const auto& c : cases) EXPECT_EQ(ymd_hm(dt(c.y, c.mo, c.d, c.h)), c.out) << c.out;
}

TEST(date_time, refuses_years_out_of_range) {
    // A refused year leaves a new value at zero ticks, while on an existing value set() returns
    // false and both setters keep the old ticks.
    EXPECT_EQ(dt(29001, 1, 1).ticks, 0);
    EXPECT_EQ(dt(-29001, 1, 1).ticks, 0);
    dt v(2021, 5, 10);
    long long before = v.ticks;
    EXPECT_FALSE(v.set(29001, 1, 1));
    v.year(30000);
    EXPECT_EQ(v.ticks, before);
    EXPECT_EQ(dt(29000, 12, 31).year(), 29000);
    // Fields whose carry leaves the tick range are refused, not wrapped.
    EXPECT_FALSE(v.set(29000, 12, 31, 0x7FFFFFFF));
    // 0x7FFFFFFF hours are about 245,000 years, far beyond year 30828 where the ticks end, though
    // the year 29000 by itself is accepted.
    EXPECT_EQ(v.ticks, before);
}

TEST(date_time, every_tick_count_has_fields) {
    dt::datetime_s last = dt(INT64_MAX, 0).fields();
    EXPECT_EQ(ymd_hm(dt(INT64_MAX, 0)), "30828-09-14 02:48");
    // Seconds and milliseconds are folded into one number, 5.477 s here; the ticks below a
    // millisecond are dropped.
    EXPECT_EQ(last.seconds * 1000 + last.millis, 5477);
    dt::datetime_s first = dt(INT64_MIN, 0).fields();
    EXPECT_EQ(ymd_hm(dt(INT64_MIN, 0)), "-27627-04-19 21:11");
    // Below the epoch the fields still count forward from the start of the minute: the smallest
    // count lies 5.4775808 s before a full minute, which reads as 54.522 s.
    EXPECT_EQ(first.seconds * 1000 + first.millis, 54522);
}

TEST(date_time, sub_tick_rounding) {
    // The last argument is nanoseconds, and a tick holds 100 of them. Half a tick rounds up: 150
    // gives 2 ticks, 149 gives 1 and 49 gives none.
    EXPECT_EQ(dt(1601, 1, 1, 0, 0, 0, 0, 0, 150).ticks, 2);
    EXPECT_EQ(dt(1601, 1, 1, 0, 0, 0, 0, 0, 149).ticks, 1);
    EXPECT_EQ(dt(1601, 1, 1, 0, 0, 0, 0, 0, 49).ticks, 0);
    dt v(2000, 1, 1, 1, 2, 3, 4, 5, 600);
    EXPECT_EQ(v.millis(), 4);
    EXPECT_EQ(v.micros(), 5);
    EXPECT_EQ(v.nanos(), 600);
}

TEST(date_time, month_lengths) {
    EXPECT_EQ(dt::days_in_month(2000, 2), 29);
    EXPECT_EQ(dt::days_in_month(1900, 2), 28);
    EXPECT_EQ(dt::days_in_month(2024, 2), 29);
    EXPECT_EQ(dt::days_in_month(2021, 4), 30);
    // A month outside 1..12 has no days, unlike in the constructor, which clamps it.
    EXPECT_EQ(dt::days_in_month(2021, 13), 0);
    EXPECT_EQ(dt::days_in_month(2021, 0), 0);
}

// Walks day by day across 800 years (and into years before 0) and checks that
// the two conversions agree with each other and with the calendar.
TEST(date_time, conversions_agree_day_by_day) {
    // The first walk crosses the 1601 epoch and the second crosses year 0, so both signs of the
    // tick count and of the year are covered.
    for (int start : {1400, -410}) {
        dt::datetime_s prev;
        dt::cvt(prev, dt(start, 1, 1).ticks);
        // Midnight is a whole number of days from the epoch, so this division is exact for
        // negative ticks too.
        long long first = dt(start, 1, 1).ticks / dt::TICKS_PER_DAY;
        for (long long n = first + 1; n < first + 800 * 366; ++n) {
            dt::datetime_s f;
            dt::cvt(f, n * dt::TICKS_PER_DAY);
            bool next_day = f.day == prev.day + 1 && f.month == prev.month && f.year == prev.year;
            // A new month may start only after the last day of the previous one, which ties the
            // conversion to days_in_month as well.
            bool next_month = f.day == 1 && prev.day == dt::days_in_month(prev.year, prev.month) &&
                              ((f.month == prev.month + 1 && f.year == prev.year) ||
                               (f.month == 1 && prev.month == 12 && f.year == prev.year + 1));
            // ASSERT stops at the first bad day; EXPECT would go on and report nearly every one of
            // some 290,000 days in a walk.
            ASSERT_TRUE(next_day || next_month) << f.year << "-" << f.month << "-" << f.day;
            ASSERT_EQ(f.day_of_week, (prev.day_of_week + 1) % 7);
            long long back = 0;
            // The way back must land on the same midnight, so the two directions cannot drift
            // apart unnoticed.
            ASSERT_TRUE(dt::cvt(back, f));
            ASSERT_EQ(back, n * dt::TICKS_PER_DAY);
            prev = f;
        }
    }
}

// Unlike the constructor, the setter carries: 13 is January of the next year and 0 is December of
// the year before. A negative month changes nothing.
TEST(date_time, month_setter_counts_from_january) {
    dt v(2021, 5, 10);
    dt a = v, b = v, c = v, d = v;
    a.month(13);
    EXPECT_EQ(ymd_hm(a), "2022-01-10 00:00");
    b.month(0);
    EXPECT_EQ(ymd_hm(b), "2020-12-10 00:00");
    c.month(-1);
    EXPECT_EQ(c, v);
    d.month(12);
    EXPECT_EQ(ymd_hm(d), "2021-12-10 00:00");
    dt e(2021, 1, 31);
    // The day is kept at 31, and 31 February runs three days past the 28th, to 3 March.
    e.month(2);
    EXPECT_EQ(ymd_hm(e), "2021-03-03 00:00");
}

TEST(date_time, parse_iso) {
    static const struct {
        const char* in;
        // Bits for what the text held: 1 a date, 2 a time, 4 seconds, 0x10 a zone. So 0x17 is all
        // four, and 0 is a failure.
        unsigned parts;
        const char* utc; // the UTC fields read back, empty for the zero value
        int millis;
    } cases[] = {
        {"2020-01-02", 1, "2020-01-02 00:00", 0},
        {"2020-01-02T10:30", 3, "2020-01-02 10:30", 0},
        {" 2020-01-02 10:30:15.25Z ", 0x17, "2020-01-02 10:30", 250},
        {"2020-01-02t10:30:00.7", 7, "2020-01-02 10:30", 700},
        {"10:30", 2, "", 0},
        {"2020-01-02T10:30+02:00", 0x13, "2020-01-02 08:30", 0},
        {"2020-01-02T10:30+0230", 0x13, "2020-01-02 08:00", 0},
        {"2020-01-02T10:30-05:00", 0x13, "2020-01-02 15:30", 0},
        {"2020-01-02Z", 0x11, "2020-01-02 00:00", 0},
        {"2020-01-02T10:30Zjunk", 0x13, "2020-01-02 10:30", 0},
        {"2020- 1- 2", 1, "2020-01-02 00:00", 0},
        {"2021-02-30", 1, "2021-03-02 00:00", 0},
        // failures: parts 0 and the zero value
        {"2020-01", 0, "", 0},
        {"2020-01-02T10", 0, "", 0},
        {"2020-01-02T10:30:", 0, "", 0},
        {"2020-01-02T10:30+02:00x", 0, "", 0},
        {"2020-01-02x", 0, "", 0},
        {"30000-01-01", 0, "", 0},
        {"99999999999-01-01", 0, "", 0},
        {"", 0, "", 0},
        {"abc", 0, "", 0},
    };
    for (const auto& c : cases) {
        // Starting at 99 shows that parse_iso writes the parts on failure too.
        unsigned parts = 99;
        dt v = dt::parse_iso(chars(c.in), parts);
        EXPECT_EQ(parts, c.parts) << c.in;
        // The zone is folded into the ticks rather than kept as a shift: 10:30+02:00 reads back as
        // 08:30.
        EXPECT_EQ(v.shift, 0) << c.in;
        if (*c.utc) {
            EXPECT_EQ(ymd_hm(v), c.utc) << c.in;
            EXPECT_EQ(v.millis(), c.millis) << c.in;
        } else if (!c.parts) {
            EXPECT_EQ(v.ticks, 0) << c.in;
        }
        // The UTF-16 reader agrees with the 8-bit one.
        unsigned wparts = 99;
        EXPECT_EQ(dt::parse_iso(wchars(ustring(string(c.in)).chars()), wparts), v) << c.in;
        EXPECT_EQ(wparts, parts) << c.in;
    }
    // A time without a date has no date text to compare in the table, so its fields are checked
    // here. Midnight counts as having no time.
    unsigned parts = 0;
    dt t = dt::parse_iso(chars("10:30"), parts);
    EXPECT_EQ(t.hours(), 10);
    EXPECT_EQ(t.minutes(), 30);
    EXPECT_FALSE(t.has_date());
    EXPECT_TRUE(dt(2020, 1, 2).has_date());
    EXPECT_TRUE(t.has_time());
    EXPECT_FALSE(dt(2020, 1, 2).has_time());
}

TEST(date_time, emit_iso) {
    // The 999 milliseconds must be dropped, not rounded up to second 16.
    dt v(2020, 1, 2, 10, 30, 15, 999);
    EXPECT_EQ(v.emit_iso(7), "2020-01-02T10:30:15");
    EXPECT_EQ(v.emit_iso(3), "2020-01-02T10:30");
    EXPECT_EQ(v.emit_iso(1), "2020-01-02");
    // With no parts asked for, the date is written all the same.
    EXPECT_EQ(v.emit_iso(0), "2020-01-02");
    EXPECT_EQ(v.emit_iso(2), "10:30");
    EXPECT_EQ(v.emit_iso(6), "10:30:15");
    {
        // POSIX zone text has its sign reversed: XXX-2 is east of Greenwich and XXX5 is west. Each
        // scope sits in its own block, so one has ended before the next begins.
        zone_scope z("XXX-2"); // two hours east of UTC
        EXPECT_EQ(dt::local_offset(), 2 * 3600 * dt::TICKS_PER_SECOND);
        // Bit 0x10 writes the local time with its offset, so the UTC value 10:30 shows as 12:30.
        EXPECT_EQ(v.emit_iso(0x12), "12:30+02:00");
        EXPECT_EQ(v.emit_iso(0x17), "2020-01-02T12:30:15+02:00");
    }
    {
        zone_scope z("XXX5");
        EXPECT_EQ(v.emit_iso(0x13), "2020-01-02T05:30-05:00");
        EXPECT_EQ(v.emit_iso(0x11), "2020-01-02-05:00");
    }
    {
        zone_scope z("XXX-5:30");
        dt local = v;
        local.to_local();
        EXPECT_EQ(ymd_hm(local), "2020-01-02 16:00");
        // Moving to another zone changes the wall time and not the instant: 10:30 plus 5:30 shows
        // 16:00, but the absolute milliseconds stay equal.
        EXPECT_EQ(local.absolute_millis(), v.absolute_millis());
        local.to_utc();
        EXPECT_EQ(local, v);
    }
}

TEST(date_time, zone_text) {
    static const struct {
        // Zero stands both for UTC and for text that cannot be read, so a caller cannot tell them
        // apart. The colon is required here, although parse_iso also takes +0230.
        const char* in;
        long long ticks;
    } cases[] = {
        {"+05:30", 198000000000},
        {"-01:00", -36000000000},
        {"05: 30", 198000000000},
        {"UTC", 0},
        {"utc", 0},
        {"GMT", 0},
        {"+0530", 0},
        {"+05:30x", 0},
        {"", 0},
        {"256204778:00", 256204778LL * 3600 * dt::TICKS_PER_SECOND}, // the largest that ticks hold
        {"256204779:00", 0},
        {"4000000000:00", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(time_zone_shift(chars(c.in)), c.ticks) << c.in;
    // Hours and minutes too large for the ticks give 0 instead of a wrapped shift.
    EXPECT_EQ(time_zone_shift(false, 0xFFFFFFFFu, 0xFFFFFFFFu), 0);
    zone_scope z("XXX-3");
    EXPECT_EQ(time_zone_shift(chars("local")), 3 * 3600 * dt::TICKS_PER_SECOND);
}

TEST(date_time, formats) {
    dt v(2020, 1, 2, 10, 5, 9);
    EXPECT_EQ(v.format("%Y-%m-%d %H:%M:%S %a"), "2020-01-02 10:05:09 Thu");
    EXPECT_EQ(v.format(u"%d/%m"), ustring(u"02/01"));
    EXPECT_EQ(v.locale_format_time(u"HH:mm", ustring()), ustring(u"10:05"));
    EXPECT_EQ(v.locale_format_time(u"h:mm:ss tt", ustring()), ustring(u"10:05:09 AM"));
    // A result longer than the first buffer is whole.
    std::string pattern(60, 'x');
    // Each %Y grows from two characters to the four of 2020, so the result is longer than its
    // pattern.
    pattern += "%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y";
    EXPECT_EQ(v.format(pattern.c_str()).length(), 140u);
    struct tm t;
    v.systemtime(t);
    // struct tm counts from Sunday as 0, while day_of_week counts from Monday, where Thursday
    // would be 3.
    EXPECT_EQ(t.tm_wday, 4); // Thursday, counted from Sunday
    // The round trip is exact because v has no fraction of a second, which struct tm could not
    // carry.
    EXPECT_EQ(dt(t), v);
}

TEST(date_time, now) {
    // Dividing ticks by 10000 gives milliseconds, so both terms count from 1601. The 5 second
    // margin absorbs the whole seconds of time() and a slow machine.
    long long expected = (long long)time(nullptr) * 1000 + dt::UNIX_EPOCH_TICKS / 10000;
    long long got = dt::now(true).absolute_millis();
    EXPECT_LT(std::llabs(got - expected), 5000);
    zone_scope z("XXX-4");
    dt local = dt::now(false);
    EXPECT_EQ(local.shift, 4 * 3600 * dt::TICKS_PER_SECOND);
    EXPECT_LT(std::llabs(local.absolute_millis() - expected), 5000);
}
